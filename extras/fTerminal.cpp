/*
 * Runs a serial terminal page: it builds the widgets, opens and closes the port, shows received
 * bytes and sends texts and files. Received data comes through the callback given to TermSerial,
 * is counted, converted for the chosen mode and written from the view's last line onwards. Texts
 * go from the input field through the recent list to the port, files directly with their length in
 * front. TermSettings() holds the port parameters and the recent texts, and the handlers write
 * changes straight into it. SetButtons follows the checked state of spTermConnect, so it has to
 * run after that changes.
 */
#include "extras/fTerminal.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "extras/fTermCustom.h"
#include "extras/fTermParam.h"
#include "platform/core/Exceptions.h"
#include "platform/core/StringList.h"
#include "platform/db/Connection.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QtEndian>

namespace {
// Bits of the send options kept in each list item's UserRole; SendList stores them as three
// characters in the same order.
enum { kBreak = 1, kCR = 2, kLF = 4 };

bool DatabaseOpen() { return AppContext().MainWindow && AppContext().DB && AppContext().DB->Connected(); }

// A counter: a double click sets it to 0 (the event, not a filter, as the
// program's edits share a mouse filter that takes double clicks).
class TCounterEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void()> OnDblClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent*) override
    {
        if (OnDblClick) OnDblClick();
    }
};
}  // namespace

TTerminalPage::TTerminalPage(QWidget* tab, QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("TerminalPage"));
    Build(tab);
    SetButtons();
    ShowParam();
}

// Left to member destruction, Templates and TermLastRxTime would go before TermSerial, being
// declared after it, though the receive callback uses them. Here they still exist when the port
// closes.
TTerminalPage::~TTerminalPage() { TermSerial.reset(); }  // closes the port, ends the threads

// The widgets are children of the tab and belong to it; the page is a QObject that only keeps
// pointers to them.
void TTerminalPage::Build(QWidget* tab)
{
    auto button = [tab](const char* name, const QString& caption, const QString& hint, bool toggle = false) {
        auto* b = new QPushButton(caption, tab);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        b->setCheckable(toggle);
        return b;
    };
    spTermConnect = button("spTermConnect", QStringLiteral("Verbinden"), QStringLiteral("Verbindung herstellen/unterbrechen"), true);
    spTermParam = button("spTermParam", QStringLiteral("Verbindungsparameter"), QStringLiteral("Verbindungsparameter"));
    spTermClear = button("spTermClear", QStringLiteral("Leere Log"), QStringLiteral("Leere Log"));
    spTermSave = button("spTermSave", QStringLiteral("Speichern"), QStringLiteral("Speichere Protokoll in Datei"));
    spTermSendFile = button("spTermSendFile", QStringLiteral("Sende Datei"), QStringLiteral("Sende Datei"));
    spTermPause = button("spTermPause", QStringLiteral("Pause"), QStringLiteral("Log anhalten"), true);
    spTermDW = button("spTermDW", QStringLiteral("..."), QStringLiteral("Datenwandlung parametrieren"));
    spTermDW->setMaximumWidth(spTermDW->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    btnTermSend = button("btnTermSend", QStringLiteral("Sende"), QStringLiteral("Sende Text auf COM-Port"));
    lbTermVerbindungParam = new QLabel(QStringLiteral("Verbindung:"), tab);
    lbTermVerbindungParam->setObjectName(QStringLiteral("lbTermVerbindungParam"));
    lbTermParam = new QLabel(QStringLiteral("COM1: 115200 8N1"), tab);
    lbTermParam->setObjectName(QStringLiteral("lbTermParam"));
    auto radio = [tab](const char* name, const QString& caption) {
        auto* r = new QRadioButton(caption, tab);
        r->setObjectName(QLatin1String(name));
        return r;
    };
    rbTermAnsi = radio("rbTermAnsi", QStringLiteral("ANSI"));
    rbTermHex = radio("rbTermHex", QStringLiteral("HEX"));
    rbTermCustom = radio("rbTermCustom", QStringLiteral("Datenwandlung"));
    // Set before the toggled handlers are connected, so rbTermChange doesn't run yet.
    rbTermAnsi->setChecked(true);
    cboTermCustom = new QComboBox(tab);
    cboTermCustom->setObjectName(QStringLiteral("cboTermCustom"));
    cboTermCustom->setMinimumWidth(140);
    cboTermCustom->setEnabled(false);
    chkTermZWms = new QCheckBox(QStringLiteral("Zeilenwechsel nach ms:"), tab);
    chkTermZWms->setObjectName(QStringLiteral("chkTermZWms"));
    edTermZWms = new QLineEdit(QStringLiteral("100"), tab);
    edTermZWms->setObjectName(QStringLiteral("edTermZWms"));
    edTermZWms->setMaxLength(6);
    edTermZWms->setMaximumWidth(edTermZWms->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    auto counter = [tab, this](const char* name) {
        auto* e = new TCounterEdit(QStringLiteral("0"), tab);
        e->OnDblClick = [this, e] { edXCntClrDblClick(e); };
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("000000000000")) + 12);
        e->setToolTip(QStringLiteral("Doppelklick: auf 0 setzen"));
        return e;
    };
    edRxCnt = counter("edRxCnt");
    edTxCnt = counter("edTxCnt");
    memTerm = new QPlainTextEdit(QStringLiteral("COM-Port Terminal"), tab);
    memTerm->setObjectName(QStringLiteral("memTerm"));
    memTerm->setReadOnly(true);
    memTerm->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    memTerm->setFont(mono);
    edTermSend = new QLineEdit(tab);
    edTermSend->setObjectName(QStringLiteral("edTermSend"));
    edTermSend->setPlaceholderText(QStringLiteral("Text, Bytes als 0xHH"));
    auto check = [tab](const char* name, const QString& caption) {
        auto* c = new QCheckBox(caption, tab);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    chkTermBreak = check("chkTermBreak", QStringLiteral("Break"));
    chkTermCR = check("chkTermCR", QStringLiteral("CR"));
    chkTermLF = check("chkTermLF", QStringLiteral("LF"));
    lstTermSend = new QListWidget(tab);
    lstTermSend->setObjectName(QStringLiteral("lstTermSend"));
    lstTermSend->setMaximumHeight(140);
    lstTermSend->installEventFilter(this);

    auto* top = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{spTermConnect, spTermParam, lbTermVerbindungParam, lbTermParam})
        top->addWidget(w);
    top->addSpacing(12);
    for (QWidget* w : std::initializer_list<QWidget*>{spTermClear, spTermSave, spTermSendFile, spTermPause}) top->addWidget(w);
    top->addStretch(1);
    auto* rxLabel = new QLabel(QStringLiteral("RX:"), tab);
    rxLabel->setBuddy(edRxCnt);
    auto* txLabel = new QLabel(QStringLiteral("TX:"), tab);
    txLabel->setBuddy(edTxCnt);
    for (QWidget* w : std::initializer_list<QWidget*>{rxLabel, edRxCnt, txLabel, edTxCnt}) top->addWidget(w);
    auto* modes = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{rbTermAnsi, rbTermHex, rbTermCustom, cboTermCustom, spTermDW})
        modes->addWidget(w);
    modes->addSpacing(12);
    modes->addWidget(chkTermZWms);
    modes->addWidget(edTermZWms);
    modes->addStretch(1);
    auto* send = new QHBoxLayout;
    send->addWidget(edTermSend, 1);
    for (QWidget* w : std::initializer_list<QWidget*>{chkTermBreak, chkTermCR, chkTermLF, btnTermSend}) send->addWidget(w);
    auto* v = new QVBoxLayout(tab);
    v->addLayout(top);
    v->addLayout(modes);
    v->addWidget(memTerm, 1);
    v->addLayout(send);
    v->addWidget(lstTermSend);

    connect(spTermConnect, &QPushButton::clicked, this, [this] { CallGuarded([this] { spTermConnectClick(); }); });
    connect(spTermClear, &QPushButton::clicked, this, [this] { spTermClearClick(); });
    connect(spTermSave, &QPushButton::clicked, this, [this] { CallGuarded([this] { spTermSaveClick(); }); });
    connect(spTermSendFile, &QPushButton::clicked, this, [this] { CallGuarded([this] { spTermSendFileClick(); }); });
    connect(btnTermSend, &QPushButton::clicked, this, [this] { CallGuarded([this] { btnTermSendClick(); }); });
    connect(edTermSend, &QLineEdit::returnPressed, this, [this] {
        if (btnTermSend->isEnabled()) CallGuarded([this] { btnTermSendClick(); });
    });
    // itemClicked, not a selection signal: when btnTermSendClick moves an entry, the input field
    // must not be overwritten.
    connect(lstTermSend, &QListWidget::itemClicked, this, [this] { lstTermSendClick(); });
    connect(spTermDW, &QPushButton::clicked, this, [this] { CallGuarded([this] { spTermDWClick(); }); });
    connect(spTermParam, &QPushButton::clicked, this, [this] { CallGuarded([this] { spTermParamClick(); }); });
    for (QRadioButton* r : {rbTermAnsi, rbTermHex, rbTermCustom})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            // A mode change toggles two buttons; only the one switched on counts. muteModes_ is
            // set while spTermDWClick goes back to ANSI.
            if (on && !muteModes_) CallGuarded([this] { rbTermChange(); });
        });
}

bool TTerminalPage::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && o == lstTermSend && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
        // lstTermSendKeyDown takes 46 as the Delete key, not Qt's value. The event ends here and
        // doesn't reach the list.
        lstTermSendKeyDown(46);
        return true;
    }
    return QObject::eventFilter(o, e);
}

// Keeps the number and its display together. An edit other than edRxCnt is taken for the TX
// counter.
void TTerminalPage::SetCounter(QLineEdit* edit, qint64 value)
{
    (edit == edRxCnt ? RxCount : TxCount) = value;
    edit->setText(QString::number(value));
}

void TTerminalPage::SetButtons()
{
    const bool connected = spTermConnect->isChecked();
    spTermParam->setEnabled(!connected);
    // TermSerial stays after a disconnect, so the log can still be saved then.
    spTermSave->setEnabled(TermSerial != nullptr);
    spTermSendFile->setEnabled(connected);
    btnTermSend->setEnabled(connected);
    spTermPause->setEnabled(connected);
}

void TTerminalPage::ShowParam()
{
    const TTermSettings& s = TermSettings();
    lbTermParam->setText(s.Port + QStringLiteral(": ") + QString::number(s.Baudrate) + QStringLiteral(" 8") +
                         (s.Parity.isEmpty() ? QStringLiteral("N") : s.Parity) + QString::number(s.StopBits));
}

void TTerminalPage::ShowSettings()
{
    ShowParam();
    lstTermSend->clear();
    for (const QString& entry : std::as_const(TermSettings().SendList)) {
        // Entry "101AT" gives kBreak and kLF, so opts is 5, and the text "AT". The size test keeps
        // entries shorter than three characters from being read past their end.
        auto on = [&entry](int k) { return entry.size() > k && entry[k] == QLatin1Char('1'); };
        const int opts = (on(0) ? kBreak : 0) | (on(1) ? kCR : 0) | (on(2) ? kLF : 0);
        auto* item = new QListWidgetItem(entry.mid(3), lstTermSend);
        item->setData(Qt::UserRole, opts);
    }
    if (!DatabaseOpen()) return;
    if (rbTermCustom->isChecked()) {
        rbTermChange();
    } else {
        // Outside the custom mode rbTermChange loads no templates, so they are loaded here;
        // otherwise the saved name couldn't be found below.
        UpdatecboTermCustom();
        rbTermChange();
    }
    const QString saved = AppContext().MainWindow ? TermCustomSaved() : QString();
    // Runs after loading, as the combo box must have its names. An unknown name leaves the
    // selection as it is.
    const int i = cboTermCustom->findText(saved);
    if (!saved.isEmpty() && i >= 0) cboTermCustom->setCurrentIndex(i);
}

void TTerminalPage::StoreSendList()
{
    // Rewrites the whole list in display order, last used first; opts 5 with "AT" becomes "101AT"
    // again, as ShowSettings reads it. Has to follow each change the user makes to lstTermSend.
    QStringList& list = TermSettings().SendList;
    list.clear();
    for (int i = 0; i < lstTermSend->count(); ++i) {
        const int opts = lstTermSend->item(i)->data(Qt::UserRole).toInt();
        list << QString(QLatin1Char(opts & kBreak ? '1' : '0')) + QLatin1Char(opts & kCR ? '1' : '0') +
                    QLatin1Char(opts & kLF ? '1' : '0') + lstTermSend->item(i)->text();
    }
}

// ---- Connect --------------------------------------------------------------------------

void TTerminalPage::spTermConnectClick()
{
    TRACE("TfrmMain.spTermConnectClick");
    // The button is checkable, so its state has already flipped and tells what the user wants.
    if (spTermConnect->isChecked()) {
        // Created at the first connect and kept for later ones, so the view is cleared only then
        // and the log survives a reconnect.
        if (!TermSerial) {
            memTerm->clear();
            TermSerial = std::make_unique<TTermSerial>([this](const QByteArray& data, uint64_t epoch, uint64_t lost) {
                if (lost && AppContext().MainWindow)
                    AppContext().AddLogMsg(QStringLiteral("W: Terminal receive buffer overrun, bytes lost: ") + QString::number(lost), 0, 0xA0A0FF);
                // Bytes read before the last clear are never shown.
                if (TermSerial && epoch == TermSerial->Ring().Epoch()) TermSerRecData(data);
            });
        }
        TTermSettings& s = TermSettings();
        const QString device = s.Port.startsWith(QLatin1Char('/')) ? s.Port : QStringLiteral("/dev/") + s.Port;
        // at(0) below needs a character, so an empty parity becomes N, also in the shared
        // settings.
        if (s.Parity.isEmpty()) s.Parity = QStringLiteral("N");
        // An empty port would leave just "/dev/" as the device, so it's refused before Open.
        // setChecked doesn't emit clicked, so unchecking the button doesn't call this handler
        // again.
        if (s.Port.isEmpty() || !TermSerial->Open(device, s.Baudrate, s.Parity.at(0), s.StopBits))
            spTermConnect->setChecked(false);  // not open: no message
    } else if (TermSerial) {
        TermSerial->Close();
    }
    SetButtons();
}

// ---- Receive --------------------------------------------------------------------------

void TTerminalPage::TermSerRecData(const QByteArray& data)
{
    // Counted before the pause test: bytes arriving during a pause show in the counter but are
    // dropped from the view for good.
    SetCounter(edRxCnt, RxCount + data.size());
    if (data.isEmpty() || spTermPause->isChecked()) return;
    QTextDocument* doc = memTerm->document();
    // The unfinished last line goes into the conversion, whose result replaces it.
    QString pending = doc->isEmpty() ? QString() : doc->lastBlock().text();
    QTextCursor cur(doc);
    cur.movePosition(QTextCursor::End);
    cur.beginEditBlock();
    bool ok = false;
    const int gap = edTermZWms->text().toInt(&ok);
    const QDateTime now = Now();
    // With a gap of 100 ms, bytes coming 150 ms after the last ones start a new line, bytes
    // exactly 100 ms later don't. No break comes before the first data or when the last line is
    // empty; a gap text that is no number counts as 0.
    if (chkTermZWms->isChecked() && TermLastRxTime.isValid() && now.addMSecs(-(ok ? gap : 0)) > TermLastRxTime &&
        !pending.isEmpty()) {
        cur.insertText(QStringLiteral("\n"));
        // The old line is finished: the cursor now stands in a new block, and pending must match
        // it, or the old text would go into the conversion again.
        pending.clear();
    }
    TTermMode mode = rbTermHex->isChecked() ? TTermMode::Hex : rbTermCustom->isChecked() ? TTermMode::Custom : TTermMode::Ansi;
    const QStringList work = TermConvert(data, mode, SelectedTemplate(), pending);
    // One touch of the view: the last line replaced, the others appended.
    cur.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    cur.insertText(work.join(QLatin1Char('\n')));
    cur.endEditBlock();
    memTerm->moveCursor(QTextCursor::End);
    // Not reached while paused, so the next gap counts from the last bytes shown.
    TermLastRxTime = now;
}

const TTermTemplate* TTerminalPage::SelectedTemplate() const
{
    const int i = cboTermCustom->currentIndex();
    // Templates and the combo box items share their index. The pointer holds until
    // UpdatecboTermCustom replaces the vector; without a selection it's null.
    return i >= 0 && i < int(Templates.size()) ? &Templates[size_t(i)] : nullptr;
}

void TTerminalPage::spTermClearClick()
{
    TRACE("TfrmMain.spTermClearClick");
    // Bytes read but not shown yet would otherwise appear in the emptied view; the receive
    // callback compares epochs for this. The counters keep their values.
    if (TermSerial) TermSerial->Ring().Clear();
    memTerm->clear();
}

void TTerminalPage::edXCntClrDblClick(QLineEdit* counter) { SetCounter(counter, 0); }

// ---- Send -----------------------------------------------------------------------------

void TTerminalPage::btnTermSendClick()
{
    TRACE("TfrmMain.btnTermSendClick");
    if (!TermSerial || !TermSerial->IsOpen()) return;
    const QString text = edTermSend->text();
    const int opts = (chkTermBreak->isChecked() ? kBreak : 0) | (chkTermCR->isChecked() ? kCR : 0) | (chkTermLF->isChecked() ? kLF : 0);
    QListWidgetItem* item = nullptr;
    // The same text moves to the top with its new options instead of appearing twice. takeItem
    // hands the item over, and insertItem gives it back to the list.
    for (int i = 0; i < lstTermSend->count() && !item; ++i)
        if (lstTermSend->item(i)->text() == text) item = lstTermSend->takeItem(i);
    if (!item) item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, opts);
    lstTermSend->insertItem(0, item);
    // Stored before sending, so a text on which TermSendBytes raises is still remembered.
    StoreSendList();
    SendBytes(text, opts & kBreak, opts & kCR, opts & kLF);
}

void TTerminalPage::SendBytes(const QString& text, bool brk, bool cr, bool lf)
{
    TRACE("SendBytes");
    if (!TermSerial || !TermSerial->IsOpen()) return;
    const QByteArray bytes = TermSendBytes(text, cr, lf);  // raises before anything is sent
    SetCounter(edTxCnt, TxCount + bytes.size());
    TermSerial->Send(bytes, brk ? TermBreakMs(TermSettings().Baudrate) : 0);
}

void TTerminalPage::spTermSendFileClick()
{
    TRACE("TfrmMain.spTermSendFileClick");
    if (!TermSerial || !TermSerial->IsOpen()) return;
    QString name = TermSendFileName;
    if (!SelectFile(TFileMode::Open, spTermSendFile->toolTip(), QStringLiteral("*.*|*.*"), name)) return;
    TermSendFileName = name;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor gives the cursor back on each way out, including the exceptions below.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) throw Exception(QStringLiteral("Unable to open file \"") + name + QStringLiteral("\""));
    // The length in front has 32 bits, so a bigger file couldn't be described.
    if (f.size() > qint64(0xFFFFFFFFu)) throw Exception(QStringLiteral("File too large to send: \"") + name + QStringLiteral("\""));
    const QByteArray content = f.readAll();
    // The length goes first, 4 bytes little-endian; both count as sent.
    QByteArray out(4, '\0');
    // Uses the size of what was read, so length and data agree. 258 bytes give 02 01 00 00, and TX
    // grows by 262.
    qToLittleEndian<quint32>(quint32(content.size()), out.data());
    out += content;
    SetCounter(edTxCnt, TxCount + out.size());
    TermSerial->Send(out);
}

void TTerminalPage::lstTermSendClick()
{
    QListWidgetItem* item = lstTermSend->selectedItems().value(0);
    if (!item) return;
    const int opts = item->data(Qt::UserRole).toInt();
    // Only fills the input field and the options; sending needs the button or Return.
    edTermSend->setText(item->text());
    chkTermBreak->setChecked(opts & kBreak);
    chkTermCR->setChecked(opts & kCR);
    chkTermLF->setChecked(opts & kLF);
}

void TTerminalPage::lstTermSendKeyDown(int key)
{
    if (key != 46) return;
    QListWidgetItem* item = lstTermSend->selectedItems().value(0);
    if (!item) return;
    // Deleting the item also takes it out of the list widget, so StoreSendList then sees the
    // remaining ones.
    delete item;
    StoreSendList();
}

// ---- Save -----------------------------------------------------------------------------

void TTerminalPage::spTermSaveClick()
{
    TRACE("TfrmMain.spTermSaveClick");
    QString name = QStringLiteral("SaveTerminal.txt");
    if (!SelectFile(TFileMode::Save, spTermSave->toolTip(), QStringLiteral("TXT-Datei|*.txt"), name)) return;
    TStringList lines;
    // Each text block is one line. What's saved is the view as it stands, in the modes the data
    // was shown in, without bytes dropped in a pause.
    for (QTextBlock b = memTerm->document()->begin(); b.isValid(); b = b.next()) lines.Add(b.text());
    SaveStringsUTF8(lines, name);
}

// ---- Modes and templates ----------------------------------------------------------------

void TTerminalPage::rbTermChange()
{
    if (!DatabaseOpen()) return;
    TRACE("TfrmMain.rbTermChange");
    cboTermCustom->setEnabled(rbTermCustom->isChecked());
    if (!rbTermCustom->isChecked()) return;
    // Loads on first use. If there are still no templates, the edit dialog opens; its OK reloads
    // the combo box, its cancel goes back to ANSI.
    if (cboTermCustom->count() == 0) UpdatecboTermCustom();
    if (cboTermCustom->count() == 0) spTermDWClick();
}

void TTerminalPage::UpdatecboTermCustom()
{
    TRACE("UpdatecboTermCustom");
    // Positions can shift when templates change, so the selection is kept by name; if that's gone,
    // the first one is taken, or none when the list is empty.
    const QString remembered = cboTermCustom->currentText();
    Templates = LoadTermTemplates(AppContext().DB);
    cboTermCustom->clear();
    for (const TTermTemplate& t : Templates) cboTermCustom->addItem(t.Name);
    const int i = cboTermCustom->findText(remembered);
    cboTermCustom->setCurrentIndex(i >= 0 ? i : (Templates.empty() ? -1 : 0));
}

void TTerminalPage::spTermDWClick()
{
    if (!DatabaseOpen()) return;
    TRACE("TfrmMain.spTermDWClick");
    TfrmTermCustom dlg(memTerm->window(), AppContext().DB);
    if (dlg.ShowModal() == mrOK) {
        // Saved first, since the reload reads the database.
        dlg.SaveData();
        UpdatecboTermCustom();
    } else {
        // Without the mute, the toggle would run rbTermChange from in here. As that is skipped,
        // the combo box is disabled by hand.
        muteModes_ = true;
        rbTermAnsi->setChecked(true);
        muteModes_ = false;
        cboTermCustom->setEnabled(false);
    }
}

void TTerminalPage::spTermParamClick()
{
    TRACE("TfrmMain.spTermParamClick");
    TfrmTermParam dlg(memTerm->window());
    // A reference to the shared settings, so GetValues writes into them and a cancel leaves them
    // untouched. New values count from the next connect; the button is disabled while connected.
    TTermSettings& s = TermSettings();
    dlg.SetValues(s.Port, s.Baudrate, s.Parity, s.StopBits);
    if (dlg.ShowModal() != mrOK) return;
    dlg.GetValues(s.Port, s.Baudrate, s.Parity, s.StopBits);
    ShowParam();
}

/*
 * Records what a scanner types and shows it as key events, as a hex dump and as decoded text, next
 * to test codes that can be scanned off the screen, copied or printed. The event filter catches
 * key presses in the window and its children; FormKeyDown logs the key, FormUTF8KeyPress logs the
 * character, adds its bytes to ScanerRecording and restarts tmrShow. Once the keys pause, ShowData
 * renders the whole recording. GeneratePic draws the test pictures when the window is shown and
 * keeps them in pics_ for the clipboard.
 */
#include "print/scan/fScaner.h"

#include "common/HelpContext.h"
#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/PageServices.h"
#include "platform/forms/Application.h"
#include "print/scan/ScanPage.h"
#include "print/scan/uScan.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

QByteArray ScanerTestCode2D()
{
    // The literal is split because a hex escape swallows every hex digit after it: \x1e followed
    // directly by 06 would be read as one character. P is no hex digit, so \x1dP needs no split.
    return QByteArray("[)>\x1e" "06\x1dPVanto\x1d" "1PVanto12345\x1d" "1VVanto\x1e\x04");
}

QByteArray ScanerTestCode2DSonder()
{
    // Same envelope as the plain test code, with non-ASCII text as UTF-8 in the 1P element, to
    // show whether a scanner passes such characters on intact.
    return QByteArray("[)>\x1e" "06\x1dPVanto\x1d" "1P") +
           QStringLiteral("µäöüß|żóś|€Ω¶≤≥±≈Ø|☺☻♣БЖД會聲金").toUtf8() + QByteArray("\x1d" "1VVanto\x1e\x04");
}

// One line for every 16 bytes; 20 bytes give two lines, and an empty recording gives none.
QStringList ScanerHexDump(const QByteArray& bytes)
{
    QStringList lines;
    for (qsizetype at = 0; at < bytes.size(); at += 16) {
        QString hex, chars;
        for (qsizetype i = at; i < qMin(at + 16, bytes.size()); ++i) {
            const uchar b = uchar(bytes[i]);
            hex += QStringLiteral("%1 ").arg(b, 2, 16, QLatin1Char('0')).toUpper();
            // Bytes are shown singly as Latin-1, so a UTF-8 character appears as several: ä is C3
            // A4 and shows as two characters.
            chars += (b < 32 || (b >= 127 && b < 160)) ? QChar(0x00B7) : QChar(b);  // no control character raw
        }
        // A byte takes three columns, so 16 fill 48; padding a short last line to 48 keeps the
        // character column aligned.
        lines << hex.leftJustified(48, QLatin1Char(' ')) + QLatin1Char(' ') + chars;
    }
    return lines;
}

// Builds an Interleaved 2 of 5 code as a row of modules, true for dark. The input must consist of
// the digits 0 to 9, as each character indexes the pattern table directly.
QVector<bool> ItfModules(const QString& digits, int narrow, int wide)
{
    static const char* const kPattern[10] = {"nnwwn", "wnnnw", "nwnnw", "wwnnn", "nnwnw",
                                             "wnwnn", "nwwnn", "nnnww", "wnnwn", "nwnwn"};
    QString d = digits;
    int sum = 0;
    // Check digit with weights 3 and 1 alternating from the right. For "123" the sum is 3*3 + 2*1
    // + 1*3 = 14, so 6 is appended and the code is "1236".
    for (qsizetype i = d.size() - 1, w = 3; i >= 0; --i, w = 4 - w) sum += (d[i].unicode() - '0') * int(w);
    d += QChar('0' + (10 - sum % 10) % 10);
    // Digits are coded in pairs, so an odd count gets a leading zero. It comes after the check
    // digit and, being zero, does not alter the sum.
    if (d.size() % 2) d.prepend(QLatin1Char('0'));
    QVector<bool> m;
    auto put = [&](bool dark, bool isWide) { m.append(QVector<bool>(isWide ? wide : narrow, dark)); };
    for (int i = 0; i < 4; ++i) put(i % 2 == 0, false);  // start: bar, space, bar, space
    // The first digit of a pair sets the five bars, the second the five spaces between them. For
    // "12" that is wnnnw woven with nwnnw: wide bar, narrow space, narrow bar, wide space and so
    // on.
    for (qsizetype i = 0; i + 1 < d.size(); i += 2) {
        const char* bars = kPattern[d[i].unicode() - '0'];
        const char* spaces = kPattern[d[i + 1].unicode() - '0'];
        for (int k = 0; k < 5; ++k) {
            put(true, bars[k] == 'w');
            put(false, spaces[k] == 'w');
        }
    }
    // Stop pattern: wide bar, narrow space, narrow bar. With widths 3 and 9, "1236" makes 12 for
    // the start, 2 * 54 for the pairs and 15 here, 135 modules in all.
    put(true, true);
    put(false, false);
    put(true, false);
    return m;
}

namespace {
QLabel* Title(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}
QToolButton* ScanButton(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}
QFont Courier()
{
    QFont f(QStringLiteral("Courier New"));
    // Where Courier New is missing the hint asks for another typewriter font; the columns of the
    // dump and the key log need equal character widths.
    f.setStyleHint(QFont::TypeWriter);
    return f;
}
}  // namespace

TfrmScaner::TfrmScaner(QWidget* owner) : TForm(owner, QStringLiteral("frmScaner"))
{
    TRACE(QStringLiteral("TfrmScaner.FormCreate"));
    SetCaption(QStringLiteral("Scanner Analyse"));
    SetHelpContext(this, 590);
    resize(1150, 542);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    auto* top = new QHBoxLayout;
    spConnect = ScanButton(this, "spConnect", QStringLiteral("●"), QStringLiteral("Aufzeichnung Start/Stop"));
    spConnect->setCheckable(true);
    spConnect->setChecked(true);
    auto paint = [this] { spConnect->setStyleSheet(spConnect->isChecked() ? QStringLiteral("color: #c00000;") : QString()); };
    connect(spConnect, &QToolButton::toggled, this, paint);
    // The button was checked before the signal was connected, so the first colouring is done by
    // hand.
    paint();
    spClear = ScanButton(this, "spClear", QStringLiteral("Leeren"), QStringLiteral("Leere Aufzeichnung"));
    spPrint = ScanButton(this, "spPrint", QStringLiteral("Drucken"), QStringLiteral("Drucken"));
    lbCode = new QLabel(this);
    lbCode->setObjectName(QStringLiteral("lbCode"));
    lbCode->setTextInteractionFlags(Qt::TextSelectableByMouse);
    for (QWidget* w : {static_cast<QWidget*>(spConnect), static_cast<QWidget*>(spClear), static_cast<QWidget*>(spPrint)})
        top->addWidget(w);
    top->addSpacing(12);
    top->addWidget(lbCode, 1);
    v->addLayout(top);

    pgMain = new QTabWidget(this);
    pgMain->setObjectName(QStringLiteral("pgMain"));
    pgMain->setFixedHeight(107);
    auto page = [this](const char* tab, const QString& caption, const char* img, QLabel*& label) {
        auto* w = new QWidget(pgMain);
        w->setObjectName(QLatin1String(tab));
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(2, 2, 2, 2);
        label = new QLabel(w);
        label->setObjectName(QLatin1String(img));
        label->setAlignment(Qt::AlignCenter);
        label->setContextMenuPolicy(Qt::CustomContextMenu);
        l->addWidget(label);
        pgMain->addTab(w, caption);
        return w;
    };
    tab2D = page("tab2D", QStringLiteral("2D"), "img2D", img2D);
    tab2DSonder = page("tab2DSonder", QStringLiteral("2D-Sonderzeichen"), "img2DSonder", img2DSonder);
    tab1D = page("tab1D", QStringLiteral("1D"), "img1D", img1D);
    v->addWidget(pgMain);

    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    lbRaw = Title(this, "lbRaw", QStringLiteral("Rohdaten (KeyPress):"));
    lstRaw = new QListWidget(this);
    lstRaw->setObjectName(QStringLiteral("lstRaw"));
    lstRaw->setFont(Courier());
    lbVanto = Title(this, "lbVanto", QStringLiteral("Vanto Daten:"));
    memVanto = new QPlainTextEdit(this);
    memVanto->setObjectName(QStringLiteral("memVanto"));
    memVanto->setFont(Courier());
    memVanto->setReadOnly(true);
    memVanto->setFixedHeight(90);
    memVanto->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    left->addWidget(lbRaw);
    left->addWidget(lstRaw, 1);
    left->addWidget(lbVanto);
    left->addWidget(memVanto);
    auto* right = new QVBoxLayout;
    lbKey = Title(this, "lbKey", QStringLiteral("Key Events (KeyDown/KresPress):"));
    logKey = new QListWidget(this);
    logKey->setObjectName(QStringLiteral("logKey"));
    logKey->setFont(Courier());
    logKey->setFixedWidth(460);
    right->addWidget(lbKey);
    right->addWidget(logKey, 1);
    body->addLayout(left, 1);
    body->addLayout(right);
    v->addLayout(body, 1);

    tmrShow = new QTimer(this);
    tmrShow->setObjectName(QStringLiteral("tmrShow"));
    tmrShow->setInterval(100);
    // Single shot: each character restarts the wait, and the display is rebuilt once when 100 ms
    // pass without another.
    tmrShow->setSingleShot(true);
    connect(tmrShow, &QTimer::timeout, this, [this] { CallGuarded([this] { ShowData(); }); });

    pop = new QMenu(this);
    pop->setObjectName(QStringLiteral("pop"));
    mnCopy = pop->addAction(QStringLiteral("Kopiere in Zwischenablage"));
    mnCopy->setObjectName(QStringLiteral("mnCopy"));
    connect(mnCopy, &QAction::triggered, this, [this] { CallGuarded([this] { mnCopyClick(); }); });
    for (QWidget* w : {static_cast<QWidget*>(lstRaw), static_cast<QWidget*>(logKey), static_cast<QWidget*>(memVanto),
                       static_cast<QWidget*>(img2D), static_cast<QWidget*>(img2DSonder), static_cast<QWidget*>(img1D)}) {
        // The lists, the text field and the pictures share this one menu, which also replaces the
        // text field's built-in one.
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint& p) {
            ScanerPopupSource = w;
            // The menu has one copy action for all sources; mnCopyClick reads from this property
            // which widget was clicked.
            pop->setProperty("Tag", QVariant::fromValue<QObject*>(w));
            pop->popup(w->mapToGlobal(p));
        });
    }
    connect(spClear, &QToolButton::clicked, this, [this] { CallGuarded([this] { spClearClick(); }); });
    connect(spPrint, &QToolButton::clicked, this, [this] { CallGuarded([this] { spPrintClick(); }); });
    connect(pgMain, &QTabWidget::currentChanged, this, [this] { CallGuarded([this] { pgMainChange(); }); });
    // Off while no label printing is offered: the window then only reads codes.
    spPrint->setEnabled(PageServices().ScanPrint.Print2DCode || PageServices().ScanPrint.Print1DCode);

    // Keys reach the window before the focused control.
    installEventFilter(this);
    // Reaches just the children that exist by now, so it has to stay behind the building of the
    // controls. A widget added later would need the filter installed separately.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    spClearClick();
    pgMain->setCurrentWidget(tab2D);
    // tab2D is already current as the first tab, so setting it sends no change signal and lbCode
    // has to be filled by this call.
    pgMainChange();
    FormCreated();
}

TfrmScaner::~TfrmScaner() = default;

void TfrmScaner::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    // Drawn here rather than in the constructor because the pictures are sized by the height of
    // img2D, which the layout settles for showing.
    GeneratePic();
}

void TfrmScaner::GeneratePic()
{
    TRACE(QStringLiteral("TfrmScaner.GeneratePic"));
    const auto build = PageServices().ScanPrint.BuildDatamatrix;
    if (!build) ReportMissingService(QStringLiteral("ScanPrint"), QStringLiteral("BuildDatamatrix"));  // white codes
    auto matrix = [&](const QByteArray& code, int& h, bool atLeast3) {
        QImage img(100, 100, QImage::Format_RGB32);
        img.fill(Qt::white);
        // A trial run on a scratch image yields the module count, and 2 more leave a margin of one
        // module on each side. Without the service n is 2 and the picture stays white.
        const int n = (build ? build(img, code) : 0) + 2;
        // Largest multiple of n that fits the height, so modules have whole pixels. A result of 24
        // gives n = 26; at h = 80 that is 3 pixels each and a size of 78.
        int size = n * (h / n);
        if (atLeast3 && h / n < 3) {
            // Below 3 pixels a module the tab area grows instead. With n = 26 and h = 70 just 2
            // would fit, so size becomes 78 and the pages gain the difference to the present
            // height of img2D.
            size = 3 * n;
            pgMain->setFixedHeight(pgMain->height() + size - img2D->height());
            h = size;
        }
        img = QImage(size, size, QImage::Format_RGB32);
        img.fill(Qt::white);
        if (build) build(img, code);
        return img;
    };
    int h = qMax(img2D->height(), 30);
    // This code goes first because it may raise h, which is passed by reference; the plain code
    // and the bars are then sized by the new height.
    pics_[1] = matrix(ScanerTestCode2DSonder(), h, true);
    img2DSonder->setPixmap(QPixmap::fromImage(pics_[1]));
    pics_[0] = matrix(ScanerTestCode2D(), h, false);
    img2D->setPixmap(QPixmap::fromImage(pics_[0]));
    const QVector<bool> bars = ItfModules(QLatin1String(ScanerTestCode1D), 3, 9);
    const int barHeight = qMax(h / 2, 10);
    // Six extra pixels each way make a white border of 3 around the bars, which are drawn from
    // offset 3.
    QImage one(bars.size() + 6, barHeight + 6, QImage::Format_RGB32);
    one.fill(Qt::white);
    QPainter p(&one);
    for (int x = 0; x < bars.size(); ++x)
        if (bars[x]) p.fillRect(3 + x, 3, 1, barHeight, Qt::black);
    p.end();
    pics_[2] = one;
    img1D->setPixmap(QPixmap::fromImage(one));
}

void TfrmScaner::pgMainChange()
{
    // The label shows the text given to the encoder. For the 1D code the bars carry more than
    // that, since ItfModules adds the check digit and, if needed, a leading zero.
    const QByteArray code = pgMain->currentWidget() == tab2D         ? ScanerTestCode2D()
                            : pgMain->currentWidget() == tab2DSonder ? ScanerTestCode2DSonder()
                                                                     : QByteArray(ScanerTestCode1D);
    QString t;
    // Control characters have no glyph of their own, so those used in scans get a visible symbol,
    // such as ↔ for the separator 0x1D.
    for (QChar c : QString::fromUtf8(code)) {
        switch (c.unicode()) {
        case 0x01: t += QChar(0x2551); break;
        case 0x04: t += QChar(0x2021); break;
        case 0x0D: t += QChar(0x00B6); break;
        case 0x1D: t += QChar(0x2194); break;
        case 0x1E: t += QChar(0x20AA); break;
        default: t += c;
        }
    }
    lbCode->setText(t);
}

void TfrmScaner::FormKeyDown(int key, Qt::KeyboardModifiers shift)
{
    if (!spConnect->isChecked()) return;
    // The keypad flag helps to choose the key code and is left out of the modifier text at the end
    // of the line.
    const std::uint16_t code = QtKeyToKeyCode(key, shift & Qt::KeypadModifier);
    logKey->addItem(QStringLiteral("KD: ") + QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0')).toUpper() +
                    QLatin1Char(' ') + QString::number(code).leftJustified(5, QLatin1Char(' ')) +
                    KeyCodeToName(code).leftJustified(12, QLatin1Char(' ')) + QLatin1Char(' ') +
                    ShiftStateToStr(shift & ~Qt::KeypadModifier));
    logKey->scrollToBottom();
}

void TfrmScaner::FormUTF8KeyPress(QChar c)
{
    if (!spConnect->isChecked()) return;
    const QByteArray bytes = QString(c).toUtf8();
    QString s = c.unicode() < 32 ? AsciiCharName(uchar(c.unicode())) + QLatin1Char(' ') : QString(c) + QLatin1Char(' ');
    for (char ch : bytes) {
        const uchar b = uchar(ch);
        // Each UTF-8 byte is listed in hex and decimal, so ä is logged with C3 195 A4 164.
        s += QStringLiteral(" %1 %2").arg(b, 2, 16, QLatin1Char('0')).toUpper().arg(b);
    }
    logKey->addItem(QStringLiteral("KP: ") + s);
    logKey->scrollToBottom();
    tmrShow->stop();
    ScanerRecording += bytes;
    tmrShow->start();
}

void TfrmScaner::ShowData()
{
    TRACE(QStringLiteral("TfrmScaner.ShowData"));
    tmrShow->stop();
    lstRaw->clear();
    lstRaw->addItems(ScanerHexDump(ScanerRecording));
    // Latin-1 turns each byte into exactly one character, so nothing is lost before
    // GuessScanEncoding looks at the text.
    memVanto->setPlainText(ScanDisplayText(GuessScanEncoding(QString::fromLatin1(ScanerRecording))));
}

void TfrmScaner::spClearClick()
{
    ScanerRecording.clear();
    logKey->clear();
    lstRaw->clear();
    memVanto->clear();
}

void TfrmScaner::spPrintClick()
{
    TRACE(QStringLiteral("TfrmScaner.spPrintClick"));
    const TScanPrintService& h = PageServices().ScanPrint;
    if (pgMain->currentWidget() == tab1D) {
        // The print button is enabled when either print service is there, so each branch still has
        // to check for its own.
        if (h.Print1DCode) h.Print1DCode(QLatin1String(ScanerTestCode1D));
        else ReportMissingService(QStringLiteral("ScanPrint"), QStringLiteral("Print1DCode"));
    } else if (h.Print2DCode) {
        h.Print2DCode(pgMain->currentWidget() == tab2D ? ScanerTestCode2D() : ScanerTestCode2DSonder(), QString());
    } else {
        ReportMissingService(QStringLiteral("ScanPrint"), QStringLiteral("Print2DCode"));
    }
}

void TfrmScaner::mnCopyClick()
{
    QObject* src = pop->property("Tag").value<QObject*>();
    if (src == lstRaw || src == logKey) {
        QStringList lines;
        auto* l = static_cast<QListWidget*>(src);
        for (int i = 0; i < l->count(); ++i) lines << l->item(i)->text();
        QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
    } else if (src == memVanto) {
        QApplication::clipboard()->setText(memVanto->toPlainText());
    } else if (src == img2D || src == img2DSonder || src == img1D) {
        // The stored image is copied, with 0 for the plain 2D code, 1 for the special characters
        // and 2 for the bars, the order GeneratePic fills them in.
        QApplication::clipboard()->setImage(pics_[src == img2D ? 0 : src == img2DSonder ? 1 : 2]);
    }
}

bool TfrmScaner::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        CallGuarded([&] {
            FormKeyDown(ke->key(), ke->modifiers());
            // Keys without text, such as Shift or the function keys, appear as a key event but add
            // nothing to the recording.
            if (!ke->text().isEmpty()) {
                QChar c = ke->text().at(0);
                // Scanners can send control characters as Ctrl with a letter; Ctrl+M is recorded
                // as 13 whatever text the event carries.
                if ((ke->modifiers() & Qt::ControlModifier) && ke->key() >= Qt::Key_A && ke->key() <= Qt::Key_Z)
                    c = QChar(ke->key() - Qt::Key_A + 1);
                FormUTF8KeyPress(c);
                for (qsizetype i = 1; i < ke->text().size(); ++i) FormUTF8KeyPress(ke->text().at(i));
            }
        });
        // Recording keeps the keys here; Escape still closes the window.
        return ke->key() != Qt::Key_Escape;
    }
    if (e->type() == QEvent::MouseButtonDblClick)
        for (int i = 0; i < 3; ++i)
            if (watched == (i == 0 ? img2D : i == 1 ? img2DSonder : img1D)) {
                TRACE(QStringLiteral("TfrmScaner.img2DDblClick"));
                QApplication::clipboard()->setImage(pics_[i]);
                return true;
            }
    return TForm::eventFilter(watched, e);
}

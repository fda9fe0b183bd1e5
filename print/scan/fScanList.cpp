/*
 * Lists the elements of a scan as rows of caption and read-only field and keeps their values in
 * ScanValues for the dispatch. A new scan starts with ClearAll, then takes AddElem for its
 * elements and SetNote where needed; SetHeight belongs last because it measures the rows and the
 * note. Keys that land in this window or its fields pass through eventFilter and KeyEvent to the
 * main window's handlers.
 */
#include "print/scan/fScanList.h"

#include "common/HelpContext.h"
#include "common/uErrMessages.h"
#include "platform/forms/Application.h"
#include "parts/fAuswahl.h"
#include "print/codes/Code2D.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

namespace {
// The selection dialog while it is open.
TfrmAuswahl* OpenAuswahlDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* a = dynamic_cast<TfrmAuswahl*>(w); a && a->isVisible()) return a;
    return nullptr;
}
}  // namespace

TfrmScanList::TfrmScanList(QWidget* owner) : TForm(owner, QStringLiteral("frmScanList"))
{
    SetCaption(QStringLiteral("2D Scan Liste"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_ShowWithoutActivating);  // the scanner keeps typing into the main window
    setAutoFillBackground(true);
    resize(320, 240);
    SetHelpContext(this, 580);
    ScanValues = EmptyScanValues();
    lbNote = new QLabel(this);
    lbNote->setObjectName(QStringLiteral("lbNote"));
    lbNote->setWordWrap(true);
    lbNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lbNote->hide();
    SetColor(clMoneyGreen);
    // The window filters its own events too, so a key press is handled alike whether the window or
    // one of its fields has the focus.
    installEventFilter(this);
    if (owner) {
        const QRect r = owner->window()->geometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
    FormCreated();
}

TfrmScanList::~TfrmScanList()
{
    ClearAll();
}

void TfrmScanList::SetColor(TColor color)
{
    color_ = color;
    QPalette p = palette();
    p.setColor(QPalette::Window, ToQColor(color));
    setPalette(p);
    // Rows fill their own background, so each needs the new palette as well.
    for (QWidget* row : Rows) row->setPalette(p);
}

void TfrmScanList::ClearAll()
{
    SetColor(clMoneyGreen);
    for (qsizetype i = Rows.size() - 1; i >= 0; --i) delete Rows[i];
    Rows.clear();
    RowsHeight = 0;
    // Reset together with the rows, so no value of the previous scan is left for the dispatch to
    // read.
    ScanValues = EmptyScanValues();
    lbNote->clear();
    lbNote->hide();
}

void TfrmScanList::SetNote(const QString& text)
{
    lbNote->setText(text);
    lbNote->setVisible(!text.isEmpty());
}

void TfrmScanList::AddElem(const QString& element, bool is1D)
{
    if (element.isEmpty()) return;
    SetColor(clMoneyGreen);
    auto* pan = new QWidget(this);
    // Panel and field take their number before the row is appended, so the first row is panScan0
    // with edScan0.
    pan->setObjectName(QStringLiteral("panScan%1").arg(Rows.size()));
    pan->setAutoFillBackground(true);
    pan->setPalette(palette());
    auto* lay = new QHBoxLayout(pan);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(12);
    auto* lb = new QLabel(pan);
    auto* ed = new QLineEdit(pan);
    ed->setReadOnly(true);
    lay->addWidget(lb);
    lay->addWidget(ed, 1);
    ed->installEventFilter(this);
    ed->setObjectName(QStringLiteral("edScan%1").arg(Rows.size()));

    const TScanElement e = SplitScanElement(element);
    // A 1D code carries no identifier, so its value goes to row 0 of the table. For other elements
    // an identifier missing from the table gives a negative row and a caption of just the
    // bracketed identifier.
    if (is1D) {
        lb->setText(QLatin1String(DataIdentifierTable[0].text));
        ScanValues[0] = e.value;
    } else {
        const int row = DataIdentifierRow(e.id);
        lb->setText(QLatin1Char('(') + ScanDisplayText(e.id) + QStringLiteral(") ") +
                    (row >= 0 ? QString::fromUtf8(DataIdentifierTable[row].text) : QString()));
        StoreScanElement(ScanValues, e);
    }
    ed->setText(ScanDisplayText(e.value));
    ed->setCursorPosition(0);
    // The field shows a readable form of the text; the raw value is kept here for the double click
    // to copy.
    ed->setProperty("ScanValue", e.value);

    const int h = ed->sizeHint().height() + 2;
    // RowsHeight stays equal to the y just below the last row. With h = 24 the first row is at 5
    // and RowsHeight becomes 29; the second is at 28 + 1 + 5 = 34 and RowsHeight becomes 58.
    const int top = Rows.isEmpty() ? RowsHeight + 5 : Rows.last()->geometry().bottom() + 1 + 5;
    pan->setGeometry(10, top, width() - 20, h);
    Rows << pan;
    RowsHeight += h + 5;
    pan->show();
}

void TfrmScanList::SetHeight()
{
    // The captions get one width so the values line up, and the window grows
    // (up to half the screen) so that long values are not cut.
    int caption = 0, value = 0;
    for (QWidget* row : Rows) {
        caption = qMax(caption, row->findChild<QLabel*>()->sizeHint().width());
        const QLineEdit* ed = row->findChild<QLineEdit*>();
        value = qMax(value, ed->fontMetrics().horizontalAdvance(ed->text()) + 16);
    }
    // The inner qMax keeps the upper limit from falling below 320 on a narrow screen. Example:
    // caption 120 and value 400 give 20 + 120 + 12 + 400 = 552.
    const int screenHalf = screen() ? screen()->availableGeometry().width() / 2 : 640;
    const int w = qBound(320, 20 + caption + 12 + value, qMax(320, screenHalf));
    int noteHeight = 0;
    // Asked relative to this window, because isVisible() is false for the note as long as the
    // window itself is not shown.
    if (lbNote->isVisibleTo(this)) {
        noteHeight = lbNote->heightForWidth(w - 20) + 5;
        lbNote->setGeometry(10, RowsHeight + 5, w - 20, noteHeight - 5);
    }
    resize(w, RowsHeight + noteHeight + 5);
    for (QWidget* row : Rows) {
        row->findChild<QLabel*>()->setFixedWidth(caption);
        row->resize(w - 20, row->height());
    }
}

void TfrmScanList::edDoubleClick(QLineEdit* ed)
{
    const QString value = ed->property("ScanValue").toString();
    if (TfrmAuswahl* a = OpenAuswahlDialog(); a && a->edSuch) a->edSuch->setText(value);
    QApplication::clipboard()->setText(value);
}

void TfrmScanList::hideEvent(QHideEvent* e)
{
    if (OnMarksClear) OnMarksClear();
    TForm::hideEvent(e);
}

bool TfrmScanList::KeyEvent(QKeyEvent* e)
{
    // The keypad flag is dropped so that Ctrl with a keypad key still compares equal to Ctrl alone
    // below.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    QChar c = e->text().isEmpty() ? QChar() : e->text().at(0);
    // Ctrl with a letter becomes its control character, Ctrl+A = 1 and Ctrl+C = 3; 1 counts as the
    // start of a scan.
    if ((mods & Qt::ControlModifier) && e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z) c = QChar(e->key() - Qt::Key_A + 1);
    // A scan being typed goes to the buffer before any shortcut, as in the main window.
    const bool scan = !c.isNull() && (c.unicode() == 1 || (ScanRunning && ScanRunning()));
    // Key-downs with only Ctrl stay with the window; so does Ctrl+C (copy from a field).
    if (!scan && mods != Qt::ControlModifier && MainKeyDown && MainKeyDown(e->key(), e->modifiers())) return true;
    if (c.isNull() || !MainKeyPress) return false;
    if (c.unicode() == 3 && !scan) return false;
    bool handled = MainKeyPress(c);
    // One event may carry several characters. The |= does not short-circuit, so each of them is
    // passed on even after one was handled.
    for (qsizetype i = 1; i < e->text().size(); ++i) handled |= MainKeyPress(e->text().at(i));
    return handled;
}

bool TfrmScanList::eventFilter(QObject* watched, QEvent* e)
{
    auto* ed = qobject_cast<QLineEdit*>(watched);
    switch (e->type()) {
    case QEvent::KeyPress:
        if (watched == this || ed) {
            bool handled = false;
            CallGuarded([&] { handled = KeyEvent(static_cast<QKeyEvent*>(e)); });
            return handled;
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (ed) {
            edDoubleClick(ed);
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::FocusIn:
        // Selecting waits for the event loop, since the field's own handling of the click follows
        // this filter and would undo it. Tied to ed, the call lapses if the row is deleted
        // meanwhile.
        if (ed) QTimer::singleShot(0, ed, [ed] { ed->selectAll(); });
        break;
    default:
        break;
    }
    return TForm::eventFilter(watched, e);
}

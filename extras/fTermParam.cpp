/*
 * Builds the dialog for the serial port settings and turns its radio buttons into values and back.
 * Each setting has a button group whose ids are list positions; the helpers map between id and
 * text, with -1 for no choice. A caller fills the dialog with SetValues, shows it and reads it
 * with GetValues. In between, the click handlers keep the baud rate field and the OK button in
 * step with the selection, and a new search rebuilds the port buttons.
 */
#include "extras/fTermParam.h"

#include "common/QxUtilK.h"
#include "db/AppContext.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// The constructor appends one more entry for a free rate, so ids 0 to 8 are these and 9 is the
// free one. The other methods find that entry as the last button, so it has to stay last.
const char* const kBauds[] = {"600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};

// A group box of radio buttons in columns, the index being the button id.
QGroupBox* RadioGroup(QWidget* parent, const char* name, const QString& caption, const QStringList& items, int columns,
                      QButtonGroup*& group)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    group = new QButtonGroup(box);
    group->setObjectName(QLatin1String(name) + QStringLiteral("Items"));
    auto* g = new QGridLayout(box);
    // Rounded up: 10 items in 2 columns give 5 rows. Buttons run down the columns, so item 7 lands
    // in row 2, column 1.
    const int rows = int((items.size() + columns - 1) / columns);
    for (int i = 0; i < items.size(); ++i) {
        auto* r = new QRadioButton(items[i], box);
        group->addButton(r, i);
        g->addWidget(r, rows ? i % rows : 0, rows ? i / rows : 0);
    }
    return box;
}

int Selected(const QButtonGroup* g) { return g->checkedId(); }

// An index without a button, such as the -1 from IndexOf, clears the selection. An exclusive group
// doesn't let its checked button be unchecked, so exclusivity is off for that moment.
void Select(QButtonGroup* g, int index)
{
    if (QAbstractButton* b = g->button(index)) {
        b->setChecked(true);
    } else if (QAbstractButton* c = g->checkedButton()) {
        g->setExclusive(false);
        c->setChecked(false);
        g->setExclusive(true);
    }
}

int IndexOf(const QButtonGroup* g, const QString& text)
{
    for (QAbstractButton* b : g->buttons())
        if (b->text() == text) return g->id(b);
    return -1;
}
}  // namespace

std::function<QStringList()>& TfrmTermParam::PortSource()
{
    static std::function<QStringList()> source = &TfrmTermParam::FindPorts;
    return source;
}

QStringList TfrmTermParam::FindPorts()
{
    QStringList ports;
    const QDir dev(QStringLiteral("/dev"));
    // Device nodes are not regular files, so QDir::System is needed to list them; Readable and
    // Writable leave out ports this user has no rights to.
    for (const char* pattern : {"ttyS*", "ttyUSB*", "ttyAM*", "ttyACM*"})
        for (const QString& n : dev.entryList({QLatin1String(pattern)}, QDir::System | QDir::Files | QDir::Readable | QDir::Writable | QDir::NoDotAndDotDot, QDir::Unsorted))
            ports << QStringLiteral("/dev/") + n;
    return ports;
}

TfrmTermParam::TfrmTermParam(QWidget* owner) : TForm(owner, QStringLiteral("frmTermParam"))
{
    SetCaption(QStringLiteral("Terminal Parameter"));
    auto* lay = new QGridLayout(this);
    rgrpPort = new QGroupBox(QStringLiteral("COM Port"), this);
    rgrpPort->setObjectName(QStringLiteral("rgrpPort"));
    grpPort = new QButtonGroup(rgrpPort);
    // The layout attaches itself to rgrpPort, where FillPorts fetches it.
    new QGridLayout(rgrpPort);
    QStringList bauds;
    for (const char* b : kBauds) bauds << QLatin1String(b);
    bauds << LangConstText(146);  // "andere"
    rgrpBaud = RadioGroup(this, "rgrpBaud", QStringLiteral("Baudrate"), bauds, 2, grpBaud);
    rgrpParity = RadioGroup(this, "rgrpParity", QStringLiteral("Parität"),
                            {QStringLiteral("Kein (N)"), QStringLiteral("Gerade (E)"), QStringLiteral("Ungerade (O)")}, 1, grpParity);
    rgrpStopBits = RadioGroup(this, "rgrpStopBits", QStringLiteral("Stoppbits"), {QStringLiteral("1"), QStringLiteral("2")}, 2, grpStopBits);
    edBaud = new QLineEdit(this);
    edBaud->setObjectName(QStringLiteral("edBaud"));
    edBaud->setMaxLength(8);
    edBaud->installEventFilter(this);
    auto* lbBaud = new QLabel(QStringLiteral("Baudrate:"), this);
    lbBaud->setBuddy(edBaud);
    spRefreshCOM = new QPushButton(QStringLiteral("Suchen"), this);
    spRefreshCOM->setObjectName(QStringLiteral("spRefreshCOM"));
    spRefreshCOM->setToolTip(QStringLiteral("COM Ports neu suchen"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Abbruch"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    SetButtonResult(btnOK, mrOK);
    SetButtonResult(btnCancel, mrCancel);

    lay->addWidget(rgrpPort, 0, 0, 3, 1);
    lay->addWidget(spRefreshCOM, 3, 0, Qt::AlignLeft);
    lay->addWidget(rgrpBaud, 0, 1);
    auto* baudRow = new QHBoxLayout;
    baudRow->addWidget(lbBaud);
    baudRow->addWidget(edBaud);
    lay->addLayout(baudRow, 1, 1);
    lay->addWidget(rgrpParity, 2, 1);
    lay->addWidget(rgrpStopBits, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    lay->addLayout(buttons, 4, 0, 1, 2);

    FillPorts();
    connect(spRefreshCOM, &QPushButton::clicked, this, [this] { spRefreshCOMClick(); });
    // idClicked comes from clicks, not from setChecked, so SetValues has to call the same handlers
    // itself.
    connect(grpBaud, &QButtonGroup::idClicked, this, [this] {
        rgrpBaudClick();
        rgrpClick();
    });
    connect(grpStopBits, &QButtonGroup::idClicked, this, [this] { rgrpClick(); });
    // Parity has a choice from here on, so its group needs no handler for the OK button.
    Select(grpParity, 0);
    rgrpClick();
    FormCreated();
}

void TfrmTermParam::FillPorts()
{
    const QString selected = grpPort->checkedButton() ? grpPort->checkedButton()->text() : QString();
    // buttons() returns a copy of the list, so the loop isn't disturbed when a deleted button
    // leaves its group.
    for (QAbstractButton* b : grpPort->buttons()) delete b;
    auto* g = static_cast<QGridLayout*>(rgrpPort->layout());
    const QStringList ports = PortSource() ? PortSource()() : QStringList();
    // 5 ports give 3 rows, and port 3 goes to row 0, column 1. Without ports rows is 0, but then
    // the loop with its modulo doesn't run.
    const int rows = int((ports.size() + 1) / 2);
    for (int i = 0; i < ports.size(); ++i) {
        auto* r = new QRadioButton(ports[i], rgrpPort);
        grpPort->addButton(r, i);
        g->addWidget(r, i % rows, i / rows);
        connect(r, &QRadioButton::clicked, this, [this] { rgrpClick(); });
    }
    // Ids are new after each search, so the port is found again by its text; if it's gone, none is
    // selected.
    Select(grpPort, IndexOf(grpPort, selected));
}

void TfrmTermParam::spRefreshCOMClick()
{
    FillPorts();
    rgrpClick();
}

void TfrmTermParam::SetValues(const QString& port, int baudrate, const QString& parity, int stopBits)
{
    Select(grpPort, IndexOf(grpPort, port));
    const int b = IndexOf(grpBaud, QString::number(baudrate));
    // A rate not in the list selects the free entry: 14400 gives -1 from IndexOf and so id 9. The
    // field then keeps 14400, because rgrpBaudClick overwrites it for the fixed rates only.
    Select(grpBaud, b >= 0 ? b : int(grpBaud->buttons().size()) - 1);
    Select(grpStopBits, IndexOf(grpStopBits, QString::number(stopBits)));
    edBaud->setText(QString::number(baudrate));
    rgrpBaudClick();
    Select(grpParity, parity == QLatin1String("E") ? 1 : parity == QLatin1String("O") ? 2 : 0);
    rgrpClick();
}

void TfrmTermParam::GetValues(QString& port, int& baudrate, QString& parity, int& stopBits) const
{
    port = grpPort->checkedButton() ? grpPort->checkedButton()->text() : QString();
    const int b = Selected(grpBaud);
    const QString text = b == int(grpBaud->buttons().size()) - 1 ? edBaud->text() : grpBaud->button(b) ? grpBaud->button(b)->text() : QString();
    bool ok = false;
    const int v = text.toInt(&ok);
    // An empty field or a text that is no integer ends as 115200.
    baudrate = ok ? v : 115200;
    stopBits = Selected(grpStopBits) + 1;
    parity = QStringList{QStringLiteral("N"), QStringLiteral("E"), QStringLiteral("O")}.value(Selected(grpParity), QStringLiteral("N"));
}

void TfrmTermParam::rgrpBaudClick()
{
    const int b = Selected(grpBaud);
    const bool other = b == int(grpBaud->buttons().size()) - 1;
    edBaud->setReadOnly(!other);
    QPalette pal = edBaud->palette();
    pal.setColor(QPalette::Base, other ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
    edBaud->setPalette(pal);
    if (!other) edBaud->setText(b >= 0 ? grpBaud->button(b)->text() : QString());
}

void TfrmTermParam::rgrpClick()
{
    btnOK->setEnabled(Selected(grpPort) >= 0 && Selected(grpParity) >= 0 && Selected(grpStopBits) >= 0 && Selected(grpBaud) >= 0);
}

bool TfrmTermParam::eventFilter(QObject* o, QEvent* e)
{
    if (o == edBaud && e->type() == QEvent::KeyPress) {
        const QString t = static_cast<QKeyEvent*>(e)->text();
        if (t.size() == 1) {
            const QChar c = t[0];
            // Control characters 1 to 31 must pass, or Backspace and shortcuts such as Ctrl+V
            // would stop working. Keys without text, such as the arrows, aren't tested here.
            // Pasted text isn't filtered, so GetValues needs its own fallback.
            const bool pass = (c.unicode() >= 1 && c.unicode() <= 31) || c.isDigit() || c == QLocale().decimalPoint().at(0);
            if (!pass) return true;
        }
    }
    return TForm::eventFilter(o, e);
}

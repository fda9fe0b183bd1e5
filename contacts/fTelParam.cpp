/*
 * Builds the dialog that chooses between dialling by modem or TAPI and dialling through an
 * external program, and edits the settings of both. SetValues fills the widgets from a
 * TDialSettings and Values collects them into a new one; nothing is stored here. The chosen method
 * lives in waehlart_, which SetValues and the radio buttons write and MethodRule turns into the
 * visible page. PortRule runs on each change of the port text.
 */
#include "contacts/fTelParam.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Double click on the parameter label puts "%TELNR%" at the cursor.
class TParamLabel : public QLabel {
public:
    // The label keeps a plain pointer to the edit and does not own it; in this form both are
    // children of tabEXE.
    TParamLabel(const QString& text, QWidget* parent, QLineEdit* edit) : QLabel(text, parent), edit_(edit) {}

protected:
    // QLineEdit::insert replaces selected text, so a double click while part of the parameter is
    // marked overwrites that part.
    void mouseDoubleClickEvent(QMouseEvent*) override { edit_->insert(QStringLiteral("%TELNR%")); }

private:
    QLineEdit* edit_;
};
}  // namespace

TfrmTelParam::TfrmTelParam(QWidget* parent) : TForm(parent, QStringLiteral("frmTelParam"))
{
    SetCaption(QStringLiteral("Telefon Parameter"));
    setWindowFlag(Qt::Tool);
    auto* lay = new QVBoxLayout(this);
    auto* grp = new QGroupBox(QStringLiteral("Auswahl Wählart"), this);
    grp->setObjectName(QStringLiteral("rgrpAuswahl"));
    auto* gl = new QHBoxLayout(grp);
    // Both buttons share the parent grp, which makes them exclusive: checking one unchecks the
    // other.
    rbModem = new QRadioButton(QStringLiteral("Modem / TAPI"), grp);
    rbModem->setObjectName(QStringLiteral("rgrpAuswahl0"));
    rbEXE = new QRadioButton(QStringLiteral("Externes Programm"), grp);
    rbEXE->setObjectName(QStringLiteral("rgrpAuswahl1"));
    gl->addWidget(rbModem);
    gl->addWidget(rbEXE);
    lay->addWidget(grp);

    pgAuswahl = new QStackedWidget(this);
    pgAuswahl->setObjectName(QStringLiteral("pgAuswahl"));
    auto* tabModem = new QWidget(pgAuswahl);
    tabModem->setObjectName(QStringLiteral("tabModem"));
    auto* fm = new QFormLayout(tabModem);
    edPort = new QLineEdit(tabModem);
    edPort->setObjectName(QStringLiteral("edPort"));
    edATInit = new QLineEdit(tabModem);
    edATInit->setObjectName(QStringLiteral("edATInit"));
    edDialPrefix = new QLineEdit(tabModem);
    edDialPrefix->setObjectName(QStringLiteral("edDialPrefix"));
    fm->addRow(QStringLiteral("&COM Port mit Modem"), edPort);
    fm->addRow(QStringLiteral("AT &Init Sequenz"), edATInit);
    fm->addRow(QStringLiteral("Wähl &Präfix"), edDialPrefix);
    auto* tabEXE = new QWidget(pgAuswahl);
    tabEXE->setObjectName(QStringLiteral("tabEXE"));
    auto* fe = new QVBoxLayout(tabEXE);
    fe->addWidget(new QLabel(QStringLiteral("Auszuführendes Programm:"), tabEXE));
    edEXE = new QLineEdit(tabEXE);
    edEXE->setObjectName(QStringLiteral("edEXE"));
    fe->addWidget(edEXE);
    edExeParam = new QLineEdit(tabEXE);
    edExeParam->setObjectName(QStringLiteral("edExeParam"));
    // edExeParam has to exist before this label, which takes its pointer, although the label
    // stands above it in the layout.
    auto* lbEXE1 = new TParamLabel(QStringLiteral("Startparameter (%TELNR% / %TELNAME%):"), tabEXE, edExeParam);
    lbEXE1->setObjectName(QStringLiteral("lbEXE1"));
    fe->addWidget(lbEXE1);
    fe->addWidget(edExeParam);
    // The order of adding gives the page index: tabModem is 0 and tabEXE is 1, the same numbers as
    // waehlart_.
    pgAuswahl->addWidget(tabModem);
    pgAuswahl->addWidget(tabEXE);
    lay->addWidget(pgAuswahl);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("&Abbruch"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    lay->addLayout(buttons);
    SetButtonResult(btnOK, mrOK);
    SetButtonResult(btnCancel, mrCancel);

    connect(edPort, &QLineEdit::textChanged, this, [this] { PortRule(); });
    // A switch fires toggled on both buttons. Only the one going on sets waehlart_, so the order
    // of the two signals does not matter.
    connect(rbModem, &QRadioButton::toggled, this, [this](bool on) {
        if (on) waehlart_ = 0;
        MethodRule();
    });
    connect(rbEXE, &QRadioButton::toggled, this, [this](bool on) {
        if (on) waehlart_ = 1;
        MethodRule();
    });
    FormCreated();
}

void TfrmTelParam::SetValues(const TDialSettings& s)
{
    // The clamp keeps the value a valid page index: a stored 5 becomes 1, a -1 becomes 0.
    waehlart_ = std::clamp(s.Waehlart, 0, 1);
    (waehlart_ == 0 ? rbModem : rbEXE)->setChecked(true);
    edPort->setText(s.Port);
    edATInit->setText(s.ATStart);
    edDialPrefix->setText(s.DialPrefix);
    edEXE->setText(s.EXE);
    edExeParam->setText(s.EXEParam);
    // Both rules are called directly because Qt sends no signal when nothing changes: an empty
    // port set into an empty edit would leave OK enabled.
    PortRule();
    MethodRule();
}

// Returns the fields of both pages whichever method is chosen, so the settings of the hidden page
// are kept. Texts are not trimmed.
TDialSettings TfrmTelParam::Values() const
{
    TDialSettings s;
    s.Waehlart = waehlart_;
    s.Port = edPort->text();
    s.ATStart = edATInit->text();
    s.DialPrefix = edDialPrefix->text();
    s.EXE = edEXE->text();
    s.EXEParam = edExeParam->text();
    return s;
}

// OK needs some port text. The init sequence is locked only for exactly "TAPI", with case
// counting, and keeps its text while locked.
void TfrmTelParam::PortRule()
{
    btnOK->setEnabled(!edPort->text().isEmpty());
    edATInit->setEnabled(edPort->text() != QLatin1String("TAPI"));
}

void TfrmTelParam::MethodRule()
{
    pgAuswahl->setCurrentIndex(waehlart_);
}

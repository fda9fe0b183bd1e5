/*
 * Builds three small calculator windows that recalculate on each edit, with the formulas
 * themselves left to functions such as LM317VOut, CalcURIP and LambdaMetres. The regulator and
 * wavelength windows work in both directions: each side's handler writes the other side, and
 * writing_ stops that write from triggering the opposite handler. The U R I P window needs no such
 * flag, because its results go to labels and not into the edits. The wavelength window also
 * remembers in lambdaLast_ which side was entered last, so that a change of unit recalculates from
 * that side.
 */
#include "extras/fCalcSmall.h"

#include "common/CalcEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Backspace, digits and one decimal separator; "." and "," both count as it.
class TLM317KeyFilter : public QObject {
public:
    using QObject::QObject;
    // Returning true swallows the key, returning false lets the edit handle it as usual. The cast
    // to QLineEdit is unchecked, so the filter may be installed on line edits only.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        const QString t = k->text();
        // Keys without printable text, such as the arrows, Tab, Delete or Ctrl+C, must pass, or
        // the field could not be navigated or copied from.
        if (t.isEmpty() || k->key() == Qt::Key_Backspace || !t[0].isPrint()) return false;
        auto* ed = static_cast<QLineEdit*>(o);
        const QChar c = t[0];
        if (c.isDigit()) return false;
        // The typed character is swallowed in each case and the program's own separator inserted
        // in its place, so with a comma as DecimalSeparator a typed "3.3" becomes "3,3". A second
        // separator is dropped.
        if (c == QLatin1Char('.') || c == QLatin1Char(',') || c == DecimalSeparator) {
            if (!ed->text().contains(DecimalSeparator)) ed->insert(QString(DecimalSeparator));
        }
        return true;
    }
};

QLabel* Heading(QWidget* parent, const QString& text)
{
    auto* lb = new QLabel(text, parent);
    lb->setObjectName(QStringLiteral("lbHead"));
    QFont f = lb->font();
    f.setBold(true);
    lb->setFont(f);
    return lb;
}

QLineEdit* Edit(QWidget* parent, const char* name, const QString& text = {})
{
    auto* ed = new QLineEdit(text, parent);
    ed->setObjectName(QLatin1String(name));
    return ed;
}

constexpr Qt::WindowFlags kToolFlags = Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

}  // namespace

// ---- LM317 / LM350 --------------------------------------------------------------

TfrmCalcLM317::TfrmCalcLM317(QWidget* owner) : TForm(owner, QStringLiteral("frmCalcLM317"))
{
    setWindowFlags(kToolFlags);
    SetCaption(QStringLiteral("LM317/LM350 Rechner"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(Heading(this, QStringLiteral("Spannungsteiler LM317/LM350")));
    auto* form = new QFormLayout;
    // The starting values are not calculated, since no handler runs while the window is built, so
    // they have to agree with each other: 1.25 V * (1 + 720 / 240) = 5 V.
    edVOut = Edit(this, "edVOut", QStringLiteral("5"));
    edR1 = Edit(this, "edR1", QStringLiteral("240"));
    edR2 = Edit(this, "edR2", QStringLiteral("720"));
    form->addRow(QStringLiteral("Vout"), edVOut);
    form->addRow(QStringLiteral("R1"), edR1);
    form->addRow(QStringLiteral("R2"), edR2);
    lay->addLayout(form);
    // Each edit is the parent of its own filter, which is therefore deleted together with it.
    for (QLineEdit* ed : {edVOut, edR1, edR2}) ed->installEventFilter(new TLM317KeyFilter(ed));
    connect(edR1, &QLineEdit::textChanged, this, [this] { edRChange(); });
    connect(edR2, &QLineEdit::textChanged, this, [this] { edRChange(); });
    connect(edVOut, &QLineEdit::textChanged, this, [this] { edVOutChange(); });
    resize(280, 150);
    FormCreated();
}

// A change of either resistor gives a new output voltage. Writing it emits textChanged, and
// without writing_ edVOutChange would answer by overwriting R2 while the user may still be typing
// there.
void TfrmCalcLM317::edRChange()
{
    if (writing_) return;  // the other handler writes
    writing_ = true;
    edVOut->setText(LM317VOut(edR1->text(), edR2->text()));
    writing_ = false;
}

// Solves for R2 and takes R1 as given, so entering a voltage leaves R1 untouched.
void TfrmCalcLM317::edVOutChange()
{
    if (writing_) return;
    writing_ = true;
    edR2->setText(LM317R2(edVOut->text(), edR1->text()));
    writing_ = false;
}

// ---- U R I P -------------------------------------------------------------------

TfrmCalcURIP::TfrmCalcURIP(QWidget* owner) : TForm(owner, QStringLiteral("frmCalcURIP"))
{
    setWindowFlags(kToolFlags);
    SetCaption(QStringLiteral("U R I P"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(Heading(this, QStringLiteral("Berechnung U R I P")));
    auto* g = new QGridLayout;
    const char* edNames[] = {"edU", "edR", "edI", "edP"};
    const char* lbNames[] = {"lbCalcU", "lbCalcR", "lbCalcI", "lbCalcP"};
    const QString names[] = {QStringLiteral("U"), QStringLiteral("R"), QStringLiteral("I"), QStringLiteral("P")};
    const QString units[] = {QStringLiteral("V"), QStringLiteral("Ω"), QStringLiteral("A"), QStringLiteral("W")};
    for (int k = 0; k < 4; ++k) {
        ed[k] = Edit(this, edNames[k]);
        InstallNumberEdit(ed[k], TNumberEditKind::Float);
        lbCalc[k] = new QLabel(this);
        lbCalc[k]->setObjectName(QLatin1String(lbNames[k]));
        lbCalc[k]->setMinimumWidth(90);
        lbCalc[k]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* lb = new QLabel(names[k], this);
        lb->setBuddy(ed[k]);
        g->addWidget(lb, k, 0);
        g->addWidget(ed[k], k, 1);
        g->addWidget(new QLabel(units[k], this), k, 2);
        g->addWidget(lbCalc[k], k, 3);
        g->addWidget(new QLabel(units[k], this), k, 4);
        connect(ed[k], &QLineEdit::textChanged, this, [this] { edChange(); });
    }
    lay->addLayout(g);
    // Can run only now, because it reads all four edits and sets all four labels. It gives the
    // empty form its first enabled state and results.
    edChange();
    resize(320, 170);
    FormCreated();
}

// Hands all four texts to CalcURIP together, which decides both what is shown and which edits stay
// enabled. Enabling or colouring an edit does not change its text, so this handler does not
// trigger itself.
void TfrmCalcURIP::edChange()
{
    std::array<QString, 4> texts;
    for (int k = 0; k < 4; ++k) texts[k] = ed[k]->text();
    const TUripResult r = CalcURIP(texts);
    for (int k = 0; k < 4; ++k) {
        ed[k]->setEnabled(r.Enabled[k]);
        // A disabled edit takes the button face, an enabled one the default colour.
        ed[k]->setBackgroundRole(r.Enabled[k] ? QPalette::Base : QPalette::Button);
        ed[k]->setAutoFillBackground(!r.Enabled[k]);
        lbCalc[k]->setText(r.Shown[k]);
    }
}

// ---- Wavelength -----------------------------------------------------------------

TfrmCalcLambda::TfrmCalcLambda(QWidget* owner) : TForm(owner, QStringLiteral("frmCalcLambda"))
{
    SetCaption(QStringLiteral("Antennenrechner Lambda <> Frequenz"));
    auto* g = new QGridLayout(this);
    edFreq = Edit(this, "edFreq", QStringLiteral("5") + DecimalSeparator + QStringLiteral("1"));
    cboEinheitF = new QComboBox(this);
    cboEinheitF->setObjectName(QStringLiteral("cboEinheitF"));
    // The unit factors are looked up by the bare item index, so the order of these items must
    // match FreqUnitFactor, and that of cboEinheitL must match LambdaUnitFactor.
    cboEinheitF->addItems({QStringLiteral("Hz"), QStringLiteral("KHz"), QStringLiteral("MHz"), QStringLiteral("GHz")});
    cboEinheitF->setCurrentIndex(3);
    edLambda = Edit(this, "edLambda");
    cboEinheitL = new QComboBox(this);
    cboEinheitL->setObjectName(QStringLiteral("cboEinheitL"));
    cboEinheitL->addItems({QStringLiteral("mm"), QStringLiteral("cm"), QStringLiteral("m"), QStringLiteral("km")});
    for (QLineEdit* e : {edFreq, edLambda}) InstallNumberEdit(e, TNumberEditKind::Float);
    auto row = [&](int r, const QString& caption, QWidget* w, QWidget* unit) {
        auto* lb = new QLabel(caption, this);
        lb->setBuddy(w);
        g->addWidget(lb, r, 0);
        g->addWidget(w, r, 1);
        if (unit) g->addWidget(unit, r, 2);
    };
    row(0, QStringLiteral("Frequenz"), edFreq, cboEinheitF);
    row(1, QStringLiteral("Lambda (Wellenlänge)"), edLambda, cboEinheitL);
    const char* names[] = {"edLambda2", "edLambda4", "edLambda8", "edLambda16"};
    const QString captions[] = {QStringLiteral("Lambda 1/2"), QStringLiteral("Lambda 1/4"), QStringLiteral("Lambda 1/8"),
                                QStringLiteral("Lambda 1/16")};
    for (int k = 0; k < 4; ++k) {
        edFraction[k] = Edit(this, names[k]);
        edFraction[k]->setReadOnly(true);
        row(2 + k, captions[k], edFraction[k], nullptr);
    }
    btnClose = new QPushButton(QStringLiteral("Schließen"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    g->addWidget(btnClose, 6, 2);
    connect(edFreq, &QLineEdit::textChanged, this, [this] { edFreqChange(); });
    connect(edLambda, &QLineEdit::textChanged, this, [this] { edLambdaChange(); });
    connect(cboEinheitF, &QComboBox::currentIndexChanged, this, [this] { cboEinheitChange(); });
    connect(cboEinheitL, &QComboBox::currentIndexChanged, this, [this] { cboEinheitChange(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
    // Fills the remaining fields from the preset frequency: 5.1 GHz gives a wavelength of about
    // 58.8 mm.
    edFreqChange();
    resize(380, 230);
    FormCreated();
}

// Takes the wavelength in the unit currently selected and shows the parts in that same unit. 2 <<
// k yields the divisors 2, 4, 8 and 16, so 58.8 mm gives 29.4 mm for the half and 14.7 mm for the
// quarter.
void TfrmCalcLambda::ShowFractions(double lambda)
{
    for (int k = 0; k < 4; ++k) edFraction[k]->setText(LambdaText(lambda / double(2 << k)));
}

void TfrmCalcLambda::edFreqChange()
{
    // An emptied field leaves the other values standing. The exit must come before lambdaLast_ is
    // set, or a value written by edLambdaChange would count as entered by the user.
    if (writing_ || edFreq->text().isEmpty()) return;
    lambdaLast_ = false;
    const double hertz = CalcNumber(edFreq->text()) * FreqUnitFactor(cboEinheitF->currentIndex());
    const double lambda = LambdaMetres(hertz) / LambdaUnitFactor(cboEinheitL->currentIndex());
    writing_ = true;
    edLambda->setText(LambdaText(lambda));
    writing_ = false;
    ShowFractions(lambda);
}

void TfrmCalcLambda::edLambdaChange()
{
    if (writing_ || edLambda->text().isEmpty()) return;
    lambdaLast_ = true;
    const double lambda = CalcNumber(edLambda->text());
    ShowFractions(lambda);
    // The same constant turns metres into hertz.
    const double hertz = LambdaMetres(lambda * LambdaUnitFactor(cboEinheitL->currentIndex()));
    writing_ = true;
    edFreq->setText(LambdaText(hertz / FreqUnitFactor(cboEinheitF->currentIndex())));
    writing_ = false;
}

// The number entered last stays as it is and is read in the new unit, while the other side is
// recalculated. After typing 5.1 as the frequency, switching GHz to MHz keeps 5.1 and makes the
// wavelength a thousand times longer; had the wavelength been typed last, the frequency would be
// rewritten instead.
void TfrmCalcLambda::cboEinheitChange()
{
    if (lambdaLast_) edLambdaChange();
    else edFreqChange();
}

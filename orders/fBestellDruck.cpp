/*
 * Asks for the options of a purchase order print and returns them as a TChoice. The constructor
 * loads the suppliers with open orders; picking one runs cboLiefChange, which loads that
 * supplier's order numbers and then has edDateTerminChange decide whether OK is available.
 * SupplierID and Auftrag translate the combo box positions into values, and Choice combines them
 * with the date and the two checkboxes. The database connection is used only to fill the two
 * lists.
 */
#include "orders/fBestellDruck.h"

#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "platform/forms/Application.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The form is not used. A null edit gives 0, the same value as no date; otherwise the text goes to
// the overload that takes a string.
double DateTextToDate(TForm*, QLineEdit* edit) { return edit ? DateTextToDate(edit->text()) : 0; }

TfrmBestellDruck::TfrmBestellDruck(QWidget* parent, TZConnection* db) : TForm(parent, QStringLiteral("frmBestellDruck")), db_(db)
{
    TRACE(QStringLiteral("TfrmBestellDruck.FormCreate"));
    SetCaption(QStringLiteral("Bestellschein drucken"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* g = new QGridLayout(this);
    g->setVerticalSpacing(6);
    g->setHorizontalSpacing(8);
    auto named = [](QLabel* l, const char* n) {
        l->setObjectName(QLatin1String(n));
        return l;
    };
    lbFormular = named(new QLabel(QStringLiteral("Formular:"), this), "lbFormular");
    lbForm = named(new QLabel(QStringLiteral("..."), this), "lbForm");
    QFont bold = lbForm->font();
    bold.setBold(true);
    lbForm->setFont(bold);
    cboLief = new QComboBox(this);
    cboLief->setObjectName(QStringLiteral("cboLief"));
    cboLief->setMinimumWidth(240);
    Lieferant = named(new QLabel(QStringLiteral("&Lieferant"), this), "Lieferant");
    Lieferant->setBuddy(cboLief);
    cboAuftrag = new QComboBox(this);
    cboAuftrag->setObjectName(QStringLiteral("cboAuftrag"));
    Lieferant2 = named(new QLabel(QStringLiteral("&Auftrag-Nr"), this), "Lieferant2");
    Lieferant2->setBuddy(cboAuftrag);
    chkSetTermin = new QCheckBox(QStringLiteral("Setze Termin"), this);
    chkSetTermin->setObjectName(QStringLiteral("chkSetTermin"));
    edDateTermin = new QLineEdit(this);
    edDateTermin->setObjectName(QStringLiteral("edDateTermin"));
    edDateTermin->setMaxLength(40);
    chkSetStatusB = new QCheckBox(QStringLiteral("Setze Status auf \"bestellt\""), this);
    chkSetStatusB->setObjectName(QStringLiteral("chkSetStatusB"));
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Abbruch"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    int r = 0;
    g->addWidget(lbFormular, r, 0);
    g->addWidget(lbForm, r++, 1);
    g->addWidget(Lieferant, r, 0);
    g->addWidget(cboLief, r++, 1);
    g->addWidget(Lieferant2, r, 0);
    g->addWidget(cboAuftrag, r++, 1);
    g->addWidget(chkSetTermin, r, 0);
    g->addWidget(edDateTermin, r++, 1);
    g->addWidget(chkSetStatusB, r++, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    g->addLayout(buttons, r++, 0, 1, 2);
    g->setColumnStretch(1, 1);
    g->setSizeConstraint(QLayout::SetFixedSize);
    SetButtonResult(btnOK, mrOK);
    SetButtonResult(btnCancel, mrCancel);
    setTabOrder(cboLief, cboAuftrag);
    setTabOrder(cboAuftrag, chkSetTermin);
    setTabOrder(chkSetTermin, edDateTermin);
    setTabOrder(edDateTermin, chkSetStatusB);
    setTabOrder(chkSetStatusB, btnOK);
    setTabOrder(btnOK, btnCancel);
    // Stays off until a supplier is chosen; edDateTerminChange switches it on.
    btnOK->setEnabled(false);
    // The activated signal comes only from a choice by the user. Code that selects a supplier
    // itself has to call cboLiefChange afterwards.
    connect(cboLief, &QComboBox::activated, this, [this] { CallGuarded([this] { cboLiefChange(); }); });
    connect(edDateTermin, &QLineEdit::textChanged, this, [this] { edDateTerminChange(); });

    // The visible text is the second part of the pair; the first is stored as item data, where
    // SupplierID reads it.
    for (const auto& s : OpenOrderSuppliers(db_)) cboLief->addItem(s.second, s.first);
    // Adding the first item to an empty combo box selects it. Resetting to -1 makes the user
    // choose a supplier deliberately.
    cboLief->setCurrentIndex(-1);
    cboAuftrag->setEnabled(false);
    SetFormFontHeight(this);
    FormCreated();
}

TfrmBestellDruck::~TfrmBestellDruck() = default;

// Rebuilds the order numbers from scratch, so a number chosen for the previous supplier is dropped
// and the selection returns to "*".
void TfrmBestellDruck::cboLiefChange()
{
    TRACE(QStringLiteral("TfrmBestellDruck.cboLiefChange"));
    cboAuftrag->setEnabled(true);
    cboAuftrag->clear();
    // Must stay the first entry, since Auftrag takes index 0 to mean all numbers.
    cboAuftrag->addItem(QStringLiteral("*"));
    cboAuftrag->setCurrentIndex(0);
    if (cboLief->currentIndex() >= 0) cboAuftrag->addItems(OpenOrderAuftraege(db_, SupplierID()));
    // The supplier is one of the conditions for OK, so the button is evaluated again here.
    edDateTerminChange();
}

void TfrmBestellDruck::edDateTerminChange()
{
    const double d = DateTextToDate(this, edDateTermin);
    // An empty or blank text is allowed even with the box checked. A text that gives 0 counts as
    // bad only while the box is checked; unchecked, it does not hold back OK.
    const bool badDate = chkSetTermin->isChecked() && !edDateTermin->text().trimmed().isEmpty() && !(d > 0);
    btnOK->setEnabled(cboLief->currentIndex() >= 0 && !badDate);
}

// Returns 0 when no supplier is selected.
qint64 TfrmBestellDruck::SupplierID() const { return cboLief->currentIndex() >= 0 ? cboLief->currentData().toLongLong() : 0; }

// Index 0 is "*" and -1 means an empty list; both give an empty string. Index 2 gives the second
// number loaded for the supplier.
QString TfrmBestellDruck::Auftrag() const { return cboAuftrag->currentIndex() > 0 ? cboAuftrag->currentText() : QString(); }

TfrmBestellDruck::TChoice TfrmBestellDruck::Choice() const
{
    TChoice c;
    c.Supplier = SupplierID();
    c.Auftrag = Auftrag();
    c.SetTermin = chkSetTermin->isChecked();
    // Uses the same trimmed test as edDateTerminChange, so blanks count as empty in both. A
    // checked box with an empty text leaves SetTermin true and Termin an invalid QDate, so a
    // caller has to look at both.
    if (c.SetTermin && !edDateTermin->text().trimmed().isEmpty()) c.Termin = DayCountToDate(DateTextToDate(edDateTermin->text()));
    c.SetStatus = chkSetStatusB->isChecked();
    return c;
}

/*
 * Lets the user pick a supplier, an optional order number and some text options, writes the
 * resulting list into an editable field and copies that field. Choosing a supplier loads its order
 * numbers and unlocks the generate button; a run reads the controls through Options(), shows the
 * lines, stores the supplier choice unless the form is read-only, and then unlocks copying. The
 * three callbacks are tested before each call, so an unset one is skipped. Changed stays true once
 * a run has stored something, while FirstIncomplete describes the last run alone.
 */
#include "orders/fExpBestNr.h"

#include "common/HelpContext.h"
#include "db/AppContext.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmExpBestNr::TfrmExpBestNr(QWidget* parent, TZConnection* db) : TForm(parent, QStringLiteral("frmExpBestNr")), db_(db)
{
    TRACE(QStringLiteral("TfrmExpBestNr.FormCreate"));
    SetCaption(QStringLiteral("Export Bestellnummern"));
    SetHelpContext(this, 3000);
    auto* main = new QVBoxLayout(this);
    panTop = new QWidget(this);
    panTop->setObjectName(QStringLiteral("panTop"));
    auto* g = new QGridLayout(panTop);
    g->setContentsMargins(0, 0, 0, 0);
    auto combo = [this](const char* name) {
        auto* c = new QComboBox(panTop);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    auto label = [this](const QString& t, QWidget* buddy) {
        auto* l = new QLabel(t, panTop);
        l->setBuddy(buddy);
        return l;
    };
    auto check = [this](const char* name, const QString& t) {
        auto* c = new QCheckBox(t, panTop);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    cboLief = combo("cboLief");
    cboLief->setMinimumWidth(240);
    cboAuftrag = combo("cboAuftrag");
    cboTrenn = combo("cboTrenn");
    // Options() compares the word "TAB" literally and turns it into a tab character; the other
    // entries are used as the separator just as they stand here.
    cboTrenn->addItems({QStringLiteral(","), QStringLiteral(";"), QStringLiteral("TAB")});
    cboTrenn->setCurrentIndex(2);
    chkLief12Vorwahl = check("chkLief12Vorwahl", QStringLiteral("Nur als Lieferant 1/2 vorgewählte"));
    chkInfo1 = check("chkInfo1", QStringLiteral("Mit Infos aus Info Zeile"));
    chkInfo2 = check("chkInfo2", QStringLiteral("Mit Infos Projekt / Auftrag-Nr"));
    chkAnfz = check("chkAnfz", QStringLiteral("Text in \"...\""));
    // The last widget of each grid row carries the r++, so a new row must keep that pattern or it
    // lands on top of its neighbour.
    int r = 0;
    g->addWidget(label(QStringLiteral("&Lieferant"), cboLief), r, 0);
    g->addWidget(cboLief, r, 1);
    g->addWidget(chkLief12Vorwahl, r++, 2);
    g->addWidget(label(QStringLiteral("&Auftrag-Nr"), cboAuftrag), r, 0);
    g->addWidget(cboAuftrag, r, 1);
    g->addWidget(chkInfo1, r++, 2);
    g->addWidget(label(QStringLiteral("&Trennzeichen"), cboTrenn), r, 0);
    g->addWidget(cboTrenn, r, 1, Qt::AlignLeft);
    g->addWidget(chkInfo2, r++, 2);
    g->addWidget(chkAnfz, r++, 2);
    btnErzeuge = new QPushButton(QStringLiteral("v v v v v"), panTop);
    btnErzeuge->setObjectName(QStringLiteral("btnErzeuge"));
    btnErzeuge->setEnabled(false);  // a list needs a supplier
    g->addWidget(btnErzeuge, r++, 0, 1, 3);
    g->setColumnStretch(1, 1);
    main->addWidget(panTop);
    memList = new QPlainTextEdit(this);
    memList->setObjectName(QStringLiteral("memList"));
    memList->setLineWrapMode(QPlainTextEdit::NoWrap);
    main->addWidget(memList, 1);
    auto* buttons = new QHBoxLayout;
    btnCopy = new QPushButton(QStringLiteral("Kopiere in Zwischenablage"), this);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    btnCopy->setEnabled(false);
    btnClose = new QPushButton(QStringLiteral("&Schließe"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    buttons->addWidget(btnCopy);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    main->addLayout(buttons);
    SetButtonResult(btnClose, mrCancel);
    // activated fires for a choice by the user, not for changes made in code, so filling the box
    // below does not run the handler.
    connect(cboLief, &QComboBox::activated, this, [this] { CallGuarded([this] { cboLiefChange(); }); });
    connect(btnErzeuge, &QPushButton::clicked, this, [this] { CallGuarded([this] { btnErzeugeClick(); }); });
    connect(btnCopy, &QPushButton::clicked, this, [this] { btnCopyClick(); });

    for (const auto& s : OpenOrderSuppliers(db_)) cboLief->addItem(s.second, s.first);
    // A combo box selects its first entry as soon as one is added; without this reset a supplier
    // would look chosen while the generate button is still off.
    cboLief->setCurrentIndex(-1);
    cboAuftrag->setEnabled(false);
    resize(620, 460);
    SetFormFontHeight(this);
    FormCreated();
}

// Reloads the order numbers for the chosen supplier. "*" always sits at index 0 and stands for all
// of them, which is the position Options() relies on.
void TfrmExpBestNr::cboLiefChange()
{
    cboAuftrag->setEnabled(true);
    cboAuftrag->clear();
    cboAuftrag->addItem(QStringLiteral("*"));
    if (cboLief->currentIndex() >= 0) cboAuftrag->addItems(OpenOrderAuftraege(db_, cboLief->currentData().toLongLong()));
    cboAuftrag->setCurrentIndex(0);
    btnErzeuge->setEnabled(cboLief->currentIndex() >= 0);
}

TExpBestNrOptions TfrmExpBestNr::Options() const
{
    TExpBestNrOptions o;
    // 0 stands for no supplier chosen.
    o.Supplier = cboLief->currentIndex() >= 0 ? cboLief->currentData().toLongLong() : 0;
    // Decided by position, not by text: index 0 is "*", and -1 is a box that was never filled, so
    // both mean no restriction.
    o.ByAuftrag = cboAuftrag->currentIndex() > 0;
    o.Auftrag = o.ByAuftrag ? cboAuftrag->currentText() : QString();
    o.Lief12Vorwahl = chkLief12Vorwahl->isChecked();
    o.Info1 = chkInfo1->isChecked();
    o.Info2 = chkInfo2->isChecked();
    o.Quotes = chkAnfz->isChecked();
    o.Sep = cboTrenn->currentText() == QLatin1String("TAB") ? QStringLiteral("\t") : cboTrenn->currentText();
    return o;
}

void TfrmExpBestNr::btnErzeugeClick()
{
    // The method is public, so it can be reached without the button and checks the selection
    // itself.
    if (cboLief->currentIndex() < 0) return;
    TRACE(QStringLiteral("TfrmExpBestNr.btnErzeugeClick"));
    memList->clear();
    const TExpBestNrResult r = BuildExpBestNr(db_, Options());
    memList->setPlainText(r.Lines.join(QLatin1Char('\n')));
    FirstIncomplete = r.FirstIncomplete;
    // An unset ReadOnly callback counts as writable. In read-only mode the list is still shown,
    // but nothing is stored and Changed stays as it was.
    if (!r.Chosen.isEmpty() && !(ReadOnly && ReadOnly())) {
        ApplyExpBestNrSlots(db_, r.Chosen);
        Changed = true;
        if (RefreshOrders) RefreshOrders();
    }
    // This follows the refresh, so the jump to the incomplete line is the last move in the orders
    // list, and the warning appears with that line in view.
    if (FirstIncomplete != 0) {
        if (ShowOrder) ShowOrder(FirstIncomplete);
        MessageDlg(LangConstText(17), LangConstText(78), mtWarning, mbOK);
    }
    btnCopy->setEnabled(!r.Lines.isEmpty());
}

void TfrmExpBestNr::btnCopyClick()
{
    TRACE(QStringLiteral("TfrmExpBestNr.btnCopyClick"));
    // Takes the text from the field, not from the last result, so edits the user made by hand are
    // copied too.
    QApplication::clipboard()->setText(memList->toPlainText());
}

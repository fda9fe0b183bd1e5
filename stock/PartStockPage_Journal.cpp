// The page "Lagerbewegung" (the movement journal of the part) and the parts
// tab's list windows of the inventory and the latest movements.
#include "stock/PartStockPage.h"
#include "platform/core/ProgramLocale.h"
#include "print/templates/PrintButton.h"

#include "common/FieldTexts.h"
#include "common/FormBuild.h"
#include "common/GridDraw.h"
#include "common/HelpContext.h"
#include "common/LangConst.h"
#include "common/SharedHandlers.h"
#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/DbErrors.h"
#include "db/AppContext.h"
#include "db/AppEvents.h"
#include "db/DBKinds.h"
#include "db/DatasetEvents.h"
#include "db/Navigate.h"
#include "db/PageServices.h"
#include "db/QueryFactory.h"
#include "db/RecordToolbar.h"
#include "db/uLookup.h"
#include "parts/fAuswahl.h"
#include "parts/uBauteil.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "documents/TBildList.h"
#include "stock/fBauteil.h"
#include "stock/StockPage.h"
#include "stock/uBewegung.h"
#include "stock/uKiste.h"
#include "stock/StockGrid.h"
#include "stock/uLagerListe.h"

#include <QAction>
#include <optional>
#include <tuple>
#include <QToolTip>
#include <QColor>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>
#include <QPalette>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using formbuild::Button;

#include "stock/PartStockPage_Shared.h"

// The empty caption makes ShowListChoice keep the dialog's own title.
void TPartStockPage::mnBInventarClick() { ShowListChoice(QString(), false); }

// The menu item's text becomes the window title; a call without an item uses the fixed text.
void TPartStockPage::mnBLagbewClick(QAction* item)
{
    ShowListChoice(item ? item->text() : QStringLiteral("Letzte Lagerbewegungen"), true);
}

// Opens the list window at the current part and, after OK, moves the parts tab to the part and
// variant of the chosen row. Cancelling, an empty list or a part that the parts list does not hold
// leaves the page where it was.
void TPartStockPage::ShowListChoice(const QString& caption, bool journal)
{
    TDataSet* parts = PartList();
    if (!parts->Active() || parts->IsEmpty() || PartID() <= 0) return;
    TfrmBauteil dlg(inMain_ ? AppContext().MainWindow : nullptr, Db());
    if (!caption.isEmpty()) dlg.SetCaption(caption);
    dlg.StartID = PartID();
    // The dialog is switched to its movement query before it is shown. Shown() afterwards returns
    // the dataset to read, so the field names below must fit the same flag.
    if (journal) dlg.Use(&dlg.qryLBew);
    if (partsTab_) SetHelpContext(&dlg, HelpContextOf(partsTab_));
    if (dlg.ShowModal() != mrOK) return;
    TDataSet* q = dlg.Shown();
    if (!q->Active() || q->IsEmpty()) return;
    // The two lists name their keys differently: a movement row carries Bauteil_ID and
    // BauteilVariante_ID, while an inventory row has the part in BID and the variant in ID.
    const qint64 part = q->FieldByName(QLatin1String(journal ? "Bauteil_ID" : "BID"))->AsLargeInt();
    const qint64 variant = q->FieldByName(QLatin1String(journal ? "BauteilVariante_ID" : "ID"))->AsLargeInt();
    // The part has to be the current one before a variant is looked up. If Locate fails, the tab
    // is not changed either.
    if (part <= 0 || !parts->Locate(QStringLiteral("ID"), part)) return;
    if (pgBauteil_ && tabBGehause_) pgBauteil_->setCurrentWidget(tabBGehause_);
    if (variant > 0 && VariantList()->Active()) VariantList()->Locate(QStringLiteral("ID"), variant);
}

// ---- the movement journal ------------------------------------------------------

void TPartStockPage::SetupJournalDataset()
{
    using FT = TFieldType;
    // This text is only the starting one: DoOpenBBewegung replaces it at each opening with a join
    // that also brings Auftrag. The fields defined below have to match the columns of that
    // statement.
    TZReadOnlyQuery* m = qBBew.get();
    m->SQL.SetText(QStringLiteral("SELECT * FROM bauteilbewegung WHERE Bauteil_ID = :BauteilID\nORDER BY Datum DESC, ID DESC"));
    // Parts and variants by the parts tab's texts.
    auto partText = [](TField* f, QString& t, bool d) {
        // The text function is fetched at the moment of display, so it may be registered after
        // this setup. Until then the raw value is shown.
        if (const auto& text = PageServices().Parts.PartText) text(f, t, d);
        else t = f->AsString();
    };
    auto varText = [](TField* f, QString& t, bool d) {
        if (const auto& text = PageServices().Parts.VariantLongText) text(f, t, d);
        else t = f->AsString();
    };
    LagerDef(m, "ID", FT::ftInteger, 0, nullptr, 0, false);
    LagerDef(m, "Datum", FT::ftDateTime, 0, nullptr, 15, true);
    LagerDef(m, "BauteilVariante_ID", FT::ftInteger, 0, "Variante", 36, true)->OnGetText = varText;
    num(LagerDef(m, "PMMenge", FT::ftFloat, 0, "Menge +/-", 8, true), "0.####");
    num(LagerDef(m, "EPreis", FT::ftFloat, 0, nullptr, 8, true), "0.00###");
    LagerDef(m, "Grund", FT::ftString, 200, nullptr, 24, true);
    LagerDef(m, "UserName", FT::ftString, 50, "Benutzer", 10, true);
    LagerDef(m, "ComputerName", FT::ftString, 50, "Computer", 10, true);
    LagerDef(m, "Bauteil_ID", FT::ftInteger, 0, "Bauteil", 0, false)->OnGetText = partText;
    // Without the stock page object the cell stays empty and does not show a bare ID.
    LagerDef(m, "BauteilKiste_ID", FT::ftInteger, 0, "BauteilKiste", 0, false)->OnGetText = [this](TField* f, QString& t, bool) {
        // The stock row as the box tab names it: box and compartment.
        t = stock_ ? stock_->KisteLagerNrText(f->AsLargeInt()) : QString();
    };
    LagerDef(m, "Fracht", FT::ftString, 50, nullptr, 10, true);
    num(LagerDef(m, "Menge", FT::ftFloat, 0, nullptr, 8, true), "0.####")->SetAlignment(TAlignment::taCenter);
    // One function serves the order and both project columns and lets the order win. A movement
    // with Bestellen_ID 12 and Projekt_ID 5 is marked under the order and blank under the project,
    // the same precedence that dsBBewDataChange gives the buttons.
    auto yes = [](TField* f, QString& t, bool) {
        TDataSet* ds = f->DataSet();
        const bool order = ds->FieldByName(QStringLiteral("Bestellen_ID"))->AsLargeInt() > 0;
        if (f->FieldName() == QLatin1String("Bestellen_ID")) t = order ? LangConstText(0) : QString();
        else t = !order && ds->FieldByName(QStringLiteral("Projekt_ID"))->AsLargeInt() > 0 ? LangConstText(0) : QString();
    };
    LagerDef(m, "Bestellen_ID", FT::ftInteger, 0, "Bestellung", 9, true)->OnGetText = yes;
    LagerDef(m, "Projekt_ID", FT::ftInteger, 0, "Projekt", 7, true)->OnGetText = yes;
    LagerDef(m, "ProjektPos_ID", FT::ftInteger, 0, "ProjektPos", 0, false)->OnGetText = yes;
    LagerDef(m, "Auftrag", FT::ftString, 50, nullptr, 12, true);
    LagerDef(m, "AendDatum", FT::ftDateTime, 0, nullptr, 0, false);
    LagerDef(m, "IDGUID", FT::ftString, 38, nullptr, 0, false);
    LagerDef(m, "IDGUIDT", FT::ftFloat, 0, nullptr, 0, false);
    LagerDef(m, "Geloescht", FT::ftInteger, 0, nullptr, 0, false);
    // Every visible field is a column: the journal's order and captions; the reason is shown on
    // demand (column menu), where a double click edits it.
    struct JournalColumn {
        const char* name;
        const char* label;
        bool visible;
    };
    // The sequence of these entries is the sequence of the columns, so moving a line moves its
    // column. Labels and visibility given here replace those from the definitions above: Grund was
    // defined as visible and is hidden here.
    static const JournalColumn columns[] = {
        {"ID", nullptr, false},          {"Bauteil_ID", "Bauteil", false},
        {"BauteilVariante_ID", "BauteilVariante", true}, {"BauteilKiste_ID", "BauteilKiste", false},
        {"UserName", "UserName", true},  {"ComputerName", "ComputerName", true},
        {"Grund", "Grund", false},       {"Fracht", "Fracht", true},
        {"PMMenge", "P/M Menge", true},  {"Menge", "Menge", true},
        {"Datum", "Datum", true},        {"Bestellen_ID", "Bestellung", true},
        {"Projekt_ID", "Projekt", true}, {"ProjektPos_ID", "ProjektPos", false},
        {"EPreis", "EPreis", true},      {"Auftrag", "Auftrag", true}};
    int at = 0;
    for (const JournalColumn& c : columns) {
        TField* f = m->FindField(QLatin1String(c.name));
        // A field that is not defined is passed over without using up a position, so the remaining
        // columns stay in one unbroken run.
        if (!f) continue;
        f->SetDisplayLabel(QString::fromUtf8(c.label));
        f->SetVisible(c.visible);
        f->SetIndex(at++);
    }
    // The journal is closed and opened again whenever the part or the filter changes; these
    // settings are applied anew after each opening.
    m->AfterOpen = [](TDataSet* ds) {
        ds->FieldByName(QStringLiteral("BauteilVariante_ID"))->SetAlignment(TAlignment::taLeftJustify);
        TField* pm = ds->FieldByName(QStringLiteral("PMMenge"));
        pm->SetDisplayLabel(QStringLiteral("P/M Menge"));
        pm->SetAlignment(TAlignment::taCenter);
    };
    // Moving to another row lands here as well, which keeps the jump buttons in step with the
    // current movement.
    dsBBew->OnDataChange = [this](TDataSource*, TField*) { dsBBewDataChange(); };
}

// Builds the grid, the variant filter and the jump buttons on the journal tab. Without a tab that
// has a vertical layout nothing is created, which is why dsBBewDataChange tests for the first
// button before it touches them.
void TPartStockPage::BuildJournalPage()
{
    QWidget* tab = tabBBeweg_;
    auto* outer = tab ? qobject_cast<QVBoxLayout*>(tab->layout()) : nullptr;
    if (!outer) return;
    grdBBew = new TDBGrid(tab, QStringLiteral("grdBBeweg"));
    grdBBew->SetDataSource(dsBBew.get());
    grdBBew->SetReadOnly(true);
    // The existing options are kept and whole-row selection is added. The double click still
    // depends on the column, which it takes from SelectedField.
    grdBBew->SetOptions(grdBBew->Options() | dgRowSelect);
    outer->addWidget(grdBBew);
    auto* bar = new QHBoxLayout;
    cboBBewegCase = new QComboBox(tab);
    cboBBewegCase->setObjectName(QStringLiteral("cboBBewegCase"));
    cboBBewegCase->setMinimumWidth(280);
    bar->addWidget(Caption(tab, QStringLiteral("Variante"), cboBBewegCase));
    bar->addWidget(cboBBewegCase);
    spGotoLager4 = Button(tab, "spGotoLager4", QStringLiteral("Gehe zu Gehäuse/Variante"));
    spGotoBestell2 = Button(tab, "spGotoBestell2", QStringLiteral("Gehe zu Bestellung"));
    spGotoProjekt2 = Button(tab, "spGotoProjekt2", QStringLiteral("Gehe zu Projekt"));
    for (QToolButton* b : {spGotoLager4, spGotoBestell2, spGotoProjekt2}) {
        bar->addWidget(b);
        // The buttons start disabled because no movement is loaded yet; dsBBewDataChange enables
        // those that the current row can serve.
        b->setEnabled(false);
    }
    bar->addStretch(1);
    // The grid is already in the layout, so the bar is inserted at position 0 to stand above it.
    outer->insertLayout(0, bar);
    grdBBew->setToolTip(QStringLiteral("Doppelklick auf Grund: Grund ändern"));
    connect(cboBBewegCase, &QComboBox::activated, this, [this] { CallGuarded([this] { cboBBewegCaseChange(); }); });
    grdBBew->OnDblClick = [this](TDBGrid*) { CallGuarded([this] { grdBBewDblClick(); }); };
    // Reads from the row that is current at the moment of the click, not from the one at the time
    // of connecting. The button handlers below take copies of it.
    auto cur = [this](const char* n) { return qBBew->FieldByName(QLatin1String(n))->AsLargeInt(); };
    connect(spGotoLager4, &QToolButton::clicked, this, [this, cur] {
        CallGuarded([cur] {
            if (cur("BauteilVariante_ID") > 0) Navigator().Go(TNavTarget::Variant, cur("BauteilVariante_ID"), cur("Bauteil_ID"));
        });
    });
    connect(spGotoBestell2, &QToolButton::clicked, this, [this, cur] {
        CallGuarded([this, cur] {
            const qint64 order = cur("Bestellen_ID");
            if (order <= 0) return;
            TRACE(QStringLiteral("spGotoBestell2Click"));
            // The journal row does not tell whether the order line is archived, so the flag is
            // read from bestellen and passed on with the jump.
            auto q = CreateROQuery(Db());
            q->SQL.SetText(QStringLiteral("SELECT ID, Archiv FROM bestellen WHERE ID = :ID"));
            q->ParamByName(QStringLiteral("ID"))->SetValue(order);
            q->Open();
            // A line deleted since the movement: nothing to show.
            if (q->IsEmpty()) return;
            Navigator().Go(TNavTarget::OrderLine, order, 0, q->FieldByName(QStringLiteral("Archiv"))->AsInteger());
        });
    });
    connect(spGotoProjekt2, &QToolButton::clicked, this, [this, cur] {
        CallGuarded([cur] {
            const qint64 project = cur("Projekt_ID"), pos = cur("ProjektPos_ID");
            if (project <= 0) return;
            // A movement booked on a project position goes to that position, with the project as
            // its parent; one booked on the project alone goes to the project.
            if (pos > 0) Navigator().Go(TNavTarget::ProjectPos, pos, project);
            else Navigator().Go(TNavTarget::Project, project);
        });
    });
}

// Loads the journal of the current part: it rebuilds the variant filter, settles which variant is
// selected, then reopens the query and returns to the earlier row where possible.
// BBewPendingVariant carries a wish for the filter into this call and is used up by it.
void TPartStockPage::DoOpenBBewegung()
{
    TRACE(QStringLiteral("DoOpenBBewegung"));
    TZReadOnlyQuery* m = qBBew.get();
    const qint64 part = PartID();
    // Tag holds the part of the last successful opening, so this tells a reload from a change of
    // part.
    const bool samePart = m->Active() && m->Tag == part;
    // The filter: "*", then the variants of the part.
    qint64 selected = samePart && BBewPendingVariant == 0 ? cboBBewegCase->currentData().toLongLong() : BBewPendingVariant;
    {
        // Clearing and refilling change the current index several times; the block keeps those
        // steps from being reported as changes of the filter.
        const QSignalBlocker block(cboBBewegCase);
        cboBBewegCase->clear();
        cboBBewegCase->addItem(QStringLiteral("*"), 0);
        auto q = CreateROQuery(Db());
        q->SQL.SetText(QStringLiteral("SELECT v.ID, v.Bezeichnung, v.ArtikelNr, g.Bezeichnung AS GBez FROM bauteilvariante v "
                                      "LEFT JOIN gehause g ON (g.ID = v.Gehause_ID) WHERE v.Bauteil_ID= :BID ORDER BY "
                                      "g.Bezeichnung, v.ID"));
        q->ParamByName(QStringLiteral("BID"))->SetAsInteger(part);
        q->Open();
        for (q->First(); !q->Eof(); q->Next()) {
            QString t = q->Fields(1)->AsString();
            // Article number and housing are added only when present, for example "A (4711) /
            // SOT23", or just "A" when both are empty.
            if (!q->Fields(2)->AsString().isEmpty()) t += QStringLiteral(" (") + q->Fields(2)->AsString() + QLatin1Char(')');
            if (!q->Fields(3)->AsString().isEmpty()) t += QStringLiteral(" / ") + q->Fields(3)->AsString();
            cboBBewegCase->addItem(t, q->Fields(0)->AsLargeInt());
        }
        // A variant that does not belong to this part gives -1, which is raised to 0, the entry
        // "*".
        cboBBewegCase->setCurrentIndex(std::max(0, cboBBewegCase->findData(selected)));
    }
    BBewPendingVariant = 0;
    // Read again because the wished variant may have fallen back to "*"; the query has to follow
    // what the filter now shows.
    selected = cboBBewegCase->currentData().toLongLong();
    // The current movement is remembered before Close, since its ID cannot be read afterwards.
    const qint64 keep = m->Active() && !m->IsEmpty() ? m->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
    // Keeps the grid from following the close, the reopening and the search one by one. The
    // matching EnableControls must run on failure too, hence the catch block, which passes the
    // error on.
    m->DisableControls();
    try {
        m->Close();
        // The :VID parameter is in the text only when a variant is selected, so it is set below
        // under the same condition. The left join keeps movements that have no order; their
        // Auftrag is null.
        m->SQL.SetText(QStringLiteral("SELECT w.*,b.Auftrag\nFROM bauteilbewegung w\n"
                                      "LEFT JOIN bestellen b ON (b.ID=w.Bestellen_ID) \nWHERE w.Bauteil_ID= :BauteilID") +
                       (selected > 0 ? QStringLiteral(" AND w.BauteilVariante_ID= :VID") : QString()) +
                       QStringLiteral("\nORDER BY w.Datum DESC, w.ID DESC"));
        m->ParamByName(QStringLiteral("BauteilID"))->SetAsInteger(part);
        if (selected > 0) m->ParamByName(QStringLiteral("VID"))->SetAsInteger(selected);
        m->Open();
        m->Tag = int(part);
        // If the remembered movement is not in the new result, for instance because another
        // variant is filtered, the search finds nothing and has no further effect.
        if (keep > 0) m->Locate(QStringLiteral("ID"), keep);
    } catch (...) {
        m->EnableControls();
        throw;
    }
    m->EnableControls();
    // Sets the buttons for the row that is current after the reload, whatever notices arrived
    // while the controls were off.
    dsBBewDataChange();
}

// The choice goes through BBewPendingVariant, so DoOpenBBewegung treats it like a wish from
// elsewhere. With the journal closed it simply waits there for the next opening.
void TPartStockPage::cboBBewegCaseChange()
{
    BBewPendingVariant = cboBBewegCase->currentData().toLongLong();
    if (qBBew->Active()) {
        DoOpenBBewegung();
    }
}

void TPartStockPage::dsBBewDataChange()
{
    if (!spGotoLager4) return;
    TDataSet* m = qBBew.get();
    // The tests run in this order because the ID may be read only from an open dataset that has a
    // row. When this is false, the lookups below are not reached.
    const bool row = m->Active() && !m->IsEmpty() && m->FieldByName(QStringLiteral("ID"))->AsLargeInt() > 0;
    auto id = [m](const char* n) { return m->FieldByName(QLatin1String(n))->AsLargeInt(); };
    spGotoLager4->setEnabled(row);
    spGotoBestell2->setEnabled(row && id("Bestellen_ID") > 0);
    // The order takes precedence: with both Bestellen_ID and Projekt_ID set only the order button
    // is enabled, with the project alone only the project button.
    spGotoProjekt2->setEnabled(row && id("Bestellen_ID") <= 0 && id("Projekt_ID") > 0);
}

// The double click acts by column: order and project cells jump, the reason cell is edited, and
// other columns do nothing.
void TPartStockPage::grdBBewDblClick()
{
    TDataSet* m = qBBew.get();
    if (!m->Active() || m->IsEmpty()) return;
    const qint64 id = m->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    if (id <= 0) return;
    TField* col = grdBBew->SelectedField();
    const QString name = col ? col->FieldName() : QString();
    // The button's state stands in for a check of the row, and click() runs the button's own
    // handler, so both ways lead to the same target. The column shows a mark and not the ID, and a
    // cell without an order falls through to the end.
    if (name == QLatin1String("Bestellen_ID") && spGotoBestell2->isEnabled()) {
        spGotoBestell2->click();
        return;
    }
    if ((name == QLatin1String("Projekt_ID") || name == QLatin1String("ProjektPos_ID")) && spGotoProjekt2->isEnabled()) {
        spGotoProjekt2->click();
        return;
    }
    // Read-only mode stops only the editing from here on; the jumps above remain available in it.
    if (name != QLatin1String("Grund") || ReadOnlyMode()) return;
    TRACE(QStringLiteral("grdBBewDblClick"));
    QString reason = m->FieldByName(QStringLiteral("Grund"))->AsString();
    // The text goes in as the present reason and comes back changed; a false result leaves the
    // movement untouched.
    if (!AskBewegungGrund(reason)) return;
    // The journal itself is a read-only query, so the change is written by a separate statement
    // addressed by the movement's ID.
    auto q = CreateQuery(Db());
    q->SQL.SetText(QStringLiteral("UPDATE bauteilbewegung SET Grund= :Grund, AendDatum= :AendDatum WHERE ID= :ID"));
    // An empty reason is stored as a typed null. A longer one is cut to 200 characters, the size
    // given to the Grund field in SetupJournalDataset.
    q->ParamByName(QStringLiteral("Grund"))->SetValue(reason.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(reason.left(200)));
    q->ParamByName(QStringLiteral("AendDatum"))->SetAsDateTime(QDateTime::currentDateTime());
    q->ParamByName(QStringLiteral("ID"))->SetAsInteger(id);
    q->ExecSQL();
    m->DisableControls();
    // The update went past the dataset, so the new reason shows only after a refresh. Locate then
    // returns to the edited movement.
    m->Refresh();
    m->Locate(QStringLiteral("ID"), id);
    m->EnableControls();
}

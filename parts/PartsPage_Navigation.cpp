// Navigation of the parts tab: jumps to a part, the part filter and quick
// search, sub page changes with their lazy lists, and the detail controls of
// the current part and variant.
#include "parts/ECadRefs.h"
#include "parts/PartsPage.h"
#include "parts/PartsFollow.h"
#include "parts/CasePage.h"
#include "parts/TypTab.h"
#include "db/PageServices.h"
#include "parts/SearchPage.h"
#include "extras/fCalculator.h"
#include "parts/TypTab.h"
#include "parts/fTecDataShowInline.h"
#include "documents/TBildList.h"
#include "online/uBrowserLinks.h"
#include "orders/uBestell.h"

#include "common/CalcEdit.h"
#include "common/GridEditors.h"
#include "common/QxUtilK.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "db/Navigate.h"
#include "db/AppContext.h"
#include "db/QueryFactory.h"
#include "db/RecordToolbar.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

// Gives no result: a part or variant that can't be found ends the jump silently, so the jumps in
// RegisterJumps check afterwards which record is current. A variantId below 1 stops at the part
// page; a compartmentId of 0 leaves the stock list where it is.
void TPartsPage::GotoBauteil(qint64 partId, qint64 variantId, qint64 compartmentId)
{
    TRACE(QStringLiteral("GotoBauteil"));
    if (partId <= 0) return;
    OpenPartList();
    if (!qBauteil->Active()) return;
    if (!qBauteil->Locate(QStringLiteral("ID"), partId)) {
        // The part may merely be hidden by the type tree, the list filter or the quick search.
        // They are dropped only after a first miss, so a part already in the list keeps the user's
        // filters.
        UnfilterBauteil();
        if (!qBauteil->Locate(QStringLiteral("ID"), partId)) return;
    }
    if (inMain_) ShowTabSheet(tabBauteil);
    if (variantId < 1) {
        if (pgBauteil && tabBBauteil) pgBauteil->setCurrentWidget(tabBBauteil);
        return;
    }
    // Showing the variants page (or being on it) brings the part's variants.
    if (pgBauteil && tabBGehause && pgBauteil->currentWidget() != tabBGehause) pgBauteil->setCurrentWidget(tabBGehause);
    else pgBauteilChange();
    // Relies on pgBauteilChange having brought the variants of the part located above; before
    // that, the list could still hold another part's rows.
    if (!qBVari->Locate(QStringLiteral("ID"), variantId)) return;
    // With the whole text selected, the next amount typed replaces the old one.
    if (edLagerMani) {
        edLagerMani->selectAll();
        if (AppContext().SetFocusLater) AppContext().SetFocusLater(edLagerMani);
    }
    if (TDataSet* stock = StockList(); compartmentId > 0 && stock && stock->Active())
        stock->Locate(QStringLiteral("ID"), compartmentId);
}

// Reads the variants, stock and supplier lists again and puts each back on its row. A list that is
// absent or closed is skipped, and one without a row yields 0 and is not searched.
void TPartsPage::RefreshBauteil()
{
    if (!qBVari->Active()) return;
    auto idOf = [](TDataSet* d) {
        return d->Active() && !d->IsEmpty() ? d->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
    };
    TDataSet* stock = StockList();
    TDataSet* suppliers = SheetList(PageServices().PartSuppliers);
    // The three IDs are taken before the first Refresh, because refreshing one list may move the
    // row of another that depends on it.
    const qint64 v = idOf(qBVari.get()), k = stock ? idOf(stock) : 0, a = suppliers ? idOf(suppliers) : 0;
    const std::pair<TDataSet*, qint64> lists[] = {{qBVari.get(), v}, {stock, k}, {suppliers, a}};
    for (const auto& [d, id] : lists) {
        if (!d || !d->Active()) continue;
        d->Refresh();
        if (id > 0) d->Locate(QStringLiteral("ID"), id);
    }
}

// Puts the read-only mode into effect on controls that are already built. Leaving the mode does
// not simply enable them: the data change handlers decide again by the state of the records.
void PartsPageReadOnlyChanged(TPartsPage* page)
{
    TPartsPage& p = *page;
    const bool ro = AppContext().ReadOnlyMode;
    if (p.frmTecDataBVari) p.frmTecDataBVari->SetReadOnly(ro);
    if (p.TypTab) {
        // Read-only, the type tree has no menu at all.
        if (p.TypTab->tvTyp)
            p.TypTab->tvTyp->setContextMenuPolicy(ro ? Qt::NoContextMenu : Qt::CustomContextMenu);
        // The buttons by their own rules: delete also needs a node without children or parts.
        p.TypTab->SetButtons();
        if (p.TypTab->tvTyp && p.TypTab->qTyp.Active()) p.TypTab->tvTypChange();
    }
    for (QWidget* w : std::initializer_list<QWidget*>{p.cboCase, p.cboAdrLG, p.cboBauteilLib, p.cboBLagerLib})
        if (w) w->setEnabled(!ro);
    if (p.qBauteil->Active()) {
        // One pointer stands for the group: spBCopy and spBDelete are used without a test of their
        // own, so the three buttons have to be created together.
        if (p.spBNew) {
            p.spBNew->setEnabled(!ro);
            p.spBCopy->setEnabled(!ro);
            p.spBDelete->setEnabled(!ro && !p.qBauteil->IsEmpty());
        }
        p.dsBauteilDataChange(nullptr);
    }
    // Skipped while the variants still belong to another part; dsBVariDataChange then decides
    // about these buttons.
    if (p.qBVari->Active() && p.spBNew1 && p.VariantsFollowPart()) {
        p.spBNew1->setEnabled(!ro && p.qBauteil->Active() && !p.qBauteil->IsEmpty());
        p.spBCopy1->setEnabled(!ro && !p.qBVari->IsEmpty());
        p.spBDelete1->setEnabled(!ro && !p.qBVari->IsEmpty());
    }
    // Needed besides dsBauteilDataChange, which ends before the variant controls when the part is
    // the one already shown.
    p.dsBVariDataChange();
}

// Takes away the three things that can hide a part: the type chosen in the tree, the list's own
// filter and the quick search. Pending part input is dealt with first, while its record is still
// current.
void TPartsPage::UnfilterBauteil()
{
    CheckPostBauteil(false);
    if (tvBTyp && tvBTyp->topLevelItemCount() > 0) tvBTyp->setCurrentItem(tvBTyp->topLevelItem(0));
    qBauteil->SetFiltered(false);
    if (spFilterBauteil && spFilterBauteil->isChecked()) {
        // setChecked sends no clicked signal, so the handler is called by hand. It gets a null
        // sender and therefore does not look for the part shown before; the caller positions the
        // list itself.
        spFilterBauteil->setChecked(false);
        spFilterBauteilClick(nullptr);
    }
}

// Closes the parts list and opens it with new SQL, filtered by the search text or complete. With a
// sender the part shown before is looked up again; a null sender leaves the position to the
// caller.
void TPartsPage::spFilterBauteilClick(QObject* sender)
{
    TRACE(QStringLiteral("spFilterBauteilClick"));
    // Has to be read before Close, after which the list has no current part.
    const qint64 remembered = PartID();
    CheckPostBauteil(false);
    qBauteil->DisableControls();
    // Enables the controls again on every way out, also when Open throws; otherwise the grid would
    // stay frozen.
    struct Enable {
        TDataSet* d;
        ~Enable() { d->EnableControls(); }
    } enable{qBauteil.get()};
    qBauteil->Close();
    const QString text = edSchnellsuche ? edSchnellsuche->text() : QString();
    // A purely numeric text can also mean a part's ID. "4711" gives n = 4711, while "BC547" gives
    // 0 and is searched as text alone.
    bool isNumber = false;
    qint64 n = text.toLongLong(&isNumber);
    if (!isNumber) n = 0;
    // An empty pattern opens the complete list, even with the filter button down.
    const QString pattern = spFilterBauteil && spFilterBauteil->isChecked() ? BauteilFilterPattern(text) : QString();
    qBauteil->SQL.SetText(BauteilListSQL(Kind(), !pattern.isEmpty(), n));
    // The parameters are set under the conditions the SQL was built with: Like1 needs a pattern,
    // ID1 a pattern and a number above 0. Change them together with BauteilListSQL.
    if (!pattern.isEmpty()) {
        qBauteil->ParamByName(QStringLiteral("Like1"))->SetValue(pattern);
        if (n > 0) qBauteil->ParamByName(QStringLiteral("ID1"))->SetValue(n);
    }
    qBauteil->Open();
    if (sender && remembered > 0) qBauteil->Locate(QStringLiteral("ID"), remembered);
}

// Serves both the edit field and the timers. With the filter on, a keystroke just starts the delay
// and the timer's call runs the filter. With it off, the list stays complete and the cursor jumps
// to the first match.
void TPartsPage::edSchnellsucheChange(QObject* sender)
{
    const bool filterOn = spFilterBauteil && spFilterBauteil->isChecked();
    if (sender == edSchnellsuche && filterOn) {
        // Filters 800 ms after the last keystroke, on the window's shared search timer.
        if (Search) Search->tmrSuche(TSearchPage::rqPartsFilter);
        else searchTimer_->start();
        return;
    }
    if (filterOn) {
        // Calls from other senders are ignored while the filter is on, so the list is not reopened
        // without need.
        if (sender == searchTimer_ || (Search && sender == Search->Timer())) spFilterBauteilClick(sender);
        return;
    }
    OpenPartList();
    if (!qBauteil->Active()) return;
    const QString text = edSchnellsuche->text();
    // Clearing the field goes back to the top, as there is nothing to look for.
    if (text.isEmpty()) {
        qBauteil->First();
        return;
    }
    // The name comes first and ignores case. "74" goes to a part whose name matches in part, and
    // to the part with ID 74 only when no name does.
    if (qBauteil->Locate(QStringLiteral("Bezeichnung"), text, loCaseInsensitive | loPartialKey)) return;
    bool isNumber = false;
    const qint64 id = text.toLongLong(&isNumber);
    if (isNumber && id > 0) qBauteil->Locate(QStringLiteral("ID"), id);
}

// With Shift, Enter goes to the variants page if its tab is visible. Without it, the filter is
// switched on or off at once instead of after the typing delay.
void TPartsPage::edSchnellsucheEnter(bool shift)
{
    if (shift) {
        if (pgBauteil && tabBGehause && pgBauteil->isTabVisible(pgBauteil->indexOf(tabBGehause)))
            pgBauteil->setCurrentWidget(tabBGehause);
        return;
    }
    // A delay still running from the last keystroke would run the filter a second time shortly
    // after this one.
    searchTimer_->stop();
    // Tag holds one bit per request on the shared timer. Clearing just this bit leaves the
    // requests of other users of the timer waiting.
    if (Search) Search->Tag &= ~TSearchPage::rqPartsFilter;
    spFilterBauteil->setChecked(!spFilterBauteil->isChecked());
    spFilterBauteilClick(spFilterBauteil);
}

// The Tag of the variants list names the part its rows were read for. If the list is closed or the
// Tag differs from the current part, the scroll handler is run by hand to catch up.
void TPartsPage::EnsureVariantsCurrent()
{
    const qint64 id = PartID();
    if (!qBVari->Active() || qBVari->Tag != id) qBauteilAfterScroll(nullptr);
}

// Opens a dependent list for a part, or leaves it alone if it is open for that part already.
// Whoever needs fresh rows must close it or change its Tag first. The third argument is ignored.
void TPartsPage::OpenSubList(TDataSet* ds, qint64 partId, qint64)
{
    // The cast is unchecked: ds must be a TZAbstractQuery whose SQL has a BauteilID parameter.
    auto* q = static_cast<TZAbstractQuery*>(ds);
    if (q->Active() && q->Tag == partId) return;
    q->Close();
    q->ParamByName(QStringLiteral("BauteilID"))->SetValue(partId);
    q->Open();
    // Written after Open, so that the Tag names a part only once its rows have been read.
    q->Tag = int(partId);
}

// Null means the sheet provides no list, so callers have to test the result before using it.
TDataSet* TPartsPage::SheetList(const TPartSheetService& sheet) { return sheet.List ? sheet.List() : nullptr; }

// The name serves only the report when the service has no Open function.
void TPartsPage::OpenSheet(const TPartSheetService& sheet, const char* name, qint64 variant)
{
    if (sheet.Open) sheet.Open(variant);
    else ReportMissingService(QLatin1String(name), QStringLiteral("Open"));
}

// Reads both combos anew. Entry 0 is blank and carries ID 0, which the change handlers store as
// NULL. The choice is lost on clearing and has to be set again, as dsBVariDataChange does.
void TPartsPage::FillVariantCombos()
{
    auto fill = [this](QComboBox* c, const QString& sql) {
        if (!c) return;
        const QSignalBlocker block(c);
        c->clear();
        c->addItem(QString(), 0);
        auto q = CreateROQuery(Db());
        q->SQL.SetText(sql);
        q->Open();
        for (q->First(); !q->Eof(); q->Next()) c->addItem(q->Fields(1)->AsString(), q->Fields(0)->AsLargeInt());
    };
    fill(cboCase, QStringLiteral("SELECT ID, Bezeichnung FROM gehause ORDER BY Bezeichnung"));
    fill(cboAdrLG, QStringLiteral("SELECT ID, Bezeichnung FROM adr WHERE Hersteller = 1 AND (ID_ID IS NULL OR ID_ID = 0) "
                                  "ORDER BY Bezeichnung"));
}

// Reads the texts of the part's variants and renews the two fields that show one of them, in the
// stock and the supplier panel. Does nothing while the variants are closed.
void TPartsPage::FillslLagerCase()
{
    if (!qBVari->Active()) return;
    TRACE(QStringLiteral("FillslLagerCase"));
    // The part comes from the query's parameter, not from PartID(): the parts list may have moved
    // on while the variants still belong to the part before.
    const qint64 part = qBVari->ParamByName(QStringLiteral("BauteilID"))->Value().toLongLong();
    // No part has this number. If reading the list fails, it counts as belonging to nobody and the
    // next use reads it again.
    slLagerCasePart = -1;
    FillLagerCaseList(Db(), part, slLagerCase);
    // Must be set before the texts below are written. slLagerCaseText compares it with the query's
    // part and, finding a difference, would call this method again without end.
    slLagerCasePart = part;
    // The stock and supplier panels name their rows' variants from the list.
    QWidget* tab = tabBauteil;
    auto* kiste = tab ? tab->findChild<QLineEdit*>(QStringLiteral("edKisteCase")) : nullptr;
    auto* lief = tab ? tab->findChild<QLineEdit*>(QStringLiteral("edLagerCase")) : nullptr;
    // Emptied first, so no text of the former part stays behind when a list is closed or absent.
    for (QLineEdit* e : {kiste, lief})
        if (e) e->clear();
    auto rowVariant = [](TDataSet* ds) {
        return ds->Active() && !ds->IsEmpty() ? ds->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt() : 0;
    };
    if (TDataSet* stock = StockList(); kiste && stock && stock->Active()) {
        const qint64 v = rowVariant(stock);
        // A related variant's row belongs to another part: its text is read on its own.
        kiste->setText(slLagerCase.IndexOfObject(v) > 0 ? slLagerCaseText(v) : LagerCaseTextOf(Db(), v));
        // Shows a long text from its beginning.
        kiste->setCursorPosition(0);
    }
    TDataSet* suppliers = SheetList(PageServices().PartSuppliers);
    if (lief && suppliers && suppliers->Active()) {
        lief->setText(slLagerCaseText(rowVariant(suppliers)));
        lief->setCursorPosition(0);
    }
}

// Gives an empty text for IDs up to 0 and for variants that are not in the list. May read the list
// anew as a side effect, which also rewrites the stock and supplier fields.
QString TPartsPage::slLagerCaseText(qint64 variantId)
{
    if (variantId <= 0) return {};
    // A list of the part shown before is read again for the part now shown.
    if (qBVari->Active() && slLagerCasePart != qBVari->ParamByName(QStringLiteral("BauteilID"))->Value().toLongLong())
        FillslLagerCase();
    // Index 0 is the entry for no variant, so only 1 and up are real ones; the test also catches
    // the -1 of an unknown ID. With three variants the valid indexes are 1 to 3.
    const int i = slLagerCase.IndexOfObject(variantId);
    return i > 0 ? slLagerCase[i] : QString();
}

// Offers the variants in a combo, with "first" as the text of entry 0, for example "*". The item
// data are the variant IDs. The former choice is not kept, so a caller that needs it has to select
// it again.
void TPartsPage::CopyslLagerCase(QComboBox* combo, const QString& first)
{
    if (!combo) return;
    const qint64 part = PartID();
    // Tells whether the open variants query was read for the current part. If so, FillslLagerCase
    // can do the work and also renews the panel texts; if not, it would fill in the wrong part's
    // variants.
    const bool variantsOfPart = qBVari->Active() && qBVari->ParamByName(QStringLiteral("BauteilID"))->Value().toLongLong() == part;
    if (variantsOfPart && slLagerCasePart != part) FillslLagerCase();
    else if (!variantsOfPart && slLagerCasePart != part) {
        // Reopened from elsewhere before the variants follow the part: the part's own variants.
        FillLagerCaseList(Db(), part, slLagerCase);
        slLagerCasePart = part;
    }
    const QSignalBlocker block(combo);
    combo->clear();
    for (int i = 0; i < slLagerCase.Count(); ++i)
        combo->addItem(i == 0 ? first : slLagerCase[i], QVariant::fromValue(qint64(slLagerCase.Objects(i))));
}

// The central step when a sub page is shown: the stock row is saved, the variants are brought to
// the current part, then the page's own lists are read. Also called directly by GotoBauteil when
// the page is shown already and no change signal would come.
void TPartsPage::pgBauteilChange()
{
    if (!Db() || !Db()->Connected() || !pgBauteil) return;
    TRACE(QStringLiteral("pgBauteilChange"));
    QWidget* page = pgBauteil->currentWidget();
    // Done first, because the steps below may replace the variants, and with them the lists that
    // depend on them.
    SaveStockRow();
    // The part page itself needs no variants, so scrolling through parts there does not read them.
    if (page != tabBBauteil && qBauteil->Active()) {
        EnsureVariantsCurrent();
        // While the part page was shown, dsBauteilDataChange left PartShownID on an older part.
        // The null sender makes it run to the end now.
        if (PartID() != PartShownID) dsBauteilDataChange(nullptr);
    }
    if (page == tabBGehause) {
        if (cboCase && cboCase->count() == 0) FillVariantCombos();
        if (ReadOnlyMode()) {
            if (dbedBautVarBez) dbedBautVarBez->setFocus();
        } else if (cboCase) cboCase->setFocus();
        // Stock totals are part of the variant rows, so a change elsewhere makes them outdated.
        // The list is opened anew and the same variant found again; its ID must be taken before
        // Close.
        if (qBVari->Active() && !qBVari->IsEmpty() && VariantSumsStale) {
            const qint64 v = VariantID();
            qBVari->Close();
            qBVari->Open();
            qBVari->Locate(QStringLiteral("ID"), v);
        }
        VariantSumsStale = false;
        // Comes after the combos are filled; otherwise the variant's package and manufacturer
        // would not be found in them.
        dsBVariDataChange();
    } else if (page == tabBLief) {
        FillslLagerCase();
    } else if (page == tabBKiste) {
        FillslLagerCase();
        FillOrderProjectCombo();
    } else if (page == tabBBestell) {
        // Remembers the variant the page is opened with. The variant texts are read before the
        // sheet opens, so they already match the part.
        OrdersVariantSel = VariantID();
        FillslLagerCase();
        // Shown, the page opens on the current variant; "*" in its combo shows them all.
        OpenSheet(PageServices().PartOrders, "PartOrders", OrdersVariantSel);
    } else if (page == tabBProjekt) {
        ProjectsVariantSel = VariantID();
        FillOrderProjectCombo();
        FillslLagerCase();
        OpenSheet(PageServices().PartProjects, "PartProjects", ProjectsVariantSel);
    } else if (page == tabBBeweg) {
        // OpenJournal gets no variant as an argument, so the choice is stored before the call.
        MovesVariantSel = VariantID();
        FillslLagerCase();
        OpenJournal();
    }
    if (inMain_) AppContext().FormNeuberechnung();
}

void TPartsPage::FillOrderProjectCombo()
{
    // While the project list is closed nothing else keeps the orders tab's
    // project choice (the stock rows' reservation offers it) up to date.
    if (!inMain_) return;
    TDataSet* projects = AppContext().Query(QStringLiteral("qProjekt"));
    if (projects && projects->Active()) return;
    auto* c = AppContext().MainWindow->findChild<QComboBox*>(QStringLiteral("cboBestellProjekt"));
    if (!c) return;
    // Kept by project ID and not by index, since refilling can shift the entries.
    const QVariant chosen = c->currentData();
    FillProjectChoice(c);
    const QSignalBlocker block(c);
    // A project that is gone gives -1 from findData, and max turns that into the first entry.
    c->setCurrentIndex(std::max(0, c->findData(chosen)));
}

// Buttons and picture are renewed on each call, the variant controls and dependent lists only when
// the part differs from PartShownID. A null sender means the caller wants the full run, even on
// the part page.
void TPartsPage::dsBauteilDataChange(QObject* sender)
{
    const bool open = qBauteil->Active();
    const bool empty = !open || qBauteil->IsEmpty();
    const bool ro = !open || qBauteil->ReadOnly() || ReadOnlyMode();
    auto text = [&](const char* f) { return open ? qBauteil->FieldByName(QLatin1String(f))->AsString() : QString(); };
    if (spHandbuchExec) {
        spHandbuchExec->setEnabled(!text("Handbuch").isEmpty());
        for (QToolButton* b : {spBauteilTyp, spHandbuch, btnBestellBauteil1}) b->setEnabled(!ro && !empty);
        spBInfoEtikett->setEnabled(!text("Info").isEmpty());
        spBauteilOctopart->setEnabled(!text("Bezeichnung").isEmpty());
    }
    if (BildBauteil) {
        // An empty list gives 0 for each ID, so the picture of the former part is taken away.
        auto num = [&](const char* f) { return empty ? 0 : qBauteil->FieldByName(QLatin1String(f))->AsLargeInt(); };
        BildBauteil->SetFotoID(false, num("Foto_ID"), 0, num("tree_typ_ID"), 0, 0, 0, QString());
    }
    // Returns without touching PartShownID. That difference is what tells pgBauteilChange later
    // that the other pages have to catch up.
    if (sender && PartsTabShowsPartPage()) {
        // The variants are read when a sub page shows them; till then their write commands are off.
        if (VariantsFollowPart() != variantCommandsFollow_) dsBVariDataChange();
        return;
    }
    const qint64 id = PartID();
    if (id == PartShownID) return;
    // Set before the work below, so that a call coming back here for the same part ends at the
    // comparison above.
    PartShownID = id;
    dsBVariDataChange();
    if (!pgBauteil) return;
    QWidget* page = pgBauteil->currentWidget();
    // The page is already on screen and only the part has changed. A list whose Tag names this
    // part is left alone; another one is opened with variant 0, not with a particular variant as
    // in pgBauteilChange.
    if (page == tabBLief && slLagerCasePart != id) {
        FillslLagerCase();
    } else if (TDataSet* orders = SheetList(PageServices().PartOrders); page == tabBBestell && orders && orders->Tag != id) {
        FillslLagerCase();
        OpenSheet(PageServices().PartOrders, "PartOrders", 0);
    } else if (TDataSet* projects = SheetList(PageServices().PartProjects);
               page == tabBProjekt && projects && projects->Tag != id) {
        FillslLagerCase();
        OpenSheet(PageServices().PartProjects, "PartProjects", 0);
    }
    else if (TDataSet* journal = JournalList(); page == tabBBeweg && (!journal || journal->Tag != id)) {
        // Unlike orders and projects, the journal is also opened when it has no list yet.
        FillslLagerCase();
        OpenJournal();
    }
}

// Sets the detail controls by the current variant: what is shown, what may be edited and what may
// be ordered or booked. It is also called without any data change, after a change of page, part or
// read-only mode, so it must not depend on earlier calls.
void TPartsPage::dsBVariDataChange()
{
    if (!edLagerMani) return;
    const bool open = qBVari->Active();
    const bool empty = !open || qBVari->IsEmpty();
    const bool editing = qBVari->IsEditing();
    const qint64 id = VariantID();
    // Gives null while the list is closed, so the callers test open first. The text and num
    // helpers also read a list without rows while a new one is being entered.
    auto f = [&](const char* n) -> TField* { return open ? qBVari->FieldByName(QLatin1String(n)) : nullptr; };
    auto text = [&](const char* n) { return open && (!empty || editing) ? f(n)->AsString() : QString(); };
    auto num = [&](const char* n) { return open && (!empty || editing) ? f(n)->AsLargeInt() : 0; };
    const bool ro = ReadOnlyMode();
    // Write commands act on the variant shown, only while it is one of the part's.
    const bool follows = VariantsFollowPart();
    // Remembered for dsBauteilDataChange, which calls here again when the answer has changed
    // though no variant has.
    variantCommandsFollow_ = follows;
    // A new variant may still have ID 0 while it is entered: with id = 0 and editing true, the
    // quantity field stays enabled. With id = 0 and no editing there is no variant to book on.
    const bool mani = follows && !((id < 1 && !editing) || ro);
    edLagerMani->setEnabled(mani);
    btnLagerManiP->setEnabled(mani);
    // Taking out needs stock: with Menge 0 only the plus button is available.
    btnLagerManiM->setEnabled(mani && open && !empty && f("Menge")->AsFloat() > 0);
    spBVerwandt->setEnabled(id >= 1 && !ro);
    // An ID not found in the combo shows the blank first entry, an empty combo shows nothing.
    // Signals are blocked, so displaying a record is not taken for a choice by the user.
    auto select = [](QComboBox* c, qint64 value) {
        if (!c) return;
        const QSignalBlocker block(c);
        const int i = c->findData(value);
        c->setCurrentIndex(i >= 0 ? i : (c->count() > 0 ? 0 : -1));
    };
    select(cboCase, num("Gehause_ID"));
    select(cboAdrLG, num("Adr_ID"));
    spGotoCase->setEnabled(num("Gehause_ID") > 0);
    spGotoAdrLG->setEnabled(num("Adr_ID") > 0);
    spHandbuch1Exec->setEnabled(!text("Handbuch").isEmpty());
    const bool rw = follows && open && !empty && !qBVari->ReadOnly() && !ro;
    // Off while the list holds another part's variants, and on again once it follows,
    // also when it follows again without being read anew (a new part cancelled).
    if (spBNew1 && !editing) {
        // Does not ask for a row, because the first variant of a part is added to an empty list;
        // copying and deleting need one.
        const bool writable = follows && open && !qBVari->ReadOnly() && !ro;
        spBNew1->setEnabled(writable && PartID() > 0);
        spBCopy1->setEnabled(writable && !empty);
        spBDelete1->setEnabled(writable && !empty);
    }
    spBLBarFormat->setEnabled(rw);
    spHandbuch1->setEnabled(rw);
    if (BildCaseBauteil) {
        // Part and package pictures are looked up only for a variant with a valid ID, and a row
        // being inserted passes no photo of its own.
        const qint64 variant = empty ? 0 : id;
        BildCaseBauteil->SetFotoID(false, qBVari->State() == dsInsert ? 0 : num("Foto_ID"), variant > 0 ? num("Bauteil_ID") : 0, 0,
                                   variant > 0 ? BildCaseBauteil->GetGehauseFotoID(variant) : 0, 0, 0, QString());
    }
    const bool orderable = rw && num("Art") != 1 && num("Status") != 7;
    btnBestellBauteil2->setEnabled(orderable);
    btnBestellBauteil8->setEnabled(orderable);
    // The type's text and the placeholder count as well, so the button is also on when the variant
    // has no text of its own.
    const QString typInfo = qBVTyp->Active() && !qBVTyp->IsEmpty()
                                ? qBVTyp->FieldByName(QStringLiteral("VInfo"))->AsString() : QString();
    spVInfoEtikett->setEnabled(!text("Info").isEmpty() || !typInfo.isEmpty() || !dbedBVarInfo->placeholderText().isEmpty());
    spBLagerOctopart->setEnabled(!text("Bezeichnung").isEmpty());
    spBLagerArtOctopart->setEnabled(!text("ArtikelNr").isEmpty());
    dbedBautVarBezKurz->setToolTip(text("Bezeichnung"));
    // Booking needs a variant that keeps stock.
    panBLagerPM->setEnabled(mani && num("Art") != 1);

    // The manufacturer's page for the article: its address pattern with the article number.
    ManufacturerLink.clear();
    // Takes what the edit fields show, and the name if the article number is empty. Unless the
    // result is a web link, ManufacturerLink stays empty and the button off.
    if (!empty && num("Adr_ID") > 0) {
        QString article = dbedBArtNr->text();
        if (article.isEmpty()) article = dbedBautVarBez->text();
        const QString link = CompleteArticleURL(GetUrlBestnr(Db(), num("Adr_ID"), article));
        if (IsWebLink(link)) ManufacturerLink = link;
    }
    spGotoHerstOnline->setEnabled(!ManufacturerLink.isEmpty());

    // Filled once, on first need. The blank entry goes to the front, so that the index equals the
    // stored value: 1 is the first text, 0 stands for nothing chosen.
    if (cboBVariBWare->count() == 0) {
        const QSignalBlocker block(cboBVariBWare);
        cboBVariBWare->addItems(LangItems(LangConstRaw(67)));
        cboBVariBWare->insertItem(0, QString());
    }
    {
        const QSignalBlocker block(cboBVariBWare);
        const qint64 bware = num("BWare");
        // With three texts the combo has four entries, 0 to 3. A stored 4 or a negative value
        // shows the blank entry instead of an invalid index.
        cboBVariBWare->setCurrentIndex(bware >= 0 && bware < cboBVariBWare->count() ? int(bware) : 0);
    }
    const qint64 status = num("Status");
    for (int s = 0; s < 8; ++s)
        if (spBLagerS[s]) {
            // An empty list reads as status 0, so without the test on empty the first button would
            // look pressed.
            spBLagerS[s]->setChecked(!empty && status == s);
            spBLagerS[s]->setEnabled(open && !empty);
        }
}

void TPartsPage::grdBauteilDblClick()
{
    // The variants page, once shown, reads the variants of the part.
    if (pgBauteil && tabBGehause && pgBauteil->isTabVisible(pgBauteil->indexOf(tabBGehause)))
        pgBauteil->setCurrentWidget(tabBGehause);
}

void TPartsPage::spBLagerS0Click(int status)
{
    // The click has already changed the button; the call puts the buttons back to the stored
    // status.
    if (!qBVari->Active() || qBVari->IsEmpty() || qBVari->ReadOnly() || ReadOnlyMode()) {
        dsBVariDataChange();
        return;
    }
    TField* f = qBVari->FieldByName(QStringLiteral("Status"));
    // A NULL status reads as 0 like a real 0. Asking for NULL lets a click on the first button
    // store an actual 0.
    if (!f->IsNull() && f->AsLargeInt() == status) return;
    if (!qBVari->IsEditing()) qBVari->Edit();
    // The focused field may hold typed text that is not in the record yet. It is taken over before
    // the status changes, so the data change cannot replace it with the old value.
    if (auto* e = dynamic_cast<TDBEdit*>(QApplication::focusWidget()); e && e->DataSource() == dsBVari.get()) e->UpdateRecord();
    // The field is locked against input elsewhere and opened for this one assignment. The record
    // stays in edit mode; nothing is posted here.
    f->SetReadOnly(false);
    f->SetAsInteger(status);
    f->SetReadOnly(true);
}

// Uses the link prepared by dsBVariDataChange for the variant shown. It is tested again because it
// is empty for a variant without a usable address. Without an OpenLink handler the system opens
// it.
void TPartsPage::spGotoHerstOnlineClick()
{
    if (!IsWebLink(ManufacturerLink)) return;
    if (OpenLink) OpenLink(ManufacturerLink);
    else ShellOpenURL(ManufacturerLink);
}

void TPartsPage::spBVarKisteClick()
{
    if (panBVarKiste) panBVarKiste->setVisible(spBVarKiste->isChecked());
}

// Starts the calculator with the variant's quantity, or without a value if there is none. The
// result is not written back.
void TPartsPage::spBauteilCalcClick()
{
    TRACE(QStringLiteral("spBauteilCalcClick"));
    TfrmCalculator dlg(tabBauteil ? tabBauteil->window() : nullptr);
    if (qBVari->Active() && !qBVari->IsEmpty()) dlg.SetValue(qBVari->FieldByName(QStringLiteral("Menge"))->AsFloat());
    dlg.ShowModal();
}

void TPartsPage::spFilterVGehClick()
{
    // Up: every variant of the part again; down: the menu chooses the package.
    if (!spFilterVGeh->isChecked()) {
        qBVari->SetFiltered(false);
        // Dropped together with the filter, so a later SetFiltered cannot bring back the package
        // chosen earlier.
        qBVari->OnFilterRecord = nullptr;
    } else if (!qBVari->Filtered()) {
        // Pressing the button filters nothing yet, so it goes up again first. The menu entry puts
        // it down once a filter is in effect, and closing the menu without a choice leaves it up.
        spFilterVGeh->setChecked(false);
        spFilterVGeh->showMenu();
    }
}

// Built anew each time it opens, because the packages depend on the part. Only those used by at
// least one stored variant are offered.
void TPartsPage::popBVariPopup()
{
    popBVari->clear();
    if (PartID() <= 0) return;
    auto q = CreateROQuery(Db());
    q->SQL.SetText(QStringLiteral("SELECT g.ID, g.Bezeichnung FROM gehause g\n"
                                  "WHERE g.ID IN (SELECT v.Gehause_ID FROM bauteilvariante v WHERE v.Bauteil_ID = :ID)\n"
                                  "ORDER BY Bezeichnung"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(PartID());
    q->Open();
    for (q->First(); !q->Eof(); q->Next()) {
        const qint64 caseId = q->Fields(0)->AsLargeInt();
        QAction* a = popBVari->addAction(q->Fields(1)->AsString());
        // The ID is copied into the handler, as the query and its row are gone by the time the
        // entry is chosen.
        connect(a, &QAction::triggered, this, [this, caseId] {
            CallGuarded([this, caseId] {
                // Shows the variants of that package: the list's own filter.
                qBVari->OnFilterRecord = [caseId](TDataSet* d) {
                    return d->FieldByName(QStringLiteral("Gehause_ID"))->AsLargeInt() == caseId;
                };
                qBVari->SetFiltered(true);
                // Both tests of IsEmpty need the filter on: they ask whether any variant is left.
                // If none is, the filter is removed again and the button stays up, so the user
                // does not face an empty list.
                spFilterVGeh->setChecked(!qBVari->IsEmpty());
                if (qBVari->IsEmpty()) qBVari->SetFiltered(false);
            });
        });
    }
}

void TPartsPage::cboAdrLGChange()
{
    if (!qBVari->Active()) return;
    qint64 id = cboAdrLG->currentData().toLongLong();
    if (id < 0) id = 0;
    TField* f = qBVari->FieldByName(QStringLiteral("Adr_ID"));
    // Avoids starting an edit when nothing changes. Field 12 and choice 12 return here, and so do
    // NULL and blank. A stored 0 with a blank choice goes on, so that it becomes NULL.
    if (f->AsLargeInt() == id && !(id == 0 && !f->IsNull())) return;
    if (!qBVari->IsEditing()) qBVari->Edit();
    f->SetValue(id > 0 ? QVariant(id) : QVariant());
    // The list shows the name from its own field, which has to change together with the ID.
    qBVari->FieldByName(QStringLiteral("Adr"))->SetAsString(id > 0 ? cboAdrLG->currentText() : QString());
}

void TPartsPage::cboCaseChange()
{
    if (!qBVari->Active()) return;
    qint64 id = cboCase->currentData().toLongLong();
    if (id < 0) id = 0;
    TField* f = qBVari->FieldByName(QStringLiteral("Gehause_ID"));
    // The same test as in cboAdrLGChange, including the stored 0 that is turned into NULL.
    if (f->AsLargeInt() == id && !(id == 0 && !f->IsNull())) return;
    // Choosing a package on an empty list starts a new variant through the toolbar, which then
    // receives the value.
    if (qBVari->IsEmpty() && !qBVari->IsEditing()) RecordToolbar().spNewClick(grdBVari);
    else if (!qBVari->IsEditing()) qBVari->Edit();
    f->SetValue(id > 0 ? QVariant(id) : QVariant());
    // Clearing the package leaves SMD flag and weight as they are, and so does a package that is
    // no longer in the table.
    if (id > 0) {
        // The variant takes the package's SMD flag and, when known, its weight.
        auto q = CreateQuery(Db());
        q->SQL.SetText(QStringLiteral("SELECT ID, SMD, Gewicht FROM gehause WHERE ID = :ID"));
        q->ParamByName(QStringLiteral("ID"))->SetValue(id);
        q->Open();
        if (!q->IsEmpty()) {
            qBVari->FieldByName(QStringLiteral("SMD"))->SetValue(q->FieldByName(QStringLiteral("SMD"))->Value());
            if (!q->FieldByName(QStringLiteral("Gewicht"))->IsNull())
                qBVari->FieldByName(QStringLiteral("Gewicht"))->SetValue(q->FieldByName(QStringLiteral("Gewicht"))->Value());
        }
    }
    qBVari->FieldByName(QStringLiteral("Gehause"))->SetAsString(id > 0 ? cboCase->currentText() : QString());
}

void TPartsPage::cboBVariBWareChange()
{
    if (!qBVari->Active()) return;
    if (qBVari->IsEmpty() && !qBVari->IsEditing()) RecordToolbar().spNewClick(grdBVari);
    else if (!qBVari->IsEditing()) qBVari->Edit();
    const int i = cboBVariBWare->currentIndex();
    // The index is the stored value, matching how dsBVariDataChange fills and selects the combo;
    // the blank entry is stored as NULL.
    qBVari->FieldByName(QStringLiteral("BWare"))->SetValue(i > 0 ? QVariant(i) : QVariant());
}

// ---- in-grid editors of the variant list ----------------------------------------

void TPartsPage::VariantEditValue(const char* fieldName, const QVariant& value)
{
    if (!qBVari->Active()) return;
    // On an empty list a value entered in the grid starts a new variant. After the first call the
    // record is in edit mode, so a second one, such as the name after the ID, goes into the same
    // record. Posting is left to others.
    if (qBVari->IsEmpty() && !qBVari->IsEditing()) RecordToolbar().spNewClick(grdBVari);
    else if (!qBVari->IsEditing()) qBVari->Edit();
    qBVari->FieldByName(QLatin1String(fieldName))->SetValue(value);
}

void TPartsPage::grdBauteilSelectEditor(TField* field, QWidget*& editor)
{
    if (ReadOnlyMode() || !field) return;
    TRACE(QStringLiteral("grdBauteilSelectEditor"));
    // The common rules come first; the cases below are reached only if these have not settled the
    // field.
    if (grdSelectEditor(grdBauteil, field, editor)) return;
    const QString n = field->FieldName();
    const QRect cell = grdBauteil->visualRect(grdBauteil->currentIndex());
    if (n == QLatin1String("Library")) {
        TDBComboBox* c = GetGridDBComboBox();
        if (CopyObject(cboBauteilLib, c, cell)) editor = c;
    } else if (n == QLatin1String("tree_typ")) {
        // The path is the type node's; it is changed by the type picker only.
        editor = GetGridEdit(field->AsString(), true);
        editor->setGeometry(cell);
    } else {
        grdBeschreibungSelectEditor(grdBauteil, field, editor);
    }
}

void TPartsPage::grdBVariSelectEditor(TField* field, QWidget*& editor)
{
    if (ReadOnlyMode() || !field) return;
    if (grdSelectEditor(grdBVari, field, editor)) return;
    const QString n = field->FieldName();
    const QRect cell = grdBVari->visualRect(grdBVari->currentIndex());
    // Turns the shared grid combo into a copy of a detail combo, placed over the cell and set to
    // the row's ID. An ID not in the list selects the blank entry.
    auto copyCombo = [&](QComboBox* templ, const char* idField, const char* textField) {
        QComboBox* c = GetGridComboBox();
        if (!CopyObject(templ, c, cell)) return;
        const int at = c->findData(qBVari->FieldByName(QLatin1String(idField))->AsLargeInt());
        c->setCurrentIndex(at >= 0 ? at : 0);
        // The combo is shared by several columns. Without this, the handler of the column edited
        // before would still be connected and write the new choice into its field too.
        QObject::disconnect(c, &QComboBox::activated, nullptr, nullptr);
        // The field names are kept as plain pointers, which holds because the callers pass string
        // literals.
        connect(c, &QComboBox::activated, this, [this, c, idField, textField](int) {
            CallGuarded([&] {
                const qint64 id = qMax<qint64>(0, c->currentData().toLongLong());
                VariantEditValue(idField, id > 0 ? QVariant(id) : QVariant());
                VariantEditValue(textField, id > 0 ? QVariant(c->currentText()) : QVariant());
            });
        });
        editor = c;
    };
    if (n == QLatin1String("Gehause_ID") || n == QLatin1String("Gehause")) {
        // The detail combo is the template and may still be empty if the variants page has not
        // been shown.
        if (cboCase->count() == 0) FillVariantCombos();
        copyCombo(cboCase, "Gehause_ID", "Gehause");
    } else if (n == QLatin1String("Adr_ID") || n == QLatin1String("Adr")) {
        if (cboAdrLG->count() == 0) FillVariantCombos();
        copyCombo(cboAdrLG, "Adr_ID", "Adr");
    } else if (n == QLatin1String("SMD")) {
        SetJaNeinEditor([this](QComboBox* c) { CallGuarded([&] { VariantEditValue("SMD", c->currentIndex()); }); },
                        field, editor);
    } else if (n == QLatin1String("BWare") || n == QLatin1String("RoHS") || n == QLatin1String("Art")) {
        const bool art = n == QLatin1String("Art");
        // A reference to the member, so that an editor created by SetLangComboEditor is kept there
        // for the next time. Each of the three fields has its own combo, so their handlers do not
        // mix.
        QComboBox*& holder = art ? artEditor_ : n == QLatin1String("RoHS") ? rohsEditor_ : bwareEditor_;
        if (!SetLangComboEditor(holder, editor, field, field->Tag, !art)) return;
        QComboBox* c = holder;
        const QString name = n;
        connect(c, &QComboBox::activated, this, [this, c, name, art](int) {
            CallGuarded([&] {
                const int i = c->currentIndex();
                // Art keeps its index; the others store 1.. and NULL for the empty entry.
                VariantEditValue(name.toLatin1().constData(), art ? QVariant(i) : (i > 0 ? QVariant(i) : QVariant()));
            });
        });
    } else if (n == QLatin1String("Library")) {
        TDBComboBox* c = GetGridDBComboBox();
        if (CopyObject(cboBLagerLib, c, cell)) editor = c;
    } else if (n == QLatin1String("Pinout")) {
        // Created once, with the values found in the table at that moment. Values entered later
        // are added one by one below.
        if (!pinoutEditor_) {
            pinoutEditor_ = new TDBComboBox(grdBVari, QStringLiteral("GridPinout"));
            pinoutEditor_->hide();
            pinoutEditor_->SetDataSource(dsBVari.get());
            pinoutEditor_->SetDataField(field->FieldName());
            const QSignalBlocker block(pinoutEditor_);
            pinoutEditor_->addItem(QString());
            pinoutEditor_->addItems(DistinctColumnValues(Db(), QStringLiteral("bauteilvariante"), QStringLiteral("Pinout")));
        }
        const QString value = field->AsString();
        // A value not in the list yet is added behind the blank entry, here and in the detail
        // combo. The qMin covers a detail combo without entries, where index 1 would not exist.
        if (!value.isEmpty() && pinoutEditor_->findText(value) < 0) {
            const QSignalBlocker block(pinoutEditor_);
            pinoutEditor_->insertItem(1, value);
            if (cboBVariPinout && cboBVariPinout->findText(value) < 0) {
                const QSignalBlocker blockDetail(cboBVariPinout);
                cboBVariPinout->insertItem(qMin(1, cboBVariPinout->count()), value);
            }
        }
        pinoutEditor_->setGeometry(cell);
        // Comes after the value was added, so that the combo can find and show it.
        pinoutEditor_->Binding().Reload();
        editor = pinoutEditor_;
    }
}

// ---- jumps from other lists ------------------------------------------------------

bool TPartsPage::grdGotoBautKeyDown(TDBGrid* grid, int key, Qt::KeyboardModifiers mods)
{
    // Enter on the number pad carries the keypad modifier, which is masked out so both Enter keys
    // work. With Shift, Ctrl or Alt the key is not handled here.
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || (mods & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    // Enter does what a double click does. The key counts as handled even when the grid has no
    // such handler.
    if (grid && grid->OnDblClick) grid->OnDblClick(grid);
    return true;
}

// ---- the records the parts tab shows to the rest of the program ----

namespace {

// Tells whether a list really stands on the wanted row. The jumps use it as their result, because
// GotoBauteil reports nothing.
bool PartsJumpOnKey(TDataSet* d, qint64 id)
{
    return d && d->Active() && !d->IsEmpty() && d->FieldByName(QStringLiteral("ID"))->AsLargeInt() == id;
}

// Part and variant of a row of `table` (bauteilkiste, bauteiladr), 0 when gone.
std::pair<qint64, qint64> PartsJumpPartOf(TZConnection* db, const QString& table, qint64 id)
{
    auto q = CreateROQuery(db);
    // A table name cannot be a parameter, so it is written into the SQL. Pass fixed names only, as
    // the callers do; the ID is bound.
    q->SQL.SetText(QStringLiteral("SELECT Bauteil_ID, BauteilVariante_ID FROM ") + table + QStringLiteral(" WHERE ID = :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(id);
    q->Open();
    if (q->IsEmpty()) return {0, 0};
    return {q->Fields(0)->AsLargeInt(), q->Fields(1)->AsLargeInt()};
}

// Gives 0 when the variant no longer exists, which the jumps treat as a failed jump.
qint64 PartsJumpPartOfVariant(TZConnection* db, qint64 variant)
{
    auto q = CreateROQuery(db);
    q->SQL.SetText(QStringLiteral("SELECT Bauteil_ID FROM bauteilvariante WHERE ID = :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(variant);
    q->Open();
    return q->IsEmpty() ? 0 : q->Fields(0)->AsLargeInt();
}

}  // namespace

// Ties each kind of jump target to this page. A handler returns false for a key it can't use and
// otherwise checks where it ended up, so the navigator learns whether the target was reached.
void TPartsPage::RegisterJumps()
{
    TNavigator& nav = Navigator();
    nav.Register(TNavTarget::Part, this, [this](const TNavKey& k) {
        if (k.id <= 0) return false;
        // Without the flag the filters go in any case. With it, GotoBauteil still drops them if
        // the part is not in the filtered list.
        if (k.flag != kNavKeepPartFilters) UnfilterBauteil();
        GotoBauteil(k.id, 0, 0);
        AppContext().FormNeuberechnung();
        return PartsJumpOnKey(qBauteil.get(), k.id);
    });
    nav.Register(TNavTarget::Variant, this, [this](const TNavKey& k) {
        if (k.id <= 0) return false;
        // The caller can pass the part in id2 and save the query.
        const qint64 part = k.id2 > 0 ? k.id2 : PartsJumpPartOfVariant(Db(), k.id);
        if (part <= 0) return false;
        GotoBauteil(part, k.id, 0);
        AppContext().FormNeuberechnung();
        return PartsJumpOnKey(qBVari.get(), k.id);
    });
    nav.Register(TNavTarget::StockRow, this, [this](const TNavKey& k) {
        // Accepts a stock row in id, or just a variant in id2. With id 0 and id2 55, variant
        // becomes 55, its part is read from the table, and the stock page opens without a
        // particular row.
        auto [part, variant] = k.id > 0 ? PartsJumpPartOf(Db(), QStringLiteral("bauteilkiste"), k.id) : std::pair<qint64, qint64>{};
        if (k.id <= 0 && k.id2 > 0) part = PartsJumpPartOfVariant(Db(), variant = k.id2);
        if (part <= 0 || variant <= 0) return false;
        GotoBauteil(part, variant, k.id);
        if (!PartsJumpOnKey(qBVari.get(), variant) || !tabBKiste) return false;
        pgBauteil->setCurrentWidget(tabBKiste);
        TDataSet* stock = StockList();
        if (!stock) return false;
        // GotoBauteil has already looked for the row, but the page change may have read the list
        // again and moved it.
        if (k.id > 0 && stock->Active() && !PartsJumpOnKey(stock, k.id)) stock->Locate(QStringLiteral("ID"), k.id);
        AppContext().CentreRecord(stock);
        AppContext().FormNeuberechnung();
        // With only a variant given, reaching its stock page is enough.
        return k.id <= 0 || PartsJumpOnKey(stock, k.id);
    });
    nav.Register(TNavTarget::SupplierRow, this, [this](const TNavKey& k) {
        if (k.id <= 0) return false;
        const auto [part, variant] = PartsJumpPartOf(Db(), QStringLiteral("bauteiladr"), k.id);
        // Only the part is required: a supplier row without a variant is still reached, by way of
        // the part page.
        if (part <= 0) return false;
        GotoBauteil(part, variant, 0);
        if (!PartsJumpOnKey(qBauteil.get(), part) || !tabBLief) return false;
        pgBauteil->setCurrentWidget(tabBLief);
        TDataSet* suppliers = SheetList(PageServices().PartSuppliers);
        if (!suppliers) return false;
        if (suppliers->Active() && !PartsJumpOnKey(suppliers, k.id)) suppliers->Locate(QStringLiteral("ID"), k.id);
        AppContext().CentreRecord(suppliers);
        AppContext().FormNeuberechnung();
        return PartsJumpOnKey(suppliers, k.id);
    });
    // Registered only if the page exists, since the handler uses it without a test. Success means
    // that the tab is shown, not that the package was found.
    if (CasePage)
        nav.Register(TNavTarget::Case, this, [this](const TNavKey& k) {
            if (k.id <= 0) return false;
            CasePage->GotoGehause(k.id);
            return MainTabShown(QStringLiteral("tabCase"));
        });
    if (TypTab && tabTyp)
        nav.Register(TNavTarget::Type, this, [this](const TNavKey& k) {
            if (k.id <= 0) return false;
            TypTab->GotoTyp(k.id);
            QTreeWidgetItem* node = TypTab->tvTyp ? TypTab->tvTyp->currentItem() : nullptr;
            // The tree keeps the type's ID in the node's user data. If another node is current,
            // the type could not be selected.
            if (!node || node->data(0, Qt::UserRole).toLongLong() != k.id) return false;
            if (k.id2 > 0) {
                // The type's part list follows the node; its filters stay as the user set them.
                if (TypTab->qTyp.Active()) TypTab->qTyp.Locate(QStringLiteral("ID"), k.id);
                // Lets pending events run first, so that a part list that follows the node with a
                // delay is read before it is searched.
                QApplication::processEvents();
                if (TypTab->qTypB.Active() && TypTab->qTypB.Locate(QStringLiteral("BauteilVariante_ID"), k.id2))
                    AppContext().CentreRecord(&TypTab->qTypB);
            }
            // The type itself was reached; a variant not found in its part list does not make the
            // jump fail.
            return true;
        });
}

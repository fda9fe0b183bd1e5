// The part and variant datasets of the parts tab: open, scroll, new record,
// checks before a post, the delete with its cascade, and the text getters.
#include "parts/PartsPage.h"
#include "parts/PartsFollow.h"
#include "parts/CasePage.h"
#include "parts/TypTab.h"
#include "parts/fTecDataShowInline.h"

#include "db/Navigate.h"
#include "db/AppEvents.h"
#include "db/PageServices.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/AppEvents.h"
#include "db/PageServices.h"
#include "db/DBKinds.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

// Gives 0 when no part is shown: dataset closed, or empty and not inserting. The insert case is
// let through because the first part of an empty list already has field values before it is
// posted. Callers treat values below 1 as "no part".
qint64 TPartsPage::PartID() const
{
    if (!qBauteil->Active() || (qBauteil->IsEmpty() && qBauteil->State() != dsInsert)) return 0;
    return qBauteil->FieldByName(QStringLiteral("ID"))->AsLargeInt();
}

qint64 TPartsPage::VariantID() const
{
    if (!qBVari->Active() || (qBVari->IsEmpty() && qBVari->State() != dsInsert)) return 0;
    return qBVari->FieldByName(QStringLiteral("ID"))->AsLargeInt();
}

// Tells whether the open variant rows were loaded for the part now shown. It compares the query
// parameter with the part's ID, because qBauteilAfterScroll may leave the old variants open. A
// part being inserted counts as 0 here, unlike in PartID, so the answer is then false.
bool TPartsPage::VariantsFollowPart() const
{
    if (!qBVari->Active()) return false;
    const qint64 part = qBauteil->Active() && !qBauteil->IsEmpty() && qBauteil->State() != dsInsert
                            ? qBauteil->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
    return part > 0 && qBVari->ParamByName(QStringLiteral("BauteilID"))->Value().toLongLong() == part;
}

// Null when the service is not registered, so callers have to test the pointer before they close
// or refresh the list.
TDataSet* TPartsPage::StockList() const
{
    const auto& list = PageServices().PartStock.StockList;
    return list ? list() : nullptr;
}

TDataSet* TPartsPage::JournalList() const
{
    const auto& list = PageServices().PartStock.JournalList;
    return list ? list() : nullptr;
}

// A missing service is reported only inside the main window; elsewhere the call does nothing.
// CheckPostBauteil relies on that, as it calls this without asking first.
void TPartsPage::SaveStockRow() const
{
    if (const auto& save = PageServices().PartStock.SaveStockRow) save();
    else if (inMain_) ReportMissingService(QStringLiteral("PartStock"), QStringLiteral("SaveStockRow"));
}

void TPartsPage::OpenJournal() const
{
    if (const auto& open = PageServices().PartStock.OpenJournal) open();
    else ReportMissingService(QStringLiteral("PartStock"), QStringLiteral("OpenJournal"));
}

// Receivers get 0 for a part or variant that is not there, so this may also be sent when the
// variant list is empty.
void TPartsPage::EmitCurrentVariant()
{
    emit AppEvents().CurrentVariantChanged(PartID(), VariantID());
}

// True while the part's own sub page is in front in the main window. qBauteilAfterScroll uses it
// to put off loading the variants. Outside the main window it is false, so there they load with
// each scroll.
bool TPartsPage::PartsTabShowsPartPage() const
{
    return inMain_ && MainTabShown(QStringLiteral("tabBauteil")) && pgBauteil &&
           pgBauteil->currentWidget() == tabBBauteil;
}

void TPartsPage::ClearTextCaches()
{
    VariantTextCache.Clear();
    VariantNameCache.Clear();
    PartNameCache.Clear();
}

// Changes the type of the current part and leaves the record in edit mode; the caller or the user
// posts it. An ID of 0 or less, read-only mode and a closed dataset are ignored.
void TPartsPage::SetBauteilTyp(qint64 typId)
{
    if (!qBauteil->Active() || typId <= 0 || ReadOnlyMode()) return;
    // An empty list passes only while a new part is being entered; otherwise there is no row to
    // write the type to.
    if (qBauteil->IsEmpty() && !qBauteil->IsEditing()) return;
    TField* typ = qBauteil->FieldByName(QStringLiteral("tree_typ_ID"));
    // The same type again must not put the record into edit mode, or the user would be left with a
    // change to save that changes nothing.
    if (!typ->IsNull() && typ->AsLargeInt() == typId) return;
    if (!qBauteil->IsEditing()) qBauteil->Edit();
    // The field is normally locked against typing. It is opened for this one write and locked
    // again at once.
    typ->SetReadOnly(false);
    typ->SetAsInteger(typId);
    typ->SetReadOnly(true);
}

// Opens through the filter handler, so the first list follows the same path as a filter chosen by
// the user. An open list is left as it is.
void TPartsPage::OpenPartList()
{
    if (qBauteil->Active() || !Db() || !Db()->Connected()) return;
    spFilterBauteilClick(nullptr);
}

// Saves pending work in the order stock row, part, variant. The part goes before the variant
// because a variant without a part ID takes it from the current part in qBVariBeforePost. A post
// that aborts by exception stops the steps after it. With skipPart an open edit of the part stays
// open.
void TPartsPage::CheckPostBauteil(bool skipPart)
{
    SaveStockRow();
    if (!skipPart && qBauteil->IsEditing()) qBauteil->Post();
    if (qBVari->IsEditing()) qBVari->Post();
}

// Stops a delete while the part or variant is still in use: it shows where and then aborts by
// exception, so the caller's later lines do not run. A variantId of 0 asks about the whole part.
// It must be called before anything is written.
void TPartsPage::qBauteilTestDelete(qint64 partId, qint64 variantId)
{
    TRACE(QStringLiteral("qBauteilTestDelete"));
    TUseCaptions captions;
    if (inMain_) {
        auto caption = [this](const char* tab, QString& out) {
            QWidget* w = MainTabSheet(QLatin1String(tab));
            // QTabWidget keeps its pages in an inner stacked widget, so the tab widget is the
            // sheet's grandparent. If a step on the way fails, the caption keeps its preset value.
            auto* pg = w ? qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr) : nullptr;
            if (pg && pg->indexOf(w) >= 0) out = pg->tabText(pg->indexOf(w));
        };
        caption("tabPProjekt", captions.Projects);
        caption("tabPGeraet", captions.Devices);
        caption("tabPEinzelgeraet", captions.Singles);
    }
    const QString detail = BauteilUseDetail(Db(), partId, variantId, captions);
    if (detail.isEmpty()) return;
    MessageDlg(LangConstRaw(8), LangConstText(158) + QStringLiteral("\r\n") + detail, mtError, mbOK);
    ErrMsgClear();
    Abort();
}

// ---- sub page rules -------------------------------------------------------------

void TPartsPage::ApplySubPageRules(bool withStockRule, bool readFirstVariant)
{
    // Two rules decide which sub pages show. Packages, orders, projects and movements need a saved
    // or numbered part (ID above 0). Stock and suppliers also need a variant whose Art is not 1;
    // that second rule runs only with withStockRule.
    if (!pgBauteil) return;
    const qint64 id = PartID();
    // Go to the part page before the other tabs are hidden, so that the current tab is not one of
    // those about to vanish.
    if (id < 1 && tabBBauteil) pgBauteil->setCurrentWidget(tabBBauteil);
    for (QWidget* t : {tabBGehause, tabBBestell, tabBProjekt, tabBBeweg})
        if (t) pgBauteil->setTabVisible(pgBauteil->indexOf(t), id > 0);
    if (!withStockRule) return;
    bool stock = id >= 1;
    if (stock) {
        // The open variants may still belong to the part shown before. Example: part 7 is current,
        // the variants are those of part 5, so onPart is false. With readFirstVariant the query
        // below then reads Art of part 7's lowest variant ID: 0 shows the stock tabs, 1 or no row
        // hides them. Without readFirstVariant the open rows decide and no query is run.
        const bool onPart = qBVari->Active() && qBVari->ParamByName(QStringLiteral("BauteilID"))->Value().toLongLong() == id;
        if (onPart || !readFirstVariant) {
            stock = qBVari->Active() && !qBVari->IsEmpty() &&
                    qBVari->FieldByName(QStringLiteral("Art"))->AsInteger() != 1;
        } else {
            auto q = CreateROQuery(Db());
            q->SQL.SetText(QStringLiteral("SELECT Art FROM bauteilvariante WHERE Bauteil_ID = :ID ORDER BY ID"));
            q->ParamByName(QStringLiteral("ID"))->SetValue(id);
            q->Open();
            stock = !q->IsEmpty() && q->Fields(0)->AsInteger() != 1;
        }
    }
    for (QWidget* t : {tabBKiste, tabBLief})
        if (t) pgBauteil->setTabVisible(pgBauteil->indexOf(t), stock);
}

namespace {
// Keeps qBVTyp on the type of the current part. It re-reads only when the type ID differs from the
// one loaded, so scrolling through parts of one type costs no query.
void SyncTypeNode(TZReadOnlyQuery* qBVTyp, qint64 typId)
{
    if (qBVTyp->Active() && qBVTyp->ParamByName(QStringLiteral("ID"))->Value().toLongLong() == typId) return;
    qBVTyp->Close();
    qBVTyp->ParamByName(QStringLiteral("ID"))->SetValue(typId);
    qBVTyp->Open();
}
}  // namespace

// ---- qBauteil ------------------------------------------------------------------

void TPartsPage::qBauteilAfterOpen(TDataSet*)
{
    // Read-only mode and a read-only dataset have the same effect: new, copy and delete stay
    // disabled, while print remains usable.
    const bool ro = qBauteil->ReadOnly() || ReadOnlyMode();
    // The toolbar buttons are created together as far as this test goes: spBSave stands for the
    // whole group.
    if (spBSave) {
        spBSave->setEnabled(false);
        spBNew->setEnabled(!ro);
        spBCopy->setEnabled(!ro);
        spBDelete->setEnabled(!ro && !qBauteil->IsEmpty());
        spBPrint->setEnabled(true);
    }
    if (PartID() > 0) {
        if (cboCase && cboCase->count() > 0) cboCase->setCurrentIndex(0);
    }
    // First pass without the stock rule, since that rule looks at the variants and these may not
    // be loaded yet. The second pass follows once they are.
    ApplySubPageRules(false, false);
    // qBVariAfterOpen stores in Tag the part the variants were read for. A mismatch forces the
    // load; the null sender matters, because with a sender the scroll handler may skip the
    // variants while the part page is in front.
    if (!qBVari->Active() || qBVari->Tag != PartID()) qBauteilAfterScroll(nullptr);
    ApplySubPageRules(true, true);
    dsBauteilDataChange(nullptr);
}

// The detail datasets go first, so none of them keeps showing rows of a part that is no longer
// there. The list can contain null entries, as the sheets come from services.
void TPartsPage::qBauteilBeforeClose(TDataSet* ds)
{
    qryBeforeClose(ds);
    for (TDataSet* d : std::initializer_list<TDataSet*>{qBVari.get(), StockList(), SheetList(PageServices().PartSuppliers),
                                                        qBVTyp.get()})
        if (d) d->Close();
}

void TPartsPage::qBauteilAfterClose(TDataSet*)
{
    for (QToolButton* b : {spBAbort, spBSave, spBNew, spBCopy, spBDelete, spBPrint, spBauteilTyp, spHandbuch, btnBestellBauteil1})
        if (b) b->setEnabled(false);
    for (TDataSet* d : std::initializer_list<TDataSet*>{qBVari.get(), StockList(), SheetList(PageServices().PartSuppliers)})
        if (d) d->Close();
}

// Makes the type node and the variants follow the current part. A null sender means "load in any
// case"; a real scroll loads the variants only if the part page is not the one in front. The type
// node is synchronised before that early return, because new variants take their defaults from it.
void TPartsPage::qBauteilAfterScroll(TDataSet* sender)
{
    if (!qBauteil->Active()) return;
    SyncTypeNode(qBVTyp.get(), qBauteil->FieldByName(QStringLiteral("tree_typ_ID"))->AsLargeInt());
    // The variants are not on screen: changing the sub page loads them.
    if (sender && PartsTabShowsPartPage()) return;
    qBVari->Close();
    // PartID gives 0 when no part is shown, so the variants are then asked for part 0 and not for
    // the last part.
    qBVari->ParamByName(QStringLiteral("BauteilID"))->SetValue(PartID());
    qBVari->Open();
}

// Fills the calculated type column. Without the TypPathText callback the bare ID is shown, and a
// type of 0 gives an empty text.
void TPartsPage::qBauteilCalcFields(TDataSet*)
{
    const qint64 typId = qBauteil->FieldByName(QStringLiteral("tree_typ_ID"))->AsLargeInt();
    QString text;
    if (TypPathText) text = TypPathText(typId);
    else if (typId > 0) text = QString::number(typId);
    qBauteil->FieldByName(QStringLiteral("tree_typ"))->SetAsString(text);
}

void TPartsPage::qBauteilAfterEdit(TDataSet*)
{
    if (spBAbort) spBAbort->setEnabled(true);
    if (spBSave) spBSave->setEnabled(true);
    // Starting an edit changes no variant, so the open variant rows are good enough for the stock
    // rule and the extra query is avoided.
    ApplySubPageRules(true, false);
}

// Presets the type of a new part from the node selected in the type tree. If there is no usable
// node the type stays 0, which qBauteilBeforePost refuses, so the user has to choose one before
// saving.
void TPartsPage::qBauteilNewRecord(TDataSet*)
{
    PartTypeBeforeEdit = 0;
    TField* typ = qBauteil->FieldByName(QStringLiteral("tree_typ_ID"));
    typ->SetReadOnly(false);
    typ->SetAsInteger(0);
    if (tvBTyp) {
        int nodes = 0;
        for (QTreeWidgetItemIterator it(tvBTyp); *it; ++it) ++nodes;
        // A tree with a single node gives no preset, even if that node is selected.
        if (nodes > 1 && tvBTyp->currentItem()) {
            const qint64 id = tvBTyp->currentItem()->data(0, Qt::UserRole).toLongLong();
            if (id != 0) typ->SetAsInteger(id);
        }
    }
    typ->SetReadOnly(true);
    if (pgBauteil && tabBBauteil) pgBauteil->setCurrentWidget(tabBBauteil);
    // The focus moves to the name only if it was in the quick search; text typed next would
    // otherwise go into the search field. In other cases the focus is left where it is.
    if (edSchnellsuche && edSchnellsuche->hasFocus() && AppContext().SetFocusLater) AppContext().SetFocusLater(dbedBautBez);
}

// Checks a part before it is written: a type of at least 1, a name, and for a new part a name not
// used yet. A failed check brings the field into view, shows a message and aborts, which keeps the
// record in edit mode.
void TPartsPage::qBauteilBeforePost(TDataSet* ds)
{
    TRACE(QStringLiteral("qBauteilBeforePost"));
    ClearTextCaches();
    if (ClearSupplierTextCache) ClearSupplierTextCache();
    qryBeforePost(ds);
    const QString lib = qBauteil->FieldByName(QStringLiteral("Library"))->AsString();
    // A library name typed by hand joins the choices at position 1, after the first entry, or at 0
    // in an empty list: with 5 entries qMin(1, 5) gives 1, with none it gives 0.
    if (cboBauteilLib && !lib.isEmpty() && cboBauteilLib->findText(lib) < 0)
        cboBauteilLib->insertItem(qMin(1, cboBauteilLib->count()), lib);
    auto showPart = [this](QWidget* focus) {
        if (inMain_) ShowTabSheet(tabBauteil);
        if (pgBauteil && tabBBauteil) pgBauteil->setCurrentWidget(tabBBauteil);
        if (AppContext().SetFocusLater) AppContext().SetFocusLater(focus);
    };
    if (qBauteil->FieldByName(QStringLiteral("tree_typ_ID"))->AsLargeInt() < 1) {
        showPart(dbedTyp);
        ShowMessage(LangConstText(85));
        ErrMsgClear();
        Abort();
    }
    const QString name = qBauteil->FieldByName(QStringLiteral("Bezeichnung"))->AsString();
    if (name.isEmpty()) {
        showPart(dbedBautBez);
        ShowMessage(LangConstText(24));
        ErrMsgClear();
        Abort();
    }
    // Changes to an existing part end here, so the question about equal names is asked for new
    // parts only. Tag 0 tells qBauteilAfterPost that the row need not be read again.
    if (qBauteil->State() != dsInsert) {
        qBauteil->Tag = 0;
        return;
    }
    // The exact name, not a pattern: "_" and "%" are common in part names.
    if (const qint64 existing = BauteilNameExists(Db(), name)) {
        // Yes drops the new part and goes to the existing one. No carries on, and the part is
        // saved with the same name.
        if (MessageDlg(LangConstRaw(25), LangConstText(26), mtWarning, mbYesNo) == mrYes) {
            // The handler is taken off for this one Cancel so that it does not run in the middle
            // of a post, and put back directly afterwards.
            const auto beforeCancel = qBauteil->BeforeCancel;
            qBauteil->BeforeCancel = nullptr;
            qBauteil->Cancel();
            qBauteil->BeforeCancel = beforeCancel;
            // The existing part may be hidden by the present filter; without lifting it Locate
            // might not find the row.
            UnfilterBauteil();
            qBauteil->Locate(QStringLiteral("ID"), existing);
            ErrMsgClear();
            // The new record is gone by now, so the post that is still running has to be ended
            // here.
            Abort();
        }
    }
    // Marks the post as an insert; qBauteilAfterPost reads the row again and clears the mark.
    qBauteil->Tag = 1;
}

void TPartsPage::qBauteilAfterPost(TDataSet*)
{
    if (spBAbort) {
        spBAbort->setEnabled(false);
        spBSave->setEnabled(false);
        spBDelete->setEnabled(!qBauteil->ReadOnly() && !ReadOnlyMode() && !qBauteil->IsEmpty());
    }
    // The part may have just been inserted or the variants may still be those of another part, so
    // the rule may ask the database here.
    ApplySubPageRules(true, true);
    if (RefreshTyp) RefreshTyp();
    if (qBauteil->Tag == 1) {
        // Cleared before the re-read, so the mark is gone even if RefreshCurrentRow fails.
        qBauteil->Tag = 0;
        qBauteil->RefreshCurrentRow();
    }
}

// Deletes the part together with what hangs on it. The check for use runs first and leaves by
// exception, so a part still in use is neither asked about nor touched.
void TPartsPage::qBauteilBeforeDelete(TDataSet* ds)
{
    TRACE(QStringLiteral("qBauteilBeforeDelete"));
    const qint64 id = qBauteil->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    qBauteilTestDelete(id, 0);
    // The question comes before any write; then pictures, cascade and the row
    // itself go in one transaction.
    TTransactionGuard tx(Db());
    qryBeforeDelete(ds);
    // A half-entered variant is dropped, since its part is about to go and it must not be posted
    // when qBVari is closed below.
    if (qBVari->IsEditing()) qBVari->Cancel();
    BauteilDeleteCascade(Db(), id);
    auto q = CreateQuery(Db());
    q->SQL.SetText(QStringLiteral("DELETE FROM bauteil WHERE ID = :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(id);
    q->ExecSQL();
    tx.Commit();
    // Only after the commit: from here on the cached names would belong to a part that no longer
    // exists.
    ClearTextCaches();
    const TPageServices& sheets = PageServices();
    for (TDataSet* d : std::initializer_list<TDataSet*>{qBVari.get(), StockList(), SheetList(sheets.PartSuppliers),
                                                        SheetList(sheets.PartOrders), SheetList(sheets.PartProjects), JournalList()})
        if (d) d->Close();
}

// ---- qBVari -------------------------------------------------------------------

void TPartsPage::qBVariBeforeOpen(TDataSet* ds)
{
    // A negative GroupByAdaptedFor means the SQL has not been looked at yet. The GROUP BY lines
    // are adapted once, at the first open, and both the select and the refresh statement are
    // changed so that a single re-read row matches the list.
    if (GroupByAdaptedFor < 0) {
        GroupByAdaptedFor = Kind();
        if (BVariNeedsAdapting(GroupByAdaptedFor)) {
            QStringList lines = qBVari->SQL.Text().split(QLatin1Char('\n'));
            AdaptBVariGroupBy(lines, GroupByAdaptedFor);
            qBVari->SQL.SetText(lines.join(QLatin1Char('\n')));
            QStringList refresh = uBVari->RefreshSQL.Text().split(QLatin1Char('\n'));
            AdaptBVariGroupBy(refresh, GroupByAdaptedFor);
            uBVari->RefreshSQL.SetText(refresh.join(QLatin1Char('\n')));
        }
    }
    // Set at each open, so a plain Close and Open is enough to move the variants to the current
    // part. qBVariAfterPost depends on this.
    qBVari->ParamByName(QStringLiteral("BauteilID"))->SetValue(PartID());
    qryBeforeOpen(ds);
}

void TPartsPage::qBVariAfterOpen(TDataSet*)
{
    // Remembers which part these rows belong to; qBauteilAfterOpen compares it to avoid a second
    // load.
    qBVari->Tag = int(PartID());
    slLagerCasePart = -1;  // the variant texts are read again when next asked for
    const bool ro = qBVari->ReadOnly() || ReadOnlyMode();
    if (spBSave1) {
        spBSave1->setEnabled(false);
        // Without a part (a filter that shows none) there is nothing to add a variant to.
        spBNew1->setEnabled(!ro && PartID() > 0);
        spBCopy1->setEnabled(!ro && !qBVari->IsEmpty());
        spBDelete1->setEnabled(!ro && !qBVari->IsEmpty());
        spBPrint1->setEnabled(!qBVari->IsEmpty());
    }
    // Stock and suppliers only for a variant that keeps stock (kind 1 is work time).
    if (pgBauteil && tabBKiste) {
        const bool show = PartID() > 0 && !qBVari->IsEmpty() && qBVari->FieldByName(QStringLiteral("Art"))->AsInteger() != 1;
        pgBauteil->setTabVisible(pgBauteil->indexOf(tabBKiste), show);
        pgBauteil->setTabVisible(pgBauteil->indexOf(tabBLief), show);
    }
}

void TPartsPage::qBVariAfterClose(TDataSet*)
{
    for (QToolButton* b : {spBAbort1, spBSave1, spBNew1, spBCopy1, spBDelete1, spBPrint1, spBLBarFormat, spHandbuch1,
                           btnBestellBauteil2, btnBestellBauteil8})
        if (b) b->setEnabled(false);
    if (frmTecDataBVari) frmTecDataBVari->UpdateTecData(true, 0);
}

// Runs for each change of the current variant. The others are told first, then the stock and
// supplier tabs are shown or hidden for this row. A row whose ID is still 0 counts as having no
// stock.
void TPartsPage::qBVariAfterScroll(TDataSet*)
{
    const qint64 vid = VariantID();
    EmitCurrentVariant();  // the stock rows and the supplier rows follow the variant
    if (pgBauteil && tabBKiste) {
        const bool stock = qBVari->Active() && !qBVari->IsEmpty() && vid > 0 &&
                           qBVari->FieldByName(QStringLiteral("Art"))->AsInteger() != 1;
        pgBauteil->setTabVisible(pgBauteil->indexOf(tabBKiste), stock);
        pgBauteil->setTabVisible(pgBauteil->indexOf(tabBLief), stock);
    }
}

void TPartsPage::qBVariNewRecord(TDataSet*)
{
    // Writes a preset into a field that may be locked, and gives the field back the lock state it
    // had before.
    auto set = [this](const char* name, const QVariant& v) {
        TField* f = qBVari->FieldByName(QLatin1String(name));
        const bool ro = f->ReadOnly();
        f->SetReadOnly(false);
        f->SetValue(v);
        f->SetReadOnly(ro);
    };
    set("Bauteil_ID", PartID());
    // Locked after the preset, so a variant cannot be moved to another part by typing in this
    // field.
    qBVari->FieldByName(QStringLiteral("Bauteil_ID"))->SetReadOnly(true);
    set("Status", 0);
    set("SMD", 0);
    set("Art", 0);
    // A new variant had no package before; a value left from an earlier edit would mislead the
    // comparison in qBVariAfterPost.
    VariantCaseBeforeEdit = 0;
    const qint64 typId = qBauteil->Active() ? qBauteil->FieldByName(QStringLiteral("tree_typ_ID"))->AsLargeInt() : 0;
    // The defaults are taken only if the loaded type node is really that of the current part. A
    // default that is null leaves the field as it is.
    if (qBVTyp->Active() && !qBVTyp->IsEmpty() && qBVTyp->FieldByName(QStringLiteral("ID"))->AsLargeInt() == typId) {
        if (TField* lib = qBVTyp->FieldByName(QStringLiteral("VLibrary")); !lib->IsNull()) set("Library", lib->Value());
        if (TField* kurz = qBVTyp->FieldByName(QStringLiteral("VBezKurz")); !kurz->IsNull()) set("BezKurz", kurz->Value());
    }
}

// A part name does not depend on its variants, so PartNameCache is kept and only the variant texts
// and the supplier texts are dropped.
void TPartsPage::qBVariBeforePost(TDataSet* ds)
{
    TRACE(QStringLiteral("qBVariBeforePost"));
    VariantTextCache.Clear();
    VariantNameCache.Clear();
    if (ClearSupplierTextCache) ClearSupplierTextCache();
    qryBeforePost(ds);
    TField* part = qBVari->FieldByName(QStringLiteral("Bauteil_ID"));
    // Last chance to link a variant that has no part yet: it gets the current one.
    // CheckPostBauteil posts the part before the variant for this reason.
    if (part->AsLargeInt() < 1) {
        part->SetReadOnly(false);
        part->SetAsInteger(PartID());
        part->SetReadOnly(true);
    }
    const QString lib = qBVari->FieldByName(QStringLiteral("Library"))->AsString();
    if (cboBLagerLib && !lib.isEmpty() && cboBLagerLib->findText(lib) < 0) {
        cboBLagerLib->insertItem(qMin(1, cboBLagerLib->count()), lib);
        if (TypTab && TypTab->cboTypLib && TypTab->cboTypLib->findText(lib) < 0)
            TypTab->cboTypLib->insertItem(qMin(1, TypTab->cboTypLib->count()), lib);
    }
}

void TPartsPage::qBVariAfterPost(TDataSet*)
{
    slLagerCasePart = -1;
    // The posted variant now belongs to another part than the one shown. Reopening reads the list
    // for the current part, because qBVariBeforeOpen sets the parameter anew.
    if (qBVari->Active() && !qBVari->IsEmpty() &&
        qBVari->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt() != PartID()) {
        qBVari->Close();
        qBVari->Open();
    }
    if (spBAbort1) {
        spBAbort1->setEnabled(false);
        spBSave1->setEnabled(false);
        spBDelete1->setEnabled(!qBVari->ReadOnly() && !ReadOnlyMode() && qBVari->Active() && !qBVari->IsEmpty());
    }
    if (pgBauteil && tabBLief) {
        const bool show = PartID() > 0 && qBVari->Active() && !qBVari->IsEmpty() &&
                          qBVari->FieldByName(QStringLiteral("Art"))->AsInteger() != 1;
        pgBauteil->setTabVisible(pgBauteil->indexOf(tabBLief), show);
        pgBauteil->setTabVisible(pgBauteil->indexOf(tabBKiste), show);
    }
    // The packages tab lists the variants of its package: a variant that came or went there shows at once.
    if (CasePage && CasePage->qGehauseB.Active() && qBVari->Active() && !qBVari->IsEmpty()) {
        // The list is refreshed if its package is the variant's new or former one. Example:
        // package 12 is shown and the variant went from 12 to 30, so it matches the former one and
        // the line disappears; with package 5 shown nothing is read. The test for above 0 keeps
        // "no package" on both sides from matching.
        const qint64 shown = CasePage->GehauseShownID;
        const qint64 now = qBVari->FieldByName(QStringLiteral("Gehause_ID"))->AsLargeInt();
        if (shown > 0 && (shown == now || shown == VariantCaseBeforeEdit)) RefreshQuery(&CasePage->qGehauseB);
    }
    // Reset only after the comparison above has used it.
    VariantCaseBeforeEdit = 0;
    if (RefreshTyp) RefreshTyp();
}

// Deletes a variant with its movements, stock rows and supplier rows in one transaction.
// SkipVariantDeleteQuestion holds for one delete: it leaves out qryBeforeDelete, so the picture is
// removed here instead, and the flag is then cleared.
void TPartsPage::qBVariBeforeDelete(TDataSet* ds)
{
    TRACE(QStringLiteral("qBVariBeforeDelete"));
    const qint64 id = qBVari->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    qBauteilTestDelete(qBVari->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt(), id);
    if (!SkipVariantDeleteQuestion) qryBeforeDelete(ds);  // asks before anything is written
    TTransactionGuard tx(Db());
    if (SkipVariantDeleteQuestion) {
        qryDeleteFoto(ds);
        SkipVariantDeleteQuestion = false;
    }
    auto q = CreateQuery(Db());
    // Orders survive the delete and only lose their link to the stock row. This must come before
    // the loop, because the subselect finds the stock rows through the variant and they are gone
    // afterwards.
    q->SQL.SetText(QStringLiteral("UPDATE bestellen SET BauteilKiste_ID = NULL WHERE BauteilKiste_ID IN "
                                  "(SELECT ID FROM bauteilkiste WHERE BauteilVariante_ID = :ID)"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(id);
    q->ExecSQL();
    for (const char* t : {"bauteilbewegung", "bauteilkiste", "bauteiladr"})
        qryDeleteSub(QLatin1String(t), QStringLiteral("BauteilVariante_ID"), id);
    qryBeforeDeleteSetNull(QStringLiteral("BauteilVariante_ID"), id);
    q->SQL.SetText(QStringLiteral("DELETE FROM bauteilvariante WHERE ID = :ID"));
    // The query object was given a new statement, so its parameter is set again.
    q->ParamByName(QStringLiteral("ID"))->SetValue(id);
    q->ExecSQL();
    tx.Commit();
}

void RefreshUsersOfPart()
{
    // The lists that named the deleted part or variant show them no more.
    static const char* const lists[] = {"qBestell", "qProjekt", "qPPos", "qPVers", "qPDoku", "qPKostPos",
                                        "qPGeraet", "qPGPos", "qPGVers", "qPGDoku", "qPGKostPos", "qPEinzel"};
    // Runs inside the delete's transaction: a list that re-reads itself later (its refresh
    // aborts) or fails to re-read must not undo a delete the user confirmed.
    for (const char* n : lists) {
        TZAbstractQuery* q = AppContext().Query(QLatin1String(n));
        // A list being edited is skipped, as a refresh would get in the way of the user's unsaved
        // entry. Lists that are missing or closed need nothing.
        if (!q || !q->Active() || q->IsEditing()) continue;
        try {
            RefreshQuery(q);
        } catch (const EAbort&) {
        } catch (const std::exception& ex) {
            ErrMsgLog(QStringLiteral("W: %1: %2").arg(QLatin1String(n), QString::fromUtf8(ex.what())), 0, clLogWarning);
        }
    }
}

// Part names stay cached because the part itself still exists. The cached variant texts go before
// the lists are read again, so that the lists cannot show old ones.
void TPartsPage::qBVariAfterDelete(TDataSet* ds)
{
    slLagerCasePart = -1;
    VariantTextCache.Clear();
    VariantNameCache.Clear();
    RefreshUsersOfPart();
    // The stock and supplier rows follow the next variant with its scroll; the part's lists lose the variant's lines.
    for (TDataSet* d : {SheetList(PageServices().PartOrders), SheetList(PageServices().PartProjects)})
        if (d && d->Active()) RefreshQuery(d);
    // The buttons and tabs depend on the row that is current now, just as after a post, so the
    // same handler brings them up to date.
    qBVariAfterPost(ds);
}

// ---- text getters ----------------------------------------------------------------

void TPartsPage::qBauteil_IDGetText(TField* field, QString& text, bool)
{
    // Shows the part's name in place of its ID. Sources are asked from cheap to special: the cache
    // filled in one go at first use, then a filled combo box, then the current part. What is found
    // is added to the cache, so the next row with this ID needs no search.
    text.clear();
    const qint64 id = field->IsNull() ? 0 : field->AsLargeInt();
    if (id == 0) return;
    if (!PartNameCache.Filled()) FillPartNameCache(Db(), PartNameCache, OrderArchiveShown && OrderArchiveShown());
    if (!PartNameCache.Contains(id) && id > 0) {
        for (const char* combo : {"cboBestellBauteil", "cboProjektBauteil"}) {
            auto* c = inMain_ && AppContext().MainWindow ? AppContext().MainWindow->findChild<QComboBox*>(QLatin1String(combo)) : nullptr;
            if (!c || c->count() == 0) continue;
            const int i = c->findData(id);
            if (i >= 0) PartNameCache.Add(id, c->itemText(i));
            // The first combo box that has entries settles it, whether or not it knows the ID; the
            // second is asked only if the first is missing or empty.
            break;
        }
        // Covers a part that is on screen but in neither the cache nor the combo box.
        if (!PartNameCache.Contains(id) && id == PartID())
            PartNameCache.Add(id, qBauteil->FieldByName(QStringLiteral("Bezeichnung"))->AsString());
    }
    text = PartNameCache.Text(id);
}

void TPartsPage::qBauteilVariante_IDGetText(TField* field, QString& text, bool)
{
    text.clear();
    const qint64 id = field->IsNull() ? 0 : field->AsLargeInt();
    if (id == 0) return;
    // Texts are loaded one variant at a time, when first shown. AddVariantTexts fills the cache it
    // is given; the null pointer leaves the other one alone.
    if (!VariantTextCache.Contains(id)) AddVariantTexts(Db(), id, &VariantTextCache, nullptr);
    text = VariantTextCache.Text(id);
}

void TPartsPage::qBauteilVariante_ID2GetText(TField* field, QString& text, bool)
{
    text.clear();
    const qint64 id = field->IsNull() ? 0 : field->AsLargeInt();
    if (id == 0) return;
    if (!VariantNameCache.Contains(id)) AddVariantTexts(Db(), id, nullptr, &VariantNameCache);
    text = VariantNameCache.Text(id);
}

// Serves several datasets, so it works on the field's own dataset and looks for the stock quantity
// there: LagerMenge in qBestell, Menge elsewhere, LMenge if that is missing. With none of them the
// cell stays empty.
void TPartsPage::qBVariProjSumGetText(TField* field, QString& text, bool)
{
    text.clear();
    if (field->IsNull()) return;
    TDataSet* ds = field->DataSet();
    TField* stock = ds->FindField(ds->Name == QLatin1String("qBestell") ? QStringLiteral("LagerMenge") : QStringLiteral("Menge"));
    if (!stock) stock = ds->FindField(QStringLiteral("LMenge"));
    if (!stock) return;
    TField* art = ds->FindField(QStringLiteral("Art"));
    // Art 1 is passed on as a flag of its own; a dataset without an Art field counts as not being
    // of that kind.
    text = BVariProjSumText(field->Value(), stock->Value(), art && art->AsInteger() == 1, LangConstRaw(107));
}

// How the project and device pages are reached from the others: their jumps
// (project, device and their positions) and what they offer through
// PageServices() (the scanner's positions, the owner page of the sheets other
// features put on them).
#include "projects/ProjPage.h"
#include "projects/ProjPage_Lager.h"

#include "db/AppContext.h"
#include "db/Navigate.h"
#include "db/PageServices.h"
#include "db/QueryFactory.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Makes one page reachable from outside: it registers the page's two jumps with the navigator and
// fills two service records with callbacks. InstallOwnerPage is the entry and does both, once per
// page. Each jump first resolves its key to an owner, may pass it on to the page of the other
// kind, and reports success only after the wanted record is really current. A position's owner is
// looked up in the table when the jump does not bring it, and 0 for an unknown position ends the
// jump. The callbacks hold the page pointer and read its state when called, so they answer for the
// record current at that moment.
qint64 ProjJumpPosOwner(qint64 pos)
{
    auto r = CreateROQuery(AppContext().DB);
    r->SQL.SetText(QStringLiteral("SELECT Projekt_ID FROM projektpos WHERE ID=:ID"));
    r->ParamByName(QStringLiteral("ID"))->SetValue(pos);
    r->Open();
    return r->IsEmpty() ? 0 : r->Fields(0)->AsLargeInt();
}

// Tells whether a jump has arrived: moving to a key can leave another row current, for instance
// when the list does not hold the wanted one.
bool ProjJumpOnKey(TDataSet* d, qint64 id)
{
    return d->Active() && !d->IsEmpty() && d->FieldByName(QStringLiteral("ID"))->AsLargeInt() == id;
}

}  // namespace

// The page of its kind shows the owner (project or device) and its overview; a
// key of the other kind goes to the other page.
static bool ProjJumpShowOwner(TProjPage* page, QTabWidget* pgProjMain, QWidget* tabProjekt, qint64 id)
{
    const auto [target, typ] = ProjektLiveOwner(id);
    // A negative kind means that the key has no owner to show. From here on the resolved target
    // counts, not the id passed in, since the two may differ.
    if (typ < 0) return false;
    if (typ != page->Twin.Typ) return Navigator().Go(typ == 1 ? TNavTarget::Device : TNavTarget::Project, target);
    ShowTabSheet(tabProjekt);
    pgProjMain->setCurrentWidget(page->ownerTab);
    page->Goto(target);
    // Checked before centring and recalculating, so that neither runs on a wrong record.
    if (!ProjJumpOnKey(page->List->q.get(), target)) return false;
    AppContext().CentreRecord(page->List->q.get());
    AppContext().FormNeuberechnung();
    return true;
}

// What the scanner does on the positions of the page.
static void OfferPositions(TProjPage* page, TPositionsService& offer)
{
    offer.Owner = page;
    offer.CurrentOwner = [page] { return page->List->ID(); };
    offer.ShowDone = [page] {
        // Collects whether anything changes, so that the positions are filtered at most once. If
        // the status filter is already on, 5 and 6 are unchecked and no variant filter is set,
        // nothing is reread.
        bool refilter = !page->spFilterStatus->isChecked();
        for (QAction* a : page->statItems) {
            const int st = a->data().toInt();
            if ((st == 5 || st == 6) && a->isChecked()) {
                a->setChecked(false);
                refilter = true;
            }
        }
        page->spFilterStatus->setChecked(true);
        if (refilter || page->spFilterGeh->isChecked()) {
            page->spFilterGeh->setChecked(false);
            page->FilterClicked();
        }
    };
    offer.FilterRelated = [page](qint64 variant) {
        page->spFilterGeh->setChecked(true);
        page->Pos->Filter.RelatedVariant = variant;
        page->FilterClicked();
    };
    offer.MarkStock = [page](qint64 variant, qint64& box) -> std::optional<bool> {
        // No value means that the page has no stock sheet, which the caller can tell apart from
        // the true or false of ScanMark.
        if (!page->Lager) return std::nullopt;
        return page->Lager->ScanMark(variant, box);
    };
    offer.SetPosStatus = [page](int status) { page->SetPosStatus(status); };
    offer.BookPosition = [page] {
        // The entry's enabled state is only worked out when the menu opens. Emitting the signal by
        // hand refreshes it without showing the menu; otherwise a state from an earlier position
        // would decide.
        emit page->popPosStatus->aboutToShow();
        if (page->mnPPBuchen->isEnabled()) page->mnPPBuchen->trigger();
    };
    offer.SubPageChange = [page] { page->SubPageChange(); };
}

// What the sheets other features put on the page (history, documents) and the single devices use.
static void OfferOwnerPage(TProjPage* page, TOwnerPageService& offer)
{
    const bool device = page->Twin.Typ == 1;
    offer.Owner = page;
    offer.CurrentOwner = [page] { return GetOwnerID(page->List->q.get()); };
    offer.CurrentName = [page] {
        TDataSet* d = page->List->q.get();
        return d->Active() && !d->IsEmpty() ? d->FieldByName(QStringLiteral("Bezeichnung"))->AsString() : QString();
    };
    offer.CurrentPart = [page](qint64& part, qint64& variant) {
        TDataSet* q = page->List->q.get();
        // Without a record both arguments keep what they held, so the caller must set them
        // beforehand.
        if (!q->Active() || q->IsEmpty()) return;
        part = q->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt();
        variant = q->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt();
    };
    offer.CurrentPosition = [page]() -> qint64 {
        TDataSet* pos = page->Pos->q.get();
        if (!pos->Active() || pos->IsEmpty()) return 0;
        return pos->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    };
    offer.PostRecord = [page] { page->List->q->CheckBrowseMode(); };
    offer.ShowOwnerName = [page](TDataSet* list) { ShowOwnerNameText(list, page->List); };
    offer.ShowOwner = [page](qint64 id) {
        ShowTabSheet(page->ownerTab);
        page->Goto(id);
        // Reports whether the wanted owner is really the current one, not merely that the move was
        // tried.
        return GetOwnerID(page->List->q.get()) == id;
    };
    // Post a pending position, search, and once more with the variant and status filters off.
    offer.ShowPosition = [page](qint64 posId) {
        auto locate = [](TDataSet* list, qint64 id) {
            return id > 0 && list && list->Active() && list->Locate(QStringLiteral("ID"), id);
        };
        TDataSet* pos = page->Pos->q.get();
        // Posted first, because the search moves off the row being edited.
        if (pos->IsEditing()) pos->Post();
        if (!locate(pos, posId)) {
            // The second try drops the variant choice, switches the status filter off and checks
            // every status. If the position is still not found, the sheet does not change, but the
            // filters stay off.
            page->Pos->Filter.Variants.clear();
            if (page->spFilterStatus) page->spFilterStatus->setChecked(false);
            for (QAction* a : page->statItems) a->setChecked(true);
            page->FilterClicked();
            if (!locate(pos, posId)) return;
        }
        page->pgSub->setCurrentWidget(page->posTab);
    };
    offer.ShowCost = [page, device](qint64 costId) {
        TDataSet* kost = AppContext().Query(device ? QStringLiteral("qPGKost") : QStringLiteral("qPKost"));
        // Searches the rows as they are loaded: a closed query or an unknown key leaves the
        // current sheet alone.
        if (costId <= 0 || !kost || !kost->Active() || !kost->Locate(QStringLiteral("ID"), costId)) return;
        if (QWidget* t = MainTabSheet(device ? QStringLiteral("tabPGKost") : QStringLiteral("tabPKost")))
            page->pgSub->setCurrentWidget(t);
    };
    offer.ShowSheet = [page](QWidget* sheet) { page->pgSub->setCurrentWidget(sheet); };
}

void InstallOwnerPage(TProjPage* page, QTabWidget* pgProjMain, QWidget* tabProjekt, QWidget* ownerTab)
{
    // Set before the jumps are registered, since they switch to this tab.
    page->ownerTab = ownerTab;
    // Jumps to a project or device and to their positions from other pages and the console.
    const bool device = page->Twin.Typ == 1;
    Navigator().Register(device ? TNavTarget::Device : TNavTarget::Project, page, [=](const TNavKey& k) {
        if (k.id <= 0 || !ProjJumpShowOwner(page, pgProjMain, tabProjekt, k.id)) return false;
        if (page->overviewTab) page->pgSub->setCurrentWidget(page->overviewTab);
        return true;
    });
    Navigator().Register(device ? TNavTarget::DevicePos : TNavTarget::ProjectPos, page, [=](const TNavKey& k) {
        if (k.id <= 0) return false;
        // The key's second id spares the lookup: with id 812 and id2 40 owner 40 is shown at once,
        // with id2 0 the table is asked for the owner of 812.
        const qint64 owner = k.id2 > 0 ? k.id2 : ProjJumpPosOwner(k.id);
        if (owner <= 0 || !ProjJumpShowOwner(page, pgProjMain, tabProjekt, owner)) return false;
        if (!page->posSheet) return false;
        page->ShowPositions();
        TDataSet* pos = page->Pos->q.get();
        // Opening the owner may already have landed on the position; otherwise it is searched.
        // Unlike ShowPosition, this lifts no filter, so a position that is filtered out makes the
        // jump fail.
        if (!ProjJumpOnKey(pos, k.id) && !(pos->Active() && pos->Locate(QStringLiteral("ID"), k.id))) return false;
        AppContext().CentreRecord(pos);
        return true;
    });
    // Runs only if both the main tab and the inner tab are in front. Two events lead here, the
    // main tab being shown and the inner tab changing, and either may happen while the other tab
    // is not the right one.
    auto shown = [page, pgProjMain, tabProjekt, ownerTab] {
        if (MainTabShown(QStringLiteral("tabProjekt")) && pgProjMain->currentWidget() == ownerTab) page->Shown();
    };
    AppContext().AddPageShown(QStringLiteral("tabProjekt"), shown);
    // The project tree is empty after "Alles Öffnen": no node filters the list.
    if (!device) AppContext().AddNamedHandler(QStringLiteral("qProjektDoOpen"), [page] { page->List->DoOpen(0); });
    // With the page as context object, Qt drops the connection when the page is destroyed.
    QObject::connect(pgProjMain, &QTabWidget::currentChanged, page, [shown](int) { CallGuarded(shown); });
    OfferPositions(page, device ? PageServices().DevicePositions : PageServices().ProjectPositions);
    OfferOwnerPage(page, device ? PageServices().DevicePage : PageServices().ProjectPage);
}

#include "devices/DevicesPage.h"
#include "devices/EinzelPage.h"
#include "devices/uEinzel.h"

#include "db/AppContext.h"
#include "db/Navigate.h"
#include "db/PageServices.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "devices/HistPage.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "projects/ProjPage.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>

namespace {

QString NameOf(TDataSet* d)
{
    return d->Active() && !d->IsEmpty() ? d->FieldByName(QStringLiteral("Bezeichnung"))->AsString() : QString();
}

// "Historien-Eintrag erzeugen" in the position list's pop-up menu.
void AddPosToHist(TProjPage* page, THistPage* hist, const char* menu, const char* item)
{
    auto* pop = page->posTab->findChild<QMenu*>(QLatin1String(menu));
    if (!pop) return;
    QAction* a = pop->addAction(QStringLiteral("Historien-Eintrag erzeugen"));
    a->setObjectName(QLatin1String(item));
    QObject::connect(a, &QAction::triggered, hist, [page, hist] {
        CallGuarded([page, hist] {
            TDataSet* pos = page->Pos->q.get();
            if (!pos->Active() || pos->IsEmpty()) return;
            const qint64 id = pos->FieldByName(QStringLiteral("ID"))->AsLargeInt();
            page->pgSub->setCurrentWidget(hist->tab);
            hist->FromPosition(id);
        });
    });
}

// Finds the row in the list; the grid of the list centres it.
bool LocateRow(TDataSet* list, qint64 id)
{
    return id > 0 && list && list->Active() && list->Locate(QStringLiteral("ID"), id);
}

// Jump from an entry to its position on the owner page: post a pending
// position, search, and once more with the variant and status filters off.
void JumpToPos(TProjPage* page, qint64 posId)
{
    TDataSet* pos = page->Pos->q.get();
    if (pos->IsEditing()) pos->Post();
    if (!LocateRow(pos, posId)) {
        page->Pos->Filter.Variants.clear();
        if (page->spFilterStatus) page->spFilterStatus->setChecked(false);
        for (QAction* a : page->statItems) a->setChecked(true);
        page->FilterClicked();
        if (!LocateRow(pos, posId)) return;
    }
    page->pgSub->setCurrentWidget(page->posTab);
}

// Jump to the cost offer of an entry in the owner page's cost list, when the page has one.
void JumpToKost(TProjPage* page, const char* listName, const char* tabName, qint64 kostenId)
{
    TDataSet* kost = AppContext().Query(QLatin1String(listName));
    if (!LocateRow(kost, kostenId)) return;
    if (QWidget* t = MainTabSheet(QLatin1String(tabName))) page->pgSub->setCurrentWidget(t);
}

qint64 FieldId(THistPage* h, const char* field)
{
    TDataSet* q = h->q.get();
    if (!q->Active() || q->IsEmpty()) return 0;
    TField* f = q->FindField(QLatin1String(field));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

// The general list: first the project, and only when it is a project.
bool GotoOwnerProject(TProjPage* page, THistPage* h, const char* target)
{
    const qint64 proj = FieldId(h, "Projekt_ID");
    if (proj == 0 || FieldId(h, target) == 0) return false;
    h->panHist->setFocus();
    ShowTabSheet(page->ownerTab);
    page->Goto(proj);
    return GetOwnerID(page->List->q.get()) == proj;
}

void BindJumps(THistPage* h, TProjPage* page, bool general, const char* kostList, const char* kostTab)
{
    if (h->spGotoPPos)
        QObject::connect(h->spGotoPPos, &QToolButton::clicked, h, [h, page, general] {
            CallGuarded([h, page, general] {
                TRACE(QStringLiteral("TfrmMain.") + h->spGotoPPos->objectName() + QStringLiteral("Click"));
                if (general && !GotoOwnerProject(page, h, "ProjektPos_ID")) return;
                h->panHist->setFocus();
                JumpToPos(page, FieldId(h, "ProjektPos_ID"));
            });
        });
    if (h->spGotoKost)
        QObject::connect(h->spGotoKost, &QToolButton::clicked, h, [h, page, general, kostList, kostTab] {
            CallGuarded([h, page, general, kostList, kostTab] {
                TRACE(QStringLiteral("TfrmMain.") + h->spGotoKost->objectName() + QStringLiteral("Click"));
                if (general && !GotoOwnerProject(page, h, "Kosten_ID")) return;
                h->panHist->setFocus();
                JumpToKost(page, kostList, kostTab, FieldId(h, "Kosten_ID"));
            });
        });
}

}  // namespace

TDevicesPage*& HistHookOwner()
{
    static TDevicesPage* owner = nullptr;
    return owner;
}

TDevicesPage::~TDevicesPage()
{
    if (PageServices().History.Owner == this) PageServices().History = THistoryService();
    if (HistHookOwner() != this) return;  // a later window has taken the hooks over
    HistHookOwner() = nullptr;
    EinzelHooks() = TEinzelHooks();
}

void TDevicesPage::BuildHistory()
{
    auto tab = [](const char* n) { return MainTabSheet(QLatin1String(n)); };
    KostenNameCache = std::make_shared<TKostenNameCache>(QStringLiteral("kosten"));
    KostenPosNameCache = std::make_shared<TKostenNameCache>(QStringLiteral("kostenpos"));
    // The registration outlives this window: it reaches the caches only while they exist.
    RegisterReferenceCache([k = std::weak_ptr<TKostenNameCache>(KostenNameCache),
                            kp = std::weak_ptr<TKostenNameCache>(KostenPosNameCache)] {
        if (auto c = k.lock()) c->Clear();
        if (auto c = kp.lock()) c->Clear();
    }, false);

    Hist3 = new THistPage(THistKind::Single, tab("tabPEHistorie"), this);
    Hist = new THistPage(THistKind::General, tabExtraHistorie, this);
    Hist->KostenNames = KostenNameCache.get();
    // Free entries of the general list take their texts from the single-device page.
    Hist->FreeStatusHints = [this] {
        QStringList out;
        for (QToolButton* b : Hist3->spStatus) out << b->toolTip();
        return out;
    };
    Hist->FreeBFTexts = [this] {
        return QStringList{Hist3->spBF[0]->toolTip(), Hist3->spBF[1]->toolTip(), Hist3->spBF[2]->toolTip(), Hist3->spBF[3]->text()};
    };
    AppContext().AddPageShown(QStringLiteral("tabExtraHistorie"), [this] { CallGuarded([this] { Hist->DoOpen(); }); });
    AppContext().AddNamedHandler(QStringLiteral("DoOpenHist"), [this] { Hist->DoOpen(); });

    TProjPage* proj = TwinPages().Project;
    if (proj) {
        Hist1 = new THistPage(THistKind::Project, tab("tabPHistorie"), this);
        proj->History = Hist1;
        Hist1->OwnerID = [proj] { return GetOwnerID(proj->List->q.get()); };
        Hist1->OwnerName = [proj] { return NameOf(proj->List->q.get()); };
        proj->SubPageShown = [this](QWidget* page) {
            if (page == Hist1->tab) Hist1->OwnerChanged();
            else Hist1->OwnerMoved();
        };
        AddPosToHist(proj, Hist1, "popPPExp", "mnPPosToHist");
        ShowOwnerNameText(Hist1->q.get(), proj->List);
        BindJumps(Hist1, proj, false, "qPKost", "tabPKost");
        BindJumps(Hist, proj, true, "qPKost", "tabPKost");
    }
    Hist2 = new THistPage(THistKind::Device, tab("tabPGHistorie"), this);
    Page->History = Hist2;
    Hist2->OwnerID = [this] { return GetOwnerID(Page->List->q.get()); };
    Hist2->OwnerName = [this] { return NameOf(Page->List->q.get()); };
    Page->SubPageShown = [this](QWidget* page) {
        if (page == Hist2->tab) Hist2->OwnerChanged();
        else Hist2->OwnerMoved();
    };
    AddPosToHist(Page, Hist2, "popPGPExp", "mnPGPosToHist");
    ShowOwnerNameText(Hist2->q.get(), Page->List);
    BindJumps(Hist2, Page, false, "qPGKost", "tabPGKost");
    // A post in the general list re-reads the project history and back; the
    // device history refreshes the general list only.
    Hist->Sibling = Hist1;
    if (Hist1) Hist1->Sibling = Hist;
    Hist2->Sibling = Hist;
    Hist3->OwnerID = [this] { return single_; };
    // The single device's name, else its project's or device's, decides the stamp.
    Hist3->StampVersion = [this](const QString& field) { return Einzel && Einzel->StampHistoryVersion(field); };
    PageServices().History.Owner = this;
    PageServices().History.HistoryOwner = [this](int sheet) -> qint64 {
        THistPage* h = sheet == 1 ? Hist1 : sheet == 2 ? Hist2 : sheet == 3 ? Hist3 : nullptr;
        return h ? h->Owner() : 0;
    };
}

void TDevicesPage::DoOpenHist3(qint64 projekteinzelId)
{
    single_ = projekteinzelId;
    Hist3->DoOpen();
}

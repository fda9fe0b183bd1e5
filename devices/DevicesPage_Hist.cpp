#include "devices/DevicesPage.h"

#include "app/fMain.h"
#include "common/SharedHandlers.h"
#include "devices/HistPage.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "projects/ProjPage.h"
#include "projects/ProjectsPage.h"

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
    auto* pop = frmMain->findChild<QMenu*>(QLatin1String(menu));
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

}  // namespace

TDevicesPage::~TDevicesPage()
{
    delete KostenNameCache;
    delete KostenPosNameCache;
}

void TDevicesPage::BuildHistory()
{
    auto tab = [](const char* n) { return frmMain->Tab(QLatin1String(n)); };
    KostenNameCache = new TKostenNameCache(QStringLiteral("kosten"));
    KostenPosNameCache = new TKostenNameCache(QStringLiteral("kostenpos"));
    RegisterReferenceCache([this] {
        KostenNameCache->Clear();
        KostenPosNameCache->Clear();
    }, false);

    Hist3 = new THistPage(THistKind::Single, tab("tabPEHistorie"), this);
    Hist = new THistPage(THistKind::General, tabExtraHistorie, this);
    Hist->KostenNames = KostenNameCache;
    // Free entries of the general list take their texts from the single-device page.
    Hist->FreeStatusHints = [this] {
        QStringList out;
        for (QToolButton* b : Hist3->spStatus) out << b->toolTip();
        return out;
    };
    Hist->FreeBFTexts = [this] {
        return QStringList{Hist3->spBF[0]->toolTip(), Hist3->spBF[1]->toolTip(), Hist3->spBF[2]->toolTip(), Hist3->spBF[3]->text()};
    };
    frmMain->PageShown.insert(QStringLiteral("tabExtraHistorie"), [this] { CallGuarded([this] { Hist->DoOpen(); }); });

    TProjPage* proj = frmMain->Projects ? frmMain->Projects->Page : nullptr;
    if (proj) {
        Hist1 = new THistPage(THistKind::Project, tab("tabPHistorie"), this);
        Hist1->OwnerID = [proj] { return GetOwnerID(proj->List->q.get()); };
        Hist1->OwnerName = [proj] { return NameOf(proj->List->q.get()); };
        proj->SubPageShown = [this](QWidget* page) {
            if (page == Hist1->tab) Hist1->OwnerChanged();
        };
        AddPosToHist(proj, Hist1, "popPPExp", "mnPPosToHist");
    }
    Hist2 = new THistPage(THistKind::Device, tab("tabPGHistorie"), this);
    Hist2->OwnerID = [this] { return GetOwnerID(Page->List->q.get()); };
    Hist2->OwnerName = [this] { return NameOf(Page->List->q.get()); };
    Page->SubPageShown = [this](QWidget* page) {
        if (page == Hist2->tab) Hist2->OwnerChanged();
    };
    AddPosToHist(Page, Hist2, "popPGPExp", "mnPGPosToHist");
    // A post in the general list re-reads the project history and back; the
    // device history refreshes the general list only.
    Hist->Sibling = Hist1;
    if (Hist1) Hist1->Sibling = Hist;
    Hist2->Sibling = Hist;
    Hist3->OwnerID = [this] { return single_; };
}

void TDevicesPage::DoOpenHist3(qint64 projekteinzelId)
{
    single_ = projekteinzelId;
    Hist3->DoOpen();
}

#include "devices/DevicesPage.h"
#include "devices/EinzelPage.h"

#include "db/AppContext.h"
#include "db/AppEvents.h"
#include "db/Navigate.h"
#include "db/PageServices.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "devices/HistPage.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>

namespace {

// The project page (device false) or the device page, the owner of the history sheets 1 and 2.
const TOwnerPageService& OwnerPage(bool device) { return device ? PageServices().DevicePage : PageServices().ProjectPage; }

// True when the owner page offers the call; else an error in the log.
template <class F>
bool Offered(const F& call, bool device, const char* name)
{
    if (call) return true;
    ReportMissingService(device ? QStringLiteral("DevicePage") : QStringLiteral("ProjectPage"), QLatin1String(name));
    return false;
}

// "Historien-Eintrag erzeugen" in the position list's pop-up menu.
void AddPosToHist(bool device, THistPage* hist, const char* menu, const char* item)
{
    QWidget* posTab = MainTabSheet(device ? QStringLiteral("tabPGPPos") : QStringLiteral("tabPPos"));
    auto* pop = posTab ? posTab->findChild<QMenu*>(QLatin1String(menu)) : nullptr;
    if (!pop) return;
    QAction* a = pop->addAction(QStringLiteral("Historien-Eintrag erzeugen"));
    a->setObjectName(QLatin1String(item));
    QObject::connect(a, &QAction::triggered, hist, [device, hist] {
        CallGuarded([device, hist] {
            const TOwnerPageService& owner = OwnerPage(device);
            if (!Offered(owner.CurrentPosition, device, "CurrentPosition") || !Offered(owner.ShowSheet, device, "ShowSheet")) return;
            const qint64 id = owner.CurrentPosition();
            if (id <= 0) return;
            owner.ShowSheet(hist->tab);
            hist->FromPosition(id);
        });
    });
}

qint64 FieldId(THistPage* h, const char* field)
{
    TDataSet* q = h->q.get();
    if (!q->Active() || q->IsEmpty()) return 0;
    TField* f = q->FindField(QLatin1String(field));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

// The general list: first the project, and only when it is a project.
bool GotoOwnerProject(THistPage* h, const char* target)
{
    const qint64 proj = FieldId(h, "Projekt_ID");
    if (proj == 0 || FieldId(h, target) == 0) return false;
    h->panHist->setFocus();
    const TOwnerPageService& owner = OwnerPage(false);
    return Offered(owner.ShowOwner, false, "ShowOwner") && owner.ShowOwner(proj);
}

void BindJumps(THistPage* h, bool device, bool general)
{
    if (h->spGotoPPos)
        QObject::connect(h->spGotoPPos, &QToolButton::clicked, h, [h, device, general] {
            CallGuarded([h, device, general] {
                TRACE(QStringLiteral("TfrmMain.") + h->spGotoPPos->objectName() + QStringLiteral("Click"));
                if (general && !GotoOwnerProject(h, "ProjektPos_ID")) return;
                h->panHist->setFocus();
                const TOwnerPageService& owner = OwnerPage(device);
                if (Offered(owner.ShowPosition, device, "ShowPosition")) owner.ShowPosition(FieldId(h, "ProjektPos_ID"));
            });
        });
    if (h->spGotoKost)
        QObject::connect(h->spGotoKost, &QToolButton::clicked, h, [h, device, general] {
            CallGuarded([h, device, general] {
                TRACE(QStringLiteral("TfrmMain.") + h->spGotoKost->objectName() + QStringLiteral("Click"));
                if (general && !GotoOwnerProject(h, "Kosten_ID")) return;
                h->panHist->setFocus();
                const TOwnerPageService& owner = OwnerPage(device);
                if (Offered(owner.ShowCost, device, "ShowCost")) owner.ShowCost(FieldId(h, "Kosten_ID"));
            });
        });
}

// A history sheet of the owner page: its owner and the owner's name come from
// the page, and it reads when the page shows another record or this sheet.
void FollowOwnerPage(THistPage* h, bool device, const char* menu, const char* item)
{
    h->OwnerID = [device]() -> qint64 {
        const TOwnerPageService& owner = OwnerPage(device);
        return Offered(owner.CurrentOwner, device, "CurrentOwner") ? owner.CurrentOwner() : 0;
    };
    h->OwnerName = [device] {
        const TOwnerPageService& owner = OwnerPage(device);
        return Offered(owner.CurrentName, device, "CurrentName") ? owner.CurrentName() : QString();
    };
    QObject::connect(&AppEvents(), &TAppEvents::OwnerSheetShown, h, [h, device](bool ofDevice, QWidget* sheet, bool) {
        if (ofDevice != device) return;
        if (sheet == h->tab) h->OwnerChanged();
        else h->OwnerMoved();
    });
    AddPosToHist(device, h, menu, item);
    const TOwnerPageService& owner = OwnerPage(device);
    if (Offered(owner.ShowOwnerName, device, "ShowOwnerName")) owner.ShowOwnerName(h->q.get());
}

// The list of a combo as (ID, text) pairs.
QList<QPair<qint64, QString>> ComboItems(const QComboBox* c)
{
    QList<QPair<qint64, QString>> items;
    for (int i = 0; i < c->count(); ++i) items << qMakePair(c->itemData(i).toLongLong(), c->itemText(i));
    return items;
}

// Shows the item of id without running the combo's handlers; the empty item when id is not listed.
void SelectQuiet(QComboBox* c, qint64 id)
{
    const QSignalBlocker b(c);
    const int i = id > 0 ? c->findData(id) : -1;
    c->setCurrentIndex(i >= 0 ? i : (c->count() > 0 ? 0 : -1));
}

}  // namespace

TDevicesPage::~TDevicesPage()
{
    if (PageServices().History.Owner == this) PageServices().History = THistoryService();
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

    if (PageServices().ProjectPage.Owner) {
        Hist1 = new THistPage(THistKind::Project, tab("tabPHistorie"), this);
        FollowOwnerPage(Hist1, false, "popPPExp", "mnPPosToHist");
        BindJumps(Hist1, false, false);
        BindJumps(Hist, false, true);
    }
    Hist2 = new THistPage(THistKind::Device, tab("tabPGHistorie"), this);
    FollowOwnerPage(Hist2, true, "popPGPExp", "mnPGPosToHist");
    BindJumps(Hist2, true, false);
    // A post in the general list re-reads the project history and back; the
    // device history refreshes the general list only.
    Hist->Sibling = Hist1;
    if (Hist1) Hist1->Sibling = Hist;
    Hist2->Sibling = Hist;
    Hist3->OwnerID = [this] { return single_; };
    // The single device's name, else its project's or device's, decides the stamp.
    Hist3->StampVersion = [this](const QString& field) { return Einzel && Einzel->StampHistoryVersion(field); };
    THistoryService& offer = PageServices().History;
    offer.Owner = this;
    auto sheetOf = [this](int sheet) { return sheet == 1 ? Hist1 : sheet == 2 ? Hist2 : sheet == 3 ? Hist3 : nullptr; };
    offer.HistoryOwner = [sheetOf](int sheet) -> qint64 {
        THistPage* h = sheetOf(sheet);
        return h ? h->Owner() : 0;
    };
    offer.HistoryList = [sheetOf](int sheet) -> TDataSet* {
        THistPage* h = sheetOf(sheet);
        return h ? h->q.get() : nullptr;
    };
    offer.OpenSingle = [this](qint64 unitId) { DoOpenHist3(unitId); };
    offer.RefillCosts = [sheetOf](int sheet, qint64 owner, bool selectEntry) {
        THistPage* h = sheetOf(sheet);
        if (!h || !h->cboKost) return;
        h->FillCosts(owner);
        if (selectEntry) SelectQuiet(h->cboKost, FieldId(h, "Kosten_ID"));
    };
    offer.RefillPositions = [sheetOf](int sheet, qint64 owner) {
        THistPage* h = sheetOf(sheet);
        if (!h || !h->cboPos) {
            QList<QPair<qint64, QString>> items{qMakePair(qint64(0), QString())};
            return items + HistPositions(AppContext().DB, owner);
        }
        h->FillPositions(owner);
        SelectQuiet(h->cboPos, FieldId(h, "ProjektPos_ID"));
        return ComboItems(h->cboPos);
    };
}

void TDevicesPage::DoOpenHist3(qint64 projekteinzelId)
{
    single_ = projekteinzelId;
    Hist3->DoOpen();
}

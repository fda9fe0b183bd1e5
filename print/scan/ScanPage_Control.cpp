// The scanner's control codes "Vanto:F2>..." and friends, carried out
// through the buttons of the page in view, so every booking runs the page's
// own rules (stock row choice, journal row, read-only refusal).
#include "print/scan/ScanPage.h"

#include "app/fMain.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "devices/DevicesPage.h"
#include "devices/EinzelPage.h"
#include "devices/HistPage.h"
#include "devices/uEinzel.h"
#include "orders/OrdersPage.h"
#include "parts/PartsPage.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "print/codes/Code2D.h"
#include "projects/ProjPage.h"
#include "projects/ProjectsPage.h"
#include "stock/LagerPage.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>

namespace {

qint64 CurrentID(TDataSet* d)
{
    if (!d || !d->Active() || d->IsEmpty()) return 0;
    TField* f = d->FindField(QStringLiteral("ID"));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

// A status field the grid shows read-only gets its value all the same.
void SetStatus(TDataSet* d, int status)
{
    TField* f = d->FieldByName(QStringLiteral("Status"));
    const bool ro = f->ReadOnly();
    f->SetReadOnly(false);
    f->SetAsInteger(status);
    f->SetReadOnly(ro);
}

}  // namespace

bool TScanPage::Vanto2DControl(const QString& code)
{
    TRACE(QStringLiteral("Vanto2DControl(") + ScanDisplayText(code) + QLatin1Char(')'));
    const QString shown = ScanDisplayText(code);
    if (AppContext().ReadOnlyMode || (Main->Orders && Main->Orders->qBestell && Main->Orders->qBestell->ReadOnly())) {
        AppContext().AddLogMsg(QStringLiteral("W: Vanto 2D Control: read-only mode, nothing done for ") + shown, 0, clScanNotFound);
        return true;
    }
    const bool order = code.startsWith(QLatin1String("F4"));
    const TControlCode c = ParseControlCode(code);
    if (c.kind == TControlCode::Invalid && !order) {
        AppContext().AddLogMsg(QStringLiteral("W: Vanto 2D Control: code not recognised: ") + shown, 0, clScanNotFound);
        return true;
    }
    QWidget* page = Main->pgMain->currentWidget();
    auto is = [&](const char* tab) { return page == Main->Tab(QLatin1String(tab)); };
    bool done = false;
    if (c.kind == TControlCode::BookQuantity && is("tabBauteil")) {
        TPartsPage* p = Main->Parts;
        const QString amount = QString::number(std::abs(qint64(c.value)));
        if (p->pgBauteil->currentWidget() == p->tabBGehause) {
            p->edLagerMani->setText(amount);
            (c.value > 0 ? p->btnLagerManiP : p->btnLagerManiM)->click();
            done = true;
        } else if (p->pgBauteil->currentWidget() == p->tabBKiste && Main->Lager) {
            TLagerPage* l = Main->Lager;
            l->edKisteMani->setText(amount);
            (c.value > 0 ? l->btnKisteManiP : l->btnKisteManiM)->click();
            done = true;
        }
    } else if (order && is("tabBestell")) {
        TOrdersPage* o = Main->Orders;
        o->dbedBestellMenge1DblClick();
        if (c.kind == TControlCode::OrderDelivered && o->btnBestellLiefBuch->isEnabled()) o->btnBestellLiefBuchClick();
        else if (c.kind == TControlCode::OrderStored && o->btnBestellLagerBuch->isEnabled()) o->btnBestellLagerBuchClick();
        done = true;
    } else if (is("tabProjekt")) {
        done = ProjectControl(c);
    }
    if (!done) AppContext().AddLogMsg(QStringLiteral("W: Vanto 2D Control: nothing to do on this page: ") + shown, 0, clScanNotFound);
    return true;
}

bool TScanPage::ProjectControl(const TControlCode& c)
{
    auto shows = [&](QTabWidget* pg, const char* tab) { return pg && pg->currentWidget() == Main->Tab(QLatin1String(tab)); };
    TProjPage* proj = Main->Projects ? Main->Projects->Page : nullptr;
    TProjPage* dev = Main->Devices ? Main->Devices->Page : nullptr;
    const bool projPos = proj && shows(Main->pgProjMain, "tabPProjekt") && shows(Main->pgProjekt, "tabPPos");
    const bool devPos = dev && shows(Main->pgProjMain, "tabPGeraet") && shows(Main->pgGeraet, "tabPGPos") &&
                        shows(Main->pgGeraetPos, "tabPGPPos");
    switch (c.kind) {
    case TControlCode::BookPositions:
        if (!projPos) return false;
        BookPositionAndNext(proj);
        return true;
    case TControlCode::PositionStatus:
        // Statuses beyond 4 are refused by the positions themselves.
        if (projPos) proj->SetPosStatus(c.value);
        else if (devPos) dev->SetPosStatus(c.value);
        else return false;
        return true;
    case TControlCode::SingleDeviceStatus: {
        if (!shows(Main->pgProjMain, "tabPEinzelgeraet") || !Main->Devices || !Main->Devices->Einzel) return false;
        TDataSet* d = Main->Devices->Einzel->List->q.get();
        if (!d->Active() || d->IsEmpty() || d->ReadOnly()) return false;
        if (!d->IsEditing()) d->Edit();
        SetStatus(d, c.value);
        d->Post();
        return true;
    }
    case TControlCode::HistoryStatus:
    case TControlCode::HistoryStatusNew:
        return HistoryControl(c.value, c.kind == TControlCode::HistoryStatusNew);
    default:
        return false;
    }
}

void TScanPage::BookPositionAndNext(TProjPage* page)
{
    // The menu's own rules decide whether the position can be booked.
    emit page->popPosStatus->aboutToShow();
    if (page->mnPPBuchen->isEnabled()) page->mnPPBuchen->trigger();
    // The stock list beside the positions, once it is there: the box just
    // booked from stays selected for the next position.
    TDataSet* lager = AppContext().Query(QStringLiteral("qLagerPPos"));
    const qint64 s = CurrentID(lager);
    TDataSet* pos = page->Pos->q.get();
    if (pos->Active() && !pos->Eof()) pos->Next();
    if (s > 0 && CurrentID(lager) > 0 && CurrentID(lager) != s && lager->Locate(QStringLiteral("ID"), s))
        AppContext().CentreRecord(lager);
}

bool TScanPage::HistoryControl(int status, bool fresh)
{
    TDevicesPage* d = Main->Devices;
    if (!d) return false;
    QWidget* owner = Main->pgProjMain->currentWidget();
    THistPage* h = nullptr;
    if (owner == Main->Tab(QStringLiteral("tabPEinzelgeraet"))) {
        if (!d->Einzel || !d->Hist3) return false;
        h = d->Hist3;
        Main->pgProjektEinzel->setCurrentWidget(h->tab);
        const qint64 unit = d->Einzel->List->ID();
        if (!h->q->Active() || h->Owner() != unit) d->DoOpenHist3(unit);
    } else if (owner == Main->Tab(QStringLiteral("tabPProjekt"))) {
        if (!d->Hist1 || !Main->Projects || !Main->Projects->Page) return false;
        h = d->Hist1;
        Main->pgProjekt->setCurrentWidget(h->tab);
        Main->Projects->Page->SubPageChange();
    } else if (owner == Main->Tab(QStringLiteral("tabPGeraet"))) {
        if (!d->Hist2 || !d->Page) return false;
        h = d->Hist2;
        Main->pgGeraet->setCurrentWidget(h->tab);
        d->Page->SubPageChange();
    } else {
        return false;
    }
    // No owner shown: the list stays closed and takes no entry.
    TDataSet* q = h->q.get();
    if (!q->Active() || q->ReadOnly() || h->Owner() <= 0) return false;
    if (fresh) {
        if (!h->spNew->isEnabled()) return false;
        h->spNew->click();
        if (q->State() != TDataSetState::dsInsert) return false;
    }
    if (!q->IsEditing()) {
        if (q->IsEmpty()) q->Append();
        else q->Edit();
    }
    q->FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(QStringLiteral("Scan"));
    SetStatus(q, status);
    q->Post();
    return true;
}

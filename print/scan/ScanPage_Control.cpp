// The scanner's control codes "Vanto:F2>..." and friends, carried out
// through the buttons of the page in view, so every booking runs the page's
// own rules (stock row choice, journal row, read-only refusal).
#include "print/scan/ScanPage.h"

#include "app/fMain.h"
#include "common/uErrMessages.h"
#include "orders/OrdersPage.h"
#include "parts/PartsPage.h"
#include "platform/db/Query.h"
#include "print/codes/Code2D.h"
#include "stock/LagerPage.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

bool TScanPage::Vanto2DControl(const QString& code)
{
    TRACE(QStringLiteral("Vanto2DControl(") + ScanDisplayText(code) + QLatin1Char(')'));
    const QString shown = ScanDisplayText(code);
    if (Main->ReadOnlyMode || (Main->Orders && Main->Orders->qBestell && Main->Orders->qBestell->ReadOnly())) {
        Main->AddLogMsg(QStringLiteral("W: Vanto 2D Control: read-only mode, nothing done for ") + shown, 0, clScanNotFound);
        return true;
    }
    const bool order = code.startsWith(QLatin1String("F4"));
    const TControlCode c = ParseControlCode(code);
    if (c.kind == TControlCode::Invalid && !order) {
        Main->AddLogMsg(QStringLiteral("W: Vanto 2D Control: code not recognised: ") + shown, 0, clScanNotFound);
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
    } else if (c.kind != TControlCode::BookQuantity && !order && is("tabProjekt")) {
        // The position, single-device and history bookings need pages that are not built yet.
        Main->AddLogMsg(QStringLiteral("W: Vanto 2D Control: not available on this page: ") + shown, 0, clScanNotFound);
        return true;
    }
    if (!done) Main->AddLogMsg(QStringLiteral("W: Vanto 2D Control: nothing to do on this page: ") + shown, 0, clScanNotFound);
    return true;
}

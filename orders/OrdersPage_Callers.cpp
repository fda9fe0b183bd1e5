// The ways other pages put something on the order list: the order buttons of
// the part, variant and stock pages, and "Bestelle Bauteil" of the grid menu
// on the lists that show parts, supplier rows, project and cost positions.
#include "orders/OrdersPage.h"

#include "common/GridContext.h"
#include "db/AppContext.h"
#include "db/PageServices.h"
#include "common/Popup.h"
#include "db/GridCommandMenu.h"
#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "orders/OrderGridDraw.h"
#include "orders/SuppliersPage.h"
#include "db/PageServices.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBGrid.h"

#include <QAction>
#include <QToolButton>

namespace {

// Yields 0 for a null, closed or empty dataset, an absent field and a NULL value alike, so callers
// can pass on a lookup that found nothing without checks of their own; 0 stands for "no such key"
// in the calls below.
qint64 Id(TDataSet* ds, const char* name)
{
    if (!ds || !ds->Active() || ds->IsEmpty()) return 0;
    TField* f = ds->FindField(QLatin1String(name));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

double Num(TDataSet* ds, const char* name)
{
    if (!ds || !ds->Active() || ds->IsEmpty()) return 0;
    TField* f = ds->FindField(QLatin1String(name));
    return f && !f->IsNull() ? f->AsFloat() : 0;
}

}  // namespace

// The dataset is looked up when the action fires, not here, so one connection serves every grid
// that shows the menu. Call it once: a second call connects again, and one click would then run
// the order twice.
void TOrdersPage::WireOrderCallers()
{
    if (!window_) return;
    if (TGridCommandMenu* menu = AppContext().GridMenu)
        connect(menu->mnPopBestellen, &QAction::triggered, this, [this, menu] {
            CallGuarded([this, menu] { OrderFromList(TGridCommandMenu::DatasetOf(menu->mnPopBestellen)); });
        });
}

// Picks the case by the dataset's Name, so renaming a query silently drops its order command; an
// unlisted name does nothing.
void TOrdersPage::OrderFromList(TDataSet* ds)
{
    if (!ds || !window_ || ReadOnlyMode()) return;
    const QString n = ds->Name;
    auto is = [&n](const char* name) { return n == QLatin1String(name); };
    // The lists of parts found elsewhere give only part and variant.
    if (is("qAdrB") || is("qTypB") || is("qGehauseB")) {
        if (ds->IsEmpty()) return;
        return DoBestellen(Id(ds, "ID"), Id(ds, "LID"), 0, 0, 0, 0, QString());
    }
    if (is("qKisteB") || is("qSuch")) {
        if (ds->IsEmpty()) return;
        return DoBestellen(Id(ds, "ID"), Id(ds, "VID"), 0, 0, 0, 0, QString());
    }
    if (!ds->Active()) return;
    const auto& partList = PageServices().Parts.PartList;
    // Variant and stock rows are ordered under the part currently chosen in the parts list; it is
    // 0 if that list is not available or has no row.
    const qint64 part = partList ? Id(partList(), "ID") : 0;
    if (is("qBauteil")) {
        // Settles a pending edit before the keys are read. An empty list is not stopped here,
        // unlike the position lists below: the call then goes out with part 0.
        ds->CheckBrowseMode();
        return DoBestellen(Id(ds, "ID"), 0, 0, 0, 0, 0, QString());
    }
    if (is("qBVari")) {
        ds->CheckBrowseMode();
        return DoBestellen(part, Id(ds, "ID"), 0, 0, 0, 0, QString());
    }
    if (is("qBKiste")) {
        ds->CheckBrowseMode();
        return DoBestellen(part, Id(ds, "BauteilVariante_ID"), 0, 0, 0, 0, QString());
    }
    if (is("qBAdr")) {
        if (suppliers_) suppliers_->btnBestellBauteil3Click();
        return;
    }
    if (ds->IsEmpty()) return;  // the position lists order nothing when empty
    if (is("qPPos") || is("qPGPos")) {
        ds->CheckBrowseMode();
        const qint64 project = Id(ds, "Projekt_ID");
        double open = 0;
        // MengeOffen of the project multiplies the position's own Menge: 4 per unit with 2.5 open
        // gives 10. Without a project or its row the factor stays 0, and so does the quantity.
        if (project > 0) {
            auto q = CreateROQuery(Db());
            q->SQL.SetText(QStringLiteral("SELECT MengeOffen FROM projekt WHERE ID = :ID"));
            q->ParamByName(QStringLiteral("ID"))->SetValue(project);
            q->Open();
            if (!q->IsEmpty()) open = q->Fields(0)->AsFloat();
        }
        TRACE(is("qPPos") ? QStringLiteral("btnBestellBauteil4Click") : QStringLiteral("btnBestellBauteil6Click"));
        return DoBestellen(Id(ds, "Bauteil_ID"), Id(ds, "BauteilVariante_ID"), 0, project, Id(ds, "ID"),
                           Num(ds, "Menge") * open, QString());
    }
    if (is("qPKostPos") || is("qPGKostPos")) {
        ds->CheckBrowseMode();
        const qint64 p = Id(ds, "Bauteil_ID"), v = Id(ds, "BauteilVariante_ID"), project = Id(ds, "Projekt_ID"),
                     position = Id(ds, "ProjektPos_ID");
        // Taken as it stands, without the project's open quantity as a factor.
        const double quantity = Num(ds, "Menge");
        // Only a row with nothing in it at all is skipped; a cost position without a part but with
        // a quantity or project still goes through.
        if (p == 0 && v == 0 && project == 0 && position == 0 && quantity == 0) return;
        return DoBestellen(p, v, 0, project, position, quantity, QString());
    }
}

void TOrdersPage::AttachOrderGrids()
{
    if (!window_) return;
    // A grid that already has a draw handler keeps it, so repeated calls change nothing.
    for (const char* name : {"grdPBestell", "grdPGBestell"})
        if (auto* g = window_->findChild<TDBGrid*>(QLatin1String(name)); g && !g->OnDrawColumnCell)
            g->OnDrawColumnCell = DrawOrderGridCell;
}

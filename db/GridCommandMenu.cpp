/*
 * Builds one popup menu for data grids and fits it to the grid it is opened on. The entries are
 * created once; each opening then sets their visibility and enabled state from the grid's dataset
 * and current row, and stores on the entries what a click will need: a dataset or field pointer, a
 * variant ID, and the stock ID in GotoLagerID. The click handlers read that state back, so Prepare
 * has to run before a click can act on the right grid.
 */
#include "db/GridCommandMenu.h"

#include "common/GridContext.h"
#include "common/GridExport.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "db/Navigate.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBGrid.h"

#include <QAction>
#include <QMenu>

// The handlers capture this but are bound to popPrint, which the owner widget deletes, so this
// object must live as long as the menu can fire.
TGridCommandMenu::TGridCommandMenu(QWidget* owner) : popPrint(new QMenu(owner))
{
    popPrint->setObjectName(QStringLiteral("popPrint"));
    mnPopPrint = Item(QStringLiteral("Drucken"), "mnPopPrint");
    mnPopPrintInfo = Item(QStringLiteral("Drucke Etikett \"Info\""), "mnPopPrintInfo");
    mnPopRefresh = Item(QStringLiteral("Aktualisieren"), "mnPopRefresh");
    mnPopExportCsv = Item(QStringLiteral("Export CSV-Format"), "mnPopExportCsv");
    mnPopBestellen = Item(QStringLiteral("Bestelle Bauteil"), "mnPopBestellen");
    mnAdrAnsBaut = Item(QStringLiteral("Anzeige Bauteile des Lieferanten/Herstellers"), "mnAdrAnsBaut");
    mnAdrAnsBest = Item(QStringLiteral("Anzeige Bestellungen"), "mnAdrAnsBest");
    mnGotoBautLgGeh = Item(QStringLiteral("Gehezu Bauteil / Gehäuse/Variante"), "mnGotoBautLgGeh");
    mnGotoBautKiste = Item(QStringLiteral("Gehezu Bauteil / Kiste/Lagerplatz"), "mnGotoBautKiste");
    mnPopSQLCopy = Item(QStringLiteral("Kopiere SQL Befehl in Zwischenablage"), "mnPopSQLCopy");
    // The jump entries: the row's variant (or part), and its stock row.
    QObject::connect(mnGotoBautLgGeh, &QAction::triggered, popPrint, [this] {
        CallGuarded([this] {
            // The field comes from Prepare, but its value is read at click time, so the jump
            // follows the row that is current then.
            auto* part = static_cast<TField*>(mnGotoBautLgGeh->data().value<void*>());
            if (!part || !part->DataSet()->Active() || part->AsLargeInt() <= 0) return;
            TRACE("mnGotoBautLgGehClick");
            TField* variant = part->DataSet()->FindField(QStringLiteral("BauteilVariante_ID"));
            // With variant 12 and part 5 this goes to Variant 12 and passes 5 along; with variant
            // 0 or no such field it goes to Part 5.
            if (variant && variant->AsLargeInt() > 0) Navigator().Go(TNavTarget::Variant, variant->AsLargeInt(), part->AsLargeInt());
            else Navigator().Go(TNavTarget::Part, part->AsLargeInt());
        });
    });
    QObject::connect(mnGotoBautKiste, &QAction::triggered, popPrint, [this] {
        CallGuarded([this] {
            // Unlike the part jump, both IDs were fixed when the menu was prepared.
            const qint64 variant = mnGotoBautKiste->property("Tag").toLongLong();
            if (variant <= 0) return;
            TRACE("mnGotoBautKisteClick");
            Navigator().Go(TNavTarget::StockRow, GotoLagerID, variant);
        });
    });
    QObject::connect(mnPopRefresh, &QAction::triggered, popPrint, [this] {
        CallGuarded([this] {
            TDataSet* ds = DatasetOf(mnPopRefresh);
            // The entry gives up its pointer before the refresh runs; only the local ds still
            // carries it.
            mnPopRefresh->setData(QVariant());
            mnPopRefreshClick(ds);
        });
    });
    QObject::connect(mnPopSQLCopy, &QAction::triggered, popPrint,
                     [this] { CallGuarded([this] { mnPopSQLCopyClick(DatasetOf(mnPopSQLCopy)); }); });
    QObject::connect(mnPopExportCsv, &QAction::triggered, popPrint, [this] {
        CallGuarded([this] {
            TDataSet* ds = DatasetOf(mnPopExportCsv);
            if (ds && ds->Active()) {
                TRACE("mnPopExportCsvClick");
                mnExpCSVClick(ds);
            }
        });
    });
}

QAction* TGridCommandMenu::Item(const QString& caption, const char* name)
{
    QAction* a = popPrint->addAction(caption);
    a->setObjectName(QLatin1String(name));
    return a;
}

// Only for entries whose data Prepare set to a dataset: mnGotoBautLgGeh holds a TField pointer,
// which this cast would misread. Empty data gives nullptr.
TDataSet* TGridCommandMenu::DatasetOf(const QAction* item)
{
    return item ? static_cast<TDataSet*>(item->data().value<void*>()) : nullptr;
}

void TGridCommandMenu::Prepare(TDBGrid* grid)
{
    TRACE("grdMouseUp1");
    TDataSet* ds = grid->DataSet();
    if (!ds) return;
    const QVariant ref = QVariant::fromValue(static_cast<void*>(ds));
    const bool empty = ds->IsEmpty();
    const QString n = ds->Name;
    auto is = [&n](std::initializer_list<const char*> names) {
        for (const char* x : names)
            if (n == QLatin1String(x)) return true;
        return false;
    };
    for (QAction* a : {mnPopPrint, mnPopExportCsv, mnPopBestellen, mnPopSQLCopy, mnPopRefresh, mnPopPrintInfo}) a->setData(ref);
    mnPopPrint->setEnabled(!empty);
    mnPopExportCsv->setEnabled(!empty);
    mnPopBestellen->setVisible(is({"qAdrB", "qTypB", "qKisteB", "qGehauseB", "qSuch", "qBauteil", "qBVari", "qBAdr", "qPPos", "qPKostPos"}));
    // For qPKostPos the hook must also be set and return true; an unset hook leaves the entry
    // disabled there.
    mnPopBestellen->setEnabled(!GridReadOnlyMode() && !empty
                               && (n != QLatin1String("qPKostPos") || (BestellBauteil5Enabled && BestellBauteil5Enabled())));
    mnAdrAnsBaut->setVisible(grid->objectName() == QLatin1String("grdAdrBest"));
    mnAdrAnsBest->setVisible(grid->objectName() == QLatin1String("grdAdrBaut"));
    TField* bauteil = ds->FindField(QStringLiteral("Bauteil_ID"));
    mnGotoBautLgGeh->setData(QVariant::fromValue(static_cast<void*>(bauteil)));
    // The three excluded datasets get no part jump even though they may have the field.
    mnGotoBautLgGeh->setVisible(bauteil && !is({"qBauteil", "qBVari", "qBAdr"}));
    mnGotoBautLgGeh->setEnabled(bauteil && bauteil->AsInteger() > 0);
    TField* info = ds->FindField(QStringLiteral("Info"));
    bool showInfo = info != nullptr;
    // A filled Info field always shows the entry. An empty one needs a non-empty
    // ParBauteilKisteInfo and a listed dataset. qBVari is not listed, so its hook decides: 1
    // shows, 0 hides, and -1 (also used for an unset hook) leaves it hidden.
    if (info && info->AsString().isEmpty()) {
        showInfo = !ParBauteilKisteInfo.isEmpty()
                   && is({"qBKiste", "qLagerBestell", "qLagerPPos", "qLagerPGPos", "qLagerBVar", "qLagerKKiste"});
        const int vinfo = VInfoEtikettState ? VInfoEtikettState() : -1;
        if (vinfo >= 0 && n == QLatin1String("qBVari")) showInfo = vinfo == 1;
    }
    mnPopPrintInfo->setVisible(showInfo);
    // The zeros stand when no hook is set, which hides the stock jump.
    qint64 variant = 0, lager = 0;
    if (GotoBautKisteIds) GotoBautKisteIds(grid, variant, lager);
    GotoLagerID = int(lager);
    mnGotoBautKiste->setProperty("Tag", variant);
    mnGotoBautKiste->setVisible(variant > 0);
}

void TGridCommandMenu::Open(TDBGrid* grid, const QPoint& gridPos)
{
    // Prepare returns early for a grid without a dataset, so the jump is hidden first lest it stay
    // visible from the previous grid.
    mnGotoBautKiste->setVisible(false);
    Prepare(grid);
    popPrint->popup(grid->mapToGlobal(gridPos));
}

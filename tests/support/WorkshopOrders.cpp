/*
 * Adds the order test rows to a filled workshop and reads back the headings an order page shows.
 * The new supplier is written first, because its ID goes into a price tier, the pack offer and the
 * order, and the order also needs the ID of the pack offer. The heading reader uses no database,
 * only the model and the hidden columns of the page's grid.
 */
#include "support/WorkshopOrders.h"

#include "orders/OrdersPage.h"
#include "platform/widgets/DBGrid.h"

#include <QAbstractItemModel>
#include <QStringList>

#include <QDate>

TWorkshopOrderIds AddWorkshopOrders(TZConnection& db, const TWorkshopIds& id)
{
    TWorkshopOrderIds o;
    auto ins = [&](const char* table, const QList<QPair<QString, QVariant>>& values) {
        return WorkshopInsert(db, QLatin1String(table), values);
    };
    o.adrFarnell = ins("adr", {{"Bezeichnung", QStringLiteral("Farnell")},
                               {"Internet", QStringLiteral("www.farnell.com/search?st=<BESTELLNR>")},
                               {"Lieferant", 1}});
    auto tier = [&](qint64 adr, const QString& nr, int from, double price) {
        return ins("bauteiladr", {{"Bauteil_ID", id.part10k}, {"BauteilVariante_ID", id.var10k}, {"Adr_ID", adr},
                                  {"BestellNr", nr}, {"EPMenge", from}, {"EPreis", price}, {"VPEMenge", 1.0}});
    };
    // This row and the next share supplier and order number, so only EPMenge and EPreis separate
    // the two tiers.
    o.tier10k1 = tier(id.adrReichelt, QStringLiteral("SMD 10K"), 1, 1.00);
    o.tier10k10 = tier(id.adrReichelt, QStringLiteral("SMD 10K"), 10, 0.80);
    o.tier10kFarnell = tier(o.adrFarnell, QStringLiteral("F-10K"), 1, 0.90);
    o.supplierBC847 = ins("bauteiladr", {{"Bauteil_ID", id.partBC547}, {"BauteilVariante_ID", id.varBC847B},
                                         {"Adr_ID", o.adrFarnell}, {"BestellNr", QStringLiteral("BC847B-10")},
                                         {"EPMenge", 1}, {"EPreis", 1.50}, {"VPEMenge", 10.0}});
    // 100 pieces in packs of 10 are 10 packs, and 10 times 1.50 gives the 15.0 of Lief1_GPreis.
    // These figures have to be changed together.
    o.orderBC847 = ins("bestellen", {{"Bauteil_ID", id.partBC547}, {"BauteilVariante_ID", id.varBC847B},
                                     {"Bezeichnung", QStringLiteral("BC847B")}, {"Menge", 100.0}, {"Status", 1},
                                     {"Archiv", 0}, {"UseLief12", 1}, {"Auftrag", QStringLiteral("2026/EK7")},
                                     {"Lief1_Adr_ID", o.adrFarnell}, {"Lief1_BauteilAdr_ID", o.supplierBC847},
                                     {"Lief1_BestellNr", QStringLiteral("BC847B-10")}, {"Lief1_MengeVPE", 10.0},
                                     {"Lief1_EPreis", 1.50}, {"Lief1_GPreis", 15.0}, {"SDatum", QDate(2026, 3, 6)}});
    return o;
}

QString OrderGridHeadings(TOrdersPage* page)
{
    QStringList headings;
    QAbstractItemModel* model = page->grdBestell->model();
    // Follows the model's own column order, so a column dragged elsewhere in the view does not
    // change the text.
    for (int i = 0; i < model->columnCount(); ++i)
        if (!page->grdBestell->isColumnHidden(i)) headings << model->headerData(i, Qt::Horizontal).toString();
    return headings.join(QLatin1Char('|'));
}

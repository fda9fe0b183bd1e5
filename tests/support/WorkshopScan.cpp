/*
 * Adds the suppliers, parts, variants, stock and orders that scanned distributor labels refer to,
 * and reads the raw bytes of such labels from a fixture table. A row is inserted after the rows it
 * points to, because it stores the IDs their inserts returned; the struct hands these IDs to the
 * tests. Reading a label needs no database and shares no state with the inserts.
 */
#include "support/WorkshopScan.h"

#include <QFile>

TWorkshopScan AddWorkshopScan(TZConnection& db, const TWorkshopIds& id)
{
    TWorkshopScan s;
    auto ins = [&](const char* table, const QList<QPair<QString, QVariant>>& values) {
        return WorkshopInsert(db, QLatin1String(table), values);
    };
    s.adrDigiKey = ins("adr", {{"Bezeichnung", "Digi-Key"}, {"Lieferant", 1}});
    s.adrMouser = ins("adr", {{"Bezeichnung", "Mouser"}, {"Lieferant", 1}});
    s.adrLCSC = ins("adr", {{"Bezeichnung", "LCSC"}, {"Lieferant", 1}});
    auto part = [&](const char* name, qint64 typ) { return ins("bauteil", {{"Bezeichnung", name}, {"tree_typ_ID", typ}}); };
    auto variant = [&](qint64 partId, const char* name, const QList<QPair<QString, QVariant>>& extra) {
        QList<QPair<QString, QVariant>> r{{"Bauteil_ID", partId}, {"Bezeichnung", name}, {"Status", 0}, {"Art", 0}};
        r += extra;
        return ins("bauteilvariante", r);
    };
    s.partKlemme = part("Klemme 364", id.typPassiv);
    s.varKlemme = variant(s.partKlemme, "Klemme 2-polig", {{"ArtikelNr", "WAGO-2P"}});
    s.supplierKlemme = ins("bauteiladr", {{"Bauteil_ID", s.partKlemme}, {"BauteilVariante_ID", s.varKlemme},
                                          {"Adr_ID", s.adrDigiKey}, {"BestellNr", "Q1045-ND"}, {"EPreis", 0.31}});

    s.partMC34063 = part("MC34063", id.typHalbleiter);
    s.varMC34063 = variant(s.partMC34063, "MC34063 SO-8", {{"ArtikelNr", "MC34063ADR"}, {"Adr_ID", id.adrVishay}});
    s.stockMC34063 = ins("bauteilkiste", {{"Bauteil_ID", s.partMC34063}, {"BauteilVariante_ID", s.varMC34063},
                                          {"Kiste_ID", id.boxA1}, {"Menge", 25.0}, {"MengeV", 0.0}, {"Status", 0}});
    // Orders made here differ in nothing but Auftrag and Status, so only these two tell a lookup
    // which row is meant.
    auto order = [&](const char* auftrag, int status) {
        return ins("bestellen", {{"Bauteil_ID", s.partMC34063}, {"BauteilVariante_ID", s.varMC34063},
                                 {"Bezeichnung", "MC34063 SO-8"}, {"Menge", 3.0}, {"Status", status}, {"Archiv", 0},
                                 {"Auftrag", auftrag}, {"Lief1_Adr_ID", s.adrMouser},
                                 {"Lief1_BestellNr", "595-MC34063ADR"}, {"SDatum", QDate(2026, 4, 1)}});
    };
    s.orderMouserOther = order("X-1", 1);
    s.orderMouser = order("P0-1337", 0);

    s.partTPS2117 = part("TPS2117", id.typHalbleiter);
    s.varTPS2117 = variant(s.partTPS2117, "TPS2117 SOT-583", {{"ArtikelNr", "TPS2117DRLR"}});
    // The ID of this supplier row is not kept, so a test has to find it by its variant or
    // BestellNr.
    ins("bauteiladr", {{"Bauteil_ID", s.partTPS2117}, {"BauteilVariante_ID", s.varTPS2117}, {"Adr_ID", s.adrLCSC},
                       {"BestellNr", "C312270"}});

    s.partWiderstand = part("Widerstand", id.typWiderstaende);
    // In LIKE, _ matches one character and % any run, so the pattern R_1 also hits R21 and 50%
    // also hits 500. The lookalike is inserted first, so taking the first hit in insertion order
    // gives the wrong variant.
    s.varR21 = variant(s.partWiderstand, "R21", {});
    s.varR_1 = variant(s.partWiderstand, "R_1", {});
    s.var500 = variant(s.partWiderstand, "500", {});
    s.var50Percent = variant(s.partWiderstand, "50%", {});

    s.partTaster = part("Taster", id.typPassiv);
    // Twelve digits without the check digit: 20 from the odd places plus 3 x 23 from the even ones
    // is 89, and 1 more reaches 90.
    s.varTaster = variant(s.partTaster, "Taster 6x6", {{"Barcode", "400638133393"}});
    return s;
}

// Returns empty bytes both for a file that can't be opened and for an unknown name, so callers
// can't tell these apart.
QByteArray VendorLabel(const QString& name)
{
    QFile f(QStringLiteral(VANTO_FIXTURES "/labels/vendor-labels.tsv"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> cols = line.split('\t');
        // Column one is the name and column three the label in hex; shorter lines are skipped and
        // the first match wins.
        if (cols.size() >= 3 && cols[0] == name.toUtf8()) return QByteArray::fromHex(cols[2].trimmed());
    }
    return {};
}

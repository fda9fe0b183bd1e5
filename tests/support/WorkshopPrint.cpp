/*
 * Fills a database that has the schema with one linked set of rows for print tests, and draws the
 * picture stored with them. Each row goes through one insert helper that pairs a column list with
 * a value list by position. Tables are filled parents first: addresses, picture, types and
 * packages, then parts, variants and stock, then orders, project and papers. The IDs come from the
 * constants in workshop_print, so the target tables must not hold these IDs yet, and a second call
 * on the same database would use them again.
 */
#include "support/WorkshopPrint.h"

#include "db/QueryFactory.h"
#include "platform/db/Query.h"

#include <QBuffer>
#include <QDate>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QVariant>

namespace {

// Builds one marker per value, so three values give ":P0,:P1,:P2", and binds them in the same
// order. The column list must have as many names as there are values, in the same sequence;
// nothing here checks that. An empty QVariant is bound where a column should hold NULL.
void Row(TZConnection& c, const char* table, const QStringList& columns, const QVariantList& values)
{
    QStringList marks;
    for (int i = 0; i < values.size(); ++i) marks << QStringLiteral(":P%1").arg(i);
    auto q = CreateQuery(&c);
    q->SQL.SetText(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(QLatin1String(table), columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    for (int i = 0; i < values.size(); ++i) q->ParamByName(QStringLiteral("P%1").arg(i))->SetValue(values[i]);
    q->ExecSQL();
}

// Splits at the comma only and trims nothing, so the lists are written without blanks.
QStringList Cols(const char* text) { return QString::fromLatin1(text).split(QLatin1Char(',')); }

}  // namespace

QByteArray PrintWorkshopPicture()
{
    // The inner rectangle leaves a margin of 8 pixels on every side: 8 + 32 + 8 = 48 across and 8
    // + 16 + 8 = 32 down.
    QImage img(48, 32, QImage::Format_RGB32);
    img.fill(QColor(0x2a, 0x6f, 0x3a));
    QPainter p(&img);
    p.fillRect(8, 8, 32, 16, QColor(0xd0, 0xa0, 0x30));
    // Ends the painting before the image is encoded; an active painter would still hold it.
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

void AddPrintWorkshopRows(TZConnection& c)
{
    using namespace workshop_print;
    // Lieferant, Hersteller and Kunde are flags, and each address below sets exactly one of them
    // to 1. Passwort is filled for the first address only and NULL for the others.
    const QStringList adr = Cols("ID,Bezeichnung,Firma,Name,Strasse,PLZ,Ort,Land,KundNr,Internet,Lieferant,Hersteller,Kunde,Passwort");
    // The host name in Internet contains an umlaut, so a link built from it has to cope with
    // characters outside ASCII.
    Row(c, "adr", adr, {SupplierMueller, QStringLiteral("Elektronik Müller"), QStringLiteral("Elektronik Müller GmbH"), QStringLiteral("Frau Braun"),
                        QStringLiteral("Hauptstraße 5"), QStringLiteral("70173"), QStringLiteral("Stuttgart"), QStringLiteral("Deutschland"),
                        QStringLiteral("K-4711"), QStringLiteral("www.müller-elektronik.invalid/artikel/<BESTELLNR>"), 1, 0, 0,
                        QStringLiteral("geheim123")});
    Row(c, "adr", adr, {SupplierSchmidt, QStringLiteral("Bauteile Schmidt"), QStringLiteral("Bauteile Schmidt KG"), QStringLiteral("Herr Schmidt"),
                        QStringLiteral("Ringweg 12"), QStringLiteral("80331"), QStringLiteral("München"), QStringLiteral("Deutschland"),
                        QStringLiteral("S-99"), QStringLiteral("https://schmidt.invalid/p?nr=<BESTELLNR>"), 1, 0, 0, QVariant()});
    // Apart from names and flags this address is NULL throughout, which shows how a print deals
    // with missing address lines.
    Row(c, "adr", adr, {MakerVishay, QStringLiteral("Vishay"), QStringLiteral("Vishay Intertechnology"), QVariant(), QVariant(), QVariant(),
                        QVariant(), QVariant(), QVariant(), QVariant(), 0, 1, 0, QVariant()});
    // The postcode is text, because as a number it would lose its leading zero.
    Row(c, "adr", adr, {CustomerWeber, QStringLiteral("Ingenieurbüro Weber"), QStringLiteral("Ingenieurbüro Weber"), QStringLiteral("Dr. Anna Weber"),
                        QStringLiteral("Am Markt 3"), QStringLiteral("01067"), QStringLiteral("Dresden"), QStringLiteral("Deutschland"),
                        QStringLiteral("W-1"), QVariant(), 0, 0, 1, QVariant()});

    Row(c, "foto", Cols("ID,BildTyp,Bild"), {FotoProject, QStringLiteral("PNG"), PrintWorkshopPicture()});

    // The root node leaves ID_ID out; the next row hangs below it through ID_ID and therefore
    // comes second.
    Row(c, "tree_typ", Cols("ID,Bezeichnung"), {TypPassiv, QStringLiteral("Passiv")});
    Row(c, "tree_typ", Cols("ID,ID_ID,Bezeichnung"), {TypWiderstand, TypPassiv, QStringLiteral("Widerstand")});
    Row(c, "gehause", Cols("ID,Bezeichnung"), {Case0603, QStringLiteral("0603")});
    Row(c, "gehause", Cols("ID,Bezeichnung"), {CaseTqfp, QStringLiteral("TQFP-32")});
    const QStringList part = Cols("ID,tree_typ_ID,Bezeichnung");
    Row(c, "bauteil", part, {PartResistor, TypWiderstand, QStringLiteral("Widerstand 10k")});
    Row(c, "bauteil", part, {PartCapacitor, TypPassiv, QStringLiteral("Kondensator 100n")});
    Row(c, "bauteil", part, {PartMcu, TypPassiv, QStringLiteral("Mikrocontroller ATmega328P")});
    // Adr_ID names the maker and is set for the resistor only; the other two variants store NULL
    // there.
    const QStringList var = Cols("ID,Bauteil_ID,Gehause_ID,Adr_ID,Bezeichnung,ArtikelNr,EPreis,VPreis");
    Row(c, "bauteilvariante", var, {VariantResistor, PartResistor, Case0603, MakerVishay, QStringLiteral("0603 1%"), QStringLiteral("RC0603-10K"), 0.012, 0.05});
    Row(c, "bauteilvariante", var, {VariantCapacitor, PartCapacitor, Case0603, QVariant(), QStringLiteral("X7R 50V"), QStringLiteral("C0603-100N"), 0.02, 0.08});
    Row(c, "bauteilvariante", var, {VariantMcu, PartMcu, CaseTqfp, QVariant(), QStringLiteral("TQFP-32"), QStringLiteral("ATMEGA328P-AU"), 2.35, 4.9});

    Row(c, "kiste", Cols("ID,Bezeichnung,Barcode,Lagerort"), {BoxRegal, QStringLiteral("Regal 1"), QStringLiteral("K7"), QStringLiteral("Werkstatt")});
    const QStringList stock = Cols("ID,Bauteil_ID,BauteilVariante_ID,Kiste_ID,Menge,Lagernr");
    Row(c, "bauteilkiste", stock, {StockResistor, PartResistor, VariantResistor, BoxRegal, 500.0, QStringLiteral("A1")});
    Row(c, "bauteilkiste", stock, {StockCapacitor, PartCapacitor, VariantCapacitor, BoxRegal, 200.0, QStringLiteral("A2")});
    Row(c, "bauteilkiste", stock, {StockMcu, PartMcu, VariantMcu, BoxRegal, 12.0, QStringLiteral("B4")});

    // No ID is given here, so tests have no constant for these rows. The resistor costs 0.015 at
    // the supplier but 0.012 in its variant, which tells the two sources apart; for the controller
    // both are 2.35. The capacitor has no row here, although its order names suppliers.
    const QStringList ba = Cols("Bauteil_ID,BauteilVariante_ID,Adr_ID,BestellNr,EPreis");
    Row(c, "bauteiladr", ba, {PartResistor, VariantResistor, SupplierMueller, QStringLiteral("123-456"), 0.015});
    Row(c, "bauteiladr", ba, {PartMcu, VariantMcu, SupplierSchmidt, QStringLiteral("ATM 328P"), 2.35});

    // In the three orders GPreis is MengeVPE times EPreis: 500 x 0.015 = 7.5, 200 x 0.021 = 4.2
    // and 10 x 2.35 = 23.5. The first two share one Auftrag and the third has its own, so grouping
    // by Auftrag gives groups of two and one.
    const QStringList order = Cols("ID,Bauteil_ID,BauteilVariante_ID,Bezeichnung,Auftrag,Menge,Status,Archiv,UseLief12,"
                                   "Lief1_Adr_ID,Lief1_BestellNr,Lief1_MengeVPE,Lief1_EPreis,Lief1_GPreis,"
                                   "Lief2_Adr_ID,Lief2_BestellNr,Lief2_MengeVPE,Lief2_EPreis,Lief2_GPreis,Termin1");
    Row(c, "bestellen", order, {OrderResistor, PartResistor, VariantResistor, QStringLiteral("Widerstand 10k 0603"), QStringLiteral("B-2026-17"), 500.0, 0, 0, 0,
                                SupplierMueller, QStringLiteral("123-456"), 500.0, 0.015, 7.5, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                                QDate(2026, 12, 1)});
    // The only order with a second supplier, who is cheaper at 4.0 against 4.2 while UseLief12
    // stays 0. The angle brackets in the name would be read as a tag if they reached HTML
    // unescaped.
    Row(c, "bestellen", order, {OrderCapacitor, PartCapacitor, VariantCapacitor, QStringLiteral("Kondensator 100n <X7R>"), QStringLiteral("B-2026-17"), 200.0, 0, 0, 0,
                                SupplierSchmidt, QStringLiteral("S-100N"), 200.0, 0.021, 4.2, SupplierMueller, QStringLiteral("100N-0603"), 200.0, 0.02, 4.0,
                                QDate(2026, 12, 2)});
    // Archiv is NULL here and 0 in the other two orders; a plain SQL condition "Archiv = 0" would
    // drop this row.
    Row(c, "bestellen", order, {OrderMcu, PartMcu, VariantMcu, QStringLiteral("ATmega328P"), QStringLiteral("B-2026-18"), 10.0, 0, QVariant(), 0,
                                SupplierSchmidt, QStringLiteral("ATM 328P"), 10.0, 2.35, 23.5, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                                QDate(2026, 12, 3)});

    // The description holds a line break, so a print has to deal with more than one line in this
    // field.
    Row(c, "projekt", Cols("ID,Typ,Bezeichnung,Beschreibung,Adr_ID,Auftrag,SNr,Foto_ID,MengeFertig,MengeOffen,VPreis"),
        {ProjectAmp, 0, QStringLiteral("Verstärker V2"), QStringLiteral("Endstufe 2 x 50 W\nmit Schutzschaltung"), CustomerWeber,
         QStringLiteral("P-2026-03"), QStringLiteral("V2-0001"), FotoProject, 2.0, 3.0, 480.0});
    // GPreis is Menge times EPreis. The first row stands for two parts under one Symbol text, "R1,
    // R2", with 2 x 0.012 = 0.024; the three rows add up to 2.394.
    const QStringList pos = Cols("ID,Projekt_ID,Bauteil_ID,BauteilVariante_ID,Symbol,Wert,Gehause,Bezeichnung,ArtikelNr,Menge,EPreis,GPreis,Druck");
    Row(c, "projektpos", pos, {PosResistors, ProjectAmp, PartResistor, VariantResistor, QStringLiteral("R1, R2"), QStringLiteral("10k"), QStringLiteral("0603"),
                               QStringLiteral("Widerstand 10k"), QStringLiteral("RC0603-10K"), 2.0, 0.012, 0.024, 1});
    Row(c, "projektpos", pos, {PosCapacitor, ProjectAmp, PartCapacitor, VariantCapacitor, QStringLiteral("C1"), QStringLiteral("100n"), QStringLiteral("0603"),
                               QStringLiteral("Kondensator 100n"), QStringLiteral("C0603-100N"), 1.0, 0.02, 0.02, 1});
    Row(c, "projektpos", pos, {PosMcu, ProjectAmp, PartMcu, VariantMcu, QStringLiteral("IC1"), QStringLiteral("ATmega328P"), QStringLiteral("TQFP-32"),
                               QStringLiteral("Mikrocontroller"), QStringLiteral("ATMEGA328P-AU"), 1.0, 2.35, 2.35, 1});

    // SNr and Projekt repeat the serial number and name of the project as text, so they have to
    // change along with the project row. The description combines a line break with "&" and angle
    // brackets, the characters that need escaping in HTML.
    Row(c, "historie", Cols("ID,Projekt_ID,Adr_ID,Datum,Bezeichnung,Beschreibung,Vorgehen,Aufwand,Abrechnung,GPreis,SNr,GNr,RepNr,RepFehler,KundeBes,RepBes,Status,Projekt"),
        {HistRepair, ProjectAmp, CustomerWeber, QDate(2026, 11, 20), QStringLiteral("Reparatur Netzteil"),
         QStringLiteral("Sicherung getauscht\nElko C5 ersetzt (R&D <1>)"), 1, 1.5, 2,
         0.0, QStringLiteral("V2-0001"), QStringLiteral("G-17"), QStringLiteral("RMA-0042"), QStringLiteral("Gerät geht nicht an"),
         QStringLiteral("Kein Ton"), QStringLiteral("Netzteil instand gesetzt"), 2, QStringLiteral("Verstärker V2")});
    Row(c, "wissen", Cols("ID,Bezeichnung,Thema,Beschreibung,Bemerkung,Handbuch"),
        {WissenSolder, QStringLiteral("Lötprofil bleifrei"), QStringLiteral("Fertigung/Löten"), QStringLiteral("Vorheizen 150 °C\nSpitze 245 °C"),
         QStringLiteral("Für SAC305"), QStringLiteral("https://wissen.invalid/loeten.pdf")});
    // GPreis 960.0 is the sum of the two positions below, 900.0 and 60.0. The same customer fills
    // both address columns, so a print cannot show which of the two it read.
    Row(c, "kosten", Cols("ID,Projekt_ID,Adr_ID,AdrK_ID,Bezeichnung,Beschreibung,Auftrag,Bestellnr,DAngebot,DGueltig,GPreis,Rabatt"),
        {CostOffer, ProjectAmp, CustomerWeber, CustomerWeber, QStringLiteral("Angebot Verstärker"), QStringLiteral("Fertigung von zwei Geräten"),
         QStringLiteral("P-2026-03"), QStringLiteral("W-2026-9"), QDate(2026, 12, 1), QDate(2027, 1, 31), 960.0, 0.0});
    // VPSum is Menge times VPreis, 2 x 450.0 = 900.0 and 1 x 60.0 = 60.0. A changed position also
    // needs a new total in the offer above.
    const QStringList kpos = Cols("Kosten_ID,Projekt_ID,Nr,Bezeichnung,Beschreibung,Menge,VPreis,VPSum");
    Row(c, "kostenpos", kpos, {CostOffer, ProjectAmp, 1, QStringLiteral("Verstärker V2"), QStringLiteral("bestückt und geprüft"), 2.0, 450.0, 900.0});
    Row(c, "kostenpos", kpos, {CostOffer, ProjectAmp, 2, QStringLiteral("Inbetriebnahme"), QStringLiteral("vor Ort"), 1.0, 60.0, 60.0});
    // Nr is stored as a number but Version and Revision as text. Both file columns hold plain
    // paths, and nothing here creates those files.
    Row(c, "doku", Cols("ID,Bezeichnung,KurzBez,Thema,Nr,Version,Revision,Bearbeiter,Datum,Handbuch,HandbuchPDF,Bemerkung"),
        {DokuManual, QStringLiteral("Prüfanweisung Verstärker"), QStringLiteral("PA-V2"), QStringLiteral("Prüfung"), 3, QStringLiteral("2"),
         QStringLiteral("b"), QStringLiteral("A. Weber"), QDate(2026, 10, 5), QStringLiteral("/srv/doku/pa-v2.odt"), QStringLiteral("/srv/doku/pa-v2.pdf"),
         QStringLiteral("Gilt ab Serie 2")});
}

// Writes a large workshop database in the program's own schema: the tables
// and indexes come from the schema code, the rows from SQL that derives every
// value from the row number, so each run writes the same file.
//   vanto_gen_workshop OUT.sq3 [SCALE]    (SCALE 1: 100,000 parts)
// The same workshop on a test server (bench/BenchServers.h): the rows of a
// written file copied into a fresh database NAME (dropped first when there)
// in the server's schema, a block of rows per statement:
//   vanto_gen_workshop --server=mariadb|postgresql IN.sq3 NAME
#include "BenchServers.h"
#include "db/uDatenbank.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>

namespace {

// Turns a scale and a handful of row counts into a full database, and copies such a database to a
// server. The counts here are the moduli as well as the row numbers of the fill: main scales and
// caps them, FillStatements builds one INSERT per table from them, and main runs these in a single
// transaction on a temporary file that takes the final name at the end. References between tables
// are pure arithmetic on the row number, so a changed count or formula in one table has to fit the
// tables that point to it. CopyToServer reads only the finished file and needs none of the counts.
struct Sizes {
    qint64 parts = 100000, variants = 300000, stock = 300000, journal = 2000000;
    qint64 suppliers = 200, supplierRows = 300000, orders = 50000, projects = 1000, positions = 30000;
    qint64 boxes = 2000, packages = 500, makers = 100;
    qint64 history = 100000, knowledge = 20000;
};

// Rows 1..N with a well-mixed number k derived from x.
QString Numbers(qint64 n)
{
    // The CTE yields x = 1 even for n below 1, because the first SELECT has no condition. The
    // multiplier is odd, so two different x below 4294967296 never share a k: x = 1 gives
    // 2654435761, x = 2 gives 1013904226. QString::arg fills only %1; the modulo sign is followed
    // by a space and is therefore no marker.
    return QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1), "
                          "h(x, k) AS (SELECT x, (x * 2654435761) % 4294967296 FROM n) ")
        .arg(n);
}

// The first block prints all of k, which alone makes the value unique within a table. For x = 1
// the result is {9E3779B1-0001-9E37-0001-00009E3779B1}. The last modulus is 2 to the power of 48,
// so that block stays at twelve hex digits.
const char* kGuid = "printf('{%08X-%04X-%04X-%04X-%012X}', k, x % 65536, (k / 65536) % 65536, x % 4096, (x * k) % 281474976710656)";
// Spreads the stamps over a window of 150,000,000 seconds, about 4.75 years. It follows k and not
// x, so stamps do not rise with the ID.
const char* kStamp = "datetime(1577836800 + (k % 150000000), 'unixepoch')";

// A statement text with markers @1, @2, ... filled in order. QString::arg is
// no use here: it would read the printf formats of the SQL ("%04d") as markers.
class Sql {
public:
    // The texts hold umlauts and the degree sign, so they are read as UTF-8.
    explicit Sql(const char* text) : text_(QString::fromUtf8(text)) {}
    // Each call fills the next marker number, so the order of the calls must match the numbers in
    // the text.
    Sql& arg(const QString& v)
    {
        // Replaces every occurrence at once: @3 stands three times in the adr statement and takes
        // one call. A plain text replace would also hit the start of @10, so a statement can have
        // nine markers at most. The @ of the mail addresses is followed by a letter and stays.
        text_.replace(QLatin1Char('@') + QString::number(++next_), v);
        return *this;
    }
    // Fills two markers one after the other, a before b.
    Sql& arg(const QString& a, const QString& b) { return arg(a).arg(b); }
    Sql& arg(qint64 v) { return arg(QString::number(v)); }
    const QString& Text() const { return text_; }

private:
    QString text_;
    int next_ = 0;
};
// The member calls bind tighter than the plus, so the markers are filled in the INSERT text before
// the head from Numbers is put in front of it.
QString operator+(const QString& head, const Sql& tail) { return head + tail.Text(); }

// Returns one statement per table, with referenced tables ahead of those that refer to them. Both
// x and k are available in every SELECT: x where rows must be numbered or walk evenly, k where
// values should look scattered. Every statement takes the GUID as @1 and the stamp as @2, with
// table counts from @3 on.
QStringList FillStatements(const Sizes& s)
{
    const QString guid = QString::fromLatin1(kGuid), stamp = QString::fromLatin1(kStamp);
    QStringList out;
    // Type tree: 10 groups, 6 families each, 7 leaves per family (470 nodes).
    out << Numbers(10) + Sql(
        "INSERT INTO tree_typ (ID, IDGUID, ID_ID, Bezeichnung, BarFormat, Bemerkung, AendDatum) "
        "SELECT x, @1, NULL, CASE x WHEN 1 THEN 'Halbleiter' WHEN 2 THEN 'Passive Bauelemente' WHEN 3 THEN 'Integrierte Schaltungen' "
        "WHEN 4 THEN 'Elektromechanik' WHEN 5 THEN 'Optoelektronik' WHEN 6 THEN 'Stromversorgung' WHEN 7 THEN 'Steckverbinder' "
        "WHEN 8 THEN 'Sensoren' WHEN 9 THEN 'HF-Technik' ELSE 'Mechanik und Zubehör' END, NULL, NULL, @2 FROM h").arg(guid, stamp);
    // Families take the IDs 11 to 70. Integer division gives six consecutive rows one parent: x =
    // 1 to 6 go to group 1, x = 7 to group 2, x = 60 to group 10.
    out << Numbers(60) + Sql(
        "INSERT INTO tree_typ (ID, IDGUID, ID_ID, Bezeichnung, AendDatum) "
        "SELECT 10 + x, @1, 1 + (x - 1) / 6, 'Familie ' || x || CASE x % 6 WHEN 0 THEN ' Standard' WHEN 1 THEN ' SMD' "
        "WHEN 2 THEN ' THT' WHEN 3 THEN ' Leistung' WHEN 4 THEN ' Kleinsignal' ELSE ' Sonderbauform' END, @2 FROM h").arg(guid, stamp);
    // Leaves take the IDs 71 to 470 and go round the families in turn: x = 60 hangs under 70, x =
    // 61 under 11 again. As 400 is 6 * 60 + 40, the families 11 to 50 get a seventh leaf. Parts
    // pick their type with 71 + k % 400, so the 70 and the 400 here must change together with that
    // formula.
    out << Numbers(400) + Sql(
        "INSERT INTO tree_typ (ID, IDGUID, ID_ID, Bezeichnung, VInfo, AendDatum) "
        "SELECT 70 + x, @1, 11 + (x - 1) % 60, 'Gruppe ' || x || ' ' || substr('abcdefghij', 1 + x % 10, 3), "
        "CASE WHEN x % 4 = 0 THEN 'RoHS' END, @2 FROM h").arg(guid, stamp);
    // The name prefix, Typ and the SMD flag all hang on x % 10: 4 and 5 are the DIP and TO-220
    // names and get THT with flag 0. A reordered prefix list needs the same change in both IN (4,
    // 5) tests.
    out << Numbers(s.packages) + Sql(
        "INSERT INTO gehause (ID, IDGUID, Bezeichnung, Typ, Pins, Raster, Gewicht, SMD, Info, AendDatum) "
        "SELECT x, @1, CASE x % 10 WHEN 0 THEN 'SOT-23-' WHEN 1 THEN 'SOIC-' WHEN 2 THEN 'TSSOP-' WHEN 3 THEN 'QFN-' "
        "WHEN 4 THEN 'DIP-' WHEN 5 THEN 'TO-220-' WHEN 6 THEN '0603-' WHEN 7 THEN '0805-' WHEN 8 THEN 'LQFP-' ELSE 'BGA-' END || x, "
        "CASE WHEN x % 10 IN (4, 5) THEN 'THT' ELSE 'SMD' END, 2 + x % 144, 0.5 + (x % 4) * 0.635, (x % 50) / 10.0, "
        "CASE WHEN x % 10 IN (4, 5) THEN 0 ELSE 1 END, 'Gehäuse nach JEDEC', @2 FROM h").arg(guid, stamp);
    // Suppliers first, then manufacturers.
    out << Numbers(s.suppliers + s.makers) + Sql(
        "INSERT INTO adr (ID, IDGUID, KontaktArt, Bezeichnung, Firma, Strasse, PLZ, Ort, Land, Telefon, EMail, Internet, KundNr, "
        "Lieferant, Hersteller, AendDatum) "
        "SELECT x, @1, 0, CASE WHEN x <= @3 THEN 'Lieferant ' ELSE 'Hersteller ' END || printf('%04d', x), "
        "CASE x % 5 WHEN 0 THEN 'Elektronik Vertrieb GmbH' WHEN 1 THEN 'Bauelemente Handel KG' WHEN 2 THEN 'Components Ltd.' "
        "WHEN 3 THEN 'Semiconductor Inc.' ELSE 'Distribution AG' END, 'Industriestraße ' || (1 + x % 120), printf('%05d', k % 100000), "
        "CASE x % 4 WHEN 0 THEN 'München' WHEN 1 THEN 'Hamburg' WHEN 2 THEN 'Stuttgart' ELSE 'Berlin' END, 'DE', "
        "'+49 ' || (30 + x % 70) || ' ' || (k % 10000000), 'vertrieb' || x || '@example.com', 'https://www.example.com/' || x, "
        "'K-' || (100000 + x), CASE WHEN x <= @3 THEN 1 ELSE 0 END, CASE WHEN x > @3 THEN 1 ELSE 0 END, @2 FROM h")
               .arg(guid, stamp).arg(s.suppliers);
    // Shelf and compartment come from x / 200 and x % 200, so no two boxes share a Lagerort: box
    // 199 is 'Regal 1, Fach 200', box 200 is 'Regal 2, Fach 1'. PosY reads as (x / 10) % 20, since
    // both operators have equal rank and work from the left.
    out << Numbers(s.boxes) + Sql(
        "INSERT INTO kiste (ID, IDGUID, Bezeichnung, Nummer, Status, PosX, PosY, Lagerort, Groesse, Barcode, AendDatum) "
        "SELECT x, @1, 'Kiste ' || printf('%04d', x), x, 0, x % 10, x / 10 % 20, 'Regal ' || (1 + x / 200) || ', Fach ' || (1 + x % 200), "
        "CASE x % 3 WHEN 0 THEN 'klein' WHEN 1 THEN 'mittel' ELSE 'groß' END, printf('K%08d', x), @2 FROM h").arg(guid, stamp);
    // Parts: names such as "LM3171T" are unique through the row number.
    out << Numbers(s.parts) + Sql(
        "INSERT INTO bauteil (ID, IDGUID, IDGUIDT, tree_typ_ID, Bezeichnung, Beschreibung, Handbuch, Library, LibraryRef, Kennz, Info, "
        "Geloescht, AendDatum) "
        "SELECT x, @1, 45000 + (k % 1000000) / 1000.0, 71 + k % 400, "
        "CASE x % 20 WHEN 0 THEN '1N' WHEN 1 THEN 'BC' WHEN 2 THEN 'LM' WHEN 3 THEN 'NE' WHEN 4 THEN '74HC' WHEN 5 THEN 'CD40' "
        "WHEN 6 THEN 'TL' WHEN 7 THEN 'AD' WHEN 8 THEN 'MAX' WHEN 9 THEN 'STM32F' WHEN 10 THEN 'ATMEGA' WHEN 11 THEN 'IRF' "
        "WHEN 12 THEN 'BZX55C' WHEN 13 THEN 'R0603-' WHEN 14 THEN 'C0805-' WHEN 15 THEN 'LED-' WHEN 16 THEN 'XTAL-' "
        "WHEN 17 THEN 'SN74LVC' WHEN 18 THEN 'TPS' ELSE 'LT' END || (1000 + x / 20) || "
        "CASE k % 7 WHEN 0 THEN '' WHEN 1 THEN 'A' WHEN 2 THEN 'B' WHEN 3 THEN 'T' WHEN 4 THEN 'N' WHEN 5 THEN 'DR' ELSE 'S' END, "
        "substr('Universeller Baustein für Schaltnetzteile, Verstärker und Steuerungen; Betriebsspannung 3,3 V bis 36 V, '"
        " || 'Temperaturbereich -40 °C bis +125 °C, Datenblatt und Applikationsschrift im Handbuchordner abgelegt', 1, 40 + k % 150), "
        "CASE WHEN x % 4 = 0 THEN 'Datenblaetter/' || (k % 9999) || '.pdf' END, 'Vanto_Symbole', "
        "CASE WHEN x % 3 = 0 THEN 'SYM_' || (k % 5000) END, CASE WHEN x % 50 = 0 THEN 1 END, "
        "CASE WHEN x % 5 = 0 THEN NULL ELSE substr('Lagerteil, Nachfolger prüfen, zweite Quelle freigegeben', 1, k % 56) END, "
        "0, @2 FROM h").arg(guid, stamp);
    // Three consecutive variants belong to one part: 1 to 3 to part 1, 4 to 6 to part 2. The other
    // tables repeat this formula to name the part of a variant. Adr_ID starts behind the
    // suppliers, so with 200 suppliers and 100 makers it lies between 201 and 300 and meets only
    // manufacturers. SMD and SMD_Text share the test k % 10 < 7, which gives a text to exactly the
    // rows with the flag set.
    out << Numbers(s.variants) + Sql(
        "INSERT INTO bauteilvariante (ID, IDGUID, IDGUIDT, Bauteil_ID, Gehause_ID, Adr_ID, Bezeichnung, Status, ArtikelNr, ArtikelNr2, "
        "SMD, SMD_Text, Pinout, MengeBestellen, Einheit, EPreis, VPreis, Art, BWare, RoHS, Bemerkung, BezKurz, Kennz, Store, StoreMenge, "
        "Info, Gewicht, Barcode, TecData, Geloescht, AendDatum) "
        "SELECT x, @1, 45000 + (k % 1000000) / 1000.0, 1 + (x - 1) / 3, 1 + k % @3, @4 + 1 + k % @5, "
        "CASE x % 3 WHEN 0 THEN 'Standard' WHEN 1 THEN 'Industrie, erweiterter Temperaturbereich' ELSE 'Automotive AEC-Q100' END, "
        "x % 3, printf('%s-%06d-%s', substr('CRCWRC0GRMBSSLM317', 1 + k % 12, 4), k % 1000000, substr('TRRLE3', 1 + k % 5, 2)), "
        "CASE WHEN x % 2 = 0 THEN printf('%07d', k % 10000000) END, CASE WHEN k % 10 < 7 THEN 1 ELSE 0 END, "
        "CASE WHEN k % 10 < 7 THEN printf('%X%X', k % 16, x % 16) END, CASE WHEN x % 6 = 0 THEN 'GDS' END, "
        "CASE WHEN x % 4 = 0 THEN 100 END, 'Stück', round((k % 100000) / 1000.0, 3), round((k % 100000) / 700.0, 3), "
        "CASE WHEN x % 40 = 0 THEN 1 ELSE 0 END, 0, 1, "
        "CASE WHEN x % 9 = 0 THEN 'Bei Bestellung auf Gurtung achten, Mindestmenge 10 Stück' END, "
        "substr('SMD-Bauteil', 1, 3 + k % 9), NULL, 0, 0, "
        "CASE WHEN x % 7 = 0 THEN 'Ersatztyp freigegeben' END, (k % 1000) / 100.0, printf('%012d', 200000000000 + x), "
        // Technical data as the frame stores them: numbers with the German decimal comma, a text.
        "printf('{ \"C [F]\" : \"0,%06d\", \"U [V]\" : \"%d\", \"R [Ohm]\" : \"%d\", \"Bauform\" : \"%s\" }', "
        "k % 1000000, 5 + k % 95, (k % 1000) * 10, CASE k % 3 WHEN 0 THEN 'SMD 0805' WHEN 1 THEN 'THT' ELSE 'SMD 1206' END), "
        "0, @2 FROM h")
               .arg(guid, stamp).arg(s.packages).arg(s.suppliers).arg(s.makers);
    // Row x holds variant x as long as x is not above the number of variants; beyond that the
    // modulo starts again at 1. Orders and journal rely on this when they use one number for both
    // the variant and its stock row. Bauteil_ID is worked out from the variant number and not from
    // x, so the two columns agree even after a wrap.
    out << Numbers(s.stock) + Sql(
        "INSERT INTO bauteilkiste (ID, IDGUID, IDGUIDT, Bauteil_ID, BauteilVariante_ID, Kiste_ID, Bezeichnung, Menge, MengeRes, MengeV, "
        "MengeMin, Status, Einzel, Lagernr, LagerPosX, LagerPosY, BWare, Bemerkung, Info, Geloescht, AendDatum) "
        "SELECT x, @1, 45000 + (k % 1000000) / 1000.0, 1 + (1 + (x - 1) % @3 - 1) / 3, 1 + (x - 1) % @3, 1 + k % @4, "
        "CASE WHEN x % 5 = 0 THEN 'Restposten' END, k % 2500, 0, 0, CASE WHEN x % 3 = 0 THEN 10 END, 0, 0, "
        "printf('L%02d-%03d', x % 50, k % 1000), x % 10, k % 20, 0, "
        "CASE WHEN x % 11 = 0 THEN 'Teilweise feuchtigkeitsempfindlich, vor Verarbeitung trocknen' END, NULL, 0, @2 FROM h")
               .arg(guid, stamp).arg(s.variants).arg(s.boxes);
    // Walks the variants in the same way as the stock, so variant and part match here too. The
    // supplier comes from k and lies in 1 to @4, the part of adr filled with suppliers.
    out << Numbers(s.supplierRows) + Sql(
        "INSERT INTO bauteiladr (ID, IDGUID, IDGUIDT, Bauteil_ID, Adr_ID, BauteilVariante_ID, BestellNr, EPreisM, MengeEP, EPreis, Rabatt, "
        "EPMenge, VPEMenge, Bemerkung, WDatum, Geloescht, AendDatum) "
        "SELECT x, @1, 45000 + (k % 1000000) / 1000.0, 1 + (1 + (x - 1) % @3 - 1) / 3, 1 + k % @4, 1 + (x - 1) % @3, "
        "printf('%d-%s%06d', 100 + k % 900, substr('ABCDEFGH', 1 + x % 8, 2), k % 1000000), round((k % 100000) / 1200.0, 3), "
        "CASE WHEN x % 3 = 0 THEN 100 ELSE 1 END, round((k % 100000) / 1000.0, 3), CASE WHEN x % 10 = 0 THEN 5 END, "
        "1, CASE WHEN x % 4 = 0 THEN 3000 ELSE 1 END, NULL, date(1577836800 + (k % 150000000), 'unixepoch'), 0, @2 FROM h")
               .arg(guid, stamp).arg(s.variants).arg(s.suppliers);
    // Every fourth project gets Typ 1, the rest 0. The name carries x with five digits, and the
    // history rows build the same 'Projekt 00001' form from their project number.
    out << Numbers(s.projects) + Sql(
        "INSERT INTO projekt (ID, IDGUID, Typ, Bezeichnung, Beschreibung, MengeFertig, MengeOffen, Status, Auftrag, Geloescht, AendDatum) "
        "SELECT x, @1, CASE WHEN x % 4 = 0 THEN 1 ELSE 0 END, 'Projekt ' || printf('%05d', x) || ' Steuerplatine Rev. ' || (1 + x % 5), "
        "'Baugruppe für Kundenauftrag', x % 20, 1 + k % 25, x % 4, 'A-' || (20000 + x), 0, @2 FROM h").arg(guid, stamp);
    // The variant expression 1 + k % @4 appears twice because the part has to be derived from the
    // same variant. Row 1 with 300,000 variants and 1,000 projects: k = 2654435761 gives variant
    // 35762, part 1 + 35761 / 3 = 11921 and project 762.
    out << Numbers(s.positions) + Sql(
        "INSERT INTO projektpos (ID, IDGUID, Projekt_ID, Bauteil_ID, BauteilVariante_ID, Bezeichnung, Symbol, Wert, Menge, EPreis, Status, "
        "Geloescht, AendDatum) "
        "SELECT x, @1, 1 + k % @3, 1 + ((1 + k % @4) - 1) / 3, 1 + k % @4, 'Position ' || x, 'R' || (1 + x % 200), "
        "(1 + k % 99) || 'k', 1 + k % 8, round((k % 10000) / 1000.0, 3), k % 7, 0, @2 FROM h")
               .arg(guid, stamp).arg(s.projects).arg(s.variants);
    // Eight consecutive rows share an order number through x / 8: rows 8 to 15 all carry
    // 'B-30001', while the first number has only the rows 1 to 7. Termin1 lies 1,209,600 seconds,
    // fourteen days, after SDatum. Only every fifth row names a project, the others keep NULL.
    out << Numbers(s.orders) + Sql(
        "INSERT INTO bestellen (ID, IDGUID, IDGUIDT, Bauteil_ID, BauteilVariante_ID, BauteilKiste_ID, Projekt_ID, Bezeichnung, Auftrag, "
        "Menge, Status, SDatum, Termin1, Archiv, Info, Lief1_Adr_ID, Lief1_BauteilAdr_ID, Lief1_BestellNr, Lief1_MengeVPE, Lief1_EPreis, "
        "Geloescht, AendDatum) "
        "SELECT x, @1, 45000 + (k % 1000000) / 1000.0, 1 + ((1 + k % @3) - 1) / 3, 1 + k % @3, 1 + k % @3, "
        "CASE WHEN x % 5 = 0 THEN 1 + k % @4 END, 'Bestellung ' || x, 'B-' || (30000 + x / 8), 1 + k % 500, k % 7, "
        "date(1577836800 + (k % 150000000), 'unixepoch'), date(1577836800 + (k % 150000000) + 1209600, 'unixepoch'), "
        "CASE WHEN x % 3 = 0 THEN 1 ELSE 0 END, NULL, 1 + k % @5, 1 + k % @6, printf('%d-%06d', 100 + k % 900, k % 1000000), 1, "
        "round((k % 100000) / 1000.0, 3), 0, @2 FROM h")
               .arg(guid, stamp).arg(s.variants).arg(s.projects).arg(s.suppliers).arg(s.supplierRows);
    // Here the time follows x, one row every 61 seconds, so the journal rises in time with its ID.
    // The text has no @2 for that reason, but the stamp is still passed, as otherwise the variants
    // would fill @2 and leave @3 open. The remainder of x by 6 decides the link: 1 gives an order
    // and freight, 0 a project and a position, the rest neither.
    out << Numbers(s.journal) + Sql(
        "INSERT INTO bauteilbewegung (ID, IDGUID, IDGUIDT, Bauteil_ID, BauteilVariante_ID, BauteilKiste_ID, Bestellen_ID, Projekt_ID, "
        "ProjektPos_ID, UserName, ComputerName, Grund, Fracht, PMMenge, Menge, EPreis, Datum, Geloescht, AendDatum) "
        "SELECT x, @1, 45000 + (k % 1000000) / 1000.0, 1 + ((1 + k % @3) - 1) / 3, 1 + k % @3, 1 + k % @3, "
        "CASE WHEN x % 6 = 1 THEN 1 + k % @4 END, CASE WHEN x % 6 = 0 THEN 1 + k % @5 END, CASE WHEN x % 6 = 0 THEN 1 + k % @6 END, "
        "'benutzer' || (x % 25), 'WS-LABOR-' || printf('%02d', x % 12), "
        "CASE x % 8 WHEN 0 THEN 'Entnahme für Projekt' WHEN 1 THEN 'Wareneingang aus Bestellung' WHEN 2 THEN 'Inventurkorrektur' "
        "WHEN 3 THEN 'Umlagerung in andere Kiste' WHEN 4 THEN 'Entnahme für Reparatur' WHEN 5 THEN 'Rücklage aus Gerätefertigung' "
        "WHEN 6 THEN 'Verschrottung, defekt' ELSE 'Muster an Kunden' END || ' Nr. ' || printf('%06d', k % 1000000), "
        "CASE WHEN x % 6 = 1 THEN 'DHL ' || printf('%010d', k) END, "
        "CASE WHEN x % 3 = 0 THEN (k % 250) ELSE -(k % 40) END, k % 5000, round((k % 100000) / 1000.0, 3), "
        "datetime(1577836800 + x * 61, 'unixepoch'), 0, datetime(1577836800 + x * 61, 'unixepoch') FROM h")
               .arg(guid, stamp).arg(s.variants).arg(s.orders).arg(s.projects).arg(s.positions);
    // The history journal and the knowledge base the search page also searches.
    out << Numbers(s.history) + Sql(
        "INSERT INTO historie (ID, IDGUID, Projekt_ID, Datum, Projekt, Bezeichnung, Beschreibung, Version, Status, SNr, GNr, "
        "FVersion, Aufwand, Geloescht, AendDatum) "
        "SELECT x, @1, 1 + k % @3, date(1577836800 + (k % 150000000), 'unixepoch'), 'Projekt ' || printf('%05d', 1 + k % @3), "
        "CASE x % 5 WHEN 0 THEN 'Reparatur Netzteil' WHEN 1 THEN 'Prüfung nach Fertigung' WHEN 2 THEN 'Firmware-Update' "
        "WHEN 3 THEN 'Kalibrierung' ELSE 'Wartung vor Ort' END || ' ' || printf('%06d', k % 1000000), "
        "'Gerät geprüft, ' || CASE WHEN x % 3 = 0 THEN 'Kondensator C' || (1 + k % 90) || ' getauscht' ELSE 'ohne Befund' END, "
        "'V' || (1 + x % 9) || '.' || (k % 10), x % 4, printf('SN%08d', k % 100000000), printf('G%06d', x), "
        "'FW ' || (1 + k % 5), (k % 480) / 60.0, 0, @2 FROM h").arg(guid, stamp).arg(s.projects);
    // The substr source is 21 characters long and the start goes up to 15, so the cut always
    // yields six full characters. The printed k differs in every row, which gives each description
    // a number of its own.
    out << Numbers(s.knowledge) + Sql(
        "INSERT INTO wissen (ID, IDGUID, Bezeichnung, Beschreibung, Thema, Status, Info, Geloescht, AendDatum) "
        "SELECT x, @1, CASE x % 4 WHEN 0 THEN 'Lötprofil' WHEN 1 THEN 'Messaufbau' WHEN 2 THEN 'Bauteilersatz' "
        "ELSE 'Prüfanweisung' END || ' ' || printf('%05d', x), "
        "'Hinweis zu ' || substr('1N4148BC547LM317NE555', 1 + k % 15, 6) || ': ' || printf('%08d', k), "
        "'Werkstatt/' || CASE x % 3 WHEN 0 THEN 'Fertigung' WHEN 1 THEN 'Prüfung' ELSE 'Service' END, x % 3, "
        "'Stand ' || (2020 + x % 6), 0, @2 FROM h").arg(guid, stamp);
    return out;
}

// Copies every table of the file into the server database, 1,000 rows per
// INSERT in the server driver's own literals, each table in one transaction.
int CopyToServer(const QString& kindName, const QString& file, const QString& name)
{
    TBenchKind kind;
    for (const TBenchKind& k : BenchServerKinds())
        if (k.name.compare(kindName, Qt::CaseInsensitive) == 0) kind = k;
    // The name is still empty when no entry of the list matched, so this is the test for an
    // unknown or absent server.
    if (kind.name.isEmpty()) {
        std::fprintf(stderr, "no %s test server: start them with eval \"$(bash scripts/test-servers.sh start)\"\n",
                     qPrintable(kindName));
        return 2;
    }
    // The name goes into DROP and CREATE DATABASE, so it is checked before the first statement is
    // sent. workshop_1 passes; Workshop1, 1workshop and an empty name are refused.
    static const QRegularExpression plain(QStringLiteral("^[a-z][a-z0-9_]*$"));
    if (!plain.match(name).hasMatch()) {
        std::fprintf(stderr, "NAME must be lower-case letters, digits and _\n");
        return 2;
    }
    try {
        // Comes first so that a copy broken off earlier does not stand in the way: an error
        // further down returns 1 and leaves the tables committed so far in the database.
        BenchDropDatabase(kind, name);
        // Kind 1 gets its character set named outright, because the texts contain umlauts and the
        // degree sign.
        BenchOnServer(kind, QStringLiteral("CREATE DATABASE ") + BenchQuotedDb(kind, name) +
                                (kind.Kind() == 1 ? QStringLiteral(" CHARACTER SET utf8mb4") : QString()));
        TZConnection src;
        src.Protocol = QStringLiteral("sqlite-3");
        src.Database = file;
        src.Connect();
        TZConnection dst;
        BenchApply(dst, kind, name);
        // Has to run before the table loop, which asks the server for its columns and skips tables
        // that show none.
        BenchCreateSchema(dst);
        QSqlDriver* drv = dst.Handle().driver();
        QElapsedTimer t;
        t.start();
        qint64 total = 0;
        // Referenced tables first, in the order the file was written.
        QStringList tables;
        // These are the tables of FillStatements in the same order. A table added there should be
        // added here as well, or it lands among the rest below in whatever order the file lists
        // it.
        for (const char* t : {"tree_typ", "gehause", "adr", "kiste", "bauteil", "bauteilvariante", "bauteilkiste", "bauteiladr",
                              "projekt", "projektpos", "bestellen", "bauteilbewegung", "historie", "wissen"})
            tables << QString::fromLatin1(t);
        // Adds the other tables of the file; the comparison ignores case, so none of the named
        // ones is copied twice.
        for (const QString& table : src.Tables())
            if (!tables.contains(table, Qt::CaseInsensitive)) tables << table;
        for (const QString& table : tables) {
            // SQLite keeps its own bookkeeping under this prefix, and a server has no use for it.
            if (table.startsWith(QLatin1String("sqlite_"))) continue;
            const QStringList serverColumns = dst.TableColumns(table);
            // Without server columns there is nothing to insert into, so the table is passed over
            // without an error.
            if (serverColumns.isEmpty()) continue;
            {
                // Rows the new schema brings along (settings) stay as they are.
                QSqlQuery has(dst.Handle());
                // One row is enough to skip the table. If the query itself fails, the table counts
                // as empty and is copied.
                if (has.exec(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(dst.QuoteIdentifier(table))) && has.next()) continue;
            }
            QSqlQuery in(src.Handle());
            // Must be set before exec. Qt then does not keep the rows already read, which matters
            // with a journal of two million.
            in.setForwardOnly(true);
            if (!in.exec(QStringLiteral("SELECT * FROM ") + src.QuoteIdentifier(table))) throw std::runtime_error("cannot read " + table.toStdString());
            const QSqlRecord rec = in.record();
            QStringList names;
            QVector<int> from;
            // Pairs the columns by name without regard to case and takes the server's spelling.
            // names and from grow together, so from[i] is the file's column for names[i]; a column
            // found on one side only is left out of the INSERT.
            for (int i = 0; i < rec.count(); ++i)
                for (const QString& c : serverColumns)
                    if (c.compare(rec.fieldName(i), Qt::CaseInsensitive) == 0) {
                        names << dst.QuoteIdentifier(c);
                        from << i;
                    }
            const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(dst.QuoteIdentifier(table), names.join(QStringLiteral(", ")));
            QStringList rows;
            qint64 n = 0;
            dst.StartTransaction();
            // Sends the collected rows as one statement and empties the list. The test for an
            // empty list is needed because a VALUES without rows is a syntax error: an empty
            // table, or one of exactly 2,000 rows, reaches the last call with nothing collected.
            auto flush = [&] {
                if (rows.isEmpty()) return;
                dst.ExecuteDirect(head + rows.join(QStringLiteral(",\n")));
                rows.clear();
            };
            while (in.next()) {
                QStringList values;
                for (int i : from) {
                    const QVariant v = in.value(i);
                    if (v.isNull()) {
                        values << QStringLiteral("NULL");
                        continue;
                    }
                    // The field takes its type from the value and not from the column, as SQLite
                    // allows each value its own type. The driver then decides by that type whether
                    // to quote and escape.
                    QSqlField f(QString(), v.metaType());
                    f.setValue(v);
                    values << drv->formatValue(f);
                }
                rows << QLatin1Char('(') + values.join(QStringLiteral(", ")) + QLatin1Char(')');
                ++n;
                // Keeps memory and statement length bounded: 2,500 rows go out as 1,000, 1,000 and
                // 500.
                if (rows.size() == 1000) flush();
            }
            // The remainder must be sent before MAX(id) is read below. The copied rows bring their
            // own IDs, which does not move a PostgreSQL sequence, so without setval the next
            // insert would start with a number already taken. The n > 0 test leaves out empty
            // tables, whose MAX(id) is NULL.
            flush();
            // The server numbers the next rows after the copied ones.
            if (dst.Kind() == 3 && serverColumns.contains(QStringLiteral("id"), Qt::CaseInsensitive) && n > 0)
                dst.ExecuteDirect(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'id'), (SELECT MAX(id) FROM %1))").arg(table));
            dst.Commit();
            total += n;
            // The clock runs from the first table on, so the seconds shown are a running total.
            if (n > 0) std::fprintf(stderr, "  %-20s %9lld rows %7.1f s\n", qPrintable(table), n, t.elapsed() / 1000.0);
        }
        // Runs once all rows are in, so the planner's statistics describe the full tables. The
        // columns are asked for again because the list still holds tables the server does not
        // have.
        for (const QString& table : tables)
            if (!dst.TableColumns(table).isEmpty())
                dst.ExecuteDirect((dst.Kind() == 3 ? QStringLiteral("ANALYZE ") : QStringLiteral("ANALYZE TABLE ")) + dst.QuoteIdentifier(table));
        dst.Disconnect();
        std::printf("copied %lld rows of %s into %s database %s\n", total, qPrintable(file), qPrintable(kind.name), qPrintable(name));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // The server form needs exactly three arguments. The offset 9 in the next call is the length
    // of "--server=".
    if (argc == 4 && QByteArray(argv[1]).startsWith("--server=")) {
        QCoreApplication app(argc, argv);
        return CopyToServer(QString::fromLocal8Bit(argv[1] + 9), QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.sq3 [SCALE] | --server=mariadb|postgresql IN.sq3 NAME\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    // Text that is no number becomes 0. The negated test below refuses that, negative values and
    // NaN, which a plain scale <= 0 would let through.
    const double scale = argc > 2 ? QString::fromLocal8Bit(argv[2]).toDouble() : 1.0;
    if (!(scale > 0)) {
        std::fprintf(stderr, "SCALE must be a positive number\n");
        return 2;
    }
    Sizes s;
    // Suppliers, makers, projects, boxes and packages are not in the list and keep their size at
    // every scale. The lower bound of 1 is needed because most counts are also moduli, and k % 0
    // is NULL in SQLite: at SCALE 0.00001 the orders come to 0.5, cut to 0 and raised to 1.
    for (qint64* n : {&s.parts, &s.variants, &s.stock, &s.journal, &s.supplierRows, &s.orders, &s.positions, &s.history,
                      &s.knowledge})
        *n = std::max<qint64>(1, qint64(double(*n) * scale));
    // Stops a default raised in Sizes from giving a variant several stock rows; with equal
    // defaults the cap changes nothing.
    s.stock = std::min(s.stock, s.variants);
    s.supplierRows = std::min(s.supplierRows, s.variants);
    // A variant above 3 * parts would point to a part that does not exist. Rounding down can cause
    // this: SCALE 0.000015 gives 1 part and 4 variants, which are cut to 3.
    s.variants = std::min(s.variants, 3 * s.parts);

    // All writing goes to this name, so an existing OUT stays whole until the new file is
    // complete. A leftover from a broken run is removed first, as the schema is meant for an empty
    // file.
    const QString tmp = out + QStringLiteral(".part");
    QFile::remove(tmp);
    try {
        TZConnection c;
        c.Protocol = QStringLiteral("sqlite-3");
        c.Database = tmp;
        CreateTables(&c, 0);  // the schema with its indexes, as a new workshop gets it
        c.Connect();
        {
            // The block ends the query's life before the settings below are changed and the
            // connection is closed.
            TZQuery q;
            q.Connection = &c;
            CreateExtraIndexes(q, 0);  // as every start of the program does
        }
        // Without a journal SQLite cannot roll back, and a crash may leave a damaged file. That is
        // acceptable only because the target is the .part file, which the catch branch deletes.
        // The three settings stand before BEGIN, since SQLite does not change the journal mode or
        // synchronous inside a transaction.
        c.ExecuteDirect(QStringLiteral("PRAGMA journal_mode = OFF"));
        c.ExecuteDirect(QStringLiteral("PRAGMA synchronous = OFF"));
        // A negative size counts KiB and not pages, so this is 200,000 KiB whatever the page size.
        c.ExecuteDirect(QStringLiteral("PRAGMA cache_size = -200000"));
        QElapsedTimer t;
        t.start();
        c.ExecuteDirect(QStringLiteral("BEGIN"));
        for (const QString& sql : FillStatements(s)) {
            // Cuts the table name out of the statement: the text after "INSERT INTO " up to the
            // next blank, for example tree_typ. A statement written with other spacing would spoil
            // the progress line but still run.
            const QString table = sql.section(QStringLiteral("INSERT INTO "), 1).section(QLatin1Char(' '), 0, 0);
            // No line end yet: the name shows while the statement runs, and the time is added to
            // the same line afterwards.
            std::fprintf(stderr, "  %-16s", qPrintable(table));
            c.ExecuteDirect(sql);
            std::fprintf(stderr, " %6.1f s\n", t.elapsed() / 1000.0);
        }
        c.ExecuteDirect(QStringLiteral("COMMIT"));
        c.Disconnect();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        QFile::remove(tmp);
        return 1;
    }
    // QFile::rename does not overwrite, so the old file has to go first. If the move then fails,
    // the finished data is still there under the .part name.
    QFile::remove(out);
    if (!QFile::rename(tmp, out)) {
        std::fprintf(stderr, "cannot move %s into place\n", qPrintable(tmp));
        return 1;
    }
    // Prints the counts after scaling and capping, that is the rows really written.
    std::printf("wrote %s: %lld parts, %lld variants, %lld stock rows, %lld journal rows, %lld suppliers with %lld supplier rows, "
                "%lld order lines\n",
                qPrintable(out), s.parts, s.variants, s.stock, s.journal, s.suppliers, s.supplierRows, s.orders);
    return 0;
}

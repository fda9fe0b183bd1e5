/*
 * Fills an empty database with a small, fixed electronics workshop (part types, packages, parts,
 * variants, boxes, stock, orders, projects) and returns the IDs of its rows. BuildWorkshop makes
 * the schema and then inserts parents before children, as later rows carry the IDs of earlier
 * ones. Rows are written through the program's own query class and its BeforePost handler, while
 * the read helpers go straight to QSqlQuery. TWorkshop keeps the data in SQLite inside a temporary
 * folder and can start the main window on it; TServerWorkshop puts the same data on a server.
 * UseIn rewrites the ini file that Main hands to the window, so call it before the first Main.
 */
#include "support/Workshop.h"

#include "app/Globals.h"
#include "app/fMain.h"
#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/DBKinds.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "db/uDatenbank.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "support/Files.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

namespace {

using Row = QList<QPair<QString, QVariant>>;

// The order differs by kind: the SQLite set-up runs before this function connects, while on a
// server the query needs an open connection first. Either way the connection is open on return,
// which the inserts rely on.
void CreateSchema(TZConnection& db)
{
    const int kind = db.Kind();
    if (kind == 0) {
        // The program's own SQLite set-up: creates the tables in one transaction.
        CreateTables(&db, 0);
        db.Connect();
        return;
    }
    db.Connect();
    TZQuery q;
    q.Connection = &db;
    CreateTables2(q, kind, kind == 1);
    // Column data remembered from before the tables existed must not be used for the inserts that
    // follow.
    db.ClearColumnCache();
}

}  // namespace

// Inserts one row by way of a dataset and returns its new ID. Values are set in list order, so
// when a column appears twice the later value wins; BuildWorkshop uses this to override defaults.
// The table needs a column named ID.
qint64 WorkshopInsert(TZConnection& db, const QString& table, const Row& values)
{
    TZQuery q;
    q.Connection = &db;
    q.Name = QStringLiteral("qWorkshop");
    // The condition is never true, so the query delivers the columns but no rows. A table name
    // cannot be bound as a value, which is why it passes CheckIdentifier before it joins the SQL
    // text.
    q.SQL.SetText(QStringLiteral("SELECT * FROM ") + CheckIdentifier(table) + QStringLiteral(" WHERE 1=0"));
    q.BeforePost = qryBeforePost;
    q.Open();
    q.Append();
    for (const auto& [name, value] : values) {
        TField* f = q.FieldByName(name);
        // Lets a test fill a column that the dataset holds as read-only.
        f->SetReadOnly(false);
        f->SetValue(value);
    }
    q.Post();
    // Read after Post, when the row has been stored, and before Close, while the row is still
    // there.
    const qint64 id = q.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    q.Close();
    // An ID of 0 must not get out: BuildWorkshop takes 0 as "no parent" or "no package" and would
    // silently store NULL in the child rows.
    if (id <= 0) throw EDatabaseError(QStringLiteral("Workshop: no ID for the new row of ") + table);
    return id;
}

namespace {
// Binds the values by position, the first to the first "?", and throws with the SQL text when
// preparing or running fails. It uses the handle as it is, so the connection must already be open.
QSqlQuery RunRead(TZConnection& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db.Handle());
    // Must be set before exec. The rows can then be read once from first to last, which is all
    // that both callers do.
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw EDatabaseError(q.lastError().text(), sql);
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) throw EDatabaseError(q.lastError().text(), sql);
    return q;
}
}  // namespace

// Returns the first column of the first row and ignores further rows. Without a row the result is
// an invalid QVariant.
QVariant WorkshopValue(TZConnection& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q = RunRead(db, sql, values);
    return q.next() ? q.value(0) : QVariant();
}

// Values stand in the order of the selected columns; no match gives an empty list.
QList<QVariantList> WorkshopRows(TZConnection& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q = RunRead(db, sql, values);
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList r;
        for (int i = 0; i < q.record().count(); ++i) r << q.value(i);
        rows << r;
    }
    return rows;
}

TWorkshopIds BuildWorkshop(TZConnection& db)
{
    // Stays outside the transaction below: the SQLite set-up uses one of its own, and MariaDB
    // commits implicitly on CREATE TABLE.
    CreateSchema(db);
    TWorkshopIds id;
    auto ins = [&db](const char* table, const Row& values) {
        return WorkshopInsert(db, QString::fromLatin1(table), values);
    };
    const QVariant null;
    // One transaction for all rows. SQLite would otherwise commit every insert by itself, which is
    // much slower.
    TTransactionGuard tx(db);

    // Type tree, three levels deep.
    auto typ = [&](const QString& name, qint64 parent, const Row& extra = {}) {
        // A parent of 0 is stored as NULL and makes the type a root of the tree; any other value
        // must be the ID of a type inserted before.
        Row r{{"Bezeichnung", name}, {"ID_ID", parent > 0 ? QVariant(parent) : null}};
        r += extra;
        return ins("tree_typ", r);
    };
    id.typHalbleiter = typ(QStringLiteral("Halbleiter"), 0);
    id.typDioden = typ(QStringLiteral("Dioden"), id.typHalbleiter);
    id.typSchaltdioden = typ(QStringLiteral("Schaltdioden"), id.typDioden,
                             {{"VLibrary", QStringLiteral("Diode")}, {"VBezKurz", QStringLiteral("D")},
                              {"VInfo", QStringLiteral("Sperrspannung")}});
    id.typTransistoren = typ(QStringLiteral("Transistoren"), id.typHalbleiter);
    id.typPassiv = typ(QStringLiteral("Passiv"), 0);
    id.typWiderstaende = typ(QStringLiteral("Widerstände"), id.typPassiv);
    id.typSmdWiderstaende = typ(QStringLiteral("SMD-Widerstände"), id.typWiderstaende);
    id.typDienst = typ(QStringLiteral("Dienstleistung"), 0);

    auto pkg = [&](const QString& name, int smd, double pitch, int pins) {
        return ins("gehause", {{"Bezeichnung", name}, {"SMD", smd}, {"Raster", pitch}, {"Pins", pins}, {"Status", 0}});
    };
    id.caseSOD80 = pkg(QStringLiteral("SOD-80"), 1, 0, 2);
    id.caseDO35 = pkg(QStringLiteral("DO-35"), 0, 2.54, 2);
    id.caseTO92 = pkg(QStringLiteral("TO-92"), 0, 1.27, 3);
    id.caseSOT23 = pkg(QStringLiteral("SOT-23"), 1, 0.95, 3);
    id.case0805 = pkg(QStringLiteral("0805"), 1, 0, 2);

    // The two addresses have different roles: the first is marked as Lieferant and is used by the
    // supplier rows and orders, the second as Hersteller and is used by a variant.
    id.adrReichelt = ins("adr", {{"Bezeichnung", QStringLiteral("Reichelt Elektronik")},
                                 {"Firma", QStringLiteral("Reichelt Elektronik GmbH")},
                                 {"Ort", QStringLiteral("Sande")},
                                 {"Internet", QStringLiteral("https://www.reichelt.de/?ARTICLE=<BESTELLNR>")},
                                 {"Lieferant", 1}});
    id.adrVishay = ins("adr", {{"Bezeichnung", QStringLiteral("Vishay")},
                               {"Internet", QStringLiteral("https://www.vishay.com/search?query=<BESTELLNR>")},
                               {"Hersteller", 1}});

    auto part = [&](const QString& name, qint64 typ, const QString& info, const QString& text) {
        return ins("bauteil", {{"Bezeichnung", name}, {"tree_typ_ID", typ}, {"Info", info}, {"Beschreibung", text}});
    };
    id.part1N4148 = part(QStringLiteral("1N4148"), id.typSchaltdioden, QStringLiteral("Universaldiode 100 V"),
                         QStringLiteral("Schnelle Siliziumdiode, 100 V, 150 mA"));
    // Both this name and 1N4148 contain "1N4", but only 1N4148 begins with it, so a search by
    // prefix and one by substring find different parts.
    id.partS1N4 = part(QStringLiteral("S1N4"), id.typSchaltdioden, QString(), QStringLiteral("Schottky-Diode"));
    id.partBC547 = part(QStringLiteral("BC547"), id.typTransistoren, QStringLiteral("NPN 45 V"),
                        QStringLiteral("NPN-Kleinsignaltransistor"));
    id.part10k = part(QStringLiteral("10k"), id.typSmdWiderstaende, QStringLiteral("Dickschicht"), QString());
    id.partBestueckung = part(QStringLiteral("Bestückung"), id.typDienst, QString(), QStringLiteral("Handbestückung"));

    auto variant = [&](qint64 partId, const QString& name, qint64 caseId, const Row& extra) {
        // The base values come first and extra is appended, so extra wins: for the DO-35 variant
        // Status is set to 0 and then to 1, while SMD stays 0. A caseId of 0 becomes NULL.
        Row r{{"Bauteil_ID", partId}, {"Bezeichnung", name}, {"Gehause_ID", caseId > 0 ? QVariant(caseId) : null},
              {"Status", 0}, {"SMD", 0}, {"Art", 0}};
        r += extra;
        return ins("bauteilvariante", r);
    };
    // Stock, booking, supplier, order and project rows below all point at this variant, so a
    // change to it reaches many results.
    id.var1N4148SOD80 = variant(id.part1N4148, QStringLiteral("1N4148 SOD-80"), id.caseSOD80,
                                {{"Adr_ID", id.adrVishay}, {"ArtikelNr", QStringLiteral("1N4148-GS08")},
                                 {"SMD", 1}, {"EPreis", 0.02}, {"VPreis", 0.05}, {"RoHS", 1}, {"BWare", 1},
                                 {"Store", 17}, {"StoreMenge", 2.5}});
    id.var1N4148DO35 = variant(id.part1N4148, QStringLiteral("1N4148 DO-35"), id.caseDO35,
                               {{"ArtikelNr", QStringLiteral("1N4148")}, {"EPreis", 0.03}, {"Status", 1}});
    id.varS1N4 = variant(id.partS1N4, QStringLiteral("S1N4 SOD-80"), id.caseSOD80, {{"SMD", 1}});
    id.varBC547B = variant(id.partBC547, QStringLiteral("BC547B"), id.caseTO92, {{"EPreis", 0.04}});
    // A second variant of the same part as BC547B, in another package and with neither price nor
    // stock.
    id.varBC847B = variant(id.partBC547, QStringLiteral("BC847B"), id.caseSOT23, {{"SMD", 1}, {"Status", 5}});
    id.var10k = variant(id.part10k, QStringLiteral("10k 0805 1%"), id.case0805, {{"SMD", 1}, {"EPreis", 0.01}});
    // A service and not a component: no package, Art 1 in place of the default 0, and a unit of
    // its own.
    id.varBestueckung = variant(id.partBestueckung, QStringLiteral("Bestückung je Platine"), 0,
                                {{"Art", 1}, {"Einheit", QStringLiteral("h")}});

    // The shelf gets no ID_ID and is the root; the two boxes hang below it and differ in number
    // and PosX.
    id.boxRegalA = ins("kiste", {{"Bezeichnung", QStringLiteral("Regal A")}, {"Nummer", 1}, {"Status", 0}});
    id.boxA1 = ins("kiste", {{"Bezeichnung", QStringLiteral("Kiste A1")}, {"ID_ID", id.boxRegalA}, {"Nummer", 11},
                             {"PosX", 1}, {"PosY", 1}});
    id.boxA2 = ins("kiste", {{"Bezeichnung", QStringLiteral("Kiste A2")}, {"ID_ID", id.boxRegalA}, {"Nummer", 12},
                             {"PosX", 2}, {"PosY", 1}});

    auto stock = [&](qint64 partId, qint64 varId, qint64 boxId, double qty, double min) {
        return ins("bauteilkiste", {{"Bauteil_ID", partId}, {"BauteilVariante_ID", varId}, {"Kiste_ID", boxId},
                                    {"Menge", qty}, {"MengeMin", min}, {"MengeV", 0.0}, {"Status", 0}});
    };
    // The same variant lies in two boxes, 3 + 4 = 7 pieces in all, with a minimum of 2 in the
    // first and 0 in the second. A test can thus tell one stock row from the total.
    id.stock1N4148A1 = stock(id.part1N4148, id.var1N4148SOD80, id.boxA1, 3, 2);
    id.stock1N4148A2 = stock(id.part1N4148, id.var1N4148SOD80, id.boxA2, 4, 0);
    id.stockBC547A1 = stock(id.partBC547, id.varBC547B, id.boxA1, 50, 10);

    // The booked 3 pieces agree with the stock row in box A1. The date is fixed, so results do not
    // depend on the day of the run.
    id.move1N4148 = ins("bauteilbewegung",
                        {{"Bauteil_ID", id.part1N4148}, {"BauteilVariante_ID", id.var1N4148SOD80},
                         {"BauteilKiste_ID", id.stock1N4148A1}, {"UserName", QStringLiteral("werkstatt")},
                         {"ComputerName", QStringLiteral("lager-pc")}, {"Grund", QStringLiteral("Inventur")},
                         {"PMMenge", 3.0}, {"Menge", 3.0}, {"EPreis", 0.02},
                         {"Datum", QDateTime(QDate(2026, 3, 2), QTime(9, 30))}});

    // The order number is written with a blank and so differs from the part's name and from the
    // variant's ArtikelNr; a test can see which of them was used.
    id.supplier1N4148 = ins("bauteiladr", {{"Bauteil_ID", id.part1N4148}, {"BauteilVariante_ID", id.var1N4148SOD80},
                                           {"Adr_ID", id.adrReichelt}, {"BestellNr", QStringLiteral("1N 4148")},
                                           {"EPreis", 0.02}, {"VPEMenge", 100.0}});

    auto order = [&](double qty, int status, int archived) {
        // Refers to the stock row and the supplier row, so both must have been inserted before the
        // first call.
        return ins("bestellen", {{"Bauteil_ID", id.part1N4148}, {"BauteilVariante_ID", id.var1N4148SOD80},
                                 {"BauteilKiste_ID", id.stock1N4148A1}, {"Bezeichnung", QStringLiteral("1N4148 SOD-80")},
                                 {"Menge", qty}, {"Status", status}, {"Archiv", archived},
                                 {"Lief1_Adr_ID", id.adrReichelt}, {"Lief1_BauteilAdr_ID", id.supplier1N4148},
                                 {"Lief1_BestellNr", QStringLiteral("1N 4148")}, {"Lief1_EPreis", 0.02},
                                 {"SDatum", QDate(2026, 3, 1)}});
    };
    // The quantities 5, 10 and 20 add up differently for every selection: 5 + 10 = 15 with the
    // archived order, 5 + 20 = 25 with the one of Status 3, 35 for all. A wrong filter shows in
    // the sum.
    id.order1N4148 = order(5, 0, 0);
    id.orderArchived = order(10, 0, 1);
    id.orderDelivered = order(20, 3, 0);

    // An open order of a part that no project uses, naming its stock row and its supplier row twice.
    id.supplierBC547 = ins("bauteiladr", {{"Bauteil_ID", id.partBC547}, {"BauteilVariante_ID", id.varBC547B},
                                          {"Adr_ID", id.adrReichelt}, {"BestellNr", QStringLiteral("BC 547B")},
                                          {"EPreis", 0.04}});
    id.orderBC547 = ins("bestellen", {{"Bauteil_ID", id.partBC547}, {"BauteilVariante_ID", id.varBC547B},
                                      {"BauteilKiste_ID", id.stockBC547A1}, {"Bezeichnung", QStringLiteral("BC547B")},
                                      {"Menge", 100.0}, {"Status", 1}, {"Archiv", 0},
                                      {"Lief1_Adr_ID", id.adrReichelt}, {"Lief1_BauteilAdr_ID", id.supplierBC547},
                                      {"Lief2_Adr_ID", id.adrReichelt}, {"Lief2_BauteilAdr_ID", id.supplierBC547},
                                      {"SDatum", QDate(2026, 3, 5)}});

    // D1-D3 names three parts, matching Menge 3. With MengeOffen 2 that makes 2 x 3 = 6 pieces,
    // one less than the 7 in stock.
    id.projNetzteil = ins("projekt", {{"Bezeichnung", QStringLiteral("Netzteil 5V")}, {"Typ", 0}, {"MengeOffen", 2},
                                      {"MengeFertig", 0}, {"Status", 0}});
    id.posNetzteil = ins("projektpos", {{"Projekt_ID", id.projNetzteil}, {"Bauteil_ID", id.part1N4148},
                                        {"BauteilVariante_ID", id.var1N4148SOD80}, {"Symbol", QStringLiteral("D1-D3")},
                                        {"Wert", QStringLiteral("1N4148")}, {"Menge", 3.0}, {"Status", 0},
                                        {"Verwandt", 1}});
    // The counterpart to the project above: 1 x 10 pieces of the same variant are more than the 7
    // in stock. Its position has Status 5 instead of 0.
    id.projLichtorgel = ins("projekt", {{"Bezeichnung", QStringLiteral("Lichtorgel")}, {"Typ", 0}, {"MengeOffen", 1},
                                        {"Status", 0}});
    id.posLichtorgel = ins("projektpos", {{"Projekt_ID", id.projLichtorgel}, {"Bauteil_ID", id.part1N4148},
                                          {"BauteilVariante_ID", id.var1N4148SOD80}, {"Symbol", QStringLiteral("D1-D10")},
                                          {"Menge", 10.0}, {"Status", 5}, {"Verwandt", 1}});
    // An exception from any insert leaves the function before this line, so a partly filled
    // workshop is not committed here.
    tx.Commit();
    return id;
}

// ---- SQLite folder -----------------------------------------------------------

TWorkshop::TWorkshop()
{
    dir_.Path();
    // The ini names the same database file that db_ opens below, so the main window and the test
    // work on the same rows.
    WriteTestFile(IniFile(), QByteArray("[Programm]\nVersionCheck=0\nLogInFile=0\n[DB]\nProtocol=sqlite-3\nDatabase=") +
                                 DatabaseFile().toUtf8() + "\n");
    db_ = std::make_unique<TZConnection>(QStringLiteral("Workshop"));
    db_->Protocol = QStringLiteral("sqlite-3");
    db_->Database = DatabaseFile();
    ids_ = BuildWorkshop(*db_);
}

TWorkshop::~TWorkshop()
{
    // The window goes first, as it works on the database and the ini file in the temporary folder.
    // The folder is a member and is removed only after this body, when the connection has let go
    // of the file.
    CloseMain();
    if (db_) db_->Disconnect();
}

// Replaces the ini file of w, so that its main window opens this server's database. The SQLite
// database of w stays as it is, and w.DB() still leads there.
void TServerWorkshop::UseIn(TWorkshop& w)
{
    const TZConnection& c = *db_;
    // Database, user and password are filled in by one arg call, so a "%1" inside the password
    // stays text and is not taken for a place to fill.
    WriteTestFile(w.IniFile(), QStringLiteral("[Programm]\nVersionCheck=0\nLogInFile=0\n[DB]\nProtocol=%1\nHostName=%2\nPort=%3\n"
                                              "Database=%4\nUser=%5\nPassword=%6\n")
                                   .arg(c.Protocol, c.HostName)
                                   .arg(c.Port)
                                   .arg(c.Database, c.User, c.Password)
                                   .toUtf8());
}

QString TWorkshop::IniFile() const { return dir_.File(QStringLiteral("Vanto.ini")); }
QString TWorkshop::DatabaseFile() const { return dir_.File(QStringLiteral("Vanto.sq3")); }

TZConnection& TWorkshop::DB()
{
    // Opens the connection again if a test has closed it, so callers get a connected one.
    if (!db_->Connected()) db_->Connect();
    return *db_;
}

// Starts the window on the first call and returns the same one afterwards. The workshop owns it:
// the pointer is valid until CloseMain or the destructor.
TfrmMain* TWorkshop::Main()
{
    if (main_) return main_.get();
    // Kept for CloseMain. HOME then points into the temporary folder, so that files written below
    // it do not land in the user's real home.
    oldHome_ = qgetenv("HOME");
    const QString home = dir_.File(QStringLiteral("home"));
    QDir().mkpath(home);
    qputenv("HOME", home.toUtf8());
    // These globals are in place before the window is made. Settings is replaced by a fresh
    // object, so nothing from a window started earlier in the same process carries over.
    SetExeDir(dir_.Path());
    ExeFileName_ = dir_.File(QStringLiteral("vanto"));
    ProgramArgs = QStringList{IniFile()};
    BatchMode = false;
    Settings = TStartSettings();
    main_ = std::make_unique<TfrmMain>();
    main_->show();
    main_->activateWindow();
    // Without a window manager the activation event may not come. After 300 ms with
    // FirstActivation still set, the handler is called directly to get the start going.
    if (!WaitUntil([&] { return !main_->FirstActivation; }, 300)) main_->FormActivate();
    const bool connected = WaitUntil([&] { return main_->StartComplete; }, 15000);
    // Marks the test as failed but does not stop it; the caller still gets the window, even if it
    // is not connected.
    EXPECT_TRUE(connected) << "the main window did not connect to the workshop database";
    return main_.get();
}

void TWorkshop::CloseMain()
{
    // Without this check a workshop that never started a window would overwrite HOME with the
    // empty oldHome_.
    if (!main_) return;
    // Destroyed while HOME and the globals still hold its values, as closing may still use them;
    // only then are they put back for the next test.
    main_.reset();
    qputenv("HOME", oldHome_);
    SetExeDir(QString());
    ExeFileName_.clear();
    ProgramArgs.clear();
    // Takes out the log callback, so that no later message goes to one set while the window lived.
    ErrMsgSetLogProc(nullptr);
}

// ---- server ------------------------------------------------------------------

TServerWorkshop::TServerWorkshop(const ServerParams& server, const QString& prefix)
{
    // Comes first, since the connection takes its parameters from it. If filling the database
    // throws, the destructor body below does not run, but fresh_ still drops the database through
    // its own destructor.
    fresh_ = std::make_unique<TFreshDatabase>(server, prefix);
    db_ = std::make_unique<TZConnection>(QStringLiteral("Workshop"));
    ApplyTo(*db_, fresh_->Params());
    ids_ = BuildWorkshop(*db_);
}

TServerWorkshop::~TServerWorkshop()
{
    // The connection is closed and destroyed before fresh_ drops the database, so that the test's
    // own session does not stand in the way.
    db_->Disconnect();
    db_.reset();
    fresh_.reset();
}

int TServerWorkshop::Kind() const { return db_->Kind(); }

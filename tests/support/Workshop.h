#pragma once
// A small but realistic workshop database for feature tests, built through
// the program's own code: the schema code creates the tables, rows are posted
// through the program's datasets (so every row gets its GUID and change time
// from the shared before-post handler).
//
//   TWorkshop w;                       // temp folder, Vanto.ini, Vanto.sq3 with the rows below
//   w.Value("SELECT Menge FROM bestellen WHERE ID=?", {w.Ids().order1N4148})
//   TfrmMain* m = w.Main();            // the real main window offscreen on that folder, connected
//
//   TServerWorkshop s(MariaDBParams(), "parts");  // the same rows on a fresh server database
//
// What is in it (names are stable, IDs are the database's own, see TWorkshopIds):
// - type tree, three levels: "Halbleiter" / "Dioden" / "Schaltdioden", "Halbleiter" / "Transistoren",
//   "Passiv" / "Widerstände" / "SMD-Widerstände", and "Dienstleistung"
// - packages "SOD-80", "DO-35", "TO-92", "SOT-23", "0805"
// - addresses: supplier "Reichelt Elektronik", manufacturer "Vishay"
// - parts with variants:
//     "1N4148" (Schaltdioden): "1N4148 SOD-80" (Vishay, ArtikelNr "1N4148-GS08"), "1N4148 DO-35"
//     "S1N4" (Schaltdioden): "S1N4 SOD-80"          (its name holds "1N4", but not at the start)
//     "BC547" (Transistoren): "BC547B" (TO-92), "BC847B" (SOT-23)
//     "10k" (SMD-Widerstände): "10k 0805 1%"
//     "Bestückung" (Dienstleistung): "Bestückung je Platine", kind 1 (work time, no stock)
// - boxes: "Regal A" with the compartments "Kiste A1", "Kiste A2"
// - stock: "1N4148 SOD-80" 3 in A1 (minimum 2) and 4 in A2; "BC547B" 50 in A1
// - one movement of "1N4148 SOD-80" (+3)
// - supplier rows at Reichelt: "1N4148 SOD-80" ("1N 4148", 0.02), "BC547B" ("BC 547B", 0.04)
// - orders of "1N4148 SOD-80": an open line of 5 (first supplier the Reichelt row), an
//   archived line of 10, a delivered line (status 3) of 20; an open line of 100 "BC547B" (stock row
//   in A1, first and second supplier its Reichelt row); no project uses "BC547"
// - project "Netzteil 5V" (2 still to build) with a position of 3 x "1N4148 SOD-80";
//   project "Lichtorgel" (1 to build) with a position of 10 x "1N4148 SOD-80" whose status is 5
//   (done): the variant's open demand is 6, its stock 7, so "6 (Rest 1)"
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

#include "support/TempDir.h"
#include "support/TestServers.h"

class TZConnection;
class TfrmMain;

struct TWorkshopIds {
    qint64 typHalbleiter = 0, typDioden = 0, typSchaltdioden = 0, typTransistoren = 0;
    qint64 typPassiv = 0, typWiderstaende = 0, typSmdWiderstaende = 0, typDienst = 0;
    qint64 caseSOD80 = 0, caseDO35 = 0, caseTO92 = 0, caseSOT23 = 0, case0805 = 0;
    qint64 adrReichelt = 0, adrVishay = 0;
    qint64 part1N4148 = 0, partS1N4 = 0, partBC547 = 0, part10k = 0, partBestueckung = 0;
    qint64 var1N4148SOD80 = 0, var1N4148DO35 = 0, varS1N4 = 0, varBC547B = 0, varBC847B = 0, var10k = 0,
           varBestueckung = 0;
    qint64 boxRegalA = 0, boxA1 = 0, boxA2 = 0;
    qint64 stock1N4148A1 = 0, stock1N4148A2 = 0, stockBC547A1 = 0;
    qint64 move1N4148 = 0;
    qint64 supplier1N4148 = 0, supplierBC547 = 0;  // bauteiladr rows
    qint64 order1N4148 = 0, orderArchived = 0, orderDelivered = 0, orderBC547 = 0;
    qint64 projNetzteil = 0, posNetzteil = 0, projLichtorgel = 0, posLichtorgel = 0;
};

// Creates the schema on the open connection when it has no tables yet (any
// kind), then posts the workshop's rows. Raises on failure.
TWorkshopIds BuildWorkshop(TZConnection& db);

// Inserts one row through a dataset on the table (generic before-post: GUID,
// change time) and returns its new ID. Columns not named keep their defaults.
qint64 WorkshopInsert(TZConnection& db, const QString& table, const QList<QPair<QString, QVariant>>& values);

// Reading back with positional values ("?"): the first column of the first
// row (invalid when none), and all rows.
QVariant WorkshopValue(TZConnection& db, const QString& sql, const QVariantList& values = {});
QList<QVariantList> WorkshopRows(TZConnection& db, const QString& sql, const QVariantList& values = {});

// The workshop in a temporary program folder on SQLite.
class TWorkshop {
public:
    TWorkshop();
    ~TWorkshop();
    TWorkshop(const TWorkshop&) = delete;
    TWorkshop& operator=(const TWorkshop&) = delete;

    QString Dir() const { return dir_.Path(); }
    QString IniFile() const;       // Dir()/Vanto.ini
    QString DatabaseFile() const;  // Dir()/Vanto.sq3
    const TWorkshopIds& Ids() const { return ids_; }
    // A connection of the test's own to the database file (connected).
    TZConnection& DB();

    // The main window offscreen on this folder, shown and connected; created on
    // first use, owned by the workshop. The test's connection stays usable.
    TfrmMain* Main();
    // Closes and frees the main window (its layout file is written).
    void CloseMain();

    QVariant Value(const QString& sql, const QVariantList& values = {}) { return WorkshopValue(DB(), sql, values); }
    QList<QVariantList> Rows(const QString& sql, const QVariantList& values = {})
    {
        return WorkshopRows(DB(), sql, values);
    }

private:
    TestTempDir dir_;
    QByteArray oldHome_;
    std::unique_ptr<TZConnection> db_;
    std::unique_ptr<TfrmMain> main_;
    TWorkshopIds ids_;
};

// The workshop on a fresh database of a test server (MariaDB or PostgreSQL).
// The database kind's globals (quote character) are set while it lives.
class TServerWorkshop {
public:
    TServerWorkshop(const ServerParams& server, const QString& prefix);
    ~TServerWorkshop();
    TServerWorkshop(const TServerWorkshop&) = delete;
    TServerWorkshop& operator=(const TServerWorkshop&) = delete;

    TZConnection& DB() { return *db_; }
    int Kind() const;
    const TWorkshopIds& Ids() const { return ids_; }
    QVariant Value(const QString& sql, const QVariantList& values = {}) { return WorkshopValue(DB(), sql, values); }
    QList<QVariantList> Rows(const QString& sql, const QVariantList& values = {})
    {
        return WorkshopRows(DB(), sql, values);
    }

    // Points the workshop's ini file at this database, so that its main window opens it.
    void UseIn(TWorkshop& w);

private:
    std::unique_ptr<TFreshDatabase> fresh_;
    std::unique_ptr<TZConnection> db_;
    TWorkshopIds ids_;
};

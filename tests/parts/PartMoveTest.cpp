// Moves, copies and merges of variants, parts, positions and addresses on the
// workshop: on SQLite and, as the merge and the address move walk the tables
// of the database, on MariaDB and PostgreSQL.
#include "support/QtPrinters.h"
#include "support/TestServers.h"
#include "support/Workshop.h"
#include "support/WorkshopMoves.h"

#include "db/AppContext.h"
#include "parts/uBauteilMove.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"

#include <gtest/gtest.h>

namespace {

// The shared cascades delete through the program's main connection.
struct TMainConnection {
    // The previous main connection, put back by the destructor even when an ASSERT returns early
    // from the test.
    TZConnection* before;
    explicit TMainConnection(TZConnection& db) : before(AppContext().DB) { AppContext().DB = &db; }
    ~TMainConnection() { AppContext().DB = before; }
};

// A missing row and a NULL both come out as 0, so a check against a real key also fails when the
// row is gone.
qint64 Int(TZConnection& db, const char* sql, const QVariantList& values = {})
{
    return WorkshopValue(db, QString::fromUtf8(sql), values).toLongLong();
}

// Merges the SOD-80 variant into the DO-35 variant of the same part and checks that no row is left
// pointing at what was removed. It takes any connection, so the SQLite and the server tests share
// it.
void ExpectMerge(TZConnection& db, const TWorkshopIds& id)
{
    TMainConnection main(db);
    const workshop::TMoveRows x = workshop::AddMoveRows(db, id);
    // The first variant is given up, the second is kept.
    BauteilVarianteMerge(&db, id.var1N4148SOD80, id.var1N4148DO35, id.part1N4148);

    EXPECT_EQ(Int(db, "SELECT COUNT(*) FROM bauteilvariante WHERE ID=?", {id.var1N4148SOD80}), 0);
    // The duplicate with NULL quantities went; the orders name the kept row.
    EXPECT_EQ(Int(db, "SELECT COUNT(*) FROM bauteiladr WHERE ID=?", {id.supplier1N4148}), 0);
    // Counts orders whose first or second supplier reference names a row that no longer exists.
    // NULL references are allowed, so they are excluded before the lookup.
    EXPECT_EQ(Int(db,
                  "SELECT COUNT(*) FROM bestellen b WHERE "
                  "(b.Lief1_BauteilAdr_ID IS NOT NULL AND NOT EXISTS (SELECT 1 FROM bauteiladr a WHERE a.ID = b.Lief1_BauteilAdr_ID)) "
                  "OR (b.Lief2_BauteilAdr_ID IS NOT NULL AND NOT EXISTS (SELECT 1 FROM bauteiladr a WHERE a.ID = b.Lief2_BauteilAdr_ID))"),
              0);
    // Each of these orders must now name the equal supplier row on the kept variant, and that
    // variant itself.
    for (qint64 order : {id.order1N4148, id.orderArchived, id.orderDelivered}) {
        EXPECT_EQ(Int(db, "SELECT Lief1_BauteilAdr_ID FROM bestellen WHERE ID=?", {order}), x.equalOnDO35);
        EXPECT_EQ(Int(db, "SELECT BauteilVariante_ID FROM bestellen WHERE ID=?", {order}), id.var1N4148DO35);
    }
    // 2.5 per packaging is not 2: the row moves with its fraction.
    const QVariantList moved =
        WorkshopRows(db, "SELECT BauteilVariante_ID, VPEMenge FROM bauteiladr WHERE ID=?", {x.fractionOnSOD80}).value(0);
    // A missing row gives an empty list here, so the size is asserted before indexing.
    ASSERT_EQ(moved.size(), 2);
    EXPECT_EQ(moved[0].toLongLong(), id.var1N4148DO35);
    EXPECT_DOUBLE_EQ(moved[1].toDouble(), 2.5);
    // The kept variant's own row also survives: the two rows differ in quantity, so neither
    // replaces the other.
    EXPECT_EQ(Int(db, "SELECT COUNT(*) FROM bauteiladr WHERE ID=?", {x.fractionOnDO35}), 1);
    // No stock, movement or project row may still name the variant that was merged away.
    for (const char* sql : {"SELECT COUNT(*) FROM bauteilkiste WHERE BauteilVariante_ID=?",
                            "SELECT COUNT(*) FROM bauteilbewegung WHERE BauteilVariante_ID=?",
                            "SELECT COUNT(*) FROM projektpos WHERE BauteilVariante_ID=?",
                            "SELECT COUNT(*) FROM projektversion WHERE BauteilVariante_ID=?"})
        EXPECT_EQ(Int(db, sql, {id.var1N4148SOD80}), 0) << sql;
    // The stock rows now stand on the kept variant, two in all; they are carried over and not
    // dropped with the old variant.
    EXPECT_EQ(Int(db, "SELECT COUNT(*) FROM bauteilkiste WHERE BauteilVariante_ID=?", {id.var1N4148DO35}), 2);
    EXPECT_EQ(Int(db, "SELECT BauteilVariante_ID FROM projektversion WHERE ID=?", {x.versionNetzteil}), id.var1N4148DO35);
}

// Moves one variant to another part and checks that the rows naming the variant follow to the new
// part, while the old part's other rows stay.
void ExpectVariantMove(TZConnection& db, const TWorkshopIds& id)
{
    TMainConnection main(db);
    const workshop::TMoveRows x = workshop::AddMoveRows(db, id);
    // A part-level supplier row (no variant) stays with the part.
    const qint64 partLevel = WorkshopInsert(db, QStringLiteral("bauteiladr"),
                                            {{"Bauteil_ID", id.part1N4148}, {"Adr_ID", id.adrReichelt},
                                             {"BestellNr", QStringLiteral("Sortiment")}});
    BauteilVarianteMove(&db, id.part1N4148, id.var1N4148SOD80, id.partBC547);
    // An aggregate folds several rows into one value: MIN shows a row left on a part with a lower
    // key, MAX one with a higher key. Without rows the aggregate is NULL, which Int turns into 0,
    // so each check also requires that the variant has rows in that table.
    for (const char* sql : {"SELECT Bauteil_ID FROM bauteilvariante WHERE ID=?",
                            "SELECT MIN(Bauteil_ID) FROM bauteilkiste WHERE BauteilVariante_ID=?",
                            "SELECT MAX(Bauteil_ID) FROM bauteilkiste WHERE BauteilVariante_ID=?",
                            "SELECT MAX(Bauteil_ID) FROM bauteiladr WHERE BauteilVariante_ID=?",
                            "SELECT MAX(Bauteil_ID) FROM bauteilbewegung WHERE BauteilVariante_ID=?",
                            "SELECT MIN(Bauteil_ID) FROM bestellen WHERE BauteilVariante_ID=?",
                            "SELECT MIN(Bauteil_ID) FROM projektpos WHERE BauteilVariante_ID=?",
                            "SELECT MIN(Bauteil_ID) FROM projektversion WHERE BauteilVariante_ID=?"})
        EXPECT_EQ(Int(db, sql, {id.var1N4148SOD80}), id.partBC547) << sql;
    EXPECT_EQ(Int(db, "SELECT Bauteil_ID FROM bauteiladr WHERE ID=?", {partLevel}), id.part1N4148);
    // The sibling variant was not named in the move and stays with its part.
    EXPECT_EQ(Int(db, "SELECT Bauteil_ID FROM bauteilvariante WHERE ID=?", {id.var1N4148DO35}), id.part1N4148);
    (void)x;
}

// Puts one address under another, then takes a contact out of its parent and gives it a new one.
// The contact is created under Vishay first, so the address move has a child to carry along.
void ExpectAdrMoves(TZConnection& db, const TWorkshopIds& id)
{
    const qint64 contact = WorkshopInsert(db, QStringLiteral("adr"), {{"Bezeichnung", QStringLiteral("Frau Berg")},
                                                                      {"ID_ID", id.adrVishay}});
    AdrMove(&db, id.adrVishay, id.adrReichelt);
    // Vishay is a contact of Reichelt now, its contact too, and its variants name Reichelt.
    EXPECT_EQ(Int(db, "SELECT ID_ID FROM adr WHERE ID=?", {id.adrVishay}), id.adrReichelt);
    // The child is attached directly to the new parent, not left one level below Vishay.
    EXPECT_EQ(Int(db, "SELECT ID_ID FROM adr WHERE ID=?", {contact}), id.adrReichelt);
    EXPECT_EQ(Int(db, "SELECT Adr_ID FROM bauteilvariante WHERE ID=?", {id.var1N4148SOD80}), id.adrReichelt);
    // A parent of -1 stands for none and is stored as NULL, not as -1.
    ContactMove(&db, contact, -1);
    EXPECT_TRUE(WorkshopValue(db, "SELECT ID_ID FROM adr WHERE ID=?", {contact}).isNull());
    ContactMove(&db, contact, id.adrVishay);
    EXPECT_EQ(Int(db, "SELECT ID_ID FROM adr WHERE ID=?", {contact}), id.adrVishay);
}

TEST(PartMove, MergeKeepsOrdersOnLiveSupplierRowsOnSqlite)
{
    TWorkshop w;
    ExpectMerge(w.DB(), w.Ids());
}

TEST(PartMove, VariantMoveCarriesItsRowsOnSqlite)
{
    TWorkshop w;
    ExpectVariantMove(w.DB(), w.Ids());
}

TEST(PartMove, AddressAndContactMovesOnSqlite)
{
    TWorkshop w;
    ExpectAdrMoves(w.DB(), w.Ids());
}

// A statement failing late in the move (the position table refuses) leaves every row as it was.
TEST(PartMove, FailingMoveChangesNothing)
{
    // The sample rows and the snapshot have to come before the trigger, so that the comparison
    // covers only what the two failing calls do.
    TWorkshop w;
    TZConnection& db = w.DB();
    const TWorkshopIds& id = w.Ids();
    TMainConnection main(db);
    workshop::AddMoveRows(db, id);
    const QStringList tables{"bauteilvariante", "bauteilkiste", "bauteiladr", "bauteilbewegung", "bestellen", "projektpos",
                             "projektversion"};
    // Reads key, part and variant of every row in the listed tables. The fixed order by ID makes
    // two snapshots comparable, and the variant table uses its own ID as the variant column.
    auto snapshot = [&] {
        QList<QList<QVariantList>> all;
        for (const QString& t : tables) {
            const QString variant = t == QLatin1String("bauteilvariante") ? QStringLiteral("ID") : QStringLiteral("BauteilVariante_ID");
            all << w.Rows(QStringLiteral("SELECT ID, Bauteil_ID, %1 FROM %2 ORDER BY ID").arg(variant, t));
        }
        return all;
    };
    const auto before = snapshot();
    // RAISE(ABORT) undoes only the statement that hit the trigger. Updates made earlier in the
    // same move would remain unless the move rolls back its whole transaction, which is what the
    // final comparison shows.
    db.ExecuteDirect(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON projektpos BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_THROW(BauteilVarianteMove(&db, id.part1N4148, id.var1N4148SOD80, id.partBC547), EDatabaseError);
    // The merge runs into the same trigger when it reaches the position table.
    EXPECT_THROW(BauteilVarianteMerge(&db, id.var1N4148SOD80, id.varBC547B, id.partBC547), EDatabaseError);
    // A transaction left open would hide the failure from the snapshot and block later work on the
    // connection.
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(snapshot(), before);
}

// Copies the same part three times, looks at the variants of the first copy, then copies and moves
// a single project position.
TEST(PartMove, PartCopyTakesTheNextFreeNameAndCopiesVariants)
{
    TWorkshop w;
    TZConnection& db = w.DB();
    const TWorkshopIds& id = w.Ids();
    TMainConnection main(db);
    // The source variant gets a barcode, so the NULL found in the copy below proves that the
    // barcode is left out rather than empty from the start.
    db.ExecuteDirect(QStringLiteral("UPDATE bauteilvariante SET Barcode = 'B1' WHERE ID = ?"), {id.var1N4148SOD80});
    QStringList names;
    QList<qint64> copies;
    for (int i = 0; i < 3; ++i) {
        copies << BauteilCopyWithVariants(&db, id.part1N4148);
        names << w.Value("SELECT Bezeichnung FROM bauteil WHERE ID=?", {copies.last()}).toString();
    }
    // The first copy has no number; counting starts at 1 with the second, because the plain name
    // is taken by then.
    EXPECT_EQ(names, (QStringList{"1N4148 (copy)", "1N4148 (copy 1)", "1N4148 (copy 2)"}));
    const QList<QVariantList> vars = w.Rows(
        "SELECT Bezeichnung, Gehause_ID, Barcode, Adr_ID FROM bauteilvariante WHERE Bauteil_ID=? ORDER BY ID",
        {copies.first()});
    ASSERT_EQ(vars.size(), 2);
    EXPECT_EQ(vars[0][0].toString(), QStringLiteral("1N4148 SOD-80"));
    EXPECT_EQ(vars[0][1].toLongLong(), id.caseSOD80);
    EXPECT_TRUE(vars[0][2].isNull());
    EXPECT_EQ(vars[0][3].toLongLong(), id.adrVishay);
    // Stock, suppliers, orders and movements stay with the source.
    for (const char* t : {"bauteilkiste", "bauteiladr", "bestellen", "bauteilbewegung"})
        EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Bauteil_ID=?").arg(QLatin1String(t)), {copies.first()}).toInt(), 0) << t;
    // Positions and contacts copy under another parent with everything but key and GUID.
    const qint64 pos = CopyRowToParent(&db, QStringLiteral("projektpos"), id.posNetzteil, QStringLiteral("Projekt_ID"), id.projLichtorgel);
    // IDGUID is read as well, since a copy must not share it with its source.
    const QVariantList p = w.Rows("SELECT Projekt_ID, BauteilVariante_ID, Menge, IDGUID FROM projektpos WHERE ID=?", {pos}).value(0);
    ASSERT_EQ(p.size(), 4);
    EXPECT_EQ(p[0].toLongLong(), id.projLichtorgel);
    EXPECT_EQ(p[1].toLongLong(), id.var1N4148SOD80);
    EXPECT_DOUBLE_EQ(p[2].toDouble(), 3.0);
    EXPECT_NE(p[3], w.Value("SELECT IDGUID FROM projektpos WHERE ID=?", {id.posNetzteil}));
    // The copy goes back to the source's project, so the move is tested without touching the
    // original position.
    PositionMove(&db, pos, id.projNetzteil);
    EXPECT_EQ(w.Value("SELECT Projekt_ID FROM projektpos WHERE ID=?", {pos}).toLongLong(), id.projNetzteil);
}

struct MoveServer {
    const char* name;
    // A function rather than the parameters themselves, so they are read when a test runs and not
    // when the suite is registered.
    ServerParams (*params)();
};
// GoogleTest finds this by argument type and prints the server's name instead of the raw bytes of
// the struct.
void PrintTo(const MoveServer& s, std::ostream* os) { *os << s.name; }

class PartMoveServer : public ::testing::TestWithParam<MoveServer> {};

TEST_P(PartMoveServer, MergeKeepsOrdersOnLiveSupplierRows)
{
    TServerWorkshop w(GetParam().params(), "moves");
    ExpectMerge(w.DB(), w.Ids());
}

TEST_P(PartMoveServer, VariantMoveCarriesItsRows)
{
    TServerWorkshop w(GetParam().params(), "moves");
    ExpectVariantMove(w.DB(), w.Ids());
}

TEST_P(PartMoveServer, AddressAndContactMoves)
{
    TServerWorkshop w(GetParam().params(), "moves");
    ExpectAdrMoves(w.DB(), w.Ids());
}

// The name function makes the test names end in the server, such as MariaDB, instead of an index.
// GoogleTest accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Servers, PartMoveServer,
                         ::testing::Values(MoveServer{"MariaDB", &MariaDBParams}, MoveServer{"PostgreSQL", &PostgresParams},
                                           MoveServer{"Firebird", &FirebirdParams}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

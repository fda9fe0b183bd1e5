/*
 * Takes a complete new database back to one of three older layouts and, for the oldest, supplies
 * rows and the checks of what an update makes of them. ShapeOldLayout walks the list from
 * TakeBacks and leaves the dropping of a column to a function of the caller. For V3_1 the order of
 * calls is fixed: ShapeOldLayout, then FillThreeOneRows, which writes to the old table and column
 * names, then the update under test, then ExpectThreeOneRowsMoved. The functions share no state
 * but the database behind the connection.
 */
#pragma once
// Older schema layouts, made from a new database by taking back what the
// update steps add, with plain statements of the server (not the code under test).
#include "DbTestUtil.h"

#include <functional>

namespace dbtest {

// Ordered from the newest to the oldest, and ShapeOldLayout compares the numeric values, so a
// further layout must be inserted at its place by age.
enum class TLayout { V4_2_23501, V4_1_21B17, V3_1 };

struct TTakeBack {
    TLayout from;  // taken back for this layout and the older ones
    const char* table;
    QStringList columns;
};

// Built once on first use and handed out by reference. Tables appear under the names of the new
// layout, and one table may have several entries: gehause loses six columns for V4_2_23501 and
// LibraryRef only for V3_1.
inline const std::vector<TTakeBack>& TakeBacks()
{
    static const std::vector<TTakeBack> list{
        {TLayout::V4_2_23501, "adr", {"Status"}},
        {TLayout::V4_2_23501, "gehause", {"Status", "TecData", "VersatzX", "VersatzY", "VersatzZ", "VersatzRZ"}},
        {TLayout::V4_2_23501, "projekt", {"Status"}},
        {TLayout::V4_2_23501, "projekteinzel", {"Kiste_ID"}},
        {TLayout::V4_1_21B17, "bauteilvariante", {"Status"}},
        {TLayout::V4_1_21B17, "foto", {"PosX1", "PosY1"}},
        {TLayout::V4_1_21B17, "historie", {"Projekteinzel_ID"}},
        {TLayout::V3_1, "adr", {"EPreis", "VPreis", "TecData", "ZNummer", "ZType"}},
        {TLayout::V3_1, "bauteilvariante", {"EAN", "VerwandtPrio", "ZNummer", "ZHersteller", "ZULand", "ZURegion", "BezKurz",
                                            "LibraryRef", "BauteilVerwandt_ID", "Pinout"}},
        {TLayout::V3_1, "bauteiladr", {"WDatum", "EPreisM", "MengeEP"}},
        {TLayout::V3_1, "tree_typ", {"VLibrary", "VInfo", "VBezKurz"}},
        {TLayout::V3_1, "projekt", {"BKiste_ID", "BKisteStatus", "TecData", "Kiste_ID"}},
        {TLayout::V3_1, "kiste", {"Status"}},
        {TLayout::V3_1, "kosten", {"Handbuch"}},
        {TLayout::V3_1, "kostenpos", {"Handbuch"}},
        {TLayout::V3_1, "wissen", {"TecData"}},
        {TLayout::V3_1, "bauteil", {"LibraryRef"}},
        {TLayout::V3_1, "gehause", {"LibraryRef"}},
        {TLayout::V3_1, "projektpos", {"Verwandt"}},
        {TLayout::V3_1, "bestellen", {"BauteilKiste_ID", "Fracht"}},
        {TLayout::V3_1, "bauteilbewegung", {"BauteilKiste_ID", "Fracht", "EPreis"}},
        {TLayout::V3_1, "storeuser", {"Handbuch"}},
    };
    return list;
}

// Shapes a complete new database into an older layout. dropColumn and
// dropForeignKeys do what the server needs for it.
inline void ShapeOldLayout(TZConnection& c, TLayout target,
                           const std::function<void(const QString& table, const QString& column)>& dropColumn)
{
    // A target takes back its own entries and those of every newer layout: V4_1_21B17 has the
    // value 1, so entries with 0 and 1 apply and those of V3_1, with 2, stay. This has to run
    // before the renaming below, because the list still says bauteilvariante.
    for (const TTakeBack& t : TakeBacks())
        if (int(t.from) <= int(target))
            for (const QString& col : t.columns) dropColumn(QLatin1String(t.table), col);
    if (target != TLayout::V3_1) return;
    // Before 4.0: variants carried their stock in bauteillager, references to
    // them were named BauteilLager_ID, and three tables did not exist.
    for (const QString t : {"bauteilkiste", "bauteilverwandt", "opl"}) Sql(c, "DROP TABLE " + t);
    // Firebird has neither this RENAME TO nor the RENAME COLUMN below, so the V3_1 target is for
    // servers that know both.
    Sql(c, "ALTER TABLE bauteilvariante RENAME TO bauteillager");
    // The columns come back empty, whatever bauteilkiste held before it was dropped;
    // FillThreeOneRows puts the stock in.
    for (const QString def : {"Kiste_ID INTEGER", "Menge DOUBLE PRECISION", "MengeV DOUBLE PRECISION",
                              "MengeMin DOUBLE PRECISION", "Haltbar DATE", "LagerNr VARCHAR(40)"})
        Sql(c, "ALTER TABLE bauteillager ADD " + def);
    for (const QString t : {"bauteiladr", "bauteilbewegung", "bestellen", "projekt", "projektpos", "projektversion",
                            "projektdoku", "projekteinzel", "kostenpos", "storeteile"})
        Sql(c, "ALTER TABLE " + t + " RENAME COLUMN BauteilVariante_ID TO BauteilLager_ID");
}

// Rows of the pre-4.0 fixture: parts, variants with stock, movements, offers
// and the info-statistics rows that the big step rewrites.
inline void FillThreeOneRows(TZConnection& c)
{
    Sql(c, "INSERT INTO tree_typ (ID, Bezeichnung) VALUES (1, 'R')");
    Sql(c, "INSERT INTO bauteil (ID, tree_typ_ID, Bezeichnung) VALUES (1, 1, 'R1'), (2, 1, 'C1')");
    Sql(c, "INSERT INTO kiste (ID, Bezeichnung) VALUES (3, 'K3'), (4, 'K4')");
    Sql(c, "INSERT INTO adr (ID, Bezeichnung) VALUES (1, 'Lieferant')");
    // Each row is a case of its own: 10 has stock in a box, 11 has stock without a box, 12 belongs
    // to part 99, which does not exist, 13 has no stock at all, and 14 belongs to part 0. Rows 12
    // and 14 can only be inserted while no foreign key on Bauteil_ID is enforced.
    Sql(c, "INSERT INTO bauteillager (ID, Bauteil_ID, Bezeichnung, Kiste_ID, Menge, MengeV, MengeMin, Haltbar, LagerNr, BWare) "
           "VALUES (10, 1, 'R1 0805', 3, 5, NULL, 2, NULL, 'A1', NULL),"
           "       (11, 2, 'C1 0603', NULL, 7, 1, NULL, NULL, NULL, NULL),"
           "       (12, 99, 'lost', 4, 3, NULL, NULL, NULL, NULL, NULL),"
           "       (13, 1, 'R1 1206', NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
           "       (14, 0, 'zero', NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
    // Two movements share variant 10 and one uses 11, so the check can tell whether each is linked
    // to the stock row of its own variant.
    Sql(c, "INSERT INTO bauteilbewegung (ID, Bauteil_ID, BauteilLager_ID, Menge) VALUES (20, 1, 10, 1), (21, 1, 10, 2), (22, 2, 11, 3)");
    Sql(c, "INSERT INTO bauteiladr (ID, Bauteil_ID, Adr_ID, BauteilLager_ID, BestellNr) VALUES (30, 1, 1, 10, 'X-1')");
    // Refers to variant 13, which has no stock, to show that such a variant and the reference to
    // it are kept.
    Sql(c, "INSERT INTO projekt (ID, Bezeichnung, BauteilLager_ID) VALUES (40, 'P', 13)");
    // All three rows share ParNr 20, and ValInt gives the order in which the check reads them
    // back. They cover a text to be rewritten in both fields, a quoted table name beside a memo of
    // the user's own, and a statement that does not concern the old table.
    Sql(c, "INSERT INTO param (ParNr, ParName, ValInt, ValText, ValMemo) VALUES "
           "(20, 'Summe Lager/Geh\u00e4use:', 2, 'SELECT COUNT(ID) FROM bauteillager', 'SELECT COUNT(ID) FROM bauteillager'),"
           "(20, 'Menge Bauteile:', 3, 'SELECT SUM(Menge) FROM \"bauteillager\"', 'own text'),"
           "(20, 'Other', 4, 'SELECT 1', NULL)");
}

// What the whole update makes of the pre-4.0 rows.
inline void ExpectThreeOneRowsMoved(TZConnection& c)
{
    // Variants: the one of a missing part goes in the integrity check; the zero part at the start.
    EXPECT_EQ(Column0(c, "SELECT ID FROM bauteilvariante ORDER BY ID"), (QStringList{"10", "11", "13"}));
    // Only variants 10 and 11 have a stock row to find. Variant 13 exists as a variant but had no
    // amount, so it gets none, and the last next() must fail.
    QSqlQuery k = Sql(c, "SELECT BauteilVariante_ID, Bauteil_ID, Kiste_ID, Menge, MengeV, MengeMin, Haltbar, LagerNr, BWare, "
                            "IDGUID, ID FROM bauteilkiste ORDER BY BauteilVariante_ID");
    EXPECT_TRUE(k.next());
    EXPECT_EQ(k.value(0).toInt(), 10);
    EXPECT_EQ(k.value(1).toInt(), 1);
    EXPECT_EQ(k.value(2).toInt(), 3);
    EXPECT_EQ(k.value(3).toDouble(), 5.0);
    EXPECT_TRUE(k.value(4).isNull());  // empty stays empty
    EXPECT_EQ(k.value(5).toDouble(), 2.0);
    EXPECT_TRUE(k.value(6).isNull());
    EXPECT_EQ(k.value(7).toString(), "A1");
    EXPECT_TRUE(k.value(8).isNull());
    EXPECT_EQ(k.value(9).toString().size(), 38);
    // The update chooses the numbers of the new stock rows, so they are read here and compared
    // with the movements further down instead of being assumed.
    const int stock10 = k.value(10).toInt();
    EXPECT_TRUE(k.next());
    EXPECT_EQ(k.value(0).toInt(), 11);
    EXPECT_TRUE(k.value(2).isNull());  // no box: NULL, not 0
    EXPECT_EQ(k.value(3).toDouble(), 7.0);
    EXPECT_EQ(k.value(4).toDouble(), 1.0);
    const int stock11 = k.value(10).toInt();
    EXPECT_FALSE(k.next());

    // Movements 20 and 21 must point to the stock row of variant 10, and movement 22 to that of
    // variant 11.
    EXPECT_EQ(Column0(c, "SELECT BauteilKiste_ID FROM bauteilbewegung ORDER BY ID"),
              (QStringList{QString::number(stock10), QString::number(stock10), QString::number(stock11)}));
    EXPECT_EQ(Column0(c, "SELECT BauteilVariante_ID FROM bauteilbewegung ORDER BY ID"), (QStringList{"10", "10", "11"}));
    EXPECT_EQ(Scalar(c, "SELECT BauteilVariante_ID FROM bauteiladr WHERE ID=30").toInt(), 10);
    EXPECT_EQ(Scalar(c, "SELECT BestellNr FROM bauteiladr WHERE ID=30").toString(), "X-1");
    EXPECT_EQ(Scalar(c, "SELECT BauteilVariante_ID FROM projekt WHERE ID=40").toInt(), 13);
    // Still the two parts of the fixture: none was made up for the missing part 99.
    EXPECT_EQ(Scalar(c, "SELECT COUNT(*) FROM bauteil").toInt(), 2);

    QSqlQuery info = Sql(c, "SELECT ParName, ValText, COALESCE(ValMemo,'') FROM param WHERE ParNr=20 ORDER BY ValInt");
    EXPECT_TRUE(info.next());
    EXPECT_EQ(info.value(0).toString(), "Summe Varianten:");
    EXPECT_EQ(info.value(1).toString(), "SELECT COUNT(ID) FROM bauteilvariante");
    EXPECT_EQ(info.value(2).toString(), "SELECT COUNT(ID) FROM bauteilvariante");
    EXPECT_TRUE(info.next());
    // The same old table name has two successors: the count of rows now asks bauteilvariante,
    // while the sum of Menge asks bauteilkiste, where the amounts have moved. The quotes around
    // the name stay.
    EXPECT_EQ(info.value(1).toString(), "SELECT SUM(Menge) FROM \"bauteilkiste\"");
    EXPECT_EQ(info.value(2).toString(), "own text");
    EXPECT_TRUE(info.next());
    EXPECT_EQ(info.value(1).toString(), "SELECT 1");

}

}  // namespace dbtest

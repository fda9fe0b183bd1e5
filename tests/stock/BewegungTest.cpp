// Stock bookings and the movement journal on the workshop: the rules of the
// journal row, bookings cut at 0, transfers, box checks, one transaction per
// command, the account name, read-only mode; SQLite and the test servers.
#include "common/OsAccount.h"
#include "db/AppContext.h"
#include "db/Navigate.h"
#include "db/PageServices.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "stock/uBewegung.h"
#include "support/Workshop.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <cstdlib>
#include <map>

namespace {

// The two amounts of one stock row: what it holds, and the booked-out total that withdrawals raise
// and additions lower.
struct RowState {
    double menge, mengeV;
};

// A template, so that the same checks run on the local workshop and on the server workshop.
template <class W>
RowState Row(W& w, qint64 id)
{
    const auto r = w.Rows("SELECT Menge, MengeV FROM bauteilkiste WHERE ID=?", {id});
    // A missing row gives an amount that none of the expected values equals, so a comparison fails
    // visibly instead of indexing an empty list.
    if (r.isEmpty()) return {-999, -999};
    return {r[0][0].toDouble(), r[0][1].toDouble()};
}

// SUM over no rows is NULL in SQL; COALESCE turns it into 0 for a stock row without bookings.
template <class W>
double JournalSum(W& w, qint64 stockId)
{
    return w.Value("SELECT COALESCE(SUM(PMMenge),0) FROM bauteilbewegung WHERE BauteilKiste_ID=?", {stockId})
        .toDouble();
}

template <class W>
int JournalCount(W& w)
{
    return w.Value("SELECT COUNT(*) FROM bauteilbewegung").toInt();
}

// The reason setting is program-wide; each test leaves it as it found it.
struct ReasonSetting {
    // The old value is taken in the initialiser list, before the body overwrites the setting.
    explicit ReasonSetting(int on) : old(AppContext().ParBauteilMengeGrund) { AppContext().ParBauteilMengeGrund = on; }
    // Runs on an early return as well, so a failed assertion cannot leak the setting into later
    // tests.
    ~ReasonSetting() { AppContext().ParBauteilMengeGrund = old; }
    int old;
};

}  // namespace

TEST(Booking, CutAtZeroJournalsWhatWasTakenAndPlusLowersTheBookedOutTotal)
{
    // "minus 5 of 3" takes only the 3 that are there: Menge becomes 0, MengeV 1 + 3 = 4, and the
    // change reported is -3. "plus 5 with MengeV 3" adds the full 5, giving 2 + 5 = 7, while
    // MengeV stops at 0 instead of going to -2.
    struct Case {
        const char* name;
        double menge, mengeV, amount;
        double wantMenge, wantMengeV, wantChange;
    } cases[] = {
        {"minus 5 of 3", 3, 1, -5, 0, 4, -3},
        {"minus 2 of 3", 3, 1, -2, 1, 3, -2},
        {"plus 5 with MengeV 3", 2, 3, 5, 7, 0, 5},
        {"plus 2 with MengeV 3", 2, 3, 2, 4, 1, 2},
        {"minus on an empty row", 0, 2, -1, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own workshop, so no journal row or amount carries over from the one
        // before.
        TWorkshop w;
        const qint64 id = w.Ids().stock1N4148A1;
        // Set by plain SQL, past the booking code, so preparing the amounts adds no journal row of
        // its own.
        w.DB().ExecuteDirect("UPDATE bauteilkiste SET Menge=?, MengeV=? WHERE ID=?", {c.menge, c.mengeV, id});
        const int before = JournalCount(w);
        TStockBooking b;
        b.BauteilKisteID = id;
        b.Amount = c.amount;
        const TStockBookingResult r = BookStockRow(b, &w.DB());
        EXPECT_TRUE(r.Found);
        EXPECT_DOUBLE_EQ(r.Change, c.wantChange);
        const RowState s = Row(w, id);
        EXPECT_DOUBLE_EQ(s.menge, c.wantMenge);
        EXPECT_DOUBLE_EQ(s.mengeV, c.wantMengeV);
        // When the cut leaves nothing to take, no journal row may be written. The newest row would
        // then belong to an earlier booking, so its content is not compared.
        if (c.wantChange == 0) {
            EXPECT_EQ(JournalCount(w), before);
        } else {
            // Descending IDs put the row just written at index 0. PMMenge is the change after the
            // cut, and Menge is the amount left after the booking.
            const auto j = w.Rows("SELECT PMMenge, Menge, BauteilVariante_ID, Bauteil_ID FROM bauteilbewegung "
                                  "ORDER BY ID DESC");
            EXPECT_DOUBLE_EQ(j[0][0].toDouble(), c.wantChange);
            EXPECT_DOUBLE_EQ(j[0][1].toDouble(), c.wantMenge);
            EXPECT_EQ(j[0][2].toLongLong(), w.Ids().var1N4148SOD80);
            EXPECT_EQ(j[0][3].toLongLong(), w.Ids().part1N4148);
        }
    }
}

TEST(Booking, AFailedJournalInsertLeavesTheStockAsItWas)
{
    TWorkshop w;
    const qint64 a1 = w.Ids().stock1N4148A1, a2 = w.Ids().stock1N4148A2;
    // The trigger makes each insert into the journal fail, so any stock change made by the same
    // command has to be rolled back with it. RAISE is SQLite's own syntax, which fits the local
    // workshop used here.
    w.DB().ExecuteDirect("CREATE TRIGGER jfail BEFORE INSERT ON bauteilbewegung BEGIN SELECT RAISE(ABORT, 'x'); END");
    const RowState s1 = Row(w, a1), s2 = Row(w, a2);
    TStockBooking b;
    b.BauteilKisteID = a1;
    b.Amount = -2;
    EXPECT_THROW(BookStockRow(b, &w.DB()), std::exception);
    // The amounts are picked so that a journal row is really due: a1 holds 3, so moving 2 is
    // possible, a count of 1 is a difference, and a2 is not empty when it is removed.
    EXPECT_THROW(TransferStock(a1, a2, 2, "von", &w.DB()), std::exception);
    EXPECT_THROW(SetCountedStock(a1, 1, 0, &w.DB()), std::exception);
    EXPECT_THROW(RemoveStockRow(a2, 0, &w.DB()), std::exception);
    // One snapshot serves the four commands because each must leave no trace. If the removal had
    // gone through, Row would return -999 for a2 and the comparison would fail.
    EXPECT_DOUBLE_EQ(Row(w, a1).menge, s1.menge);
    EXPECT_DOUBLE_EQ(Row(w, a1).mengeV, s1.mengeV);
    EXPECT_DOUBLE_EQ(Row(w, a2).menge, s2.menge);
    // A failed command must also close its transaction; one left open would swallow the next
    // booking.
    EXPECT_FALSE(w.DB().InTransaction());
}

TEST(Booking, ReadOnlyConnectionRefusesEveryWrite)
{
    TWorkshop w;
    const qint64 a1 = w.Ids().stock1N4148A1;
    const int before = JournalCount(w);
    w.DB().ReadOnly = true;
    TStockBooking b;
    b.BauteilKisteID = a1;
    b.Amount = 1;
    EXPECT_THROW(BookStockRow(b, &w.DB()), EReadOnlyError);
    // The variant 10k has no stock row yet, so this call would have to insert one.
    EXPECT_THROW(AddEmptyBKiste(w.Ids().var10k, &w.DB()), std::exception);
    EXPECT_THROW(BauteilBewegen(w.Ids().part1N4148, w.Ids().var1N4148SOD80, a1, 0, 0, 1, 1, 0, 0, {}, {}, &w.DB()),
                 EReadOnlyError);
    // Write access is restored before the amounts and the journal count are compared with the
    // state from before the attempts.
    w.DB().ReadOnly = false;
    EXPECT_DOUBLE_EQ(Row(w, a1).menge, 3);
    EXPECT_EQ(JournalCount(w), before);
}

TEST(Journal, RowFormAndTheRulesOfWhatIsWritten)
{
    TWorkshop w;
    const auto& ids = w.Ids();
    const int before = JournalCount(w);
    // Nothing for a change of 0 or a missing part or variant.
    BauteilBewegen(ids.part1N4148, ids.var1N4148SOD80, ids.stock1N4148A1, 0, 0, 3, 0, 0, 0, {}, {}, &w.DB());
    BauteilBewegen(0, ids.var1N4148SOD80, ids.stock1N4148A1, 0, 0, 3, 1, 0, 0, {}, {}, &w.DB());
    BauteilBewegen(ids.part1N4148, 0, ids.stock1N4148A1, 0, 0, 3, 1, 0, 0, {}, {}, &w.DB());
    EXPECT_EQ(JournalCount(w), before);

    // An order line of a project: both IDs; price kept, freight and reason as given.
    BauteilBewegen(ids.part1N4148, ids.var1N4148SOD80, ids.stock1N4148A1, ids.order1N4148, ids.projNetzteil, 8, 5,
                   0.02, ids.posNetzteil, "DHL", "  Lieferung ", &w.DB());
    auto r = w.Rows("SELECT Bestellen_ID, Projekt_ID, ProjektPos_ID, PMMenge, Menge, EPreis, Fracht, Grund, "
                    "IDGUID, Datum, AendDatum, BauteilKiste_ID FROM bauteilbewegung ORDER BY ID DESC");
    EXPECT_EQ(r[0][0].toLongLong(), ids.order1N4148);
    EXPECT_EQ(r[0][1].toLongLong(), ids.projNetzteil);
    EXPECT_EQ(r[0][2].toLongLong(), ids.posNetzteil);
    EXPECT_DOUBLE_EQ(r[0][3].toDouble(), 5);
    // The caller passes the amount after the booking and the change separately, 8 and 5, and they
    // land in Menge and PMMenge without being recalculated.
    EXPECT_DOUBLE_EQ(r[0][4].toDouble(), 8);
    EXPECT_DOUBLE_EQ(r[0][5].toDouble(), 0.02);
    EXPECT_EQ(r[0][6].toString(), "DHL");
    // The reason was passed with blanks around it and is stored trimmed.
    EXPECT_EQ(r[0][7].toString(), "Lieferung");
    EXPECT_EQ(r[0][8].toString().size(), 38);
    EXPECT_FALSE(r[0][9].isNull());
    EXPECT_FALSE(r[0][10].isNull());

    // No IDs, no price, no texts: NULLs; an unknown stock row with two rows asks and a cancel gives 0.
    int asked = 0;
    // With 0 as the stock row, the variant decides. This one has two rows, so the callback is
    // asked; it returns 0 like a cancelled choice, and the journal row is written all the same.
    BauteilBewegen(ids.part1N4148, ids.var1N4148SOD80, 0, 0, 0, 1, -1, 0, 0, {}, {}, &w.DB(),
                   [&](qint64, qint64) { ++asked; return qint64(0); });
    r = w.Rows("SELECT Bestellen_ID, Projekt_ID, ProjektPos_ID, EPreis, Fracht, Grund, BauteilKiste_ID "
               "FROM bauteilbewegung ORDER BY ID DESC");
    EXPECT_EQ(asked, 1);
    // The first six columns must be NULL, not 0 or an empty text. The stock row column is left out
    // of the loop because the cancelled choice is checked as a number below.
    for (int c = 0; c < 6; ++c) EXPECT_TRUE(r[0][c].isNull()) << c;
    EXPECT_EQ(r[0][6].toLongLong(), 0);
    // The variant's only stock row is used without asking.
    BauteilBewegen(ids.partBC547, ids.varBC547B, 0, 0, 0, 51, 1, 0, 0, {}, {}, &w.DB(),
                   [&](qint64, qint64) { ++asked; return qint64(0); });
    // The counter still stands at 1 from the earlier booking, so the callback was not called for a
    // variant with a single stock row.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(w.Value("SELECT BauteilKiste_ID FROM bauteilbewegung ORDER BY ID DESC").toLongLong(), ids.stockBC547A1);
}

TEST(Journal, EmptyReasonTakesTheOrderOrProjectNumberOnlyWithTheSetting)
{
    TWorkshop w;
    const auto& ids = w.Ids();
    w.DB().ExecuteDirect("UPDATE bestellen SET Auftrag='B-17' WHERE ID=?", {ids.order1N4148});
    w.DB().ExecuteDirect("UPDATE projekt SET Auftrag='P-4' WHERE ID=?", {ids.projNetzteil});
    // Reads the reason of the newest journal row, so it must be called directly after the booking
    // it checks.
    auto last = [&] { return w.Value("SELECT Grund FROM bauteilbewegung ORDER BY ID DESC"); };
    {
        // With the setting on, the order's number wins over the project's when both IDs are given,
        // the project's is used when there is no order, and a reason passed by the caller beats
        // both.
        ReasonSetting on(1);
        BauteilBewegen(ids.part1N4148, ids.var1N4148SOD80, ids.stock1N4148A1, ids.order1N4148, ids.projNetzteil, 1,
                       1, 0, 0, {}, {}, &w.DB());
        EXPECT_EQ(last().toString(), "B-17");
        BauteilBewegen(ids.part1N4148, ids.var1N4148SOD80, ids.stock1N4148A1, 0, ids.projNetzteil, 1, 1, 0, 0, {},
                       {}, &w.DB());
        EXPECT_EQ(last().toString(), "P-4");
        BauteilBewegen(ids.part1N4148, ids.var1N4148SOD80, ids.stock1N4148A1, ids.order1N4148, 0, 1, 1, 0, 0, {},
                       "Eigen", &w.DB());
        EXPECT_EQ(last().toString(), "Eigen");
    }
    // The first guard has already ended with its block, so the two do not nest and this one saves
    // the original value.
    ReasonSetting off(0);
    BauteilBewegen(ids.part1N4148, ids.var1N4148SOD80, ids.stock1N4148A1, ids.order1N4148, 0, 1, 1, 0, 0, {}, {},
                   &w.DB());
    EXPECT_TRUE(last().isNull());
}

TEST(Journal, UserNameIsTheAccountOfTheProcessNotTheUSERVariable)
{
    TWorkshop w;
    // The variable belongs to the whole process, so it is changed for this one booking and put
    // back before anything is checked.
    const QByteArray old = qgetenv("USER");
    qputenv("USER", "x");
    BauteilBewegen(w.Ids().part1N4148, w.Ids().var1N4148SOD80, w.Ids().stock1N4148A1, 0, 0, 1, 1, 0, 0, {}, {},
                   &w.DB());
    qputenv("USER", old);
    const QString name = w.Value("SELECT UserName FROM bauteilbewegung ORDER BY ID DESC").toString();
    EXPECT_FALSE(name.isEmpty());
    EXPECT_NE(name, "x");
    EXPECT_EQ(name, OsAccountName());
    EXPECT_EQ(w.Value("SELECT ComputerName FROM bauteilbewegung ORDER BY ID DESC").toString(), OsComputerName());
}

TEST(Transfer, MovesAtMostWhatTheSourceHoldsAndNeverCreatesStock)
{
    TWorkshop w;
    const qint64 a1 = w.Ids().stock1N4148A1, a2 = w.Ids().stock1N4148A2;  // 3 and 4
    // 10 are asked for but the source holds 4, so 4 are moved and returned: a1 goes from 3 to 7,
    // and a2 to 0.
    EXPECT_DOUBLE_EQ(TransferStock(a2, a1, 10, "von: Kiste A2", &w.DB()), 4);
    EXPECT_DOUBLE_EQ(Row(w, a1).menge, 7);
    EXPECT_DOUBLE_EQ(Row(w, a2).menge, 0);
    // A transfer writes the source's row first and the target's second, so in descending order the
    // target is at index 0 and the source at index 1.
    const auto j = w.Rows("SELECT BauteilKiste_ID, PMMenge, Menge, Grund FROM bauteilbewegung ORDER BY ID DESC");
    EXPECT_EQ(j[0][0].toLongLong(), a1);
    EXPECT_DOUBLE_EQ(j[0][1].toDouble(), 4);
    EXPECT_EQ(j[1][0].toLongLong(), a2);
    EXPECT_DOUBLE_EQ(j[1][1].toDouble(), -4);
    EXPECT_EQ(j[1][3].toString(), "von: Kiste A2");
    // An empty source, a zero amount, a missing row or the same row move nothing.
    const int n = JournalCount(w);
    EXPECT_DOUBLE_EQ(TransferStock(a2, a1, 1, {}, &w.DB()), 0);
    EXPECT_DOUBLE_EQ(TransferStock(a1, a2, 0, {}, &w.DB()), 0);
    EXPECT_DOUBLE_EQ(TransferStock(a1, 999999, 1, {}, &w.DB()), 0);
    EXPECT_DOUBLE_EQ(TransferStock(a1, a1, 1, {}, &w.DB()), 0);
    EXPECT_EQ(JournalCount(w), n);
    // The sum is still the 3 + 4 of the start, so nothing was lost or created by the transfer or
    // by the refused calls.
    EXPECT_DOUBLE_EQ(Row(w, a1).menge + Row(w, a2).menge, 7);
}

TEST(BoxCheck, CountedRemovedAndReturnedRowsAreJournalledWithTheBoxProject)
{
    TWorkshop w;
    const auto& ids = w.Ids();
    const qint64 a1 = ids.stock1N4148A1, a2 = ids.stock1N4148A2;
    // Status 6 is what MarkBoxRowsToCheck sets further down, so a1 starts as a row waiting to be
    // counted.
    w.DB().ExecuteDirect("UPDATE bauteilkiste SET Menge=10, MengeV=3, Status=6 WHERE ID=?", {a1});
    // Ties the project to box A2. BoxProjektID finds it from the box, and gives 0 for box A1,
    // which no project names.
    w.DB().ExecuteDirect("UPDATE projekt SET BKiste_ID=? WHERE ID=?", {ids.boxA2, ids.projNetzteil});
    EXPECT_EQ(BoxProjektID(ids.boxA2, &w.DB()), ids.projNetzteil);
    EXPECT_EQ(BoxProjektID(ids.boxA1, &w.DB()), 0);

    // 8 counted of 10 is a change of -2. The missing 2 are added to the booked-out total, 3 + 2 =
    // 5, and the count resets the Status to 0.
    EXPECT_DOUBLE_EQ(SetCountedStock(a1, 8, 0, &w.DB()), -2);
    EXPECT_DOUBLE_EQ(Row(w, a1).menge, 8);
    EXPECT_DOUBLE_EQ(Row(w, a1).mengeV, 5);
    EXPECT_EQ(w.Value("SELECT Status FROM bauteilkiste WHERE ID=?", {a1}).toInt(), 0);
    EXPECT_DOUBLE_EQ(SetCountedStock(a1, 8, 0, &w.DB()), 0);  // unchanged: nothing

    // Returning the assembly box's 4 pieces to A1: +4 there, -4 and the row gone in A2.
    const qint64 proj = BoxProjektID(ids.boxA2, &w.DB());
    // The 4 returned pieces raise a1 from 8 to 12 and lower its booked-out total from 5 to 1. The
    // target row must exist, while the source row is deleted afterwards.
    EXPECT_DOUBLE_EQ(ReturnStockRow(a2, a1, proj, &w.DB()), 4);
    EXPECT_DOUBLE_EQ(Row(w, a1).menge, 12);
    EXPECT_DOUBLE_EQ(Row(w, a1).mengeV, 1);
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteilkiste WHERE ID=?", {a2}).toInt(), 0);
    // Unlike in a transfer, the target is journalled first here and the removed row last, so index
    // 0 is a2 with -4 and nothing left. Its journal row outlives the stock row.
    const auto j = w.Rows("SELECT BauteilKiste_ID, PMMenge, Menge, Projekt_ID FROM bauteilbewegung ORDER BY ID DESC");
    EXPECT_EQ(j[0][0].toLongLong(), a2);
    EXPECT_DOUBLE_EQ(j[0][1].toDouble(), -4);
    EXPECT_DOUBLE_EQ(j[0][2].toDouble(), 0);
    EXPECT_EQ(j[0][3].toLongLong(), proj);
    EXPECT_DOUBLE_EQ(j[1][1].toDouble(), 4);
    EXPECT_DOUBLE_EQ(j[1][2].toDouble(), 12);

    // Marking the box for a check stamps the change time of its rows.
    w.DB().ExecuteDirect("UPDATE bauteilkiste SET AendDatum=NULL, Status=0");
    // The result is the number of rows marked. The change times were cleared just before, so a
    // value found in the loop can only come from this call.
    EXPECT_EQ(MarkBoxRowsToCheck(ids.boxA1, &w.DB()), 2);
    for (const auto& row : w.Rows("SELECT Status, AendDatum FROM bauteilkiste WHERE Kiste_ID=?", {ids.boxA1})) {
        EXPECT_EQ(row[0].toInt(), 6);
        EXPECT_FALSE(row[1].isNull());
    }
    EXPECT_EQ(w.Value("SELECT Status FROM bauteilkiste WHERE ID=?", {a1}).toInt(), 6);

    // Removing a row holding nothing deletes it without a journal row.
    w.DB().ExecuteDirect("UPDATE bauteilkiste SET Menge=0 WHERE ID=?", {ids.stockBC547A1});
    const int n = JournalCount(w);
    // The result tells whether a row was deleted: true here, and false for the second call below,
    // when the row is already gone.
    EXPECT_TRUE(RemoveStockRow(ids.stockBC547A1, 0, &w.DB()));
    EXPECT_EQ(JournalCount(w), n);
    EXPECT_FALSE(RemoveStockRow(ids.stockBC547A1, 0, &w.DB()));
}

TEST(AddEmptyBKiste, GivesTheFirstRowOrAnEmptyNewOneAndNothingForWorkTime)
{
    TWorkshop w;
    const auto& ids = w.Ids();
    // The variant already has a stock row, so its ID is returned and nothing is inserted.
    EXPECT_EQ(AddEmptyBKiste(ids.varBC547B, &w.DB()), ids.stockBC547A1);
    EXPECT_EQ(AddEmptyBKiste(ids.varBestueckung, &w.DB()), 0);
    // An ID that no variant has gives 0 as well, so callers must treat 0 as "no stock row".
    EXPECT_EQ(AddEmptyBKiste(999999, &w.DB()), 0);
    const qint64 id = AddEmptyBKiste(ids.var10k, &w.DB());
    // Stops the test here, because the checks below would index an empty result if no row had been
    // made.
    ASSERT_GT(id, 0);
    const auto r = w.Rows("SELECT Bauteil_ID, BauteilVariante_ID, Kiste_ID, Menge, IDGUID FROM bauteilkiste WHERE ID=?",
                          {id});
    EXPECT_EQ(r[0][0].toLongLong(), ids.part10k);
    EXPECT_EQ(r[0][1].toLongLong(), ids.var10k);
    // A new row lies in no box yet, which is stored as NULL and not as 0.
    EXPECT_TRUE(r[0][2].isNull());
    EXPECT_FALSE(r[0][4].toString().isEmpty());
    // Asking again returns the same row, so repeated calls do not pile up empty ones.
    EXPECT_EQ(AddEmptyBKiste(ids.var10k, &w.DB()), id);
}

TEST(Amount, BothSeparatorsAndNothingForUnreadableOrTooLargeText)
{
    using R = TBookingAmount;
    // Blank text counts as 1, while a typed 0 stays 0. The limit lies between 99999999999, which
    // is accepted, and 100000000000, which is too large; it applies to the magnitude, so -1e300 is
    // refused too. Trailing letters as in "1x" make the whole text unreadable.
    struct Case {
        const char* text;
        R result;
        double amount;
    } cases[] = {{"", R::Ok, 1},          {"  ", R::Ok, 1},         {"2,5", R::Ok, 2.5},
                 {"2.5", R::Ok, 2.5},     {"0", R::Ok, 0},          {"-3", R::Ok, -3},
                 {"abc", R::NoNumber, 0}, {"1x", R::NoNumber, 0},   {"99999999999", R::Ok, 99999999999.0},
                 {"100000000000", R::TooLarge, 0}, {"99999999999999999999", R::TooLarge, 0}, {"-1e300", R::TooLarge, 0}};
    for (const Case& c : cases) {
        double a = 0;
        EXPECT_EQ(ReadBookingAmount(c.text, a), c.result) << c.text;
        // The amount is compared only for readable text; for the other results the table's 0 is a
        // mere filler.
        if (c.result == R::Ok) {
            EXPECT_DOUBLE_EQ(a, c.amount) << c.text;
        }
    }
}

// Twenty random bookings and transfers: per stock row the journal explains the count.
template <class W>
void RandomBookingsAreExplainedByTheJournal(W& w)
{
    const auto& ids = w.Ids();
    const QList<qint64> rows{ids.stock1N4148A1, ids.stock1N4148A2, ids.stockBC547A1};
    // Both the amounts and the journal sums are recorded before the run, because the workshop's
    // starting stock need not be explained by its journal. Only the differences are compared at
    // the end.
    std::map<qint64, double> initial, journalBefore;
    for (qint64 id : rows) {
        initial[id] = Row(w, id).menge;
        journalBefore[id] = JournalSum(w, id);
    }
    // The fixed seed repeats the same sequence in each run and on each database, so a failure can
    // be reproduced.
    QRandomGenerator rnd(4711);
    for (int i = 0; i < 20; ++i) {
        const qint64 id = rows[int(rnd.bounded(rows.size()))];
        // The upper bound is exclusive, so the amounts run from 1 to 8. They often exceed what a
        // row holds, which brings the cut at 0 into play.
        const double amount = double(rnd.bounded(1, 9));
        switch (rnd.bounded(3)) {
        case 0: {
            TStockBooking b;
            b.BauteilKisteID = id;
            b.Amount = -amount;
            BookStockRow(b, &w.DB());
            break;
        }
        case 1: {
            TStockBooking b;
            b.BauteilKisteID = id;
            b.Amount = amount;
            BookStockRow(b, &w.DB());
            break;
        }
        default: {  // between the two rows of 1N4148 SOD-80
            // Transfers stay within one variant, so a draw of the BC547 row is replaced by A2 as
            // the target. The source is then the other row: target A1 takes from A2, and target A2
            // takes from A1.
            const qint64 to = id == ids.stockBC547A1 ? ids.stock1N4148A2 : id;
            TransferStock(to == ids.stock1N4148A1 ? ids.stock1N4148A2 : ids.stock1N4148A1, to, amount, "von", &w.DB());
        }
        }
    }
    for (qint64 id : rows) {
        const RowState s = Row(w, id);
        EXPECT_GE(s.menge, 0) << id;
        EXPECT_GE(s.mengeV, 0) << id;
        // This holds only if the journal records the change after the cut: taking 5 from a row of
        // 3 must add -3 to the sum, matching the fall from 3 to 0. A journal of requested amounts
        // would drift at the first cut.
        EXPECT_DOUBLE_EQ(JournalSum(w, id) - journalBefore[id], s.menge - initial[id]) << id;
    }
}

TEST(Booking, RandomBookingsAreExplainedByTheJournalOnSQLite)
{
    TWorkshop w;
    RandomBookingsAreExplainedByTheJournal(w);
}

// Names a server for the test's suffix and gives the function that supplies its parameters, so
// these are fetched when the test runs.
struct Server {
    const char* name;
    ServerParams (*params)();
};
class BookingServer : public ::testing::TestWithParam<Server> {};

TEST_P(BookingServer, RandomBookingsAndTheCutAreTheSameOnTheServer)
{
    TServerWorkshop w(GetParam().params(), "stock");
    RandomBookingsAreExplainedByTheJournal(w);
    // The row lock clause of the kind is valid: a cut booking reads and writes inside it.
    const qint64 a1 = w.Ids().stock1N4148A1;
    // The random run leaves amounts that the test does not know, so the row is set to fixed ones:
    // taking 5 of 3 must then report -3 and raise the booked-out total from 1 to 4.
    w.DB().ExecuteDirect("UPDATE bauteilkiste SET Menge=3, MengeV=1 WHERE ID=?", {a1});
    TStockBooking b;
    b.BauteilKisteID = a1;
    b.Amount = -5;
    EXPECT_DOUBLE_EQ(BookStockRow(b, &w.DB()).Change, -3);
    EXPECT_DOUBLE_EQ(Row(w, a1).mengeV, 4);
    EXPECT_EQ(w.Value("SELECT UserName FROM bauteilbewegung ORDER BY ID DESC").toString(), OsAccountName());
    // Also checks that the ID of an inserted row comes back on the server, where a new row is
    // needed for 10k.
    EXPECT_GT(AddEmptyBKiste(w.Ids().var10k, &w.DB()), 0);
}

// SQLite is not listed because the plain test above runs the same sequence on it. The lambda turns
// the name into the test's suffix, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Servers, BookingServer,
                         ::testing::Values(Server{"MariaDB", &MariaDBParams}, Server{"PostgreSQL", &PostgresParams}),
                         [](const auto& info) { return std::string(info.param.name); });

// The stock-row choice is the parts tab's stock sheets' offer: without them a
// booking that must name a row says so in the log and names none.
TEST(Journal, AStockRowChoiceNobodyOffersIsAnError)
{
    TWorkshop w;
    const auto& ids = w.Ids();
    // The test makes sense only while nothing is registered for the choice, so it stops here
    // otherwise.
    ASSERT_FALSE(PageServices().PartStock.ChooseStockRow);
    QStringList reported;
    // Keeps a copy of the handler, since the navigator is shared with other tests.
    const auto hook = Navigator().OnError;
    Navigator().OnError = [&reported](const QString& text) { reported << text; };
    BauteilBewegen(ids.part1N4148, ids.var1N4148SOD80, 0, 0, 0, 1, -1, 0, 0, {}, {}, &w.DB());
    // Put back before the assertion below, which may leave the test, because the temporary handler
    // refers to the local list by reference.
    Navigator().OnError = hook;
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported.first().contains(QStringLiteral("PartStock.ChooseStockRow"))) << reported.first().toStdString();
    // The message does not stop the booking: its journal row is written and names no stock row.
    EXPECT_EQ(w.Value("SELECT BauteilKiste_ID FROM bauteilbewegung ORDER BY ID DESC").toLongLong(), 0);
    // The variant's only row needs no choice: nothing is said.
    reported.clear();
    Navigator().OnError = [&reported](const QString& text) { reported << text; };
    BauteilBewegen(ids.partBC547, ids.varBC547B, 0, 0, 0, 51, 1, 0, 0, {}, {}, &w.DB());
    Navigator().OnError = hook;
    EXPECT_TRUE(reported.isEmpty());
}

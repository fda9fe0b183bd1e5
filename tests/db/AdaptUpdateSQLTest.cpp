// Update statements fitted to the database kind at start-up.
#include "db/DBKinds.h"
#include "platform/db/UpdateSQL.h"

#include <gtest/gtest.h>

namespace {

// Each call builds a new set of statements, so a test can let AdaptUpdateSQL change one in place
// and compare it with another that is still as written.
TZUpdateSQL Sample()
{
    TZUpdateSQL u;
    // Top and Status each stand here twice, as a column between a blank and a comma and as a
    // parameter behind a colon, so quoting the wrong one shows.
    u.InsertSQL.SetText(QStringLiteral("INSERT INTO hist (ID, Top, Status, Bezeichnung)\nVALUES (:ID, :Top, :Status, :Bezeichnung)"));
    u.ModifySQL.SetText(QStringLiteral("UPDATE hist SET Status = :Status, Top = :Top WHERE ID = :OLD_ID"));
    u.RefreshSQL.SetText(QStringLiteral("SELECT * FROM hist WHERE ID = :ID\nUNION ALL\nSELECT * FROM hist WHERE AendDatum = :AendDatum\n"));
    return u;
}

TEST(AdaptUpdateSQL, PerKind)
{
    struct Case {
        int kind;
        bool limit;
        bool secondSelectOnly;
    };
    // Kinds 0, 1 and 3 gain the limit line, kind 2 gets neither change, and kinds 4 to 7 lose the
    // first select together with UNION ALL.
    const Case cases[] = {{0, true, false}, {1, true, false}, {3, true, false}, {2, false, false},
                          {4, false, true}, {5, false, true}, {6, false, true}, {7, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TZUpdateSQL u = Sample();
        AdaptUpdateSQL(u, c.kind);
        const QString refresh = u.RefreshSQL.Text();
        EXPECT_EQ(refresh.contains(QLatin1String("LIMIT 1 OFFSET 0")), c.limit);
        EXPECT_EQ(!refresh.contains(QLatin1String("ID = :ID")), c.secondSelectOnly) << refresh.toStdString();
        if (c.secondSelectOnly) {
            // The leading line break is the one that followed UNION ALL.
            EXPECT_TRUE(refresh.startsWith(QLatin1String("\nSELECT * FROM hist WHERE AendDatum")));
            // The first occurrence only, and only where a blank and a comma surround it.
            EXPECT_TRUE(u.InsertSQL.Text().contains(QLatin1String("(ID, \"Top\", \"Status\", Bezeichnung)")));
            EXPECT_TRUE(u.InsertSQL.Text().contains(QLatin1String(":Top, :Status")));
            EXPECT_TRUE(u.ModifySQL.Text().contains(QLatin1String("SET \"Status\" = :Status, \"Top\" = :Top")));
        } else {
            EXPECT_EQ(u.InsertSQL.Text(), Sample().InsertSQL.Text());
            EXPECT_EQ(u.ModifySQL.Text(), Sample().ModifySQL.Text());
        }
    }
}

TEST(AdaptUpdateSQL, EmptyRefreshGetsNoLimitLine)
{
    // Kind 0 adds its limit line to a filled statement, but a lone LIMIT would be no valid SQL, so
    // an unset text keeps zero lines.
    TZUpdateSQL u;
    AdaptUpdateSQL(u, 0);
    EXPECT_EQ(u.RefreshSQL.Count(), 0);
}

}  // namespace

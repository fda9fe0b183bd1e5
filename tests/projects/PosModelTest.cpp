// Which stored record of a position holds for a version, and the demand totals.
#include "projects/uPPos.h"
#include "projects/uProjekt.h"

#include <gtest/gtest.h>

namespace {

// Builds positions in memory from short record lists and checks which record holds for a given
// version, then checks what is derived from those records: the collected list, the SQL condition
// and the demand total. The table test feeds its records through Make and compares both the record
// ID and the point returned. The last tests cover the rule for used positions and the splitting
// and joining of variant texts, and need no records.
struct Rec {
    qint32 id, version, deleted;
};
struct VersionCase {
    const char* name;
    std::vector<Rec> recs;
    qint32 version;
    qint32 expected;  // record ID, -1 none
};

// Coordinates are computed from the record ID, so a returned point betrays which record it came
// from: record 2 gives 20 and 40. The position takes the ID of its first record, or 0 for an empty
// list.
std::unique_ptr<TPPos> Make(const std::vector<Rec>& recs)
{
    auto p = std::make_unique<TPPos>(recs.empty() ? 0 : recs.front().id);
    for (const Rec& r : recs) p->AddDet(r.id, r.version, r.deleted, 0, 1, r.id * 10.0, r.id * 20.0);
    return p;
}

}  // namespace

TEST(PosModel, ValidRecordPerVersion)
{
    // Version 0 is the open row and the others are frozen stamps. A frozen version takes the
    // highest stamp not above it: for 5 the stamps 3 and 7 leave 3, so record 2. Version 2 finds
    // no stamp, and the open row does not stand in for it.
    const std::vector<Rec> v037{{1, 0, 0}, {2, 3, 0}, {3, 7, 0}};
    const std::vector<Rec> v037del{{1, 0, 0}, {2, 3, 0}, {3, 7, 1}};
    const std::vector<Rec> v0del49{{1, 0, 1}, {2, 4, 0}, {3, 9, 0}};
    const std::vector<VersionCase> cases{
        {"open row for the current state", v037, 0, 1},
        {"version between stamps takes the lower", v037, 5, 2},
        {"exact version", v037, 7, 3},
        {"later version takes the newest", v037, 9, 3},
        {"before the first stamp none", v037, 2, -1},
        {"negative version none", v037, -1, -1},
        {"deleted v7 hides version 7", v037del, 7, -1},
        {"deleted v7 hides version 9", v037del, 9, -1},
        {"deleted v7 leaves version 5", v037del, 5, 2},
        {"deleted open row: current state none", v0del49, 0, -1},
        {"deleted open row: version 6 gives v4", v0del49, 6, 2},
        {"no open row: current state is the newest frozen", {{1, 3, 0}, {2, 7, 0}}, 0, 2},
        {"single open row for a version none", {{1, 0, 0}}, 4, -1},
        {"equal versions: the earlier wins", {{1, 5, 0}, {2, 5, 0}}, 5, 1},
        {"equal versions below V: the earlier wins", {{1, 5, 0}, {2, 5, 0}}, 8, 1},
        {"only open row deleted", {{1, 0, 1}}, 0, -1},
    };
    for (const VersionCase& c : cases) {
        const auto p = Make(c.recs);
        EXPECT_EQ(p->GetVersionID(c.version), c.expected) << c.name;
        const TPPosPoint pt = p->GetVersionPos(c.version);
        EXPECT_EQ(pt.ID, c.expected) << c.name;
        // "none" never carries the coordinates of a deleted row
        EXPECT_EQ(pt.PosX, c.expected < 0 ? 0.0 : c.expected * 10.0) << c.name;
        EXPECT_EQ(pt.PosY, c.expected < 0 ? 0.0 : c.expected * 20.0) << c.name;
        EXPECT_EQ(pt.Top, c.expected < 0 ? 0 : 1) << c.name;
    }
}

TEST(PosModel, ProjectsCollectValidRecordsAndClear)
{
    TProjects prj(7);
    prj.Pos.push_back(std::make_unique<TPPos>(1));
    prj.Pos.back()->AddDet(1, 0, 0, 0, 1, 0, 0, 5, 50, QStringLiteral("A"), 2, 1);
    prj.Pos.push_back(std::make_unique<TPPos>(2));
    prj.Pos.back()->AddDet(2, 0, 1, 0, 1, 0, 0);  // deleted
    prj.Pos.push_back(std::make_unique<TPPos>(3));
    prj.Pos.back()->AddDet(3, 4, 0, 0, 1, 0, 0);
    QList<TPPosDet*> dets;
    prj.GetVersionDets(0, dets);
    // Three positions give two records: the deleted one adds nothing, while position 3 has no open
    // row and gives its version 4.
    ASSERT_EQ(dets.size(), 2);
    EXPECT_EQ(dets[0], prj.Pos[0]->Dets[0].get());  // a reference, not a copy
    EXPECT_EQ(dets[0]->RootID, 1);
    EXPECT_EQ(dets[0]->VID, 50);
    EXPECT_EQ(dets[1]->ID, 3);
    // The collected pointers belong to the positions, so dets must not be read from here on.
    prj.ClearPos();
    EXPECT_TRUE(prj.Pos.empty());
    prj.ClearPos();
    EXPECT_TRUE(prj.Pos.empty());
}

TEST(PosModel, AddMengeNoLongerNamesOnePosition)
{
    TPPosMenge m(7, 12, 5, 50, 3, 0.5, true);
    EXPECT_EQ(m.LagerMenge, 0);
    EXPECT_EQ(m.PPosID, 12);
    // Even adding 0 merges another demand into the total, so the single position ID goes.
    m.AddMenge(0);
    EXPECT_EQ(m.PPosID, 0);
    m.AddMenge(2.5);
    EXPECT_DOUBLE_EQ(m.Menge, 5.5);
    EXPECT_TRUE(m.Verwandt);
}

TEST(PosModel, ConditionOfTheValidRecords)
{
    TPosModel m;
    // Without positions there is no condition at all; positions without a valid record instead
    // give one that no stored ID meets.
    EXPECT_EQ(m.GetSQL(0, QStringLiteral("p.")), QString());
    m.Pos.push_back(std::make_unique<TPPos>(4));
    m.Pos.back()->AddDet(4, 0, 1, 0, 1, 0, 0);  // deleted in the current state
    EXPECT_EQ(m.GetSQL(0, QStringLiteral("p.")), QStringLiteral(" AND (p.ID IS NULL)"));
    m.Pos.push_back(std::make_unique<TPPos>(9));
    m.Pos.back()->AddDet(9, 0, 0, 0, 1, 0, 0);
    m.Pos.back()->AddDet(12, 3, 0, 0, 1, 0, 0);
    EXPECT_EQ(m.GetSQL(0, QString()), QStringLiteral(" AND (ID IN (9))"));
    EXPECT_EQ(m.GetSQL(3, QStringLiteral("p.")), QStringLiteral(" AND (p.ID IN (12))"));
}

TEST(PosModel, UsedPositions)
{
    // Null status and null deleted mark count as unset. Status 5, 6 and 7 rule a position out, 8
    // does not, and the deleted mark outweighs a status of 1.
    const struct {
        QVariant status, deleted;
        bool used;
    } cases[] = {{QVariant(), QVariant(), true}, {0, 0, true}, {4, QVariant(), true}, {5, 0, false},
                 {6, 0, false},                  {7, 0, false}, {8, 0, true},          {1, 1, false}};
    for (const auto& c : cases) EXPECT_EQ(IsUsedPos(c.status, c.deleted), c.used) << c.status.toString().toStdString();
}

TEST(PosModel, AssemblyVariantTexts)
{
    EXPECT_EQ(SplitPosVariante(QStringLiteral("A|B/C")), (QStringList{"A|B", "C"}));
    // A leading slash names the next character as the separator; otherwise the slash itself
    // separates and a bar stays part of the text.
    EXPECT_EQ(SplitPosVariante(QStringLiteral("/|A|B")), (QStringList{"A", "B"}));
    EXPECT_EQ(SplitPosVariante(QStringLiteral("A/B")), (QStringList{"A", "B"}));
    // The empty first entry survives as the leading bar, and an entry with a blank is quoted so
    // that it splits back unchanged.
    EXPECT_EQ(JoinVariantSelection({"", "A", "B C"}), QStringLiteral("|A|\"B C\""));
    EXPECT_EQ(SplitVariantSelection(QStringLiteral("|A|\"B C\"")), (QStringList{"", "A", "B C"}));
}

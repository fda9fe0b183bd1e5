// Versions of projects and devices, copies with positions, and the bulk status
// commands, through the one engine both pages use. Every test runs for both
// twins; the transactions and the version list also run on MariaDB and PostgreSQL.
#include "support/TestResponder.h"
#include "support/TestServers.h"
#include "support/Workshop.h"
#include "support/WorkshopProjects.h"

#include "common/OsAccount.h"
#include "db/AppContext.h"
#include "db/QueryFactory.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "projects/uProjList.h"
#include "projects/uProjVers.h"

#include <QSet>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

using IdSet = QSet<qint64>;

// Swaps the global AppContext().DB and the default connection for the test's database and puts
// both back when it goes out of scope. It holds plain pointers and owns neither connection, so the
// one passed in must outlive the guard.
struct VersContextGuard {
    TZConnection *db, *def;
    // The old pointers are read in the initialisers, before the body overwrites the globals;
    // reading them later would save the test's own connection and restore that.
    explicit VersContextGuard(TZConnection& c) : db(AppContext().DB), def(DefaultConnection())
    {
        AppContext().DB = &c;
        SetDefaultConnection(&c);
    }
    // Runs as well when a test ends early through an ASSERT or an exception, so the next test
    // doesn't inherit a connection that is gone.
    ~VersContextGuard()
    {
        AppContext().DB = db;
        SetDefaultConnection(def);
    }
};

// The owner list and its positions as a page holds them.
struct VersEngine {
    // Must stay the first member: it is built before list and pos and destroyed after them, so
    // both live entirely while the globals point at the test's database.
    VersContextGuard guard;
    // Declared before pos because pos keeps working through the pointer to it.
    TProjList list;
    TPosList pos;
    VersEngine(TZConnection& db, const TProjTwin& twin) : guard(db), list(twin, &db), pos(twin, &list) {}
    // Brings list and positions to one owner, with version 0 for the current state. The version is
    // cleared before the list opens, so one from an earlier Show plays no part in finding the
    // owner; it is set before pos opens, since pos learns owner and version through the list. A
    // failed ASSERT leaves just this helper: the positions then stay as they were and the calling
    // test runs on, already marked as failed.
    void Show(qint64 owner, int version = 0)
    {
        list.Version = 0;
        list.DoOpen(0);
        ASSERT_TRUE(list.q->Locate(QStringLiteral("ID"), owner));
        list.Version = version;
        pos.DoOpen();
    }
};

// First value of a query as a number. SQL NULL comes out as 0, so where NULL and 0 must be told
// apart the tests ask WorkshopValue(...).isNull() instead.
qint64 VersCount(TZConnection& db, const QString& sql, const QVariantList& v = {}) { return WorkshopValue(db, sql, v).toLongLong(); }

// Collects the first column of the rows as a set, so a comparison doesn't depend on the order in
// which the database returns them.
IdSet Ids(TZConnection& db, const QString& sql, const QVariantList& v = {})
{
    IdSet s;
    for (const QVariantList& r : WorkshopRows(db, sql, v)) s.insert(r.first().toLongLong());
    return s;
}

// Runs one schema statement, used to make a chosen write fail inside the database (and to drop
// that trigger again). The engine then meets a genuine SQL error in the middle of its transaction.
// RAISE(ABORT, ...) is SQLite syntax, so these tests stay with the local workshop.
void Trigger(TZConnection& db, const QString& sql) { ASSERT_TRUE(QSqlQuery(db.Handle()).exec(sql)) << sql.toStdString(); }

// A complete input as the dialog would hand it over, with a fixed date so no result depends on the
// day. For "1.0.10" the name becomes "Serie 1.0.10", which the menu test later expects as "Serie
// 1.0.10 (1.0.10 A)".
TVersNewInput Input(const QString& version)
{
    TVersNewInput in;
    in.Datum = QDate(2026, 12, 17);
    in.Bezeichnung = QStringLiteral("Serie ") + version;
    in.Version = version;
    in.Revision = QStringLiteral("A");
    in.Bearbeiter = OsAccountName();
    return in;
}

// The digits at the end are read as a number, raised by one and written back without padding:
// "Rev-099" gives 99 + 1 = "Rev-100", but "A-007" gives "A-8". Text without digits at the end gets
// no proposal, and neither does a number whose successor leaves the 32-bit range: 2147483646 still
// counts up, 2147483647 doesn't.
TEST(VersionProposals, TrailingNumberCountsUp)
{
    const struct {
        const char *old, *next;
    } cases[] = {{"1.0.9", "1.0.10"}, {"Rev-099", "Rev-100"}, {"1.2", "1.3"}, {"Rev A", ""},      {"V9", "V10"},
                 {"A-007", "A-8"},    {"Proto", ""},         {"", ""},       {"V2147483647", ""}, {"V99999999999", ""}, {"V2147483646", "V2147483647"}};
    for (const auto& c : cases) EXPECT_EQ(ProposeVersionText(QLatin1String(c.old)), QLatin1String(c.next)) << c.old;
}

const TProjTwin* VersTwins[] = {&ProjectTwin(), &DeviceTwin()};
// GoogleTest accepts just letters, digits and underscores in such a suffix and needs it to be
// unique; without it the two runs would be told apart by an index alone.
std::string VersTwinName(const ::testing::TestParamInfo<const TProjTwin*>& info) { return info.param->Typ == 1 ? "Devices" : "Projects"; }

// GoogleTest builds a new fixture for each test and twin, so triggers and changed rows don't reach
// the next test. The member order counts: the database first, then the rows, then the engine that
// reads them.
class ProjVers : public ::testing::TestWithParam<const TProjTwin*> {
protected:
    TWorkshop w;
    TWorkshopProjIds x = AddWorkshopProjects(w.DB(), *GetParam());
    TWorkshopVersIds v = AddWorkshopVersions(w.DB(), *GetParam());
    // Last member, hence destroyed first: its datasets close and the globals are restored while w
    // still holds the database.
    VersEngine e{w.DB(), *GetParam()};
    bool Device() const { return GetParam()->Typ == 1; }
    // The version a position is stamped with; 0 stands for NULL, a position not frozen in a
    // version.
    qint64 Stamped(qint64 id) { return VersCount(w.DB(), "SELECT ProjektVersion_ID FROM projektpos WHERE ID=?", {id}); }
};

// Checks the proposal in three situations: a version text that ends in a number, one that doesn't,
// and an owner without versions.
TEST_P(ProjVers, TheProposalFollowsTheNewestVersionAndTheAccount)
{
    const QByteArray user = qgetenv("USER");
    // USER is set to a wrong name to prove that the editor comes from the operating system account
    // and not from the environment. The variable belongs to the whole process, so it is put back
    // right after the call.
    qputenv("USER", "mallory");
    TVersNewInput in = ProposeOwnerVersion(&w.DB(), v.alpha);
    qputenv("USER", user);
    EXPECT_EQ(in.VersionOld, QStringLiteral("1.0.9"));
    EXPECT_EQ(in.RevisionOld, QStringLiteral("B"));
    EXPECT_EQ(in.Version, QStringLiteral("1.0.10"));
    EXPECT_EQ(in.Bezeichnung, QStringLiteral("1.0.10"));  // the name was the old version text
    EXPECT_EQ(in.Bearbeiter, OsAccountName());
    EXPECT_NE(in.Bearbeiter, QStringLiteral("mallory"));
    // This row becomes the newest version. "Rev A" has no number to count up, so the version
    // proposal is empty, and since the name "Nullserie" differs from the version text it is taken
    // over unchanged.
    WorkshopInsert(w.DB(), "projektversion", {{"Projekt_ID", v.alpha}, {"Bezeichnung", "Nullserie"}, {"Version", "Rev A"}});
    in = ProposeOwnerVersion(&w.DB(), v.alpha);
    EXPECT_EQ(in.Version, QString());
    EXPECT_EQ(in.Bezeichnung, QStringLiteral("Nullserie"));
    // The first version gets no proposal.
    in = ProposeOwnerVersion(&w.DB(), x.a);
    EXPECT_TRUE(in.Version.isEmpty() && in.VersionOld.isEmpty() && in.Bezeichnung.isEmpty());
}

// Freezing writes the new version's ID into the owner and into those of its positions that carry
// no version yet. The five o positions get it, while f[0] and f[1] keep their stamp of 1.0.9.
TEST_P(ProjVers, CreatingAVersionStampsExactlyTheOpenPositions)
{
    e.Show(v.alpha);
    const qint64 id = CreateOwnerVersion(&e.list, Input(QStringLiteral("1.0.10")));
    ASSERT_GT(id, v.v109);
    EXPECT_EQ(Ids(w.DB(), "SELECT ID FROM projektpos WHERE ProjektVersion_ID=?", {id}), (IdSet{v.o[0], v.o[1], v.o[2], v.o[3], v.o[4]}));
    EXPECT_EQ(Stamped(v.f[0]), v.v109);
    EXPECT_EQ(Stamped(v.f[1]), v.v109);
    // This stamp on the owner row is what makes it frozen; the refusal of a second version at the
    // end of the test rests on it.
    EXPECT_EQ(VersCount(w.DB(), "SELECT ProjektVersion_ID FROM projekt WHERE ID=?", {v.alpha}), id);
    const auto row = w.Rows("SELECT Bezeichnung, Version, Revision, Bearbeiter, Status FROM projektversion WHERE ID=?", {id}).first();
    EXPECT_EQ(row[0].toString(), QStringLiteral("Serie 1.0.10"));
    EXPECT_EQ(row[3].toString(), OsAccountName());
    EXPECT_EQ(row[4].toInt(), 0);
    // The version list: the new version first and no "<aktuell>" row.
    e.list.VersDoOpen();
    e.list.qVers->First();
    EXPECT_EQ(e.list.qVers->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id);
    EXPECT_FALSE(e.list.qVers->Locate(QStringLiteral("ID"), 0));
    // A frozen row takes no second version.
    EXPECT_EQ(CreateOwnerVersion(&e.list, Input(QStringLiteral("1.0.11"))), 0);
}

// The version row, the stamps on the positions and the stamp on the owner form one transaction.
// When the positions can't be stamped, the count stays at 1, the version that was there before.
TEST_P(ProjVers, AFailedStampLeavesNoVersionBehind)
{
    e.Show(v.alpha);
    // UPDATE OF limits the trigger to statements that set this column, so the insert into
    // projektversion still succeeds and has to be rolled back.
    Trigger(w.DB(), "CREATE TRIGGER no_stamp BEFORE UPDATE OF ProjektVersion_ID ON projektpos BEGIN SELECT RAISE(ABORT, 'no'); END");
    EXPECT_ANY_THROW(CreateOwnerVersion(&e.list, Input(QStringLiteral("1.0.10"))));
    EXPECT_EQ(VersCount(w.DB(), "SELECT COUNT(*) FROM projektversion WHERE Projekt_ID=?", {v.alpha}), 1);
    EXPECT_TRUE(WorkshopValue(w.DB(), "SELECT ProjektVersion_ID FROM projekt WHERE ID=?", {v.alpha}).isNull());
    // An owner dataset left in edit mode would carry the half-made change into the next Post.
    EXPECT_FALSE(e.list.q->IsEditing());
}

// ID 0 marks the "<aktuell>" row of the version list and isn't a stored version, so stamping with
// it ends in a message and EAbort before anything is written.
TEST_P(ProjVers, StampingWithZeroIsRefusedWithAMessage)
{
    e.Show(v.alpha);
    {
        // Answers the expected message box with OK; without a prepared answer there would be
        // nobody to close it. The inner block ends the responder before the database is checked.
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("keine gültige"), mrOK);
        EXPECT_THROW(StampOwnerVersion(&e.list, 0), EAbort);
    }
    EXPECT_TRUE(WorkshopValue(w.DB(), "SELECT ProjektVersion_ID FROM projekt WHERE ID=?", {v.alpha}).isNull());
    EXPECT_EQ(VersCount(w.DB(), "SELECT COUNT(*) FROM projektpos WHERE Projekt_ID=? AND ProjektVersion_ID IS NULL", {v.alpha}), 5);
}

// Unlocking stores the frozen state as a second projekt row, linked by ID_ID_Version to the live
// one, and clears the stamp of the live row. The live row keeps its ID and its picture, so
// references to it remain valid; the stored row gets a copy of the picture.
TEST_P(ProjVers, UnlockingKeepsTheFrozenRowWithItsOwnPictures)
{
    e.Show(v.alpha);
    const qint64 id = CreateOwnerVersion(&e.list, Input(QStringLiteral("1.0.10")));
    const qint64 fotos = VersCount(w.DB(), "SELECT COUNT(*) FROM foto");
    TVersMenuState s = OwnerVersMenuState(&e.list, false);
    // While frozen at the newest version the owner offers Change instead of New. The two items are
    // the new version and 1.0.9, with the newest on top.
    EXPECT_FALSE(s.New);
    EXPECT_TRUE(s.Change);
    ASSERT_EQ(s.Items.size(), 2);
    EXPECT_EQ(s.Items.first().Caption, QStringLiteral("Serie 1.0.10 (1.0.10 A)"));
    EXPECT_EQ(s.Checked, id);
    const qint64 stored = UnlockOwnerVersion(&e.list);
    ASSERT_GT(stored, 0);
    const auto rows = w.Rows("SELECT ID, ProjektVersion_ID, Foto_ID, Bezeichnung FROM projekt WHERE ID_ID_Version=?", {v.alpha});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toLongLong(), stored);
    EXPECT_EQ(rows[0][1].toLongLong(), id);
    // A shared picture row would let a later change to the live owner's picture alter the frozen
    // version too.
    EXPECT_NE(rows[0][2].toLongLong(), v.alphaFoto);
    EXPECT_EQ(rows[0][3].toString(), QStringLiteral("Alpha"));
    EXPECT_EQ(VersCount(w.DB(), "SELECT COUNT(*) FROM foto"), fotos + 1);
    const auto live = w.Rows("SELECT ProjektVersion_ID, ID_ID_Version, Foto_ID FROM projekt WHERE ID=?", {v.alpha}).first();
    EXPECT_TRUE(live[0].isNull());
    EXPECT_TRUE(live[1].isNull());
    EXPECT_EQ(live[2].toLongLong(), v.alphaFoto);
    s = OwnerVersMenuState(&e.list, false);
    EXPECT_TRUE(s.New);
    EXPECT_FALSE(s.Change);
    e.list.VersDoOpen();
    EXPECT_TRUE(e.list.qVers->Locate(QStringLiteral("ID"), 0));  // "<aktuell>" is back
}

// The counterpart for unlocking: an error in the transaction must take back the stored owner row
// and its copied picture as well.
TEST_P(ProjVers, AFailedUnlockChangesNothing)
{
    e.Show(v.alpha);
    CreateOwnerVersion(&e.list, Input(QStringLiteral("1.0.10")));
    // Counted after the version was created, so the comparison below covers the unlock alone.
    const qint64 rows = VersCount(w.DB(), "SELECT COUNT(*) FROM projekt"), fotos = VersCount(w.DB(), "SELECT COUNT(*) FROM foto");
    // The WHEN clause hits just the step that clears the stamp. Inserting the stored row isn't an
    // update and gets through, which leaves something to roll back.
    Trigger(w.DB(), "CREATE TRIGGER stay BEFORE UPDATE OF ProjektVersion_ID ON projekt WHEN NEW.ProjektVersion_ID IS NULL"
                    " BEGIN SELECT RAISE(ABORT, 'stay'); END");
    EXPECT_ANY_THROW(UnlockOwnerVersion(&e.list));
    EXPECT_EQ(VersCount(w.DB(), "SELECT COUNT(*) FROM projekt"), rows);
    EXPECT_EQ(VersCount(w.DB(), "SELECT COUNT(*) FROM foto"), fotos);
    EXPECT_FALSE(WorkshopValue(w.DB(), "SELECT ProjektVersion_ID FROM projekt WHERE ID=?", {v.alpha}).isNull());
}

TEST_P(ProjVers, MenuStatesFollowTheRow)
{
    // Packs the flags New, Change and Show into one text, so "101" means New and Show without
    // Change. The argument is the read-only state, in which Show alone remains.
    const auto st = [this](bool ro) {
        const TVersMenuState s = OwnerVersMenuState(&e.list, ro);
        return QString::fromLatin1("%1%2%3").arg(s.New).arg(s.Change).arg(s.Show);
    };
    e.Show(v.alpha);
    EXPECT_EQ(st(false), QStringLiteral("101"));
    EXPECT_EQ(st(true), QStringLiteral("001"));
    // Frozen at its older version: only the newest one opens again.
    QSqlQuery(w.DB().Handle()).exec(QStringLiteral("UPDATE projekt SET ProjektVersion_ID=%1 WHERE ID=%2").arg(x.v1).arg(x.b));
    // The UPDATE went past the engine's dataset, so the owner has to be opened again before its
    // menu state can reflect the new stamp.
    e.Show(x.b);
    EXPECT_EQ(st(false), QStringLiteral("001"));
    QSqlQuery(w.DB().Handle()).exec(QStringLiteral("UPDATE projekt SET ProjektVersion_ID=%1 WHERE ID=%2").arg(x.v2).arg(x.b));
    e.Show(x.b);
    EXPECT_EQ(st(false), QStringLiteral("011"));
    EXPECT_EQ(st(true), QStringLiteral("001"));
}

// The first copy becomes "Alpha (copy)". That name is then taken, so the second gets "(copy 1)".
// The third is made from the first copy, whose suffix is replaced rather than doubled, and the
// next free number gives "Alpha (copy 2)".
TEST_P(ProjVers, CopyNamesAreFreeWithinTheKind)
{
    const qint64 first = CopyOwnerWithPositions(&w.DB(), *GetParam(), v.alpha);
    const qint64 second = CopyOwnerWithPositions(&w.DB(), *GetParam(), v.alpha);
    const qint64 third = CopyOwnerWithPositions(&w.DB(), *GetParam(), first);
    const auto name = [this](qint64 id) { return WorkshopValue(w.DB(), "SELECT Bezeichnung FROM projekt WHERE ID=?", {id}).toString(); };
    // The other kind's "Alpha (copy)" takes no name away.
    EXPECT_EQ(name(first), QStringLiteral("Alpha (copy)"));
    EXPECT_EQ(name(second), QStringLiteral("Alpha (copy 1)"));
    EXPECT_EQ(name(third), QStringLiteral("Alpha (copy 2)"));
    EXPECT_EQ(VersCount(w.DB(), "SELECT COUNT(*) FROM projekt WHERE Typ=? AND ID IN (?, ?, ?)", {GetParam()->Typ, first, second, third}), 3);
}

// The copy hangs under the same parent (ID_ID) as its source but starts without any version:
// neither the owner nor its positions carry a stamp or a link to a stored state, although r4 is
// frozen in the source.
TEST_P(ProjVers, ACopyTakesTheCurrentPositionsWithTheirOwnPictures)
{
    const qint64 fotos = VersCount(w.DB(), "SELECT COUNT(*) FROM foto");
    const qint64 copy = CopyOwnerWithPositions(&w.DB(), *GetParam(), x.b);
    ASSERT_GT(copy, 0);
    const auto row = w.Rows("SELECT ID_ID, ID_ID_Version, ProjektVersion_ID FROM projekt WHERE ID=?", {copy}).first();
    EXPECT_EQ(row[0].toLongLong(), x.a);
    EXPECT_TRUE(row[1].isNull());
    EXPECT_TRUE(row[2].isNull());
    // r1, r2 and r4; the deleted r3 and the version copies c2, c3 stay behind.
    EXPECT_EQ(VersCount(w.DB(), "SELECT COUNT(*) FROM projektpos WHERE Projekt_ID=?", {copy}), 3);
    EXPECT_EQ(VersCount(w.DB(), "SELECT COUNT(*) FROM projektpos WHERE Projekt_ID=? AND (ProjektVersion_ID IS NOT NULL"
                            " OR ID_ID_Version IS NOT NULL OR Geloescht=1)", {copy}), 0);
    // Of the copied positions R4 brings a picture. It must point to a new foto row, and the total
    // growing by exactly one shows that no other picture was duplicated.
    const qint64 r4Copy = VersCount(w.DB(), "SELECT Foto_ID FROM projektpos WHERE Projekt_ID=? AND Bezeichnung='R4'", {copy});
    EXPECT_GT(r4Copy, 0);
    EXPECT_NE(r4Copy, x.r4Foto);
    EXPECT_EQ(VersCount(w.DB(), "SELECT COUNT(*) FROM foto"), fotos + 1);
    // A stored version row is not copied.
    EXPECT_EQ(CopyOwnerWithPositions(&w.DB(), *GetParam(), x.cCopy), 0);
}

// An error at R4 must also remove the new owner and any positions already copied.
TEST_P(ProjVers, ACopyIsAllOrNothing)
{
    const qint64 rows = VersCount(w.DB(), "SELECT COUNT(*) FROM projekt");
    Trigger(w.DB(), "CREATE TRIGGER no_pos BEFORE INSERT ON projektpos WHEN NEW.Bezeichnung='R4' BEGIN SELECT RAISE(ABORT, 'no'); END");
    EXPECT_ANY_THROW(CopyOwnerWithPositions(&w.DB(), *GetParam(), x.b));
    EXPECT_EQ(VersCount(w.DB(), "SELECT COUNT(*) FROM projekt"), rows);
    // R1 and R2 are looked for outside the source owner, where they could exist just as leftovers
    // of the aborted copy.
    EXPECT_EQ(VersCount(w.DB(), "SELECT COUNT(*) FROM projektpos WHERE Bezeichnung IN ('R1', 'R2') AND Projekt_ID<>?", {x.b}), 0);
}

// An offer's copy keeps the links of its positions to their projects or devices and the computed
// sums, but gets its own picture rows. A position without a picture stays without one.
TEST_P(ProjVers, ACostOfferCopyTakesEveryPosition)
{
    const qint64 fotos = VersCount(w.DB(), "SELECT COUNT(*) FROM foto");
    const qint64 copy = CopyCostWithPositions(&w.DB(), v.offer);
    ASSERT_GT(copy, 0);
    // "angebot (copy)" is taken in any letter case.
    EXPECT_EQ(WorkshopValue(w.DB(), "SELECT Bezeichnung FROM kosten WHERE ID=?", {copy}).toString(), QStringLiteral("Angebot (copy 1)"));
    const auto pos = w.Rows("SELECT Bezeichnung, Projekt_ID, VPSum, Foto_ID FROM kostenpos WHERE Kosten_ID=? ORDER BY Nr", {copy});
    ASSERT_EQ(pos.size(), 2);
    EXPECT_EQ(pos[0][0].toString(), QStringLiteral("Gehäuse"));
    EXPECT_EQ(pos[0][1].toLongLong(), v.alpha);
    EXPECT_DOUBLE_EQ(pos[0][2].toDouble(), 18.0);  // 2 x 10 less 10 %
    EXPECT_DOUBLE_EQ(pos[1][2].toDouble(), 15.0);
    EXPECT_GT(pos[0][3].toLongLong(), 0);
    EXPECT_NE(pos[0][3].toLongLong(), v.offerPosFoto);
    EXPECT_TRUE(pos[1][3].isNull());
    EXPECT_EQ(VersCount(w.DB(), "SELECT COUNT(*) FROM foto"), fotos + 1);
    // A trailing " (copy)" stays in the offer's name.
    const qint64 again = CopyCostWithPositions(&w.DB(), v.offerCopy);
    EXPECT_EQ(WorkshopValue(w.DB(), "SELECT Bezeichnung FROM kosten WHERE ID=?", {again}).toString(),
              QStringLiteral("angebot (copy) (copy)"));
}

// The second position loses its name while the first remains valid, so the copy fails part of the
// way through. The offer, its first position and the copied picture must all disappear again.
TEST_P(ProjVers, ACostPositionWithoutNameStopsTheWholeCopy)
{
    QSqlQuery(w.DB().Handle()).exec(QStringLiteral("UPDATE kostenpos SET Bezeichnung='' WHERE ID=%1").arg(v.offerPos2));
    const qint64 offers = VersCount(w.DB(), "SELECT COUNT(*) FROM kosten"), fotos = VersCount(w.DB(), "SELECT COUNT(*) FROM foto");
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Bitte Bezeichnung eingeben!"), mrOK);
        EXPECT_THROW(CopyCostWithPositions(&w.DB(), v.offer), EAbort);
    }
    EXPECT_EQ(VersCount(w.DB(), "SELECT COUNT(*) FROM kosten"), offers);
    EXPECT_EQ(VersCount(w.DB(), "SELECT COUNT(*) FROM kostenpos"), 2);
    EXPECT_EQ(VersCount(w.DB(), "SELECT COUNT(*) FROM foto"), fotos);
}

// The return value counts changed rows. Rows that already have the status don't count, and the
// statuses 5, 6 and 7 are left alone by this command.
TEST_P(ProjVers, SetPPosStatusChangesOnlyTheUsedRowsShown)
{
    e.Show(x.a);
    EXPECT_EQ(SetPPosStatus(&e.pos, 5), 0);  // not a bulk status
    EXPECT_EQ(SetPPosStatus(&e.pos, 3), 3);  // s1, s5, s6; s7 is 3 already
    const auto st = [this](qint64 id) { return WorkshopValue(w.DB(), "SELECT Status FROM projektpos WHERE ID=?", {id}).toInt(); };
    for (qint64 id : {x.s1, x.s5, x.s6, x.s7}) EXPECT_EQ(st(id), 3) << id;
    EXPECT_EQ(st(x.s2), 5);
    EXPECT_EQ(st(x.s3), 6);
    EXPECT_EQ(st(x.s4), 7);
    // From a position of status 5, "Alle" takes the rows of 5 along; 6 and 7 stay.
    ASSERT_TRUE(e.pos.q->Locate(QStringLiteral("ID"), x.s2));
    // The 5 are s1, s5, s6 and s7, which stood at 3, plus s2, taken along because the current
    // position has status 5. Hence the Locate before the call.
    EXPECT_EQ(SetAllPosStatus(&e.pos, 4), 5);
    EXPECT_EQ(st(x.s2), 4);
    EXPECT_EQ(st(x.s3), 6);
    EXPECT_EQ(st(x.s4), 7);
}

// Stored copies hold what a version looked like, so a bulk command issued while an old version is
// on screen must change nothing, not even in the live rows behind it.
TEST_P(ProjVers, BulkStatusNeverTouchesVersionCopiesOrDeletedRows)
{
    // The old version shows the stored copies c2 and c3.
    e.Show(x.b, int(x.v1));
    EXPECT_EQ(SetAllPosStatus(&e.pos, 2), 0);
    EXPECT_EQ(VersCount(w.DB(), "SELECT COUNT(*) FROM projektpos WHERE Projekt_ID=? AND Status=2", {x.b}), 0);
    e.Show(x.b);
    EXPECT_EQ(SetAllPosStatus(&e.pos, 2), 3);  // r1, r2, r4; the deleted r3 stays
    EXPECT_EQ(Ids(w.DB(), "SELECT ID FROM projektpos WHERE Projekt_ID=? AND Status=2", {x.b}), (IdSet{x.r1, x.r2, x.r4}));
    EXPECT_EQ(VersCount(w.DB(), "SELECT COUNT(*) FROM projektpos WHERE ID_ID_Version=?", {x.r4}), 0);  // a status needs no copy
    // Unlike an edit of the quantity, a status change leaves r4 in its version: the stamp stays
    // and no frozen copy is made.
    EXPECT_EQ(Stamped(x.r4), x.v2);
}

// Here the two twins differ: the same call changes nothing for a device and one position for a
// project.
TEST_P(ProjVers, BulkStatusOnAFrozenOwner)
{
    QSqlQuery(w.DB().Handle()).exec(QStringLiteral("UPDATE projekt SET ProjektVersion_ID=%1 WHERE ID=%2").arg(x.v2).arg(x.b));
    e.Show(x.b, int(x.v2));
    // A frozen device's positions keep their status; of a frozen project's
    // valid records (c2, c3, r4) only r4 is no stored copy.
    EXPECT_EQ(SetAllPosStatus(&e.pos, 4), Device() ? 0 : 1);
    EXPECT_EQ(Ids(w.DB(), "SELECT ID FROM projektpos WHERE Projekt_ID=? AND Status=4", {x.b}), Device() ? IdSet{} : IdSet{x.r4});
    // The six are r1 to r4 with the deleted r3, plus the stored copies c2 and c3.
    EXPECT_EQ(VersCount(w.DB(), "SELECT COUNT(*) FROM projektpos WHERE Projekt_ID=?", {x.b}), 6);  // no copies
}

// Editing a position that belongs to a version first saves its frozen state as a copy and then
// frees the live row. Copy and write belong together: a copy without the write would give the
// version the same position twice.
TEST_P(ProjVers, TheVersionCopyLandsOnlyWithItsWrite)
{
    e.Show(x.b);
    ASSERT_TRUE(e.pos.q->Locate(QStringLiteral("ID"), x.r4));
    e.pos.q->Edit();
    e.pos.q->FieldByName(QStringLiteral("Menge"))->SetAsInteger(7);
    // The trigger is tied to r4's ID and to Menge, so inserting the copy is allowed and the write
    // after it fails.
    Trigger(w.DB(), QStringLiteral("CREATE TRIGGER no_write BEFORE UPDATE OF Menge ON projektpos WHEN OLD.ID=%1"
                                   " BEGIN SELECT RAISE(ABORT, 'no'); END").arg(x.r4));
    EXPECT_ANY_THROW(e.pos.q->Post());
    EXPECT_EQ(VersCount(w.DB(), "SELECT COUNT(*) FROM projektpos WHERE ID_ID_Version=?", {x.r4}), 0);
    EXPECT_EQ(Stamped(x.r4), x.v2);
    // Once the write goes through, exactly one copy keeps the frozen state.
    Trigger(w.DB(), "DROP TRIGGER no_write");
    // The failed Post leaves the dataset in edit mode with the 7 still in its field, so the second
    // Post repeats the same change without typing it again.
    ASSERT_TRUE(e.pos.q->IsEditing());
    e.pos.q->Post();
    const auto copies = w.Rows("SELECT ProjektVersion_ID, Menge FROM projektpos WHERE ID_ID_Version=?", {x.r4});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies[0][0].toLongLong(), x.v2);
    // The copy holds the quantity from before the edit, 2, under the old stamp; the live row has
    // the new 7 and no stamp.
    EXPECT_EQ(copies[0][1].toInt(), 2);
    EXPECT_EQ(Stamped(x.r4), 0);
    EXPECT_EQ(VersCount(w.DB(), "SELECT Menge FROM projektpos WHERE ID=?", {x.r4}), 7);
}

INSTANTIATE_TEST_SUITE_P(Twins, ProjVers, ::testing::ValuesIn(VersTwins), VersTwinName);

// ---- the same transactions and lists on the servers ---------------------------

struct VersServerTwin {
    const char* name;
    // A function instead of finished parameters: the server's settings are fetched when the test
    // runs, not while the tests are being registered.
    ServerParams (*params)();
    const TProjTwin* twin;
};
// GoogleTest finds this by argument lookup and prints the name in messages instead of the raw
// bytes of the struct.
void PrintTo(const VersServerTwin& s, std::ostream* os) { *os << s.name; }

class ProjVersServer : public ::testing::TestWithParam<VersServerTwin> {};

// One pass through create, unlock, copy and bulk status in a single test, so a server needs one
// workshop per twin. The steps build on each other: the copy of Alpha, for instance, is taken
// after the unlock.
TEST_P(ProjVersServer, VersionsAndCopiesOnTheServer)
{
    TServerWorkshop s(GetParam().params(), "versions");
    const TProjTwin& twin = *GetParam().twin;
    const TWorkshopProjIds x = AddWorkshopProjects(s.DB(), twin);
    const TWorkshopVersIds v = AddWorkshopVersions(s.DB(), twin);
    VersEngine e(s.DB(), twin);
    e.Show(v.alpha);
    e.list.VersDoOpen();
    EXPECT_TRUE(e.list.qVers->Locate(QStringLiteral("ID"), 0));  // "<aktuell>" by the union
    const qint64 id = CreateOwnerVersion(&e.list, Input(QStringLiteral("1.0.10")));
    ASSERT_GT(id, 0);
    EXPECT_EQ(VersCount(s.DB(), "SELECT COUNT(*) FROM projektpos WHERE ProjektVersion_ID=?", {id}), 5);
    e.list.VersDoOpen();
    EXPECT_FALSE(e.list.qVers->Locate(QStringLiteral("ID"), 0));
    ASSERT_GT(UnlockOwnerVersion(&e.list), 0);
    EXPECT_EQ(VersCount(s.DB(), "SELECT COUNT(*) FROM projekt WHERE ID_ID_Version=? AND ProjektVersion_ID=?", {v.alpha, id}), 1);
    const qint64 copy = CopyOwnerWithPositions(&s.DB(), twin, v.alpha);
    EXPECT_EQ(WorkshopValue(s.DB(), "SELECT Bezeichnung FROM projekt WHERE ID=?", {copy}).toString(), QStringLiteral("Alpha (copy)"));
    // Five positions stamped by the new version plus the two of 1.0.9: a stamp doesn't keep a live
    // position out of a copy.
    EXPECT_EQ(VersCount(s.DB(), "SELECT COUNT(*) FROM projektpos WHERE Projekt_ID=?", {copy}), 7);
    const qint64 offer = CopyCostWithPositions(&s.DB(), v.offer);
    EXPECT_EQ(WorkshopValue(s.DB(), "SELECT Bezeichnung FROM kosten WHERE ID=?", {offer}).toString(), QStringLiteral("Angebot (copy 1)"));
    EXPECT_EQ(VersCount(s.DB(), "SELECT COUNT(*) FROM kostenpos WHERE Kosten_ID=?", {offer}), 2);
    e.Show(x.a);
    EXPECT_EQ(SetPPosStatus(&e.pos, 3), 3);
    // s2, s3 and s4 keep their statuses 5, 6 and 7 here too.
    EXPECT_EQ(VersCount(s.DB(), "SELECT COUNT(*) FROM projektpos WHERE Projekt_ID=? AND Status IN (5, 6, 7)", {x.a}), 3);
}

INSTANTIATE_TEST_SUITE_P(Servers, ProjVersServer,
                         ::testing::Values(VersServerTwin{"MariaDBProjects", &MariaDBParams, &ProjectTwin()},
                                           VersServerTwin{"MariaDBDevices", &MariaDBParams, &DeviceTwin()},
                                           VersServerTwin{"PostgreSQLProjects", &PostgresParams, &ProjectTwin()},
                                           VersServerTwin{"PostgreSQLDevices", &PostgresParams, &DeviceTwin()},
                                           VersServerTwin{"FirebirdProjects", &FirebirdParams, &ProjectTwin()},
                                           VersServerTwin{"FirebirdDevices", &FirebirdParams, &DeviceTwin()}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

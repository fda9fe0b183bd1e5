// Project and device records through the one engine both pages use: the
// version condition, version copies, deletes, filters and sums, the tree and
// its drops, moves between the kinds. Every test runs for both twins; the SQL
// that differs per kind also runs on MariaDB and PostgreSQL.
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

#include <QCoreApplication>
#include <QSet>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

using IdSet = QSet<qint64>;

// The shared database code reaches the connection through the program context.
struct ContextGuard {
    // Both old connections are copied in the initialiser list, before the body overwrites them, so
    // the destructor can put them back. Guards may therefore nest, as long as the inner one is
    // destroyed first.
    TZConnection *db, *def;
    explicit ContextGuard(TZConnection& c) : db(AppContext().DB), def(DefaultConnection())
    {
        AppContext().DB = &c;
        SetDefaultConnection(&c);
    }
    ~ContextGuard()
    {
        AppContext().DB = db;
        SetDefaultConnection(def);
    }
};

// The member order carries meaning: guard comes first, so the program context already points at
// the test database while list and pos are built, and it is restored after both are gone. pos is
// handed a pointer to list, so list must stand before it.
struct Engine {
    ContextGuard guard;
    TProjList list;
    TPosList pos;
    Engine(TZConnection& db, const TProjTwin& twin) : guard(db), list(twin, &db), pos(twin, &list) {}
    // Opens the project list, goes to the owner and then opens its positions in the wanted state.
    // A failed ASSERT leaves just this helper, so the calling test carries on with whatever is
    // open.
    void Show(qint64 owner, int version = 0)
    {
        // The owner is looked up by the ID of its live row. With a version set, the list can carry
        // a stored row with another ID in its place, and Locate would miss it.
        list.Version = 0;
        list.DoOpen(0);
        ASSERT_TRUE(list.q->Locate(QStringLiteral("ID"), owner));
        list.Version = version;  // the version shown on the positions page
        pos.DoOpen();
    }
    // Collects the IDs by walking the dataset, which leaves the cursor at the end; call Goto
    // before editing a row. Being a set, the result doesn't show whether a row was listed twice.
    IdSet Listed()
    {
        IdSet s;
        for (pos.q->First(); !pos.q->Eof(); pos.q->Next()) s.insert(pos.q->FieldByName(QStringLiteral("ID"))->AsLargeInt());
        return s;
    }
    bool Goto(qint64 id) { return pos.q->Locate(QStringLiteral("ID"), id); }
};

// Also used to read single columns such as Status or Typ. NULL becomes 0 here, so tests that must
// tell the two apart use WorkshopValue and isNull instead.
qint64 Count(TZConnection& db, const QString& sql, const QVariantList& v = {}) { return WorkshopValue(db, sql, v).toLongLong(); }

const TProjTwin* Twins[] = {&ProjectTwin(), &DeviceTwin()};

// The result becomes part of the test's name, so it has to differ for each parameter and consist
// of letters, digits or underscores.
std::string TwinName(const ::testing::TestParamInfo<const TProjTwin*>& info)
{
    return info.param->Typ == 1 ? "Devices" : "Projects";
}

// The members are built from top to bottom: the database, the records in it, then the engine on
// both. Destruction runs backwards, so the engine gives the context back while its connection
// still exists.
class ProjRecords : public ::testing::TestWithParam<const TProjTwin*> {
protected:
    TWorkshop w;
    TWorkshopProjIds x = AddWorkshopProjects(w.DB(), *GetParam());
    Engine e{w.DB(), *GetParam()};
};

// R4 is expected in the current state and in v2 alike. Its root row carries v2 itself while
// nothing has changed since, so one row serves both and no copy is needed.
TEST_P(ProjRecords, EachVersionListsExactlyItsValidRecords)
{
    const struct {
        int version;
        IdSet ids;
    } cases[] = {{0, {x.r1, x.r2, x.r4}}, {int(x.v1), {x.c2, x.c3}}, {int(x.v2), {x.c2, x.c3, x.r4}}};
    for (const auto& c : cases) {
        // The same engine is opened again for each case, so a condition left over from the version
        // before would show up as a wrong set.
        e.Show(x.b, c.version);
        EXPECT_EQ(e.Listed(), c.ids) << "version " << c.version;
    }
    // Without positions there is no condition at all.
    e.Show(x.c);
    EXPECT_EQ(e.pos.Model.GetSQL(0, QStringLiteral("p.")), QString());
    EXPECT_TRUE(e.Listed().isEmpty());
}

// R4 belongs to v2 when each case starts. Quantity and description are part of the frozen state,
// so changing them must first store a copy; status and price are written into the row as it
// stands.
TEST_P(ProjRecords, OnlyChangesBeyondStatusAndPriceMakeOneVersionCopy)
{
    const struct {
        const char* field;
        QVariant value;
        int copies;
    } cases[] = {{"Menge", 3, 1}, {"Status", 4, 0}, {"EPreis", 1.5, 0}, {"Bezeichnung", "R4 neu", 1}};
    for (const auto& c : cases) {
        // Each case needs its own database, because the first change that makes a copy leaves R4
        // open, and a second change would then have nothing to freeze. The inner engine's guard
        // hands the context back to the fixture's engine at the end of each pass.
        TWorkshop fresh;
        const TWorkshopProjIds y = AddWorkshopProjects(fresh.DB(), *GetParam());
        Engine f(fresh.DB(), *GetParam());
        f.Show(y.b);
        ASSERT_TRUE(f.Goto(y.r4));
        f.pos.q->Edit();
        TField* field = f.pos.q->FieldByName(QLatin1String(c.field));
        // Lifts a write lock the field may have, so that the case tests the rule applied on Post
        // and not the lock on the field.
        field->SetReadOnly(false);
        field->SetValue(c.value);
        f.pos.q->Post();
        SCOPED_TRACE(c.field);
        // ID_ID_Version in a copy holds the ID of the root row it was taken from, so this counts
        // the copies of R4.
        EXPECT_EQ(Count(fresh.DB(), "SELECT COUNT(*) FROM projektpos WHERE ID_ID_Version=?", {y.r4}), c.copies);
        const auto root = fresh.Rows("SELECT ProjektVersion_ID, Menge, Foto_ID FROM projektpos WHERE ID=?", {y.r4}).first();
        if (c.copies == 0) {
            // Without a copy the root must stay tied to v2, or that version would lose the
            // position.
            EXPECT_EQ(root[0].toLongLong(), y.v2);
            continue;
        }
        // The copy keeps the frozen state with a picture set of its own; the root is open again.
        EXPECT_TRUE(root[0].isNull());
        const auto copy =
            fresh.Rows("SELECT ProjektVersion_ID, Menge, Foto_ID, Bezeichnung FROM projektpos WHERE ID_ID_Version=?", {y.r4}).first();
        EXPECT_EQ(copy[0].toLongLong(), y.v2);
        // The copy holds the values from before the edit: in the Menge case the root goes to 3
        // while the copy keeps 2.
        EXPECT_DOUBLE_EQ(copy[1].toDouble(), 2.0);
        EXPECT_EQ(copy[3].toString(), QStringLiteral("R4"));
        EXPECT_GT(copy[2].toLongLong(), 0);
        EXPECT_NE(copy[2].toLongLong(), y.r4Foto);
        EXPECT_EQ(root[2].toLongLong(), y.r4Foto);
        // The version still shows its state, the current state the change.
        f.Show(y.b, int(y.v2));
        EXPECT_TRUE(f.Listed().contains(
            Count(fresh.DB(), "SELECT ID FROM projektpos WHERE ID_ID_Version=?", {y.r4})));
        f.Show(y.b);
        EXPECT_TRUE(f.Listed().contains(y.r4));
    }
}

TEST_P(ProjRecords, FrozenOwnerTakesOnlyStatusAndPrices)
{
    // Freezes the owner directly in the table, so this has to happen before Show reads the owner
    // row.
    QSqlQuery(w.DB().Handle()).exec(QStringLiteral("UPDATE projekt SET ProjektVersion_ID=%1 WHERE ID=%2").arg(x.v2).arg(x.b));
    e.Show(x.b);
    ASSERT_TRUE(e.Goto(x.r4));
    e.pos.q->Edit();
    e.pos.q->FieldByName(QStringLiteral("Menge"))->SetAsFloat(9);
    EXPECT_THROW(e.pos.q->Post(), EAbort);
    EXPECT_TRUE(e.pos.q->IsEditing());  // the input stays for the user to cancel
    e.pos.q->Cancel();
    e.pos.q->Edit();
    TField* st = e.pos.q->FieldByName(QStringLiteral("Status"));
    st->SetReadOnly(false);
    st->SetAsInteger(3);
    e.pos.q->Post();
    EXPECT_EQ(Count(w.DB(), "SELECT Status FROM projektpos WHERE ID=?", {x.r4}), 3);
    // R4 itself carries v2 as well, yet the status change goes into the same row and leaves no
    // copy behind.
    EXPECT_EQ(Count(w.DB(), "SELECT COUNT(*) FROM projektpos WHERE ID_ID_Version=?", {x.r4}), 0);
    // A frozen owner refuses new positions already on Append, before anything can be typed.
    EXPECT_THROW(e.pos.q->Append(), EAbort);
}

// R4 is part of v2, so deleting it splits it in two: the root stays as a row marked deleted with
// its own picture set, and a copy with a second picture set stands for v2.
TEST_P(ProjRecords, DeletingKeepsPicturesOfBothStatesAndUnlinks)
{
    // A history entry that points at the position; after the delete it must still be there with
    // its link set to NULL.
    const qint64 hist = WorkshopInsert(w.DB(), "historie", {{"Bezeichnung", "Test"}, {"ProjektPos_ID", x.r4}});
    e.Show(x.b);
    ASSERT_TRUE(e.Goto(x.r4));
    {
        TTestResponder r;
        r.ExpectMessage("", mrYes);
        EXPECT_THROW(e.pos.q->Delete(), EAbort);  // the handler did the work
        r.Verify();
    }
    // The root is kept with Geloescht = 1 and no version, and it still owns the picture set it had
    // before.
    const auto root = w.Rows("SELECT Geloescht, ProjektVersion_ID, Foto_ID FROM projektpos WHERE ID=?", {x.r4}).first();
    EXPECT_EQ(root[0].toInt(), 1);
    EXPECT_TRUE(root[1].isNull());
    EXPECT_EQ(root[2].toLongLong(), x.r4Foto);
    EXPECT_EQ(Count(w.DB(), "SELECT COUNT(*) FROM foto WHERE ID=?", {x.r4Foto}), 1);
    const auto copy = w.Rows("SELECT ProjektVersion_ID, Foto_ID FROM projektpos WHERE ID_ID_Version=?", {x.r4}).first();
    EXPECT_EQ(copy[0].toLongLong(), x.v2);
    EXPECT_EQ(Count(w.DB(), "SELECT COUNT(*) FROM foto WHERE ID=?", {copy[1]}), 1);
    // If both rows shared one picture set, removing the pictures of one state would take them from
    // the other.
    EXPECT_NE(copy[1].toLongLong(), x.r4Foto);
    EXPECT_TRUE(WorkshopValue(w.DB(), "SELECT ProjektPos_ID FROM historie WHERE ID=?", {hist}).isNull());
    QCoreApplication::processEvents();  // the list is rebuilt after the delete call
    EXPECT_FALSE(e.Listed().contains(x.r4));
    // A position that was never part of a version goes for good.
    ASSERT_TRUE(e.Goto(x.r1));
    {
        TTestResponder r;
        r.ExpectMessage("", mrYes);
        EXPECT_THROW(e.pos.q->Delete(), EAbort);
    }
    EXPECT_EQ(Count(w.DB(), "SELECT COUNT(*) FROM projektpos WHERE ID=?", {x.r1}), 0);
}

// One filter setting with the rows it should leave. Both parts are functions because the table is
// built once, while the record IDs are known only after each test has filled its database.
struct FilterCase {
    const char* name;
    std::function<void(TPosFilter&, const TWorkshopProjIds&)> set;
    std::function<IdSet(const TWorkshopProjIds&)> listed;
    bool sideFilter;  // an SMD or side filter, which the device page does not have
};

// Applies one case and checks the list, then adds up the shown rows by hand and compares the
// result with the sums the engine worked out itself. Rows that IsUsedPos rejects stay in the list
// but are left out of the totals.
void ExpectSumsMatchList(Engine& e, const TWorkshopProjIds& x, const FilterCase& c, bool device)
{
    SCOPED_TRACE(c.name);
    // Starts from an empty filter, since a case sets just its own fields and would otherwise be
    // combined with the one before.
    e.pos.Filter = TPosFilter{};
    c.set(e.pos.Filter, x);
    e.pos.Reopen();
    const IdSet all{x.s1, x.s2, x.s3, x.s4, x.s5, x.s6, x.s7};
    // The device page must ignore the SMD and side filters, so all seven rows are expected there
    // even though the filter is set.
    EXPECT_EQ(e.Listed(), device && c.sideFilter ? all : c.listed(x));
    double preis = 0, menge = 0;
    for (e.pos.q->First(); !e.pos.q->Eof(); e.pos.q->Next())
        if (IsUsedPos(e.pos.q->FieldByName(QStringLiteral("Status"))->Value(), e.pos.q->FieldByName(QStringLiteral("Geloescht"))->Value())) {
            preis += e.pos.q->FieldByName(QStringLiteral("GPreis"))->AsFloat();
            menge += e.pos.q->FieldByName(QStringLiteral("Menge"))->AsFloat();
        }
    EXPECT_DOUBLE_EQ(e.pos.Sums.Preis, preis);
    EXPECT_DOUBLE_EQ(e.pos.Sums.Menge, menge);
}

const std::vector<FilterCase>& FilterCases()
{
    // The variant cases guard against pattern matching. As a LIKE pattern, A_ would also match AB,
    // yet only S7 is expected; likewise 50% must match the text with its percent sign and not all
    // that begins with 50.
    static const std::vector<FilterCase> cases{
        {"no filter", [](TPosFilter&, auto&) {}, [](auto& x) { return IdSet{x.s1, x.s2, x.s3, x.s4, x.s5, x.s6, x.s7}; }, false},
        {"status 1 and 2", [](TPosFilter& f, auto&) { f.StatusOn = true; f.Statuses = {1, 2}; },
         [](auto& x) { return IdSet{x.s1, x.s6}; }, false},
        {"status 5 listed, not counted", [](TPosFilter& f, auto&) { f.StatusOn = true; f.Statuses = {5}; },
         [](auto& x) { return IdSet{x.s2}; }, false},
        {"status 0 takes NULL", [](TPosFilter& f, auto&) { f.StatusOn = true; f.Statuses = {0}; },
         [](auto& x) { return IdSet{x.s5}; }, false},
        {"variant A, not AB nor A_", [](TPosFilter& f, auto&) { f.Variants = {"A"}; }, [](auto& x) { return IdSet{x.s1, x.s2}; }, false},
        {"variants B or A", [](TPosFilter& f, auto&) { f.Variants = {"B", "A"}; },
         [](auto& x) { return IdSet{x.s1, x.s2, x.s3}; }, false},
        {"no variant", [](TPosFilter& f, auto&) { f.Variants = {""}; }, [](auto& x) { return IdSet{x.s4}; }, false},
        {"percent taken literally", [](TPosFilter& f, auto&) { f.Variants = {"50%"}; }, [](auto& x) { return IdSet{x.s6}; }, false},
        {"underscore taken literally", [](TPosFilter& f, auto&) { f.Variants = {"A_"}; }, [](auto& x) { return IdSet{x.s7}; }, false},
        {"related variants that allow it",
         [](TPosFilter& f, auto& x) { f.RelatedOn = true; f.RelatedVariant = x.varPT1; },
         [](auto& x) { return IdSet{x.s1, x.s6}; }, false},
        {"SMD parts", [](TPosFilter& f, auto&) { f.SmdOn = true; f.Smd = true; }, [](auto& x) { return IdSet{x.s1, x.s3, x.s5, x.s7}; },
         true},
        {"bottom side", [](TPosFilter& f, auto&) { f.TopOn = true; f.Top = false; }, [](auto& x) { return IdSet{x.s3, x.s4}; }, true},
    };
    return cases;
}

TEST_P(ProjRecords, SumsMatchTheListedRowsForEachFilter)
{
    e.Show(x.a);
    for (const FilterCase& c : FilterCases()) ExpectSumsMatchList(e, x, c, GetParam()->Typ == 1);
    // Unfiltered: statuses 5, 6 and 7 are listed but do not count.
    e.pos.Filter = TPosFilter{};
    e.pos.Reopen();
    // ExpectSumsMatchList relies on IsUsedPos, so a mistake in that rule could go unnoticed there.
    // These fixed totals don't depend on it.
    EXPECT_DOUBLE_EQ(e.pos.Sums.Preis, 19.0);
    EXPECT_DOUBLE_EQ(e.pos.Sums.Menge, 19.0);
}

// Reopen writes the chosen variants to the owner row, joined with a bar, and DoOpen reads them
// back. The stored text thus has to split into the same list again.
TEST_P(ProjRecords, ChosenVariantsAreKeptInTheOwnerRow)
{
    e.Show(x.a);
    EXPECT_EQ(e.pos.VariantNames, (QStringList{"", "50%", "A", "A_", "AB", "B"}));
    e.pos.Filter.Variants = {"", "A"};
    e.pos.Reopen();
    EXPECT_EQ(WorkshopValue(w.DB(), "SELECT Variante FROM projekt WHERE ID=?", {x.a}).toString(), QStringLiteral("|A"));
    // The next opening applies them again.
    e.pos.Filter = TPosFilter{};
    e.pos.DoOpen();
    EXPECT_EQ(e.pos.Filter.Variants, (QStringList{"", "A"}));
    EXPECT_EQ(e.Listed(), (IdSet{x.s1, x.s2, x.s4}));
}

// Searches the whole subtree but leaves out n itself, so a node doesn't count as lying below
// itself.
bool Below(const TProjNode* n, qint64 id)
{
    for (const auto& c : n->Children)
        if (c->ID == id || Below(c.get(), id)) return true;
    return false;
}
// Depth-first search that includes n and gives a null pointer if the ID is absent. The node
// belongs to the tree, so the result is valid only while the tree lives.
const TProjNode* Find(const TProjNode* n, qint64 id)
{
    if (n->ID == id) return n;
    for (const auto& c : n->Children)
        if (const TProjNode* f = Find(c.get(), id)) return f;
    return nullptr;
}

// The records form the chain A, B, C. The first part checks the rule for allowed drops on the
// loaded tree, the second the actual change in the database.
TEST_P(ProjRecords, TreeAndDrops)
{
    auto tree = LoadProjTree(&w.DB(), *GetParam());
    const TProjNode* a = Find(tree.get(), x.a);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->Children.size(), 1u);  // the other kind's row under A is not in this tree
    EXPECT_EQ(a->Children[0]->ID, x.b);
    ASSERT_EQ(a->Children[0]->Children.size(), 1u);  // C, never its stored version row
    EXPECT_EQ(a->Children[0]->Children[0]->ID, x.c);
    EXPECT_EQ(Find(tree.get(), x.cCopy), nullptr);
    // Tells CanDropProject whether one project lies somewhere below another; an unknown upper ID
    // gives false.
    auto above = [&](qint64 up, qint64 down) {
        const TProjNode* n = Find(tree.get(), up);
        return n && Below(n, down);
    };
    // A dropped on C would hang the chain below its own end and cut it off from the top level, so
    // the whole line of parents has to be checked, not just the direct one.
    EXPECT_FALSE(CanDropProject(x.a, x.c, above));
    EXPECT_FALSE(CanDropProject(x.c, x.c, above));
    EXPECT_TRUE(CanDropProject(x.c, 0, above));
    EXPECT_TRUE(CanDropProject(x.c, x.a, above));
    // C to the top level.
    e.list.DoOpen(0);
    ASSERT_TRUE(e.list.q->Locate(QStringLiteral("ID"), x.c));
    // Drop moves the list's current row, which is why Locate comes first. The target 0 means the
    // top level and is stored as NULL in ID_ID.
    EXPECT_TRUE(e.list.Drop(0));
    EXPECT_TRUE(WorkshopValue(w.DB(), "SELECT ID_ID FROM projekt WHERE ID=?", {x.c}).isNull());
    // A frozen row is never re-parented, not even directly.
    QSqlQuery(w.DB().Handle()).exec(QStringLiteral("UPDATE projekt SET ProjektVersion_ID=%1 WHERE ID=%2").arg(x.v1).arg(x.b));
    // The row was frozen by plain SQL, so the list is opened again before Drop is tried on it.
    e.list.DoOpen(0);
    ASSERT_TRUE(e.list.q->Locate(QStringLiteral("ID"), x.b));
    EXPECT_FALSE(e.list.Drop(0));
    EXPECT_EQ(Count(w.DB(), "SELECT ID_ID FROM projekt WHERE ID=?", {x.b}), x.a);
}

// Covers two things that treat a project and what hangs on it as a unit: the list limited to a
// subtree, and the change of kind, which must take sub-projects and their stored version rows
// along.
TEST_P(ProjRecords, SubtreeListAndMoveToTheOtherKind)
{
    e.list.DoOpen(x.b);
    IdSet rows;
    for (e.list.q->First(); !e.list.q->Eof(); e.list.q->Next()) rows.insert(e.list.ID());
    EXPECT_EQ(rows, (IdSet{x.b, x.c}));
    // With version v1 shown for C, its stored row replaces the live one.
    ASSERT_TRUE(e.list.q->Locate(QStringLiteral("ID"), x.c));
    e.list.Version = int(x.v1);
    e.list.DoOpen(x.b);
    // Read straight after opening, without a new Locate: the list must come back on the same
    // project. The ID field now names the stored row, while ID() still gives the live project that
    // positions and links belong to.
    EXPECT_EQ(e.list.q->FieldByName(QStringLiteral("ID"))->AsLargeInt(), x.cCopy);
    EXPECT_EQ(e.list.ID(), x.c);

    const TProjTwin& other = GetParam()->Typ == 1 ? ProjectTwin() : DeviceTwin();
    MoveProjectKind(&w.DB(), x.b, other.Typ);
    // Had the stored row of C kept the old kind, the project and its version would end up on
    // different pages.
    for (qint64 id : {x.b, x.c, x.cCopy}) EXPECT_EQ(Count(w.DB(), "SELECT Typ FROM projekt WHERE ID=?", {id}), other.Typ) << id;
    auto tree = LoadProjTree(&w.DB(), other);
    const TProjNode* b = Find(tree.get(), x.b);
    ASSERT_NE(b, nullptr);  // top level in the other tree, with its sub-project
    // Find would accept B at any depth, so this looks just among the direct children of the root.
    EXPECT_EQ(tree->Children.end() != std::find_if(tree->Children.begin(), tree->Children.end(),
                                                  [&](const auto& n) { return n->ID == x.b; }),
              true);
    EXPECT_NE(Find(b, x.c), nullptr);
}

// Makes a delete fail partway, then lets one succeed, then has one refused because of single
// devices.
TEST_P(ProjRecords, DeleteCascadeIsAllOrNothing)
{
    e.list.DoOpen(0);
    ASSERT_TRUE(e.list.q->Locate(QStringLiteral("ID"), x.b));
    // In SQLite, RAISE(ABORT) undoes only the failing statement. Rows deleted by earlier
    // statements of the cascade come back only if the whole transaction is rolled back, which the
    // two counts below check.
    QSqlQuery(w.DB().Handle())
        .exec(QStringLiteral("CREATE TRIGGER keep_versions BEFORE DELETE ON projektversion BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    {
        TTestResponder r;
        r.ExpectMessage("", mrYes);
        EXPECT_ANY_THROW(e.list.q->Delete());
    }
    // The count has no version condition, so the six rows include positions that the current state
    // doesn't list.
    EXPECT_EQ(Count(w.DB(), "SELECT COUNT(*) FROM projektpos WHERE Projekt_ID=?", {x.b}), 6);
    EXPECT_EQ(Count(w.DB(), "SELECT COUNT(*) FROM projekt WHERE ID=?", {x.b}), 1);
    QSqlQuery(w.DB().Handle()).exec(QStringLiteral("DROP TRIGGER keep_versions"));
    e.list.DoOpen(0);
    ASSERT_TRUE(e.list.q->Locate(QStringLiteral("ID"), x.c));
    {
        TTestResponder r;
        r.ExpectMessage("", mrYes);
        // Unlike the delete of a position, this one returns normally when it succeeds, so an
        // EAbort here would fail the test.
        e.list.q->Delete();
    }
    EXPECT_EQ(Count(w.DB(), "SELECT COUNT(*) FROM projekt WHERE ID IN (?, ?)", {x.c, x.cCopy}), 0);
    // Single devices keep their project.
    WorkshopInsert(w.DB(), "projekteinzel", {{"Projekt_ID", x.a}, {"Bezeichnung", "SN 1"}});
    ASSERT_TRUE(e.list.q->Locate(QStringLiteral("ID"), x.a));
    {
        TTestResponder r;
        r.ExpectMessage("Einzelgeräte", mrOK);
        // The message offers no choice: with a single device recorded for A, the delete stops and
        // the project row stays.
        EXPECT_THROW(e.list.q->Delete(), EAbort);
    }
    EXPECT_EQ(Count(w.DB(), "SELECT COUNT(*) FROM projekt WHERE ID=?", {x.a}), 1);
}

// USER can be set by whoever starts the program, so the name written into a version has to come
// from the account. The test sets a false USER and expects it to have no effect.
TEST_P(ProjRecords, VersionNamesComeFromTheAccountNotFromUser)
{
    const QByteArray oldUser = qgetenv("USER");
    qputenv("USER", "mallory");
    e.Show(x.b);
    e.list.VersDoOpen();
    TDataSet* v = e.list.qVers.get();
    // The pseudo row of the current state is never written.
    ASSERT_TRUE(v->Locate(QStringLiteral("ID"), 0));
    EXPECT_THROW(WriteUserName(v, QStringLiteral("Bearbeiter")), EAbort);
    ASSERT_TRUE(v->Locate(QStringLiteral("ID"), x.v1));
    EXPECT_TRUE(WriteUserName(v, QStringLiteral("Pruefer")));
    // WriteUserName fills the field but leaves saving to the caller; the check below reads the
    // table and not the dataset.
    v->Post();
    const QString stored = WorkshopValue(w.DB(), "SELECT Pruefer FROM projektversion WHERE ID=?", {x.v1}).toString();
    EXPECT_EQ(stored, OsAccountName());
    EXPECT_NE(stored, QStringLiteral("mallory"));
    v->FieldByName(QStringLiteral("Freigeber"))->SetReadOnly(true);
    // A field locked against writing gives false, while the row of the current state raises
    // EAbort; callers have to expect both.
    EXPECT_FALSE(WriteUserName(v, QStringLiteral("Freigeber")));
    qputenv("USER", oldUser);
}

INSTANTIATE_TEST_SUITE_P(Twins, ProjRecords, ::testing::ValuesIn(Twins), TwinName);

// ---- the dialect SQL on the servers ------------------------------------------

struct Server {
    const char* name;
    // A function and not a value, so the connection settings are asked for when a test runs and
    // not while the tests are being registered.
    ServerParams (*params)();
};
struct ServerTwin {
    Server server;
    const TProjTwin* twin;
};
// GoogleTest uses this to print the parameter. Without it the raw bytes of the struct would
// appear, including pointer values that can change from run to run.
void PrintTo(const ServerTwin& s, std::ostream* os) { *os << s.server.name; }

class ProjRecordsServer : public ::testing::TestWithParam<ServerTwin> {};

// Runs the same version lists and filter cases as the local tests, so a difference in how a server
// treats NULL, wildcards or grouping shows up against the same expected rows.
TEST_P(ProjRecordsServer, ListsGroupAndSumOnTheServer)
{
    TServerWorkshop s(GetParam().server.params(), "projects");
    const TWorkshopProjIds x = AddWorkshopProjects(s.DB(), *GetParam().twin);
    Engine e(s.DB(), *GetParam().twin);
    e.Show(x.b, int(x.v2));
    EXPECT_EQ(e.Listed(), (IdSet{x.c2, x.c3, x.r4}));
    e.Show(x.a);
    for (const FilterCase& c : FilterCases()) ExpectSumsMatchList(e, x, c, GetParam().twin->Typ == 1);
    // The owner list with a quick search and a subtree.
    e.list.SearchOn = true;
    e.list.Search = GetParam().twin->Typ == 1 ? QStringLiteral("gerät b") : QStringLiteral("projekt b");
    e.list.DoOpen(x.a);
    ASSERT_FALSE(e.list.q->IsEmpty());
    EXPECT_EQ(e.list.ID(), x.b);
    EXPECT_EQ(e.list.q->RecordCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ProjRecordsServer,
    ::testing::Values(ServerTwin{{"MariaDBProjects", &MariaDBParams}, &ProjectTwin()},
                      ServerTwin{{"MariaDBDevices", &MariaDBParams}, &DeviceTwin()},
                      ServerTwin{{"PostgreSQLProjects", &PostgresParams}, &ProjectTwin()},
                      ServerTwin{{"PostgreSQLDevices", &PostgresParams}, &DeviceTwin()}),
    [](const auto& info) { return std::string(info.param.server.name); });

}  // namespace

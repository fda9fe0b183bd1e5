// Technical-data field names across the tables: a rename keeps the other
// members byte for byte and in order, keeps the supplier array, runs in one
// transaction, and reads only what each kind needs; collecting the names in use.
#include "settings/uTecDataKeys.h"

#include "db/DBKinds.h"
#include "platform/db/Connection.h"
#include "support/TestServers.h"
#include "support/Workshop.h"

#include <gtest/gtest.h>

namespace {

// Checks renaming and collecting of the member names in the JSON texts of the TecData columns. The
// first test works on single texts, the fixture tests on the tables of a local workshop, and the
// last one repeats a short rename and collect on three database servers. This constant is a
// supplier member whose value is an array. It contains "Spannung [V]" as a value inside, so a
// plain text replacement of that name would damage it.
const QString kSupplier = QStringLiteral("\"$Farnell$\":[{\"Name\":\"Spannung [V]\",\"Value\":\"5 V\"}]");

TEST(TecDataKeys, OneObjectRenamedInPlace)
{
    struct Case {
        const char* name;
        QString in;
        QString from, to;
        QString out;
        // Number of members renamed or removed; 0 goes with an unchanged text.
        int count;
    };
    // A new name of blanks only removes the member. If nothing matches, the input comes back with
    // its own spacing, as in the case with blanks around the colon, and is not written anew. A
    // JSON array is no error either: it is returned as it is with a count of 0.
    const Case cases[] = {
        {"renamed in its place", R"({"Spannung [V]":"5","Strom [A]":"1"})", "Spannung [V]", "Voltage [V]",
         R"({"Voltage [V]":"5","Strom [A]":"1"})", 1},
        {"deleted with a blank name", R"({"a":"1","Spannung [V]":"5","z":"2"})", "Spannung [V]", "  ", R"({"a":"1","z":"2"})", 1},
        {"supplier array kept", QStringLiteral("{\"Strom [A]\":\"1\",") + kSupplier + QStringLiteral("}"), "Strom [A]", "I [A]",
         QStringLiteral("{\"I [A]\":\"1\",") + kSupplier + QStringLiteral("}"), 1},
        {"case must match", R"({"strom":"1"})", "Strom", "I", R"({"strom":"1"})", 0},
        {"absent name: text as stored", R"({ "b" : "2",  "a":"1" })", "x", "y", R"({ "b" : "2",  "a":"1" })", 0},
        {"no object", R"(["Strom"])", "Strom", "I", R"(["Strom"])", 0},
        {"numbers and nesting kept", R"({"n":1.5,"o":{"k":[1,2]},"Strom":"1","t":true})", "Strom", "I",
         R"({"n":1.5,"o":{"k":[1,2]},"I":"1","t":true})", 1},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, which shows that the function sets the count even
        // when it finds nothing.
        int count = -1;
        EXPECT_EQ(RenameTecDataMember(c.in, c.from, c.to, count), c.out) << c.name;
        EXPECT_EQ(count, c.count) << c.name;
    }
    int count = 0;
    // Text cut off in the middle throws, unlike the valid array above, which is only passed over.
    EXPECT_ANY_THROW(RenameTecDataMember(QStringLiteral("{\"Strom\":"), QStringLiteral("Strom"), QStringLiteral("I"), count));
}

// Every test gets a fixture of its own and with it a new workshop, so technical data set in one
// test is not seen in the next.
class TecDataTables : public ::testing::Test {
protected:
    // The table name is joined into the statement because SQL can't bind an identifier; text and
    // ID are bound as parameters.
    void Set(const char* table, qint64 id, const QString& text)
    {
        w.DB().ExecuteDirect(QStringLiteral("UPDATE ") + QLatin1String(table) + QStringLiteral(" SET TecData=? WHERE ID=?"),
                             {text, id});
    }
    QString Get(const char* table, qint64 id)
    {
        return w.Value(QStringLiteral("SELECT TecData FROM ") + QLatin1String(table) + QStringLiteral(" WHERE ID=?"), {id})
            .toString();
    }
    TWorkshop w;
};

TEST_F(TecDataTables, RenameVisitsEveryTableInOneTransaction)
{
    const auto& id = w.Ids();
    Set("bauteilvariante", id.var1N4148SOD80, R"({"Spannung [V]":"100","Strom [A]":"0.2"})");
    Set("bauteilvariante", id.varBC547B, QStringLiteral("{\"Spannung [V]\":\"45\",") + kSupplier + QStringLiteral("}"));
    // This name only begins with the one searched for. It must stay and not be counted, so
    // bauteilvariante reports 2 and not 3.
    Set("bauteilvariante", id.var10k, R"({"Spannung [V]x":"1"})");
    Set("gehause", id.caseSOD80, R"({"Pins":"2","Spannung [V]":"1"})");
    // The second argument is the database kind; the server test passes Kind() in its place.
    const auto changed = RenameTecDataKey(w.DB(), 0, QStringLiteral("Spannung [V]"), QStringLiteral("Voltage [V]"));
    // Only tables with a change are listed, in the order they were visited.
    EXPECT_EQ(changed, (QList<QPair<QString, int>>{{QStringLiteral("bauteilvariante"), 2}, {QStringLiteral("gehause"), 1}}));
    EXPECT_EQ(Get("bauteilvariante", id.var1N4148SOD80), QStringLiteral(R"({"Voltage [V]":"100","Strom [A]":"0.2"})"));
    EXPECT_EQ(Get("bauteilvariante", id.varBC547B), QStringLiteral("{\"Voltage [V]\":\"45\",") + kSupplier + QStringLiteral("}"));
    EXPECT_EQ(Get("bauteilvariante", id.var10k), QStringLiteral(R"({"Spannung [V]x":"1"})"));
    EXPECT_EQ(Get("gehause", id.caseSOD80), QStringLiteral(R"({"Pins":"2","Voltage [V]":"1"})"));

    // Invalid technical data in a later table: nothing of the rename stays.
    Set("adr", id.adrVishay, QStringLiteral("{\"Voltage [V]\": broken"));
    EXPECT_ANY_THROW(RenameTecDataKey(w.DB(), 0, QStringLiteral("Voltage [V]"), QStringLiteral("U [V]")));
    // Had the rename been kept up to the error, this row would now read "U [V]".
    EXPECT_EQ(Get("gehause", id.caseSOD80), QStringLiteral(R"({"Pins":"2","Voltage [V]":"1"})"));
    // The transaction must be closed after the exception too, or later statements would run inside
    // it.
    EXPECT_FALSE(w.DB().InTransaction());
}

TEST_F(TecDataTables, CollectedNamesFirstSpellingWins)
{
    // "A" and "a" count as one name, and "A" is kept because it comes first in the text.
    Set("bauteilvariante", w.Ids().var1N4148SOD80, R"({"b":"1","A":"2","a":"3"})");
    Set("gehause", w.Ids().caseTO92, R"({"Pins":"3","$Mouser$":[]})");
    // Valid JSON without members adds no names and doesn't stop the collecting.
    Set("gehause", w.Ids().caseSOT23, R"(["no object"])");
    // Sorted without regard to case: by character code "Pins" would come before "b". The supplier
    // name is collected like any other, although its value is an array.
    EXPECT_EQ(CollectTecDataKeys(w.DB(), 0), (QStringList{"$Mouser$", "A", "b", "Pins"}));
}

// Holds a function instead of finished parameters, so that they are fetched when the test runs and
// not when it is registered.
struct TecKeysServer {
    const char* name;
    ServerParams (*params)();
};
// GoogleTest finds this by argument lookup, so it has to be in the namespace of the type; a
// failure then shows the server's name and not the bytes of the struct.
void PrintTo(const TecKeysServer& s, std::ostream* os) { *os << s.name; }
class TecDataServer : public ::testing::TestWithParam<TecKeysServer> {};

TEST_P(TecDataServer, RenameAndCollectOnTheServer)
{
    TServerWorkshop s(GetParam().params(), QStringLiteral("tecdata"));
    const auto& id = s.Ids();
    s.DB().ExecuteDirect(QStringLiteral("UPDATE bauteilvariante SET TecData=? WHERE ID=?"),
                         {QStringLiteral(R"({"Spannung [V]":"5","Strom [A]":"1"})"), id.var1N4148SOD80});
    // Doesn't contain the renamed name, so adr must be missing from the result, while its "x"
    // turns up among the collected names.
    s.DB().ExecuteDirect(QStringLiteral("UPDATE adr SET TecData=? WHERE ID=?"), {QStringLiteral(R"({"x":"1"})"), id.adrReichelt});
    EXPECT_EQ(RenameTecDataKey(s.DB(), s.Kind(), QStringLiteral("Spannung [V]"), QStringLiteral("Voltage [V]")),
              (QList<QPair<QString, int>>{{QStringLiteral("bauteilvariante"), 1}}));
    EXPECT_EQ(WorkshopValue(s.DB(), QStringLiteral("SELECT TecData FROM bauteilvariante WHERE ID=?"), {id.var1N4148SOD80}).toString(),
              QStringLiteral(R"({"Voltage [V]":"5","Strom [A]":"1"})"));
    EXPECT_EQ(CollectTecDataKeys(s.DB(), s.Kind()), (QStringList{"Strom [A]", "Voltage [V]", "x"}));
}

// The last argument ends each test's name with that of the server, which may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Servers, TecDataServer,
                         ::testing::Values(TecKeysServer{"MariaDB", MariaDBParams}, TecKeysServer{"PostgreSQL", PostgresParams},
                                           TecKeysServer{"Firebird", FirebirdParams}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

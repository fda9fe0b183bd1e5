// Table translate in bulk: the filter matches user text literally on every
// kind, only language columns reach SQL, the column commands, and the
// exchange of a column with a language file.
#include "settings/uTranslate.h"

#include "db/DBKinds.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "support/Files.h"
#include "support/TestServers.h"
#include "support/Workshop.h"

#include <gtest/gtest.h>

namespace {

// SWTyp is fixed at 1 for these rows. Leaving out en passes an invalid QVariant, so a row can be
// added with no English text.
void Add(TZConnection& db, const QString& name, const QVariant& current, const QVariant& de, const QVariant& en = {})
{
    WorkshopInsert(db, QStringLiteral("translate"),
                   {{"SWTyp", 1}, {"BezName", name}, {"Current", current}, {"DE", de}, {"EN", en}});
}

// The parameter is bound only when its name is given, so the same helper runs plain and filtered
// SELECTs. The names are sorted at the end because the queries need not return rows in the same
// order on each database.
QStringList Names(TZConnection& db, const QString& sql, const QString& param = {}, const QVariant& value = {})
{
    TZReadOnlyQuery q;
    q.Connection = &db;
    q.SQL.SetText(sql);
    if (!param.isEmpty()) q.ParamByName(param)->SetValue(value);
    q.Open();
    QStringList out;
    for (; !q.Eof(); q.Next()) out << q.FieldByName(QStringLiteral("BezName"))->AsString();
    out.sort();
    return out;
}

TEST(TranslateEngine, FilterPatternAndColumns)
{
    // A star from the user becomes %, and one % is appended unless the text already ends in one:
    // "a*c" gives "a%c%", while "a_b*" gives a single % at its end. A % or _ typed by the user
    // gets ! before it, so "50%" becomes "50!%%": a literal percent sign and then the wildcard.
    const std::pair<const char*, const char*> cases[] = {{"abc", "abc%"}, {"a*c", "a%c%"}, {"50%", "50!%%"}, {"", "%"},
                                                         {"a_b*", "a!_b%"}};
    for (const auto& [text, pattern] : cases) EXPECT_EQ(TranslateFilterPattern(QLatin1String(text)), QLatin1String(pattern));
    // The lookup ignores case and returns the table's own spelling.
    EXPECT_EQ(TranslateColumn(QStringLiteral("de_waren")), QStringLiteral("DE_Waren"));
    EXPECT_EQ(TranslateColumnSQL(QStringLiteral("current"), 5), QStringLiteral("\"Current\""));
    // A column name cannot be bound as a parameter, so it has to be checked before it is put into
    // SQL text. BezName and ID are real columns of the table and still throw, because they hold no
    // language text.
    for (const char* bad : {"DE; DROP TABLE translate", "BezName", "ID", "Sprache (DE)"})
        EXPECT_ANY_THROW(TranslateColumn(QLatin1String(bad))) << bad;
}

// A null params stands for the local SQLite workshop. A function pointer is kept so that the
// server parameters are fetched when a test runs and not while the suite is being registered.
struct Server {
    const char* name;
    ServerParams (*params)();
};
// GoogleTest finds this by argument-dependent lookup and prints the name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const Server& s, std::ostream* os) { *os << s.name; }
class TranslateKinds : public ::testing::TestWithParam<Server> {};

TEST_P(TranslateKinds, FilterIsLiteralAndCommandsKeepTheirRows)
{
    // Just one of the two owners is filled, and it must outlive db, which points into it.
    std::unique_ptr<TWorkshop> local;
    std::unique_ptr<TServerWorkshop> server;
    TZConnection* db = nullptr;
    if (GetParam().params) {
        server = std::make_unique<TServerWorkshop>(GetParam().params(), QStringLiteral("translate"));
        db = &server->DB();
    } else {
        local = std::make_unique<TWorkshop>();
        db = &local->DB();
    }
    const int kind = db->Kind();
    const QVariant null;
    // The rows are chosen so that an unescaped wildcard would show: "500 Stück" would match a raw
    // "50%", and "axb" would match a raw "a_b".
    Add(*db, QStringLiteral("a.rabatt"), QStringLiteral("Rabatt"), QStringLiteral("50% Rabatt"), QStringLiteral("50% off"));
    Add(*db, QStringLiteral("a.stueck"), null, QStringLiteral("500 Stück"));
    Add(*db, QStringLiteral("a.unter"), QStringLiteral(""), QStringLiteral("a_b"));
    Add(*db, QStringLiteral("a.x"), QStringLiteral("axb"), QStringLiteral("axb"));

    const QString filter = TranslateFilterSQL(QStringLiteral("DE"), kind, true);
    const auto find = [&](const char* text) {
        return Names(*db, filter, QStringLiteral("Like1"), TranslateFilterPattern(QLatin1String(text)));
    };
    EXPECT_EQ(find("50%"), QStringList{"a.rabatt"}) << "50% searched literally";
    EXPECT_EQ(find("a_b"), QStringList{"a.unter"});
    // The star is the wildcard here, so "50*" finds both "50% Rabatt" and "500 Stück".
    EXPECT_EQ(find("50*"), (QStringList{"a.rabatt", "a.stueck"}));
    EXPECT_EQ(find("").size(), 4);

    // The other three rows drop out for different reasons: a.stueck has a NULL Current, a.unter an
    // empty one, and a.x has the same text in both columns.
    EXPECT_EQ(Names(*db, TranslateDifferenceSQL(QStringLiteral("DE"), kind), QStringLiteral("Bez"), QStringLiteral("")),
              QStringList{"a.rabatt"}) << "Current set and differing";

    // EN of a.rabatt already holds "50% off", so this also shows that the copy overwrites existing
    // text.
    CopyCurrentInto(*db, kind, QStringLiteral("EN"));
    EXPECT_EQ(WorkshopValue(*db, QStringLiteral("SELECT EN FROM translate WHERE BezName='a.rabatt'")).toString(),
              QStringLiteral("Rabatt"));
    EXPECT_TRUE(WorkshopValue(*db, QStringLiteral("SELECT EN FROM translate WHERE BezName='a.stueck'")).isNull())
        << "no Current, no copy";
    CopyIntoCurrent(*db, kind, QStringLiteral("DE"));
    EXPECT_EQ(WorkshopValue(*db, QStringLiteral("SELECT Current FROM translate WHERE BezName='a.stueck'")).toString(),
              QStringLiteral("500 Stück"));
    // Current was filled in a.stueck just before, so there is text to clear; the count demands
    // NULL, and an empty string would fail.
    ClearCurrent(*db, kind);
    EXPECT_EQ(WorkshopValue(*db, QStringLiteral("SELECT COUNT(*) FROM translate WHERE NOT Current IS NULL")).toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TranslateKinds,
                         ::testing::Values(Server{"SQLite", nullptr}, Server{"MariaDB", MariaDBParams},
                                           Server{"PostgreSQL", PostgresParams}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TranslateEngine, LanguageFileExportAndImport)
{
    TWorkshop w;
    TZConnection& db = w.DB();
    const QVariant null;
    Add(db, QStringLiteral("frmA.lb1"), null, QStringLiteral("Strom"), QStringLiteral("Current"));
    // Two rows share this name, one with only EN and one with only DE. The export writes the name
    // once and takes the text that is set, so DE gives "Spannung" from the second row.
    Add(db, QStringLiteral("frmA.lb2"), null, null, QStringLiteral("Voltage"));
    Add(db, QStringLiteral("frmA.lb2"), null, QStringLiteral("Spannung"), null);
    Add(db, QStringLiteral("frmA.alt"), null, QStringLiteral("weg"), null);

    const QString out = w.Dir() + QStringLiteral("/Lang_DE.txt");
    ExportLanguageFile(db, 0, QStringLiteral("DE"), out);
    // The byte order mark is a literal of its own because the f of "frmA" is a hex digit and would
    // be read as part of \xBF. The lines follow the order of insertion, not the alphabet.
    EXPECT_EQ(ReadTestFile(out), QByteArray("\xEF\xBB\xBF") + "frmA.lb1=Strom\nfrmA.lb2=Spannung\nfrmA.alt=weg\n");
    ExportLanguageFile(db, 0, QStringLiteral("EN"), out);
    EXPECT_TRUE(ReadTestFile(out).contains("frmA.alt=\n")) << "NULL as an empty value";

    // Known names in other case are edited and take the file's spelling; a new
    // name whose text another row holds takes that row's other languages.
    const QString in = w.Dir() + QStringLiteral("/Lang_In.txt");
    // Four kinds of line: a new name, a known name in other case, a line with nothing before the
    // equals sign, and one without an equals sign. The final count of rows shows that the last two
    // add nothing.
    WriteTestFile(in, "frmB.neu=Strom\nFRMA.LB1=Strom!\n=ohne Namen\nkein Gleich\n");
    const QStringList old = ImportLanguageFile(db, 0, QStringLiteral("DE"), in);
    // The result lists names in the table that the file does not mention; frmA.lb2 appears once
    // although two rows carry it.
    EXPECT_EQ(old, (QStringList{"frmA.alt", "frmA.lb2"}));
    EXPECT_EQ(w.Value(QStringLiteral("SELECT DE FROM translate WHERE BezName='FRMA.LB1'")).toString(), QStringLiteral("Strom!"));
    EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM translate WHERE LOWER(BezName)='frma.lb1'")).toInt(), 1);
    EXPECT_EQ(w.Value(QStringLiteral("SELECT EN FROM translate WHERE BezName='frmB.neu'")).toString(), QStringLiteral("Current"))
        << "copied from the row whose DE text is Strom";
    // 38 characters are a GUID of 36 with its two braces.
    EXPECT_EQ(w.Value(QStringLiteral("SELECT LENGTH(IDGUID) FROM translate WHERE BezName='frmB.neu'")).toInt(), 38);
    EXPECT_FALSE(db.InTransaction());

    // Five rows exist by now, four from the setup and frmB.neu. Deleting by name removes both
    // frmA.lb2 rows and frmA.alt, which leaves two.
    DeleteTranslateRows(db, old);
    EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM translate")).toInt(), 2);
}

}  // namespace

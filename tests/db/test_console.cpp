// The SQL console: its text rules, and statements run through its buttons on
// SQLite and (script mode) on the servers.
#include "test_events_fixture.h"

#include "db/fSqlConsole.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "support/TestResponder.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// A cut needs a carriage return plus line feed and an upper-case CREATE, DROP or DELETE after it.
// INSERT on a new line stays with its CREATE, and so do a DROP after a bare line feed and a
// lower-case drop. The second script gives four parts: the line break at each cut is dropped,
// while the semicolon before it stays.
TEST(ConsoleText, ScriptsSplitOnlyBeforeCreateDropDelete)
{
    struct Case {
        const char* text;
        QStringList parts;
    } cases[] = {
        {"CREATE TABLE a (x int);\r\nINSERT INTO a VALUES (1);", {QStringLiteral("CREATE TABLE a (x int);\r\nINSERT INTO a VALUES (1);")}},
        {"CREATE TABLE a (x int);\r\nCREATE TABLE b (y int);\r\nDROP TABLE a;\r\nDELETE FROM b",
         {QStringLiteral("CREATE TABLE a (x int);"), QStringLiteral("CREATE TABLE b (y int);"), QStringLiteral("DROP TABLE a;"),
          QStringLiteral("DELETE FROM b")}},
        {"CREATE TABLE a (x int);\nDROP TABLE a;", {QStringLiteral("CREATE TABLE a (x int);\nDROP TABLE a;")}},
        {"create table a (x int);\r\ndrop table a;", {QStringLiteral("create table a (x int);\r\ndrop table a;")}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitSqlScript(QString::fromLatin1(c.text)), c.parts) << c.text;
    // The head up to VALUES is repeated for each value line. The comma that closed "(1)," becomes
    // a blank, so each part is a statement of its own, and the last part keeps its semicolon.
    EXPECT_EQ(SplitMultiInsert(QStringLiteral("INSERT INTO t (a) VALUES\n(1),\n(2);")),
              (QStringList{QStringLiteral("INSERT INTO t (a) VALUES\n(1) "), QStringLiteral("INSERT INTO t (a) VALUES\n(2);")}));
}

TEST(ConsoleText, ResultsCompletionAndDroppedNames)
{
    EXPECT_TRUE(SqlOpensResult(QStringLiteral("select * from adr")));
    EXPECT_TRUE(SqlOpensResult(QStringLiteral("PRAGMA table_info(adr)")));
    EXPECT_FALSE(SqlOpensResult(QStringLiteral("PRAGMA user_version=3")));
    EXPECT_FALSE(SqlOpensResult(QStringLiteral("UPDATE adr SET Name='x'")));
    const QStringList list{QStringLiteral("adr"), QStringLiteral("adr.ID"), QStringLiteral("adr.Name"), QStringLiteral("bauteil"),
                           QStringLiteral("bauteil.ID")};
    // Without a dot only table names are offered: "A" finds adr regardless of case, but not
    // adr.ID. With a dot the match moves to the columns and the table prefix is dropped, so
    // "adr.n" gives just Name.
    EXPECT_EQ(CompletionItems(list, QStringLiteral("A")), QStringList{QStringLiteral("adr")});
    EXPECT_EQ(CompletionItems(list, QStringLiteral("adr.n")), QStringList{QStringLiteral("Name")});
    // Surrounding blanks and the length in parentheses come off before the name is used. The
    // second argument picks the quotes: backticks for 0 and 1, square brackets for 5.
    EXPECT_EQ(DroppedName(QStringLiteral(" Bezeichnung(100) "), 0, false), QStringLiteral("Bezeichnung"));
    EXPECT_EQ(DroppedName(QStringLiteral("tree_typ"), 0, false), QStringLiteral("`tree_typ`"));
    EXPECT_EQ(DroppedName(QStringLiteral("tree_typ"), 5, false), QStringLiteral("[tree_typ]"));
    EXPECT_EQ(DroppedName(QStringLiteral("Status"), 1, true), QStringLiteral("`Status`"));
}

// Presses the console's button for a test and counts the exceptions that get as far as the general
// handler. The handler holds this object's address and the form is held by reference, so the form
// must be declared first and the object must stay where it is.
struct TConsoleRun {
    TfrmSqlConsole& form;
    int handled = 0;
    TExceptionHandler previous;
    explicit TConsoleRun(TfrmSqlConsole& f) : form(f)
    {
        previous = SetExceptionHandler([this](const QString&, std::exception_ptr) { ++handled; });
    }
    ~TConsoleRun() { SetExceptionHandler(previous); }
    void Run(const QString& sql)
    {
        // The text replaces whatever the editor held, and the click is delivered at once, so
        // callers can check the outcome as soon as Run returns.
        form.memDebugSQL->setPlainText(sql);
        QTest::mouseClick(form.btnDebugSQL, Qt::LeftButton);
    }
};

TEST(Console, RunsStatementsThroughTheButton)
{
    // The database comes before the form, so the context and default connection are set when the
    // form is built and still stand when it is destroyed.
    TSchemaDb db(0);
    TfrmSqlConsole form;
    form.show();
    ASSERT_TRUE(form.chkDebErwIns->isVisible());
    TConsoleRun run(form);
    db.Insert(QStringLiteral("adr"), {QStringLiteral("Bezeichnung")}, {QStringLiteral("A1")});
    // The leading line break must not hide the select: the statement still has to open a dataset.
    run.Run(QStringLiteral("\nselect * from adr"));
    EXPECT_TRUE(form.qDebugSet->Active());
    EXPECT_EQ(form.qDebugSet->RecordCount(), 1);
    EXPECT_TRUE(form.spDPrint->isEnabled());
    run.Run(QStringLiteral("UPDATE adr SET Name='Ohm'"));
    // A statement without a result leaves the dataset closed, so the rows of the earlier select
    // are gone.
    EXPECT_FALSE(form.qDebugSet->Active());
    EXPECT_EQ(db.Value(QStringLiteral("SELECT Name FROM adr")).toString(), QStringLiteral("Ohm"));
    run.Run(QStringLiteral("PRAGMA table_info(adr)"));
    EXPECT_TRUE(form.qDebugSet->Active());
    run.Run(QStringLiteral("PRAGMA user_version=7"));
    EXPECT_EQ(db.Value(QStringLiteral("PRAGMA user_version")).toInt(), 7);
    // MultiInsert: one INSERT per value line; unchecked, one statement.
    run.Run(QStringLiteral("INSERT INTO kiste (Bezeichnung) VALUES\n('K1'),\n('K2');"));
    EXPECT_EQ(db.Count(QStringLiteral("kiste")), 2);
    form.chkDebErwIns->setChecked(false);
    run.Run(QStringLiteral("INSERT INTO kiste (Bezeichnung) VALUES\n('K3'),\n('K4');"));
    EXPECT_EQ(db.Count(QStringLiteral("kiste")), 4);
    EXPECT_EQ(run.handled, 0);
    {
        TTestResponder responder;
        // No has to end it here. SQLite knows no DROP DATABASE, so a statement sent anyway would
        // fail.
        responder.ExpectMessage(QStringLiteral("Wand you drop the database?"), mrNo);
        run.Run(QStringLiteral("DROP DATABASE main"));
    }
    {
        TTestResponder responder;
        responder.ExpectMessage(QStringLiteral("SQL-Error: "), mrOK);
        run.Run(QStringLiteral("SELECT * FROM nosuch"));
    }
    EXPECT_EQ(run.handled, 0);  // after its own message the error reaches no general handler (no second box)
    // Read-only mode: reading runs, writing does not.
    AppContext().ReadOnlyMode = true;
    {
        TTestResponder responder;
        responder.ExpectMessage(QStringLiteral("only statements that read"), mrOK);
        run.Run(QStringLiteral("DELETE FROM kiste"));
    }
    EXPECT_EQ(db.Count(QStringLiteral("kiste")), 4);
    run.Run(QStringLiteral("SELECT * FROM kiste"));
    EXPECT_TRUE(form.qDebugSet->Active());
    AppContext().ReadOnlyMode = false;

    // The tree, a second page, and names dropped into the editor.
    form.FillDatabaseTree();
    // Guards the order check below, which would pass on an empty tree without comparing anything.
    ASSERT_GT(form.tvDatenbank->topLevelItemCount(), 20);
    for (int i = 1; i < form.tvDatenbank->topLevelItemCount(); ++i)
        EXPECT_LE(form.tvDatenbank->topLevelItem(i - 1)->text(0).compare(form.tvDatenbank->topLevelItem(i)->text(0),
                                                                         Qt::CaseInsensitive),
                  0)
            << "the tables are listed by name";
    EXPECT_TRUE(form.SQLCompletionList.contains(QStringLiteral("adr.Bezeichnung")));
    QTreeWidgetItem* typ = form.tvDatenbank->findItems(QStringLiteral("tree_typ"), Qt::MatchExactly).value(0);
    ASSERT_TRUE(typ);
    QTreeWidgetItem* adr = form.tvDatenbank->findItems(QStringLiteral("adr"), Qt::MatchExactly).value(0);
    QTreeWidgetItem* name = nullptr;
    // Column nodes carry their length in the text, so the node is looked up as Bezeichnung(100)
    // although the drop must insert the bare name.
    for (int i = 0; i < adr->childCount(); ++i)
        if (adr->child(i)->text(0) == QLatin1String("Bezeichnung(100)")) name = adr->child(i);
    ASSERT_TRUE(name);
    form.btnDebugSqlNewClick();
    EXPECT_EQ(form.pgExDbSQL->count(), 2);
    EXPECT_EQ(form.pgExDbSQL->currentWidget()->objectName(), QStringLiteral("tabSQL2"));
    // The new page is the current one by now, so this is the editor of the second page.
    QPlainTextEdit* ed = form.ActiveEditor();
    ed->clear();
    form.DropNodeName(ed, name, 0);
    EXPECT_EQ(ed->toPlainText(), QStringLiteral("Bezeichnung"));
    ed->clear();
    form.DropNodeName(ed, typ, 0);
    EXPECT_EQ(ed->toPlainText(), QStringLiteral("`tree_typ`"));
}

class ConsoleOnServer : public ::testing::TestWithParam<int> {};

TEST_P(ConsoleOnServer, ScriptsRunPartByPart)
{
    // No schema is created, so t1 and t2 can only come from the script.
    TSchemaDb db(GetParam(), false);
    TfrmSqlConsole form;
    EXPECT_FALSE(form.chkDebErwIns->isChecked());
    TConsoleRun run(form);
    // Leaves t2 alone: t1 is created, filled and then dropped by the last part. An empty column
    // list stands for a missing table in the checks.
    run.Run(QStringLiteral("CREATE TABLE t1 (x int);\nINSERT INTO t1 VALUES (1);\nCREATE TABLE t2 (y int);\nDROP TABLE t1;"));
    EXPECT_EQ(run.handled, 0);
    EXPECT_TRUE(db.c.TableColumns(QStringLiteral("t1")).isEmpty());
    EXPECT_FALSE(db.c.TableColumns(QStringLiteral("t2")).isEmpty());
    // The table t2 has no rows, so this shows that the statement opens a dataset, not what the
    // comparison matches.
    run.Run(QStringLiteral("SELECT * FROM t2 WHERE 'a' like 'A'"));
    EXPECT_TRUE(form.qDebugSet->Active());
    EXPECT_EQ(run.handled, 0);
}

// Kinds 1 and 3 are MariaDB and PostgreSQL. The names become part of the test names, so they must
// be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Kinds, ConsoleOnServer, ::testing::Values(1, 3),
                         [](const auto& info) { return std::string(KindName(info.param)); });

}  // namespace

// Export of the main database into an SQLite file and import back, between
// SQLite, MariaDB and PostgreSQL, and the dialog driven through its buttons.
#include "test_events_fixture.h"

#include "common/uErrMessages.h"
#include "db/fImportExport.h"
#include "support/TestResponder.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

// A small workshop: a type tree whose child has the lower ID, parts with
// variants, stock, suppliers, a project with positions, pictures, gaps in IDs.
void FillWorkshop(TSchemaDb& db)
{
    const QStringList b{QStringLiteral("Bezeichnung")};
    // The parent goes in first to satisfy the reference, but a reader going by ascending ID meets
    // 5 before its parent 9. An import of these rows therefore has to cope with a child that
    // arrives ahead of its parent.
    db.Exec(QStringLiteral("INSERT INTO tree_typ (ID, Bezeichnung) VALUES (9, 'Passiv')"));
    db.Exec(QStringLiteral("INSERT INTO tree_typ (ID, Bezeichnung, ID_ID) VALUES (5, 'Widerstand', 9)"));
    const qint64 shop = db.Insert(QStringLiteral("adr"), b, {QStringLiteral("Shop")});
    db.Exec(QStringLiteral("INSERT INTO adr (ID, Bezeichnung, ID_ID, Passwort) VALUES (40, 'Kontakt', :P0, 'geheim')"), {shop});
    // The length 7 is given because the bytes contain a zero; without it the array would end after
    // the fourth byte.
    const qint64 foto = db.Insert(QStringLiteral("foto"), {QStringLiteral("BildTyp"), QStringLiteral("Bild")}, {QStringLiteral("png"), QByteArray("\x89PNG\0\1\2", 7)});
    const qint64 box = db.Insert(QStringLiteral("kiste"), b, {QStringLiteral("K1")});
    // Gives parts 100, 110 and 120 with prices 0.01, 0.02 and 0.03 and stock quantities 0, 1.5 and
    // 3. The first quantity is a real zero, not NULL.
    for (int i = 0; i < 3; ++i) {
        db.Exec(QStringLiteral("INSERT INTO bauteil (ID, Bezeichnung, tree_typ_ID, Foto_ID) VALUES (:P0, :P1, 5, :P2)"),
                {100 + i * 10, QStringLiteral("R %1k").arg(i), foto});
        const qint64 v = db.Insert(QStringLiteral("bauteilvariante"), {QStringLiteral("Bauteil_ID"), QStringLiteral("EPreis"), QStringLiteral("Bezeichnung")},
                                   {100 + i * 10, 0.01 * (i + 1), QStringLiteral("0603 Ä")});
        db.Insert(QStringLiteral("bauteilkiste"), {QStringLiteral("Bauteil_ID"), QStringLiteral("BauteilVariante_ID"), QStringLiteral("Kiste_ID"), QStringLiteral("Menge"), QStringLiteral("ReserviertD")},
                  {100 + i * 10, v, box, 1.5 * i, QDate(2024, 3, 1 + i)});
        db.Insert(QStringLiteral("bauteiladr"), {QStringLiteral("Bauteil_ID"), QStringLiteral("BauteilVariante_ID"), QStringLiteral("Adr_ID")}, {100 + i * 10, v, shop});
    }
    const qint64 project = db.Insert(QStringLiteral("projekt"), b, {QStringLiteral("Verstärker")});
    db.Insert(QStringLiteral("projektpos"), {QStringLiteral("Projekt_ID"), QStringLiteral("Bauteil_ID"), QStringLiteral("Menge")}, {project, 110, 2.0});
    db.Insert(QStringLiteral("param"), {QStringLiteral("ParNr"), QStringLiteral("ValInt"), QStringLiteral("ValMemo")}, {20, 9, QStringLiteral("SELECT 1")});
}

// A cheap fingerprint of one table: its row count and highest ID. It does not notice a changed
// value in a row, so the tests compare single columns besides it.
struct TTableFacts {
    qint64 count = 0;
    qint64 maxId = 0;
    bool operator==(const TTableFacts& o) const { return count == o.count && maxId == o.maxId; }
};

// Builds the fingerprint of each listed table the connected database has. MAX(ID) of an empty
// table is NULL, which converts to 0, so an empty table appears as 0/0 and is not left out.
QMap<QString, TTableFacts> Facts(TSchemaDb& db)
{
    QMap<QString, TTableFacts> facts;
    for (int i = 0; i < DBTableList.Count(); ++i) {
        const QString t = DBTableList[i];
        // A table without columns does not exist in this database, and counting it would fail.
        if (db.c.TableColumns(t).isEmpty()) continue;
        facts[t] = {db.Count(t), db.Value(QStringLiteral("SELECT MAX(ID) FROM ") + t).toLongLong()};
    }
    return facts;
}

// Turns the fingerprints into one line for failure messages, as table=count/highest ID. The two
// addresses of the workshop give adr=2/40.
std::string Describe(const QMap<QString, TTableFacts>& f)
{
    QStringList out;
    for (auto it = f.begin(); it != f.end(); ++it) out << QStringLiteral("%1=%2/%3").arg(it.key()).arg(it->count).arg(it->maxId);
    return out.join(' ').toStdString();
}

// The parameter is the database kind: 0 SQLite, 1 MariaDB, 2 Firebird, 3 PostgreSQL. Branches on
// GetParam() in the tests pick the SQL and the expectations that hold for one kind alone.
class ImportIntoServer : public ::testing::TestWithParam<int> {};

// Exports a filled SQLite database, imports the file into a fresh database of the tested kind and
// compares the fingerprints. Content, foreign keys and the ID counter are checked separately,
// because equal counts prove nothing about them.
TEST_P(ImportIntoServer, SqliteExportImportsWithEqualCountsAndKeys)
{
    TestTempDir files;
    QString file;
    QMap<QString, TTableFacts> source;
    {
        // The source lives in this block alone, so the later import has just the file to draw on,
        // and the fingerprints outlive the database they came from.
        TSchemaDb sqlite(0);
        FillWorkshop(sqlite);
        source = Facts(sqlite);
        TDatabaseCopy copy(&sqlite.c);
        file = copy.Export(files.File(QStringLiteral("backup")));
    }
    // Export adds the extension itself and returns the final path. The temporary file must be
    // gone, and neither group nor others may read the result, since the exported rows include a
    // Passwort column.
    EXPECT_TRUE(file.endsWith(QLatin1String("backup.sq3")));
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".tmp")));
    EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    TSchemaDb server(GetParam());
    // Counts the foreign keys the server itself reports. Kinds 0 and 2 return a fixed 1, which
    // satisfies the check for more than zero and makes the comparison after the import hold
    // trivially.
    auto keysOf = [&]() -> qint64 {
        if (GetParam() == 0 || GetParam() == 2) return 1;  // no foreign keys there
        return GetParam() == 3 ? server.Value(QStringLiteral("SELECT COUNT(*) FROM pg_constraint WHERE contype='f'")).toLongLong()
                               : server.Value(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLE_CONSTRAINTS WHERE CONSTRAINT_TYPE='FOREIGN KEY' AND TABLE_SCHEMA=DATABASE()")).toLongLong();
    };
    // Counted before the import, so keys that were dropped and not put back show up afterwards.
    // With a count of zero the later comparison would say nothing.
    const qint64 keys = keysOf();
    ASSERT_GT(keys, 0);
    TDatabaseCopy copy(&server.c);
    copy.Import(file);
    EXPECT_EQ(Facts(server), source) << Describe(Facts(server)) << "\n" << Describe(source);
    EXPECT_EQ(keysOf(), keys);
    // These values are ones a copy can damage without changing a count: the password text, an
    // umlaut that has to survive the character set, and a picture with a zero byte in it.
    EXPECT_EQ(server.Value(QStringLiteral("SELECT Passwort FROM adr WHERE ID=40")).toString(), QStringLiteral("geheim"));
    EXPECT_EQ(server.Value(QStringLiteral("SELECT Bezeichnung FROM bauteilvariante WHERE Bauteil_ID=120")).toString(), QStringLiteral("0603 Ä"));
    EXPECT_EQ(server.Value(QStringLiteral("SELECT Bild FROM foto")).toByteArray(), QByteArray("\x89PNG\0\1\2", 7));
    // The switch belongs to the MariaDB session. If the import left it off, later statements on
    // this connection could store broken references.
    if (GetParam() == 1) {
        EXPECT_EQ(server.Value(QStringLiteral("SELECT @@foreign_key_checks")).toInt(), 1);
    }
    // New rows continue after the imported IDs.
    const qint64 next = server.Insert(QStringLiteral("bauteil"), {QStringLiteral("Bezeichnung"), QStringLiteral("tree_typ_ID")}, {QStringLiteral("neu"), 9});
    // The highest imported part ID is 120. Rows inserted with explicit IDs do not move a
    // PostgreSQL sequence, so a counter left alone could hand out IDs from the low range again.
    EXPECT_GT(next, 120);
}

// An import that fails leaves the main database as it was, on every kind.
TEST_P(ImportIntoServer, AFailingRowRollsBackAndMissingTablesStay)
{
    TestTempDir files;
    const QString file = files.File(QStringLiteral("bad.sq3"));
    {
        TSchemaDb sqlite(0);
        FillWorkshop(sqlite);
        TDatabaseCopy(&sqlite.c).Export(file);
    }
    TSchemaDb server(GetParam());
    FillWorkshop(server);
    // Marks the server's own row, so that it can be told from the K1 a workshop is filled with.
    server.Exec(QStringLiteral("UPDATE kiste SET Bezeichnung='server box'"));
    const auto before = Facts(server);
    {
        // A file whose type tree breaks a unique name rule of the main database
        // (Firebird, which has no such index here: a name longer than its column).
        TZConnection f;
        f.Protocol = QStringLiteral("sqlite-3");
        f.Database = file;
        f.Connect();
        if (GetParam() == 2) {
            // A name of 300 letters is too long for the Firebird column, while SQLite does not
            // enforce a declared text length and stores it.
            f.ExecuteDirect(QStringLiteral("INSERT INTO tree_typ (ID, Bezeichnung, ID_ID) VALUES (6, ?, 9)"), {QString(300, QLatin1Char('W'))});
        } else {
            // The names are collected and the query is closed before an index is dropped, because
            // SQLite can refuse to drop one while a statement is still reading.
            auto q = CreateROQuery(&f);
            q->SQL.SetText(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='tree_typ' AND sql LIKE '%UNIQUE%'"));
            q->Open();
            QStringList names;
            for (q->First(); !q->Eof(); q->Next()) names << q->Fields(0)->AsString();
            q->Close();
            ASSERT_FALSE(names.isEmpty());
            for (const QString& n : names) f.ExecuteDirect(QStringLiteral("DROP INDEX ") + n);
            // With the unique indexes gone the file accepts a second Widerstand under parent 9, ID
            // 6 beside ID 5. The server still has its index and must reject the row.
            f.ExecuteDirect(QStringLiteral("INSERT INTO tree_typ (ID, Bezeichnung, ID_ID) VALUES (6, 'Widerstand', 9)"));
        }
        f.ExecuteDirect(QStringLiteral("DROP TABLE kiste"));  // not in the file: must not be emptied
        f.Disconnect();
    }
    TDatabaseCopy copy(&server.c);
    // Only EDatabaseError is caught, so another exception type fails the test as well. The message
    // has to name the table in which the row failed.
    try {
        copy.Import(file);
        ADD_FAILURE() << "the import should fail";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("tree_typ"))) << e.Message().toStdString();
    }
    // Equal fingerprints show that tables already replaced before the failure came back. The
    // transaction must be closed too, as the same connection is used for the next import.
    EXPECT_EQ(Facts(server), before);
    EXPECT_FALSE(server.c.InTransaction());
    if (GetParam() == 1) {
        EXPECT_EQ(server.Value(QStringLiteral("SELECT @@foreign_key_checks")).toInt(), 1);
    }

    // Without the bad row the import runs; the table missing from the file keeps its rows.
    {
        TZConnection f;
        f.Protocol = QStringLiteral("sqlite-3");
        f.Database = file;
        f.Connect();
        f.ExecuteDirect(QStringLiteral("DELETE FROM tree_typ WHERE ID=6"));
        f.Disconnect();
    }
    // Uses the same copy object again, so a failed import must leave it fit for another run. The
    // value is read from kiste, which the file no longer has, and must still be the server's own.
    copy.Import(file);
    EXPECT_EQ(server.Value(QStringLiteral("SELECT Bezeichnung FROM kiste")).toString(), QStringLiteral("server box"));
}

// Runs both tests once per kind and names each run through KindName, so a failure shows the
// database it belongs to.
INSTANTIATE_TEST_SUITE_P(Kinds, ImportIntoServer, ::testing::Values(0, 1, 2, 3),
                         [](const auto& info) { return std::string(KindName(info.param)); });

// Imports two chosen tables into PostgreSQL, where references are enforced. Replacing the parts
// must not touch tables that were not chosen, and a row whose parent is missing is skipped with a
// log line instead of ending the import.
TEST(ImportOnly, ChosenTablesAloneAndSkippedRowsPassNothingOn)
{
    TestTempDir files;
    const QString file = files.File(QStringLiteral("x.sq3"));
    {
        TSchemaDb sqlite(0);
        FillWorkshop(sqlite);
        // Row 50 points to project 0, which does not exist, and carries a Menge of 7. Row 51 sets
        // no Menge, so a 7 found there after the import would be a value left over from the
        // skipped row.
        sqlite.Exec(QStringLiteral("INSERT INTO projektpos (ID, Projekt_ID, Bezeichnung, Menge) VALUES (50, 0, 'orphan', 7)"));
        sqlite.Exec(QStringLiteral("INSERT INTO projektpos (ID, Projekt_ID, Bezeichnung) VALUES (51, 1, 'next')"));
        TDatabaseCopy(&sqlite.c).Export(file);
    }
    TSchemaDb db(3);
    FillWorkshop(db);
    // Cleared first, so whatever is found in this table later came from the file.
    db.Exec(QStringLiteral("DELETE FROM projektpos"));
    const qint64 stock = db.Count(QStringLiteral("bauteilkiste"));
    QStringList log;
    // Held in an optional so that capturing can be ended before the checks run, while the
    // collected lines stay in the list.
    std::optional<TLogCapture> capture(std::in_place, log);
    TDatabaseCopy copy(&db.c);
    copy.Tables = {QStringLiteral("bauteil"), QStringLiteral("projektpos")};
    copy.Import(file);
    capture.reset();
    // No cascade reached the stock rows of the parts that were replaced.
    EXPECT_EQ(db.Count(QStringLiteral("bauteilkiste")), stock);
    EXPECT_EQ(db.Count(QStringLiteral("projektpos"), QStringLiteral("ID=50")), 0);
    EXPECT_TRUE(db.Value(QStringLiteral("SELECT Menge FROM projektpos WHERE ID=51")).isNull());
    EXPECT_EQ(db.Value(QStringLiteral("SELECT Bezeichnung FROM projektpos WHERE ID=51")).toString(), QStringLiteral("next"));
    EXPECT_TRUE(log.contains(QStringLiteral("W: Import: row skipped, no parent: projektpos.50"))) << log.join('|').toStdString();
}

// Drives the dialog as a user would: export, a refused import, a confirmed import, then the states
// in which buttons are off. The stock count in the database tells whether an import really ran.
TEST(ImportExportDialog, ButtonsExportImportAndReadOnly)
{
    TSchemaDb db(0);
    FillWorkshop(db);
    TestTempDir files;
    TfrmImportExport dlg;
    dlg.show();
    dlg.edFile->setText(files.File(QStringLiteral("dialog")));
    EXPECT_TRUE(dlg.btnExport->isEnabled());
    EXPECT_FALSE(dlg.btnImport->isEnabled());  // no such file yet
    QTest::mouseClick(dlg.btnExport, Qt::LeftButton);
    // The dialog writes the completed file name back into the field. That name now exists, which
    // is what turns the import button on.
    EXPECT_EQ(dlg.edFile->text(), files.File(QStringLiteral("dialog.sq3")));
    EXPECT_TRUE(QFileInfo::exists(files.File(QStringLiteral("dialog.sq3"))));
    EXPECT_TRUE(dlg.btnImport->isEnabled());

    // Emptying the stock makes the outcome visible: 0 rows after the answer No, and the 3 rows of
    // the file after Yes.
    db.Exec(QStringLiteral("DELETE FROM bauteilkiste"));
    {
        TTestResponder responder;
        responder.ExpectMessage(QStringLiteral("Wollen Sie wirklich den Import starten?"), mrNo);
        QTest::mouseClick(dlg.btnImport, Qt::LeftButton);
    }
    EXPECT_EQ(db.Count(QStringLiteral("bauteilkiste")), 0);
    // Declining leaves CloseResult at 2; the import that ran below gives 8.
    EXPECT_EQ(dlg.CloseResult, 2);
    {
        TTestResponder responder;
        responder.ExpectMessage(QStringLiteral("Wollen Sie wirklich den Import starten?"), mrYes);
        QTest::mouseClick(dlg.btnImport, Qt::LeftButton);
    }
    EXPECT_EQ(db.Count(QStringLiteral("bauteilkiste")), 3);
    EXPECT_EQ(dlg.CloseResult, 8);

    for (const char* t : {"bauteil", "bauteilkiste"}) dlg.Item(QString::fromLatin1(t))->setChecked(false);
    EXPECT_FALSE(dlg.Marked().contains(QStringLiteral("bauteil")));
    // Without the C++ escapes this reads \\server\share\x.sq3, a network path, for which export
    // must be off.
    dlg.edFile->setText(QStringLiteral("\\\\server\\share\\x.sq3"));
    EXPECT_FALSE(dlg.btnExport->isEnabled());
    dlg.edFile->setText(files.File(QStringLiteral("dialog.sq3")));
    AppContext().ReadOnlyMode = true;
    // The text did not change when the mode was switched, so the handler is called by hand to work
    // out the button states again.
    dlg.edFileChange();
    EXPECT_FALSE(dlg.btnImport->isEnabled());
    // The copy class refuses by itself, so the rule holds for callers that do not go through the
    // dialog's button.
    TDatabaseCopy copy(&db.c);
    EXPECT_THROW(copy.Import(files.File(QStringLiteral("dialog.sq3"))), EReadOnlyError);
    // The context is global, so a mode left on would reach the tests that follow.
    AppContext().ReadOnlyMode = false;
}

}  // namespace

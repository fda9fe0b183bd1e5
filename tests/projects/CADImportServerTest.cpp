// The CAD import on MariaDB and PostgreSQL, where new positions are written
// in blocks: the positions list on the server workshop imports a file of more
// rows than a block holds, with a designator met twice and an existing
// position changed, and a failure in a later block leaves the project as it was.
#include "support/TempDir.h"
#include "support/TestResponder.h"
#include "support/TestServers.h"
#include "support/Workshop.h"
#include "support/WorkshopCad.h"
#include "support/WorkshopProjects.h"

#include "app/fMain.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/SqlMonitor.h"
#include "projects/ProjPage.h"
#include "projects/uCADImport.h"
#include "projects/uProjList.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHash>
#include <QMenu>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

struct CadServerKind {
    const char* name;
    ServerParams (*params)();
};
void PrintTo(const CadServerKind& k, std::ostream* os) { *os << k.name; }

class CadImportServer : public ::testing::TestWithParam<CadServerKind> {
protected:
    TServerWorkshop s{GetParam().params(), QStringLiteral("cadsrv")};
    TWorkshopCad x = AddWorkshopCad(s.DB(), ProjectTwin());
    TProjList list{ProjectTwin(), &s.DB()};
    TPosList pos{ProjectTwin(), &list};

    void SetUp() override
    {
        list.DoOpen(0);
        ASSERT_TRUE(list.q->Locate(QStringLiteral("ID"), x.board));
        pos.DoOpen();
        ASSERT_TRUE(pos.q->Active());
    }
    // N1..Nn, then C06 with a new value and N7 again with its last value.
    static QString CadServerFile(int n)
    {
        QString t = QStringLiteral("Name;Wert;Gehause\n");
        for (int i = 1; i <= n; ++i) t += QStringLiteral("N%1;%2k;0603\n").arg(i).arg(i % 97);
        return t + QStringLiteral("C06;neu;0805\nN7;zuletzt;0402\n");
    }
    QList<QVariantList> Board()
    {
        return s.Rows(QStringLiteral("SELECT ID, Symbol, Wert, Gehause, Status, Verwandt FROM projektpos WHERE Projekt_ID=? ORDER BY ID"),
                      {x.board});
    }
};

TEST_P(CadImportServer, NewPositionsGoInBlocksAndTheListShowsTheirKeysAndDefaults)
{
    constexpr int kNew = 1234;  // more than two blocks
    const quint64 sentBefore = SqlMonitor::Sent();
    const TCadImportResult r = CadImport(&pos, CadReadText(CadServerFile(kNew)));
    const quint64 sent = SqlMonitor::Sent() - sentBefore;
    EXPECT_EQ(r.Rows, kNew + 2);
    EXPECT_EQ(r.Added, kNew);
    EXPECT_EQ(r.Changed, 2);  // C06, and N7 the second time
    EXPECT_EQ(r.Missing, 0);  // R9 was marked before
    EXPECT_EQ(r.Twice, QStringList{QStringLiteral("N7")});
    // Far fewer statements than rows: the new ones went in a few blocks.
    EXPECT_LT(sent, quint64(kNew / 20)) << sent << " statements";

    const QList<QVariantList> rows = Board();
    ASSERT_EQ(rows.size(), kNew + 2);
    QHash<QString, QVariantList> stored;
    for (const QVariantList& row : rows) stored.insert(row[1].toString(), row);
    ASSERT_EQ(stored.size(), rows.size()) << "one position per designator";
    EXPECT_EQ(stored[QStringLiteral("N7")][2].toString(), QStringLiteral("zuletzt"));
    EXPECT_EQ(stored[QStringLiteral("N1234")][2].toString(), QStringLiteral("70k"));
    EXPECT_EQ(stored[QStringLiteral("C06")][2].toString(), QStringLiteral("neu"));
    EXPECT_EQ(stored[QStringLiteral("R9")][4].toInt(), 6);

    // The list's rows carry the server's key and the column default of every new row.
    TZQuery* q = pos.q.get();
    ASSERT_EQ(q->RecordCount(), kNew + 2);
    int checked = 0;
    for (q->First(); !q->Eof(); q->Next()) {
        const QString symbol = q->FieldByName(QStringLiteral("Symbol"))->AsString();
        SCOPED_TRACE(symbol.toStdString());
        ASSERT_TRUE(stored.contains(symbol));
        EXPECT_EQ(q->FieldByName(QStringLiteral("ID"))->AsLargeInt(), stored[symbol][0].toLongLong());
        EXPECT_EQ(q->FieldByName(QStringLiteral("Wert"))->AsString(), stored[symbol][2].toString());
        EXPECT_EQ(q->FieldByName(QStringLiteral("Verwandt"))->AsInteger(), 1);
        ++checked;
    }
    EXPECT_EQ(checked, kNew + 2);

    // The same file again changes nothing.
    pos.DoOpen();
    const TCadImportResult again = CadImport(&pos, CadReadText(CadServerFile(kNew)));
    EXPECT_EQ(again.Added, 0);
    EXPECT_EQ(Board(), rows);
}

TEST_P(CadImportServer, AFailureInALaterBlockLeavesThePositionsAsTheyWere)
{
    // The server refuses one row of the second block.
    QSqlQuery add(s.DB().Handle());
    ASSERT_TRUE(add.exec(QStringLiteral("ALTER TABLE projektpos ADD CONSTRAINT cad_fail CHECK (Symbol <> 'N777')")))
        << add.lastError().text().toStdString();
    const QList<QVariantList> before = Board();
    EXPECT_ANY_THROW(CadImport(&pos, CadReadText(CadServerFile(900))));
    EXPECT_EQ(Board(), before);
    EXPECT_FALSE(s.DB().InTransaction());

    // Nothing held from the failed run is written by the next statement or import.
    QSqlQuery(s.DB().Handle()).exec(QStringLiteral("ALTER TABLE projektpos DROP CONSTRAINT cad_fail"));
    pos.DoOpen();
    EXPECT_EQ(Board(), before);
    // A cancel after a written block takes that back too; the block statement
    // prepared in the rolled-back transaction serves the next import.
    EXPECT_THROW(CadImport(&pos, CadReadText(CadServerFile(900)), [](int row, int) { return row < 600; }), ECadImportCancelled);
    EXPECT_EQ(Board(), before);
    EXPECT_FALSE(s.DB().InTransaction());
    pos.DoOpen();
    const TCadImportResult r = CadImport(&pos, CadReadText(CadServerFile(900)));
    EXPECT_EQ(r.Added, 900);
    EXPECT_EQ(Board().size(), before.size() + 900);
}

// Texts the values of a block must carry through unchanged, on MariaDB also
// in a session where a backslash is no escape. No character beyond three
// UTF-8 bytes: the program's MariaDB tables are "utf8" (see the wide table).
const char* const kAwkwardTexts[] = {
    "O'Neil", "C:\\temp\\", "\\'", "\\", "''", "\"5 V\"", "a\\nb\\0c", "x'); DROP TABLE projektpos; --",
    "10\xC2\xB5" "F \xCE\xA9 \xC2\xB1" "5%", "\xE6\xB8\xA9\xE5\xBA\xA6",
};

// The blocks written while it lives: the row count of each.
struct TBlockTrace {
    QList<int> rows;
    TBlockTrace()
    {
        SqlMonitor::SetHook([this](const QString& text) {
            static const QRegularExpression block(QStringLiteral("VALUES \\(\\.\\.\\.\\) x (\\d+) RETURNING"));
            if (const QRegularExpressionMatch m = block.match(text); m.hasMatch()) rows << m.captured(1).toInt();
        });
    }
    ~TBlockTrace() { SqlMonitor::SetHook({}); }
};

void NoBackslashEscapes(TZConnection& c)
{
    QSqlQuery mode(c.Handle());
    ASSERT_TRUE(mode.exec(QStringLiteral("SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',NO_BACKSLASH_ESCAPES')")))
        << mode.lastError().text().toStdString();
}

TEST_P(CadImportServer, AwkwardTextsAndNullsComeBackAsWrittenOneStatementPerBlock)
{
    if (s.Kind() == 1) NoBackslashEscapes(s.DB());
    // Row i: Wert and Gehause from the table of texts; rows 100..109 without a value.
    constexpr int kRows = 700;
    const int kinds = int(std::size(kAwkwardTexts));
    TCadList file = CadReadText(QString::fromUtf8("Name;Wert;Geh\xC3\xA4use\n"));
    QHash<QString, QVariantList> expected;
    for (int i = 0; i < kRows; ++i) {
        const QString symbol = QStringLiteral("A%1").arg(i + 1);
        const bool noValue = i >= 100 && i < 110;
        const QString wert = noValue ? QString() : QString::fromUtf8(kAwkwardTexts[i % kinds]);
        const QString gehause = QString::fromUtf8(kAwkwardTexts[(i + 3) % kinds]);
        file.Rows << QStringList{symbol, wert, gehause};
        file.Lines << i + 2;
        file.Cut << QList<int>{};
        expected.insert(symbol, {noValue ? QVariant() : QVariant(wert), gehause});
    }
    TBlockTrace blocks;
    const TCadImportResult r = CadImport(&pos, file);
    EXPECT_EQ(r.Added, kRows);
    // A new block where the columns change (the rows without a value), else full ones.
    EXPECT_EQ(blocks.rows, (QList<int>{100, 10, 500, 90}));

    int stored = 0;
    for (const QVariantList& row :
         s.Rows(QStringLiteral("SELECT Symbol, Wert, Gehause FROM projektpos WHERE Projekt_ID=? ORDER BY ID"), {x.board})) {
        const QString symbol = row[0].toString();
        if (!expected.contains(symbol)) continue;
        SCOPED_TRACE(symbol.toStdString());
        ++stored;
        const QVariantList& want = expected[symbol];
        EXPECT_EQ(row[1].isNull(), want[0].isNull());
        EXPECT_EQ(row[1].toString(), want[0].toString());
        EXPECT_EQ(row[2].toString(), want[1].toString());
    }
    EXPECT_EQ(stored, kRows);
    // The list shows the same texts with the server's keys.
    int shown = 0;
    TZQuery* q = pos.q.get();
    for (q->First(); !q->Eof(); q->Next()) {
        const QString symbol = q->FieldByName(QStringLiteral("Symbol"))->AsString();
        if (!expected.contains(symbol)) continue;
        SCOPED_TRACE(symbol.toStdString());
        EXPECT_GT(q->FieldByName(QStringLiteral("ID"))->AsLargeInt(), 0);
        EXPECT_EQ(q->FieldByName(QStringLiteral("Wert"))->IsNull(), expected[symbol][0].isNull());
        EXPECT_EQ(q->FieldByName(QStringLiteral("Wert"))->AsString(), expected[symbol][0].toString());
        EXPECT_EQ(q->FieldByName(QStringLiteral("Gehause"))->AsString(), expected[symbol][1].toString());
        ++shown;
    }
    EXPECT_EQ(shown, kRows);
}

// A table so wide that 500 rows would pass the 65,535 markers a statement
// may carry: the blocks are cut to fit, each one statement, the full ones
// prepared once, and every value (four-byte characters and empty texts too)
// and key comes back.
TEST_P(CadImportServer, AWideTableGoesInBlocksWithinTheMarkerLimit)
{
    constexpr int kColumns = 200, kRows = 700;  // 65,535 / 200: 327 rows a block
    const bool maria = s.Kind() == 1;
    QStringList columns;
    for (int c = 0; c < kColumns; ++c) columns << QStringLiteral("T%1 TEXT").arg(c);
    s.DB().ExecuteDirect(QStringLiteral("CREATE TABLE breit (%1, %2)%3")
                             .arg(maria ? QStringLiteral("ID INTEGER PRIMARY KEY AUTO_INCREMENT") : QStringLiteral("ID SERIAL PRIMARY KEY"),
                                  columns.join(QStringLiteral(", ")), maria ? QStringLiteral(" CHARACTER SET utf8mb4") : QString()));
    if (maria) NoBackslashEscapes(s.DB());
    QStringList texts{QString::fromUtf8("\xF0\x9F\x94\x8C Stecker \xF0\x9F\x98\x80"), QStringLiteral("")};
    for (const char* t : kAwkwardTexts) texts << QString::fromUtf8(t);
    const auto text = [&](int row, int column) { return texts[(row * 7 + column) % texts.size()]; };
    const auto prepared = [&] {
        QSqlQuery q(s.DB().Handle());
        return maria && q.exec(QStringLiteral("SHOW SESSION STATUS LIKE 'Com_stmt_prepare'")) && q.next() ? q.value(1).toInt() : 0;
    };

    TZQuery q;
    q.Connection = &s.DB();
    q.SQL.SetText(QStringLiteral("SELECT * FROM breit ORDER BY ID"));
    q.Open();
    const int preparedBefore = prepared();
    {
        TBlockTrace blocks;
        s.DB().StartTransaction();
        q.DeferInserts(true);
        for (int r = 0; r < kRows; ++r) {
            q.Append();
            for (int c = 0; c < kColumns; ++c) q.FieldByName(QStringLiteral("T%1").arg(c))->SetAsString(text(r, c));
            q.Post();
        }
        q.DeferInserts(false);
        s.DB().Commit();
        EXPECT_EQ(blocks.rows, (QList<int>{327, 327, 46}));
    }
    if (maria) EXPECT_EQ(prepared() - preparedBefore, 2) << "the full block's statement is prepared once";
    else
        EXPECT_EQ(s.Value(QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements "
                                      "WHERE statement LIKE '%INSERT INTO%breit%' AND statement NOT LIKE '%pg_prepared%'")).toInt(), 1)
            << "the full block's statement stays prepared, the short one goes";

    // The list's rows carry the server's keys, in the order they were posted.
    QHash<qint64, int> rowOf;
    int r = 0;
    for (q.First(); !q.Eof(); q.Next()) rowOf.insert(q.FieldByName(QStringLiteral("ID"))->AsLargeInt(), r++);
    ASSERT_EQ(rowOf.size(), kRows);
    QSqlQuery stored(s.DB().Handle());
    stored.setForwardOnly(true);
    ASSERT_TRUE(stored.exec(QStringLiteral("SELECT * FROM breit ORDER BY ID")));
    int wrong = 0, read = 0;
    QString first;
    while (stored.next()) {
        ++read;
        const qint64 id = stored.value(0).toLongLong();
        ASSERT_TRUE(rowOf.contains(id)) << id;
        for (int c = 0; c < kColumns; ++c)
            if (const QVariant v = stored.value(c + 1); v.isNull() || v.toString() != text(rowOf[id], c))
                if (wrong++ == 0) first = QStringLiteral("ID %1 T%2: %3").arg(id).arg(c).arg(v.toString());
    }
    EXPECT_EQ(read, kRows);
    EXPECT_EQ(wrong, 0) << first.toStdString();
}

// MariaDB's tables hold utf8 of at most three bytes a character: a file with
// an emoji is refused through the page's menu item, before anything is
// written, naming the line, the field and the character of every such text.
TEST(CadImportMariaDB, TextsTheTablesCannotHoldAreNamedAndNothingIsWritten)
{
    TServerWorkshop s(MariaDBParams(), "cademoji");
    const TWorkshopCad x = AddWorkshopCad(s.DB(), ProjectTwin());
    TWorkshop w;
    s.UseIn(w);
    TfrmMain* m = w.Main();
    ASSERT_EQ(m->DB.Kind(), 1);
    TProjPage* page = ShowTwinPage(m, ProjectTwin());
    SelectTwinNode(page, x.board);
    page->pgSub->setCurrentWidget(page->posTab);
    QApplication::processEvents();
    ASSERT_TRUE(page->Pos->q->Active());
    const QList<QVariantList> before =
        s.Rows(QStringLiteral("SELECT * FROM projektpos WHERE Projekt_ID=? ORDER BY ID"), {x.board});
    TestTempDir dir;
    const QString path = dir.File(QStringLiteral("emoji.csv"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("Name;Wert;Gehause;Bemerkung\nC06;neu;0805;Löten \U0001F525 vorsichtig\nR1;1k;0603;\nR2;\U0001F600;0603;\n").toUtf8());
    }
    QString text;
    {
        TTestResponder r;
        r.ExpectFile(TDialogKind::OpenFile, QStringLiteral("Importieren"), path);
        r.Expect(TDialogKind::Message, QStringLiteral("Import CAD CSV"), TDialogAnswer{mrOK, {}},
                 [&](const TDialogRequest& q) { text = q.Text; });
        emit qobject_cast<QMenu*>(page->mnImportCAD->parent())->aboutToShow();
        ASSERT_TRUE(page->mnImportCAD->isEnabled());
        page->mnImportCAD->trigger();
        QApplication::processEvents();
    }
    for (const QString& part : {QStringLiteral("„emoji.csv“ wird nicht übernommen"),
                                QStringLiteral("Zeile 2, Bemerkung (Spalte „Bemerkung“): „\U0001F525“ (U+1F525)"),
                                QStringLiteral("Zeile 4, Wert (Spalte „Wert“): „\U0001F600“ (U+1F600)"),
                                QStringLiteral("Es wurde nichts geändert.")})
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("Datenbankfehler"))) << text.toStdString();
    EXPECT_EQ(s.Rows(QStringLiteral("SELECT * FROM projektpos WHERE Projekt_ID=? ORDER BY ID"), {x.board}), before);
}

INSTANTIATE_TEST_SUITE_P(Servers, CadImportServer,
                         ::testing::Values(CadServerKind{"MariaDB", &MariaDBParams}, CadServerKind{"PostgreSQL", &PostgresParams}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

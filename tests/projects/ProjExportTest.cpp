// The project's exports through the real project page: the project into an
// SQLite file (read back with the sqlite3 tool), the bill of materials and
// the material list through the shipped templates (read back with xmllint),
// and the working folders from the folder template.
#include "support/Files.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopExport.h"
#include "support/WorkshopProjects.h"

#include "app/fMain.h"
#include "db/AppContext.h"
#include "documents/uHandbuch.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/MemDataset.h"
#include "platform/db/Query.h"
#include "print/templates/PrintTemplate.h"
#include "projects/ProjPage.h"
#include "projects/uProjExport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// Reads the exported file with the command line tool, so the check does not depend on the
// program's own database layer. A failing statement, such as one on a missing table, gives a
// nonzero exit code and fails the test.
QString Sqlite(const QString& file, const QString& sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), file, sql});
    // Waits up to 20 seconds; the result is also false when the tool could not be started.
    EXPECT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString HtmlXPath(const QString& path, const QString& expr)
{
    QProcess p;
    // The HTML parser is chosen because a page need not be well-formed XML.
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--xpath"), expr, path});
    EXPECT_TRUE(p.waitForFinished(20000));
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Opens the project on the real page and sends output into a folder of the workshop. Exports to a
// database file go through a save dialog answered in advance, while HTML lists report their path
// to the OpenOutput hook, which collects it in opened.
class ProjExport : public ::testing::Test {
protected:
    TWorkshop w;
    TWorkshopExportIds x = AddWorkshopExport(w.DB(), w.Ids());
    TfrmMain* m = nullptr;
    TProjPage* page = nullptr;
    QString out = w.Dir() + QStringLiteral("/out");
    QStringList opened;

    void SetUp() override
    {
        QDir().mkpath(out);
        m = w.Main();
        page = ShowTwinPage(m, ProjectTwin());
        page->Goto(x.proj);
        QApplication::processEvents();
        // Stops here if the page did not land on the wanted project; the tests would otherwise
        // export another one.
        ASSERT_EQ(page->List->ID(), x.proj);
        PrintContext().TempDir = out + QLatin1Char('/');
        // The shipped templates are used rather than test copies, so a change to them can break
        // the expectations on rows and cells below.
        PrintContext().VorlageDir = QDir::cleanPath(QStringLiteral(VANTO_FIXTURES "/../../resources/Vorlage")) + QLatin1Char('/');
        // Records the path instead of opening a viewer. The lambda holds this fixture's address,
        // so TearDown must clear the hook before the fixture is gone.
        PrintContext().OpenOutput = [this](const QString& path, bool) { opened << path; };
    }
    void TearDown() override { PrintContext().OpenOutput = nullptr; }
    // The lists are built from the open positions query, so tests that use them call this first;
    // the database export does not need it.
    void ShowPositions()
    {
        page->pgSub->setCurrentWidget(page->posTab);
        QApplication::processEvents();
        ASSERT_TRUE(page->Pos->q->Active());
    }
    void ExportTo(const QString& file)
    {
        // The expected dialog must be queued before the trigger, as the export asks for the file
        // while the command runs.
        TTestResponder r;
        r.ExpectFile(TDialogKind::SaveFile, QStringLiteral("Datenbank-Datei"), file);
        page->mnPExport->trigger();
    }
    QString Count(const QString& file, const QString& table) { return Sqlite(file, QStringLiteral("SELECT COUNT(*) FROM ") + table); }
};

TEST_F(ProjExport, TheFileHoldsTheProjectItsPositionsAndWhatTheyNameButNoStock)
{
    const QString file = out + QStringLiteral("/Projekt.sq3");
    ExportTo(file);
    ASSERT_TRUE(QFileInfo::exists(file));
    const TWorkshopIds& i = w.Ids();
    // group_concat promises no order of its own; the sorted subquery makes the text comparable.
    EXPECT_EQ(Sqlite(file, "SELECT group_concat(ID) FROM (SELECT ID FROM projekt ORDER BY ID)"),
              QStringLiteral("%1,%2").arg(x.proj).arg(x.projCopy));
    EXPECT_EQ(Count(file, "projektpos"), QStringLiteral("9"));
    EXPECT_EQ(Sqlite(file, "SELECT group_concat(ID) FROM projektversion"), QString::number(x.version));
    // Parts of the positions with their own variants; a variant of another part stays out.
    EXPECT_EQ(Sqlite(file, "SELECT group_concat(ID) FROM (SELECT ID FROM bauteil ORDER BY ID)"),
              QStringLiteral("%1,%2").arg(i.part1N4148).arg(i.partBC547));
    EXPECT_EQ(Sqlite(file, "SELECT group_concat(ID) FROM (SELECT ID FROM bauteilvariante ORDER BY ID)"),
              QStringLiteral("%1,%2").arg(i.var1N4148SOD80).arg(i.varBC547B));
    EXPECT_EQ(Sqlite(file, "SELECT group_concat(ID) FROM (SELECT ID FROM bauteiladr ORDER BY ID)"),
              QStringLiteral("%1,%2").arg(i.supplier1N4148).arg(i.supplierBC547));
    // Asks for these three tree nodes by ID, so further nodes in the file do not disturb the
    // count.
    EXPECT_EQ(Sqlite(file, QStringLiteral("SELECT COUNT(*) FROM tree_typ WHERE ID IN (%1,%2,%3)").arg(i.typHalbleiter).arg(i.typDioden).arg(i.typSchaltdioden)),
              QStringLiteral("3"));
    // Checks that the picture's content came along and not just its row.
    EXPECT_EQ(Sqlite(file, QStringLiteral("SELECT length(Bild) FROM foto WHERE ID=%1").arg(x.foto)), QStringLiteral("11"));
    // The tables must exist and be empty: a missing one would make the sqlite3 call fail instead
    // of returning 0.
    for (const char* t : {"bauteilkiste", "bauteilbewegung", "bestellen", "kosten", "projekteinzel"})
        EXPECT_EQ(Count(file, QLatin1String(t)), QStringLiteral("0")) << t;
    // History without its links; the address without its secrets; fresh GUIDs.
    EXPECT_EQ(Sqlite(file, "SELECT COALESCE(ProjektPos_ID,'-') || COALESCE(Adr_ID,'-') FROM historie"), QStringLiteral("--"));
    // COALESCE turns NULL into "-". Without it one NULL would make the whole concatenation NULL,
    // and the output would say nothing about the single columns.
    EXPECT_EQ(Sqlite(file, QStringLiteral("SELECT Bezeichnung || COALESCE(Login,'-') || COALESCE(Passwort,'-') FROM adr WHERE ID=%1").arg(i.adrReichelt)),
              QStringLiteral("Reichelt Elektronik--"));
    const QString guid = Sqlite(file, QStringLiteral("SELECT IDGUID FROM projekt WHERE ID=%1").arg(x.proj));
    // 36 characters of GUID text plus two braces.
    EXPECT_EQ(guid.size(), 38);
    EXPECT_NE(guid, w.Value("SELECT IDGUID FROM projekt WHERE ID=?", {x.proj}).toString());
    EXPECT_EQ(Sqlite(file, "PRAGMA integrity_check"), QStringLiteral("ok"));
}

// Exporting again into the same file must neither duplicate rows nor update those already there.
// Rows are matched to the file's content, so another project can still be added later.
TEST_F(ProjExport, ASecondExportAddsNothingAndLeavesNoWorkFile)
{
    const QString file = out + QStringLiteral("/Projekt.sq3");
    // Ten row counts in one string, so a single comparison covers them and a failure shows which
    // table grew.
    const QString everything = QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM projekt)||','||(SELECT COUNT(*) FROM projektpos)||','||(SELECT COUNT(*) FROM bauteil)||','||"
        "(SELECT COUNT(*) FROM bauteilvariante)||','||(SELECT COUNT(*) FROM bauteiladr)||','||(SELECT COUNT(*) FROM adr)||','||"
        "(SELECT COUNT(*) FROM foto)||','||(SELECT COUNT(*) FROM historie)||','||(SELECT COUNT(*) FROM projektversion)||','||"
        "(SELECT COUNT(*) FROM param)");
    ExportTo(file);
    const QString first = Sqlite(file, everything);
    // A change in the main database since does not overwrite what the file holds.
    w.Value("UPDATE adr SET Bezeichnung='Umbenannt' WHERE ID=?", {w.Ids().adrReichelt});
    ExportTo(file);
    EXPECT_EQ(Sqlite(file, everything), first);
    EXPECT_EQ(Sqlite(file, QStringLiteral("SELECT Bezeichnung FROM adr WHERE ID=%1").arg(w.Ids().adrReichelt)), QStringLiteral("Reichelt Elektronik"));
    EXPECT_EQ(Sqlite(file, "PRAGMA integrity_check"), QStringLiteral("ok"));
    // The exact listing rules out a leftover journal or temporary copy.
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("Projekt.sq3")});
    // A second project joins the same file.
    page->Goto(x.dots);
    QApplication::processEvents();
    ExportTo(file);
    EXPECT_EQ(Sqlite(file, QStringLiteral("SELECT COUNT(*) FROM projekt WHERE ID=%1").arg(x.dots)), QStringLiteral("1"));
}

TEST_F(ProjExport, AFileThatIsNoDatabaseIsLeftAsItWas)
{
    const QString file = out + QStringLiteral("/Notiz.sq3");
    WriteTestFile(file, QByteArray("keine Datenbank, aber wichtig"));
    // Called directly rather than through the menu, so that the exception reaches the test.
    EXPECT_ANY_THROW(ExportProjectToFile(&w.DB(), x.proj, file));
    EXPECT_EQ(ReadTestFile(file), QByteArray("keine Datenbank, aber wichtig"));
    // The failed attempt must not leave a work file beside the untouched original either.
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("Notiz.sq3")});
}

// Checks the grouped list twice: first as a dataset straight from BuildBOMList, then as the HTML
// page that the menu command writes.
TEST_F(ProjExport, TheBillOfMaterialsGroupsAndEscapes)
{
    ShowPositions();
    TMemDataset bom(QStringLiteral("qBOM"));
    BuildBOMList(page->Pos->q.get(), bom, &w.DB());
    QStringList lines;
    // Each group becomes "symbols=quantity part" for a compact comparison.
    for (bom.First(); !bom.Eof(); bom.Next())
        lines << bom.FieldByName(QStringLiteral("Symbol"))->AsString() + QLatin1Char('=') + bom.FieldByName(QStringLiteral("Menge"))->AsString() +
                     QLatin1Char(' ') + bom.FieldByName(QStringLiteral("Bauteil"))->AsString();
    // Sorting keeps the order of the groups out of the check.
    lines.sort();
    // Quantities are added up, not symbols counted: R5 alone stands for two pieces, so R1, R2 and
    // R5 give 4. The part name alone does not decide the group, as C3 and Q1 stay apart from
    // others with the same name.
    EXPECT_EQ(lines, (QStringList{"C1, C2=2 10k", "C3=1 10k", "Q1=1 1N4148", "R1, R2, R5=4 1N4148", "V1=1 <b>&"}));

    // Through the menu and the shipped template: the value arrives escaped.
    page->mnPPExpBOM->trigger();
    // Fatal because opened[0] is read next.
    ASSERT_EQ(opened.size(), 1);
    const QString html = opened[0];
    const QByteArray raw = ReadTestFile(html);
    EXPECT_FALSE(raw.contains("<b>&")) << raw.toStdString();
    EXPECT_TRUE(raw.contains("&lt;b&gt;&amp;"));
    // Group rows carry no class and their supplier rows have "det", so the filter counts the
    // groups: five, as in the dataset above.
    EXPECT_EQ(HtmlXPath(html, QStringLiteral("count(//tbody/tr[not(@class)])")), QStringLiteral("5"));
    // XPath returns the decoded text, so the escaped value must read as the original again.
    EXPECT_EQ(HtmlXPath(html, QStringLiteral("string(//tbody/tr[td[2]='V1']/td[3])")), QStringLiteral("<b>&"));
    EXPECT_EQ(HtmlXPath(html, QStringLiteral("string(//tr[@class='det']/td[2])")), QStringLiteral("Reichelt Elektronik"));
}

// The detail rows of this list are stock places, one for each place that holds a listed variant.
TEST_F(ProjExport, TheMaterialListShowsTheStockOfEachVariant)
{
    ShowPositions();
    page->mnPPExpMaterial->trigger();
    ASSERT_EQ(opened.size(), 1);
    // Diodes in A1 and A2; the not fitted BC547B is left out with its stock.
    EXPECT_EQ(HtmlXPath(opened[0], QStringLiteral("count(//tr[@class='det'])")), QStringLiteral("2"));
    EXPECT_FALSE(ReadTestFile(opened[0]).contains("X1"));
}

TEST_F(ProjExport, AMissingTemplateOnlyWritesTheLog)
{
    ShowPositions();
    const QString keep = PrintContext().VorlageDir;
    // This folder does not exist, so the command finds no template. It must return without
    // throwing and without handing over a page.
    PrintContext().VorlageDir = out + QStringLiteral("/leer/");
    page->mnPPExpBOM->trigger();
    PrintContext().VorlageDir = keep;
    EXPECT_TRUE(opened.isEmpty());
}

// "($P)" stands for the base folder and "$BEZEICHNUNG$" for the project's name, so the first line
// gives base/Verstärker/Doku. The result's first is the folder made from the first line.
TEST_F(ProjExport, FoldersFromTheTemplateStayBelowTheirBase)
{
    const QString base = out + QStringLiteral("/Projekte");
    QDir().mkpath(base);
    DocsContext().ProjektDefHandbuchDir = base;
    const QStringList lines{QStringLiteral("($P)/$BEZEICHNUNG$/Doku"), QStringLiteral("($P)/$Bezeichnung$")};
    TProjFolderResult r = MakeProjFolders(lines, page->List->q.get());
    EXPECT_EQ(r.first, base + QStringLiteral("/Verstärker/Doku"));
    EXPECT_TRUE(QFileInfo(r.first).isDir());
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("/$Bezeichnung$")).isDir());  // not all capitals: no placeholder

    page->Goto(x.dots);
    QApplication::processEvents();
    r = MakeProjFolders(lines, page->List->q.get());
    ASSERT_FALSE(r.first.isEmpty());
    // Canonical paths resolve links and "..", and the added slash keeps a sibling whose name
    // merely begins like the base from passing.
    EXPECT_TRUE(QFileInfo(r.first).canonicalFilePath().startsWith(QFileInfo(base).canonicalFilePath() + QLatin1Char('/')));
    // One level above the base, where a name that climbs out of it would land.
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/x")));
    // A template line that leaves its folder is refused as a whole.
    r = MakeProjFolders({QStringLiteral("($P)/../$BEZEICHNUNG$")}, page->List->q.get());
    EXPECT_FALSE(r.refused.isEmpty());
    EXPECT_TRUE(r.created.isEmpty());
}

TEST_F(ProjExport, TheFolderCommandLinksTheFirstFolder)
{
    const QString base = out + QStringLiteral("/Projekte");
    // The base folder is not created beforehand here; the command has to make it together with the
    // folders below.
    DocsContext().ProjektDefHandbuchDir = base;
    // Removing the row first leaves exactly one parameter 18, the template the command reads, with
    // one folder per line.
    w.Value("DELETE FROM param WHERE ParNr=18");
    w.Value("INSERT INTO param (ParNr, ParName, ValMemo) VALUES (18, 'VerzProjekt', ?)", {QStringLiteral("($P)/$BEZEICHNUNG$/Doku\n($P)/$BEZEICHNUNG$/Bilder")});
    page->mnPVerz->trigger();
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("/Verstärker/Bilder")).isDir());
    // The command only puts the link into the open record and leaves it in edit mode, so saving
    // remains with the user.
    ASSERT_TRUE(page->List->q->IsEditing());
    EXPECT_EQ(page->List->q->FieldByName(QStringLiteral("Handbuch"))->AsString(), base + QStringLiteral("/Verstärker/Doku"));
    // Drops the unsaved link so that the page closes without a pending edit.
    page->List->q->Cancel();
}

}  // namespace

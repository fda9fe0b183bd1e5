// Manual and folder links: placeholders in stored paths, opening a shown
// path, the field handlers, and part folders from the folder template.
#include "common/GridContext.h"
#include "db/test_events_fixture.h"
#include "common/QxUtilK.h"
#include "documents/uHandbuch.h"
#include "platform/db/Field.h"
#include "platform/db/MemDataset.h"
#include "support/TestResponder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Puts fixed manual folders into the shared docs context for one scope. The constructor copies the
// whole context before changing it and the destructor writes the copy back, so a test can't leak
// its folders into the next one.
struct Folders {
    explicit Folders(const QString& parts = QStringLiteral("/data"), const QString& doku = QStringLiteral("/data/doc"))
    {
        // This is a reference to the shared context, so the copy in the next line has to be taken
        // before the first folder is set.
        TDocsContext& c = DocsContext();
        saved = c;
        c.BauteilDefHandbuchDir = parts;
        c.ProjektDefHandbuchDir = QStringLiteral("/proj");
        // The device folder stays empty on purpose: the cases with "($G)" need a placeholder that
        // has no folder behind it.
        c.GeraetDefHandbuchDir = QString();
        c.DokuDefHandbuchDir = doku;
        c.BildDir = QStringLiteral("/pics");
        c.DefLibDir = QStringLiteral("/lib");
    }
    ~Folders() { DocsContext() = saved; }
    TDocsContext saved;
};

TEST(ManualPaths, StoredAndShownForms)
{
    Folders f;
    struct Case {
        const char* shown;
        const char* stored;
    };
    // Shown form -> stored form -> shown form again.
    const Case roundTrips[] = {
        {"/data/doc/a/b.pdf", "($H)/doc/a/b.pdf"},  // nested folders: the parts folder is tested first
        {"/data/x.pdf", "($H)/x.pdf"},
        {"/proj/p1/plan.pdf", "($P)/p1/plan.pdf"},
        {"/pics/k1.png", "($F)/k1.png"},
        {"/lib/sym.lib", "($L)/sym.lib"},
        {"/datasheets/x.pdf", "/datasheets/x.pdf"},  // outside every folder
        {"/data", "/data"},                          // the folder itself has no "/" after it
        {"http://example.com/a.pdf", "http://example.com/a.pdf"},
    };
    // Both directions are checked from one row, so a path that is shortened wrongly and one that
    // is expanded wrongly fail separately. A path outside the folders has to pass through both
    // calls unchanged.
    for (const Case& c : roundTrips) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(PathToDirMacro(QString::fromUtf8(c.shown)), QString::fromUtf8(c.stored));
        EXPECT_EQ(DirMacroToPath(QString::fromUtf8(c.stored)), QString::fromUtf8(c.shown));
    }
    // Older data and the edges of expansion.
    const Case shownOnly[] = {
        {"($H)\\doc\\x.pdf", "/data/doc/x.pdf"},     // backslashes from older data
        {"doc\\x.pdf", "doc/x.pdf"},                 // a relative name
        {"http://a.b\\c.pdf", "http://a.b\\c.pdf"},  // a web link keeps its backslashes
        {"($h)/x.pdf", "($h)/x.pdf"},                // lower case is no placeholder
        {"/x/($H)/y", "/x/($H)/y"},                  // only a leading placeholder counts
        {"($G)/geraet.pdf", "($G)/geraet.pdf"},      // folder not set: never the file-system root
    };
    // In this table the columns mean input and expected result, and only expansion is tested.
    // These inputs don't come back in the same form, for example "($H)\doc\x.pdf" would return
    // with forward slashes.
    for (const Case& c : shownOnly) EXPECT_EQ(DirMacroToPath(QString::fromUtf8(c.shown)), QString::fromUtf8(c.stored)) << c.shown;
    EXPECT_EQ(PathToDirMacro(QStringLiteral("/data/docs/x.pdf")), QStringLiteral("($H)/docs/x.pdf"));
    // With the parts folder empty, "/data/doc" is the folder to match. "/data/docs/x.pdf" begins
    // with the same letters but has no "/" after them, so it stays as it is. This second object is
    // destroyed first and puts back the first one's folders, then the first restores the original
    // ones.
    Folders docOnly(QString(), QStringLiteral("/data/doc"));
    EXPECT_EQ(PathToDirMacro(QStringLiteral("/data/docs/x.pdf")), QStringLiteral("/data/docs/x.pdf"));
    EXPECT_EQ(PathToDirMacro(QStringLiteral("/data/doc/a/b.pdf")), QStringLiteral("($D)/a/b.pdf"));
}

TEST(ManualPaths, FieldHandlersStoreThePlaceholderAndClearToNull)
{
    Folders f;
    TMemDataset ds;
    ds.AddFieldDef(QStringLiteral("Handbuch"), TFieldType::ftString, 255);
    ds.Open();
    // The handlers go onto the dataset's fields before any text is set. From then on SetText
    // stores the placeholder form and DisplayText expands it again, while AsString shows what is
    // really stored.
    AttachHandbuchTexts(&ds);
    TField* hb = ds.FieldByName(QStringLiteral("Handbuch"));
    ds.Append();
    hb->SetText(QStringLiteral("/data/doc/a.pdf"));
    EXPECT_EQ(hb->AsString(), QStringLiteral("($H)/doc/a.pdf"));
    EXPECT_EQ(hb->DisplayText(), QStringLiteral("/data/doc/a.pdf"));
    // Empty text has to become null and not an empty string, so a cleared field looks the same as
    // one that was never filled.
    hb->SetText(QString());
    EXPECT_TRUE(hb->IsNull());
    EXPECT_EQ(hb->DisplayText(), QString());
}

TEST(ManualPaths, OpeningReportsAMissingLocalFileInsteadOfBrowsingIt)
{
    TestTempDir dir;
    // The temporary folder serves as the parts folder, so "($H)/lm317.pdf" expands to the file
    // created below.
    Folders f(dir.Path());
    QFile file(dir.File(QStringLiteral("lm317.pdf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QStringList opened, status;
    // The handlers set below capture local lists by reference. The old context must be put back
    // before this test returns, or later calls would write into lists that no longer exist.
    TGridContext saved = GridContext();
    // Both handlers write into one list with a prefix, which records which of them was called,
    // with what path and in what order.
    GridContext().OpenDocument = [&](const QString& p) { opened << QStringLiteral("doc:") + p; return true; };
    GridContext().OpenURL = [&](const QString& p) { opened << QStringLiteral("url:") + p; return true; };
    GridContext().StatusMessage = [&](const QString& s) { status << s; };

    EXPECT_TRUE(OpenManualPath(DirMacroToPath(QStringLiteral("($H)/lm317.pdf"))));
    EXPECT_TRUE(OpenManualPath(QStringLiteral("www.ti.com/lit/ds/lm317.pdf")));
    {
        // Each expected message is announced before the call that shows it. Neither call may reach
        // a handler, which the list of exactly three entries confirms at the end.
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("nicht gefunden"), mrOK);
        EXPECT_FALSE(OpenManualPath(DirMacroToPath(QStringLiteral("($H)/gone.pdf"))));
        r.ExpectMessage(QStringLiteral("nicht gefunden"), mrOK);
        // A placeholder without a folder is not expanded, so it is reported like a missing file.
        EXPECT_FALSE(OpenManualPath(QStringLiteral("($G)/unset.pdf")));
    }
    // With true as second argument the folder that holds the file is opened, so the last entry is
    // the temporary folder and not the PDF.
    EXPECT_TRUE(OpenManualPath(dir.File(QStringLiteral("lm317.pdf")), true));
    GridContext() = saved;

    EXPECT_EQ(opened, (QStringList{QStringLiteral("doc:") + dir.File(QStringLiteral("lm317.pdf")),
                                   QStringLiteral("url:http://www.ti.com/lit/ds/lm317.pdf"),
                                   QStringLiteral("doc:") + dir.Path()}));
    // Stops here if there are too few messages, since the next lines index the list. More than two
    // are allowed because the later calls may report as well.
    ASSERT_GE(status.size(), 2);
    EXPECT_EQ(status[0], QStringLiteral("Öffne Datei: ") + dir.File(QStringLiteral("lm317.pdf")));
    EXPECT_EQ(status[1], QStringLiteral("Öffne Link: http://www.ti.com/lit/ds/lm317.pdf"));
}

TEST(PartFolders, TemplateLinesWithFieldAndDatePlaceholders)
{
    // Day, hour, minute and second are chosen so that padding shows: 9:05:07 must come out as
    // "09.05.07".
    const QDateTime day(QDate(2024, 8, 27), QTime(9, 5, 7));
    // Stands in for the part's fields. Returning false means the name is unknown, and the
    // placeholder then stays in the line as written.
    auto field = [](const QString& name, QString& text) {
        if (name == QLatin1String("BEZEICHNUNG")) text = QStringLiteral("LM 317");
        else if (name == QLatin1String("ID")) text = QStringLiteral("12");
        else return false;
        return true;
    };
    // A blank in a field value becomes "_", as in "LM_317", but one in a date format is kept.
    // "$A$" is year, month and day as 24, 8 and 27. "$$" gives a single "$", and a date
    // placeholder with a blank format gives nothing.
    const std::pair<const char*, const char*> cases[] = {
        {"/p/$BEZEICHNUNG$/$Dyyyy$", "/p/LM_317/2024"},
        {"/p/$ID$_$Dyyyy-mm-dd hh.nn.ss$", "/p/12_2024-08-27 09.05.07"},
        {"/p/$A$/$Da$/$DA$", "/p/24827/24827/24827"},
        {"/p/$$x$D $", "/p/$x"},
        {"/p/$bezeichnung$/$ BEZEICHNUNG$/$NOFIELD$", "/p/$bezeichnung$/$ BEZEICHNUNG$/$NOFIELD$"},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(ExpandFolderLine(QString::fromUtf8(line), field, day), QString::fromUtf8(expected)) << line;
    // The month takes one character, so December is written as C, while the day keeps two digits:
    // 24, C, 05.
    EXPECT_EQ(ExpandFolderLine(QStringLiteral("/p/$A$"), field, QDateTime(QDate(2024, 12, 5), QTime(1, 0))),
              QStringLiteral("/p/24C05"));
}

// Runs the folder command on a real database and a temporary parts folder. The member order
// matters: the folders need the path built before them, and the query is destroyed before the
// database it was created on.
class PartFoldersDb : public ::testing::Test {
protected:
    TSchemaDb db{0};
    TestTempDir dir;
    QString parts = dir.File(QStringLiteral("Handbuch"));
    Folders folders{parts};
    std::unique_ptr<TZQuery> part = CreateQuery(&db.c);

    void SetUp() override
    {
        QDir().mkpath(parts);
        // OpenPart refers to this type by ID 1, so it has to be the first row in the table.
        db.Exec(QStringLiteral("INSERT INTO tree_typ (Bezeichnung) VALUES ('Regler')"));
        // The template has one folder per line. The order counts, because the folder from the
        // first line is the one offered as manual path.
        db.Exec(QStringLiteral("INSERT INTO param (ParNr, ParName, ValMemo) VALUES (17, 'VerzBauteil', :P0)"),
                {QStringLiteral("($H)/$BEZEICHNUNG$/$Dyyyy$\n($H)/$BEZEICHNUNG$/Datenblatt")});
    }
    void OpenPart(const QString& name, const QString& handbuch = {})
    {
        // An empty argument is bound as a typed null, so the part has no manual at all and not an
        // empty text.
        db.Exec(QStringLiteral("INSERT INTO bauteil (tree_typ_ID, Bezeichnung, Handbuch) VALUES (1, :P0, :P1)"),
                {name, handbuch.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(handbuch)});
        part->SQL.SetText(QStringLiteral("SELECT * FROM bauteil WHERE Bezeichnung = :B"));
        part->ParamByName(QStringLiteral("B"))->SetValue(name);
        part->Open();
    }
};

TEST_F(PartFoldersDb, FoldersAreMadeAndTheFirstBecomesTheManualPath)
{
    OpenPart(QStringLiteral("LM 317"));
    mnBVerzClick(part.get());
    // The command takes no date, so the expected year comes from the clock.
    const QString year = QString::number(QDate::currentDate().year());
    EXPECT_TRUE(QFileInfo(parts + QStringLiteral("/LM_317/") + year).isDir());
    EXPECT_TRUE(QFileInfo(parts + QStringLiteral("/LM_317/Datenblatt")).isDir());
    EXPECT_TRUE(part->IsEditing());  // set, not posted
    EXPECT_EQ(part->FieldByName(QStringLiteral("Handbuch"))->AsString(), parts + QStringLiteral("/LM_317/") + year);
}

TEST_F(PartFoldersDb, AManualPathIsKept)
{
    OpenPart(QStringLiteral("LM 317"), QStringLiteral("http://ti.com/lm317.pdf"));
    mnBVerzClick(part.get());
    // An existing manual doesn't stop the folders from being made; it only keeps the field from
    // being overwritten.
    EXPECT_TRUE(QFileInfo(parts + QStringLiteral("/LM_317/Datenblatt")).isDir());
    EXPECT_EQ(part->FieldByName(QStringLiteral("Handbuch"))->AsString(), QStringLiteral("http://ti.com/lm317.pdf"));
}

TEST_F(PartFoldersDb, APartNameCannotLeaveThePartsFolder)
{
    // Put into the template unchanged, this name would add path steps that climb out of the parts
    // folder. It has to end up as plain folder names below it.
    OpenPart(QStringLiteral("../../evil"));
    mnBVerzClick(part.get());
    const QStringList outside = QDir(dir.Path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_EQ(outside, QStringList{QStringLiteral("Handbuch")});
    for (const QString& made : QDir(parts).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        EXPECT_FALSE(made.contains(QLatin1String(".."))) << made.toStdString();
        EXPECT_FALSE(made.contains(QLatin1Char('/')));
    }
}

TEST_F(PartFoldersDb, ATemplateThatLeavesItsFolderMakesNothing)
{
    // The first line alone would be fine. The second resolves to a folder beside the parts folder
    // and the third has no folder set, and the test expects that not even the first line's folder
    // is made.
    db.Exec(QStringLiteral("UPDATE param SET ValMemo = :P0 WHERE ParNr = 17"),
            {QStringLiteral("($H)/$BEZEICHNUNG$\n($H)/../outside/$BEZEICHNUNG$\n($G)/$BEZEICHNUNG$")});
    OpenPart(QStringLiteral("LM 317"));
    TTestResponder r;
    r.ExpectMessage(QStringLiteral("nicht im vorgesehenen Verzeichnis"), mrOK);
    mnBVerzClick(part.get());
    EXPECT_TRUE(QDir(parts).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_FALSE(QFileInfo(dir.File(QStringLiteral("outside"))).exists());
    // A refused template must not start an edit on the part either.
    EXPECT_FALSE(part->IsEditing());
}

TEST(PathInsideFolder, LinksAndDotsAreResolved)
{
    TestTempDir dir;
    QDir().mkpath(dir.File(QStringLiteral("base/sub")));
    QDir().mkpath(dir.File(QStringLiteral("other")));
    // The link lies inside the base folder by its text but leads to the folder beside it.
    QFile::link(dir.File(QStringLiteral("other")), dir.File(QStringLiteral("base/jump")));
    const QString base = dir.File(QStringLiteral("base"));
    // The target need not exist yet, as the check is also wanted for folders still to be made.
    EXPECT_TRUE(PathInsideFolder(base + QStringLiteral("/sub/new/deeper"), base));
    EXPECT_TRUE(PathInsideFolder(base, base));
    EXPECT_FALSE(PathInsideFolder(base + QStringLiteral("/../other/x"), base));
    EXPECT_FALSE(PathInsideFolder(base + QStringLiteral("/jump/x"), base));
    // "basement" starts with the letters of "base", so comparing the text without a separator
    // would wrongly accept it.
    EXPECT_FALSE(PathInsideFolder(dir.File(QStringLiteral("basement/x")), base));
}

}  // namespace

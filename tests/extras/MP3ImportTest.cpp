// The collection's rules without widgets, and the two ways files come in: the
// folder reading into table mp3 (SQLite and the servers) and the staging list
// of the import window in its own in-memory database.
#include "db/QueryFactory.h"
#include "db/uDatenbank.h"
#include "extras/uMP3.h"
#include "extras/uMP3Import.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "support/Files.h"
#include "support/TempDir.h"
#include "support/Workshop.h"
#include "support/WorkshopMP3.h"

#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Extensions are listed with their dots, music first and video second. Rows of the first kind get
// FileTyp 1, those of the second FileTyp 2; .mpg counts as video here, which the staging test
// relies on.
const TMP3Types kTypes{QStringLiteral(".mp3.wmv.m4a"), QStringLiteral(".avi.mpg")};

TEST(MP3Rules, SearchPatternTakesTheTextLiterally)
{
    // An empty pattern means no search condition. Other texts match from their start, with %
    // appended; a leading * puts a % in front as well and so searches inside the text. The
    // wildcards % and _ typed by the user are escaped with !, so "ab%c" becomes "ab!%c%".
    struct Case {
        const char* text;
        const char* pattern;
    } cases[] = {{"", ""}, {"**", ""}, {"abc", "abc%"}, {"*abc", "%abc%"}, {"abc*", "abc%"}, {"ab%c", "ab!%c%"}, {"a_b", "a!_b%"}};
    for (const Case& c : cases) EXPECT_EQ(MP3SearchPattern(QString::fromUtf8(c.text)), QString::fromUtf8(c.pattern)) << c.text;
}

TEST(MP3Rules, ListStatementOfFiltersAndTreeNode)
{
    // A default filter gives the bare statement: the SELECT and the ORDER BY as two lines, with no
    // WHERE between them.
    TMP3Filter f;
    EXPECT_EQ(MP3OpenSQL(f, 0).Text(), QStringLiteral("SELECT * FROM mp3 \nORDER BY IDV2Artist, IDV2Album, IDV2Track, IDV2Titel"));
    f.Search = true;
    f.SearchText = QStringLiteral("**");  // no search condition
    // Level 3 is an album node, so the kind, the artist and the album all limit the rows. The
    // kind, 2 for video, goes into the text as a number, while the two names become parameters.
    f.TreeLevel = 3;
    f.TreeRootData = 2;
    f.TreeArtist = QStringLiteral("A%");
    f.TreeAlbum = QStringLiteral("B");
    f.Typ = true;
    f.TypChecked = 0;
    const TMP3Statement s = MP3OpenSQL(f, 0);
    // The first condition that is present opens with WHERE and the next with AND. The search "**"
    // adds none, so the type filter takes the WHERE although the search is switched on.
    EXPECT_EQ(s.Lines.value(1), QStringLiteral("WHERE (FileTyp = 0)"));
    EXPECT_EQ(s.Lines.value(2), QStringLiteral(" AND (FileTyp = 2 AND IDV2Artist LIKE :Like5 AND IDV2Album LIKE :Like6 )"));
    // The names Like5 and Like6 are fixed and do not count up from 1, so two parameters are right
    // here: the search without a condition binds none.
    ASSERT_EQ(s.Params.size(), 2);
    EXPECT_EQ(s.Params[0].second, QVariant(QStringLiteral("A%")));  // tree values as they are
    // The playlist root and the root "*" add nothing.
    TMP3Filter p;
    p.TreeLevel = 1;
    p.TreeRootData = 9;
    // Just the SELECT and the ORDER BY remain.
    EXPECT_EQ(MP3OpenSQL(p, 0).Lines.size(), 2);
}

TEST(MP3Rules, FieldTexts)
{
    const QString dp = QStringLiteral(",");  // the program's decimal comma on every machine
    // Below an hour the minutes have no leading zero, from 3600 seconds on the hours appear with
    // two digits. A null stays an empty text, while a real 0 shows as 0:00.
    struct Case {
        QVariant value;
        const char* duration;
    } durations[] = {{QVariant(), ""}, {65.0, "1:05"}, {3599.0, "59:59"}, {3600.0, "01:00:00"}, {0.0, "0:00"}};
    for (const Case& c : durations) EXPECT_EQ(MP3DurationText(c.value), QString::fromUtf8(c.duration)) << c.duration;
    EXPECT_EQ(MP3SizeText(QVariant()), QString());
    // Below 1024 the size is a plain number without a unit.
    EXPECT_EQ(MP3SizeText(1023), QStringLiteral("1023"));
    EXPECT_EQ(MP3SizeText(1024), QStringLiteral("1") + dp + QStringLiteral("00 KB"));
    EXPECT_EQ(MP3SizeText(1048576), QStringLiteral("1") + dp + QStringLiteral("00 MB"));
    // MB is the largest unit: 3 GiB are 3072 MB and not 3 GB. The qint64 is needed because 3 << 30
    // does not fit a 32-bit int.
    EXPECT_EQ(MP3SizeText(qint64(3) << 30), QStringLiteral("3072") + dp + QStringLiteral("00 MB"));
}

TEST(MP3Rules, RatingStepsAndImages)
{
    // A null rating counts as 0 before the step, so the first click gives 1 or -1. The result
    // stays between -10 and 10: stepping beyond an end returns the end itself.
    struct Case {
        QVariant rating;
        int step;
        QVariant expected;
    } cases[] = {{QVariant(), 1, 1}, {QVariant(), -1, -1}, {10, 1, 10}, {-10, -1, -10}, {-9, -1, -10}, {9, 1, 10}, {0, 1, 1}};
    for (const Case& c : cases) EXPECT_EQ(MP3RatingStep(c.rating, c.step), c.expected) << c.rating.toString().toStdString();
    // A rated row uses its rating plus 11 as the image index, so -10 gives 1, 0 gives 11 and 10
    // gives 21. An unrated row lies outside that range, so it can be told from a rating of 0.
    EXPECT_EQ(MP3RatingImageIndex(QVariant()), 23);  // the grey star
    EXPECT_EQ(MP3RatingImageIndex(-10), 1);          // ten red stars
    EXPECT_EQ(MP3RatingImageIndex(0), 11);           // one yellow star
    EXPECT_EQ(MP3RatingImageIndex(10), 21);          // ten green stars
}

TEST(MP3Rules, OnlyMediaFilesInsideTheCollectionMayBeDeleted)
{
    TestTempDir dir;
    const QString root = dir.File(QStringLiteral("mp3"));
    WriteTestFile(root + QStringLiteral("/a/song.mp3"), "x");
    WriteTestFile(root + QStringLiteral("/a/notes.txt"), "x");
    WriteTestFile(dir.File(QStringLiteral("elsewhere/song.mp3")), "x");
    // A link that lies inside the collection under a media name but leads to a file outside it.
    // Judging by the path text alone would allow it.
    QFile::link(dir.File(QStringLiteral("elsewhere/song.mp3")), root + QStringLiteral("/a/link.mp3"));
    // The path with two ".." starts with the collection's folder as text, but leads up out of root
    // and into "elsewhere", so it is refused. A folder, a text file and an empty path are refused
    // as well.
    struct Case {
        QString path;
        bool deletable;
    } cases[] = {{root + QStringLiteral("/a/song.mp3"), true},
                 {root + QStringLiteral("/a/notes.txt"), false},
                 {dir.File(QStringLiteral("elsewhere/song.mp3")), false},
                 {root + QStringLiteral("/a/../../elsewhere/song.mp3"), false},
                 {root + QStringLiteral("/a/link.mp3"), false},
                 {root + QStringLiteral("/a"), false},
                 {QString(), false}};
    for (const Case& c : cases)
        EXPECT_EQ(MP3FileDeletable(c.path, {root}, kTypes.Music, kTypes.Video), c.deletable) << c.path.toStdString();
    // Without a collection folder nothing counts as inside, so even the file accepted above may
    // not be deleted.
    EXPECT_FALSE(MP3FileDeletable(root + QStringLiteral("/a/song.mp3"), {}, kTypes.Music, kTypes.Video));
}

// ---- folder reading --------------------------------------------------------------

struct FolderReading : ::testing::Test {
    // The order of these two members matters: the collection is added to the workshop, which
    // therefore has to be constructed first.
    TWorkshop w;
    TWorkshopMP3 m = AddWorkshopMP3(w);
    // The tests use the columns by position: 0 artist, 1 album, 2 title, 3 track, 4 kind, 5 bit
    // rate, 6 version, 7 genre, 8 year. An unknown ID gives an empty list, whose values read as
    // null, so a check for null alone does not prove that the row exists.
    QVariantList Row(qint64 id)
    {
        const auto rows = w.Rows("SELECT IDV2Artist, IDV2Album, IDV2Titel, IDV2Track, FileTyp, FileBitrate, FileVersion, "
                                 "IDV2Genre, IDV2Year FROM mp3 WHERE ID=?",
                                 {id});
        return rows.value(0);
    }
};

TEST_F(FolderReading, TagsMpegDataAndNamesOfUntaggedFiles)
{
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM mp3").toInt(), 4);  // _skip/ is not read
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM mp3 WHERE Handbuch LIKE '%hidden%'").toInt(), 0);
    const QVariantList dawn = Row(m.idDawn);
    EXPECT_EQ(dawn.value(0).toString(), QStringLiteral("Alpha"));
    EXPECT_EQ(dawn.value(2).toString(), QStringLiteral("Dawn"));
    EXPECT_EQ(dawn.value(3).toInt(), 1);
    EXPECT_EQ(dawn.value(4).toInt(), 1);
    EXPECT_EQ(dawn.value(5).toInt(), 128);
    EXPECT_EQ(dawn.value(6).toString(), QStringLiteral("1 3"));
    EXPECT_EQ(dawn.value(7).toString(), QStringLiteral("Rock"));
    EXPECT_EQ(dawn.value(8).toString(), QStringLiteral("2001"));
    // A track given as "number/total" is not taken over as 2 but left null. This also decides the
    // list order on the page, where Noon comes before Dawn.
    EXPECT_TRUE(Row(m.idNoon).value(3).isNull());  // TRCK "2/12"
    const QVariantList x = Row(m.idX);
    // This file has no tags, so artist, album and title come from its folders and its file name.
    EXPECT_EQ(x.value(0).toString(), QStringLiteral("Beta"));
    EXPECT_EQ(x.value(1).toString(), QStringLiteral("Best.Of"));
    EXPECT_EQ(x.value(2).toString(), QStringLiteral("x"));
    const QVariantList demo = Row(m.idDemo);
    EXPECT_EQ(demo.value(4).toInt(), 2);  // video, named by its file only
    EXPECT_EQ(demo.value(2).toString(), QStringLiteral("demo"));
    // For a video the folders are not taken as artist, so the field stays null.
    EXPECT_TRUE(demo.value(0).isNull());
}

TEST_F(FolderReading, ASecondReadingChangesNothing)
{
    // The change time and the GUID are compared too: a row written again with equal values would
    // still show up as a difference.
    const auto before = w.Rows("SELECT ID, AendDatum, IDGUID FROM mp3 ORDER BY ID");
    const TMP3ReadResult r = MP3ReadVerz(&w.DB(), m.Folder, kTypes);
    // Files counts what was read, Posted what was written, so an unchanged folder gives 4 and 0.
    EXPECT_EQ(r.Files, 4);
    EXPECT_EQ(r.Posted, 0);
    EXPECT_EQ(w.Rows("SELECT ID, AendDatum, IDGUID FROM mp3 ORDER BY ID"), before);
}

TEST_F(FolderReading, CapitalExtensionsBigFilesAndUnmetRows)
{
    // The extension list is in small letters; a file ending in .MP3 has to be recognised all the
    // same and its tags read.
    WriteMP3Frames(m.Folder + QStringLiteral("/Beta/Loud/SHOUT.MP3"));
    RunId3v2({"-a", "Beta", "-A", "Loud", "-t", "Shout", m.Folder + QStringLiteral("/Beta/Loud/SHOUT.MP3")});
    // A sparse video beyond 2 GiB.
    const QString big = m.Folder + QStringLiteral("/Clips/big.avi");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 3 GiB and 5 bytes lie above 2147483647, the largest signed 32-bit number. Growing the
        // file by resize writes no data, so the test needs little disk space where sparse files
        // are supported.
        ASSERT_TRUE(f.resize((qint64(3) << 30) + 5));
    }
    // A row of a file outside the folder, and one whose file is gone.
    WorkshopInsert(w.DB(), QStringLiteral("mp3"), {{"Handbuch", QStringLiteral("/music/elsewhere.mp3")}, {"FileTyp", 1}});
    // The file goes but its row stays. The reading reports such a row as unmet and does not remove
    // it.
    QFile::remove(m.X);
    const TMP3ReadResult r = MP3ReadVerz(&w.DB(), m.Folder, kTypes);
    // One row names a file outside the folder, the other the file just removed.
    EXPECT_EQ(r.Unmet, 2);
    EXPECT_EQ(w.Value("SELECT IDV2Titel FROM mp3 WHERE Handbuch LIKE '%SHOUT.MP3'").toString(), QStringLiteral("Shout"));
    EXPECT_EQ(w.Value("SELECT FileSize FROM mp3 WHERE Handbuch=?", {big}).toLongLong(), (qint64(3) << 30) + 5);
}

// The size column holds sizes beyond 2 GiB on every kind.
class FolderReadingServer : public ::testing::TestWithParam<const char*> {};

// A name other than "pg" or "firebird" falls through to MariaDB, so a new server needs its own
// line here as well as an entry in the list of parameters.
ServerParams FolderReadingParams(const char* name)
{
    const QLatin1String n(name);
    if (n == QLatin1String("pg")) return PostgresParams();
    if (n == QLatin1String("firebird")) return FirebirdParams();
    return MariaDBParams();
}

TEST_P(FolderReadingServer, BigFileSizes)
{
    TServerWorkshop s(FolderReadingParams(GetParam()), "mp3");
    {
        // The table may already be there, so it is created only when missing. The block ends the
        // query's life before the reading starts.
        auto q = CreateQuery(&s.DB());
        if (!TableExists(*q, QStringLiteral("mp3"), s.Kind())) CreateTableMp3(&s.DB(), s.Kind());
    }
    TestTempDir dir;
    const QString big = dir.File(QStringLiteral("Clips/big.avi"));
    // Writes the empty file first, which also provides its folder; the block below then opens it
    // and sets its length.
    WriteTestFile(big, "");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // 5 GiB and 1 byte exceed even an unsigned 32-bit number, so a column or a conversion of
        // either 32-bit kind would give a wrong size.
        ASSERT_TRUE(f.resize((qint64(5) << 30) + 1));
    }
    WriteMP3Frames(dir.File(QStringLiteral("A/B/song.mp3")));
    const TMP3ReadResult r = MP3ReadVerz(&s.DB(), dir.Path(), kTypes);
    EXPECT_EQ(r.Posted, 2);
    EXPECT_EQ(s.Value("SELECT FileSize FROM mp3 WHERE FileTyp=2").toLongLong(), (qint64(5) << 30) + 1);
    // The song has no tags, so its album comes from the folder B.
    EXPECT_EQ(s.Value("SELECT IDV2Album FROM mp3 WHERE FileTyp=1").toString(), QStringLiteral("B"));
    // The second reading compares the files with the values read back from the server. If the size
    // came back changed, the row would be posted again.
    EXPECT_EQ(MP3ReadVerz(&s.DB(), dir.Path(), kTypes).Posted, 0);
}

// A collection table of an older program, with a 32-bit size column, is widened in place.
TEST_P(FolderReadingServer, OldSizeColumnIsWidenedKeepingItsRows)
{
    TServerWorkshop s(FolderReadingParams(GetParam()), "mp3old");
    {
        auto q = CreateQuery(&s.DB());
        // A table left by an earlier run would already have the wide column, and the widening
        // would then have nothing to do.
        if (TableExists(*q, QStringLiteral("mp3"), s.Kind())) SQLExecute(*q, QStringLiteral("DROP TABLE mp3"));
        SQLExecute(*q, QStringLiteral("CREATE TABLE mp3 (ID INTEGER NOT NULL PRIMARY KEY, FileSize INTEGER, Handbuch VARCHAR(250))"));
        // 2000000000 still fits a signed 32-bit column, so the old table accepts it, and the value
        // can be checked after the change of type.
        SQLExecute(*q, QStringLiteral("INSERT INTO mp3 (ID, FileSize, Handbuch) VALUES (1, 2000000000, '/m/a.mp3')"));
    }
    EXPECT_TRUE(MP3WidenFileSize(&s.DB()));
    // The result tells whether the column was changed. A second call finds it wide already and
    // returns false, so the function can be called repeatedly.
    EXPECT_FALSE(MP3WidenFileSize(&s.DB()));  // done once
    EXPECT_EQ(s.Value("SELECT FileSize FROM mp3 WHERE ID=1").toLongLong(), 2000000000);
    // This value would not fit the old column; storing it and reading it back proves that the type
    // really changed and not just the return value.
    s.Value("UPDATE mp3 SET FileSize=? WHERE ID=1", {(qint64(5) << 30) + 1});
    EXPECT_EQ(s.Value("SELECT FileSize FROM mp3 WHERE ID=1").toLongLong(), (qint64(5) << 30) + 1);
    // A table made by this program is left alone.
    {
        auto q = CreateQuery(&s.DB());
        SQLExecute(*q, QStringLiteral("DROP TABLE mp3"));
    }
    CreateTableMp3(&s.DB(), s.Kind());
    EXPECT_FALSE(MP3WidenFileSize(&s.DB()));
}

// Each name is handed to GetParam(), so both server tests run once per server.
INSTANTIATE_TEST_SUITE_P(Servers, FolderReadingServer, ::testing::Values("mariadb", "pg", "firebird"));

// ---- staging ---------------------------------------------------------------------

TEST_F(FolderReading, StagingMatchesTheWholeCollection)
{
    TestTempDir dir;
    const QString folder = dir.File(QStringLiteral("new"));
    // The same title in other case (the collection has 128 kbit/s).
    const QString same = folder + QStringLiteral("/a/dawn.mp3");
    WriteMP3Frames(same);
    // Artist, album and title differ from the collection's row in case only. The match ignores
    // case, and the bit rate is the same, so the file is proposed as 2, not to be copied.
    RunId3v2({"-a", "ALPHA", "-A", "first light", "-t", "DAWN", same});
    // A video title of the collection: not limited to music rows.
    const QString fresh = folder + QStringLiteral("/b/fresh.mp3");
    WriteMP3Frames(fresh);
    RunId3v2({"-a", "Gamma", "-A", "New", "-t", "Fresh", fresh});
    // The extension makes this a video whatever the content, so it serves to show that staging
    // takes music alone.
    WriteTestFile(folder + QStringLiteral("/b/clip.mpg"), QByteArray(100, '\0'));
    // A twin without a bit rate counts as 0: overwrite.
    w.Value("UPDATE mp3 SET FileBitrate=NULL WHERE ID=?", {m.idX});
    const QString better = folder + QStringLiteral("/Beta/Best.Of.1999/x.mp3");
    WriteMP3Frames(better);
    // Only a title, as the collection's video row "demo": found though no music view shows it.
    const QString demo = folder + QStringLiteral("/b/demo.mp3");
    WriteMP3Frames(demo);
    RunId3v2({"-t", "demo", demo});

    TMP3Staging staging;
    EXPECT_EQ(staging.Conn().Database, QStringLiteral(":memory:"));
    // Five files lie below the folder: dawn, fresh, clip, x and demo. Without clip.mpg four
    // remain.
    EXPECT_EQ(staging.Stage(folder, &w.DB(), kTypes), 4);  // the video is not staged
    TZQuery* q = staging.qMem();
    ASSERT_TRUE(q->Active());
    EXPECT_EQ(q->RecordCount(), 4);
    // Returns the proposed action and the matched row of the collection for one file. It leaves
    // the cursor on that file's row, which the album check below relies on. The check inside is an
    // EXPECT because an ASSERT cannot be used in a function that returns a value.
    auto action = [q](const QString& path) {
        EXPECT_TRUE(q->Locate(QStringLiteral("Handbuch"), path)) << path.toStdString();
        return QPair<int, qint64>(q->FieldByName(QStringLiteral("Action"))->AsInteger(),
                                  q->FieldByName(QStringLiteral("MP3_ID"))->AsLargeInt());
    };
    // 1 stands for a new title, 2 for one not to be copied and 3 for overwriting. The ID of the
    // collection's row is filled for 3; for 1 and 2 it is 0.
    EXPECT_EQ(action(same), qMakePair(2, qint64(0)));
    EXPECT_EQ(action(fresh), qMakePair(1, qint64(0)));
    EXPECT_EQ(action(demo), qMakePair(3, m.idDemo));
    // The twin's bit rate was set to null above and counts as 0, so the new file has the higher
    // rate and is to replace it.
    EXPECT_EQ(action(better), qMakePair(3, m.idX));
    // The cursor still stands on the untagged x.mp3. Its folder "Best.Of.1999" gives the album
    // without the year at the end, while the dot inside the name stays.
    EXPECT_EQ(q->FieldByName(QStringLiteral("IDV2Album"))->AsString(), QStringLiteral("Best.Of"));
    // The staging list is in memory only: the collection's database has no such table.
    auto t = CreateQuery(&w.DB());
    EXPECT_FALSE(TableExists(*t, QStringLiteral("mp3imp"), 0));
    // Staging again starts from an empty list.
    EXPECT_EQ(staging.Stage(folder + QStringLiteral("/b"), &w.DB(), kTypes), 2);
    // Folder b holds fresh, demo and the video, so two rows remain and none of the first staging.
    // The same query object shows the new list, so q stays usable across stagings.
    EXPECT_EQ(q->RecordCount(), 2);
}

}  // namespace

// Tags and MPEG data of media files: files made here (MPEG frames written by
// the test, tagged with id3v2), written through TagLib and read back by id3v2.
#include "extras/uMP3Tag.h"
#include "platform/core/Exceptions.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Two and a half seconds of MPEG-1 layer III frames at 128 kbit/s, 44.1 kHz.
void WriteFrames(const QString& path)
{
    // An ASSERT in a helper leaves only the helper, not the calling test, and it compiles only
    // because this function returns void.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The explicit length 4 keeps the header's last byte, a zero that would end a plain C string.
    // A frame of 128 kbit/s at 44.1 kHz takes 144 * 128000 / 44100 = 417 bytes, so 413 follow the
    // header; with another length the next header would not be where the first one says.
    for (int i = 0; i < 100; ++i) f.write(QByteArray("\xff\xfb\x90\x00", 4) + QByteArray(413, '\0'));
}

// Runs the id3v2 command line tool and returns both output streams as one text. A tool that cannot
// start or needs more than ten seconds fails the test through EXPECT, since ASSERT does not
// compile in a function that returns a value.
QString Id3v2(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("id3v2"), args);
    EXPECT_TRUE(p.waitForFinished(10000));
    return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
}

struct MP3File : ::testing::Test {
    TestTempDir dir;
    // Members are initialised in declaration order, so dir must stay above file.
    QString file = dir.File("song.mp3");
    void SetUp() override
    {
        WriteFrames(file);
        Id3v2({"-a", "Alt", "-A", "Best", "-t", "Song", "-T", "3/12", "-y", "1999", "--TENC", "lame", file});
    }
};

TEST_F(MP3File, ReadsID3v2AndTheMpegData)
{
    const TMP3FileData d = ReadMP3File(file);
    EXPECT_TRUE(d.HasV2);
    EXPECT_EQ(d.Tags.Artist, QStringLiteral("Alt"));
    EXPECT_EQ(d.Tags.Album, QStringLiteral("Best"));
    EXPECT_EQ(d.Tags.Titel, QStringLiteral("Song"));
    EXPECT_EQ(d.Tags.Year, QStringLiteral("1999"));
    EXPECT_EQ(d.Tags.Encoder, QStringLiteral("lame"));
    EXPECT_TRUE(d.Tags.Track.isNull());  // "3/12" is no plain number
    EXPECT_TRUE(d.MpegOk);
    EXPECT_EQ(d.Version, QStringLiteral("1 3"));
    EXPECT_EQ(d.Bitrate, 128);
    // 100 frames of 1152 samples at 44100 Hz last 2.61 s; the expected 2 shows whole seconds, cut
    // and not rounded.
    EXPECT_EQ(d.Duration, 2);
}

TEST_F(MP3File, FallsBackToID3v1)
{
    Id3v2({"-d", file});  // only the ID3v2 tag goes
    Id3v2({"-1", "-a", "Eins", "-T", "7", file});
    const TMP3FileData d = ReadMP3File(file);
    EXPECT_FALSE(d.HasV2);
    EXPECT_TRUE(d.HasV1);
    EXPECT_EQ(d.Tags.Artist, QStringLiteral("Eins"));
    EXPECT_EQ(d.Tags.Track, QVariant(7));
}

TEST_F(MP3File, AnArtistEditWritesID3v2AndDropsID3v1)
{
    // Without an ID3v1 tag at the start, the "No ID3v1 tag" check below would prove nothing.
    ASSERT_TRUE(Id3v2({"-l", file}).contains(QStringLiteral("id3v1 tag info")));
    TMP3Tags row = ReadMP3File(file).Tags;
    // The track "3/12" was read as null, so the number 3 alone already makes the row differ.
    row.Track = 3;
    EXPECT_TRUE(MP3TagsDiffer(row, ReadMP3File(file).Tags));
    row.Artist = QStringLiteral("Neu");
    EXPECT_TRUE(WriteMP3Tags(file, row));
    const QString listing = Id3v2({"-l", file});
    EXPECT_TRUE(listing.contains(QStringLiteral("TPE1 (Lead performer(s)/Soloist(s)): Neu"))) << listing.toStdString();
    // The line break at the end tells the new "3" from the old "3/12".
    EXPECT_TRUE(listing.contains(QStringLiteral("TRCK (Track number/Position in set): 3\n"))) << listing.toStdString();
    EXPECT_TRUE(listing.contains(QStringLiteral("TYER (Year): 1999"))) << listing.toStdString();
    EXPECT_TRUE(listing.contains(QStringLiteral("No ID3v1 tag"))) << listing.toStdString();
    // Written again unchanged: the file is not touched.
    EXPECT_FALSE(WriteMP3Tags(file, ReadMP3File(file).Tags));
}

TEST_F(MP3File, TheEncoderAloneIsWrittenAndNothingIsStrippedWithoutAWrite)
{
    TMP3Tags row = ReadMP3File(file).Tags;
    // Reading already gave null for "3/12", so this row is just what was read, and writing it back
    // still changes the file.
    row.Track = QVariant();
    // The file's track "3/12" differs from an empty one: only a differing row writes.
    EXPECT_TRUE(WriteMP3Tags(file, row));
    Id3v2({"-1", "-a", "Alt", file});  // an ID3v1 tag again
    // The row matches the ID3v2 tag, so no write happens and the ID3v1 tag added above must
    // survive.
    EXPECT_FALSE(WriteMP3Tags(file, ReadMP3File(file).Tags));
    EXPECT_TRUE(Id3v2({"-l", file}).contains(QStringLiteral("id3v1 tag info")));
    row = ReadMP3File(file).Tags;
    row.Encoder = QStringLiteral("ffmpeg");
    EXPECT_TRUE(WriteMP3Tags(file, row));
    const QString listing = Id3v2({"-l", file});
    EXPECT_TRUE(listing.contains(QStringLiteral("TENC (Encoded by): ffmpeg"))) << listing.toStdString();
}

TEST(MP3Tags, AFileThatIsNoMP3IsReportedByName)
{
    TestTempDir dir;
    const QString file = dir.File("kaputt.mp3");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no audio");
    // Closing flushes the buffered bytes, so WriteMP3Tags sees the full content on disk.
    f.close();
    try {
        TMP3Tags row;
        row.Artist = QStringLiteral("A");
        WriteMP3Tags(file, row);
        // Reached only if nothing was thrown; without it a missing exception would pass unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(file));
    }
    EXPECT_EQ(ReadMP3File(file).HasV2, false);
}

TEST(MP3Tags, TrackTexts)
{
    // An empty QVariant stands for no track: only a positive whole number counts, with blanks
    // around it ignored.
    const std::pair<const char*, QVariant> cases[] = {{"3", 3}, {"3/12", {}}, {"0", {}}, {"-2", {}}, {"", {}}, {" 12 ", 12}};
    for (const auto& [text, want] : cases) EXPECT_EQ(MP3TrackFromText(QLatin1String(text)), want) << text;
    EXPECT_EQ(MP3TrackText(QVariant()), QString());
    EXPECT_EQ(MP3TrackText(0), QString());
    EXPECT_EQ(MP3TrackText(7), QStringLiteral("7"));
}

TEST(MP3Files, TypesNamesAndTheWalk)
{
    const QString music = QStringLiteral(".mp3.wmv.m4a"), video = QStringLiteral(".avi.mpg");
    // Case is ignored and part of a listed extension is enough: ".mp" occurs in both lists and
    // gives 1, so music wins over video.
    const std::pair<const char*, int> types[] = {{"a/b.MP3", 1}, {"x.mpg", 2}, {"x.mp", 1}, {"x.m4", 1}, {"noext", 0}, {"x.txt", 0}};
    for (const auto& [path, type] : types) EXPECT_EQ(MP3MediaType(QLatin1String(path), music, video), type) << path;

    // Folder names are cut at their last dot just like the file name, so "The.Band" becomes "The"
    // and "Best.Of.1999" becomes "Best.Of".
    const TMP3Names n = MP3UntaggedNames(QStringLiteral("/m/The.Band/Best.Of.1999/x.y.mp3"));
    EXPECT_EQ(n.Album, QStringLiteral("Best.Of"));
    EXPECT_EQ(n.Artist, QStringLiteral("The"));
    EXPECT_EQ(n.Titel, QStringLiteral("x.y"));

    TestTempDir dir;
    for (const char* p : {"A/Best.Of.1999", "A/_skip", "A/Best.Of.1999/_tief"}) QDir(dir.Path()).mkpath(QLatin1String(p));
    for (const char* p : {"A/Best.Of.1999/x.mp3", "A/_skip/y.mp3", "A/Best.Of.1999/_tief/z.mp3", "A/top.avi"}) {
        QFile f(dir.Path() + QLatin1Char('/') + QLatin1String(p));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList files = MP3WalkFolder(dir.Path() + QStringLiteral("/A/"));
    // Sorted so that the test does not depend on the order of the walk.
    files.sort();
    // Folders that begin with an underscore are left out at both depths, while a file directly in
    // the start folder is listed.
    EXPECT_EQ(files, (QStringList{dir.Path() + "/A/Best.Of.1999/x.mp3", dir.Path() + "/A/top.avi"}));
}

}  // namespace

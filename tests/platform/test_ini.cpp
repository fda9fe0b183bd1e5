// TIniFile / TMemIniFile: the file's own semantics and safe rewrites.
#include "support/Files.h"
#include "platform/core/Exceptions.h"
#include "platform/core/IniFile.h"
#include "platform/core/StringList.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "support/QtPrinters.h"
#include <unistd.h>

namespace {

// Checks how ini files are parsed, changed in memory and written back. Most tests put known bytes
// on disk, load them into a TMemIniFile, change a value, call UpdateFile() and compare the whole
// file, so an unwanted change to any other line shows up. A rewrite starts with the UTF-8 byte
// order mark held in kBom, whether or not the file had one. TIniFile differs in writing each
// change at once unless its updates are cached. A second object opened on the same path shows what
// has reached the disk.
const QByteArray kBom("\xEF\xBB\xBF");

}  // namespace

TEST(IniFileTest, SectionsAndKeysIgnoreCase)
{
    TestTempDir dir;
    const QString path = dir.File("a.ini");
    WriteTestFile(path, "[Programm]\nTableFile=Tables.txt\n[DB]\nProtocol=sqlite-3\n");
    TMemIniFile ini(path);
    EXPECT_EQ(ini.ReadString("PROGRAMM", "tablefile"), "Tables.txt");
    EXPECT_EQ(ini.ReadString("db", "PROTOCOL"), "sqlite-3");
    EXPECT_TRUE(ini.SectionExists("programm"));
    EXPECT_TRUE(ini.ValueExists("Db", "protocol"));
    EXPECT_FALSE(ini.ValueExists("Db", "Host"));
    // The default is used only because the key is missing.
    EXPECT_EQ(ini.ReadString("DB", "Host", "def"), "def");
    // Writing with other case changes the existing key, adds no second one.
    ini.WriteString("programm", "TABLEFILE", "Other.txt");
    // The key keeps the spelling it has in the file, not the one used for writing.
    EXPECT_EQ(ini.SectionKeys("Programm"), QStringList{"TableFile"});
    EXPECT_EQ(ini.ReadString("Programm", "TableFile"), "Other.txt");
}

TEST(IniFileTest, ValuesAreRaw)
{
    TestTempDir dir;
    const QString path = dir.File("raw.ini");
    // A line is split at its first "=", so A gets "x=y=z". Blanks around key and value are
    // dropped, while quotes, ";" and backslashes belong to the value. E holds a real backslash
    // followed by n, not a line break.
    WriteTestFile(path, "[S]\nA=x=y=z\nB=\"quoted\" ;not a comment\nC =  padded  \nD=\nE=C:\\path\\n\n");
    TMemIniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "A"), "x=y=z");
    EXPECT_EQ(ini.ReadString("S", "B"), "\"quoted\" ;not a comment");
    EXPECT_EQ(ini.ReadString("S", "C"), "padded");
    EXPECT_TRUE(ini.ValueExists("S", "D"));
    // An empty value is still a value: D exists, so "def" is not returned.
    EXPECT_EQ(ini.ReadString("S", "D", "def"), "");
    EXPECT_EQ(ini.ReadString("S", "E"), "C:\\path\\n");

    // Written raw and read back the same.
    ini.WriteString("S", "F", "'single' \"double\" a=b;c");
    ini.UpdateFile();
    // The bytes are checked before the file is parsed again, since a writer and a reader with
    // matching errors would still agree with each other.
    EXPECT_TRUE(ReadTestFile(path).contains("F='single' \"double\" a=b;c\n"));
    TMemIniFile again(path);
    EXPECT_EQ(again.ReadString("S", "F"), "'single' \"double\" a=b;c");
}

TEST(IniFileTest, TypedValues)
{
    TestTempDir dir;
    const QString path = dir.File("t.ini");
    WriteTestFile(path, "[N]\nI=42\nNeg=-7\nHex=$1F\nBad=12abc\nB1=1\nB0=0\nBT=true\nF1=1.5\nF2=2,25\n");
    TMemIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("N", "I", 0), 42);
    EXPECT_EQ(ini.ReadInteger("N", "Neg", 0), -7);
    // A leading "$" marks a hexadecimal number: $1F is 16 + 15 = 31.
    EXPECT_EQ(ini.ReadInteger("N", "Hex", 0), 31);
    // The whole text has to be a number. "12abc" gives the default 5, not the 12 it starts with.
    EXPECT_EQ(ini.ReadInteger("N", "Bad", 5), 5);
    EXPECT_EQ(ini.ReadInteger("N", "Missing", 9), 9);
    EXPECT_TRUE(ini.ReadBool("N", "B1", false));
    EXPECT_FALSE(ini.ReadBool("N", "B0", true));
    EXPECT_TRUE(ini.ReadBool("N", "BT", false));
    EXPECT_TRUE(ini.ReadBool("N", "Missing", true));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "F1", 0), 1.5);
    // Both the point and the comma are taken as decimal sign, so "2,25" reads as 2.25.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "F2", 0), 2.25);
    ini.WriteBool("N", "WB", true);
    ini.WriteInteger("N", "WI", -3);
    ini.WriteFloat("N", "WF", 0.1);
    EXPECT_EQ(ini.ReadString("N", "WB"), "1");
    EXPECT_EQ(ini.ReadString("N", "WI"), "-3");
    // Floats are written in short form with a point, not with all the digits of the binary value
    // nearest to 0.1.
    EXPECT_EQ(ini.ReadString("N", "WF"), "0.1");
}

TEST(IniFileTest, ByteOrderMarkSkippedOnReadWrittenOnce)
{
    TestTempDir dir;
    const QString path = dir.File("bom.ini");
    WriteTestFile(path, kBom + QByteArray("[Größe]\nSchlüssel=Wert äöü\n"));
    TMemIniFile ini(path);
    // A mark left in the text would stand before the "[" and the first section would not be
    // recognised.
    EXPECT_EQ(ini.SectionNames(), QStringList{QString::fromUtf8("Größe")});
    // Ignoring case has to cover letters outside ASCII too: Ö matches ö and Ü matches ü.
    EXPECT_EQ(ini.ReadString(QString::fromUtf8("GRÖßE"), QString::fromUtf8("SCHLÜSSEL")),
              QString::fromUtf8("Wert äöü"));
    ini.WriteString("Neu", "K", "v");
    ini.UpdateFile();
    const QByteArray bytes = ReadTestFile(path);
    EXPECT_TRUE(bytes.startsWith(kBom));
    // mid(3) steps over the three bytes of the mark itself. A mark read as text and written back
    // would turn up here as a second one.
    EXPECT_FALSE(bytes.mid(3).contains(kBom));
    EXPECT_TRUE(bytes.contains(QString::fromUtf8("Schlüssel=Wert äöü").toUtf8()));

    // A file without a mark gets one on write.
    const QString plain = dir.File("plain.ini");
    WriteTestFile(plain, "[A]\nB=C\n");
    TMemIniFile p(plain);
    p.WriteString("A", "B", "D");
    p.UpdateFile();
    EXPECT_EQ(ReadTestFile(plain), kBom + QByteArray("[A]\nB=D\n"));
}

TEST(IniFileTest, RewriteKeepsOtherLines)
{
    TestTempDir dir;
    const QString path = dir.File("keep.ini");
    const QByteArray original =
        "; leading comment\n"
        "\n"
        "[First]\n"
        "# hash comment\n"
        "A = 1\n"
        "B=2\n"
        "garbage line without equals\n"
        "\n"
        "[Second]\n"
        "C=3\n";
    WriteTestFile(path, original);
    TMemIniFile ini(path);
    ini.WriteString("First", "B", "changed");
    // A new key goes after the last line of its section that is not blank, so it stands before the
    // empty line that separates [First] from [Second].
    ini.WriteString("First", "New", "n");
    // A new section is added at the end with an empty line before it.
    ini.WriteString("Third", "X", "y");
    ini.UpdateFile();
    // "A = 1" keeps its blanks because it was not written to; only lines that change are formed
    // anew. Comments and the line without "=" stay in place.
    const QByteArray expected = kBom +
        "; leading comment\n"
        "\n"
        "[First]\n"
        "# hash comment\n"
        "A = 1\n"
        "B=changed\n"
        "garbage line without equals\n"
        "New=n\n"
        "\n"
        "[Second]\n"
        "C=3\n"
        "\n"
        "[Third]\n"
        "X=y\n";
    EXPECT_EQ(ReadTestFile(path), expected);
}

TEST(IniFileTest, CrLfFilesStayCrLf)
{
    TestTempDir dir;
    const QString path = dir.File("crlf.ini");
    WriteTestFile(path, "[A]\r\nB=1\r\n");
    TMemIniFile ini(path);
    EXPECT_EQ(ini.ReadString("A", "B"), "1");
    ini.WriteString("A", "C", "2");
    ini.UpdateFile();
    // The added line takes the line ending the file already uses.
    EXPECT_EQ(ReadTestFile(path), kBom + QByteArray("[A]\r\nB=1\r\nC=2\r\n"));
}

TEST(IniFileTest, SectionListsAndDeletion)
{
    TestTempDir dir;
    const QString path = dir.File("s.ini");
    WriteTestFile(path, "[A]\nk1=v1\nk2=v=2\n[B]\nx=1\n[C]\n");
    TMemIniFile ini(path);
    TStringList l;
    ini.ReadSections(l);
    EXPECT_EQ(l.ToQStringList(), (QStringList{"A", "B", "C"}));
    // The list is used again for each query, so a read has to replace its content and not add to
    // it; a missing section leaves it empty.
    ini.ReadSection("a", l);
    EXPECT_EQ(l.ToQStringList(), (QStringList{"k1", "k2"}));
    ini.ReadSectionValues("A", l);
    EXPECT_EQ(l.ToQStringList(), (QStringList{"k1=v1", "k2=v=2"}));
    // The string list splits at the first "=" as well, so "k2=v=2" has the value "v=2".
    EXPECT_EQ(l.Values("k2"), "v=2");
    ini.ReadSection("Missing", l);
    EXPECT_EQ(l.Count(), 0);

    ini.DeleteKey("A", "K1");
    EXPECT_FALSE(ini.ValueExists("A", "k1"));
    ini.EraseSection("b");
    EXPECT_FALSE(ini.SectionExists("B"));
    EXPECT_TRUE(ini.SectionExists("C"));
    ini.UpdateFile();
    // Erasing [B] took its header and its key, while [C] stays although it has no keys.
    EXPECT_EQ(ReadTestFile(path), kBom + QByteArray("[A]\nk2=v=2\n[C]\n"));
}

TEST(IniFileTest, MemIniWritesOnlyOnUpdateFileIniFileAtOnce)
{
    TestTempDir dir;
    const QString path = dir.File("w.ini");
    {
        TMemIniFile mem(path);
        mem.WriteString("A", "B", "1");
        EXPECT_TRUE(mem.Dirty());
        // The path does not exist yet, which is no error: the object starts empty and creates the
        // file on UpdateFile().
        EXPECT_FALSE(QFile::exists(path));
        mem.UpdateFile();
        EXPECT_FALSE(mem.Dirty());
    }
    EXPECT_TRUE(QFile::exists(path));
    {
        TIniFile ini(path);
        ini.WriteString("A", "C", "2");
        // The temporary object parses the file afresh, so it sees what is on disk and not what ini
        // holds in memory.
        EXPECT_EQ(TMemIniFile(path).ReadString("A", "C"), "2");
        ini.SetCacheUpdates(true);
        ini.WriteString("A", "D", "3");
        EXPECT_FALSE(TMemIniFile(path).ValueExists("A", "D"));
        // Turning the cache off writes what was held back; no UpdateFile() is needed.
        ini.SetCacheUpdates(false);
        EXPECT_EQ(TMemIniFile(path).ReadString("A", "D"), "3");
    }
    TMemIniFile missing(dir.File("none.ini"));
    EXPECT_TRUE(missing.SectionNames().isEmpty());
}

TEST(IniFileTest, FailedWriteKeepsTheOldFile)
{
    TestTempDir dir;
    const QString path = dir.File("old.ini");
    const QByteArray original = "[A]\nB=old\n";
    WriteTestFile(path, original);
    TMemIniFile ini(path);
    ini.WriteString("A", "B", "new");

    // A write that fails half way (the temporary file is dropped).
    TMemIniFile::WriteHook() = [](const QString&) { return false; };
    EXPECT_THROW(ini.UpdateFile(), Exception);
    TMemIniFile::WriteHook() = nullptr;
    EXPECT_EQ(ReadTestFile(path), original);
    // The change stays pending after a failure, so a later UpdateFile() can try again, as the end
    // of this test does.
    EXPECT_TRUE(ini.Dirty());
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files), QStringList{"old.ini"});  // no temporary left

    // A folder the program may not write to (root may write anywhere).
    if (geteuid() != 0) {
        // Read and enter rights remain, so old.ini can still be read while no new file can be
        // created beside it.
        ASSERT_TRUE(QFile::setPermissions(dir.Path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        EXPECT_THROW(ini.UpdateFile(), Exception);
        // The write right has to return here, because the last UpdateFile() needs it.
        QFile::setPermissions(dir.Path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(ReadTestFile(path), original);
    }

    ini.UpdateFile();
    EXPECT_EQ(ReadTestFile(path), kBom + QByteArray("[A]\nB=new\n"));
}

TEST(IniFileTest, PrivateFileIsWrittenWithMode0600)
{
    TestTempDir dir;
    const QString path = dir.File("secret.ini");
    WriteTestFile(path, "[DB]\nPassword=x\n");
    // The file starts as 0644, readable by everyone. The rewrite has to narrow that mode and not
    // copy it.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                    | QFileDevice::ReadOther);
    TMemIniFile ini(path, ioPrivateFile);
    ini.WriteString("DB", "Password", "geheim");
    ini.UpdateFile();
    const auto perm = QFileInfo(path).permissions();
    EXPECT_TRUE(perm & QFileDevice::ReadOwner);
    EXPECT_TRUE(perm & QFileDevice::WriteOwner);
    EXPECT_FALSE(perm & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther));

    const QString fresh = dir.File("fresh.ini");
    // A file that does not exist yet has no mode to narrow, so it has to be created with the
    // private one.
    TMemIniFile f(fresh, ioPrivateFile);
    f.WriteString("Proxy", "Password", "p");
    f.UpdateFile();
    EXPECT_FALSE(QFileInfo(fresh).permissions()
                 & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

TEST(IniFileTest, StringsRoundTrip)
{
    // The braces matter: with QString() this line would declare a function and not an object.
    TMemIniFile ini(QString{});
    ini.SetStrings({"[A]", "x=1", "; c", "[B]", "y=2"});
    EXPECT_EQ(ini.ReadString("b", "Y"), "2");
    // The comment line comes back as well, in its old place.
    EXPECT_EQ(ini.GetStrings(), (QStringList{"[A]", "x=1", "; c", "[B]", "y=2"}));
    ini.Clear();
    EXPECT_TRUE(ini.GetStrings().isEmpty());
}

// UTF-8 files and string lists, paths and outside programs.
#include "support/Files.h"
#include "QtPrint.h"
#include "support/TempDir.h"
#include "common/QxUtilK.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
// Polls every 20 ms for up to 10 seconds, because a started program may create its file after
// RunExternal has returned. The last check also counts a file that appears just as the time runs
// out.
bool WaitForFile(const QString& path)
{
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(path) && t.elapsed() < 10000) QThread::msleep(20);
    return QFile::exists(path);
}
}  // namespace

TEST(StringFiles, LoadDropsLeadingMarks)
{
    TestTempDir dir;
    struct Case {
        QByteArray bytes;
        QStringList lines;
    };
    // Repeated marks all go, but a cut-off one (EF BB) stays as text, as does C2 BB, which merely
    // shares a byte with the mark. CR LF, a lone CR and a lone LF each end one line, and a last
    // line needs no ending. The literals are split because a hex escape takes in following hex
    // digits: "\xBFa" would be a single escape.
    const Case cases[] = {
        {"\xEF\xBB\xBF", {}},
        {"\xEF\xBB\xBF\xEF\xBB\xBF" "a\n", {"a"}},
        {"\xEF\xBB" "xy", {QString::fromUtf8("\xEF\xBB" "xy")}},
        {"\xC2\xBB" "x", {QString::fromUtf8("\xC2\xBB" "x")}},
        {"ab", {"ab"}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"a\n\nb\n", {"a", "", "b"}},
    };
    for (const Case& c : cases) {
        WriteTestFile(dir.File("in.txt"), c.bytes);
        // The old entry shows that loading replaces the list instead of appending; a file holding
        // just a mark must leave it empty.
        TStringList list(QStringList{"old"});
        LoadStringsUTF8(list, dir.File("in.txt"));
        EXPECT_EQ(list.ToQStringList(), c.lines) << c.bytes.toHex().toStdString();
    }
}

TEST(StringFiles, SaveWritesMarkAndLineFeeds)
{
    TestTempDir dir;
    struct Case {
        QStringList lines;
        QByteArray bytes;
    };
    // An empty list still writes the three mark bytes, and the last line gets its line feed like
    // the others.
    const Case cases[] = {{{}, "\xEF\xBB\xBF"},
                          {{"a", "b"}, "\xEF\xBB\xBF" "a\nb\n"},
                          {{QString::fromUtf8("\xC3\xA4")}, "\xEF\xBB\xBF\xC3\xA4\n"}};
    for (const Case& c : cases) {
        SaveStringsUTF8(TStringList(c.lines), dir.File("out.txt"));
        EXPECT_EQ(ReadTestFile(dir.File("out.txt")), c.bytes);
        TStringList back;
        LoadStringsUTF8(back, dir.File("out.txt"));
        EXPECT_EQ(back.ToQStringList(), c.lines);
    }
}

TEST(StringFiles, OpenErrorsNameTheFileAndLeaveTheList)
{
    TestTempDir dir;
    TStringList list(QStringList{"keep"});
    try {
        LoadStringsUTF8(list, dir.File("missing.txt"));
        FAIL() << "no error";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Unable to open file \"" + dir.File("missing.txt") + "\"");
    }
    // The failed load must not have cleared the list first, so the caller keeps what it had.
    EXPECT_EQ(list.ToQStringList(), QStringList{"keep"});
    EXPECT_THROW(SaveStringsUTF8(list, dir.File("no/such/dir/x.txt")), EFCreateError);
}

TEST(StringFiles, RewriteReplacesWholeFileOnlyWhenComplete)
{
    TestTempDir dir;
    const QString path = dir.File("Tables.txt");
    // 1000 old bytes against 7 new ones: writing over the start without cutting the file would
    // leave 993 of them behind.
    WriteTestFile(path, QByteArray(1000, 'x'));
    SaveStringsUTF8(TStringList(QStringList{"k=v"}), path);
    EXPECT_EQ(ReadTestFile(path), "\xEF\xBB\xBF" "k=v\n");  // no old bytes beyond the new end

    {
        // A rewrite cut short (an exception before Commit) leaves the old file.
        TFileStreamUTF8 s(path, fmCreate);
        s.Write("half");
    }
    EXPECT_EQ(ReadTestFile(path), "\xEF\xBB\xBF" "k=v\n");
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files), QStringList{"Tables.txt"});  // no temporary left

    // secret files keep narrow rights
    {
        TFileStreamUTF8 s(dir.File("secret.ini"), fmCreate, 0600);
        s.Write("pw=1");
        // Without Commit the new content would be dropped, as in the block above, and stat would
        // find no file.
        s.Commit();
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.File("secret.ini")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(StringFiles, MarksAndStreamWrites)
{
    QByteArray data;
    QBuffer b(&data);
    b.open(QIODevice::WriteOnly);
    WriteBOMUTF8(b);
    WriteBOMUTF16LE(b);
    WriteBOMUTF16BE(b);
    StreamWriteStr(b, "");
    StreamWriteStr(b, QString::fromUtf8("\xC3\xA4"));
    // Nine bytes in all: 3 + 2 + 2 for the marks, none for the empty string and 2 for the umlaut.
    // The string goes out as bare UTF-8, with no length or terminator.
    EXPECT_EQ(data, QByteArray("\xEF\xBB\xBF\xFF\xFE\xFE\xFF\xC3\xA4"));
}

TEST(Paths, KorrectPathTable)
{
    SetExeDir("/opt/p/bin");
    const QString home = qEnvironmentVariable("HOME");
    // The variable is filled in before ".." is resolved, so the result lies beside the home
    // directory. With a home of /root the parent is "/", and cleanPath folds the "//x" that
    // joining would give.
    const QString homeParent = QFileInfo(home).path();
    qputenv("VANTO_T_DIR", "/srv/data");
    // The longer name guards against matching by prefix, which would turn "$VANTO_T_DIRX/z" into
    // "/srv/dataX/z".
    qputenv("VANTO_T_DIRX", "/wrong");
    struct Case {
        QString in, out;
    };
    // Paths starting with a dot and bare names are taken from the executable's directory, here
    // /opt/p/bin. Whether a name is bare is decided after the dots are resolved: "a/../b" becomes
    // "b" and moves there, while "x/y/../../z/w" becomes "z/w", which still has a directory part
    // and stays relative. ".." at the root stays at the root, and a leading double slash survives.
    const Case cases[] = {
        {"", ""},
        {"./Vorlage/", "/opt/p/bin/Vorlage"},
        {".", "/opt/p/bin"},
        {"/usr/share/x/../y", "/usr/share/y"},
        {"/a/./b", "/a/b"},
        {"../data", "/opt/p/data"},
        {"../../data", "/opt/data"},
        {"/a/b/..", "/a"},
        {"/a/b/.", "/a/b"},
        {"/..", "/"},
        {"C:\\x\\y", "C:/x/y"},
        {"Tables.txt", "/opt/p/bin/Tables.txt"},
        {"a/../b", "/opt/p/bin/b"},  // "b" is a bare name: beside the executable
        {"x/y/../../z/w", "z/w"},
        {"%HOME%/x", home + "/x"},
        {"$HOME/x", home + "/x"},
        {"%home%/x", home + "/x"},
        {"%HOME%/../x", QDir::cleanPath(homeParent + "/x")},
        {"$VANTO_T_DIR/../y", "/srv/y"},
        {"$VANTO_T_DIRX/z", "/wrong/z"},
        {"//server/share/../x", "//server/x"},
    };
    for (const Case& c : cases) EXPECT_EQ(KorrectPath(c.in), c.out) << c.in.toStdString();
    EXPECT_EQ(KorrectPath("$home/x"), "$home/x");  // $NAME is exact case
    EXPECT_EQ(ExpandEnvVars("%VANTO_NOT_SET%/x"), "%VANTO_NOT_SET%/x");
    SetExeDir(QString());
}

TEST(Paths, CreateDirPathBuildsEveryLevel)
{
    TestTempDir dir;
    CreateDirPath(dir.Path() + "/a/b/c");
    EXPECT_TRUE(QFileInfo(dir.Path() + "/a/b/c").isDir());
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir.Path());
    CreateDirPath("x/y");
    CreateDirPath("./z");
    // The working directory belongs to the whole process, so it is put back before the temporary
    // directory goes away. "x/y" is created below it, but "./z" must not appear there.
    QDir::setCurrent(cwd);
    EXPECT_TRUE(QFileInfo(dir.Path() + "/x/y").isDir());
    EXPECT_FALSE(QFileInfo(dir.Path() + "/z").exists());
}

TEST(Paths, FileNamesTables)
{
    struct Valid {
        QString name;
        bool ok;
    };
    // Device names are refused without regard to case, but just as whole names: "lpt1" fails,
    // while "LPT10" and "CON.txt" pass. A trailing dot or an empty name fails too; a colon is
    // accepted.
    const Valid valid[] = {{"lpt1", false}, {"LPT10", true}, {"report.", false}, {"a?b", false}, {"a:b", true},
                           {"CON.txt", true}, {"clock$", false}, {"", false}, {"a/b", false}, {"ok.txt", true}};
    for (const Valid& v : valid) EXPECT_EQ(IsValidFileName(v.name), v.ok) << v.name.toStdString();
    EXPECT_EQ(CleanFileName("a/b:c.txt", false), "abc.txt");
    EXPECT_EQ(CleanFileName("a/b:c.txt", true), "a/b:c.txt");
    EXPECT_EQ(CleanFileName("x\t\"*+;<=>?[]|y", true), "xy");
    // Keeps ASCII letters and digits; the umlaut is dropped although it is a letter.
    EXPECT_EQ(AlphaNumOnly(QString::fromUtf8("Kunde-\xC3\xA4 1_a")), "Kunde1a");
    EXPECT_EQ(ShiftStateToStr(Qt::ShiftModifier | Qt::ControlModifier), "[ssShift,ssCtrl]");
    EXPECT_EQ(ShiftStateToStr(Qt::NoModifier), "[]");
}

TEST(Paths, CopyFileStreamReplacesAndFailsCleanly)
{
    TestTempDir dir;
    WriteTestFile(dir.File("src"), "new");
    WriteTestFile(dir.File("dst"), "old and longer");
    const QDateTime stamp(QDate(2020, 1, 2), QTime(3, 4, 5));
    // A date far in the past tells a copied time stamp from the time of copying, which the target
    // would otherwise carry.
    ASSERT_TRUE(UtilFileSetDate(dir.File("src"), stamp));
    EXPECT_TRUE(CopyFileStream(dir.File("src"), dir.File("dst"), true));
    EXPECT_EQ(ReadTestFile(dir.File("dst")), "new");
    EXPECT_EQ(QFileInfo(dir.File("dst")).lastModified(), stamp);
    // A missing source must be noticed before the target is created, or an empty file would
    // remain.
    EXPECT_FALSE(CopyFileStream(dir.File("missing"), dir.File("none"), false));
    EXPECT_FALSE(QFile::exists(dir.File("none")));
    EXPECT_FALSE(CopyFileStream(dir.File("src"), dir.File("no/dir/x"), false));
    // The age is a day count from 30 December 1899: 43832 for 2 January 2020, plus 11045 / 86400 =
    // 0.12784 for 03:04:05. The tolerance of 1e-4 days is about 9 seconds. A missing file gives
    // -1.
    EXPECT_NEAR(UtilFileAge(dir.File("src")), 43832.12783, 1e-4);
    EXPECT_EQ(UtilFileAge(dir.File("missing")), -1);
}

TEST(Programs, ParametersSplitBeforeValuesGoIn)
{
    struct Case {
        QString tmpl;
        QHash<QString, QString> values;
        QStringList args;
    };
    // Blanks and commas outside quotes split the template, and the values go into the finished
    // parts. QHash has no fixed order, so replacing name after name could turn %TELNR% into
    // "%TELNAME%" or "N" by chance. An empty template gives no arguments, a pair of quotes one
    // empty argument.
    const Case cases[] = {
        {"-a b,c", {}, {"-a", "b", "c"}},
        {"\"x y\" z", {}, {"x y", "z"}},
        {"--call=%TELNR% --name \"%TELNAME%\"", {{"%TELNR%", "0049301"}, {"%TELNAME%", "Max Muster"}},
         {"--call=0049301", "--name", "Max Muster"}},
        // a value with blanks, quotes or commas stays inside its argument
        {"%TELNAME%", {{"%TELNAME%", "a b\",c; rm -rf ~"}}, {"a b\",c; rm -rf ~"}},
        // a value holding another placeholder is not expanded again
        {"%TELNR% %TELNAME%", {{"%TELNR%", "%TELNAME%"}, {"%TELNAME%", "N"}}, {"%TELNAME%", "N"}},
        {"", {}, {}},
        {"\"\"", {}, {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitRunParams(c.tmpl, c.values), c.args) << c.tmpl.toStdString();
}

TEST(Programs, RunExternalStartsWithoutAShell)
{
    TestTempDir dir;
    // A shell would run the part in $( ) and end the command at the semicolon. Exactly one file
    // with this very name shows that touch got the text as a single argument.
    const QString target = dir.File("a b $(echo x) ; c");
    RunExternal("/usr/bin/touch", "\"%FILE%\"", {{"%FILE%", target}});
    EXPECT_TRUE(WaitForFile(target));
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files).size(), 1);
    EXPECT_THROW(RunExternal(dir.File("no-such-program"), ""), Exception);
}

TEST(Programs, LibrariesAndSingleFileWrappers)
{
    EXPECT_TRUE(CanLoadLibrary("libz.so.1"));
    EXPECT_FALSE(CanLoadLibrary("libvanto-does-not-exist.so"));
    TestTempDir dir;
    EXPECT_TRUE(UtilCreateDir(dir.File("d")));
    EXPECT_TRUE(UtilDirectoryExists(dir.File("d")));
    EXPECT_FALSE(UtilFileExists(dir.File("d")));
    WriteTestFile(dir.File("a.sq3"), "x");
    WriteTestFile(dir.File("b.txt"), "x");
    // The result holds bare names without the directory, so a caller has to add it again.
    EXPECT_EQ(UtilFindFiles(dir.File("*.sq3")), QStringList{"a.sq3"});
    EXPECT_TRUE(UtilRenameFile(dir.File("a.sq3"), dir.File("c.sq3")));
    EXPECT_TRUE(UtilDeleteFile(dir.File("c.sq3")));
    EXPECT_FALSE(UtilFileExists(dir.File("c.sq3")));
}

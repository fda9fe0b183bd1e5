// The start-up settings: ini search order and redirection, defaults, clamps,
// write-back, read-only files, conversion to UTF-8, the port by kind and the
// password's protection.
#include "AppTestUtil.h"

#include "app/StartSettings.h"
#include "db/DBKinds.h"
#include "platform/core/Exceptions.h"
#include "platform/core/IniFile.h"
#include "platform/db/Connection.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Runs the start-up settings reader against ini files in a test folder and checks what it finds,
// keeps in memory and writes back. Each run makes the folder first, puts into it the ini the case
// needs, and then builds a fresh TStart on it. The results land in the globals IniFileName,
// CmdSwitches and Settings and in the connection handed to the reader, so a case has to read again
// before it checks them. All() keeps the order of a start: find the ini, read the settings, then
// apply the database kind. The connection is declared before the reader because members are built
// in that order and the reader takes it on construction.
struct TStart {
    TZConnection db{QStringLiteral("settingsTest")};
    TStartSettingsReader reader{db};
    void All(const QStringList& args = {})
    {
        reader.FindAndRead(args);
        reader.ReadSettings();
        reader.ApplyKind();
    }
};

TEST(StartSettings, IniSearchOrder)
{
    struct Case {
        bool exeIni, homeVanto, dotVanto, argFile;
        const char* expected;  // relative to the test folder
    };
    // Each row takes away the winner of the row before, so the expected name steps down the order:
    // argument, ini beside the program, home/Vanto/Vanto.ini, home/.vanto. With none present the
    // name falls back to vanto.ini beside the program.
    const Case cases[] = {
        {true, true, true, true, "arg.ini"},
        {true, true, true, false, "vanto.ini"},
        {false, true, true, false, "home/Vanto/Vanto.ini"},
        {false, false, true, false, "home/.vanto"},
        {false, false, false, false, "vanto.ini"},
    };
    for (const Case& c : cases) {
        TShellTestDir dir;
        if (c.exeIni) TShellTestDir::Write(dir.Ini(), "[Programm]\n");
        if (c.homeVanto) TShellTestDir::Write(dir.File("home/Vanto/Vanto.ini"), "[Programm]\n");
        if (c.dotVanto) TShellTestDir::Write(dir.File("home/.vanto"), "[Programm]\n");
        if (c.argFile) TShellTestDir::Write(dir.File("arg.ini"), "[Programm]\n");
        TStart r;
        // The leading dash makes -RO a switch, kept as "RO". A word with a dash further in is
        // neither a switch nor an ini name, so it must not disturb the search.
        QStringList args{QStringLiteral("-RO"), QStringLiteral("kein-pfad")};
        if (c.argFile) args << dir.File("arg.ini");
        r.reader.FindAndRead(args);
        EXPECT_EQ(IniFileName, dir.File(QLatin1String(c.expected))) << c.expected;
        EXPECT_EQ(CmdSwitches, QStringList{QStringLiteral("RO")});
    }
    // A folder or a missing file named as the ini stops the start; defaults never replace it.
    for (const char* arg : {"home/folder.ini", "home/fehlt.ini"}) {
        TShellTestDir dir;
        // A usable default ini is there, so the exception proves that a bad argument is not
        // quietly replaced by it.
        TShellTestDir::Write(dir.Ini(), "[Programm]\n");
        QDir().mkpath(dir.File("home/folder.ini"));
        TStart r;
        EXPECT_THROW(r.reader.FindAndRead({dir.File(QLatin1String(arg))}), Exception) << arg;
    }
}

TEST(StartSettings, IniLocationRedirectsOnce)
{
    struct Case {
        bool targetExists, only;
        const char* expected;
    };
    // The target is followed if it exists or if IniLocationOnly is 1. With neither, the first ini
    // stays in use.
    const Case cases[] = {{true, false, "other/second.ini"}, {false, true, "other/second.ini"}, {false, false, "vanto.ini"}};
    for (const Case& c : cases) {
        TShellTestDir dir;
        const QString target = dir.File("other/second.ini");
        QDir().mkpath(dir.File("other"));
        TShellTestDir::Write(dir.Ini(), ("[Programm]\nIniLocation=" + target + "\nIniLocationOnly=" +
                                         (c.only ? "1" : "0") + "\n").toUtf8());
        // The target points on to third.ini. Reading "Zweite" and not "Dritte" shows that the
        // second redirection is ignored.
        if (c.targetExists)
            TShellTestDir::Write(target, ("[Programm]\nIniLocation=" + dir.File("third.ini") + "\nCaption=Zweite\n").toUtf8());
        TShellTestDir::Write(dir.File("third.ini"), "[Programm]\nCaption=Dritte\n");
        TStart r;
        r.All();
        EXPECT_EQ(IniFileName, dir.File(QLatin1String(c.expected)));
        if (c.targetExists) {
            EXPECT_EQ(Settings.Caption, QStringLiteral("Zweite"));
        }
        if (c.only) {
            EXPECT_TRUE(QFileInfo::exists(target)) << "the redirected file is created with the defaults";
        }
    }
}

TEST(StartSettings, NewIniHoldsEveryKeyWithItsDefault)
{
    TShellTestDir dir;
    TStart r;
    r.All();
    const QByteArray bytes = TShellTestDir::Read(dir.Ini());
    // The file was not there before, so its UTF-8 mark comes from the reader's own writing.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    TMemIniFile ini(dir.Ini());
    EXPECT_EQ(ini.ReadString("Programm", "Version"), QStringLiteral("4.2.24827"));
    EXPECT_EQ(ini.ReadString("Programm", "Caption"), QStringLiteral("(%DB%)"));
    EXPECT_EQ(ini.ReadString("Programm", "ScaleFormular"), QStringLiteral("100"));
    EXPECT_EQ(ini.ReadString("Programm", "TableFile"), QStringLiteral("Tables.txt"));
    EXPECT_EQ(ini.ReadString("Telefon", "ATStart"), QStringLiteral("ATX3"));
    EXPECT_TRUE(ini.ValueExists("DB", "Password"));
    EXPECT_TRUE(ini.ValueExists("Bauteil", "DefLibDir"));
    // Plain file names are completed with the ini's folder, though the ini itself keeps the short
    // "Tables.txt".
    EXPECT_EQ(r.db.Database, dir.File("Vanto.sq3"));
    EXPECT_EQ(Settings.TableFile, dir.File("Tables.txt"));
    // No protocol was configured here, and the port stays 0. DefaultPortFollowsTheKind has the
    // kinds that bring a port of their own.
    EXPECT_EQ(r.db.Port, 0);
    // A second start finds nothing missing and leaves the file as it is.
    const QDateTime written = QFileInfo(dir.Ini()).lastModified();
    TStart again;
    again.All();
    EXPECT_FALSE(again.reader.IniChanged);
    EXPECT_EQ(TShellTestDir::Read(dir.Ini()), bytes);
    (void)written;
}

TEST(StartSettings, ClampsAndSwitches)
{
    struct Case {
        const char* key;
        const char* value;
        std::function<int()> read;
        int expected;
    };
    // Numbers outside the range go to the nearest limit: a ScaleFormular of 200 becomes 150 and 90
    // becomes 100, an ISO9001Konform of 7 becomes 2. Text that is no number gives the default, so
    // "abc" reads as 100. The lambdas look at the global when called, which has to be after All().
    const std::vector<Case> cases = {
        {"ScaleFormular", "200", [] { return Settings.ScaleFormular; }, 150},
        {"ScaleFormular", "90", [] { return Settings.ScaleFormular; }, 100},
        {"DruckInfoEtikettAdd", "-5", [] { return Settings.DruckInfoEtikettAdd; }, 0},
        {"ISO9001Konform", "7", [] { return Settings.ISO9001Konform; }, 2},
        {"StartRO", "2", [] { return int(Settings.StartReadOnly); }, 1},
        {"ScaleFormular", "abc", [] { return Settings.ScaleFormular; }, 100},
    };
    for (const Case& c : cases) {
        TShellTestDir dir;
        TShellTestDir::Write(dir.Ini(), QByteArray("[Programm]\n") + c.key + "=" + c.value + "\n");
        TStart r;
        r.All();
        EXPECT_EQ(c.read(), c.expected) << c.key << "=" << c.value;
    }
    // Without any ini, the switch alone turns read-only mode on, here with a slash and in small
    // letters.
    TShellTestDir dir;
    TStart r;
    r.All({QStringLiteral("/ro")});
    EXPECT_TRUE(Settings.StartReadOnly);
}

TEST(StartSettings, DefaultPortFollowsTheKind)
{
    const std::vector<std::pair<const char*, int>> cases = {
        {"mysql", 3306}, {"postgresql", 5432}, {"FreeTDS_MsSQL>=2005", 1433}};
    for (const auto& [protocol, port] : cases) {
        TShellTestDir dir;
        TShellTestDir::Write(dir.Ini(), QByteArray("[DB]\nProtocol=") + protocol + "\n");
        TStart r;
        r.All();
        EXPECT_EQ(r.db.Port, port) << protocol;
        EXPECT_EQ(r.db.HostName, QStringLiteral("localhost"));
        // The port found for the kind is also written back, so the ini shows the value in use.
        EXPECT_EQ(TMemIniFile(dir.Ini()).ReadInteger("DB", "Port"), port);
    }
}

TEST(StartSettings, ReadOnlyIniIsNeverWritten)
{
    TShellTestDir dir;
    TShellTestDir::Write(dir.Ini(), "[Programm]\nScaleFormular=120\n");
    // Without any write permission the settings must still load: ScaleFormular comes from the
    // file, and the missing Caption gets its default in memory while the bytes stay as they were.
    QFile::setPermissions(dir.Ini(), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const QByteArray before = TShellTestDir::Read(dir.Ini());
    TStart r;
    r.All();
    EXPECT_EQ(TShellTestDir::Read(dir.Ini()), before);
    EXPECT_EQ(Settings.ScaleFormular, 120);
    EXPECT_EQ(Settings.Caption, QStringLiteral("(%DB%)"));
}

TEST(StartSettings, Cp1252IniBecomesUtf8WithMark)
{
    TShellTestDir dir;
    // Byte 0x80 is the euro sign in CP1252 but a control character in Latin-1, so the expected
    // caption tells the two apart. The ü alone would not, as 0xFC means the same in both.
    TShellTestDir::Write(dir.Ini(), QByteArray("[Programm]\nCaption=Lager M\xFC" "ller \x80\n"));
    TLogLines log;
    TStart r;
    r.All();
    EXPECT_EQ(Settings.Caption, QStringLiteral("Lager Müller €"));
    EXPECT_TRUE(log.Has(QStringLiteral("W: Convert INI filte to UTF8: ") + dir.Ini()));
    const QByteArray bytes = TShellTestDir::Read(dir.Ini());
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains(QStringLiteral("Caption=Lager Müller €").toUtf8()));
}

TEST(StartSettings, PasswordIsNeverLoggedAndItsIniIsPrivate)
{
    TShellTestDir dir;
    // The ini starts with a real password, so a line that prints the raw value would show it. The
    // masked line must still name the key.
    TShellTestDir::Write(dir.Ini(), "[DB]\nProtocol=mysql\nUser=lager\nPassword=Geheim-42\n");
    TLogLines log;
    TStart r;
    r.All();
    EXPECT_EQ(r.db.Password, QStringLiteral("Geheim-42"));
    EXPECT_TRUE(log.Has(QStringLiteral("Parameter [DB] Password=*****")));
    for (const QString& line : log.Lines()) EXPECT_FALSE(line.contains(QLatin1String("Geheim-42"))) << line.toStdString();
    const auto perms = QFileInfo(dir.Ini()).permissions();
    // One remaining bit for group or others makes the masked value nonzero and fails the check.
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

TEST(StartSettings, ExtensionLibraryIsLoggedWithItsFunctions)
{
    TShellTestDir dir;
    // The library must not be writable by others to be loaded.
    QFile::setPermissions(QStringLiteral(VANTO_EXTLIB_FULL),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                              QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    // The Dll key names the library by its full path, and the same path is expected again in the
    // log line, followed by the functions found and the library's own info text.
    TShellTestDir::Write(dir.Ini(), QByteArray("[Programm]\nDll=") + VANTO_EXTLIB_FULL + "\n");
    TLogLines log;
    TStart r;
    r.All();
    EXPECT_TRUE(log.Has(QStringLiteral("Parameter [Programm] Dll= ") + QStringLiteral(VANTO_EXTLIB_FULL) +
                        QStringLiteral(":GetDLLInfo|HistErrorCode|RMACode|KVAuftrag DLL Info: Testbibliothek ä")))
        << log.Lines().join(QLatin1Char('\n')).toStdString();
}

}  // namespace

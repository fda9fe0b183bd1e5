// The files of the start, through the real main window: a named database file
// that is gone is never replaced silently, a fresh folder still gets its
// database, an ini that is no clean text is kept before it is rewritten, and a
// start that cannot go on keeps "Einstellungen" reachable.
#include "AppTestUtil.h"
#include "support/TestResponder.h"
#include "support/WaitUntil.h"

#include "app/fMain.h"
#include "db/AppContext.h"
#include "db/DBKinds.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class StartFiles : public ::testing::Test {
protected:
    TShellTestDir dir;
    std::unique_ptr<TfrmMain> main;
    void TearDown() override
    {
        main.reset();
        AppContext() = TAppContext();
    }
    // Starts the window on the folder; done: the start reached its end (connected or locked).
    void Start(const QStringList& args)
    {
        ProgramArgs = args;
        main = std::make_unique<TfrmMain>();
        main->show();
        if (!WaitUntil([&] { return !main->FirstActivation; }, 300)) main->FormActivate();
        ASSERT_TRUE(WaitUntil([&] { return main->StartComplete || main->Locked; }, 20000));
    }
};

TEST_F(StartFiles, MissingNamedDatabaseIsNeverReplacedSilently)
{
    const QString gone = dir.File(QStringLiteral("lager/werkstatt.sq3"));
    QDir().mkpath(QFileInfo(gone).absolutePath());
    TShellTestDir::Write(dir.Ini(), ("[DB]\nProtocol=sqlite-3\nDatabase=" + gone + "\n").toUtf8());
    {
        // Named but never opened here: the first start makes it without a question.
        TTestResponder r;
        Start({dir.Ini()});
        EXPECT_TRUE(main->StartComplete);
        EXPECT_TRUE(r.Seen().isEmpty());
        main.reset();
    }
    ASSERT_TRUE(QFile::remove(gone));
    {
        // "No": nothing is created, the settings open, and stay reachable afterwards.
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("fehlt"), mrNo);
        r.ExpectModal(QStringLiteral("frmKonfig"), mrCancel);
        Start({dir.Ini()});
        EXPECT_TRUE(WaitUntil([&] { return r.Pending() == 0; }, 5000));
        r.Verify();
    }
    EXPECT_TRUE(main->Locked);
    EXPECT_FALSE(QFileInfo::exists(gone));
    EXPECT_TRUE(main->btnKonfig->isEnabled());
    EXPECT_TRUE(main->btnKonfig->isVisibleTo(main.get()));
    {
        TTestResponder r;
        r.ExpectModal(QStringLiteral("frmKonfig"), mrCancel);
        QTest::mouseClick(main->btnKonfig, Qt::LeftButton);
        r.Verify();
    }
    main.reset();

    // "Yes": a new database on that place, and the window works on it.
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("fehlt"), mrYes);
        Start({dir.Ini()});
        r.Verify();
    }
    EXPECT_TRUE(main->StartComplete);
    EXPECT_TRUE(QFileInfo(gone).size() > 0);
}

// A database once opened and then gone is asked for before anything reads it:
// with the window layout a first session saved beside the program, and with an
// ini whose Database line was cut so that it names another file than the one
// last opened. "Nein" leaves no file behind; "Ja" makes the database there.
TEST_F(StartFiles, AGoneDatabaseIsAskedForBeforeAnyStatementReachesIt)
{
    // Blanks, "#", "?" and "%" in the path: the file is opened by a URI.
    const QString db = dir.File(QStringLiteral("lager #1/wer%k?st 50%.sq3"));
    QDir().mkpath(QFileInfo(db).absolutePath());
    TShellTestDir::Write(dir.Ini(), ("[DB]\nProtocol=sqlite-3\nDatabase=" + db + "\n").toUtf8());
    for (int session = 0; session < 2; ++session) {
        TTestResponder r;
        Start({dir.Ini()});
        EXPECT_TRUE(main->StartComplete) << session;
        EXPECT_TRUE(r.Seen().isEmpty()) << session;
        // The first session's user shows the technical data of the positions: the
        // layout restored on the next start shows that frame while the window is made.
        if (session == 0) {
            auto* tecData = main->findChild<QAction*>(QStringLiteral("mnPPTecData"));
            ASSERT_NE(tecData, nullptr);
            ASSERT_FALSE(tecData->isChecked());
            tecData->trigger();
        }
        main.reset();
    }
    ASSERT_TRUE(QFileInfo(Settings.TableFile).isFile()) << Settings.TableFile.toStdString();
    ASSERT_TRUE(TShellTestDir::Read(Settings.TableFile).contains("frmMain.mnPPTecData=1"));
    ASSERT_TRUE(QFile::rename(db, db + QStringLiteral(".away")));
    {
        TTestResponder r;  // no "Datenbankfehler" box before the question
        r.ExpectMessage(QStringLiteral("Soll dort eine neue, leere Datenbank angelegt werden?"), mrNo);
        r.ExpectModal(QStringLiteral("frmKonfig"), mrCancel);
        Start({dir.Ini()});
        EXPECT_TRUE(WaitUntil([&] { return r.Pending() == 0; }, 5000));
        r.Verify();
    }
    EXPECT_TRUE(main->Locked);
    EXPECT_FALSE(QFileInfo::exists(db));
    main.reset();
    EXPECT_FALSE(QFileInfo::exists(db));
}

TEST_F(StartFiles, ACutIniNamingAnotherFileThanTheLastOpenedAsksFirst)
{
    const QString real = dir.File(QStringLiteral("lager/werkstatt.sq3"));
    const QString cut = dir.File(QStringLiteral("lager/werk"));
    QDir().mkpath(QFileInfo(real).absolutePath());
    TShellTestDir::Write(dir.Ini(), ("[DB]\nProtocol=sqlite-3\nDatabase=" + real + "\n").toUtf8());
    {
        TTestResponder r;
        Start({dir.Ini()});
        ASSERT_TRUE(main->StartComplete);
        main.reset();
    }
    const QByteArray before = TShellTestDir::Read(real);
    QByteArray ini = TShellTestDir::Read(dir.Ini());
    ASSERT_TRUE(ini.contains(("Database=" + real).toUtf8()));
    ini.replace(("Database=" + real).toUtf8(), ("Database=" + cut).toUtf8());
    TShellTestDir::Write(dir.Ini(), ini);
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Soll dort eine neue, leere Datenbank angelegt werden?"), mrNo);
        r.ExpectModal(QStringLiteral("frmKonfig"), mrCancel);
        Start({dir.Ini()});
        EXPECT_TRUE(WaitUntil([&] { return r.Pending() == 0; }, 5000));
        r.Verify();
        EXPECT_TRUE(main->Locked);
        main.reset();
    }
    EXPECT_FALSE(QFileInfo::exists(cut));
    EXPECT_EQ(TShellTestDir::Read(real), before);
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Soll dort eine neue, leere Datenbank angelegt werden?"), mrYes);
        Start({dir.Ini()});
        r.Verify();
        EXPECT_TRUE(main->StartComplete);
        main.reset();
    }
    EXPECT_GT(QFileInfo(cut).size(), 0);
    // The new file is the one last opened now: the next start opens it without a question.
    TTestResponder r;
    Start({dir.Ini()});
    EXPECT_TRUE(main->StartComplete);
    EXPECT_TRUE(r.Seen().isEmpty());
}

TEST_F(StartFiles, MissingFolderOfTheDatabaseOpensTheSettings)
{
    const QString gone = dir.File(QStringLiteral("usb/lager.sq3"));
    TShellTestDir::Write(dir.Ini(), ("[DB]\nProtocol=sqlite-3\nDatabase=" + gone + "\n").toUtf8());
    TTestResponder r;
    r.ExpectMessage(QStringLiteral("ihr Ordner auch"), mrOK);
    r.ExpectModal(QStringLiteral("frmKonfig"), mrCancel);
    Start({dir.Ini()});
    EXPECT_TRUE(WaitUntil([&] { return r.Pending() == 0; }, 5000));
    r.Verify();
    EXPECT_TRUE(main->Locked);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(gone).absolutePath()));
}

TEST_F(StartFiles, FreshFolderGetsItsDatabaseWithoutAQuestion)
{
    TTestResponder r;  // any question fails the test
    Start({});
    EXPECT_TRUE(main->StartComplete);
    EXPECT_TRUE(QFileInfo(dir.File(QStringLiteral("Vanto.sq3"))).size() > 0);
    EXPECT_TRUE(r.Seen().isEmpty());
}

TEST_F(StartFiles, UnreadableIniIsKeptAndUnknownProtocolLeavesTheSettingsReachable)
{
    const QByteArray original = QByteArray("[DB]\nProtocol=sqlight\nDatabase=lager\xff\xfe\x01\x02.sq3\n[Programm]\nCaption=L\xe4ger\n", 60);
    TShellTestDir::Write(dir.Ini(), original);
    Start({dir.Ini()});
    EXPECT_TRUE(main->Locked);
    // The window is open on the log page with the settings button usable.
    EXPECT_EQ(main->pgMain->currentWidget(), main->Tab(QStringLiteral("tabExtras")));
    EXPECT_TRUE(main->btnKonfig->isEnabled());
    EXPECT_TRUE(main->btnKonfig->isVisibleTo(main.get()));
    QStringList copies;
    for (const QFileInfo& fi : QDir(dir.Path()).entryInfoList({QStringLiteral("vanto.ini.*.bak")}, QDir::Files))
        copies << fi.absoluteFilePath();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(TShellTestDir::Read(copies[0]), original);
    TTestResponder r;
    r.ExpectModal(QStringLiteral("frmKonfig"), mrCancel);
    QTest::mouseClick(main->btnKonfig, Qt::LeftButton);
    r.Verify();
}

}  // namespace

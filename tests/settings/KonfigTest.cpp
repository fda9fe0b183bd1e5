// The settings dialog through its controls: the ini search and saving (heading,
// byte-order mark, raw text, mode 0600, a read-only file), the raw page and the
// database page kept in step, the close results, the connection test and the
// integrity check of the main connection.
#include "support/Files.h"
#include "settings/fKonfig.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/QueryFactory.h"
#include "db/uDatenbank.h"
#include "platform/core/IniFile.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"
#include "support/TestResponder.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// The UTF-8 byte-order mark as raw bytes. Saved files are compared as bytes with this in front,
// since reading them as text could swallow the mark unnoticed.
const QByteArray kBom("\xEF\xBB\xBF");

// Points the process-wide state the dialog depends on (HOME, program folder, application context,
// exception handler, log procedure) at a temporary folder and at lists the tests can read. SetUp
// and TearDown must stay mirror images, because that state outlives a single test.
class Konfig : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must be read before HOME is overwritten two lines further on, as TearDown puts this
        // value back.
        oldHome_ = qgetenv("HOME");
        QDir().mkpath(Home());
        qputenv("HOME", Home().toUtf8());
        // Makes the temporary folder the program folder, so the file ExeIni() names is the one the
        // dialog looks for beside the executable.
        SetExeDir(dir.Path());
        // A fresh context carries no main connection; the first test relies on that when it
        // expects the maintenance button to be hidden.
        AppContext() = TAppContext();
        oldHandler_ = SetExceptionHandler([this](const QString& message, std::exception_ptr) { errors << message; });
        // Log() may copy the list while another thread is writing a line, so both sides take the
        // same lock.
        ErrMsgSetLogProc([this](const QString& text, int, TColor) {
            std::lock_guard<std::mutex> l(logLock_);
            log_ << text;
        });
    }
    void TearDown() override
    {
        // Both installed lambdas hold this fixture's address, so they have to be taken out before
        // the fixture is destroyed.
        ErrMsgSetLogProc(nullptr);
        SetExceptionHandler(oldHandler_);
        AppContext() = TAppContext();
        SetExeDir(QString());
        qputenv("HOME", oldHome_);
    }

    // Lies inside the temporary folder, so an ini search through %HOME% cannot reach the real
    // user's files.
    QString Home() const { return dir.File(QStringLiteral("home")); }
    // The executable's name with ".ini", in the (test) program folder.
    QString ExeIni() const
    {
        // completeBaseName() drops only the last suffix, so a program called a.b.exe would give
        // a.b.ini.
        return dir.File(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".ini"));
    }
    static void Write(const QString& path, const QByteArray& bytes) { WriteTestFile(path, bytes); }
    static QByteArray Read(const QString& path) { return ReadTestFile(path); }
    // Parses the file anew on each call, so the value comes from disk and not from the dialog's
    // memory.
    static QString Key(const QString& path, const char* section, const char* key)
    {
        TMemIniFile ini(path);
        return ini.ReadString(QLatin1String(section), QLatin1String(key));
    }
    // Changing the current tab is what makes the dialog carry values from one page to the other.
    // Qt sends no change signal when the page is already current, so such a call transfers
    // nothing.
    static void ShowPage(TfrmKonfig& k, QWidget* page) { k.pgKonfig->setCurrentWidget(page); }
    // Replaces the whole text by an edit over a selection. setPlainText() would clear the
    // document's modified flag, and the dialog would see no change by the user.
    static void SetRaw(TfrmKonfig& k, const QString& text)
    {
        // As typed: the document is marked modified.
        k.memINI->selectAll();
        k.memINI->insertPlainText(text);
    }
    // Returns a copy made under the lock, so callers can loop over it while logging goes on.
    QStringList Log()
    {
        std::lock_guard<std::mutex> l(logLock_);
        return log_;
    }

    // GoogleTest builds a new fixture for each test, so no test finds another's files. Cases
    // looped over inside one test do share the folder and must overwrite or remove what the
    // previous case left.
    TestTempDir dir;
    // Messages that reached the exception handler, in order of arrival. Tests use it both to prove
    // that nothing failed and to examine an expected failure.
    QStringList errors;

private:
    QByteArray oldHome_;
    TExceptionHandler oldHandler_;
    std::mutex logLock_;
    QStringList log_;
};

TEST_F(Konfig, WithoutAnyIniSavingCreatesTheExecutablesIni)
{
    TfrmKonfig k;
    EXPECT_EQ(k.objectName(), QStringLiteral("frmKonfig"));
    EXPECT_EQ(k.Caption(), QStringLiteral("Konfiguration"));
    EXPECT_EQ(KonfigIniFileName, ExeIni());
    // The dialog counts as open from its construction; it has not been shown here.
    EXPECT_TRUE(KonfigOpen());
    EXPECT_EQ(k.pgKonfig->tabText(k.pgKonfig->indexOf(k.tabDatbase)), QStringLiteral("Datenbank"));
    EXPECT_EQ(k.pgKonfig->tabText(k.pgKonfig->indexOf(k.tabFile)), QStringLiteral("INI-Datei"));
    EXPECT_TRUE(k.memINI->toPlainText().isEmpty());
    EXPECT_TRUE(k.edDatabase->text().isEmpty());
    EXPECT_EQ(k.cboProtocol->count(), 9);
    EXPECT_EQ(k.cboProtocol->itemText(8), QStringLiteral("FreeTDS_MsSQL>=2005"));
    // A tab widget hides the pages that are not current, so the page has to be chosen before
    // visibility is asked. isVisibleTo() tells whether a control would show if the dialog did;
    // isVisible() would be false throughout for a dialog never shown.
    ShowPage(k, k.tabDatbase);
    EXPECT_FALSE(k.spDatabaseFct->isVisibleTo(&k)) << "no main connection, no maintenance";
    EXPECT_EQ(k.edPasswort->echoMode(), QLineEdit::Password);

    k.cboProtocol->setCurrentText(QStringLiteral("sqlite-3"));
    QTest::keyClicks(k.edDatabase, QStringLiteral("lager.sq3"));
    QTest::mouseClick(k.btnSave, Qt::LeftButton);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(k.Saved);

    const QByteArray bytes = Read(ExeIni());
    ASSERT_TRUE(bytes.startsWith(kBom + "; Vanto Konfigurationsdatei\n")) << bytes.left(60).toStdString();
    EXPECT_EQ(Key(ExeIni(), "DB", "Protocol"), QStringLiteral("sqlite-3"));
    EXPECT_EQ(Key(ExeIni(), "DB", "Database"), QStringLiteral("lager.sq3"));
    // Empty fields are written as one blank, so the keys are present.
    EXPECT_TRUE(bytes.contains("\nUser= \n")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("\nHostName= \n"));
    EXPECT_TRUE(bytes.contains("\nPassword= \n"));
    // The counterpart of the password test below: without a stored password the read bit for
    // others must stay set.
    EXPECT_NE(QFileInfo(ExeIni()).permissions() & QFileDevice::ReadOther, 0) << "no password: no private mode";
}

TEST_F(Konfig, FindsItsFileByTheStartUpSearch)
{
    struct Case {
        const char* exeIni;  // text of the executable's ini, nullptr: none
        bool homeVanto;
        const char* expected;  // relative to the test folder
        const char* host;      // as the file found gives it
    };
    // Case one has no ini beside the program, so the file under home/Vanto is taken. In case two
    // both exist and IniLocation wins, with %HOME% expanded. In case three the named file does not
    // exist, yet it is still the one chosen, and the host field stays empty.
    const Case cases[] = {
        {nullptr, true, "home/Vanto/Vanto.ini", "vanto-home"},
        {"[Programm]\nIniLocation=%HOME%/elsewhere.ini\n", true, "home/elsewhere.ini", "elsewhere"},
        {"[Programm]\nIniLocation=%HOME%/missing.ini\nIniLocationOnly=1\n", false, "home/missing.ini", ""},
    };
    for (const Case& c : cases) {
        // Files of the previous case would otherwise steer the search: the executable's ini from
        // case two would still redirect a later case that brings none.
        QFile::remove(ExeIni());
        QDir(Home()).removeRecursively();
        QDir().mkpath(Home());
        if (c.exeIni) Write(ExeIni(), c.exeIni);
        // Only home itself was created above, so the write helper has to make the Vanto folder.
        if (c.homeVanto) Write(dir.File("home/Vanto/Vanto.ini"), "[DB]\nHostName=vanto-home\n");
        // Written in every case, though only the second one points to it; the others thereby show
        // that it is not picked up by chance.
        Write(dir.File("home/elsewhere.ini"), "[DB]\nHostName=elsewhere\n");
        TfrmKonfig k;
        EXPECT_EQ(KonfigIniFileName, dir.File(QLatin1String(c.expected))) << c.expected;
        EXPECT_EQ(k.edHost->text(), QLatin1String(c.host)) << c.expected;
    }
}

TEST_F(Konfig, HeadingLineOnlyWhenTheTextDoesNotStartWithAComment)
{
    struct Case {
        const char* file;
        bool heading;
    };
    // What counts is the very first character. A bare ";" is enough to leave the heading out,
    // while " ; indented" starts with a blank and gets the heading although the line is a comment.
    const Case cases[] = {{"; eigene Notiz\n[DB]\nUser=anna\n", false},
                          {";\n[DB]\nUser=anna\n", false},
                          {"[DB]\nUser=anna\n", true},
                          {" ; indented\n[DB]\nUser=anna\n", true}};
    for (const Case& c : cases) {
        Write(ExeIni(), c.file);
        TfrmKonfig k;
        QTest::mouseClick(k.btnSave, Qt::LeftButton);
        const QByteArray bytes = Read(ExeIni());
        // Mark, optional heading, then the first line of the original with its line end. For
        // "[DB]\nUser=anna\n" indexOf() gives 4, so left(5) yields "[DB]\n".
        const QByteArray expectedStart = kBom + (c.heading ? QByteArray("; Vanto Konfigurationsdatei\n") : QByteArray()) +
                                         QByteArray(c.file).left(QByteArray(c.file).indexOf('\n') + 1);
        EXPECT_TRUE(bytes.startsWith(expectedStart)) << c.file << " gave:\n" << bytes.toStdString();
        EXPECT_EQ(Key(ExeIni(), "DB", "User"), QStringLiteral("anna"));
    }
}

TEST_F(Konfig, RawPageAndDatabasePageStayInStep)
{
    // "Fremd = bleibt" has blanks around the equals sign on purpose: writing the line anew from
    // key and value could lose them, and the check below looks for the exact spelling.
    Write(ExeIni(), "; Notiz\n[Programm]\nCaption=Lager\n[DB]\nProtocol=mysql-5\nHostName=h1\nPort=3307\nFremd = bleibt\n");
    TfrmKonfig k;
    EXPECT_EQ(k.cboProtocol->currentText(), QStringLiteral("mysql-5"));
    EXPECT_EQ(k.edHost->text(), QStringLiteral("h1"));
    EXPECT_EQ(k.edPort->text(), QStringLiteral("3307"));
    EXPECT_TRUE(k.edHost->isEnabled());

    ShowPage(k, k.tabFile);
    QString raw = k.memINI->toPlainText();
    EXPECT_TRUE(raw.contains(QStringLiteral("HostName=h1")));
    EXPECT_TRUE(raw.contains(QStringLiteral("Fremd = bleibt"))) << "keys no page handles stay as they stand";
    raw.replace(QStringLiteral("HostName=h1"), QStringLiteral("HostName=h2"));
    raw.replace(QStringLiteral("Protocol=mysql-5"), QStringLiteral("Protocol=sqlite-3"));
    // Two edits in one go: the host must reach its field, and the new protocol must also switch
    // that field off.
    SetRaw(k, raw);
    ShowPage(k, k.tabDatbase);
    EXPECT_EQ(k.edHost->text(), QStringLiteral("h2"));
    EXPECT_EQ(k.cboProtocol->currentText(), QStringLiteral("sqlite-3"));
    EXPECT_FALSE(k.edHost->isEnabled()) << "SQLite needs no host";
    EXPECT_TRUE(k.spDatabaseOpen->isVisibleTo(&k));

    // setText() works on a disabled field too, so this shows that the host is still written back
    // although SQLite does not use it.
    k.edHost->setText(QStringLiteral("h3"));
    ShowPage(k, k.tabFile);
    raw = k.memINI->toPlainText();
    EXPECT_TRUE(raw.contains(QStringLiteral("HostName=h3"))) << raw.toStdString();
    EXPECT_TRUE(raw.contains(QStringLiteral("Caption=Lager")));
    EXPECT_TRUE(raw.startsWith(QStringLiteral("; Notiz\n")));

    // Saving on the raw page writes the text exactly as it stands there.
    const QString exact = QStringLiteral("[DB]\nHostName =  roh  \n\n; Ende");
    // The text has doubled blanks, an empty line and no final line end, all of which tidying would
    // change. It starts with "[DB]", so the heading is still put in front; the comment at its end
    // does not count.
    SetRaw(k, exact);
    QTest::mouseClick(k.btnSave, Qt::LeftButton);
    EXPECT_EQ(Read(ExeIni()), kBom + "; Vanto Konfigurationsdatei\n" + exact.toUtf8());
    EXPECT_TRUE(k.Saved);
}

TEST_F(Konfig, ProtocolIsShownAndStoredByTheProgramsList)
{
    // One protocol on its way through the dialog: as found in the file, as displayed, and as
    // written back. An empty portHint means a protocol for which no usual port is known.
    struct Case {
        const char* stored;
        const char* shown;
        const char* saved;
        const char* portHint;
    };
    // "mssql" is replaced by the list's entry both on screen and in the file. "MYSQL-5" is
    // displayed as it stands, but saved in the list's spelling. An unknown text such as the last
    // one passes through unchanged and gets no port.
    const Case cases[] = {
        {"mssql", "FreeTDS_MsSQL>=2005", "FreeTDS_MsSQL>=2005", "1433"},
        {"MYSQL-5", "MYSQL-5", "mysql-5", "3306"},
        {"postgresql", "postgresql", "postgresql", "5432"},
        {"mysql;1;`", "mysql;1;`", "mysql;1;`", ""},
    };
    for (const Case& c : cases) {
        Write(ExeIni(), QByteArray("[DB]\nProtocol=") + c.stored + "\n");
        TfrmKonfig k;
        ShowPage(k, k.tabDatbase);
        EXPECT_EQ(k.cboProtocol->currentText(), QLatin1String(c.shown));
        EXPECT_EQ(k.edPort->text(), QLatin1String(c.portHint)) << "an empty port gets the kind's usual one";
        // Tests the first character of portHint: an empty string starts with its terminating zero,
        // so the last case expects the button to be hidden.
        EXPECT_EQ(k.spDatabaseOpen->isVisibleTo(&k), *c.portHint != 0) << c.stored;
        QTest::mouseClick(k.btnSave, Qt::LeftButton);
        EXPECT_EQ(Key(ExeIni(), "DB", "Protocol"), QLatin1String(c.saved));
    }
}

TEST_F(Konfig, CreationWatchdogMarksAnUnfinishedCreation)
{
    TfrmKonfig k;
    EXPECT_EQ(k.tmr1->interval(), 10000);
    EXPECT_FALSE(k.tmr1->isActive()) << "only the creation starts it";
    // Started by hand so that the stop can be observed; the handler is then called directly, which
    // spares the test the ten-second wait.
    k.tmr1->start();
    k.tmr1Timer();
    EXPECT_EQ(k.lbMsgDB->text(), QStringLiteral("ERROR!"));
    EXPECT_FALSE(k.tmr1->isActive()) << "it fires once";
}

TEST_F(Konfig, CloseResults)
{
    struct Case {
        const char* name;
        bool save;
        bool standalone;
        int how;  // 0 close button, 1 Escape, 2 window close
        TModalResult answer;  // of the restart message, mrNone: no message
        TModalResult expected;
    };
    // Closing without saving gives mrIgnore and asks nothing. After saving, the answer to the
    // restart message becomes the result, however the dialog was closed. Standalone there is no
    // message even after saving.
    const Case cases[] = {
        {"unsaved", false, false, 0, mrNone, mrIgnore},
        {"unsaved, Escape", false, false, 1, mrNone, mrIgnore},
        {"saved, OK", true, false, 0, mrOK, mrOK},
        {"saved, Close", true, false, 0, mrClose, mrClose},
        {"saved, Escape, Close", true, false, 1, mrClose, mrClose},
        {"saved, window closed", true, false, 2, mrOK, mrOK},
        {"saved, standalone", true, true, 0, mrNone, mrIgnore},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestResponder r;
        // Has to be registered before the dialog runs, because ShowModal() returns only once the
        // dialog is closed, and it is this script that closes it.
        r.ExpectModalRun(QStringLiteral("frmKonfig"), [c](QWidget* w) {
            auto* k = static_cast<TfrmKonfig*>(w);
            if (c.save) QTest::mouseClick(k->btnSave, Qt::LeftButton);
            if (c.how == 0) QTest::mouseClick(k->btnClose, Qt::LeftButton);
            else if (c.how == 1) QTest::keyClick(k->edHost, Qt::Key_Escape);
            else k->close();
        });
        if (c.answer != mrNone) r.ExpectMessage(QStringLiteral("Konfiguration"), c.answer);
        TModalResult result = mrNone;
        if (c.standalone) {
            // This call creates the dialog itself, so there is no object here whose Saved flag
            // could be checked.
            EXPECT_EQ(RunKonfigStandalone(), 0);
            result = mrIgnore;  // no message was asked for, as the responder checks
        } else {
            TfrmKonfig k;
            result = k.ShowModal();
            EXPECT_EQ(k.Saved, c.save);
        }
        EXPECT_EQ(result, c.expected);
        // Requests of other kinds may be recorded as well, so the buttons and caption are compared
        // for messages only.
        for (const TDialogRequest& seen : r.Seen())
            if (seen.Kind == TDialogKind::Message) {
                EXPECT_EQ(seen.Buttons, mbOK | mbClose);
                EXPECT_EQ(seen.Caption, QStringLiteral("Konfiguration"));
            }
        // The dialog of either branch has gone out of scope by now, which must also end its open
        // state.
        EXPECT_FALSE(KonfigOpen());
    }
}

TEST_F(Konfig, PasswordFileIsPrivateAndThePasswordIsNotLogged)
{
    Write(ExeIni(), "[DB]\nProtocol=postgresql\nHostName=127.0.0.1\nPort=1\nDatabase=lager\n");
    // Others may read the file beforehand, so the private mode found later must come from saving
    // and not from how the file was created.
    QFile::setPermissions(ExeIni(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    TfrmKonfig k;
    QTest::keyClicks(k.edPasswort, QStringLiteral("Geheim42"));
    QTest::mouseClick(k.btnTestDB, Qt::LeftButton);  // nothing listens on port 1
    EXPECT_EQ(k.LampColor(), clRed);
    EXPECT_EQ(k.lbMsgDB->text(), QStringLiteral("Connecting failed!"));
    QTest::mouseClick(k.btnSave, Qt::LeftButton);
    EXPECT_EQ(Key(ExeIni(), "DB", "Password"), QStringLiteral("Geheim42"));
    // The owner's own bits are left out of the mask, as they are not what is checked.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_EQ(QFileInfo(ExeIni()).permissions() & others, 0) << "a file with the password is the owner's only";
    // Read after both the failed connection and the save, so lines logged by either are covered.
    for (const QString& line : Log()) EXPECT_FALSE(line.contains(QStringLiteral("Geheim42"))) << line.toStdString();
}

TEST_F(Konfig, AReadOnlyFileIsReportedAndKeptAsItWas)
{
    const QByteArray old("[DB]\nUser=alt\n");
    Write(ExeIni(), old);
    // Takes the write bit from the owner too. Root is not bound by these bits, so the test counts
    // on running as an ordinary user.
    QFile::setPermissions(ExeIni(), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    TfrmKonfig k;
    k.edUser->setText(QStringLiteral("neu"));
    QTest::mouseClick(k.btnSave, Qt::LeftButton);
    // An assertion rather than an expectation, because the next line reads errors[0] and would go
    // out of range on an empty list.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(ExeIni())) << errors[0].toStdString();
    EXPECT_FALSE(k.Saved);
    EXPECT_EQ(Read(ExeIni()), old);
    QFile::setPermissions(ExeIni(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(Konfig, ConnectionTestOnSQLiteFiles)
{
    const QString programDb = dir.File("Lager.sq3");
    {
        TZConnection c(QStringLiteral("konfigSchema"));
        c.Protocol = QStringLiteral("sqlite-3");
        c.Database = programDb;
        CreateTables(&c, 0);
        // Closed before the file is copied below, so the copy holds the finished schema.
        c.Disconnect();
    }
    const QString lowerOnly = dir.File("klein.sq3");
    QFile::copy(programDb, lowerOnly);
    // SQLite accepts a file of zero length as an empty database: connecting works, but there are
    // no tables, hence the yellow lamp.
    Write(dir.File("leer.sq3"), "");

    // fieldAfter is the path the database field must show after the test, which can differ from
    // what was typed.
    struct Case {
        QString typed;
        TColor lamp;
        QString message;  // prefix
        QString fieldAfter;
    };
    // The second case types two leading blanks and "KLEIN.sq3" while the file is "klein.sq3". The
    // dialog trims the text, finds the file regardless of case and puts its real name into the
    // field.
    const std::vector<Case> cases = {
        {programDb, clLime, QStringLiteral("DB-Version: V"), programDb},
        {QStringLiteral("  ") + dir.File("KLEIN.sq3"), clLime, QStringLiteral("DB-Version: V"), lowerOnly},
        {dir.File("leer.sq3"), clYellow, QStringLiteral("DB-Connection IO, no tables!"), dir.File("leer.sq3")},
    };
    for (const Case& c : cases) {
        Write(ExeIni(), "[DB]\nProtocol=sqlite-3\n");
        TfrmKonfig k;
        k.edDatabase->setText(c.typed);
        QTest::mouseClick(k.btnTestDB, Qt::LeftButton);
        EXPECT_EQ(k.LampColor(), c.lamp) << c.typed.toStdString();
        EXPECT_TRUE(k.lbMsgDB->text().startsWith(c.message)) << k.lbMsgDB->text().toStdString();
        EXPECT_EQ(k.edDatabase->text(), c.fieldAfter);
        // The test connection must not stay open, whether tables were found or not.
        EXPECT_FALSE(k.dbTest->Connected());
    }

    // A missing file is marked and not tried; any change restores the field.
    TfrmKonfig k;
    k.cboProtocol->setCurrentText(QStringLiteral("sqlite-3"));
    k.edDatabase->setText(dir.File("fehlt.sq3"));
    // Taken before the click, as the field's ordinary colour depends on the style in use.
    const QColor normal = k.edDatabase->palette().color(QPalette::Base);
    QTest::mouseClick(k.btnTestDB, Qt::LeftButton);
    EXPECT_EQ(k.edDatabase->palette().color(QPalette::Base), QColor(0xFF, 0xA0, 0xA0));
    // The lamp keeps its neutral colour, which shows that no connection was attempted.
    EXPECT_EQ(k.LampColor(), clBtnFace);
    // The path now ends in "fehlt.sq3x", which does not exist either, so it is the edit itself
    // that removes the mark.
    QTest::keyClicks(k.edDatabase, QStringLiteral("x"));
    EXPECT_EQ(k.edDatabase->palette().color(QPalette::Base), normal);
}

TEST_F(Konfig, IntegrityCheckRunsOnTheMainConnection)
{
    TZConnection main(QStringLiteral("konfigMain"));
    main.Protocol = QStringLiteral("sqlite-3");
    main.Database = dir.File("Vanto.sq3");
    CreateTables(&main, 0);
    main.Connect();
    // Set before the dialog is created, since the maintenance button appears only with a main
    // connection.
    AppContext().DB = &main;
    main.ExecuteDirect(QStringLiteral("INSERT INTO tree_typ (ID, Bezeichnung) VALUES (1, 'Passiv')"));
    main.ExecuteDirect(QStringLiteral("INSERT INTO bauteil (ID, tree_typ_ID, Bezeichnung) VALUES (1, 1, 'R1')"));
    // Variant 11 refers to part 99, while only part 1 exists. It is the one orphan the check has
    // to remove.
    main.ExecuteDirect(QStringLiteral("INSERT INTO bauteilvariante (ID, Bauteil_ID) VALUES (11, 99)"));
    // Counts through the main connection with a new query each time, so a result held from before
    // the check cannot be returned. The count comes back as text, "1" or "0".
    auto rows = [&] {
        auto q = CreateROQuery(&main);
        q->SQL.SetText(QStringLiteral("SELECT COUNT(*) FROM bauteilvariante"));
        q->Open();
        return q->Fields(0)->AsString();
    };

    Write(ExeIni(), ("[DB]\nProtocol=sqlite-3\nDatabase=" + main.Database + "\n").toUtf8());
    TfrmKonfig k;
    ShowPage(k, k.tabDatbase);
    EXPECT_TRUE(k.spDatabaseFct->isVisibleTo(&k));
    // Calls the menu's popup handler directly, so the entries get their visibility without a menu
    // being opened.
    k.popDBFctPopup();
    EXPECT_TRUE(k.mnCheck->isVisible());
    EXPECT_TRUE(k.mnCheckFoto->isVisible());
    EXPECT_FALSE(k.mnMsSQLFeld->isVisible()) << "the MS SQL check is for MS SQL only";

    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Prüfe Datenintegrität"), mrNo);
        // A marker text: if answering No still ran the check, its result would replace it.
        k.lbMsgDB->setText(QStringLiteral("unverändert"));
        k.mnCheck->trigger();
        EXPECT_EQ(k.lbMsgDB->text(), QStringLiteral("unverändert"));
        EXPECT_EQ(rows(), QStringLiteral("1"));
    }
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Prüfe Datenintegrität"), mrYes);
        k.mnCheck->trigger();
        EXPECT_EQ(k.lbMsgDB->text(), QStringLiteral("Errors are fixed, please close and reopen Vanto"));
        EXPECT_EQ(rows(), QStringLiteral("0")) << "a variant of a missing part goes";
        EXPECT_TRUE(Log().contains(QStringLiteral(" Check integrity -> Errors are fixed, please close and reopen Vanto")));
        // value(0) gives a default entry when nothing was recorded, so a missing message fails the
        // comparison instead of reading out of range.
        EXPECT_EQ(r.Seen().value(0).Type, mtConfirmation);
        EXPECT_EQ(r.Seen().value(0).Buttons, mbYesNo);
    }
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Prüfe Datenintegrität"), mrYes);
        // The second run works on the database just repaired, so it must find nothing more and
        // report "IO".
        k.mnCheck->trigger();
        EXPECT_EQ(k.lbMsgDB->text(), QStringLiteral("IO"));
        EXPECT_TRUE(Log().contains(QStringLiteral(" Check integrity -> IO")));
    }
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Prüfe nicht verwendete Bilder"), mrYes);
        // No pictures were stored, so there is nothing unused to find and the result is "IO" at
        // once.
        k.mnCheckFoto->trigger();
        EXPECT_EQ(k.lbMsgDB->text(), QStringLiteral("IO"));
        EXPECT_TRUE(Log().contains(QStringLiteral(" Check fotos -> IO")));
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    main.Disconnect();
}

}  // namespace

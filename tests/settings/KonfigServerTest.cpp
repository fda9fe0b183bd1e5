// A new server database made by the settings dialog's create button on the
// MariaDB and PostgreSQL test servers: the database, every table of the
// schema, and the program then starting on it; unsafe names are refused.
// Firebird: the test button on a database file of the embedded engine, and
// the program starting on the saved settings and every page opening there.
#include "settings/fKonfig.h"

#include "app/Globals.h"
#include "app/fMain.h"
#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "common/uErrMessages_LogSink.h"
#include "db/AppContext.h"
#include "db/DBKinds.h"
#include "db/uDatenbank.h"
#include "orders/OrdersPage.h"
#include "parts/PartsPage.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "platform/db/Connection.h"
#include "support/PageView.h"
#include "support/TempDir.h"
#include "support/TestResponder.h"
#include "support/TestServers.h"
#include "support/WaitUntil.h"
#include "support/Workshop.h"
#include "support/WorkshopOrders.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// params is a function, called in SetUp, so the server's data is fetched when a test runs and not
// while the test list is built. kind is the number DB.Kind() must report: 1 for MariaDB, 2 for
// Firebird, 3 for PostgreSQL.
struct KonfigServerParams {
    const char* name;
    ServerParams (*params)();
    int kind;
};
// GoogleTest finds this function by its name and prints the server's name for a failed test
// instead of the bytes of the struct.
void PrintTo(const KonfigServerParams& s, std::ostream* os) { *os << s.name; }

const QString kNewName = QStringLiteral("vanto_new");

// Home directory, program directory, application context and log callback belong to the whole
// process. SetUp points them at this test's own directory and values, and TearDown takes them
// back, so the ini files made here do not meet those of a user or of another test.
class KonfigServer : public ::testing::TestWithParam<KonfigServerParams> {
protected:
    void SetUp() override
    {
        server = GetParam().params();
        oldHome_ = qgetenv("HOME");
        QDir().mkpath(dir.File("home"));
        qputenv("HOME", dir.File("home").toUtf8());
        SetExeDir(dir.Path());
        AppContext() = TAppContext();
        // The lock allows lines to come in from another thread while the test reads the list;
        // Log() hands out a copy made under the same lock.
        ErrMsgSetLogProc([this](const QString& text, int, TColor) {
            std::lock_guard<std::mutex> l(logLock_);
            log_ << text;
        });
    }
    void TearDown() override
    {
        // First of all, because the callback uses this object, which is gone soon after TearDown.
        ErrMsgSetLogProc(nullptr);
        AppContext() = TAppContext();
        SetExeDir(QString());
        qputenv("HOME", oldHome_);
    }
    // Fills the connection fields as a user would, without saving. The Firebird tests call it too
    // and afterwards replace the protocol and clear the port.
    void FillServer(TfrmKonfig& k, const QString& database)
    {
        k.cboProtocol->setCurrentText(server.protocol);
        k.edHost->setText(server.host);
        k.edPort->setText(QString::number(server.port));
        k.edUser->setText(server.user);
        k.edPasswort->setText(server.password);
        k.edDatabase->setText(database);
    }
    QStringList Log()
    {
        std::lock_guard<std::mutex> l(logLock_);
        return log_;
    }
    // A connection needs a database that exists, so it goes to one each server brings along:
    // postgres on PostgreSQL, information_schema on MariaDB. The question for the list differs in
    // the same way. The names come back as the server writes them.
    QSet<QString> ServerDatabases()
    {
        TZConnection c(QStringLiteral("konfigList"));
        ServerParams admin = server;
        admin.database = GetParam().kind == 3 ? QStringLiteral("postgres") : QStringLiteral("information_schema");
        ApplyTo(c, admin);
        c.Connect();
        QSet<QString> names;
        for (const QVariantList& r : WorkshopRows(c, GetParam().kind == 3 ? QStringLiteral("SELECT datname FROM pg_database")
                                                                        : QStringLiteral("SHOW DATABASES")))
            names << r[0].toString();
        c.Disconnect();
        return names;
    }

    // The program started on the saved settings, until its start is complete.
    void StartProgram(const std::function<void(TfrmMain&)>& check)
    {
        ExeFileName_ = dir.File(QStringLiteral("vanto"));
        // The ini the dialog has just saved is handed over as the program's argument, so the
        // window starts on it without a search.
        ProgramArgs = QStringList{KonfigIniFileName};
        BatchMode = false;
        // Starts from empty settings, so that nothing read for an earlier start is left over.
        Settings = TStartSettings();
        {
            auto main = std::make_unique<TfrmMain>();
            main->show();
            // Where the window system reports no activation within 300 ms, the test calls
            // FormActivate itself, since the start hangs on the first activation.
            if (!WaitUntil([&] { return !main->FirstActivation; }, 300)) main->FormActivate();
            EXPECT_TRUE(WaitUntil([&] { return main->StartComplete; }, 20000)) << Log().join('\n').toStdString();
            // The check runs while the window is alive. The window is destroyed at the end of the
            // block, before the program name and arguments it started with are cleared.
            check(*main);
        }
        ExeFileName_.clear();
        ProgramArgs.clear();
    }

    ServerParams server;
    TestTempDir dir;

private:
    QByteArray oldHome_;
    std::mutex logLock_;
    QStringList log_;
};

TEST_P(KonfigServer, CreateButtonMakesADatabaseTheProgramStartsOn)
{
    // Only this test uses the name, so parallel tests never drop it under it.
    DropDatabase(server, kNewName);
    // Drops the database when the test is left, also by a failed ASSERT. It is declared ahead of
    // the connection below, so the connection is destroyed first; PostgreSQL does not drop a
    // database that still has one open.
    struct TDrop {
        ServerParams server;
        ~TDrop() { DropDatabase(server, kNewName); }
    } drop{server};
    {
        TfrmKonfig k;
        FillServer(k, QStringLiteral("  Vanto_New "));
        // isVisibleTo asks whether the button would show if its page did. The dialog itself is
        // never shown here, so isVisible would be false in any case.
        EXPECT_TRUE(k.btnErzeugeDB->isVisibleTo(k.tabDatbase));
        QTest::mouseClick(k.btnErzeugeDB, Qt::LeftButton);
        EXPECT_EQ(k.lbMsgDB->text(), QStringLiteral("Database and tables are\nsuccessfully created."));
        EXPECT_EQ(k.edDatabase->text(), kNewName) << "the name is trimmed and lower-cased";
        // The dialog has to let go of the connection it used for creating, or it would still be
        // holding the database afterwards.
        EXPECT_FALSE(k.dbTest->Connected());
        EXPECT_FALSE(k.tmr1->isActive()) << "the watchdog ends with the creation";
        EXPECT_TRUE(Log().contains(QStringLiteral("Database and tables successfully created ") + server.host +
                                   QStringLiteral(".") + kNewName));
        // Pressing it again on the existing database keeps it and its tables.
        QTest::mouseClick(k.btnErzeugeDB, Qt::LeftButton);
        EXPECT_EQ(k.lbMsgDB->text(), QStringLiteral("Database and tables are\nsuccessfully created."));
        QTest::mouseClick(k.btnSave, Qt::LeftButton);
        ASSERT_TRUE(k.Saved);
    }

    // A connection of its own looks at the server, so the test does not rely on the dialog's
    // message alone.
    TZConnection c(QStringLiteral("konfigNew"));
    ServerParams made = server;
    made.database = kNewName;
    ApplyTo(c, made);
    c.Connect();
    QSet<QString> tables;
    // Servers report table names in different case, so both sides are compared in lower case.
    for (const QString& t : c.Tables()) tables << t.toLower();
    for (const TTableDef* def : SchemaTableDefs()) {
        if (QLatin1String(def->name) == QLatin1String("mp3")) continue;  // only with the MP3 collection on
        EXPECT_TRUE(tables.contains(QString::fromLatin1(def->name).toLower())) << def->name;
    }
    // Row 1 holds the schema version. It must be the current one for a database that was just
    // made.
    EXPECT_EQ(WorkshopValue(c, QStringLiteral("SELECT ValText FROM param WHERE ParNr=1")).toString(),
              QLatin1String(kSchemaVersion));
    c.Disconnect();

    // The program starts on the saved settings.
    StartProgram([&](TfrmMain& main) {
        EXPECT_EQ(main.DB.Database, kNewName);
        EXPECT_EQ(main.DB.Kind(), GetParam().kind);
        EXPECT_TRUE(main.DB.Connected());
    });
}

TEST_P(KonfigServer, UnsafeNamesAreRefusedBeforeAnyStatement)
{
    // Other tests make and drop their own databases meanwhile: look for ours only.
    const QStringList names = {QStringLiteral("x; DROP DATABASE y"), QStringLiteral("lager`neu"), QStringLiteral("a\"b"),
                                QStringLiteral("neu-lager")};
    for (const QString& name : names) {
        // A new dialog for each name, so the message and the colour can only come from this name
        // and not from the one before.
        TfrmKonfig k;
        FillServer(k, name);
        QTest::mouseClick(k.btnErzeugeDB, Qt::LeftButton);
        EXPECT_TRUE(k.lbMsgDB->text().startsWith(QStringLiteral("Ungültiger Datenbankname"))) << name.toStdString();
        EXPECT_EQ(k.edDatabase->palette().color(QPalette::Base), QColor(0xFF, 0xA0, 0xA0));
    }
    // The log covers all four attempts. No line that begins with "Start create" means that each
    // name was refused before the creation began.
    for (const QString& line : Log()) EXPECT_FALSE(line.startsWith(QStringLiteral("Start create"))) << line.toStdString();
    const QSet<QString> after = ServerDatabases();
    // Looked up in lower case because the dialog lower-cases names. A database "x" could only come
    // from the first name, had the server run it up to the semicolon.
    for (const QString& name : names) {
        EXPECT_FALSE(after.contains(name.toLower())) << name.toStdString();
        EXPECT_FALSE(after.contains(QStringLiteral("x"))) << "no part of a refused name became a database";
    }
}

// Takes over the set-up and helpers only. The tests written for KonfigServer are not repeated
// here, because GoogleTest ties each TEST_P to the suite it names and each suite needs its own
// instantiation.
class KonfigFirebird : public KonfigServer {
protected:
    static int LogCount(TfrmMain& main)
    {
        // The sink hands lines to the model with a delay, so it is flushed before the count;
        // otherwise the latest lines would be missing.
        main.LogSink->Flush();
        return main.LogSink->Model()->Count();
    }
    // Error lines of the main window's log from line `from` on ("hh:mm:ss E: ..." or a failed open), one a line.
    static std::string ErrorLines(TfrmMain& main, int from)
    {
        QStringList out;
        for (int i = from; i < LogCount(main); ++i) {
            const QString line = main.LogSink->Model()->Line(i);
            // Cuts off the time up to the first blank: "12:30:05 E: text" becomes "E: text". A
            // line without a blank stays whole, as indexOf gives -1 and mid then starts at 0.
            const QString text = line.mid(line.indexOf(QLatin1Char(' ')) + 1);
            if (text.startsWith(QLatin1String("E:")) || text.contains(QLatin1String("Error")) || text.startsWith(QLatin1String("SQL:")))
                out << line;
        }
        return out.join(QLatin1Char('\n')).toStdString();
    }
    // The first line of the database part of the start (the settings' own complaints come before).
    static int ConnectLine(TfrmMain& main)
    {
        // The search does not stop at the first hit, so the last such line counts. Without any it
        // stays 0 and the caller looks through the whole log.
        int at = 0;
        for (int i = 0; i < LogCount(main); ++i)
            if (main.LogSink->Model()->Line(i).endsWith(QLatin1String("Connect database..."))) at = i;
        return at;
    }
    // Clicks each visible, enabled tab of the page control and of the page controls on its pages.
    static void ClickEveryTab(QTabWidget* tabs, QStringList& visited)
    {
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i)) continue;
            QTabBar* bar = tabs->tabBar();
            // A click in the middle of the tab and not setCurrentIndex, so the change takes the
            // same way as with a user. The events are then worked off before the result is
            // checked.
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
            QCoreApplication::processEvents();
            EXPECT_EQ(tabs->currentIndex(), i) << tabs->widget(i)->objectName().toStdString();
            QWidget* page = tabs->widget(i);
            visited << page->objectName();
            // Only page controls that sit directly on the page are taken. Those further in are
            // reached by the call for their own page, when it is in front, and not a second time
            // from here.
            for (QTabWidget* inner : page->findChildren<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly))
                ClickEveryTab(inner, visited);
        }
    }
};

TEST_P(KonfigFirebird, TheTestButtonReachesTheDatabaseFileAndTheProgramStartsOnItAndOpensEveryPage)
{
    // Both databases exist for the length of this test: one without tables and one with the
    // workshop's data, for the two cases in which the file can be opened.
    TFreshDatabase empty(server, "konfig_empty");
    TServerWorkshop workshop(server, "konfig");
    const QString workshopFile = workshop.DB().Database;
    // The order matters: one dialog runs through all cases, and the save after the loop stores
    // what the last one left in its fields, which has to be the workshop the program then starts
    // on.
    const struct {
        const char* name;
        QString file;
        TColor lamp;
        QString message;
    } cases[] = {
        {"no such file", QDir(server.database).filePath(QStringLiteral("fehlt.fdb")), clRed, QStringLiteral("Connecting failed!")},
        {"no tables yet", empty.Params().database, clYellow, QStringLiteral("DB-Connection IO, no tables!")},
        {"the workshop", workshopFile, clLime, QStringLiteral("DB-Version: ") + QLatin1String(kSchemaVersion)},
    };
    {
        TfrmKonfig k;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            FillServer(k, c.file);
            // Firebird is no entry of the list: the user names protocol, kind, quote and code page.
            k.cboProtocol->setCurrentText(QStringLiteral("firebird-3.0;2;\";UTF8"));
            k.edPort->clear();
            EXPECT_EQ(k.edHost->text(), QString()) << "the embedded engine opens the file itself";
            QTest::mouseClick(k.btnTestDB, Qt::LeftButton);
            EXPECT_EQ(k.lbMsgDB->text(), c.message);
            EXPECT_EQ(k.LampColor(), c.lamp);
            EXPECT_FALSE(k.dbTest->Connected());
        }
        EXPECT_FALSE(QFile::exists(cases[0].file)) << "a test of a missing file made one";
        QTest::mouseClick(k.btnSave, Qt::LeftButton);
        ASSERT_TRUE(k.Saved);
    }
    StartProgram([&](TfrmMain& main) {
        EXPECT_TRUE(main.DB.Connected());
        EXPECT_EQ(main.DB.Kind(), 2);
        EXPECT_EQ(main.DB.Database, workshopFile);
        EXPECT_EQ(WorkshopValue(main.DB, QStringLiteral("SELECT Bezeichnung FROM bauteil WHERE ID=?"), {workshop.Ids().part1N4148}).toString(),
                  QStringLiteral("1N4148"));
        // Lines before the connect belong to reading the settings and are left out; from there on
        // the log must hold no error.
        EXPECT_TRUE(ErrorLines(main, ConnectLine(main)).empty()) << ErrorLines(main, ConnectLine(main));
        // Every page and sub page opened by a click on its tab, as a user goes through them.
        const int before = LogCount(main);
        QStringList visited;
        ClickEveryTab(main.pgMain, visited);
        EXPECT_TRUE(visited.contains(QStringLiteral("tabBauteil"))) << visited.join(' ').toStdString();
        EXPECT_TRUE(visited.contains(QStringLiteral("tabKiste")));
        EXPECT_TRUE(visited.contains(QStringLiteral("tabBestell")));
        EXPECT_TRUE(visited.contains(QStringLiteral("tabProjekt")));
        EXPECT_TRUE(ErrorLines(main, before).empty()) << ErrorLines(main, before);
        // The order list reads the stock of the ordered variant (7 in two boxes).
        TZQuery* orders = main.Orders->qBestell.get();
        // The fields are read from the current row, so the test cannot go on unless the order was
        // found.
        ASSERT_TRUE(orders->Locate(QStringLiteral("ID"), workshop.Ids().order1N4148));
        EXPECT_DOUBLE_EQ(orders->FieldByName(QStringLiteral("LagerMenge"))->AsFloat(), 7.0);
        EXPECT_DOUBLE_EQ(orders->FieldByName(QStringLiteral("LagerMengeMin"))->AsFloat(), 2.0);
        // The headings read as on SQLite, though Firebird names bare columns in capitals.
        EXPECT_EQ(OrderGridHeadings(main.Orders).toStdString(), kOrderGridHeadings);

        // New rows through the page's own buttons come back with the key Firebird's trigger gave them.
        TPartsPage* p = main.Parts;
        const TWorkshopIds& id = workshop.Ids();
        p->GotoBauteil(id.part1N4148);
        ASSERT_TRUE(p->spBNew->isVisible());
        QTest::mouseClick(p->spBNew, Qt::LeftButton);
        ASSERT_EQ(p->qBauteil->State(), dsInsert);
        p->SetBauteilTyp(id.typTransistoren);  // what the type picker does
        p->dbedBautBez->setFocus();
        // The underscore stands for any one character in LIKE, and the workshop already has a
        // BC547. No message is expected at this save, so the test for an existing name must take
        // "BC_47" literally.
        QTest::keyClicks(p->dbedBautBez, QStringLiteral("BC_47"));
        QTest::mouseClick(p->spBSave, Qt::LeftButton);
        ASSERT_EQ(p->qBauteil->State(), dsBrowse);
        // The key is read from the page's own query after the save. With it the row is then
        // fetched from the table, which shows that the page knows the key the database gave.
        const qint64 part = p->qBauteil->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        EXPECT_GT(part, id.partBestueckung);
        EXPECT_EQ(WorkshopValue(main.DB, QStringLiteral("SELECT Bezeichnung FROM bauteil WHERE ID=?"), {part}).toString(),
                  QStringLiteral("BC_47"));
        // The same name in other case is found by the case-free name test.
        QTest::mouseClick(p->spBNew, Qt::LeftButton);
        p->SetBauteilTyp(id.typTransistoren);
        p->dbedBautBez->setFocus();
        QTest::keyClicks(p->dbedBautBez, QStringLiteral("bc547"));
        {
            TTestResponder r;
            // Announced right before the save that asks. With Yes the page moves to the part that
            // is already there, so the current ID must be that of BC547 and not a new one.
            r.ExpectMessage(QStringLiteral("Bauteil existiert bereits"), mrYes);
            QTest::mouseClick(p->spBSave, Qt::LeftButton);
        }
        EXPECT_EQ(p->qBauteil->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.partBC547);

        // The page stands on BC547 after the question, so it is sent back to the part that gets
        // the new variant.
        p->GotoBauteil(id.part1N4148, id.var1N4148SOD80);
        // A new variant is made where the part's variants are shown.
        main.pgMain->setCurrentWidget(p->tabBauteil);
        ASSERT_TRUE(ClickTab(p->pgBauteil, p->tabBGehause));
        ASSERT_TRUE(p->spBNew1->isEnabled());
        QTest::mouseClick(p->spBNew1, Qt::LeftButton);
        ASSERT_EQ(p->qBVari->State(), dsInsert);
        p->dbedBautVarBez->setFocus();
        QTest::keyClicks(p->dbedBautVarBez, QStringLiteral("1N4148 SOT-23"));
        QTest::mouseClick(p->spBSave1, Qt::LeftButton);
        ASSERT_EQ(p->qBVari->State(), dsBrowse);
        const qint64 variant = p->qBVari->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        EXPECT_GT(variant, id.varBestueckung);
        // The name is checked twice: in the table, to see that the row was stored, and in the
        // page's query, to see that it stands on the new row.
        EXPECT_EQ(WorkshopValue(main.DB, QStringLiteral("SELECT Bezeichnung FROM bauteilvariante WHERE ID=?"), {variant}).toString(),
                  QStringLiteral("1N4148 SOT-23"));
        EXPECT_EQ(p->qBVari->FieldByName(QStringLiteral("Bezeichnung"))->AsString(), QStringLiteral("1N4148 SOT-23"));
        EXPECT_TRUE(ErrorLines(main, before).empty()) << ErrorLines(main, before);
    });
}

// The headings of the shown columns of every named grid of the main window.
QMap<QString, QString> MainWindowGridHeadings(TfrmMain& main)
{
    QMap<QString, QString> out;
    for (TDBGrid* g : main.findChildren<TDBGrid*>()) {
        QAbstractItemModel* model = g->model();
        // The object name is the key of the map, so grids without one are left out; they would
        // overwrite each other under the empty name.
        if (g->objectName().isEmpty() || !model) continue;
        QStringList headings;
        // Only columns on view count. Joined with "|" in their order, two texts are equal only if
        // number, order and wording agree. A grid that shows no column still gets an entry, with
        // an empty text.
        for (int i = 0; i < model->columnCount(); ++i)
            if (!g->isColumnHidden(i)) headings << model->headerData(i, Qt::Horizontal).toString();
        out.insert(g->objectName(), headings.join(QLatin1Char('|')));
    }
    return out;
}

// Firebird reports bare column names in capitals; every grid still heads its
// columns as it does on SQLite, after the same clicks through every page.
TEST_P(KonfigFirebird, EveryGridOfTheMainWindowHeadsItsColumnsAsOnSQLite)
{
    TServerWorkshop firebird(server, "konfig_grids");
    TWorkshop sqlite;
    const struct {
        const char* name;
        QString protocol;
        QString file;
        int kind;
    } starts[] = {
        {"Firebird", QStringLiteral("firebird-3.0;2;\";UTF8"), firebird.DB().Database, 2},
        {"SQLite", QStringLiteral("sqlite-3"), sqlite.DatabaseFile(), 0},
    };
    // Index 0 is Firebird and index 1 is SQLite, in the order of starts; SQLite is the measure for
    // the comparison at the end.
    QMap<QString, QString> headings[2];
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(starts[s].name);
        {
            TfrmKonfig k;
            // Sets the file as the database; protocol and port for the test server are replaced
            // right after it, as both databases are opened from a file.
            FillServer(k, starts[s].file);
            k.cboProtocol->setCurrentText(starts[s].protocol);
            k.edPort->clear();
            QTest::mouseClick(k.btnTestDB, Qt::LeftButton);
            // Green means that the tables are there in the current version. Without it the program
            // would start on something else than the workshop and the comparison would say
            // nothing.
            ASSERT_EQ(k.LampColor(), clLime) << k.lbMsgDB->text().toStdString();
            // Each round saves its own connection, and StartProgram then takes the ini of this
            // round.
            QTest::mouseClick(k.btnSave, Qt::LeftButton);
            ASSERT_TRUE(k.Saved);
        }
        StartProgram([&](TfrmMain& main) {
            // A failure here leaves only the callback, and headings[s] stays empty. The checks
            // after the loop then fail, as one side has no grids.
            ASSERT_EQ(main.DB.Kind(), starts[s].kind);
            QStringList visited;
            ClickEveryTab(main.pgMain, visited);
            headings[s] = MainWindowGridHeadings(main);
        });
    }
    ASSERT_FALSE(headings[1].isEmpty());
    // Once the names agree, a loop over the SQLite side alone covers the grids of both.
    EXPECT_EQ(headings[0].keys(), headings[1].keys());
    // Two empty texts are equal as well, so the filled ones are counted: a comparison of grids
    // that were never opened must not pass.
    int filled = 0;
    for (auto it = headings[1].cbegin(); it != headings[1].cend(); ++it) {
        if (!it.value().isEmpty()) ++filled;
        EXPECT_EQ(headings[0].value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
    }
    EXPECT_GT(filled, 10) << "the pages' grids were opened";
}

// The last argument gives the test its name, here with the ending "Firebird". GoogleTest allows
// only letters, digits and underscores in it.
INSTANTIATE_TEST_SUITE_P(Embedded, KonfigFirebird, ::testing::Values(KonfigServerParams{"Firebird", FirebirdParams, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(KonfigServer, EmptyServerDatabaseGetsItsTablesFromTheSettingsOfTheStoppedWindow)
{
    // What an administrator hands out: an empty database on the server.
    TFreshDatabase fresh(server, QStringLiteral("leer"));
    const ServerParams target = fresh.Params();
    // The ini beside the program, where the window and the dialog both find it.
    const QString exeName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    const QString ini = dir.File(exeName + QStringLiteral(".ini"));
    {
        // The file lives in a block of its own, so it is closed and fully written before the
        // window reads it.
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Each arg call fills the lowest numbers still open: %1 and %2, then %3, then %4 to %6.
        // The port is a number and needs its own call, as the form with several arguments takes
        // only strings.
        f.write(QStringLiteral("[DB]\nProtocol=%1\nHostName=%2\nPort=%3\nDatabase=%4\nUser=%5\nPassword=%6\n")
                    .arg(target.protocol, target.host)
                    .arg(target.port)
                    .arg(target.database, target.user, target.password)
                    .toUtf8());
    }
    ExeFileName_ = dir.File(exeName);
    // No argument this time, unlike in StartProgram: the window has to find the ini by itself.
    ProgramArgs.clear();
    BatchMode = false;
    // Starts a window on freshly read settings and hands it to the caller. Waiting also ends when
    // the window is locked, since that is the expected end of the first start; the caller must
    // check which of the two it was.
    auto start = [&] {
        Settings = TStartSettings();
        auto main = std::make_unique<TfrmMain>();
        main->show();
        if (!WaitUntil([&] { return !main->FirstActivation; }, 300)) main->FormActivate();
        EXPECT_TRUE(WaitUntil([&] { return main->StartComplete || main->Locked; }, 20000));
        return main;
    };
    {
        auto main = start();
        ASSERT_TRUE(main->Locked) << "an empty database is not opened";
        main->LogSink->Flush();
        // The whole log is searched for the sentence, as its place among the other lines does not
        // matter.
        bool told = false;
        for (int i = 0; i < main->LogSink->Model()->Count(); ++i)
            told = told || main->LogSink->Model()->Line(i).contains(QLatin1String("\"Erzeuge neue Datenbank\" legt sie an"));
        EXPECT_TRUE(told) << "the way on is named";
        ASSERT_TRUE(main->btnKonfig->isEnabled());
        TTestResponder r;
        r.ExpectModalRun(QStringLiteral("frmKonfig"), [&](QWidget* dialog) {
            auto* k = static_cast<TfrmKonfig*>(dialog);
            k->pgKonfig->setCurrentWidget(k->tabDatbase);
            // The dialog shows the connection of the ini; the button makes the tables in that database.
            EXPECT_EQ(k->edDatabase->text(), target.database);
            EXPECT_TRUE(k->btnErzeugeDB->isVisibleTo(k->tabDatbase));
            // Unlike in the test with a new name, the database exists already and only its tables
            // are missing. The button has to accept that and report the same success.
            QTest::mouseClick(k->btnErzeugeDB, Qt::LeftButton);
            EXPECT_EQ(k->lbMsgDB->text(), QStringLiteral("Database and tables are\nsuccessfully created."))
                << Log().join('\n').toStdString();
            QTest::mouseClick(k->btnSave, Qt::LeftButton);
            QTest::mouseClick(k->btnClose, Qt::LeftButton);
        });
        r.ExpectMessage(QString(), mrOK);  // the settings take effect at the next start
        QTest::mouseClick(main->btnKonfig, Qt::LeftButton);
        r.Verify();
    }
    // The next start opens it.
    {
        auto main = start();
        // Checked here because start() would also return for a locked window. The first window is
        // gone by now, so this one knows the database only through the saved ini.
        EXPECT_TRUE(main->StartComplete) << Log().join('\n').toStdString();
        EXPECT_EQ(main->DB.Database, target.database);
        EXPECT_EQ(main->DB.Kind(), GetParam().kind);
    }
    // TearDown does not touch these two, so the test clears them itself for those that follow.
    ExeFileName_.clear();
    ProgramArgs.clear();
}

// The kinds 1 and 3 are more than a label: they choose the database and the statement for the list
// of names, and they are compared with what the started program reports.
INSTANTIATE_TEST_SUITE_P(Servers, KonfigServer,
                         ::testing::Values(KonfigServerParams{"MariaDB", MariaDBParams, 1}, KonfigServerParams{"PostgreSQL", PostgresParams, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

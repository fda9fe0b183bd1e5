// The ECAD database-library exports. KiCad: the console's menu entry on the
// real main window writes "Vanto.kicad_dbl" and the view script; the script
// runs on the database, and the file's connection string is opened through
// ODBC (unixODBC with the SQLite ODBC driver as scripts/install-deps.sh
// installs and registers it) to read every library's table by its key with
// the named fields, as the schematic editor does. MariaDB: the same views and
// the Altium view.
#include "KiCadOdbcConnect.h"
#include "support/Files.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"
#include "support/TestServers.h"
#include "support/Workshop.h"

#include "app/fMain.h"
#include "common/uErrMessages_LogSink.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/fSqlConsole.h"
#include "parts/uECadExport.h"
#include "parts/uTecData.h"
#include "parts/uTypTree.h"
#include "platform/db/Connection.h"
#include "platform/forms/Application.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using ojson = nlohmann::ordered_json;

// Symbols on two variants, a symbol library without a name on a third, a work-time
// variant with a symbol; four footprints on SOD-80; three variants in one related group.
void AddCadData(TZConnection& db, const TWorkshopIds& id)
{
    auto set = [&](const char* sql, const QVariantList& v) { WorkshopValue(db, QString::fromUtf8(sql), v); };
    set("UPDATE gehause SET Library=?, LibraryRef=? WHERE ID=?",
        {"Diode_SMD", R"({ "F1" : "Diode_SMD:D_MiniMELF", "F2" : "Diode_SMD:D_SOD-80", "F3" : "Diode_SMD:D_SOD-80_HS", "F4" : "Diode_SMD:D_MELF" })",
         id.caseSOD80});
    set("UPDATE gehause SET LibraryRef=? WHERE ID=?", {R"({ "F1" : "Package_TO:TO-92" })", id.caseTO92});
    set("UPDATE bauteilvariante SET Library=?, LibraryRef=?, BezKurz=?, Handbuch=? WHERE ID=?",
        {"Diode", "1N4148", "1N4148", "($H)/1N4148.pdf", id.var1N4148SOD80});
    set("UPDATE bauteilvariante SET Library=?, LibraryRef=? WHERE ID=?", {"Transistor_BJT", "BC547", id.varBC547B});
    set("UPDATE bauteilvariante SET Library=?, LibraryRef=? WHERE ID=?", {"Device", "", id.var10k});
    set("UPDATE bauteilvariante SET Library=?, LibraryRef=? WHERE ID=?", {"Device", "Arbeit", id.varBestueckung});
    const qint64 group = WorkshopInsert(db, "bauteilverwandt", {{"Bezeichnung", "Schaltdioden"}});
    for (qint64 v : {id.var1N4148SOD80, id.var1N4148DO35, id.varS1N4})
        set("UPDATE bauteilvariante SET BauteilVerwandt_ID=?, ArtikelNr=COALESCE(ArtikelNr, ?) WHERE ID=?",
            {group, QStringLiteral("AN%1").arg(v), v});
    // A second top-level node whose view name would be the same as that of "Halbleiter".
    WorkshopInsert(db, "tree_typ", {{"Bezeichnung", "HALBLEITER"}});
}

// The statements of a console script: the parts between ";" lines.
QStringList Statements(const QString& script)
{
    QStringList out;
    for (QString s : script.split(QRegularExpression(QStringLiteral("\\r?\\n;(\\r?\\n|$)")))) {
        s = s.trimmed();
        if (s.endsWith(QLatin1Char(';'))) s.chop(1);
        if (!s.isEmpty()) out << s;
    }
    return out;
}

void RunScript(TZConnection& db, const QString& script)
{
    for (const QString& s : Statements(script)) {
        TZQuery q;
        q.Connection = &db;
        q.SQL.SetText(s);
        q.ExecSQL();
    }
}

// The file's members after the byte-order mark.
ojson ReadKiCadDbl()
{
    QFile f(QDir(AppContext().TempDir).filePath(QStringLiteral("Vanto.kicad_dbl")));
    if (!f.open(QIODevice::ReadOnly)) return ojson();
    QByteArray bytes = f.readAll();
    if (!bytes.startsWith("\xEF\xBB\xBF")) return ojson();
    return ojson::parse(bytes.mid(3).toStdString());
}

// The registered driver of a name, as unixODBC's own tool reports it.
QString OdbcinstDriver(const QString& name)
{
    QProcess p;
    p.start(QStringLiteral("odbcinst"), {QStringLiteral("-q"), QStringLiteral("-d"), QStringLiteral("-n"), name});
    if (!p.waitForFinished(10000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The program folder made below a folder of the test's choice.
class TTempParent {
public:
    explicit TTempParent(const QString& path) : old_(qgetenv("TMPDIR")) { qputenv("TMPDIR", path.toUtf8()); }
    ~TTempParent() { qputenv("TMPDIR", old_); }

private:
    QByteArray old_;
};

TEST(ECadExport, KiCadLibraryIsReadThroughOdbcAsTheSchematicEditorDoes)
{
    TWorkshop w;
    AddCadData(w.DB(), w.Ids());
    TfrmMain* m = w.Main();
    ASSERT_NE(m->SqlConsole, nullptr);
    QAction* kicad = m->SqlConsole->popExp->findChild<QAction*>(QStringLiteral("mnDBKiCADSQL"));
    ASSERT_NE(kicad, nullptr);
    emit m->SqlConsole->popExp->aboutToShow();
    EXPECT_TRUE(kicad->isVisible());
    EXPECT_FALSE(m->SqlConsole->popExp->findChild<QAction*>(QStringLiteral("mnDBAltiumSQL"))->isVisible());
    kicad->trigger();
    kicad->trigger();  // twice: the first file is kept as Vanto_OLD

    const QString file = QDir(AppContext().TempDir).filePath(QStringLiteral("Vanto.kicad_dbl"));
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_TRUE(QFile::exists(QDir(AppContext().TempDir).filePath(QStringLiteral("Vanto_OLD.kicad_dbl"))));
    EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                               QFileDevice::WriteOther),
              QFileDevice::Permissions());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const ojson dbl = ojson::parse(bytes.mid(3).toStdString());

    // The members KiCad's database-library format asks for.
    EXPECT_EQ(dbl["meta"]["version"], 0);
    const ojson& source = dbl["source"];
    EXPECT_EQ(source["type"], "odbc");
    EXPECT_EQ(source["password"], "");
    EXPECT_EQ(source["dsn"], "");
    const std::string conn = source["connection_string"];
    const QRegularExpressionMatch driver =
        QRegularExpression(QStringLiteral("^DRIVER=([^;]+);DATABASE=(.*)$")).match(QString::fromStdString(conn));
    ASSERT_TRUE(driver.hasMatch()) << conn;
    EXPECT_EQ(driver.captured(2), w.DatabaseFile()) << "an ordinary path goes as it is";
    EXPECT_TRUE(OdbcinstDriver(driver.captured(1)).contains(QLatin1String("sqlite3odbc"))) << "not registered: " << conn;
    QStringList names, tables;
    for (const ojson& lib : dbl["libraries"]) {
        names << QString::fromStdString(lib["name"]);
        tables << QString::fromStdString(lib["table"]);
        EXPECT_EQ(lib["key"], "ID");
        EXPECT_EQ(lib["symbols"], "Symbol");
        EXPECT_EQ(lib["footprints"], "Footprint");
        EXPECT_EQ(lib["fields"].size(), 12u);
    }
    EXPECT_EQ(names, (QStringList{"Dienstleistung", "Halbleiter", "HALBLEITER", "Passiv"}));
    EXPECT_EQ(tables, (QStringList{"vanto_dienstleistung", "vanto_halbleiter", "vanto_halbleiter_2", "vanto_passiv"}));

    // The views: four footprint members make them read F1 to F7.
    const QString script = m->SqlConsole->ActiveEditor()->toPlainText();
    EXPECT_TRUE(script.contains(QLatin1String("'$.\"F7\"'")));
    EXPECT_FALSE(script.contains(QLatin1String("'$.\"F8\"'")));
    RunScript(w.DB(), script);

    // ODBC, the way KiCad reads: the driver as the system registered it.
    {
        QSqlDatabase kicadDb = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("kicad_odbc"));
        kicadDb.setDatabaseName(QString::fromStdString(conn));
        ASSERT_TRUE(kicadDb.open()) << kicadDb.lastError().text().toStdString();
        QMap<QString, QStringList> found;  // table -> ID, Symbol, Footprint, Value, Alternative (tab-separated)
        for (const ojson& lib : dbl["libraries"]) {
            const QString table = QString::fromStdString(lib["table"]);
            QStringList cols{QStringLiteral("ID"), QStringLiteral("Symbol"), QStringLiteral("Footprint")};
            for (const ojson& field : lib["fields"]) cols << QString::fromStdString(field["column"]).prepend('"').append('"');
            QSqlQuery keys(kicadDb);
            ASSERT_TRUE(keys.exec(QStringLiteral("SELECT ID FROM ") + table)) << keys.lastError().text().toStdString();
            QList<qint64> ids;
            while (keys.next()) ids << keys.value(0).toLongLong();
            for (qint64 id : ids) {
                QSqlQuery row(kicadDb);
                row.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(cols.join(QStringLiteral(", ")), table));
                row.addBindValue(id);
                ASSERT_TRUE(row.exec() && row.next()) << row.lastError().text().toStdString();
                found[table] << QStringList{row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
                                            row.value(QStringLiteral("Value")).toString(),
                                            row.value(QStringLiteral("Alternative")).toString()}
                                    .join(QLatin1Char('\t'));
            }
        }
        const TWorkshopIds& id = w.Ids();
        QStringList alternatives;
        for (qint64 v : {id.var1N4148DO35, id.varS1N4})
            alternatives << w.Value("SELECT ArtikelNr FROM bauteilvariante WHERE ID=?", {v}).toString();
        const QString sod = found.value("vanto_halbleiter").filter(QStringLiteral("Diode:1N4148")).value(0);
        ASSERT_FALSE(sod.isEmpty()) << found.value("vanto_halbleiter").join(' ').toStdString();
        const QStringList parts = sod.split(QLatin1Char('\t'));
        EXPECT_EQ(parts[2], QStringLiteral("Diode_SMD:D_MiniMELF;Diode_SMD:D_SOD-80;Diode_SMD:D_SOD-80_HS;Diode_SMD:D_MELF"));
        EXPECT_EQ(parts[3], QStringLiteral("1N4148"));
        QStringList alt = parts[4].split(QStringLiteral(" | "));
        alt.sort();
        alternatives.sort();
        EXPECT_EQ(alt, alternatives);
        EXPECT_EQ(found.value("vanto_halbleiter").size(), 2);  // 1N4148 SOD-80 and BC547B
        EXPECT_TRUE(found.value("vanto_passiv").isEmpty());          // a library without a symbol name
        EXPECT_TRUE(found.value("vanto_dienstleistung").isEmpty());  // work time never
        kicadDb.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("kicad_odbc"));
}

// A program folder whose path holds ";" and braces: the driver reads the very
// database, and no empty one appears where the path would have been cut.
TEST(ECadExport, KiCadReadsADatabaseWhosePathHoldsASemicolon)
{
    TestTempDir parent;
    const QString folder = parent.File(QStringLiteral("Lager;Regal {2}"));
    ASSERT_TRUE(QDir().mkpath(folder));
    TTempParent inFolder(folder);
    TWorkshop w;
    ASSERT_TRUE(w.DatabaseFile().startsWith(folder)) << w.DatabaseFile().toStdString();
    AddCadData(w.DB(), w.Ids());
    TfrmMain* m = w.Main();
    QAction* kicad = m->SqlConsole->popExp->findChild<QAction*>(QStringLiteral("mnDBKiCADSQL"));
    ASSERT_NE(kicad, nullptr);
    emit m->SqlConsole->popExp->aboutToShow();
    kicad->trigger();
    RunScript(w.DB(), m->SqlConsole->ActiveEditor()->toPlainText());
    const ojson dbl = ReadKiCadDbl();
    ASSERT_TRUE(dbl.is_object());
    const QString conn = QString::fromStdString(dbl["source"]["connection_string"]);
    EXPECT_FALSE(conn.contains(QLatin1String("Lager;"))) << conn.toStdString();
    {
        QSqlDatabase kicadDb = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("kicad_odbc_semicolon"));
        kicadDb.setDatabaseName(conn);
        ASSERT_TRUE(kicadDb.open()) << kicadDb.lastError().text().toStdString() << " " << conn.toStdString();
        QSqlQuery row(kicadDb);
        ASSERT_TRUE(row.exec(QStringLiteral("SELECT Symbol, Footprint FROM vanto_halbleiter WHERE ID = %1").arg(w.Ids().varBC547B)))
            << row.lastError().text().toStdString();
        ASSERT_TRUE(row.next());
        EXPECT_EQ(row.value(0).toString(), QStringLiteral("Transistor_BJT:BC547"));
        EXPECT_EQ(row.value(1).toString(), QStringLiteral("Package_TO:TO-92"));
        kicadDb.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("kicad_odbc_semicolon"));
    EXPECT_FALSE(QFile::exists(parent.File(QStringLiteral("Lager")))) << "an empty database at the cut-off path";
    // A database that has gone is an error to the driver, not a new empty file.
    w.CloseMain();
    {
        QSqlDatabase gone = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("kicad_odbc_gone"));
        gone.setDatabaseName(QString(conn).replace(QLatin1String("Vanto.sq3"), QLatin1String("Fehlt.sq3")));
        EXPECT_FALSE(gone.open());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("kicad_odbc_gone"));
    EXPECT_FALSE(QFile::exists(QFileInfo(w.DatabaseFile()).dir().filePath(QStringLiteral("Fehlt.sq3"))));
}

TEST(ECadExport, SqliteDriverIsNamedAsRegisteredAndThePathQuotedWhereItMustBe)
{
    using TList = QList<QPair<QString, QStringList>>;
    const TList debian{{"FreeTDS", {"Description=TDS driver (Sybase/MS SQL)", "Driver=libtdsodbc.so"}},
                       {"SQLite", {"Description=SQLite ODBC Driver", "Driver=libsqliteodbc.so"}},
                       {"SQLite3", {"Description=SQLite3 ODBC Driver", "Driver=libsqlite3odbc.so"}}};
    const struct {
        const char* name;
        TList drivers;
        QString want;
    } drivers[] = {{"Debian", debian, "SQLite3"},
                   {"full path, other name", {{"SQLite3 ODBC Driver", {"Driver=/usr/local/lib/libsqlite3odbc-0.9998.so"}}}, "SQLite3 ODBC Driver"},
                   {"only the SQLite 2 driver", {debian[1]}, "SQLite3 ODBC Driver"},
                   {"no driver manager", {}, "SQLite3 ODBC Driver"}};
    for (const auto& c : drivers) EXPECT_EQ(SqliteOdbcDriverName(c.drivers), c.want) << c.name;

    const struct {
        const char* file;
        const char* want;
    } paths[] = {{"/home/werkstatt/Vanto.sq3", "DRIVER=SQLite3;DATABASE=/home/werkstatt/Vanto.sq3"},
                 {"/srv/Lager;Regal/Vanto.sq3", "DRIVER=SQLite3;DATABASE=file:/srv/Lager%3BRegal/Vanto.sq3?mode=rw"},
                 {"/srv/a{b}/Vanto 100%.sq3", "DRIVER=SQLite3;DATABASE=file:/srv/a%7Bb%7D/Vanto%20100%25.sq3?mode=rw"}};
    for (const auto& p : paths)
        EXPECT_EQ(SqliteOdbcConnectionString(QStringLiteral("SQLite3"), QString::fromUtf8(p.file)), QString::fromUtf8(p.want));
    EXPECT_EQ(SqliteOdbcConnectionString(QStringLiteral("SQLite3;x"), QStringLiteral("/a.sq3")), QStringLiteral("DRIVER={SQLite3;x};DATABASE=/a.sq3"));
}

// A package whose footprint list is no JSON stops the export: the message
// names the package, the red status line shows it (not the SQL of the last
// query), and nothing is written.
TEST(ECadExport, ABadFootprintListNamesItsPackageAndWritesNothing)
{
    // The program's own report of an exception, as the main program installs it before the window.
    QStringList errors;
    const TExceptionHandler old = SetExceptionHandler([&](const QString& message, std::exception_ptr) {
        errors << message;
        ErrMsgExceptionText(message);
    });
    TWorkshop w;
    AddCadData(w.DB(), w.Ids());
    w.Value("UPDATE gehause SET LibraryRef=? WHERE ID=?", {QStringLiteral("{ \"F1\" : \"Package_TO:TO-92\" "), w.Ids().caseTO92});
    TfrmMain* m = w.Main();
    {
        const char* name = "mnDBKiCADSQL";
        QAction* action = m->SqlConsole->popExp->findChild<QAction*>(QLatin1String(name));
        ASSERT_NE(action, nullptr);
        emit m->SqlConsole->popExp->aboutToShow();
        m->SqlConsole->ActiveEditor()->setPlainText(QStringLiteral("SELECT 1"));
        action->trigger();
        m->LogSink->Flush();
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(QStringLiteral("Gehäuses \"TO-92\""))) << errors[0].toStdString();
        EXPECT_FALSE(errors[0].contains(QLatin1String("SELECT"))) << errors[0].toStdString();
        const QString status = m->stBarPanel1->text();
        EXPECT_TRUE(status.contains(QStringLiteral("Die Footprint-Liste des Gehäuses \"TO-92\""))) << status.toStdString();
        EXPECT_FALSE(status.contains(QLatin1String("SELECT"))) << status.toStdString();
        EXPECT_FALSE(QFile::exists(QDir(AppContext().TempDir).filePath(QStringLiteral("Vanto.kicad_dbl"))));
        EXPECT_EQ(m->SqlConsole->ActiveEditor()->toPlainText(), QStringLiteral("SELECT 1"));
    }
    SetExceptionHandler(old);
}

TEST(ECadExport, TypeNamesNeverReachTheScriptAsText)
{
    TTypTree tree;
    tree.Build({{1, 0, QStringLiteral("x`; DROP TABLE bauteil; --")}, {2, 0, QStringLiteral("X`; drop table bauteil; --")}});
    const QList<TKiCadLibrary> libs = KiCadLibraries(tree);
    ASSERT_EQ(libs.size(), 2);
    EXPECT_EQ(libs[0].View, QStringLiteral("vanto_x___drop_table_bauteil____"));
    EXPECT_EQ(libs[1].View, QStringLiteral("vanto_x___drop_table_bauteil_____2"));
    for (int kind : {0, 1}) EXPECT_FALSE(KiCadViewSQL(kind, libs, 1, {}).contains(QLatin1String("DROP TABLE")));
    // A field name with a back-quote or quote gets no Altium column.
    const QString sql = AltiumViewSQL(1, {QStringLiteral("C [F]"), QStringLiteral("a`) AS x; DROP TABLE y; --"),
                                          QStringLiteral("b'); --")},
                                      {});
    EXPECT_TRUE(sql.contains(QLatin1String("`TD C [F]`")));
    EXPECT_FALSE(sql.contains(QLatin1String("DROP TABLE")));
    EXPECT_FALSE(sql.contains(QLatin1String("b'")));
}

// MariaDB: the main window on the server writes the library file; KiCad's
// connect with what the file holds, replayed through MariaDB's ODBC driver
// (odbc-mariadb, as scripts/install-deps.sh installs it), reaches the server
// with the user and password of the "vanto_kicad" data source, and reads the
// views. The file holds no password.
TEST(ECadExport, KiCadConnectsToMariaDBThroughTheDataSource)
{
    TServerWorkshop s(MariaDBParams(), "kicad");
    AddCadData(s.DB(), s.Ids());
    TWorkshop w;
    s.UseIn(w);
    TfrmMain* m = w.Main();
    ASSERT_EQ(m->DB.Kind(), 1);
    QAction* kicad = m->SqlConsole->popExp->findChild<QAction*>(QStringLiteral("mnDBKiCADSQL"));
    ASSERT_NE(kicad, nullptr);
    emit m->SqlConsole->popExp->aboutToShow();
    ASSERT_TRUE(kicad->isVisible() && kicad->isEnabled());
    kicad->trigger();
    RunScript(s.DB(), m->SqlConsole->ActiveEditor()->toPlainText());
    QFile file(QDir(AppContext().TempDir).filePath(QStringLiteral("Vanto.kicad_dbl")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains(s.DB().Password.toUtf8()));
    const ojson dbl = ReadKiCadDbl();
    ASSERT_TRUE(dbl.is_object());
    const ojson& source = dbl["source"];
    EXPECT_EQ(source["password"], "");
    EXPECT_EQ(source["dsn"], "vanto_kicad");

    // The user's data source, in a user ini file of the test's own.
    TestTempDir dir;
    const QString ini = dir.File(QStringLiteral("odbc.ini"));
    WriteTestFile(ini, QStringLiteral("[vanto_kicad]\nDriver=MariaDB Unicode\nSERVER=%1\nPORT=%2\nDATABASE=%3\nUSER=%4\nPASSWORD=%5\n")
                           .arg(s.DB().HostName)
                           .arg(s.DB().Port)
                           .arg(s.DB().Database, s.DB().User, s.DB().Password)
                           .toUtf8());
    const QByteArray oldIni = qgetenv("ODBCINI");
    qputenv("ODBCINI", ini.toUtf8());
    TKiCadOdbcSource kicadSource;
    kicadSource.dsn = QString::fromStdString(source["dsn"]);
    kicadSource.username = QString::fromStdString(source["username"]);
    kicadSource.password = QString::fromStdString(source["password"]);
    kicadSource.timeoutSeconds = source["timeout_seconds"];
    // KiCad puts the folder of the library file for "${CWD}".
    kicadSource.connectionString = QString::fromStdString(source["connection_string"])
                                       .replace(QStringLiteral("${CWD}"), QFileInfo(file.fileName()).absolutePath());
    const QStringList ids = KiCadOdbcQuery(kicadSource, QStringLiteral("SELECT ID FROM vanto_halbleiter ORDER BY ID"));
    if (oldIni.isEmpty()) qunsetenv("ODBCINI");
    else qputenv("ODBCINI", oldIni);
    ASSERT_FALSE(ids.isEmpty());
    EXPECT_FALSE(ids[0].startsWith(QLatin1String("ERROR"))) << ids[0].toStdString();
    EXPECT_TRUE(ids.contains(QString::number(s.Ids().varBC547B))) << ids.join(' ').toStdString();
}

// MariaDB: the KiCad views and the Altium view created and read; stock counted once.
TEST(ECadExport, ViewsOnMariaDB)
{
    TServerWorkshop w(MariaDBParams(), "ecad");
    AddCadData(w.DB(), w.Ids());
    AddTecDataDefs(&w.DB(), {QStringLiteral("C [F]"), QStringLiteral("Bauform")});
    w.Value("UPDATE bauteilvariante SET TecData=? WHERE ID=?",
            {QStringLiteral(R"({ "C [F]" : "0,000004", "Bauform" : "MiniMELF" })"), w.Ids().var1N4148SOD80});
    const int n = MaxFootprintRefs(&w.DB());
    ASSERT_EQ(n, 4);
    TTypTree tree;
    tree.Load(&w.DB());
    const TECadFolders folders{QStringLiteral("/srv/handbuch"), {}, {}, {}, {}, {}};
    RunScript(w.DB(), KiCadViewSQL(1, KiCadLibraries(tree), n, folders));
    EXPECT_EQ(w.Value("SELECT Footprint FROM vanto_halbleiter WHERE ID=?", {w.Ids().var1N4148SOD80}).toString(),
              QStringLiteral("Diode_SMD:D_MiniMELF;Diode_SMD:D_SOD-80;Diode_SMD:D_SOD-80_HS;Diode_SMD:D_MELF"));
    EXPECT_EQ(w.Value("SELECT Datasheet FROM vanto_halbleiter WHERE ID=?", {w.Ids().var1N4148SOD80}).toString(),
              QStringLiteral("/srv/handbuch/1N4148.pdf"));
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM vanto_passiv").toInt(), 0);
    for (const QString& where : {QStringLiteral("ID='%1'"), QStringLiteral("ID=%1")}) {
        SCOPED_TRACE(where.toStdString());
        QSqlQuery q(w.DB().Handle());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT * FROM vanto_halbleiter WHERE ") + where.arg(w.Ids().var1N4148SOD80)))
            << q.lastError().text().toStdString();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.record().value(QStringLiteral("Symbol")).toString(), QStringLiteral("Diode:1N4148"));
        EXPECT_FALSE(q.next());
    }

    RunScript(w.DB(), AltiumViewSQL(n, ReadTecDataDefs(&w.DB()), folders));
    const auto rows = w.Rows("SELECT `In Stock`, `Footprint Ref`, `Footprint Ref 5`, `TD C [F]`, `TD Bauform`, "
                             "`Part Name`, `ComponentLink2Description` FROM AltiumView WHERE ID=?",
                             {w.Ids().var1N4148SOD80});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toDouble(), 7.0);  // 3 + 4, not once per related variant
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("Diode_SMD:D_MiniMELF"));
    EXPECT_TRUE(rows[0][2].isNull());
    EXPECT_EQ(rows[0][3].toString(), QStringLiteral("0,000004"));
    EXPECT_EQ(rows[0][4].toString(), QStringLiteral("MiniMELF"));
    EXPECT_EQ(rows[0][5].toString(), QStringLiteral("1N4148 | 1N4148 SOD-80"));
    EXPECT_EQ(rows[0][6].toString(), QStringLiteral("1N4148.pdf"));
    // Every variant is listed, work time and variants without package or stock included.
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM AltiumView").toInt(), w.Value("SELECT COUNT(*) FROM bauteilvariante").toInt());

    // The key filter in every form a client sends it: as text in the statement,
    // as a number, on the other key column; directly and through ODBC as
    // Altium's client does (the MariaDB ODBC driver that scripts/install-deps.sh installs).
    const QString id = QString::number(w.Ids().var1N4148SOD80);
    QSqlDatabase odbc = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("altium_odbc"));
    odbc.setDatabaseName(QStringLiteral("DRIVER={MariaDB Unicode};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4;PWD={%5}")
                             .arg(w.DB().HostName)
                             .arg(w.DB().Port)
                             .arg(w.DB().Database, w.DB().User, w.DB().Password));
    ASSERT_TRUE(odbc.open()) << odbc.lastError().text().toStdString();
    for (const QSqlDatabase& client : {w.DB().Handle(), odbc})
        for (const QString& where : {QStringLiteral("ID='%1'").arg(id), QStringLiteral("ID=%1").arg(id),
                                     QStringLiteral("`Part Number`='%1'").arg(id), QStringLiteral("ID IN ('%1')").arg(id)}) {
            SCOPED_TRACE((client.driverName() + QLatin1Char(' ') + where).toStdString());
            QSqlQuery q(client);
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT * FROM AltiumView WHERE ") + where)) << q.lastError().text().toStdString();
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.record().value(QStringLiteral("ID")).toString(), id);
            EXPECT_EQ(q.record().value(QStringLiteral("In Stock")).toDouble(), 7.0);
            EXPECT_EQ(q.record().value(QStringLiteral("Alternative")).toString().split(QStringLiteral(" | ")).size(), 2);
            EXPECT_FALSE(q.next());
        }
    odbc.close();
    odbc = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("altium_odbc"));
}

}  // namespace

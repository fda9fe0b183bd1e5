// The ECAD database-library exports. KiCad: the console's menu entry on the
// real main window writes "Vanto.kicad_dbl" and the view script; the script
// runs on the database, and the file's connection string is opened through
// ODBC (unixODBC with the SQLite ODBC driver registered in a temporary
// ODBCSYSINI) to read every library's table by its key with the named fields,
// as the schematic editor does. MariaDB: the same views and the Altium view.
#include "support/QtPrinters.h"
#include "support/TempDir.h"
#include "support/TestServers.h"
#include "support/Workshop.h"

#include "app/fMain.h"
#include "db/AppContext.h"
#include "db/fSqlConsole.h"
#include "parts/uECadExport.h"
#include "parts/uTecData.h"
#include "parts/uTypTree.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPlainTextEdit>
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
    EXPECT_EQ(conn, "DRIVER=SQLite3 ODBC Driver;DATABASE=" + w.DatabaseFile().toStdString());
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

    // ODBC, the way KiCad reads: the driver under the file's name in a private ODBCSYSINI.
    TestTempDir odbc;
    const QString ini = QStringLiteral("[SQLite3 ODBC Driver]\nDescription=SQLite3\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n");
    QFile inst(odbc.File(QStringLiteral("odbcinst.ini")));
    ASSERT_TRUE(inst.open(QIODevice::WriteOnly));
    inst.write(ini.toUtf8());
    inst.close();
    QFile(odbc.File(QStringLiteral("odbc.ini"))).open(QIODevice::WriteOnly);
    qputenv("ODBCSYSINI", odbc.Path().toUtf8());
    qputenv("ODBCINI", odbc.File(QStringLiteral("odbc.ini")).toUtf8());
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
}

}  // namespace

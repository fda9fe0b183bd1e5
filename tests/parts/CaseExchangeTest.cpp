// The package exchange with a second SQLite file on the packages page of the
// real main window: a package dragged onto the exchange list lands in the
// file with its pictures (read back with the sqlite3 tool), a package dragged
// back overwrites the one of the same name, and the main database's own file
// is never opened as the exchange file.
#include "support/QtPrinters.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopPictures.h"

#include "app/fMain.h"
#include "documents/TBildList.h"
#include "db/AppContext.h"
#include "parts/CaseExchange.h"
#include "parts/CasePage.h"
#include "parts/PartsPage.h"
#include "parts/uGehauseExp.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/widgets/DBGrid.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The file's rows as the sqlite3 tool prints them ("|"-separated, one line each).
QStringList Sqlite3(const QString& file, const QString& sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {file, sql});
    EXPECT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

class CaseExchangeTest : public ::testing::Test {
protected:
    TWorkshop w;
    TfrmMain* m = nullptr;
    TCasePage* c = nullptr;
    TCaseExchange* x = nullptr;
    const TWorkshopIds& id = w.Ids();
    qint64 to220 = 0, head = 0, second = 0;
    QString file;
    void SetUp() override
    {
        const QByteArray png = workshop::Encode(workshop::DrawPicture(40, 30, Qt::red), "PNG");
        head = workshop::AddFoto(&w.DB(), png, QStringLiteral("png"), 0, QStringLiteral("Ansicht"));
        second = workshop::AddFoto(&w.DB(), workshop::Encode(workshop::DrawPicture(30, 40, Qt::blue), "JPG"),
                                   QStringLiteral("jpg"), head, QStringLiteral("Maße"));
        to220 = WorkshopInsert(w.DB(), QStringLiteral("gehause"),
                               {{"Bezeichnung", QStringLiteral("TO-220")}, {"Typ", QStringLiteral("THT/Leistung")},
                                {"Pins", 3}, {"Raster", 2.54}, {"Normbez", QStringLiteral("O'Neill 3")}, {"Foto_ID", head}});
        m = w.Main();
        c = m->Parts->CasePage;
        x = c->findChild<TCaseExchange*>(QStringLiteral("CaseExchange"));
        ASSERT_NE(x, nullptr);
        file = w.Dir() + QStringLiteral("/exchange/Vanto_ImpExp.sq3");
        QDir().mkpath(w.Dir() + QStringLiteral("/exchange"));
    }
    void Open(const QString& path)
    {
        TTestResponder responder;
        responder.ExpectFile(TDialogKind::SaveFile, "Datenbank-Datei", path);
        x->mnCaseImpExport->trigger();
    }
    // A row dragged from one grid onto the other: true when the target took it.
    bool Drop(TDBGrid* onto, const char* from)
    {
        QMimeData mime;
        mime.setData(QStringLiteral("application/x-vanto-gehause"), from);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(onto->viewport(), &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(onto->viewport(), &drop);
        return true;
    }
};

TEST_F(CaseExchangeTest, ExportWritesThePackageAndItsPictureChainIntoTheFile)
{
    Open(file);
    ASSERT_TRUE(x->IsOpen());
    EXPECT_FALSE(x->panCaseImport->isHidden());
    EXPECT_TRUE(x->mnCaseImpExport->isChecked());
    EXPECT_TRUE(x->qGehauseExp.IsEmpty());
    ASSERT_TRUE(c->qGehause.Locate(QStringLiteral("ID"), to220));
    EXPECT_FALSE(Drop(c->grdCase, "case"));  // onto its own list: refused
    ASSERT_TRUE(Drop(x->grdCaseExp, "case"));
    EXPECT_EQ(x->qGehauseExp.RecordCount(), 1);
    // Twice: the package of that name is overwritten, its pictures replaced.
    ASSERT_TRUE(Drop(x->grdCaseExp, "case"));
    x->mnCaseImpExport->trigger();  // closes the file
    EXPECT_FALSE(m->DBExp.Connected());

    const QStringList pkg = Sqlite3(file, QStringLiteral("SELECT Bezeichnung, Typ, Pins, Normbez, Foto_ID FROM gehause"));
    ASSERT_EQ(pkg.size(), 1);
    const QStringList cols = pkg[0].split(QLatin1Char('|'));
    ASSERT_EQ(cols.size(), 5);
    EXPECT_EQ(cols.mid(0, 4), (QStringList{"TO-220", "THT/Leistung", "3", "O'Neill 3"}));
    const QStringList fotos = Sqlite3(file, QStringLiteral("SELECT ID, IFNULL(ID_ID, 'NULL'), BildTyp, length(Bild) > 0 FROM foto ORDER BY ID"));
    ASSERT_EQ(fotos.size(), 2);
    const QStringList f1 = fotos[0].split(QLatin1Char('|')), f2 = fotos[1].split(QLatin1Char('|'));
    EXPECT_EQ(f1[0], cols[4]);  // the package names the head
    EXPECT_EQ(f1[1], QStringLiteral("NULL"));
    EXPECT_EQ(f2[1], f1[0]);  // the second points to it
    EXPECT_EQ(f1[2] + f2[2], QStringLiteral("pngjpg"));
    EXPECT_EQ(f1[3] + f2[3], QStringLiteral("11"));
    // The main database keeps its own rows.
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM foto").toInt(), 2);
}

TEST_F(CaseExchangeTest, ImportOverwritesByNameAndReplacesOrClearsThePictures)
{
    Open(file);
    ASSERT_TRUE(x->IsOpen());
    // The file holds "to-220" without pictures and "sot-23" with one.
    const qint64 fileFoto = workshop::AddFoto(&m->DBExp, workshop::Encode(workshop::DrawPicture(20, 20, Qt::green), "PNG"),
                                              QStringLiteral("png"), 0);
    WorkshopInsert(m->DBExp, QStringLiteral("gehause"), {{"Bezeichnung", QStringLiteral("to-220")}, {"Pins", 5}});
    WorkshopInsert(m->DBExp, QStringLiteral("gehause"), {{"Bezeichnung", QStringLiteral("sot-23")}, {"Foto_ID", fileFoto}});
    x->spFilterCaseExpClick(false);
    const int packages = w.Value("SELECT COUNT(*) FROM gehause").toInt();

    ASSERT_TRUE(x->qGehauseExp.Locate(QStringLiteral("Bezeichnung"), QStringLiteral("to-220")));
    ASSERT_TRUE(Drop(c->grdCase, "exp"));
    EXPECT_EQ(w.Value("SELECT Pins FROM gehause WHERE ID=?", {to220}).toInt(), 5);
    EXPECT_EQ(w.Value("SELECT Bezeichnung FROM gehause WHERE ID=?", {to220}).toString(), QStringLiteral("to-220"));
    // A source without pictures: no Foto_ID left pointing at deleted rows.
    EXPECT_TRUE(w.Value("SELECT Foto_ID FROM gehause WHERE ID=?", {to220}).isNull());
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM foto WHERE ID IN (?, ?)", {head, second}).toInt(), 0);

    ASSERT_TRUE(x->qGehauseExp.Locate(QStringLiteral("Bezeichnung"), QStringLiteral("sot-23")));
    ASSERT_TRUE(Drop(c->grdCase, "exp"));
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM gehause").toInt(), packages);  // SOT-23 overwritten, none added
    const qint64 newFoto = w.Value("SELECT Foto_ID FROM gehause WHERE ID=?", {id.caseSOT23}).toLongLong();
    EXPECT_GT(newFoto, 0);
    EXPECT_EQ(w.Value("SELECT BildTyp FROM foto WHERE ID=?", {newFoto}).toString(), QStringLiteral("png"));
    EXPECT_EQ(c->qGehause.FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.caseSOT23);

    // Read-only mode refuses the import; the export still goes.
    AppContext().ReadOnlyMode = true;
    EXPECT_FALSE(Drop(c->grdCase, "exp"));
    EXPECT_TRUE(x->CanExport());
    AppContext().ReadOnlyMode = false;
}

TEST_F(CaseExchangeTest, AFailingImportLeavesEveryRowAsItWas)
{
    Open(file);
    WorkshopInsert(m->DBExp, QStringLiteral("gehause"), {{"Bezeichnung", QStringLiteral("TO-220")}, {"Foto_ID",
        workshop::AddFoto(&m->DBExp, workshop::Encode(workshop::DrawPicture(20, 20, Qt::green), "PNG"), QStringLiteral("png"), 0)}});
    x->spFilterCaseExpClick(false);
    const auto before = w.Rows("SELECT ID, IFNULL(ID_ID, 0) FROM foto ORDER BY ID");
    w.DB().ExecuteDirect(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON gehause BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_THROW(GehauseCopy(&m->DBExp, x->qGehauseExp.FieldByName(QStringLiteral("ID"))->AsLargeInt(), &m->DB, true),
                 EDatabaseError);
    EXPECT_EQ(w.Rows("SELECT ID, IFNULL(ID_ID, 0) FROM foto ORDER BY ID"), before);
    EXPECT_EQ(w.Value("SELECT Foto_ID FROM gehause WHERE ID=?", {to220}).toLongLong(), head);
}

TEST_F(CaseExchangeTest, TheMainDatabaseFileIsNoExchangeFile)
{
    const QString link = w.Dir() + QStringLiteral("/exchange/link.sq3");
    ASSERT_TRUE(QFile::link(w.DatabaseFile(), link));
    const QString relative = QDir::current().relativeFilePath(w.DatabaseFile());
    for (const QString& path : {w.DatabaseFile(), link, relative, w.Dir() + QStringLiteral("/exchange/../Vanto.sq3")}) {
        EXPECT_FALSE(ExchangeFileAllowed(&m->DB, path)) << path.toStdString();
        Open(path);
        EXPECT_FALSE(x->IsOpen()) << path.toStdString();
        EXPECT_FALSE(m->DBExp.Connected()) << path.toStdString();
    }
    EXPECT_TRUE(ExchangeFileAllowed(&m->DB, file));
}

// An exchange file as an older program made it: packages without the state,
// technical data and placement offsets, pictures without their second mark,
// and no tables besides these and the version row.
void MakeOlderFile(const QString& file, const QString& extra = {})
{
    Sqlite3(file, QStringLiteral(
        "CREATE TABLE param (ID INTEGER NOT NULL PRIMARY KEY, IDGUID VARCHAR(38), IDGUIDT DOUBLE, ParNr INTEGER, "
        "ParName VARCHAR(40), ValInt INTEGER, ValText VARCHAR(250), ValMemo TEXT, AendDatum DATETIME);"
        "INSERT INTO param (ParNr, ParName, ValText) VALUES (1, 'DB-Version', 'V4.1.21B17');"
        "CREATE TABLE gehause (ID INTEGER NOT NULL PRIMARY KEY, IDGUID VARCHAR(38), IDGUIDT DOUBLE, Foto_ID INTEGER, "
        "Bezeichnung VARCHAR(100) NOT NULL, Typ VARCHAR(50), Normbez VARCHAR(50), Herstellerbez VARCHAR(50), "
        "Library VARCHAR(70), LibraryRef JSON, Pins INTEGER, Raster DOUBLE, Gewicht DOUBLE, Bemerkung TEXT, "
        "Handbuch VARCHAR(250), Info VARCHAR(255), SMD INTEGER, Geloescht INTEGER, AendDatum DATETIME);"
        "CREATE TABLE foto (ID INTEGER NOT NULL PRIMARY KEY, IDGUID VARCHAR(38), IDGUIDT DOUBLE, ID_ID INTEGER, "
        "Bezeichnung VARCHAR(100), Tabelle VARCHAR(30), BildTyp VARCHAR(10) NOT NULL, Bild BLOB, BildDatei VARCHAR(255), "
        "PosX0 INTEGER, PosY0 INTEGER, PosXFak DOUBLE, PosYFak DOUBLE, PosTop INTEGER, Geloescht INTEGER, AendDatum DATETIME);"
        "INSERT INTO gehause (Bezeichnung, Pins) VALUES ('DIP-8', 8);") + extra);
}

QStringList Columns(const QString& file, const QString& table)
{
    return Sqlite3(file, QStringLiteral("SELECT name FROM pragma_table_info('%1') ORDER BY cid").arg(table));
}

TEST_F(CaseExchangeTest, AnOlderFileGetsTheMissingTablesAndColumnsAndKeepsItsRows)
{
    MakeOlderFile(file);
    Open(file);
    ASSERT_TRUE(x->IsOpen());
    x->mnCaseImpExport->trigger();  // closed again: read the file as it is now
    const QStringList pkg = Columns(file, QStringLiteral("gehause")), pic = Columns(file, QStringLiteral("foto"));
    for (const char* c : {"Status", "TecData", "VersatzX", "VersatzY", "VersatzZ", "VersatzRZ"})
        EXPECT_TRUE(pkg.contains(QLatin1String(c))) << c;
    EXPECT_TRUE(pic.contains(QStringLiteral("PosX1")) && pic.contains(QStringLiteral("PosY1")));
    EXPECT_EQ(Sqlite3(file, QStringLiteral("SELECT Bezeichnung, Pins, Status FROM gehause")), QStringList{"DIP-8|8|0"});
    // The version row stays: a full update of the file later still runs every step.
    EXPECT_EQ(Sqlite3(file, QStringLiteral("SELECT ValText FROM param WHERE ParNr=1")), QStringList{"V4.1.21B17"});
    EXPECT_EQ(Sqlite3(file, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name IN ('bauteil', 'kiste')")),
              QStringList{"2"});
    EXPECT_EQ(Sqlite3(file, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});

    // The columns the older file lacked now travel with an export.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE foto SET PosX1 = 4, PosY1 = 5 WHERE ID = ?"), {head});
    Open(file);
    ASSERT_TRUE(x->IsOpen());
    EXPECT_TRUE(UpdateExchangeFile(&m->DBExp).isEmpty());  // nothing left to add
    ASSERT_TRUE(c->qGehause.Locate(QStringLiteral("ID"), to220));
    ASSERT_TRUE(Drop(x->grdCaseExp, "case"));
    x->mnCaseImpExport->trigger();
    EXPECT_EQ(Sqlite3(file, QStringLiteral("SELECT f.PosX1, f.PosY1 FROM foto f JOIN gehause g ON g.Foto_ID = f.ID "
                                           "WHERE g.Bezeichnung = 'TO-220'")),
              QStringList{"4|5"});
}

TEST_F(CaseExchangeTest, AnUpdateThatFailsPartWayLeavesTheOlderFileAsItWas)
{
    // A table kiste that cannot take columns: the update fails there, after the package columns were added.
    MakeOlderFile(file, QStringLiteral("CREATE VIRTUAL TABLE kiste USING fts5(Bezeichnung);"));
    const QStringList pkg = Columns(file, QStringLiteral("gehause")), pic = Columns(file, QStringLiteral("foto"));
    x->mnCaseImpExport->setChecked(false);
    EXPECT_THROW(x->OpenFile(file), EDatabaseError);
    EXPECT_FALSE(x->IsOpen());
    EXPECT_FALSE(m->DBExp.Connected());
    EXPECT_EQ(Columns(file, QStringLiteral("gehause")), pkg);
    EXPECT_EQ(Columns(file, QStringLiteral("foto")), pic);
    EXPECT_EQ(Sqlite3(file, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name = 'bauteil'")),
              QStringList{"0"});
    EXPECT_EQ(Sqlite3(file, QStringLiteral("SELECT Bezeichnung FROM gehause")), QStringList{"DIP-8"});
}

TEST_F(CaseExchangeTest, ThePictureStripShowsTheExchangeRowsPicturesFromTheFile)
{
    Open(file);
    ASSERT_TRUE(x->IsOpen());
    ASSERT_TRUE(c->qGehause.Locate(QStringLiteral("ID"), to220));
    ASSERT_TRUE(Drop(x->grdCaseExp, "case"));
    TBildList* strip = x->BildCaseExp;
    ASSERT_NE(strip, nullptr);
    const qint64 fileHead = x->qGehauseExp.FieldByName(QStringLiteral("Foto_ID"))->AsLargeInt();
    ASSERT_GT(fileHead, 0);
    EXPECT_EQ(strip->FotoID, fileHead);
    EXPECT_EQ(strip->Connection(), &m->DBExp);
    strip->OnTimer();  // the load its timer would run, through the exchange connection
    EXPECT_EQ(strip->TileCount(), 2);
    x->mnCaseImpExport->trigger();
    EXPECT_EQ(strip->FotoID, 0);  // closed: nothing of the file is shown
}

}  // namespace

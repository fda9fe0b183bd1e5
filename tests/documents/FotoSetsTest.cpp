// Picture sets: copying a set, deleting one picture with its backup file,
// and deleting a record's pictures while another record shares them; on
// SQLite and on the MariaDB and PostgreSQL servers.
#include "db/test_events_fixture.h"
#include "documents/uFoto.h"
#include "platform/db/Field.h"
#include "support/WorkshopPictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Checks copying, deleting and sharing of picture sets by comparing rows of the foto table before
// and after a call. ReadRow turns one row into a FotoRow snapshot, and the tests compare snapshots
// field by field. A set is a head row whose ID_ID is NULL plus rows that carry the head's id
// there. FotoSets repeats its tests for several database kinds, while FotoSetsSqlite holds the
// cases that run on kind 0 alone. In both fixtures AddWorkshopPictures fills the database before a
// test starts.
struct FotoRow {
    qint64 id = 0;
    QVariant idId;
    QString guid, bezeichnung, tabelle, typ, datei;
    QByteArray bild;
    QVariant x0, y0, xf, yf, top;
    QDateTime aend;
};

// A missing row comes back as a default FotoRow with id 0 rather than as an error.
FotoRow ReadRow(TZConnection* c, qint64 id)
{
    auto q = CreateROQuery(c);
    q->SQL.SetText(QStringLiteral("SELECT * FROM foto WHERE ID = :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(id);
    q->Open();
    FotoRow r;
    if (q->IsEmpty()) return r;
    auto v = [&](const char* n) { return q->FieldByName(QLatin1String(n)); };
    r.id = v("ID")->AsLargeInt();
    // NULL stays an invalid QVariant instead of becoming 0, because a NULL in ID_ID is what marks
    // the head of a set.
    r.idId = v("ID_ID")->IsNull() ? QVariant() : QVariant(v("ID_ID")->AsLargeInt());
    r.guid = v("IDGUID")->AsString();
    r.bezeichnung = v("Bezeichnung")->AsString();
    r.tabelle = v("Tabelle")->AsString();
    r.typ = v("BildTyp")->AsString();
    r.datei = v("BildDatei")->AsString();
    r.bild = v("Bild")->AsBytes();
    // The first element spells out std::pair so that the type of the list can be deduced; the bare
    // braces after it convert to that type. A NULL position stays different from 0.0.
    for (auto [name, out] : {std::pair{"PosX0", &r.x0}, {"PosY0", &r.y0}, {"PosXFak", &r.xf}, {"PosYFak", &r.yf}, {"PosTop", &r.top}})
        *out = v(name)->IsNull() ? QVariant() : QVariant(v(name)->AsFloat());
    r.aend = v("AendDatum")->AsDateTime();
    return r;
}

class FotoSets : public ::testing::TestWithParam<int> {
protected:
    TSchemaDb db{GetParam()};
    workshop::TPictures pics = workshop::AddWorkshopPictures(&db.c);
};

TEST_P(FotoSets, CopyMakesANewSetAndLeavesTheSourceAsItWas)
{
    db.Exec(QStringLiteral("UPDATE foto SET PosX0=100, PosY0=200, PosXFak=0.1, PosYFak=0.125, PosTop=1, "
                           "BildDatei='($F)/lm317.png' WHERE ID = :P0"),
            {pics.setIds[1]});
    QList<FotoRow> before;
    for (qint64 id : pics.setIds) before << ReadRow(&db.c, id);
    const qint64 rowsBefore = db.Count(QStringLiteral("foto"));

    // A copy made at 12:00:05.7 may be stored as 12:00:05, which lies before the moment the test
    // began; one second of slack keeps the check on aend valid.
    const QDateTime started = QDateTime::currentDateTime().addSecs(-1);  // servers keep whole seconds
    const qint64 head = Foto_Copy(&db.c, pics.headId, true);

    ASSERT_GT(head, 0);
    EXPECT_EQ(db.Count(QStringLiteral("foto")), rowsBefore + 3);
    const QList<qint64> copy = FotoSetIds(&db.c, head);
    ASSERT_EQ(copy.size(), 3);
    EXPECT_EQ(copy.first(), head);
    for (int i = 0; i < 3; ++i) {
        const FotoRow src = before[i], now = ReadRow(&db.c, pics.setIds[i]), dst = ReadRow(&db.c, copy[i]);
        SCOPED_TRACE(i);
        EXPECT_FALSE(pics.setIds.contains(copy[i]));
        // Followers must point at the new head. An ID_ID copied as it stands would tie them to the
        // source set instead.
        EXPECT_EQ(dst.idId, i == 0 ? QVariant() : QVariant(head));
        EXPECT_FALSE(dst.guid.isEmpty());
        EXPECT_NE(dst.guid, src.guid);
        EXPECT_EQ(dst.bezeichnung, src.bezeichnung);
        EXPECT_EQ(dst.tabelle, src.tabelle);
        EXPECT_EQ(dst.typ, src.typ);
        EXPECT_EQ(dst.bild, src.bild);
        EXPECT_EQ(dst.datei, src.datei);
        EXPECT_EQ(dst.x0, src.x0);
        // Both sides were read back from the database, so any rounding of 0.1 by the column hits
        // them alike and an exact comparison holds.
        EXPECT_EQ(dst.xf, src.xf);
        EXPECT_EQ(dst.yf, src.yf);
        EXPECT_EQ(dst.top, src.top);
        EXPECT_GE(dst.aend, started);  // stamped with the copy time
        // The source row is untouched.
        EXPECT_EQ(now.guid, src.guid);
        EXPECT_EQ(now.idId, src.idId);
        EXPECT_EQ(now.bild, src.bild);
        EXPECT_EQ(now.aend, src.aend);
    }
}

TEST_P(FotoSets, CopyOfNothingTouchesNoTable)
{
    const qint64 rows = db.Count(QStringLiteral("foto"));
    EXPECT_EQ(Foto_Copy(&db.c, 0, true), 0);
    EXPECT_EQ(Foto_Copy(&db.c, 999999, true), 0);
    EXPECT_EQ(db.Count(QStringLiteral("foto")), rows);
}

// The part's Foto_ID names the head, so the head's row has to survive while pictures remain. The
// next picture's content moves into it, and that picture's own row is the one removed: the set
// [head, s1, s2] becomes [head, s2].
TEST_P(FotoSets, DeletingTheHeadMovesTheNextPictureIntoIt)
{
    db.Exec(QStringLiteral("UPDATE foto SET PosX0=5, PosY0=6, PosXFak=0.5, PosYFak=0.25, PosTop=0, Bezeichnung='Relais K1' "
                           "WHERE ID = :P0"),
            {pics.setIds[1]});
    const FotoRow second = ReadRow(&db.c, pics.setIds[1]);
    const FotoRow head = ReadRow(&db.c, pics.headId);
    TestTempDir backup;

    const TFotoDeleteResult r = DeleteFotoPicture(&db.c, pics.headId, backup.Path());

    ASSERT_TRUE(r.deleted) << r.error.toStdString();
    EXPECT_TRUE(r.headKept);
    EXPECT_EQ(r.removedRow, pics.setIds[1]);
    EXPECT_EQ(FotoSetIds(&db.c, pics.headId), (QList<qint64>{pics.headId, pics.setIds[2]}));
    const FotoRow now = ReadRow(&db.c, pics.headId);
    EXPECT_EQ(now.idId, QVariant());
    EXPECT_EQ(now.bild, second.bild);
    EXPECT_EQ(now.typ, second.typ);
    EXPECT_EQ(now.bezeichnung, QStringLiteral("Relais K1"));
    EXPECT_EQ(now.x0, second.x0);
    EXPECT_EQ(now.xf, second.xf);
    EXPECT_EQ(now.top, second.top);
    EXPECT_EQ(now.guid, head.guid);  // the head keeps its own identity
    EXPECT_EQ(db.Value(QStringLiteral("SELECT Foto_ID FROM bauteil WHERE ID = :P0"), {pics.partId}).toLongLong(), pics.headId);
    // The backup holds the deleted picture's stored bytes.
    QFile f(r.backupFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), head.bild);
    // The name carries 'LM 317' and not 'Relais K1', the title that has moved into the head row by
    // now, so it belongs to the deleted picture.
    EXPECT_EQ(QFileInfo(r.backupFile).fileName(), QStringLiteral("DeletedPicture_%1_LM 317.PNG").arg(pics.headId));
}

INSTANTIATE_TEST_SUITE_P(Kinds, FotoSets, ::testing::Values(0, 1, 3),
                         [](const ::testing::TestParamInfo<int>& i) { return std::string(KindName(i.param)); });

// ---- SQLite only: failures and sharing ------------------------------------------

class FotoSetsSqlite : public ::testing::Test {
protected:
    TSchemaDb db{0};
    workshop::TPictures pics = workshop::AddWorkshopPictures(&db.c);
};

// With N rows at the start the trigger compares against N + 2: the first insert sees N, the second
// N + 1, the third N + 2 and is refused. ABORT undoes just the failing statement, so the first two
// rows vanish only if Foto_Copy takes them back itself. The number is written into the SQL text
// because SQLite allows no bound parameters in a trigger.
TEST_F(FotoSetsSqlite, AFailedCopyLeavesNoStrayRows)
{
    // The third copied row is refused by the database.
    db.Exec(QStringLiteral("CREATE TRIGGER refuse_third BEFORE INSERT ON foto WHEN (SELECT COUNT(*) FROM foto) >= :P0 "
                           "BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                .replace(QStringLiteral(":P0"), QString::number(db.Count(QStringLiteral("foto")) + 2)));
    const qint64 rows = db.Count(QStringLiteral("foto"));
    EXPECT_THROW(Foto_Copy(&db.c, pics.headId, true), EDatabaseError);
    EXPECT_EQ(db.Count(QStringLiteral("foto")), rows);
}

TEST_F(FotoSetsSqlite, BackupKeepsBytesNoImageClassCouldWrite)
{
    // A GIF as stored: Qt reads GIF but cannot write it, so only the raw bytes make a backup.
    const QByteArray gif = QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACwAAAAAAQABAAACAkQBADs=");
    // The slash in the title cannot be part of a file name and is dropped: 'Relais/K1' becomes
    // 'RelaisK1' in the backup's name.
    const qint64 id = workshop::AddFoto(&db.c, gif, QStringLiteral("GIF"), 0, QStringLiteral("Relais/K1"));
    TestTempDir backup;
    const TFotoDeleteResult r = DeleteFotoPicture(&db.c, id, backup.Path());
    ASSERT_TRUE(r.deleted);
    EXPECT_EQ(QFileInfo(r.backupFile).fileName(), QStringLiteral("DeletedPicture_%1_RelaisK1.GIF").arg(id));
    QFile f(r.backupFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), gif);
    EXPECT_EQ(db.Count(QStringLiteral("foto"), QStringLiteral("ID = :P0"), {id}), 0);
}

TEST_F(FotoSetsSqlite, NoBackupNoDelete)
{
    TestTempDir dir;
    // A folder that does not exist makes the backup fail. The picture must then still be in the
    // table, with the reason in both the result and the log.
    const QString missing = dir.File(QStringLiteral("no/such/folder"));
    QStringList log;
    TLogCapture capture(log);
    const TFotoDeleteResult r = DeleteFotoPicture(&db.c, pics.setIds[2], missing);
    EXPECT_FALSE(r.deleted);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(db.Count(QStringLiteral("foto"), QStringLiteral("ID = :P0"), {pics.setIds[2]}), 1);
    EXPECT_TRUE(log.join('\n').contains(QStringLiteral("Error on save deleted picture: DeletedPicture_")));
}

TEST_F(FotoSetsSqlite, RecordDeleteKeepsASetAnotherRecordNames)
{
    // A second part that names the same set, as copies of older versions did.
    db.Exec(QStringLiteral("UPDATE bauteil SET Foto_ID = :P0 WHERE ID = :P1"), {pics.headId, pics.plainPartId});
    // The query stays open on the same part for both calls. Between them only the other part's
    // reference changes, so that reference decides the outcome.
    auto parts = CreateQuery(&db.c);
    parts->SQL.SetText(QStringLiteral("SELECT * FROM bauteil WHERE ID = :ID"));
    parts->ParamByName(QStringLiteral("ID"))->SetValue(pics.partId);
    parts->Open();
    qryDeleteFoto(parts.get());
    EXPECT_EQ(FotoSetIds(&db.c, pics.headId).size(), 3);

    // Once no other record names it, the record's pictures go with it.
    db.Exec(QStringLiteral("UPDATE bauteil SET Foto_ID = NULL WHERE ID = :P0"), {pics.plainPartId});
    qryDeleteFoto(parts.get());
    EXPECT_TRUE(FotoSetIds(&db.c, pics.headId).isEmpty());
    EXPECT_EQ(db.Count(QStringLiteral("foto"), QStringLiteral("ID = :P0"), {pics.typeFotoId}), 1);
}

TEST(FotoOwnerKind, DatasetNamesMapToTables)
{
    // The pairs are listed one by one, since no common rule leads from 'qTyp' to 'tree_typ' or
    // from 'qPPos' to 'projektpos'.
    const std::pair<const char*, const char*> cases[] = {
        {"qBauteil", "bauteil"}, {"qTyp", "tree_typ"},     {"qBKiste", "bauteilkiste"}, {"qBVari", "bauteilvariante"},
        {"qBAdr", "bauteiladr"}, {"qPPos", "projektpos"}, {"qBestell", "bestellen"},    {"qKiste", "kiste"}};
    for (const auto& [name, table] : cases) EXPECT_EQ(FotoOwnerKind(QLatin1String(name)), QLatin1String(table)) << name;
}

}  // namespace

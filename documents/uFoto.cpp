/*
 * Reads, copies and deletes rows of table foto, where ID_ID ties further pictures to a head row.
 * Foto_Copy takes its row list from FotoSetIds and writes the copies in one transaction; the first
 * new row becomes the head that the later ones point to. DeleteFotoPicture writes the picture
 * bytes to a file before it opens its transaction, so no row changes until the backup stands. Both
 * reach Commit as the last database step, and an exception before it leaves the guard uncommitted.
 */
#include "documents/uFoto.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "db/uLookup.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"

#include <QDir>
#include <QSaveFile>

namespace {
// The columns a copy carries; PosX1, PosY1 and Geloescht are not part of a picture.
const char* const kCopied[] = {"Bezeichnung", "Tabelle", "BildTyp", "Bild", "BildDatei",
                               "PosX0", "PosY0", "PosXFak", "PosYFak", "PosTop"};

// An ID without a row gives an open but empty query, so IsEmpty tells a missing row.
std::unique_ptr<TZQuery> OpenRow(TZConnection* c, qint64 id)
{
    auto q = CreateQuery(c);
    q->SQL.SetText(QStringLiteral("SELECT * FROM foto WHERE ID = :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(id);
    q->Open();
    return q;
}

// Call it after Post and before Close, because it reads the current record; the connection's last
// insert ID steps in when the field holds no positive value.
qint64 PostedId(TZQuery& q)
{
    qint64 id = q.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    if (id <= 0) id = q.LastInsertId().toLongLong();
    return id;
}
}  // namespace

QList<qint64> FotoSetIds(TZConnection* connection, qint64 fotoId)
{
    QList<qint64> ids;
    if (fotoId <= 0) return ids;
    auto q = CreateROQuery(connection);
    // Head 10 with further rows 12 and 15 gives 10, 12, 15. Foto_Copy relies on this order to meet
    // the head first.
    q->SQL.SetText(QStringLiteral("SELECT ID FROM foto WHERE ID = :ID OR ID_ID = :ID ORDER BY ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(fotoId);
    q->Open();
    for (q->First(); !q->Eof(); q->Next()) ids << q->Fields(0)->AsLargeInt();
    q->Close();
    return ids;
}

qint64 Foto_Copy(TZConnection* connection, qint64 fotoId, bool withFurther)
{
    TRACE(QStringLiteral("Foto_Copy"));
    if (fotoId <= 0) return 0;
    QList<qint64> source = FotoSetIds(connection, fotoId);
    if (!withFurther) source = source.contains(fotoId) ? QList<qint64>{fotoId} : QList<qint64>{};
    // Further rows can still match through ID_ID when the head itself is gone; the first ID then
    // differs from fotoId and nothing is copied.
    if (source.isEmpty() || source.first() != fotoId) return 0;
    qint64 head = 0;
    TTransactionGuard tx(connection);
    for (qint64 id : source) {
        auto from = OpenRow(connection, id);
        // A row that vanished since the list was read is skipped; head stays 0 until a copy
        // succeeds.
        if (from->IsEmpty()) continue;
        auto to = CreateQuery(connection);
        to->SQL.SetText(QStringLiteral("SELECT * FROM foto WHERE ID = 0"));
        to->Open();
        to->Append();
        for (const char* name : kCopied) {
            TField* d = to->FindField(QLatin1String(name));
            TField* s = from->FindField(QLatin1String(name));
            if (!d || !s) continue;
            // The read-only mark is lifted just for the assignment and then put back as it was.
            const bool ro = d->ReadOnly();
            d->SetReadOnly(false);
            d->SetValue(s->Value());
            d->SetReadOnly(ro);
        }
        TField* idId = to->FieldByName(QStringLiteral("ID_ID"));
        // Copying 10, 12, 15 to 20, 21, 22 leaves ID_ID NULL in 20 and writes 20 into 21 and 22.
        if (head > 0) idId->SetAsInteger(head);
        else idId->Clear();
        to->Post();
        const qint64 newId = PostedId(*to);
        if (head == 0) head = newId;
        to->Close();
        from->Close();
    }
    tx.Commit();
    return head;
}

QString FotoOwnerKind(const QString& datasetName)
{
    // The first character is dropped and the rest cut to 20 before the lookup: "qPPos" becomes
    // "ppos" and then "projektpos". A name not in the map is returned in lower case.
    QString n = datasetName.mid(1).left(20).toLower();
    static const std::pair<const char*, const char*> map[] = {
        {"typ", "tree_typ"}, {"bkiste", "bauteilkiste"}, {"bvari", "bauteilvariante"},
        {"badr", "bauteiladr"}, {"ppos", "projektpos"}, {"bestell", "bestellen"}};
    for (const auto& [from, to] : map)
        if (n == QLatin1String(from)) return QString::fromLatin1(to);
    return n;
}

QString DeletedPictureFileName(qint64 id, const QString& bezeichnung, const QString& bildTyp)
{
    // ID 7, "Front" and "jpg" give "DeletedPicture_7_Front.jpg" before cleaning. The ID keeps
    // pictures with equal titles apart.
    return CleanFileName(QStringLiteral("DeletedPicture_") + QString::number(id) + QLatin1Char('_') + bezeichnung +
                             QLatin1Char('.') + bildTyp,
                         false);
}

TFotoDeleteResult DeleteFotoPicture(TZConnection* connection, qint64 id, const QString& backupDir,
                                    const std::function<void()>& alsoInTransaction)
{
    TRACE(QStringLiteral("DeleteFotoPicture"));
    TFotoDeleteResult r;
    if (!connection || !connection->Connected()) {
        r.error = QStringLiteral("Das Bild kann nicht gelöscht werden: keine Verbindung zur Datenbank.");
        return r;
    }
    auto row = OpenRow(connection, id);
    if (row->IsEmpty()) {
        r.error = QStringLiteral("Bild nicht gefunden: ID ") + QString::number(id);
        return r;
    }
    // The stored bytes as they are: a re-encoding could fail or lose data.
    const QString name = DeletedPictureFileName(id, row->FieldByName(QStringLiteral("Bezeichnung"))->AsString(),
                                                row->FieldByName(QStringLiteral("BildTyp"))->AsString());
    const QString file = QDir(backupDir.isEmpty() ? QDir::tempPath() : backupDir).filePath(name);
    {
        // QSaveFile replaces the target only on commit, so a failed write leaves an older file of
        // that name intact. A short write counts as a failure.
        QSaveFile out(file);
        const QByteArray bytes = row->FieldByName(QStringLiteral("Bild"))->AsBytes();
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
            ErrMsgLog(QStringLiteral("Error on save deleted picture: ") + name, 0, clLogError);
            r.error = QStringLiteral("Die Sicherung des Bildes konnte nicht geschrieben werden: ") + file;
            return r;
        }
    }
    r.backupFile = file;
    row->Close();

    TTransactionGuard tx(connection);
    auto further = CreateQuery(connection);
    further->SQL.SetText(QStringLiteral("SELECT * FROM foto WHERE ID_ID = :ID ORDER BY ID"));
    further->ParamByName(QStringLiteral("ID"))->SetValue(id);
    further->Open();
    qint64 drop = id;
    // With head 10 and further rows 12 and 15, the content of 12 moves into 10 and row 12 is
    // deleted; 15 still points to 10. ID_ID is cleared so that 10 remains a head.
    if (!further->IsEmpty()) {
        further->First();
        auto headRow = OpenRow(connection, id);
        CopyRecordFields(further.get(), headRow.get());
        headRow->FieldByName(QStringLiteral("ID_ID"))->Clear();
        headRow->Post();
        drop = further->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        r.headKept = true;
    }
    further->Close();
    auto del = CreateQuery(connection);
    del->SQL.SetText(QStringLiteral("DELETE FROM foto WHERE ID = :ID"));
    del->ParamByName(QStringLiteral("ID"))->SetValue(drop);
    SQLExecute(*del);
    // Runs before Commit, so the caller's change and the deletion take effect together, whether or
    // not the head was kept.
    if (alsoInTransaction) alsoInTransaction();
    tx.Commit();
    r.deleted = true;
    r.removedRow = drop;
    return r;
}

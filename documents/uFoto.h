#pragma once
// Picture sets in table foto: a head row (ID_ID NULL) and the rows that point
// to it; a record names its set by Foto_ID. Copying a set, the rows of a set,
// the owner kind written into foto.Tabelle, and removing one picture with its
// backup file. No widgets. (Deleting a record's whole set is qryDeleteFoto in
// db/DatasetEvents.h: it leaves sets alone that another record still names.)
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

class TZConnection;

// Copies the set whose head is fotoId into new rows (new IDs and GUIDs, the
// change time stamped) and returns the new head's ID; 0 when there was
// nothing to copy. One transaction: a failure leaves no stray rows and
// raises to the caller, whose record then keeps no Foto_ID.
qint64 Foto_Copy(TZConnection* connection, qint64 fotoId, bool withFurther = true);

// The IDs of a set in ascending order (the head first); empty for 0 or a missing set.
QList<qint64> FotoSetIds(TZConnection* connection, qint64 fotoId);

// The owner kind of a dataset name ("qBauteil" -> "bauteil", "qBKiste" -> "bauteilkiste").
QString FotoOwnerKind(const QString& datasetName);

// The backup file name of a deleted picture, cleaned of characters not allowed in file names.
QString DeletedPictureFileName(qint64 id, const QString& bezeichnung, const QString& bildTyp);

struct TFotoDeleteResult {
    bool deleted = false;
    qint64 removedRow = 0;  // the row that went: the picture itself, or the next row moved into the head
    bool headKept = false;  // the head took over the next picture
    QString backupFile;
    QString error;          // why nothing was deleted
};
// Deletes picture id. Its stored bytes are first saved unchanged as
// backupDir + DeletedPictureFileName(...); when that fails nothing is deleted.
// A head with further pictures takes over the content of the next one, which
// is removed instead, so the owner's Foto_ID and the others' ID_ID stay valid.
// The row changes run in one transaction.
// alsoInTransaction runs inside the same transaction (the owner's Foto_ID cleared).
TFotoDeleteResult DeleteFotoPicture(TZConnection* connection, qint64 id, const QString& backupDir,
                                    const std::function<void()>& alsoInTransaction = {});

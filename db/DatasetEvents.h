#pragma once
// The event handlers every dataset of the program shares: dialect rewriting
// before open, text clean-up and stamping before post, the delete and cancel
// questions, column order kept on close, deferred re-open of the position
// lists, and the delete cascades. A dataset-specific handler calls the generic
// one as part of its own work. Refusals throw EAbort (the silent abort).
#include <QString>
#include <vector>

class TDataSet;
class TField;
class TZConnection;

void qryBeforeOpen(TDataSet* dataset);
void qryBeforePost(TDataSet* dataset);
void qryBezBeforePost(TDataSet* dataset);
void qryBeforeDelete(TDataSet* dataset);
void qryBeforeCancel(TDataSet* dataset);
void qryBeforeClose(TDataSet* dataset);
void qryBeforeRefresh(TDataSet* dataset);

void ID0Test(TField* field);
void qIDGUIDTGetText(TField* field, QString& text, bool displayText);

// The statement as the generic open handler rewrites it for a kind.
QString AdaptSqlToKind(const QString& sql, int kind);

// Registers qryBeforeOpen / qryBeforePost with the query factory and makes
// the context's main connection its default.
void InstallGenericQueryHandlers();

enum TGenericEvent : unsigned {
    geOpen = 1, gePost = 2, geDelete = 4, geCancel = 8, geClose = 16, geRefresh = 32,
    geAll = 63
};
// Binds the chosen generic handlers to a dataset the way the main window's
// own queries get them.
void AttachGenericEvents(TDataSet* dataset, unsigned events);

// ---- delete cascades --------------------------------------------------------

// One step of a cascade: delete the rows of Table whose Column is the ID
// (with their pictures), or set Column (and Second) to NULL in every table.
struct TCascadeStep {
    enum Kind { DeleteSub, SetNull } kind;
    QString table;   // DeleteSub only
    QString column;
    QString second;  // SetNull only, may be empty
};
struct TDeleteCascade {
    QString table;  // the table of the deleted record
    std::vector<TCascadeStep> steps;
};
// The cascades of the program's record kinds by dataset name (qBauteil,
// qBVari, qProjekt, qPGeraet, qPKost, qPGKost, qPEinzel, qDoku, qPDoku,
// qPGDoku, qAdr); nullptr for the others.
const TDeleteCascade* StandardCascade(const QString& datasetName);

// The references the database would refuse the delete for (foreign keys
// that restrict and that the cascade does not clear), as "table.column";
// empty on kinds without foreign keys.
QStringList DeleteRefusals(TZConnection* connection, const TDeleteCascade& cascade, qint64 id);

// The delete handler of a record with a cascade: asks (qryBeforeDelete's
// question), refuses before any write when the database would refuse, then
// deletes the record's pictures, runs the cascade and deletes the record's
// row itself, all in one transaction; the dataset's own delete then finds
// nothing left to do. Any failure rolls everything back.
// question replaces the plain one (text 9), e.g. by DeleteQuestionText.
void qryBeforeDeleteCascade(TDataSet* dataset, const TDeleteCascade& cascade, const QString& question = {});

// The delete question that names what goes with a record: text 9 alone when
// links is empty, else followed by the record's name and one line per link.
QString DeleteQuestionText(const QString& name, const QStringList& links);

// Deletes the current row of a dataset with everything its BeforeDelete
// handler does, in one transaction.
void DeleteRecord(TDataSet* dataset);

void qryBeforeDeleteSetNull(const QString& column, qint64 id, const QString& second = {});
void qryDeleteSub(const QString& table, const QString& keyColumn, qint64 id);
// The same on the given connection (a cascade stays on its dataset's connection and transaction).
void qryDeleteSubOn(TZConnection* connection, const QString& table, const QString& keyColumn, qint64 id);
// Deletes the record's picture set unless another row still names it.
void qryDeleteFoto(TDataSet* dataset);
// Rows of every table whose Foto_ID is the picture's ID.
int FotoUseCount(TZConnection* connection, qint64 fotoId);

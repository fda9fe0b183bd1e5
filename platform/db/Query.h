#pragma once
// SQL datasets on a connection. Rows come in lazily, in blocks.
#include "platform/core/StringList.h"
#include "platform/db/DataSet.h"

#include <functional>
#include <memory>

class TZConnection;
class TZUpdateSQL;
class TTransactionGuard;
class QSqlQuery;

class TZAbstractQuery : public TDataSet {
public:
    explicit TZAbstractQuery(const QString& name = {});
    ~TZAbstractQuery() override;

    TZConnection* Connection = nullptr;
    TStringList SQL;  // changing it closes the query and rebuilds Params
    TParams Params;
    TParam* ParamByName(const QString& name) { return Params.ParamByName(name); }

    // Runs the statement without a result set; returns the rows affected.
    int ExecSQL();
    int RowsAffected() const { return rowsAffected_; }
    // The key of the row the last ExecSQL inserted (asked of the server on PostgreSQL).
    QVariant LastInsertId();

    // While on, new rows on a server that returns inserted rows (PostgreSQL,
    // MariaDB from 10.5) are held back and written in blocks of up to 500
    // (fewer where a row has many columns), one prepared statement each with
    // every value bound: a bulk of posts costs a round trip per block, not
    // two per row. A held row gets its key and defaults when written: before
    // any other statement on the connection, at a commit, FlushInserts(),
    // DeferInserts(false) or the close. Meant inside a transaction.
    void DeferInserts(bool on);
    void FlushInserts();

    // The table written by generated statements: the first table after FROM,
    // unless set. Key column "ID".
    QString UpdateTable;
    QString KeyField = QStringLiteral("ID");
    // A modify writes only the fields the user changed and first checks, under
    // the row's lock, that the database still holds for them what was read:
    // another workstation's change of another field stays, one of the same
    // field refuses the save (ERowChangedError). Off for rows whose saves add
    // to what the database holds.
    bool CheckChangedElsewhere = true;
    // The field that names a record in that refusal.
    QString NameField = QStringLiteral("Bezeichnung");

protected:
    void InternalOpen(QVector<FieldDef>& defs) override;
    bool InternalFetch(int maxRows, std::vector<TRecordData>& out) override;
    int InternalFetchEncoded(int maxRows, std::vector<TStoredRow>& out) override;
    void InternalClose() override;
    void InternalInsert(QVector<QVariant>& values) override;
    void InternalModify(const QVector<QVariant>& oldValues, QVector<QVariant>& values) override;
    void InternalDelete(const QVector<QVariant>& values) override;
    bool InternalRefreshRow(QVector<QVariant>& values) override;
    int FetchBlockSize() const override;
    bool WriteAllowed() const override;
    QString RecordKeyField() const override { return KeyField; }

    TZUpdateSQL* updateObject_ = nullptr;

private:
    struct Impl;
    struct Kept;
    std::unique_ptr<Impl> d;
    int rowsAffected_ = 0;
    QVariant lastInsertId_;
    bool lastInsertAsked_ = false;  // PostgreSQL: not asked yet
    void SqlChanged();
    struct TWrittenField {
        TField* field;
        QString column;
    };
    void CheckNotChangedElsewhere(const QVector<QVariant>& oldValues, const QVector<QVariant>& values,
                                  const QString& table, const QVector<TWrittenField>& written);
    QString ModifyTable() const;
    void ModifyRow(const QVector<QVariant>& oldValues, QVector<QVariant>& values, TTransactionGuard& tx);
    bool StepSqlite();  // false at the end of the rows
    bool NextServerRow(QVector<QVariant>& values);  // false at the end of the rows
    void ReadWholeResult();
    bool TextRowsReady();
    int FetchServerText(int maxRows, std::vector<TStoredRow>& out);
    bool CellRowsReady();
    int FetchServerCells(int maxRows, std::vector<TStoredRow>& out);
    bool PostgresRowsReady();
    int FetchPostgresRows(int maxRows, std::vector<TStoredRow>& out);
    void EndOfServerRows();  // after the last row: releases the statement, raises a failed fetch
    bool OpenSqliteDirect(QVector<FieldDef>& defs);
    QString BaseTable() const;
    void RereadRow(QVector<QVariant>& values, const QVariant& key, const QVector<QVariant>& refreshParams);
    std::function<QVariant(const QString&)> UpdateValues(const QVector<QVariant>& oldValues,
                                                         const QVector<QVariant>& values) const;
    void RunUpdateStatements(QSqlQuery& q, const TStringList& sql, const QString& category,
                             const std::function<QVariant(const QString&)>& valueOf);
    bool ApplyRefreshSql(QVector<QVariant>& values, const std::function<QVariant(const QString&)>& valueOf);
    bool ServerReturnsInsertedRows();
    QVariant InsertReturningKey(const TStringList& sql, const std::function<QVariant(const QString&)>& valueOf);
};

class TZQuery : public TZAbstractQuery {
public:
    explicit TZQuery(const QString& name = {}) : TZAbstractQuery(name) {}
    TZUpdateSQL* UpdateObject() const { return updateObject_; }
    void SetUpdateObject(TZUpdateSQL* u) { updateObject_ = u; }
};

class TZReadOnlyQuery : public TZAbstractQuery {
public:
    explicit TZReadOnlyQuery(const QString& name = {}) : TZAbstractQuery(name) { SetReadOnly(true); }
    bool CanModify() const override { return false; }
};

// Two values of one column as the database gives them back: numbers by value,
// date-times by moment, NULL only equal to NULL.
bool SameStoredValue(const QVariant& a, const QVariant& b);
// The change stamps every post sets: never a clash of their own.
bool IsChangeStampField(const QString& name);

// True for statements that change data or schema (anything but a plain read).
bool SqlWrites(const QString& sql);

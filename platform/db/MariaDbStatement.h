#pragma once
// A MariaDB statement with parameters that returns no rows, prepared on the
// connection's own client handle and run past Qt's driver: the driver resets
// a prepared statement on the server before every execute, which doubles the
// round trips of each insert, update and delete. Values stay bound.
#include <QSqlError>
#include <QVariant>
#include <QVector>

#include <memory>

class QSqlDatabase;
struct st_mysql;
struct st_mysql_stmt;

class TMariaDbStatement {
public:
    // Null with no error when the connection is none of MariaDB's or the
    // statement returns rows (those stay with Qt's driver); null with the
    // error when the server refused the statement.
    static std::unique_ptr<TMariaDbStatement> Prepare(const QSqlDatabase& db, const QString& text, QSqlError* error);
    ~TMariaDbStatement();
    TMariaDbStatement(const TMariaDbStatement&) = delete;
    TMariaDbStatement& operator=(const TMariaDbStatement&) = delete;

    // One value per marker, in the forms Qt's driver binds.
    bool Execute(const QVector<QVariant>& values, QSqlError* error);
    // As Qt's driver gives them for a prepared statement.
    int RowsAffected() const;
    QVariant LastInsertId() const;

    // Closes the statements on the connection before Qt closes it: their
    // handles would point into the freed connection.
    static void CloseAll(const QSqlDatabase& db);

private:
    TMariaDbStatement(st_mysql* mysql, st_mysql_stmt* stmt);
    QSqlError StatementError(const char* what) const;
    st_mysql* mysql_;
    st_mysql_stmt* stmt_;
    int markers_;
};

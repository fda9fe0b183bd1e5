#pragma once
// KiCad's connect to the source of a database library, replayed on unixODBC:
// a connection string goes to SQLDriverConnect (without a prompt), otherwise
// the data-source name, user and password go to SQLConnect.
#include <QString>
#include <QStringList>

struct TKiCadOdbcSource {
    QString dsn, username, password, connectionString;
    int timeoutSeconds = 10;
};

// The first column of every row the query gives, or the driver's error ("ERROR " + state + text).
QStringList KiCadOdbcQuery(const TKiCadOdbcSource& source, const QString& sql);

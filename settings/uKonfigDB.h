#pragma once
// A new, empty server database with all tables, made on the settings
// dialog's own connection: the name checked, quoted for the kind, the
// existence test bound; then the schema code creates every table in it.
#include <QString>
#include <QStringList>
#include <functional>

class TZConnection;

// Letters, digits and "_" only (the name reaches CREATE DATABASE as text).
bool IsNewDatabaseName(const QString& name);

// The server's administrative database the creation connects to first.
QString AdminDatabase(int kind);
// The statement lines that create the database (quoted for the kind); the
// MS SQL test binds :N1. Empty for kinds that cannot create one here.
QStringList CreateDatabaseSQL(int kind, const QString& quotedName);

enum class TCreateDatabase { Created, BadName, NotAServer, CreateFailed };

// The connection brings protocol, host, port, user and password; it is left
// disconnected with the new database selected. A failing CREATE DATABASE is
// logged and reported as CreateFailed (no tables made); an error while the
// tables are made is raised. tablesRunning is told when the making of the
// tables starts (true) and when it ends, also by an error (false).
TCreateDatabase CreateServerDatabase(TZConnection& db, int kind, const QString& name,
                                     const std::function<void(bool)>& tablesRunning = {});

// One routine per structural change of a table, with its statements per kind.
// SQLite cannot rename, retype or drop a column in place: those rebuild the table.
#include "db/uDatenbank.h"

#include "common/uErrMessages.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"

#include <QRegularExpression>

namespace {
const QString kBq = QStringLiteral("`");
const QString kDq = QStringLiteral("\"");
// Begins with a blank because it is appended directly to a type name.
const QString kMsCollateType = QStringLiteral(" COLLATE Latin1_General_100_CI_AS_SC");

// Puts a checked name between the quote characters of the connection; names cannot be bound as
// parameters and have to stand in the statement text.
QString Sq(const TSchemaQuotes& quotes, const QString& name) { return quotes.open + CheckIdentifier(name) + quotes.close; }

// Cuts all characters up to code 32 from both ends, control characters as well as blanks. A text
// made up of nothing else comes back empty.
QString TrimCtlLine(const QString& s)
{
    int a = 0, b = int(s.size());
    while (a < b && s[a].unicode() <= 32) ++a;
    while (b > a && s[b - 1].unicode() <= 32) --b;
    return s.mid(a, b - a);
}

QString Joined(const QStringList& l) { return l.join(QLatin1Char('\n')); }

// To be called after a change of structure, so that later questions about columns are not answered
// from the connection's stored lists. Without a connection it does nothing.
void ColumnsChanged(TZAbstractQuery& q)
{
    if (q.Connection) q.Connection->ClearColumnCache();
}

// A read query on the same connection, with the generic open handler.
std::unique_ptr<TZReadOnlyQuery> SideQuery(TZAbstractQuery& q)
{
    auto s = CreateROQuery(q.Connection);
    return s;
}

// A handler that the caller has set is kept; the generic one only fills an empty place, and it
// stays on the query afterwards.
void EnsureOpenHandler(TZAbstractQuery& q)
{
    if (!q.BeforeOpen && GenericQueryHandlers().BeforeOpen) q.BeforeOpen = GenericQueryHandlers().BeforeOpen;
}

// Overwrites the statement in q. A caller that wants to run another statement with the same query
// has to keep that text elsewhere, as CreateIndex does with its list. The index name is compared
// in upper case on both sides.
bool MySqlIndexExists(TZAbstractQuery& q, const QString& table, const QString& index)
{
    EnsureOpenHandler(q);
    // SHOW INDEX takes no bound value; the catalogue holds the same rows.
    q.SQL.SetText(QStringLiteral("SELECT INDEX_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE()\n"
                                 " AND TABLE_NAME = :Tab AND UPPER(INDEX_NAME)= :Name1"));
    q.ParamByName(QStringLiteral("Tab"))->SetValue(CheckIdentifier(table));
    q.ParamByName(QStringLiteral("Name1"))->SetValue(index.toUpper());
    q.Open();
    const bool found = !q.IsEmpty();
    q.Close();
    return found;
}

// Firebird keeps unquoted names in upper case.
bool FbIndexExists(TZAbstractQuery& q, const QString& index)
{
    EnsureOpenHandler(q);
    q.SQL.SetText(QStringLiteral("SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE RDB$INDEX_NAME = :Name1"));
    q.ParamByName(QStringLiteral("Name1"))->SetValue(index.toUpper());
    q.Open();
    const bool found = !q.IsEmpty();
    q.Close();
    return found;
}

}  // namespace

// The stored name of a PostgreSQL index, empty when there is none.
QString PgIndexName(TZAbstractQuery& q, const QString& index)
{
    q.SQL.SetText(QStringLiteral("SELECT relname FROM pg_class\n WHERE relkind = 'i' AND relname ILIKE :Name1"));
    q.ParamByName(QStringLiteral("Name1"))->SetValue(index);
    q.Open();
    const QString name = q.IsEmpty() ? QString() : q.Fields(0)->AsString();
    q.Close();
    return name;
}

namespace {

void ExecMsDropIndexIfExists(TZAbstractQuery& q, const QString& table, const QString& index)
{
    // The name is needed twice, as a bound value for the test and as part of the DROP itself. Test
    // and drop travel in one batch, so a missing index is no error.
    q.SQL.SetText(Joined(MsDropIndexIfExistsSQL(table, index)));
    q.ParamByName(QStringLiteral("Name1"))->SetValue(index);
    SQLExecute(q);
}
}  // namespace

// ---- statement texts ----------------------------------------------------------

QString IndexName(const QString& table, const QString& field, const QString& field2)
{
    // Forms table, columns and the ending _IX into one name, which is also how the index is found
    // again. Blanks become underscores and commas vanish: "Name, Typ" in bauteil gives
    // bauteil_Name_Typ_IX, while "Name,Typ" without the blank gives bauteil_NameTyp_IX.
    QString i = table + QLatin1Char('_') + field + (field2.isEmpty() ? QString() : QLatin1Char('_') + field2)
                + QStringLiteral("_IX");
    i.replace(QLatin1Char(' '), QLatin1Char('_'));
    i.remove(QLatin1Char(','));
    return i;
}

// Returns the lines of one statement, to be joined by the caller. Only the text for SQLite
// tolerates an existing index by itself; for the other kinds CreateIndex has to test or drop
// first. An empty list means that the kind has no statement here.
QStringList CreateIndexSQL(const QString& table, const QString& field, int kind, bool unique, const QString& field2)
{
    CheckIdentifier(table);
    const QString u = unique ? QStringLiteral("UNIQUE ") : QString();
    const QString i = IndexName(table, field, field2);
    if (IsMsSQLKind(kind)) {
        QStringList names;
        // The field may be a list of columns. Each name is checked and quoted by itself, so "Name,
        // Typ" becomes "Name","Typ"; quoted as a whole it would be taken for a single column.
        for (const QString& n : QString(field).remove(QLatin1Char(' ')).split(QLatin1Char(',')))
            names << kDq + CheckIdentifier(n) + kDq;
        QString cols = names.join(QLatin1Char(','));
        if (!field2.isEmpty()) cols += QLatin1Char(',') + CheckIdentifier(field2);
        return {QStringLiteral("CREATE ") + u + QStringLiteral("INDEX "),
                kDq + i + kDq + QStringLiteral(" ON ") + kDq + table + kDq + QStringLiteral(" (") + cols + QLatin1Char(')')};
    }
    CheckIdentifier(field);
    if (!field2.isEmpty()) CheckIdentifier(field2);
    const QString c = field + (field2.isEmpty() ? QString() : QLatin1Char(',') + field2);
    if (kind == 0)
        return {QStringLiteral("CREATE ") + u + QStringLiteral("INDEX IF NOT EXISTS "),
                i + QStringLiteral(" ON ") + table + QLatin1Char('(') + c + QStringLiteral(");")};
    if (kind == 1 || kind == 3)
        return {QStringLiteral("CREATE ") + u + QStringLiteral("INDEX "),
                i + QStringLiteral(" ON ") + table + QLatin1Char('(') + c + QStringLiteral(");")};
    return {};
}

QStringList MsDropIndexIfExistsSQL(const QString& table, const QString& indexName)
{
    return {QStringLiteral("IF EXISTS (SELECT name FROM sysindexes WHERE name = :Name1 ) DROP INDEX ") + kDq
            + CheckIdentifier(table) + kDq + QLatin1Char('.') + kDq + CheckIdentifier(indexName) + kDq};
}

// Translates a type of the schema notation into the one of the database. Types without a rule, and
// all types for SQLite, pass unchanged. Whole names are recognised in any case, but a VARCHAR with
// its length must be written in capitals.
QString MapFieldType(const QString& type, int kind)
{
    const QString up = type.toUpper();
    QString x = type;
    if (kind == 1) {
        // A BLOB of MySQL ends at 64 KB, so the large form is used.
        if (up == QLatin1String("BLOB")) return QStringLiteral("LONGBLOB");
        if (up == QLatin1String("TEXT")) return QStringLiteral("TEXT COLLATE utf8_unicode_ci");
        if (x.startsWith(QLatin1String("VARCHAR("))) {
            const int p = int(x.indexOf(QLatin1Char(')')));
            // The collation is inserted right behind the closing parenthesis, and whatever follows
            // it is kept: VARCHAR(50) becomes VARCHAR(50) COLLATE utf8_unicode_ci.
            if (p >= 0) x.replace(p, 1, QStringLiteral(") COLLATE utf8_unicode_ci"));
        }
        return x;
    }
    if (kind == 2) {
        // Firebird 3 has no JSON and no DATETIME type either.
        if (up == QLatin1String("TEXT") || up == QLatin1String("JSON")) return QStringLiteral("BLOB SUB_TYPE 1 SEGMENT SIZE 80");
        if (up == QLatin1String("DOUBLE")) return QStringLiteral("DOUBLE PRECISION");
        if (up == QLatin1String("DATETIME")) return QStringLiteral("TIMESTAMP");
        return x;
    }
    if (kind == 3) return up == QLatin1String("DOUBLE") ? QStringLiteral("DOUBLE PRECISION") : x;
    if (IsMsSQLKind(kind)) {
        if (up == QLatin1String("DOUBLE")) x = QStringLiteral("DOUBLE PRECISION");
        else if (up == QLatin1String("DATE")) x = QStringLiteral("DATETIME");
        else if (up == QLatin1String("BLOB")) x = QStringLiteral("VARBINARY(MAX)");
        else if (up == QLatin1String("TEXT") || up == QLatin1String("JSON")) x = QStringLiteral("NVARCHAR(MAX)") + kMsCollateType;
        // Tests the type after the replacements above. NVARCHAR(MAX) does not begin with
        // "VARCHAR(" and so does not get the N and the collation twice; VARCHAR(50) becomes
        // NVARCHAR(50) with the collation.
        if (x.left(8) == QLatin1String("VARCHAR(")) x = QLatin1Char('N') + x + kMsCollateType;
        return x;
    }
    return x;
}

// Builds the lines of one ALTER TABLE; the line breaks put in by the caller separate the parts,
// which is why DEFAULT can do without a leading blank. The default is pasted as SQL, so a text
// value must bring its own quotes. The position after another column is honoured for MySQL only.
QStringList CreateNewFieldSQL(const QString& table, const QString& field, const QString& type,
                              const QString& afterField, int kind, bool allowNull, const QString& defaultValue)
{
    CheckIdentifier(table);
    CheckIdentifier(field);
    const QString x = MapFieldType(type, kind);
    QStringList l;
    switch (kind) {
    case 0:
        l << QStringLiteral("ALTER TABLE ") + kBq + table + kBq + QStringLiteral(" ADD ") + field + QLatin1Char(' ') + x;
        // SQLite accepts a new NOT NULL column only together with a default other than NULL, so a
        // caller that forbids NULL has to pass one.
        if (!allowNull) l << QStringLiteral(" NOT NULL");
        if (!defaultValue.isEmpty()) l << QStringLiteral("DEFAULT ") + defaultValue;
        break;
    case 1:
        // This column has a fixed definition, and type, default and position passed by the caller
        // are ignored. MySQL itself then sets the time on insert and on each update that changes
        // the row.
        if (field == QLatin1String("AendDatum")) {
            l << QStringLiteral("ALTER TABLE  ") + kBq + table + kBq + QStringLiteral("  ADD  ") + kBq
                     + QStringLiteral("AendDatum") + kBq
                     + QStringLiteral(" TIMESTAMP ON UPDATE CURRENT_TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP");
            break;
        }
        l << QStringLiteral("ALTER TABLE ") + kBq + table + kBq + QStringLiteral(" ADD ") + kBq + field + kBq
                 + QLatin1Char(' ') + x;
        l << (allowNull ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
        if (!defaultValue.isEmpty()) l << QStringLiteral("DEFAULT ") + defaultValue;
        if (!afterField.isEmpty()) l << QStringLiteral(" AFTER ") + kBq + CheckIdentifier(afterField) + kBq;
        break;
    case 2:
        // Names are quoted in upper case, as Firebird stores unquoted names, so that the column
        // can later be addressed without quotes.
        l << QStringLiteral("ALTER TABLE ") + kDq + table.toUpper() + kDq + QStringLiteral(" ADD ") + kDq
                 + field.toUpper() + kDq + QLatin1Char(' ') + x;
        // Firebird takes the default only before NOT NULL.
        if (!defaultValue.isEmpty()) l << QStringLiteral(" DEFAULT ") + defaultValue;
        if (!allowNull) l << QStringLiteral(" NOT NULL");
        break;
    case 3:
        if (field == QLatin1String("AendDatum")) {
            // The time of each insert, not a time frozen when the column was added.
            l << QStringLiteral("ALTER TABLE  ") + kDq + table + kDq
                     + QStringLiteral(" ADD  AENDDATUM TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP");
            break;
        }
        // Quoted names keep their case in PostgreSQL. They are lowered here, so unquoted use
        // elsewhere, which is folded to lower case, finds the column.
        l << QStringLiteral("ALTER TABLE ") + kDq + table.toLower() + kDq + QStringLiteral(" ADD ") + kDq
                 + field.toLower() + kDq + QLatin1Char(' ') + x;
        if (!allowNull) l << QStringLiteral(" NOT NULL");
        if (!defaultValue.isEmpty()) l << QStringLiteral("DEFAULT ") + defaultValue;
        break;
    case 4: case 5: case 6: case 7:
        l << QStringLiteral("ALTER TABLE [") + table + QStringLiteral("] ADD [") + field + QStringLiteral("] ") + x;
        l << (allowNull ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
        if (!defaultValue.isEmpty()) l << QStringLiteral("DEFAULT ") + defaultValue;
        break;
    default: break;
    }
    return l;
}

// Firebird has no statement to rename a table, so kind 2 gets an empty list; RenameTable returns
// before it would ask for one.
QStringList RenameTableSQL(const QString& oldName, const QString& newName, int kind, const TSchemaQuotes& quotes)
{
    if (kind == 0 || kind == 1 || kind == 3) {
        const QString o = kind == 3 ? oldName.toLower() : oldName;
        const QString n = kind == 3 ? newName.toLower() : newName;
        return {QStringLiteral("ALTER TABLE ") + Sq(quotes, o), QStringLiteral(" RENAME TO ") + Sq(quotes, n)};
    }
    if (IsMsSQLKind(kind))
        return {QStringLiteral("EXEC sp_rename '") + CheckIdentifier(oldName) + QStringLiteral("', '")
                + CheckIdentifier(newName) + QLatin1Char('\'')};
    return {};
}

// Unlike the other text builders, each entry is a complete statement, and RenameField runs them
// one after the other. The types are translated here separately from MapFieldType, so a change of
// the type rules has to be considered in both places.
QStringList RenameFieldSQL(const QString& table, const QString& oldField, const QString& newField,
                           const QString& newType, int kind, bool allowNull, const TSchemaQuotes& quotes)
{
    QStringList out;  // statements, one text each
    if (kind == 1) {
        // CHANGE restates the whole column, so one statement covers both new name and new type.
        // Properties that are not written out again are lost, hence the nullability is given with
        // the type.
        QStringList l{QStringLiteral("ALTER TABLE ") + Sq(quotes, table), QStringLiteral(" CHANGE ") + Sq(quotes, oldField) + QLatin1Char(' '),
                      Sq(quotes, newField) + QLatin1Char(' ')};
        if (!newType.isEmpty()) {
            QString x = newType;
            if (x.toUpper() == QLatin1String("BLOB")) x = QStringLiteral("LONGBLOB");
            if (x.toUpper() == QLatin1String("TEXT")) {
                l << QStringLiteral("TEXT CHARACTER SET utf8 COLLATE utf8_unicode_ci NULL DEFAULT NULL");
            } else {
                if (x.startsWith(QLatin1String("VARCHAR("))) {
                    const int p = int(x.indexOf(QLatin1Char(')')));
                    if (p >= 0) x.replace(p, 1, QStringLiteral(") COLLATE utf8_unicode_ci"));
                }
                l << x + QLatin1Char(' ') << (allowNull ? QStringLiteral("NULL DEFAULT NULL") : QStringLiteral("NOT NULL"));
            }
        }
        out << Joined(l);
    } else if (kind == 3) {
        const QString t = table.toLower(), o = oldField.toLower(), n = newField.toLower();
        // Both names are already lowered, so a change from Name to NAME produces no rename, which
        // the server would refuse because the column exists. When a rename is made it must come
        // first, since the type change below addresses the column by its new name.
        if (o.compare(n, Qt::CaseInsensitive) != 0)
            out << Joined({QStringLiteral("ALTER TABLE ") + Sq(quotes, t), QStringLiteral(" RENAME COLUMN ") + Sq(quotes, o),
                           QStringLiteral(" TO ") + Sq(quotes, n)});
        if (!newType.isEmpty()) {
            const QString x = newType.toUpper() == QLatin1String("DOUBLE") ? QStringLiteral("DOUBLE PRECISION") : newType;
            // Type and nullability are two actions of one ALTER TABLE, so they take effect
            // together or not at all. There is no USING clause: the server must be able to convert
            // the old values by itself.
            out << Joined({QStringLiteral("ALTER TABLE ") + Sq(quotes, t), QStringLiteral(" ALTER COLUMN ") + Sq(quotes, n),
                           QStringLiteral(" SET DATA TYPE ") + x + QStringLiteral(" , "),
                           QStringLiteral(" ALTER COLUMN ") + Sq(quotes, n),
                           allowNull ? QStringLiteral(" DROP NOT NULL") : QStringLiteral(" SET NOT NULL")});
        }
    } else if (IsMsSQLKind(kind)) {
        // The rename runs before the ALTER COLUMN, which already uses the new name. sp_rename
        // takes the old column with its table, but the new name alone; a table name there would
        // become part of the column name.
        if (oldField != newField && !newField.isEmpty())
            out << QStringLiteral("EXEC sp_rename '") + CheckIdentifier(table) + QLatin1Char('.') + CheckIdentifier(oldField)
                       + QStringLiteral("', '") + CheckIdentifier(newField) + QStringLiteral("', 'COLUMN'");
        QString typeLine;
        if (newType == QLatin1String("DATE")) typeLine = QStringLiteral(" DATETIME");
        else if (newType == QLatin1String("BLOB")) typeLine = QStringLiteral(" VARBINARY(MAX)");
        else if (newType == QLatin1String("TEXT") || newType == QLatin1String("JSON"))
            typeLine = QStringLiteral(" NVARCHAR(MAX)") + kMsCollateType;
        else if (newType == QLatin1String("DOUBLE")) typeLine = QStringLiteral(" DOUBLE PRECISION");
        else if (newType.left(8).compare(QLatin1String("VARCHAR("), Qt::CaseInsensitive) == 0)
            typeLine = QStringLiteral(" N") + newType + kMsCollateType;
        else typeLine = QLatin1Char(' ') + newType;
        // NULL or NOT NULL is spelled out in either case, because SQL Server does not keep the old
        // setting when the statement is silent about it.
        out << Joined({QStringLiteral("ALTER TABLE ") + Sq(quotes, table) + QStringLiteral(" ALTER COLUMN ") + Sq(quotes, newField), typeLine,
                       allowNull ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL")});
    }
    return out;
}

// There is no text for SQLite, where DropField rebuilds the table. The upper and lower case forms
// match the way CreateNewFieldSQL quotes the names for Firebird and PostgreSQL.
QStringList DropFieldSQL(const QString& table, const QString& field, int kind, const TSchemaQuotes& quotes)
{
    if (kind == 1) return {QStringLiteral("ALTER TABLE ") + Sq(quotes, table), QStringLiteral(" DROP ") + Sq(quotes, field)};
    if (kind == 2) return {QStringLiteral("ALTER TABLE ") + Sq(quotes, table.toUpper()), QStringLiteral(" DROP ") + Sq(quotes, field.toUpper())};
    if (kind == 3) return {QStringLiteral("ALTER TABLE ") + Sq(quotes, table.toLower()), QStringLiteral(" DROP ") + Sq(quotes, field.toLower())};
    if (IsMsSQLKind(kind)) return {QStringLiteral("ALTER TABLE ") + Sq(quotes, table), QStringLiteral(" DROP COLUMN ") + Sq(quotes, field)};
    return {};
}

// The text for SQL Server contains the parameter :TblName, which the caller has to bind before
// running it; the others have none. The plain DROP for Firebird relies on DropTable having asked
// for the table first.
QStringList DropTableSQL(const QString& table, int kind, const TSchemaQuotes& quotes)
{
    if (kind == 0 || kind == 1) return {QStringLiteral("DROP TABLE IF EXISTS ") + Sq(quotes, table)};
    if (kind == 2) return {QStringLiteral("DROP TABLE ") + Sq(quotes, table.toUpper())};
    if (kind == 3) return {QStringLiteral("DROP TABLE IF EXISTS ") + Sq(quotes, table.toLower())};
    if (IsMsSQLKind(kind))
        return {QStringLiteral("IF EXISTS(SELECT * FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = :TblName )"),
                QStringLiteral("DROP TABLE ") + Sq(quotes, table)};
    return {};
}

// ---- primitives -----------------------------------------------------------------

void CreateNewField(TZAbstractQuery& q, const QString& table, const QString& field, const QString& type,
                    const QString& afterField, int kind, bool allowNull, const QString& defaultValue)
{
    TSchemaQuotes quotes = SchemaQuotes(q);
    if (IsMsSQLKind(kind)) quotes = TSchemaQuotes::From(QStringLiteral("[]"));
    // Firebird keeps the names in upper case, and a quoted name must match exactly.
    const QString probed = kind == 2 ? CheckIdentifier(table).toUpper() : CheckIdentifier(table);
    // The condition 0=1 yields no rows, but the open query still knows its columns. This answers
    // whether the field exists without a catalogue query per database, and an existing field ends
    // the call before anything is logged.
    q.SQL.SetText(QStringLiteral("SELECT * FROM ") + quotes.open + probed + quotes.close + QStringLiteral(" WHERE 0=1"));
    q.Open();
    const bool exists = q.FindField(field) != nullptr;
    q.Close();
    if (exists) return;
    const QString text = QStringLiteral("CreateNewField (") + table + QLatin1Char(',') + field + QLatin1Char(',') + type
                         + QLatin1Char(')');
    TRACE(text);
    SchemaLog(text);
    const QStringList sql = CreateNewFieldSQL(table, field, type, afterField, kind, allowNull, defaultValue);
    if (sql.isEmpty()) return;
    SQLExecute(q, Joined(sql));
    ColumnsChanged(q);
    // Only noted here, not carried out: the flag leaves the reconnect to the code that runs the
    // update. MySQL and Firebird do not set it.
    if (kind == 0 || kind == 3 || IsMsSQLKind(kind)) SchemaUpdate().ReconnectNeeded = true;
}

// Missing columns give a warning and no exception, so an update can go on. For MySQL and
// PostgreSQL an index of the same name is left as it is, even if it differs in uniqueness; for SQL
// Server it is dropped and made again.
void CreateIndex(TZAbstractQuery& q, const QString& table, const QString& field, int kind, bool unique,
                 const QString& field2)
{
    if (!Dialect(kind).indexes) return;
    const QString cols = field + (field2.isEmpty() ? QString() : QLatin1Char(',') + field2);
    if ((!field2.isEmpty() && !TableFieldExists(q, table, field2, kind)) || !TableFieldExists(q, table, field, kind)) {
        SchemaLog(QStringLiteral("W: FieldMissing: CreateIndex (") + table + QLatin1Char(',') + cols + QLatin1Char(')'), 0,
                  kColorWarning);
        return;
    }
    TRACE(QStringLiteral("CreateIndex (") + table + QLatin1Char(',') + cols + QLatin1Char(')'));
    SchemaLog((unique ? QStringLiteral("CreateUniqueIndex (") : QStringLiteral("CreateIndex (")) + table + QLatin1Char(',')
              + cols + QLatin1Char(')'));
    const QString i = IndexName(table, field, field2);
    // Built into a list of its own before the switch, because the tests for an existing index put
    // their own statement into q.
    const QStringList sql = CreateIndexSQL(table, field, kind, unique, field2);
    switch (kind) {
    case 0: SQLExecute(q, Joined(sql)); break;
    case 1:
        // Looked up by its name: another index on the same first column does not stand in for it.
        if (!MySqlIndexExists(q, table, i)) SQLExecute(q, Joined(sql));
        break;
    case 3:
        if (PgIndexName(q, i).isEmpty()) SQLExecute(q, Joined(sql));
        break;
    case 4: case 5: case 6: case 7:
        // Clears the way for the plain CREATE INDEX below, which fails on a name in use.
        ExecMsDropIndexIfExists(q, table, i);
        SQLExecute(q, Joined(sql));
        break;
    default: break;
    }
}

void DropIndex(TZAbstractQuery& q, const QString& table, const QString& field, const QString& indexName, int kind)
{
    QString i = indexName;
    // An explicit name wins. Otherwise the name follows the pattern for one plain column, such as
    // bauteil_Name_IX; an index on two columns has to be given by name.
    if (!field.isEmpty() && i.isEmpty()) i = table + QLatin1Char('_') + field + QStringLiteral("_IX");
    const QString text = QStringLiteral("DropIndex (") + table + QLatin1Char(',') + field + QLatin1Char(',') + i + QLatin1Char(')');
    TRACE(text);
    SchemaLog(text);
    CheckIdentifier(i);
    switch (kind) {
    case 0: SQLExecute(q, QStringLiteral("DROP INDEX IF EXISTS ") + i); break;
    case 1:
        if (MySqlIndexExists(q, table, i))
            SQLExecute(q, QStringLiteral("ALTER TABLE ") + CheckIdentifier(table) + QStringLiteral(" DROP INDEX ") + i);
        break;
    case 2:
        // The schema makes no indexes here: only one that exists is dropped.
        if (FbIndexExists(q, i)) SQLExecute(q, QStringLiteral("DROP INDEX ") + i);
        break;
    case 3: {
        const QString stored = PgIndexName(q, i);
        if (stored.isEmpty()) break;
        // An index that backs a constraint cannot be dropped by itself in PostgreSQL, so the
        // second attempt removes the constraint of that name. A database error in the second
        // attempt is swallowed as well, so the caller does not learn from an exception whether the
        // index is gone.
        try {
            SQLExecute(q, QStringLiteral("DROP INDEX ") + CheckIdentifier(stored));
        } catch (const EDatabaseError&) {
            try {
                SQLExecute(q, QStringLiteral("ALTER TABLE ") + CheckIdentifier(table) + QStringLiteral(" DROP CONSTRAINT ")
                                  + i.toUpper());
            } catch (const EDatabaseError&) {
            }
        }
        break;
    }
    case 4: case 5: case 6: case 7: ExecMsDropIndexIfExists(q, table, i); break;
    default: break;
    }
}

// Does nothing for Firebird or for a missing table. For SQLite, MySQL and PostgreSQL the
// connection is closed at the end, so other queries on it lose their results too and must be
// opened again.
void RenameTable(TZAbstractQuery& q, const QString& oldName, const QString& newName, int kind)
{
    const QString text = QStringLiteral("RenameTable (") + oldName + QLatin1Char(',') + newName + QLatin1Char(')');
    TRACE(text);
    SchemaLog(text);
    if (kind == 2 || !TableExists(q, oldName, kind)) return;
    SQLExecute(q, Joined(RenameTableSQL(oldName, newName, kind, SchemaQuotes(q))));
    ColumnsChanged(q);
    if (kind == 3) {
        // The sequence behind a serial ID keeps its old name when the table is renamed. It is
        // renamed to match, for example kiste_id_seq to box_id_seq for kiste to box; a table
        // without such a sequence raises an error that is ignored.
        try {
            SQLExecute(q, QStringLiteral("ALTER SEQUENCE ") + CheckIdentifier(oldName.toLower())
                              + QStringLiteral("_id_seq RENAME TO ") + CheckIdentifier(newName.toLower())
                              + QStringLiteral("_id_seq;"));
        } catch (const EDatabaseError&) {
        }
    }
    // SQLite accepts COMMIT only while a transaction is open, so the rename has to run inside one.
    // It is made permanent here because the disconnect that follows would roll open work back.
    if (kind == 0) SQLExecute(q, QStringLiteral("COMMIT TRANSACTION"));
    if (kind == 0 || kind == 1 || kind == 3) {
        q.Close();
        if (q.Connection) q.Connection->Disconnect();
    }
}

// Leaves its result in q.SQL, one line per column, as SqliteRebuild needs it. "CREATE TABLE kiste
// (ID INTEGER, Name TEXT)" becomes the lines "CREATE TABLE kiste (", " `ID` INTEGER," and " Name
// TEXT)". If the table is not found, q.SQL is empty.
void LoadCreateTableSQL(TZAbstractQuery& q, const QString& table, int)
{
    q.SQL.SetText(QStringLiteral("SELECT * FROM sqlite_master WHERE type= :type \nAND tbl_name= :table "));
    q.ParamByName(QStringLiteral("type"))->SetValue(QStringLiteral("table"));
    q.ParamByName(QStringLiteral("table"))->SetValue(table);
    q.Open();
    QString sql = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("sql"))->AsString();
    q.Close();
    sql.replace(QLatin1String("\r\n"), QLatin1String(" "));
    sql.replace(QLatin1Char('\r'), QLatin1Char(' '));
    sql.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const int p = int(sql.indexOf(QLatin1Char('(')));
    TStringList lines;
    if (p < 0) {
        q.SQL.Assign(lines);
        return;
    }
    lines.Add(sql.left(p + 1));
    QStringList pieces = sql.mid(p + 1).split(QLatin1Char(','));
    for (int i = 0; i < pieces.size(); ++i) {
        QString piece = pieces[i];
        const bool last = i + 1 == pieces.size();
        // Bare names get backticks, and the comma lost in the split is put back. The last piece
        // stays as stored, since it carries the closing parenthesis; LineNamesColumn therefore has
        // to know both spellings.
        if (!last) {
            const QString t = TrimCtlLine(piece);
            if (!t.startsWith(kBq)) {
                const int blank = int(t.indexOf(QLatin1Char(' ')));
                piece = blank > 0 ? QLatin1Char(' ') + kBq + t.left(blank) + kBq + t.mid(blank)
                                  : QLatin1Char(' ') + kBq + t + kBq;
            }
            piece += QLatin1Char(',');
        }
        lines.Add(piece);
    }
    q.SQL.Assign(lines);
}

namespace {
// Decides how SqliteRebuild rewrites the column line, copies the rows and treats the indexes.
enum class TRebuild { Retype, Rename, Drop };

// SQLite compares column names without case, so the stored text may spell
// the name otherwise than the caller does.
bool LineNamesColumn(const QString& line, const QString& column)
{
    const QString t = TrimCtlLine(line);
    // The blank or backtick behind the name belongs to the comparison; without it, Status would
    // also match a column that merely begins with Status.
    return t.startsWith(column + QLatin1Char(' '), Qt::CaseInsensitive)
           || (t.startsWith(kBq) && t.mid(1).startsWith(column + kBq, Qt::CaseInsensitive));
}

// The ending of a column line: its comma, or on the last one its closing parenthesis.
QString LineEnding(const QString& line)
{
    const QString t = TrimCtlLine(line);
    if (t.endsWith(QLatin1Char(','))) return QStringLiteral(",");
    if (t.endsWith(QLatin1String(");"))) return QStringLiteral(");");
    if (t.endsWith(QLatin1Char(')'))) return QStringLiteral(")");
    return {};
}

// The index statements of a table, as they must stand after the rebuild.
QStringList TableIndexSQL(TZAbstractQuery& side, const QString& table, TRebuild how, const QString& oldF,
                          const QString& newF)
{
    // Indexes that SQLite makes itself for UNIQUE or PRIMARY KEY have no text in the catalogue.
    // They are left out here because the new CREATE TABLE brings them back.
    side.SQL.SetText(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='index' AND tbl_name= :t AND sql IS NOT NULL"));
    side.ParamByName(QStringLiteral("t"))->SetValue(table);
    side.Open();
    QStringList out;
    // Finds the column with or without quotes, but not inside a longer name: Name matches in
    // (`Name`), yet not in Name2 or Kurz_Name.
    const QRegularExpression word(QStringLiteral("(?<![A-Za-z0-9_])[`\"\\[]?") + QRegularExpression::escape(oldF)
                                      + QStringLiteral("[`\"\\]]?(?![A-Za-z0-9_])"),
                                  QRegularExpression::CaseInsensitiveOption);
    for (side.First(); !side.Eof(); side.Next()) {
        QString sql = side.Fields(0)->AsString();
        const int p = int(sql.indexOf(QLatin1Char('(')));
        if (p < 0) continue;
        // Only the part from the parenthesis on is searched and changed. Renaming Name to Titel
        // turns "kiste_Name_IX ON kiste(Name)" into "kiste_Name_IX ON kiste(Titel)": the index
        // keeps its name. When a column is dropped, an index that also covers other columns goes
        // as a whole.
        QString cols = sql.mid(p);
        if (how == TRebuild::Drop && cols.contains(word)) continue;  // its column is gone
        if (how == TRebuild::Rename) cols.replace(word, newF);
        out << sql.left(p) + cols;
    }
    side.Close();
    return out;
}

// Rebuilds a SQLite table with one column renamed, retyped or dropped. The whole
// change, row copy and indexes included, is one savepoint: a failure leaves
// the table as it was.
void SqliteRebuild(TZAbstractQuery& q, const QString& table, TRebuild how, const QString& oldF, const QString& newF,
                   const QString& type, bool allowNull)
{
    CheckIdentifier(table);
    CheckIdentifier(oldF);
    if (how != TRebuild::Drop) CheckIdentifier(newF);
    auto side = SideQuery(q);
    // Table text and index texts are read before the first change; once the old table is dropped,
    // its indexes are gone from the catalogue.
    LoadCreateTableSQL(*side, table, 0);
    TStringList create;
    create.Assign(side->SQL);
    const QStringList indexes = TableIndexSQL(*side, table, how, oldF, newF);

    int hit = -1;
    for (int i = 1; i < create.Count(); ++i)
        if (LineNamesColumn(create[i], oldF)) {
            hit = i;
            break;
        }
    // Nothing has been changed up to this point, so an unknown table or column simply ends the
    // call.
    if (hit < 0) return;
    if (how == TRebuild::Drop) {
        const QString ending = LineEnding(create[hit]);
        create.Delete(hit);
        if (ending != QLatin1String(",") && hit - 1 >= 1) {
            QString prev = TrimCtlLine(create[hit - 1]);
            prev.chop(1);
            create.SetStrings(hit - 1, prev + ending);
        }
    } else {
        // The line is composed anew from name, type and nullability. A default or key that stood
        // in the old line survives only if the caller includes it in the type.
        create.SetStrings(hit, kBq + newF + kBq + QLatin1Char(' ') + type
                                   + (allowNull ? QString() : QStringLiteral(" NOT NULL")) + LineEnding(create[hit]));
    }

    // The old table is set aside under this name, which must be free. If it is taken, the rename
    // fails and the savepoint is rolled back.
    const QString old = table + QStringLiteral("_old");
    SQLExecute(q, QStringLiteral("SAVEPOINT vanto_rebuild"));
    try {
        SQLExecute(q, QStringLiteral("ALTER TABLE ") + kBq + table + kBq + QStringLiteral("\n RENAME TO ") + kBq + old + kBq);
        // The text still bears the original table name, which the rename has just made available.
        SQLExecute(q, create.Text());
        // The columns are taken from the new table, so a dropped one is already missing and a
        // renamed one appears under its new name, in the order that INSERT expects.
        side->SQL.SetText(QStringLiteral("SELECT * FROM ") + kBq + table + kBq + QStringLiteral(" WHERE 0=1"));
        side->Open();
        QStringList cols;
        for (int i = 0; i < side->FieldCount(); ++i) cols << side->Fields(i)->FieldName();
        side->Close();
        QStringList insert{QStringLiteral("INSERT INTO ") + kBq + table + kBq};
        if (how == TRebuild::Retype) {
            // Number and order of the columns have not changed, so they can be copied by position.
            // All three ways of copying sort by ID, so the table must have a column of that name.
            insert << QStringLiteral(" SELECT * FROM ") + kBq + old + kBq + QStringLiteral(" ORDER BY ID");
        } else {
            insert << QStringLiteral(" SELECT ");
            for (int i = 0; i < cols.size(); ++i) {
                QString c = cols[i];
                // The new name exists only in the target; the old table has to be read with the
                // old one. For Name to Titel the source list stays `ID`, `Name`.
                if (how == TRebuild::Rename && c.compare(newF, Qt::CaseInsensitive) == 0) c = oldF;
                insert << (how == TRebuild::Rename ? kBq + c + kBq : c) + (i + 1 < cols.size() ? QStringLiteral(",") : QString());
            }
            insert << QStringLiteral(" FROM ") + kBq + old + kBq + QStringLiteral(" ORDER BY ID");
        }
        q.SQL.SetText(insert.join(QLatin1Char('\n')));
        SQLExecute(q);
        // The query must be closed before the DROP, as SQLite refuses to drop a table while a
        // statement on it is still active.
        q.Close();
        SQLExecute(q, QStringLiteral("DROP TABLE IF EXISTS") + kBq + old + kBq);
        // Index names are unique in the whole database, and the old indexes moved along with the
        // renamed table. Only after it is dropped are their names available again.
        for (const QString& ix : indexes) SQLExecute(q, ix);
        SQLExecute(q, QStringLiteral("RELEASE vanto_rebuild"));
    } catch (...) {
        try {
            q.Close();
            // ROLLBACK TO undoes the changes but keeps the savepoint open, so RELEASE has to
            // follow. Errors in this cleanup are swallowed, and the caller receives the exception
            // that caused the failure.
            SQLExecute(q, QStringLiteral("ROLLBACK TO vanto_rebuild"));
            SQLExecute(q, QStringLiteral("RELEASE vanto_rebuild"));
        } catch (...) {
        }
        ColumnsChanged(q);
        throw;
    }
    ColumnsChanged(q);
}
}  // namespace

// Changes name, type or both, depending on the arguments. Firebird and a missing column lead to no
// change, though the call is logged already. For SQLite the type is used as given, without
// translation.
void RenameField(TZAbstractQuery& q, const QString& table, const QString& oldField, const QString& newField,
                 const QString& newType, int kind, bool allowNull)
{
    const QString text = QStringLiteral("RenameField (") + table + QLatin1Char(',') + oldField + QLatin1Char(',') + newField
                         + QLatin1Char(',') + newType + QLatin1Char(')');
    TRACE(text);
    SchemaLog(text);
    if (kind == 2 || !TableFieldExists(q, table, oldField, kind)) return;
    if (kind == 0) {
        // Names that differ only in case are one column to SQLite, so this counts as a change of
        // type; the new spelling still goes into the table text.
        const bool rename = oldField.compare(newField, Qt::CaseInsensitive) != 0;
        SqliteRebuild(q, table, rename ? TRebuild::Rename : TRebuild::Retype, oldField, newField, newType, allowNull);
        return;
    }
    for (const QString& s : RenameFieldSQL(table, oldField, newField, newType, kind, allowNull, SchemaQuotes(q))) SQLExecute(q, s);
    ColumnsChanged(q);
}

// Unlike RenameField this also works for Firebird. Indexes on the column are removed here for
// SQLite only, as part of the rebuild; SQL Server refuses to drop a column that an index still
// uses, so the caller has to drop that index first.
void DropField(TZAbstractQuery& q, const QString& table, const QString& field, int kind)
{
    if (!TableFieldExists(q, table, field, kind)) return;
    const QString text = QStringLiteral("DropField (") + table + QLatin1Char(',') + field + QLatin1Char(')');
    TRACE(text);
    SchemaLog(text);
    if (kind == 0) {
        SqliteRebuild(q, table, TRebuild::Drop, field, QString(), QString(), true);
        return;
    }
    const QStringList sql = DropFieldSQL(table, field, kind, SchemaQuotes(q));
    if (!sql.isEmpty()) SQLExecute(q, Joined(sql));
    ColumnsChanged(q);
}

void DropTable(TZAbstractQuery& q, const QString& table, int kind)
{
    if (!TableExists(q, table, kind)) return;
    const QString text = QStringLiteral("DropTable (") + table + QLatin1Char(')');
    TRACE(text);
    SchemaLog(text);
    const QStringList sql = DropTableSQL(table, kind, SchemaQuotes(q));
    if (sql.isEmpty()) return;
    // The text is set and run in two steps because the parameter for SQL Server has to be bound in
    // between; binding it for another kind would name a parameter that the text does not contain.
    q.SQL.SetText(Joined(sql));
    if (IsMsSQLKind(kind)) q.ParamByName(QStringLiteral("TblName"))->SetValue(table);
    SQLExecute(q);
    ColumnsChanged(q);
}

/*
 * Opens and closes a database through Qt's SQL drivers and evens out the differences between the
 * servers. The protocol text gives a kind number and a driver; Connect() turns the settings into
 * driver options, and the kind then steers quoting and catalogue queries. Transactions nest by a
 * depth counter. On SQLite the real BEGIN of a writing transaction waits for the first statement,
 * so code that runs SQL has to pass through BeginPending(), as ExecuteDirect() and TakeStatement()
 * do. Prepared statements are lent out and taken back under a generation number that each
 * reconnect changes.
 */
#include "platform/db/Connection.h"

#include "platform/core/Exceptions.h"
#include "platform/db/MariaDbStatement.h"
#include "platform/db/Query.h"
#include "platform/db/SqlMonitor.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QSqlDriver>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <iterator>
#include <mutex>
#include <sqlite3.h>

namespace {
// Shared by the whole process, so both maps are read and written only with the lock held.
struct KnownNames {
    std::mutex lock;
    QHash<QString, QHash<QString, QString>> byTable;  // table, upper-case column -> spelling
    QHash<QString, QString> any;                      // upper-case column -> first spelling
};
KnownNames& KnownColumns()
{
    static KnownNames names;
    return names;
}
}  // namespace

void SetKnownColumnNames(const QString& table, const QStringList& columns)
{
    KnownNames& k = KnownColumns();
    std::lock_guard<std::mutex> guard(k.lock);
    QHash<QString, QString>& own = k.byTable[table.toUpper()];
    // A second call for the same table replaces its names instead of adding to them.
    own.clear();
    for (const QString& c : columns) {
        const QString key = c.toUpper();
        own.insert(key, c);
        // The first spelling wins across tables: after "PartNo" from one table, "PARTNO" from
        // another leaves "PartNo" here. Entries stay even when their table's names are replaced.
        if (!k.any.contains(key)) k.any.insert(key, c);
    }
}

QString KnownColumnName(const QString& table, const QString& column)
{
    KnownNames& k = KnownColumns();
    std::lock_guard<std::mutex> guard(k.lock);
    const QString key = column.toUpper();
    // Without a table name the spelling seen first in any table answers; an unknown column or
    // table gives an empty string.
    if (table.isEmpty()) return k.any.value(key);
    const auto it = k.byTable.constFind(table.toUpper());
    return it == k.byTable.cend() ? QString() : it->value(key);
}

namespace {
// The number in kind is also what the switches on Kind() and the catalogue queries below go by.
struct ProtocolEntry {
    const char* name;
    int kind;
    const char* driver;
};
// Known protocol names; other texts are recognised by their prefix.
const ProtocolEntry kProtocols[] = {
    {"sqlite", 0, "QSQLITE"},        {"sqlite-3", 0, "QSQLITE"},       {"mysql", 1, "QMYSQL"},
    {"mysql-5", 1, "QMYSQL"},        {"mysqld-5", 1, "QMYSQL"},        {"MariaDB-10", 1, "QMYSQL"},
    {"postgresql", 3, "QPSQL"},      {"postgresql-9", 3, "QPSQL"},     {"FreeTDS_MsSQL>=2005", 5, "QODBC"},
    {"mssql", 5, "QODBC"},           {"FreeTDS_MsSQL-2000", 5, "QODBC"}, {"ado", 4, "QODBC"},
    {"FreeTDS_Sybase-10", 6, "QODBC"}, {"FreeTDS_Sybase<10", 6, "QODBC"}, {"sybase", 6, "QODBC"},
    {"firebird", 2, "QIBASE"},       {"interbase", 2, "QIBASE"},
};

// Looks for an exact name first, ignoring case, and then for a known beginning. "mysql-8" is not
// in the table, but its prefix "mysql" leads to entry 2, so it gets kind 1 and QMYSQL. Returns
// null when neither fits.
const ProtocolEntry* FindProtocol(const QString& protocol)
{
    const QString p = protocol.trimmed();
    for (const ProtocolEntry& e : kProtocols)
        if (p.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0) return &e;
    struct Prefix {
        const char* prefix;
        int index;
    };
    // The numbers are positions in kProtocols, so a row inserted there shifts them and they must
    // be adjusted with it.
    static const Prefix prefixes[] = {{"sqlite", 0},   {"mysql", 2},    {"mariadb", 2},   {"postgres", 6},
                                      {"freetds", 8},  {"mssql", 8},    {"sybase", 14},   {"firebird", 15},
                                      {"interbase", 16}};
    for (const Prefix& x : prefixes)
        if (p.startsWith(QLatin1String(x.prefix), Qt::CaseInsensitive)) return &kProtocols[x.index];
    return nullptr;
}

// Numbers the Qt connection names, so that two objects with the same Name do not share one
// registration.
QAtomicInt connectionCounter;

bool IsDdl(const QString& sql)
{
    // Eight characters are enough for the longest word tested and spare converting a long
    // statement to upper case.
    const QString s = sql.trimmed().left(8).toUpper();
    return s.startsWith(QLatin1String("CREATE")) || s.startsWith(QLatin1String("ALTER")) ||
           s.startsWith(QLatin1String("DROP")) || s.startsWith(QLatin1String("RENAME"));
}
}  // namespace

int ProtocolKind(const QString& protocol)
{
    const ProtocolEntry* e = FindProtocol(protocol);
    return e ? e->kind : -1;
}

QString ProtocolDriver(const QString& protocol)
{
    const ProtocolEntry* e = FindProtocol(protocol);
    return e ? QString::fromLatin1(e->driver) : QString();
}

TZConnection::TZConnection(const QString& name)
    : Name(name), qtName_(QStringLiteral("vanto_%1_%2").arg(name).arg(connectionCounter.fetchAndAddRelaxed(1)))
{
    // Without TZ the C library re-reads the zone file for every local time it
    // converts, which dominates reading date columns. Same zone, read once.
    static const bool zoneFixed = [] {
        // A TZ set from outside is respected. The leading colon makes the C library take the rest
        // as a file to read.
        if (!qEnvironmentVariableIsSet("TZ") && QFile::exists(QStringLiteral("/etc/localtime")))
            qputenv("TZ", ":/etc/localtime");
        return true;
    }();
    Q_UNUSED(zoneFixed);
}

TZConnection::~TZConnection()
{
    // Statements must be gone before the connection is closed, and db_ must be emptied before
    // removeDatabase(), which otherwise finds the connection still in use. Unlike Disconnect(),
    // this calls no event handlers.
    kept_.clear();
    CloseMariaDbStatements(db_);
    if (db_.isValid()) {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(qtName_);
    }
}

bool ProtocolDriverAvailable(const QString& protocol)
{
    const QString driver = ProtocolDriver(protocol);
    return !driver.isEmpty() && QSqlDatabase::isDriverAvailable(driver);
}

bool TZConnection::Connected() const { return db_.isValid() && db_.isOpen(); }

void TZConnection::Connect()
{
    if (Connected()) return;
    // The handler runs before Protocol and the other settings are read, so it can still fill them
    // in.
    if (BeforeConnect) BeforeConnect(this);
    const QString driver = ProtocolDriver(Protocol);
    if (driver.isEmpty()) throw EDatabaseError(QStringLiteral("Unknown database protocol \"%1\"").arg(Protocol));
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw EDatabaseError(QStringLiteral("The database driver %1 for \"%2\" is not installed").arg(driver, Protocol));
    // These local copies, not the members, are what open() receives below.
    QString user = User, password = Password;
    if (LoginPrompt && OnLogin) OnLogin(this, user, password);
    kept_.clear();
    // Statements lent out before this point carry the old number, and KeepStatement() refuses them
    // when they come back.
    ++generation_;
    // A handle can be valid but no longer open; its registration has to go before the same name is
    // added again.
    if (db_.isValid()) {
        CloseMariaDbStatements(db_);
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(qtName_);
    }
    if (driver == QLatin1String("QSQLITE")) {
        // Before SQLite's first open: without a bulk page buffer per cache, a
        // statement's temporary b-trees (UNION, DISTINCT, sorting) take single
        // pages from the heap instead of growing and trimming it on every run.
        static const bool configured = sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0) == SQLITE_OK;
        Q_UNUSED(configured);
    }
    db_ = QSqlDatabase::addDatabase(driver, qtName_);
    QStringList options;
    // Each property line is one option, passed on unchanged apart from trimmed blanks.
    for (int i = 0; i < Properties.Count(); ++i) {
        const QString line = Properties[i].trimmed();
        // Only the driver's own connect options pass; settings of other layers stay out.
        if (line.startsWith(QLatin1String("QSQLITE_")) || line.startsWith(QLatin1String("MYSQL_")) ||
            line.startsWith(QLatin1String("SSL_")) || line.startsWith(QLatin1String("CLIENT_")) ||
            line.startsWith(QLatin1String("UNIX_SOCKET")) || line.startsWith(QLatin1String("connect_timeout")) ||
            line.startsWith(QLatin1String("sslmode")) || line.startsWith(QLatin1String("SQL_ATTR_")))
            options << line;
    }
    if (driver == QLatin1String("QODBC")) {
        // MS SQL through FreeTDS: the data source is described in the connection string.
        QString cs = QStringLiteral("DRIVER={FreeTDS};SERVER=%1;PORT=%2;DATABASE=%3;TDS_Version=7.3;ClientCharset=UTF-8")
                         .arg(HostName)
                         .arg(Port > 0 ? Port : 1433)
                         .arg(Database);
        // Qt's ODBC driver accepts a whole connection string as the database name, so host and
        // port are not set separately here.
        db_.setDatabaseName(cs);
    } else if (driver == QLatin1String("QSQLITE") && !CreateMissingFile && !Database.isEmpty() &&
               Database != QLatin1String(":memory:") && !Database.startsWith(QLatin1String("file:"))) {
        // Open without create: a URI with the mode that SQLite then never widens.
        const bool readOnly = options.contains(QLatin1String("QSQLITE_OPEN_READONLY"));
        // Without this option SQLite would take the "file:" text as an ordinary file name.
        if (!options.contains(QLatin1String("QSQLITE_OPEN_URI"))) options << QStringLiteral("QSQLITE_OPEN_URI");
        db_.setDatabaseName(SQLiteOpenUri(Database, readOnly));
    } else {
        // Takes the remaining drivers, and for SQLite the databases in memory, ready-made "file:"
        // URIs and files that may be created. An empty host or a port of 0 leaves the driver's
        // default.
        db_.setDatabaseName(Database);
        if (!HostName.isEmpty()) db_.setHostName(HostName);
        if (Port > 0) db_.setPort(Port);
    }
    // Rows matched, not rows changed, so an unchanged update still finds its row.
    if (driver == QLatin1String("QMYSQL") && !options.contains(QLatin1String("CLIENT_FOUND_ROWS")))
        options << QStringLiteral("CLIENT_FOUND_ROWS");
    // A timeout among the properties is kept; otherwise 5000 ms is used. The value is read back
    // from the options below for BusyWait().
    if (driver == QLatin1String("QSQLITE") && !options.join(QLatin1Char(';')).contains(QLatin1String("BUSY_TIMEOUT")))
        options << QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
    db_.setConnectOptions(options.join(QLatin1Char(';')));
    if (!db_.open(user, password)) {
        // The text must be fetched before db_ is replaced, as the error goes with the old handle.
        const QString msg = db_.lastError().text();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(qtName_);
        throw EDatabaseError(msg.isEmpty() ? QStringLiteral("Cannot connect to the database") : msg);
    }
    // A fresh session has no transaction, so nothing may survive from the one before.
    txDepth_ = 0;
    EndTransactionWork();
    beginPending_ = false;
    ClearColumnCache();
    if (driver == QLatin1String("QSQLITE")) {
        // Long lists read pages in index order: with SQLite's default 2 MB page
        // cache they would be read from the file again and again.
        QSqlQuery pragma(db_);
        // A negative size counts KiB, so this allows 32 MB per connection.
        pragma.exec(QStringLiteral("PRAGMA cache_size = -32768"));
        for (const QString& o : options)
            if (o.startsWith(QLatin1String("QSQLITE_BUSY_TIMEOUT=")))
                busyTimeoutMs_ = o.section(QLatin1Char('='), 1).trimmed().toInt();
        // The type name is compared before the cast, since the driver's handle arrives as an
        // untyped QVariant. SQLite holds one busy handler per connection, so this one replaces the
        // timeout the driver installed.
        const QVariant h = db_.driver()->handle();
        if (busyTimeoutMs_ > 0 && h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
            if (sqlite3* handle = *static_cast<sqlite3* const*>(h.constData()))
                sqlite3_busy_handler(handle, &TZConnection::BusyWait, this);
    }
    if (driver == QLatin1String("QMYSQL")) UseShortWaitsOnMariaDb(db_);
    if (driver == QLatin1String("QPSQL")) {
        // The server's JIT compiler starts on a list over many rows and costs
        // more than it gains: 1.3 s of the order list's 2.7 s on a workshop of
        // 100,000 parts. A server before PostgreSQL 11 has no such setting and
        // refuses it, which changes nothing there.
        QSqlQuery set(db_);
        set.exec(QStringLiteral("SET jit = off"));
    }
    SqlMonitor::Trace(QStringLiteral("Connect"), Protocol + QLatin1Char(' ') + HostName + QLatin1Char(' ') + Database);
    if (AfterConnect) AfterConnect(this);
    std::vector<std::function<void(TZConnection&)>> work;
    // The jobs are moved out before they run, so each runs once, and a job that registers another
    // one does not change the vector being walked.
    work.swap(whenConnected_);
    for (auto& w : work) w(*this);
}

namespace {
std::function<void(int)>& LockWaitHookRef()
{
    static std::function<void(int)> hook;
    return hook;
}
}  // namespace

void SetLockWaitHook(std::function<void(int waitedMs)> hook) { LockWaitHookRef() = std::move(hook); }

// SQLite's busy handler in place of its plain timeout: the same wait, told.
int TZConnection::BusyWait(void* connection, int count)
{
    // SQLite passes count 0 at the start of each new wait, which restarts the clock. Returning 1
    // makes it try the lock again, 0 makes the statement fail as busy. With 5000 ms and pauses of
    // 10 ms that is at most about 500 tries.
    auto* c = static_cast<TZConnection*>(connection);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (count == 0) c->busySince_ = now;
    const qint64 waited = now - c->busySince_;
    if (waited >= c->busyTimeoutMs_) return 0;
    // This runs in the middle of a SQLite call, on the thread whose statement is waiting, so the
    // hook must not use this connection.
    if (const auto& hook = LockWaitHookRef()) hook(int(waited));
    QThread::msleep(10);
    return 1;
}

void TZConnection::SetQueryOnly(bool on)
{
    if (!Connected()) Connect();
    // Other servers are left as they are, without an error.
    if (Kind() != 0) return;
    const QString sql = on ? QStringLiteral("PRAGMA query_only = 1") : QStringLiteral("PRAGMA query_only = 0");
    QSqlQuery q(db_);
    SqlMonitor::CountSent();
    const bool ok = q.exec(sql);
    // Traced before the result is checked, so a refused statement shows up in the monitor as well.
    SqlMonitor::Trace(QStringLiteral("Execute"), sql);
    if (!ok) throw EDatabaseError(q.lastError().text(), sql);
}

// Builds a URI that opens an existing file but does not create one. "/data/a#1.db" for writing
// becomes "file:/data/a%231.db?mode=rw".
QString SQLiteOpenUri(const QString& path, bool readOnly)
{
    // Every byte but the unreserved ones and "/" is escaped: "?", "#" and "%" in a
    // file name would otherwise start the query, the fragment or an escape.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    return QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(absolute, "/")) +
           (readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw"));
}

void TZConnection::Disconnect()
{
    // Asks for a valid handle, not an open one, so that a connection that has already broken down
    // is cleaned up too.
    if (!db_.isValid()) return;
    // Called while the database is still open, so the handler can still use it.
    if (BeforeDisconnect) BeforeDisconnect(this);
    DropPending();
    kept_.clear();
    // Marks statements that are still lent out as belonging to a closed session.
    ++generation_;
    CloseMariaDbStatements(db_);
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(qtName_);
    txDepth_ = 0;
    EndTransactionWork();
    beginPending_ = false;
    ClearColumnCache();
    if (AfterDisconnect) AfterDisconnect(this);
}

void TZConnection::CheckConnected() const
{
    if (!Connected()) throw EDatabaseError(QStringLiteral("Not connected to the database"));
}

void TZConnection::StartTransaction(bool willWrite)
{
    if (!Connected()) Connect();
    // Only the outermost call decides how the transaction begins; inner ones just raise the depth.
    // If the begin fails, the exception leaves the depth at 0.
    if (txDepth_ == 0) {
        if (Kind() == 0 && !ReadOnly && willWrite) {
            // SQLite: a deferred transaction that reads first and writes later
            // gets "database is locked" at once, the busy timeout is not asked
            // then. The write lock is taken with the transaction's first
            // statement, so that a question asked before it holds no lock.
            beginPending_ = true;
        } else {
            SqlMonitor::CountSent();
            if (!db_.transaction()) throw EDatabaseError(db_.lastError().text());
            SqlMonitor::Trace(QStringLiteral("Transaction"), QStringLiteral("BEGIN"));
        }
    }
    ++txDepth_;
}

// Sends the BEGIN that StartTransaction() put off. IMMEDIATE takes SQLite's write lock here, so a
// wait for another writer happens at this point, through BusyWait(), and not halfway through the
// work.
void TZConnection::BeginPending()
{
    if (!beginPending_) return;
    // Cleared before the attempt, so a failed begin is not repeated by the next statement.
    beginPending_ = false;
    QSqlQuery begin(db_);
    SqlMonitor::CountSent();
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        txDepth_ = 0;  // nothing began: the guard's rollback finds nothing to undo
        throw EDatabaseError(begin.lastError().text(), QStringLiteral("BEGIN IMMEDIATE"));
    }
    SqlMonitor::Trace(QStringLiteral("Transaction"), QStringLiteral("BEGIN IMMEDIATE"));
}

void TZConnection::Commit()
{
    if (txDepth_ == 0) throw EDatabaseError(QStringLiteral("No transaction is active (it was rolled back)"));
    // Inner commits only count down: with a depth of 2 the first call sends nothing and the second
    // one commits.
    if (--txDepth_ > 0) return;
    try {
        WritePending();
    } catch (...) {
        // The depth is already 0 here, so a later Rollback() does nothing; the server transaction
        // must be undone on the spot.
        beginPending_ = false;
        db_.rollback();
        EndTransactionWork();
        throw;
    }
    if (beginPending_) {  // no statement ran in it
        beginPending_ = false;
        // The jobs are taken out first and run last, with no transaction open, so a job may start
        // one of its own. Nothing was sent to the server, yet the jobs still run, as the commit
        // counts as successful.
        auto work = std::move(afterCommit_);
        EndTransactionWork();
        for (auto& [key, w] : work) w();
        return;
    }
    SqlMonitor::CountSent();
    if (!db_.commit()) {
        // Read before the rollback, which may overwrite the driver's last error.
        const QString msg = db_.lastError().text();
        db_.rollback();
        // A failed commit does not always tell whether the server stored the data, since only its
        // answer may have been lost. If a probe was registered, the exception carries it so that
        // the catcher can ask.
        auto probe = std::move(commitProbe_);
        EndTransactionWork();
        if (probe) throw ECommitUnanswered(msg, this, std::move(probe));
        throw EDatabaseError(msg);
    }
    SqlMonitor::Trace(QStringLiteral("Transaction"), QStringLiteral("COMMIT"));
    auto work = std::move(afterCommit_);
    EndTransactionWork();
    for (auto& [key, w] : work) w();
}

void TZConnection::AfterCommit(const QString& key, std::function<void()> work)
{
    // Without a transaction there is nothing to wait for, so the work runs inside this call.
    if (txDepth_ == 0) {
        work();
        return;
    }
    // The first job under a key stays and later ones are dropped, so a refresh asked for ten times
    // in one transaction runs once. Jobs run in the order they were added.
    for (const auto& entry : afterCommit_)
        if (entry.first == key) return;
    afterCommit_.emplace_back(key, std::move(work));
}

void TZConnection::OnCommitUnanswered(std::function<bool(TZConnection&)> stored)
{
    // The first probe of a transaction is kept; outside a transaction the call has no effect.
    if (txDepth_ > 0 && !commitProbe_) commitProbe_ = std::move(stored);
}

void TZConnection::Rollback()
{
    if (txDepth_ == 0) return;
    // An inner rollback undoes the whole transaction; the outer commit then fails.
    txDepth_ = 0;
    EndTransactionWork();
    DropPending();
    // The BEGIN was never sent, so the server has nothing to roll back.
    if (beginPending_) {
        beginPending_ = false;
        return;
    }
    SqlMonitor::CountSent();
    db_.rollback();
    SqlMonitor::Trace(QStringLiteral("Transaction"), QStringLiteral("ROLLBACK"));
}

void TZConnection::ExecuteDirect(const QString& sql, const QVariantList& values)
{
    if (!Connected()) Connect();
    // Checked before anything is sent, so a refused statement neither begins a transaction nor
    // takes a lock.
    if (ReadOnly && SqlWrites(sql)) throw EReadOnlyError(QStringLiteral("The database is open read-only"));
    WritePending();
    // Has to come before the statement, or on SQLite it would run outside the transaction that
    // StartTransaction() announced.
    BeginPending();
    QSqlQuery q(db_);
    bool ok;
    SqlMonitor::CountSent();
    if (values.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        // Values are bound by position, in the order of the placeholders. A failed prepare skips
        // both binding and execution, so its error is the one reported.
        for (int i = 0; ok && i < values.size(); ++i) q.bindValue(i, values[i]);
        ok = ok && q.exec();
    }
    SqlMonitor::Trace(QStringLiteral("Execute"), sql);
    if (!ok) throw EDatabaseError(q.lastError().text(), sql);
    // Column lists read earlier may no longer match the tables.
    if (IsDdl(sql)) ClearColumnCache();
}

QString TZConnection::ServerVersion() const
{
    // Asks without connecting: a closed connection, an unknown kind or a failed query gives an
    // empty string.
    if (!Connected()) return QString();
    QSqlQuery q(db_);
    QString sql;
    switch (Kind()) {
    case 0: sql = QStringLiteral("SELECT sqlite_version()"); break;
    case 1: sql = QStringLiteral("SELECT VERSION()"); break;
    // RDB$DATABASE is Firebird's one-row system table, needed because its SELECT demands a FROM.
    case 2: sql = QStringLiteral("SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') FROM RDB$DATABASE"); break;
    case 3: sql = QStringLiteral("SHOW server_version"); break;
    case 4: case 5: case 6: case 7: sql = QStringLiteral("SELECT @@VERSION"); break;
    default: return QString();
    }
    if (q.exec(sql) && q.next()) return q.value(0).toString();
    return QString();
}

QStringList TZConnection::Tables() const
{
    if (!Connected()) return {};
    return db_.tables(QSql::Tables);
}

QStringList TZConnection::TableColumns(const QString& table)
{
    const QString key = table.toLower();
    // The key is in lower case, so differently written names of one table share an entry.
    auto it = columnCache_.constFind(key);
    if (it != columnCache_.constEnd()) return *it;
    if (!Connected()) Connect();
    QStringList cols;
    const QSqlRecord rec = db_.record(table);
    for (int i = 0; i < rec.count(); ++i) cols << rec.fieldName(i);
    // PostgreSQL folds unquoted names to lower case, so a table asked for as "Orders" may exist as
    // "orders".
    if (cols.isEmpty() && Kind() == 3) {
        const QSqlRecord lower = db_.record(table.toLower());
        for (int i = 0; i < lower.count(); ++i) cols << lower.fieldName(i);
    }
    // An empty result is not stored, so a table created later is found on the next call.
    if (!cols.isEmpty()) columnCache_.insert(key, cols);
    return cols;
}

// Lends out a prepared statement with exactly this text, or returns null. It leaves the list while
// in use, so two users never share one; the caller hands it back through KeepStatement().
std::unique_ptr<TKeptStatement> TZConnection::TakeStatement(const QString& sql)
{
    // The caller is about to run a statement, so a postponed BEGIN must go out even when no kept
    // one is found.
    BeginPending();
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it)
        if (it->first.size() == sql.size() && it->first == sql) {
            std::unique_ptr<TKeptStatement> s = std::move(it->second);
            // A reverse iterator's base() points one element further on, so stepping once first
            // makes it name the element found.
            kept_.erase(std::next(it).base());
            return s;
        }
    return nullptr;
}

void TZConnection::KeepStatement(const QString& sql, std::unique_ptr<TKeptStatement> statement, quint64 generation)
{
    // A refused statement is destroyed with the parameter. One taken in generation 3 and returned
    // after a reconnect raised it to 4 belongs to a closed session and must not be reused.
    if (!statement || generation != generation_ || !Connected()) return;
    // Enough for the lists a page reopens; the least recently used go first.
    constexpr size_t kKept = 48;
    // Returned statements go to the end, so the front holds the one unused for longest.
    if (kept_.size() >= kKept) kept_.erase(kept_.begin());
    kept_.emplace_back(sql, std::move(statement));
}

TTransactionGuard::~TTransactionGuard()
{
    // Leaving the scope without Commit(), for instance by an exception, undoes the whole
    // transaction, including what outer levels did.
    if (!done_) c_->Rollback();
}

void TTransactionGuard::Commit()
{
    // Set first because a Commit() that throws has already cleaned up, and the destructor must not
    // roll back a second time.
    done_ = true;
    c_->Commit();
}

QString TZConnection::QuoteIdentifier(const QString& name) const
{
    // Only ASCII letters, digits, underscores and blanks pass. No quote character can therefore
    // occur in the name, and the quoting below needs no escaping.
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char(' ')) || c.unicode() > 127)
            throw EDatabaseError(QStringLiteral("Invalid identifier \"%1\"").arg(name));
    switch (Kind()) {
    // Firebird keeps unquoted names in upper case; a quoted name must match that.
    case 2: return QLatin1Char('"') + name.toUpper() + QLatin1Char('"');
    case 3: return QLatin1Char('"') + name + QLatin1Char('"');
    case 4: case 5: case 6: case 7: return QLatin1Char('[') + name + QLatin1Char(']');
    default: return QLatin1Char('`') + name + QLatin1Char('`');
    }
}

// Returns a reference into the cache, which holds only as long as the entry does; copy the columns
// to keep them across a reconnect or a change of tables.
const QVector<TColumnInfo>& TZConnection::TableColumnInfo(const QString& table)
{
    const QString key = table.toLower();
    auto it = columnInfoCache_.find(key);
    if (it != columnInfoCache_.end()) return *it;
    if (!Connected()) Connect();
    QVector<TColumnInfo> cols;
    QSqlQuery q(db_);
    // Splits a declared type into name and length: "varchar(40)" gives VARCHAR and 40,
    // "DECIMAL(10,2)" gives DECIMAL and 10. A size passed in wins over the one in brackets. Sizes
    // from 65535 up, and negative ones such as SQL Server's -1 for varchar(max), become 0.
    auto typeAndSize = [](QString type, int size, TColumnInfo& c) {
        type = type.trimmed().toUpper();
        const int p = type.indexOf(QLatin1Char('('));
        if (p >= 0) {
            if (size <= 0) size = type.mid(p + 1, type.indexOf(QLatin1Char(')')) - p - 1).section(QLatin1Char(','), 0, 0).toInt();
            type = type.left(p).trimmed();
        }
        c.typeName = type;
        c.size = size > 0 && size < 65535 ? size : 0;
    };
    const int kind = Kind();
    if (kind == 0) {
        if (q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(QuoteIdentifier(table)))) {
            while (q.next()) {
                TColumnInfo c;
                c.name = q.value(1).toString();
                typeAndSize(q.value(2).toString(), 0, c);
                c.notNull = q.value(3).toInt() != 0;
                cols.push_back(c);
            }
        }
    } else if (kind == 2) {
        q.prepare(QStringLiteral(
            "SELECT TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE, f.RDB$CHARACTER_LENGTH, "
            "rf.RDB$NULL_FLAG FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
            "WHERE rf.RDB$RELATION_NAME = ? ORDER BY rf.RDB$FIELD_POSITION"));
        // Firebird stores unquoted names in upper case, so the lookup has to use that form.
        q.bindValue(0, table.toUpper());
        if (q.exec()) {
            while (q.next()) {
                TColumnInfo c;
                c.name = q.value(0).toString();
                QString type;
                switch (q.value(1).toInt()) {
                case 7: type = QStringLiteral("SMALLINT"); break;
                case 8: type = QStringLiteral("INTEGER"); break;
                case 10: type = QStringLiteral("FLOAT"); break;
                case 12: type = QStringLiteral("DATE"); break;
                case 13: type = QStringLiteral("TIME"); break;
                case 14: type = QStringLiteral("CHAR"); break;
                case 16: type = QStringLiteral("BIGINT"); break;
                case 27: type = QStringLiteral("DOUBLE PRECISION"); break;
                case 35: type = QStringLiteral("TIMESTAMP"); break;
                case 37: type = QStringLiteral("VARCHAR"); break;
                case 261: type = q.value(2).toInt() == 1 ? QStringLiteral("TEXT") : QStringLiteral("BLOB"); break;
                // A type code not listed here is passed on as its number in text form.
                default: type = QString::number(q.value(1).toInt()); break;
                }
                typeAndSize(type, q.value(3).toInt(), c);
                // The flag is NULL for columns that allow nulls, which toInt() turns into 0.
                c.notNull = q.value(4).toInt() != 0;
                cols.push_back(c);
            }
        }
    } else if (kind == 1 || kind == 3 || (kind >= 4 && kind <= 7)) {
        QString sql = QStringLiteral(
            "SELECT COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, IS_NULLABLE FROM INFORMATION_SCHEMA.COLUMNS "
            "WHERE TABLE_NAME = ? AND ");
        // Limits the search to the current database or schema; a table of the same name elsewhere
        // would otherwise add its columns to the list.
        sql += kind == 1 ? QStringLiteral("TABLE_SCHEMA = DATABASE()")
                         : kind == 3 ? QStringLiteral("TABLE_SCHEMA = current_schema()")
                                     : QStringLiteral("TABLE_CATALOG = DB_NAME()");
        sql += QStringLiteral(" ORDER BY ORDINAL_POSITION");
        // The server folds the bound name itself. The replacement looks for the exact text used
        // above, so the two must be changed together.
        if (kind == 3) sql.replace(QLatin1String("TABLE_NAME = ?"), QLatin1String("TABLE_NAME = lower(?)"));
        q.prepare(sql);
        q.bindValue(0, table);
        if (q.exec()) {
            while (q.next()) {
                TColumnInfo c;
                c.name = q.value(0).toString();
                typeAndSize(q.value(1).toString(), q.value(2).toInt(), c);
                c.notNull = q.value(3).toString().compare(QLatin1String("NO"), Qt::CaseInsensitive) == 0;
                cols.push_back(c);
            }
        }
    }
    if (cols.isEmpty()) {
        static const QVector<TColumnInfo> none;
        return none;  // a table made later must not be hidden by a cached miss
    }
    return *columnInfoCache_.insert(key, cols);
}

// ---- the dialect rows of the kinds ---------------------------------------------

namespace {
// Dialect() uses the kind's number as the index, so the rows must stay in the order of TDBKind,
// without gaps. In the patterns %1 stands for the column or expression and %2 for the text
// compared with: Firebird's likeNoCase turns NAME and ? into "NAME COLLATE UNICODE_CI LIKE ?".
const TDBDialect kDialects[] = {
    {.kind = TDBKind::SQLite,
     .name = "SQLite",
     .codepage = "UTF-8",
     .identQuote = "`",
     .limitClause = true,
     .foreignKeys = false,
     .indexes = true,
     .ilike = false,
     .sortNoCase = " %1 COLLATE NOCASE",
     .noTableFrom = "",
     .likeNoCase = "%1 LIKE %2",
     .keywordColumns = 0,
     .textValue = "%1"},
    {.kind = TDBKind::MySQL,
     .name = "MySQL",
     .codepage = "utf8",
     .identQuote = "`",
     .limitClause = true,
     .foreignKeys = true,
     .indexes = true,
     .ilike = false,
     .sortNoCase = " %1",
     .noTableFrom = "",
     .likeNoCase = "%1 LIKE %2",
     .keywordColumns = 0,
     .textValue = "%1"},
    // A back-quote is no quote on Firebird; its LIKE heeds case, and UPPER
    // folds no umlauts there.
    {.kind = TDBKind::Firebird,
     .name = "Firebird",
     .codepage = "UTF8",
     .identQuote = "\"",
     .limitClause = false,
     .foreignKeys = false,
     .indexes = false,
     .ilike = false,
     .sortNoCase = " %1",
     .noTableFrom = " FROM RDB$DATABASE",
     .likeNoCase = "%1 COLLATE UNICODE_CI LIKE %2",
     .keywordColumns = 2,
     .textValue = "CAST(%1 AS VARCHAR(255))"},
    {.kind = TDBKind::PostgreSQL,
     .name = "PostgreSQL",
     .codepage = "UTF8",
     .identQuote = "\"",
     .limitClause = true,
     .foreignKeys = true,
     .indexes = true,
     .ilike = true,
     .sortNoCase = " UPPER(%1)",
     .noTableFrom = "",
     .likeNoCase = "%1 ILIKE %2",
     .keywordColumns = 0,
     .textValue = "%1"},
    {.kind = TDBKind::MsSQL,
     .name = "MsSQL",
     .codepage = "UTF-8",
     .identQuote = "\"",
     .limitClause = false,
     .foreignKeys = true,
     .indexes = true,
     .ilike = false,
     .sortNoCase = " %1",
     .noTableFrom = "",
     .likeNoCase = "%1 LIKE %2",
     .keywordColumns = 1,
     .textValue = "%1"},
    {.kind = TDBKind::FreeTDSMsSQL,
     .name = "FreeTDS MsSQL",
     .codepage = "UTF-8",
     .identQuote = "\"",
     .limitClause = false,
     .foreignKeys = true,
     .indexes = true,
     .ilike = false,
     .sortNoCase = " %1",
     .noTableFrom = "",
     .likeNoCase = "%1 LIKE %2",
     .keywordColumns = 1,
     .textValue = "%1"},
    {.kind = TDBKind::Sybase,
     .name = "Sybase",
     .codepage = "UTF-8",
     .identQuote = "\"",
     .limitClause = false,
     .foreignKeys = true,
     .indexes = true,
     .ilike = false,
     .sortNoCase = " %1",
     .noTableFrom = "",
     .likeNoCase = "%1 LIKE %2",
     .keywordColumns = 1,
     .textValue = "%1"},
    {.kind = TDBKind::SybaseMsSQL,
     .name = "Sybase MsSQL",
     .codepage = "UTF-8",
     .identQuote = "\"",
     .limitClause = false,
     .foreignKeys = true,
     .indexes = true,
     .ilike = false,
     .sortNoCase = " %1",
     .noTableFrom = "",
     .likeNoCase = "%1 LIKE %2",
     .keywordColumns = 1,
     .textValue = "%1"},
};
// Used while no kind is set. Apart from the empty name and codepage and the plain sort pattern,
// its values equal those of the SQLite row.
const TDBDialect kNoKind = {.kind = TDBKind::None,
                            .name = "",
                            .codepage = "",
                            .identQuote = "`",
                            .limitClause = true,
                            .foreignKeys = false,
                            .indexes = true,
                            .ilike = false,
                            .sortNoCase = " %1",
                            .noTableFrom = "",
                            .likeNoCase = "%1 LIKE %2",
                            .keywordColumns = 0,
                            .textValue = "%1"};
}  // namespace

const TDBDialect& Dialect(TDBKind kind)
{
    if (kind == TDBKind::None) return kNoKind;
    // No range check is made: the kind must be None, handled above, or one that has a row.
    return kDialects[int(kind)];
}

// Gives the table for walking through; the row for None is not part of it.
const TDBDialect* DialectRows(int& count)
{
    count = int(std::size(kDialects));
    return kDialects;
}

#pragma once
// A database connection: protocol, server, credentials, properties and
// transactions, over one Qt Sql connection of its own.
#include "platform/core/Exceptions.h"
#include "platform/core/StringList.h"
#include "platform/db/DatabaseKind.h"

#include <QSqlDatabase>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

// Database kind by protocol: 0 SQLite, 1 MySQL/MariaDB, 2 Firebird,
// 3 PostgreSQL, 4-7 MS SQL/Sybase, -1 unknown. The one place that maps them.
int ProtocolKind(const QString& protocol);
// The Qt driver for a protocol ("QSQLITE", "QMYSQL", "QPSQL", "QODBC"), empty when none.
QString ProtocolDriver(const QString& protocol);
// The protocol has a driver and this installation has it.
bool ProtocolDriverAvailable(const QString& protocol);
// The URI that opens an SQLite file without ever creating it (QSQLITE_OPEN_URI).
QString SQLiteOpenUri(const QString& path, bool readOnly = false);

// A column as the table declares it.
struct TColumnInfo {
    QString name;      // as the server spells it
    QString typeName;  // declared type, upper case, without size
    int size = 0;      // characters for text columns, 0 when unbounded
    bool notNull = false;
};

// Column names as the program's schema spells them ("Bezeichnung"), for the
// kinds that report unquoted names folded to one case (Firebird: "BEZEICHNUNG").
// The schema layer gives them once; the datasets read them.
void SetKnownColumnNames(const QString& table, const QStringList& columns);
// The schema's spelling of a column of the table (any table when table is
// empty), compared without case; empty when the schema has no such column.
QString KnownColumnName(const QString& table, const QString& column);

// Called while a statement on an SQLite file waits for another connection's
// write lock (up to the busy timeout): first with 0, then about every 10 ms
// with the milliseconds waited so far, on the thread that waits.
void SetLockWaitHook(std::function<void(int waitedMs)> hook);

// A prepared statement kept by its connection for the next open of the same
// SQL text; the dataset kind that made it knows what it holds.
struct TKeptStatement {
    virtual ~TKeptStatement() = default;
};

class TZConnection {
public:
    explicit TZConnection(const QString& name = {});
    ~TZConnection();
    TZConnection(const TZConnection&) = delete;
    TZConnection& operator=(const TZConnection&) = delete;

    QString Name;
    QString Protocol;
    QString HostName;
    int Port = 0;
    QString Database;
    QString User;
    QString Password;
    QString ClientCodepage;
    TStringList Properties;  // name=value lines handed to the driver where it knows them
    bool LoginPrompt = false;

    // The kind of database: the one its protocol text declared (DeclareKind),
    // else the protocol's. Code asks the connection it works on, never a global.
    TDBKind DatabaseKind() const
    {
        return declaredKind_ != TDBKind::None ? declaredKind_ : DBKindFromNumber(ProtocolKind(Protocol));
    }
    // The kind's stored number (0 SQLite ... 7, -1 none), as the statement builders take it.
    int Kind() const { return int(DatabaseKind()); }
    const TDBDialect& SqlDialect() const { return Dialect(DatabaseKind()); }
    // A protocol text that names its kind ("protocol;kind;quote") declares it
    // here with its identifier quote; None goes back to the protocol's kind,
    // an empty quote to the dialect's.
    void DeclareKind(TDBKind kind, const QString& identQuote = {})
    {
        declaredKind_ = kind;
        identQuote_ = identQuote;
    }
    // The identifier quote of the general query code ("`", or a double quote
    // where the kind or the protocol text wants one).
    QString IdentQuote() const
    {
        return identQuote_.isEmpty() ? QString::fromLatin1(SqlDialect().identQuote) : identQuote_;
    }

    void Connect();
    void Disconnect();
    bool Connected() const;
    void SetConnected(bool on) { on ? Connect() : Disconnect(); }
    // Raises EDatabaseError with the server's text when the connection is gone.
    void CheckConnected() const;

    // Transactions nest by count: only the outermost commit or rollback acts.
    // One that only reads says so: on SQLite it then takes no write lock.
    void StartTransaction(bool willWrite = true);
    void Commit();
    void Rollback();
    bool InTransaction() const { return txDepth_ > 0; }
    // Work for after the outermost commit of the running transaction (at once
    // outside one); a rollback drops it. One entry per key and transaction.
    void AfterCommit(const QString& key, std::function<void()> work);
    // Asked when a COMMIT got no answer (the connection broke under it): on
    // this connection once it answers again, whether the transaction was
    // stored. The first of a transaction counts; it goes with the transaction.
    void OnCommitUnanswered(std::function<bool(TZConnection&)> stored);
    // Runs once, after the next successful Connect().
    void WhenConnected(std::function<void(TZConnection&)> work) { whenConnected_.push_back(std::move(work)); }

    // Runs one statement that returns no rows, with positional values.
    void ExecuteDirect(const QString& sql, const QVariantList& values = {});

    // Rows a dataset holds back to write them in one statement (see
    // TZAbstractQuery::DeferInserts): every other statement on the connection,
    // and a commit, writes them first; a rollback or disconnect drops them.
    void SetPendingWrites(std::function<void()> write, std::function<void()> drop = {})
    {
        pendingWrites_ = std::move(write);
        dropPending_ = std::move(drop);
    }
    void WritePending()
    {
        if (!pendingWrites_) return;
        auto write = std::move(pendingWrites_);
        SetPendingWrites({});
        write();
    }
    void DropPending()
    {
        auto drop = std::move(dropPending_);
        SetPendingWrites({});
        if (drop) drop();
    }

    // While set, every dataset and statement on this connection refuses to write.
    bool ReadOnly = false;
    // SQLite: whether Connect may make the file when it is missing. A database the
    // user named is opened without create, so a moved file is never replaced by an
    // empty one behind the user's back.
    bool CreateMissingFile = true;
    // SQLite: switches the connection's own refusal of writing statements on or
    // off. It only restricts, so it passes in read-only mode as well.
    void SetQueryOnly(bool on);

    QString ServerVersion() const;
    // For running a statement: an SQLite transaction takes its write lock here.
    QSqlDatabase& Handle()
    {
        BeginPending();
        return db_;
    }
    const QString& QtName() const { return qtName_; }
    QStringList Tables() const;
    // Column names of a table as the server reports them (cached per table).
    QStringList TableColumns(const QString& table);
    // Declared columns of a table, cached until the next schema change.
    const QVector<TColumnInfo>& TableColumnInfo(const QString& table);
    void ClearColumnCache()
    {
        columnCache_.clear();
        columnInfoCache_.clear();
        kept_.clear();  // their columns may have changed with the schema
        ++generation_;
    }
    // Prepared statements by SQL text: taken for an open, given back after it
    // with the generation of the take; a reconnect or schema change since
    // lets the statement go.
    std::unique_ptr<TKeptStatement> TakeStatement(const QString& sql);
    void KeepStatement(const QString& sql, std::unique_ptr<TKeptStatement> statement, quint64 generation);
    quint64 Generation() const { return generation_; }
    // Lists with parameters whose statement was read beyond its first block
    // on this connection open whole next time (see TZAbstractQuery::InternalOpen).
    bool ReadPastFirstBlock(const QString& sql) const { return readPastFirstBlock_.contains(sql); }
    void NoteReadPastFirstBlock(const QString& sql)
    {
        if (readPastFirstBlock_.size() >= 256) readPastFirstBlock_.clear();  // a hint, kept small
        readPastFirstBlock_.insert(sql);
    }
    // Expires with the connection object: holders of a statement check it first.
    std::weak_ptr<void> Alive() const { return alive_; }
    // Quotes an identifier for this connection's kind (checked: letters, digits, '_' and blanks).
    QString QuoteIdentifier(const QString& name) const;

    std::function<void(TZConnection*)> BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;
    // Asks for credentials when LoginPrompt is set; may change user and password.
    std::function<void(TZConnection*, QString& user, QString& password)> OnLogin;

private:
    void BeginPending();

    TDBKind declaredKind_ = TDBKind::None;
    QString identQuote_;
    QString qtName_;
    QSqlDatabase db_;
    int txDepth_ = 0;
    bool beginPending_ = false;
    QHash<QString, QStringList> columnCache_;
    QHash<QString, QVector<TColumnInfo>> columnInfoCache_;
    std::vector<std::pair<QString, std::unique_ptr<TKeptStatement>>> kept_;  // oldest first
    QSet<QString> readPastFirstBlock_;
    quint64 generation_ = 0;
    std::shared_ptr<void> alive_ = std::make_shared<int>(0);
    std::function<void()> pendingWrites_, dropPending_;
    std::vector<std::pair<QString, std::function<void()>>> afterCommit_;
    std::function<bool(TZConnection&)> commitProbe_;
    std::vector<std::function<void(TZConnection&)>> whenConnected_;
    int busyTimeoutMs_ = 5000;
    qint64 busySince_ = 0;
    static int BusyWait(void* connection, int count);
    void EndTransactionWork() {
        afterCommit_.clear();
        commitProbe_ = nullptr;
    }
};

// A COMMIT failed and its transaction may or may not be stored; Stored()
// tells on the connection once it answers again (may raise while it does not).
class ECommitUnanswered : public EDatabaseError {
public:
    ECommitUnanswered(const QString& message, TZConnection* connection, std::function<bool(TZConnection&)> stored)
        : EDatabaseError(message, QStringLiteral("COMMIT")), connection_(connection), stored_(std::move(stored)) {}
    TZConnection* Connection() const { return connection_; }
    bool Stored() const { return stored_(*connection_); }
    const std::function<bool(TZConnection&)>& Probe() const { return stored_; }

private:
    TZConnection* connection_;
    std::function<bool(TZConnection&)> stored_;
};

// Commits on Commit(), rolls back when left without it (an exception passing).
class TTransactionGuard {
public:
    explicit TTransactionGuard(TZConnection* c) : c_(c) { c_->StartTransaction(); }
    explicit TTransactionGuard(TZConnection& c) : TTransactionGuard(&c) {}
    ~TTransactionGuard();
    void Commit();
    TTransactionGuard(const TTransactionGuard&) = delete;
    TTransactionGuard& operator=(const TTransactionGuard&) = delete;

private:
    TZConnection* c_;
    bool done_ = false;
};

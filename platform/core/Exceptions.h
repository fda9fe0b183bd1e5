#pragma once
// Exception classes of the program. Errors travel as exceptions and are caught
// at handler boundaries; EAbort is the silent abort that no one reports.
#include <QString>
#include <stdexcept>

class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const { return message_; }

private:
    QString message_;
};

// Refuses an operation without any message: datasets keep their state.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

// Raised by the dataset layer; carries the server's own text where there is one.
class EDatabaseError : public Exception {
public:
    explicit EDatabaseError(const QString& message, const QString& sql = {})
        : Exception(message), sql_(sql) {}
    const QString& Sql() const { return sql_; }

private:
    QString sql_;
};

// Raised when a row to be saved was changed by someone else since it was read
// (its stored change time differs); nothing was written.
class ERowChangedError : public EDatabaseError {
public:
    ERowChangedError(const QString& message, const QString& sql, const QString& table, qint64 key)
        : EDatabaseError(message, sql), table_(table), key_(key) {}
    const QString& Table() const { return table_; }
    qint64 Key() const { return key_; }

private:
    QString table_;
    qint64 key_ = 0;
};

// Raised when read-only mode refuses a write.
class EReadOnlyError : public EDatabaseError {
public:
    explicit EReadOnlyError(const QString& message) : EDatabaseError(message) {}
};

// Throws the silent abort.
[[noreturn]] inline void Abort() { throw EAbort(); }

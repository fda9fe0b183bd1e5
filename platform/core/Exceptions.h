#pragma once
// Exception classes of the program. Errors travel as exceptions and are caught
// at handler boundaries; EAbort is the silent abort that no one reports.
#include <QString>
#include <QStringList>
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

// Raised when a field the user changed was changed by someone else since the
// row was read; nothing was written.
class ERowChangedError : public EDatabaseError {
public:
    ERowChangedError(const QString& message, const QString& sql, const QString& table, qint64 key,
                     const QString& recordName = {}, const QStringList& fields = {})
        : EDatabaseError(message, sql), table_(table), key_(key), recordName_(recordName), fields_(fields) {}
    const QString& Table() const { return table_; }
    qint64 Key() const { return key_; }
    // The record's name as the user saw it (empty when it has none).
    const QString& RecordName() const { return recordName_; }
    // The labels of the fields both changed.
    const QStringList& Fields() const { return fields_; }

private:
    QString table_;
    qint64 key_ = 0;
    QString recordName_;
    QStringList fields_;
};

// Raised when read-only mode refuses a write.
class EReadOnlyError : public EDatabaseError {
public:
    explicit EReadOnlyError(const QString& message) : EDatabaseError(message) {}
};

// Throws the silent abort.
[[noreturn]] inline void Abort() { throw EAbort(); }

#pragma once
// Named statement parameters. A name may occur several times in one statement;
// every occurrence is bound to the same value.
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

class TParam {
public:
    explicit TParam(const QString& name) : name_(name) {}
    const QString& Name() const { return name_; }
    QVariant Value() const { return value_; }
    void SetValue(const QVariant& v) { value_ = v; bound_ = true; }
    bool IsNull() const { return !value_.isValid() || value_.isNull(); }
    void Clear() { value_ = QVariant(); bound_ = true; }
    bool Bound() const { return bound_; }
    QString AsString() const { return value_.toString(); }
    int AsInteger() const { return value_.toInt(); }
    double AsFloat() const { return value_.toDouble(); }
    void SetAsString(const QString& v) { SetValue(v); }
    void SetAsInteger(qint64 v) { SetValue(v); }
    void SetAsFloat(double v) { SetValue(v); }
    void SetAsBoolean(bool v) { SetValue(v ? 1 : 0); }
    void SetAsDateTime(const QDateTime& v) { SetValue(v); }
    void SetAsBytes(const QByteArray& v) { SetValue(v); }
    bool Secret = false;  // value never shown to the SQL monitor

private:
    QString name_;
    QVariant value_;
    bool bound_ = false;
};

class TParams {
public:
    int Count() const { return int(items_.size()); }
    TParam* operator[](int i) const { return items_.at(i).get(); }
    TParam* Items(int i) const { return items_.at(i).get(); }
    TParam* FindParam(const QString& name) const;  // case-insensitive, nullptr when missing
    TParam* ParamByName(const QString& name) const;  // raises EDatabaseError when missing
    TParam* Add(const QString& name);
    void Clear() { items_.clear(); }
    // Keeps values of names that stay when a statement changes.
    void Rebuild(const QStringList& names);

private:
    QVector<std::shared_ptr<TParam>> items_;
};

// Rewrites ":Name" parameters to positional "?" markers, skipping quoted texts,
// comments and "::" casts with the quoting rules of the database kind (see
// TokenizeSql; -1 for the rules common to all). Names receives one entry per occurrence.
QString ParseSqlParams(const QString& sql, QStringList* names, int kind = -1);
// The same scan with the text put in place of each occurrence chosen by the caller.
QString ParseSqlParams(const QString& sql, QStringList* names,
                       const std::function<QString(int occurrence, const QString& name)>& replacement, int kind = -1);

#pragma once
// A column of a dataset: type, size, flags, display properties and the value of
// the current row. NULL is kept apart from 0 and "" (an invalid QVariant).
#include "platform/core/Color.h"
#include "platform/core/Exceptions.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

class TDataSet;
class TField;

// A typed text the field cannot hold (no number, no valid date): told in
// German with the field's label and the text; nothing is stored.
class EFieldValueError : public Exception {
public:
    EFieldValueError(const QString& text, TField* field) : Exception(text), field_(field) {}
    TField* Field() const { return field_; }

private:
    TField* field_;
};

enum class TFieldType {
    ftUnknown, ftString, ftWideString, ftFixedChar, ftMemo, ftWideMemo,
    ftSmallint, ftInteger, ftLargeint, ftAutoInc, ftBoolean,
    ftFloat, ftCurrency, ftBCD, ftDate, ftTime, ftDateTime, ftBlob
};

enum class TFieldKind { fkData, fkCalculated, fkLookup };

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// Day count since 1899-12-30, the float form of a date-time used by stored stamps.
double DateTimeToFloat(const QDateTime& dt);
QDateTime FloatToDateTime(double days);

class TField {
public:
    TField(TDataSet* dataset, const QString& name, TFieldType type, int size = 0,
           TFieldKind kind = TFieldKind::fkData);

    TDataSet* DataSet() const { return dataset_; }
    const QString& FieldName() const { return name_; }
    TFieldType DataType() const { return type_; }
    TFieldKind FieldKind() const { return kind_; }
    bool Calculated() const { return kind_ == TFieldKind::fkCalculated; }
    int Size() const { return size_; }  // characters, for text fields
    void SetSize(int size) { size_ = size; }

    bool IsStringType() const;  // ftString, ftWideString, ftFixedChar
    bool IsMemoType() const;    // ftMemo, ftWideMemo
    bool IsNumeric() const;
    bool IsDateTimeType() const;

    // Value of the current row (the edit buffer while editing).
    QVariant Value() const;
    void SetValue(const QVariant& v);
    QVariant OldValue() const;  // the stored value before the current edit
    QVariant NewValue() const { return Value(); }
    bool IsNull() const;
    void Clear() { SetValue(QVariant()); }

    QString AsString() const;
    qint64 AsLargeInt() const;
    int AsInteger() const;
    double AsFloat() const;
    bool AsBoolean() const;
    QDateTime AsDateTime() const;
    QByteArray AsBytes() const;
    void SetAsString(const QString& v);
    void SetAsInteger(qint64 v);
    void SetAsFloat(double v);
    void SetAsBoolean(bool v);
    void SetAsDateTime(const QDateTime& v);
    void SetAsBytes(const QByteArray& v);

    // Display: OnGetText when assigned, else DisplayFormat / the plain text.
    QString DisplayText() const;
    QString Text() const;  // the edit text (EditFormat)
    void SetText(const QString& text);  // OnSetText when assigned, else AsString

    QString DisplayLabel() const { return displayLabel_.isEmpty() ? name_ : displayLabel_; }
    void SetDisplayLabel(const QString& s) { displayLabel_ = s; }
    int DisplayWidth() const;
    void SetDisplayWidth(int w) { displayWidth_ = w; }
    QString DisplayFormat;
    QString EditFormat;
    TAlignment Alignment() const;
    void SetAlignment(TAlignment a) { alignment_ = a; alignmentSet_ = true; }

    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v) { readOnly_ = v; }
    bool Required() const { return required_; }
    void SetRequired(bool v) { required_ = v; }
    // Secret values (passwords, keys) never reach the SQL monitor or exports.
    bool Secret() const { return secret_; }
    void SetSecret(bool v) { secret_ = v; }

    int Index() const;  // position among the dataset's fields
    void SetIndex(int i);  // reorders the fields
    int FieldNo() const { return fieldNo_; }  // position in the record buffer

    int Tag = 0;

    // Handlers, each a single assignable function.
    std::function<void(TField*, QString& text, bool displayText)> OnGetText;
    std::function<void(TField*, const QString& text)> OnSetText;
    std::function<void(TField*)> OnChange;
    std::function<void(TField*)> OnValidate;

private:
    friend class TDataSet;
    TDataSet* dataset_;
    QString name_;
    TFieldType type_;
    int size_;
    TFieldKind kind_;
    int fieldNo_ = -1;
    QString displayLabel_;
    int displayWidth_ = 0;
    TAlignment alignment_ = TAlignment::taLeftJustify;
    bool alignmentSet_ = false;
    bool visible_ = true;
    bool readOnly_ = false;
    bool required_ = false;
    bool secret_ = false;
};

QMetaType FieldTypeToMetaType(TFieldType t);

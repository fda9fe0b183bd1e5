/*
 * Converts the value of one dataset column between its stored form, typed values, neutral text and
 * the text shown or edited on screen. A field holds no value itself: reads and writes go through
 * its dataset. Several readers first ask the dataset for a row buffer and take the value straight
 * from it with RowCodec; without a buffer, or when the codec cannot give the wanted type, they go
 * through the QVariant of Value(). The setters all end in SetValue, and SetText parses typed text
 * before it reaches one of them. Date-times also have a float form, counted in days from a fixed
 * day zero.
 */
#include "platform/db/Field.h"
#include "platform/core/ProgramLocale.h"

#include "platform/core/Exceptions.h"
#include "platform/db/DataSet.h"
#include "platform/db/DateFormat.h"
#include "platform/db/RowStore.h"

#include <cmath>

#include <QLocale>
#include <QTimeZone>

namespace {
// Day zero of the float form; both conversions below count from it, so they stay inverse to each
// other.
const QDateTime& Epoch()
{
    static const QDateTime e(QDate(1899, 12, 30), QTime(0, 0), Qt::LocalTime);
    return e;
}
}  // namespace

// Before day zero the time of day is subtracted, so the fraction always points away from zero:
// 1899-12-29 06:00 is day -1 with fraction 0.25 and gives -1.25. An invalid date-time gives 0, the
// same number as day zero at midnight.
double DateTimeToFloat(const QDateTime& dt)
{
    if (!dt.isValid()) return 0;
    // Whole days by calendar (no DST drift), the time of day as the fraction.
    const qint64 days = Epoch().date().daysTo(dt.date());
    const double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
    return days >= 0 ? days + frac : days - frac;
}

// Undoes DateTimeToFloat: the whole part is cut towards zero and the fraction is read without its
// sign, so -1.25 becomes day -1 and 06:00. The time is rounded to the nearest millisecond.
QDateTime FloatToDateTime(double value)
{
    const double whole = value >= 0 ? std::floor(value) : std::ceil(value);
    const double frac = std::fabs(value - whole);
    const QDate d = Epoch().date().addDays(qint64(whole));
    qint64 ms = qint64(frac * 86400000.0 + 0.5);
    // A fraction just below 1 can round up to a full day, which QTime cannot hold; it stays at
    // 23:59:59.999 of the same day.
    if (ms >= 86400000) ms = 86399999;
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::LocalTime);
}

// Maps a field type to the type its values have in a QVariant. All whole numbers share qlonglong
// and all fractions double, so size and precision of the column are not kept here; texts, memos
// and unknown types become QString.
QMetaType FieldTypeToMetaType(TFieldType t)
{
    switch (t) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftAutoInc: return QMetaType::fromType<qlonglong>();
    case TFieldType::ftBoolean: return QMetaType::fromType<bool>();
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD: return QMetaType::fromType<double>();
    case TFieldType::ftDate: return QMetaType::fromType<QDate>();
    case TFieldType::ftTime: return QMetaType::fromType<QTime>();
    case TFieldType::ftDateTime: return QMetaType::fromType<QDateTime>();
    case TFieldType::ftBlob: return QMetaType::fromType<QByteArray>();
    default: return QMetaType::fromType<QString>();
    }
}

TField::TField(TDataSet* dataset, const QString& name, TFieldType type, int size, TFieldKind kind)
    : dataset_(dataset), name_(name), type_(type), size_(size), kind_(kind)
{
}

bool TField::IsStringType() const
{
    return type_ == TFieldType::ftString || type_ == TFieldType::ftWideString || type_ == TFieldType::ftFixedChar;
}

bool TField::IsMemoType() const { return type_ == TFieldType::ftMemo || type_ == TFieldType::ftWideMemo; }

bool TField::IsNumeric() const
{
    switch (type_) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftAutoInc:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD: return true;
    default: return false;
    }
}

bool TField::IsDateTimeType() const
{
    return type_ == TFieldType::ftDate || type_ == TFieldType::ftTime || type_ == TFieldType::ftDateTime;
}

QVariant TField::Value() const { return dataset_->FieldValue(this); }
QVariant TField::OldValue() const { return dataset_->FieldOldValue(this); }

// With a row buffer the null mark is read from the row and nothing is decoded; otherwise an
// invalid or null QVariant counts as NULL.
bool TField::IsNull() const
{
    if (const uint8_t* row = dataset_->FieldBuffer(this)) return RowCodec::IsNullAt(row, fieldNo_);
    const QVariant v = Value();
    return !v.isValid() || v.isNull();
}

void TField::SetValue(const QVariant& v) { dataset_->SetFieldValue(this, v); }

// Walks the format letter by letter; afterHour remembers that an "h" came last, and only colons
// and further "m" letters keep it. So "dd.mm.yyyy hh:mm" becomes "dd.MM.yyyy hh:mm", while the
// "mm" in "hh mm" is a month, because the blank ends the hour. Text in single quotes is copied as
// it stands.
QString DateFormatToQt(const QString& format)
{
    QString out;
    bool afterHour = false;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
            continue;
        }
        if (quoted) {
            out += c;
            continue;
        }
        switch (c.toLower().unicode()) {
        // The continue skips the reset below, so that the second "m" of "hh:mm" is still a minute.
        case 'm': out += afterHour ? QLatin1Char('m') : QLatin1Char('M'); continue;
        case 'n': out += QLatin1Char('m'); break;
        case 'h': out += QLatin1Char('h'); afterHour = true; continue;
        case 'y': case 'd': case 's': case 'z': out += c.toLower(); break;
        default:
            if (c == QLatin1Char(':')) {
                out += c;
                continue;
            }
            // Qt would read some letters as format codes, so a literal one is put in quotes: "T"
            // becomes "'T'".
            if (c.isLetter()) out += QLatin1Char('\'') + QString(c) + QLatin1Char('\'');
            else out += c;
        }
        afterHour = false;
    }
    return out;
}

// The neutral text of the value, empty for NULL. Texts, memos and whole numbers come straight from
// the row buffer where possible; types whose text needs a form of its own go through the QVariant
// below.
QString TField::AsString() const
{
    if (const uint8_t* row = dataset_->FieldBuffer(this)) {
        switch (type_) {
        case TFieldType::ftDateTime:
        case TFieldType::ftDate:
        case TFieldType::ftTime:
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
        case TFieldType::ftBCD:
        case TFieldType::ftBoolean:
        case TFieldType::ftBlob: break;
        default: {
            // Text straight from its UTF-8, a whole number from its digits.
            QString text;
            if (RowCodec::TextAt(row, fieldNo_, text)) return text;
            qint64 n;
            if (RowCodec::Int64At(row, fieldNo_, n)) return QString::number(n);
            if (RowCodec::IsNullAt(row, fieldNo_)) return QString();
        }
        }
    }
    const QVariant v = Value();
    if (!v.isValid() || v.isNull()) return QString();
    switch (type_) {
    case TFieldType::ftDateTime: return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    case TFieldType::ftDate: return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case TFieldType::ftTime: return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    // Fifteen significant digits hide the rounding noise of a double: 0.1 + 0.2 reads "0.3", not
    // "0.30000000000000004".
    case TFieldType::ftBCD: return QString::number(v.toDouble(), 'g', 15);
    case TFieldType::ftBoolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TFieldType::ftBlob: return QString::fromUtf8(v.toByteArray());
    default: return v.toString();
    }
}

// Fractions are rounded, halves away from zero: 2.5 gives 3 and -2.5 gives -3. NULL gives 0, so a
// caller that must tell the two apart asks IsNull first. Text that is no number throws, and here
// that includes empty text, unlike in AsFloat.
qint64 TField::AsLargeInt() const
{
    if (const uint8_t* row = dataset_->FieldBuffer(this)) {
        qint64 n;
        if (RowCodec::Int64At(row, fieldNo_, n)) return n;
        double d;
        if (RowCodec::DoubleAt(row, fieldNo_, d)) return qint64(std::llround(d));
        if (RowCodec::IsNullAt(row, fieldNo_)) return 0;
    }
    const QVariant v = Value();
    if (!v.isValid() || v.isNull()) return 0;
    if (v.typeId() == QMetaType::Double) return qint64(std::llround(v.toDouble()));
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        // Tried as a whole number first, because a double would lose digits beyond 2^53.
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (ok) return n;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok) return qint64(std::llround(d));
        throw EDatabaseError(QStringLiteral("\"%1\" is not a valid integer value for field '%2'")
                                 .arg(v.toString(), name_));
    }
    return v.toLongLong();
}

// Holds 32 bits only; larger values need AsLargeInt.
int TField::AsInteger() const { return int(AsLargeInt()); }

// NULL gives 0. A date-time held in the QVariant gives its day count from DateTimeToFloat.
double TField::AsFloat() const
{
    if (const uint8_t* row = dataset_->FieldBuffer(this)) {
        double d;
        if (RowCodec::DoubleAt(row, fieldNo_, d)) return d;
        if (RowCodec::IsNullAt(row, fieldNo_)) return 0;
    }
    const QVariant v = Value();
    if (!v.isValid() || v.isNull()) return 0;
    if (v.typeId() == QMetaType::QDateTime) return DateTimeToFloat(v.toDateTime());
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (!ok && !v.toString().trimmed().isEmpty())
            throw EDatabaseError(QStringLiteral("\"%1\" is not a valid floating point value for field '%2'")
                                     .arg(v.toString(), name_));
        return d;
    }
    return v.toDouble();
}

bool TField::AsBoolean() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull()) return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        // Text is true for "true" in any case or for a whole number other than 0: "1" and "-1" are
        // true, while "yes" and "1.5" are false, since toLongLong gives 0 for them.
        return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || (s.toLongLong() != 0);
    }
    return v.toBool();
}

// A number is taken as a day count and a plain date gets midnight. NULL gives an invalid
// QDateTime, which SetAsDateTime turns back into NULL.
QDateTime TField::AsDateTime() const
{
    // A kept row's value alone, not its whole row through the cache.
    const uint8_t* row = dataset_->FieldBuffer(this);
    const QVariant v = row ? RowCodec::DecodeAt(row, fieldNo_) : Value();
    if (!v.isValid() || v.isNull()) return QDateTime();
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return FloatToDateTime(v.toDouble());
    if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
    return v.toDateTime();
}

QByteArray TField::AsBytes() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull()) return QByteArray();
    if (v.typeId() == QMetaType::QString) return v.toString().toUtf8();
    return v.toByteArray();
}

void TField::SetAsString(const QString& v) { SetValue(v); }
void TField::SetAsInteger(qint64 v) { SetValue(QVariant::fromValue<qlonglong>(v)); }
void TField::SetAsFloat(double v) { SetValue(v); }
void TField::SetAsBoolean(bool v) { SetValue(v); }
// An invalid date-time is stored as NULL, so the result of AsDateTime can be written back
// unchanged.
void TField::SetAsDateTime(const QDateTime& v) { SetValue(v.isValid() ? QVariant(v) : QVariant()); }
void TField::SetAsBytes(const QByteArray& v) { SetValue(v); }

namespace {
// The places after the point of a "0.00###" / "#,##0.0#" format: "0" a digit
// always shown, "#" one shown only when it is not a trailing zero.
void FieldFormatDigits(const QString& format, int& minDigits, int& maxDigits)
{
    // "#,##0.0#" gives at least 1 and at most 2 places, "0.00###" gives 2 and 5. Without a point
    // both stay 0.
    const int dot = int(format.lastIndexOf(QLatin1Char('.')));
    minDigits = maxDigits = 0;
    // The test for dot keeps a format without a point from having its whole digits counted as
    // places.
    for (int i = dot + 1; dot >= 0 && i < format.size(); ++i) {
        if (format[i] == QLatin1Char('0')) ++minDigits;
        if (format[i] == QLatin1Char('0') || format[i] == QLatin1Char('#')) ++maxDigits;
    }
}

bool IsFractionType(TFieldType t)
{
    return t == TFieldType::ftFloat || t == TFieldType::ftCurrency || t == TFieldType::ftBCD;
}
}  // namespace

// The one place that decides how a value reads on screen: numbers and dates
// in the program's German form on every machine; AsString keeps the neutral
// form that files and peers read.
QString TField::DisplayText() const
{
    // The handler runs before the NULL test, so it can give a NULL value a text too. It gets the
    // neutral text to change, and true to say that the text is for display.
    if (OnGetText) {
        QString text = AsString();
        OnGetText(const_cast<TField*>(this), text, true);
        return text;
    }
    if (IsNull()) return QString();
    if (!DisplayFormat.isEmpty()) {
        if (IsDateTimeType()) return AsDateTime().toString(DateFormatToQt(DisplayFormat));
        // A number the database hands over as text (an SQLite sum) is shown as a number too.
        bool isNumber = IsNumeric();
        // The conversion is run for its flag alone: text that reads as a number sets isNumber, any
        // other text leaves it false and is shown as it stands.
        if (!isNumber && IsStringType()) AsString().trimmed().toDouble(&isNumber);
        if (isNumber) {
            int minDigits = 0, maxDigits = 0;
            FieldFormatDigits(DisplayFormat, minDigits, maxDigits);
            return GroupThousands(
                ProgramNumber(IsNumeric() ? AsFloat() : AsString().trimmed().toDouble(), minDigits, maxDigits));
        }
    }
    if (IsFractionType(type_)) return ProgramFloatText(AsFloat());
    return AsString();
}

QString TField::Text() const
{
    // As in DisplayText, but false tells the handler that the text is for editing.
    if (OnGetText) {
        QString text = AsString();
        OnGetText(const_cast<TField*>(this), text, false);
        return text;
    }
    if (IsNull()) return AsString();
    // A number without an edit format of its own edits with the places its
    // display format shows: the edit reads "2524,5" where the grid shows
    // "2.524,5" (a number the database hands over as text too).
    bool number = IsNumeric() && !IsDateTimeType();
    if (!number && EditFormat.isEmpty() && !DisplayFormat.isEmpty() && IsStringType()) AsString().trimmed().toDouble(&number);
    // A format of its own for editing always wins. The display format stands in for numbers only,
    // so a date with just a DisplayFormat edits as its neutral text, and a string field with an
    // EditFormat keeps its text.
    const QString& format = EditFormat.isEmpty() && number ? DisplayFormat : EditFormat;
    if (!format.isEmpty()) {
        if (IsDateTimeType()) return AsDateTime().toString(format);
        if (number) {
            int minDigits = 0, maxDigits = 0;
            FieldFormatDigits(format, minDigits, maxDigits);
            // Plain, without groups, so that it reads back as typed.
            return ProgramNumber(IsNumeric() ? AsFloat() : AsString().trimmed().toDouble(), minDigits, maxDigits).remove(QLatin1Char('.'));
        }
    }
    if (IsFractionType(type_)) return ProgramFloatText(AsFloat());
    return AsString();
}

// Turns typed text into a value of the field's type and throws EFieldValueError before anything is
// stored when it does not fit. An assigned OnSetText takes over completely, including the checks
// and the storing.
void TField::SetText(const QString& text)
{
    if (OnSetText) {
        OnSetText(this, text);
        return;
    }
    // Emptied input means NULL for numbers, dates and the like; strings and memos keep "" as a
    // value distinct from NULL.
    if (text.isEmpty() && !IsStringType() && !IsMemoType()) {
        Clear();
        return;
    }
    switch (type_) {
    case TFieldType::ftDateTime:
    case TFieldType::ftDate: {
        // Each form must match the whole text, so they are tried in turn: with seconds, without
        // seconds, the date alone at midnight, then ISO. "05.03.2024 14:30" fails the first and is
        // taken by the second.
        QDateTime dt = QDateTime::fromString(text, QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        if (!dt.isValid()) dt = QDateTime::fromString(text, QStringLiteral("dd.MM.yyyy hh:mm"));
        if (!dt.isValid()) dt = QDateTime(QDate::fromString(text, QStringLiteral("dd.MM.yyyy")), QTime(0, 0));
        if (!dt.isValid()) dt = QDateTime::fromString(text, Qt::ISODate);
        if (!dt.isValid())
            throw EFieldValueError(QStringLiteral("%1: „%2“ ist kein gültiges Datum (z. B. %3).")
                                       .arg(DisplayLabel(), text.trimmed(),
                                            QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))),
                                   this);
        SetAsDateTime(dt);
        return;
    }
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD: {
        double d = 0;
        // Reads the program's own number form, the one DisplayText and Text write, not the neutral
        // form of AsString.
        if (!ReadProgramNumber(text, d))
            throw EFieldValueError(QStringLiteral("%1: „%2“ ist keine Zahl.").arg(DisplayLabel(), text.trimmed()), this);
        SetAsFloat(d);
        return;
    }
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftAutoInc: {
        bool ok = false;
        const qint64 n = text.trimmed().toLongLong(&ok);
        if (!ok)
            throw EFieldValueError(QStringLiteral("%1: „%2“ ist keine ganze Zahl.").arg(DisplayLabel(), text.trimmed()), this);
        SetAsInteger(n);
        return;
    }
    case TFieldType::ftBoolean:
        // Only "true" in any case or exactly "1" stores true; every other text that is not empty
        // stores false without an error.
        SetAsBoolean(text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"));
        return;
    // Texts and memos are stored as typed; ftTime and ftBlob also come here and hand their text to
    // the dataset as a string.
    default: SetAsString(text);
    }
}

// A width set above 0 wins. Otherwise a string column takes its size in characters but at most 40,
// so a size of 255 gives 40, and 20 when the size is unknown.
int TField::DisplayWidth() const
{
    if (displayWidth_ > 0) return displayWidth_;
    if (IsStringType()) return size_ > 0 ? std::min(size_, 40) : 20;
    if (IsMemoType()) return 20;
    if (IsDateTimeType()) return 18;
    return 10;
}

TAlignment TField::Alignment() const
{
    // The flag is needed because left, the starting value of alignment_, may also have been chosen
    // on purpose for a number.
    if (alignmentSet_) return alignment_;
    return IsNumeric() ? TAlignment::taRightJustify : TAlignment::taLeftJustify;
}

void TField::SetVisible(bool v)
{
    // Only a real change tells the dataset, which spares a layout notice for each repeated call.
    if (visible_ == v) return;
    visible_ = v;
    dataset_->NotifyLayoutChange();
}

// Searches the dataset's fields on each call, so the cost grows with their number; -1 means that
// the dataset does not list this field.
int TField::Index() const
{
    for (int i = 0; i < dataset_->FieldCount(); ++i)
        if (dataset_->Fields(i) == this) return i;
    return -1;
}

void TField::SetIndex(int i) { dataset_->MoveField(this, i); }

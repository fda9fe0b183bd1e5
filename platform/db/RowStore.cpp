/*
 * Packs the values of a row into one compact byte buffer and reads them back, whole or one at a
 * time. A buffer holds the body length, the number of values, then for each value a tag byte and
 * its data, with lengths and whole numbers as varints. Encode and TRowWriter produce the same
 * layout, and readers walk it from the front, as there is no table of offsets. TRowWriter needs
 * Begin, then as many values as announced, then Finish. TRowCache keeps decoded rows by serial and
 * has to be told through Forget when a row's data changes.
 */
#include "platform/db/RowStore.h"

#include <QDataStream>
#include <QDateTime>
#include <QIODevice>
#include <cmath>
#include <cstring>
#include <vector>

namespace {
// The tag is the first byte of a stored value and settles how the rest is read. A new tag needs
// its case in DecodeValue and in SkipValue; left out there, the default branches would read it as
// length-prefixed.
enum Tag : uint8_t {
    tNull,
    tInt64,     // zig-zag varint
    tDouble,    // 8 bytes
    tWholeDouble,  // a double without fraction, as a zig-zag varint
    tString,    // varint length + UTF-8
    tFalse,
    tTrue,
    tLocalDateTime,  // zig-zag julian day + varint milliseconds of the day
    tUtcDateTime,
    tBytes,     // varint length + bytes
    tDate,      // zig-zag julian day
    tTime,      // varint milliseconds of the day
    tInt32,     // zig-zag varint
    tOther      // varint length + QDataStream of the QVariant
};

// Gives numbers near zero short varints whatever their sign: 0, -1, 1, -2 become 0, 1, 2, 3.
// Without it -1 would take ten bytes.
inline uint64_t ZigZag(int64_t v) { return (uint64_t(v) << 1) ^ uint64_t(v >> 63); }
inline int64_t UnZigZag(uint64_t v) { return int64_t(v >> 1) ^ -int64_t(v & 1); }

class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
    void Byte(uint8_t b) { out_.push_back(b); }
    // Seven bits to a byte, lowest first, with the top bit set while more follow: 300 becomes AC
    // 02.
    void Var(uint64_t v)
    {
        while (v >= 0x80) {
            out_.push_back(uint8_t(v) | 0x80);
            v >>= 7;
        }
        out_.push_back(uint8_t(v));
    }
    void Raw(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        out_.insert(out_.end(), b, b + n);
    }
    // Length and UTF-8 bytes; plain ASCII, the common case, without a temporary.
    void Text(const QString& text)
    {
        const qsizetype n = text.size();
        const char16_t* u = reinterpret_cast<const char16_t*>(text.constData());
        bool ascii = true;
        // An ASCII character is one byte in UTF-8, so the character count is also the byte count;
        // other text takes its length from the converted bytes.
        for (qsizetype i = 0; i < n && ascii; ++i) ascii = u[i] < 0x80;
        if (!ascii) {
            const QByteArray utf8 = text.toUtf8();
            Var(uint64_t(utf8.size()));
            Raw(utf8.constData(), size_t(utf8.size()));
            return;
        }
        Var(uint64_t(n));
        const size_t at = out_.size();
        out_.resize(at + size_t(n));
        for (qsizetype i = 0; i < n; ++i) out_[at + size_t(i)] = uint8_t(u[i]);
    }

private:
    std::vector<uint8_t>& out_;
};

// Moves p just past the number. The byte without the top bit is the one thing that ends it, so p
// must stand at the start of a varint.
inline uint64_t ReadVar(const uint8_t*& p)
{
    uint64_t v = 0;
    int shift = 0;
    for (;;) {
        const uint8_t b = *p++;
        v |= uint64_t(b & 0x7f) << shift;
        if (!(b & 0x80)) return v;
        shift += 7;
    }
}

void EncodeDouble(Writer& w, double d)
{
    constexpr double kExact = 9007199254740992.0;  // 2^53
    // Whole numbers below 2^53 pass through int64 exactly: 12.0 takes two bytes with its tag
    // instead of nine. Negative zero goes raw, as an integer would lose the sign; NaN and infinity
    // fail the first test and go raw too.
    if (std::fabs(d) < kExact && d == std::trunc(d) && !(d == 0 && std::signbit(d))) {
        w.Byte(tWholeDouble);
        w.Var(ZigZag(int64_t(d)));
    } else {
        w.Byte(tDouble);
        w.Raw(&d, sizeof d);
    }
}

void EncodeValue(Writer& w, const QVariant& v)
{
    // A null variant of whatever type is stored as the bare tag and comes back as an invalid
    // QVariant, without its type.
    if (!v.isValid() || v.isNull()) {
        w.Byte(tNull);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::LongLong:
        w.Byte(tInt64);
        w.Var(ZigZag(v.toLongLong()));
        return;
    case QMetaType::Int:
        w.Byte(tInt32);
        w.Var(ZigZag(v.toInt()));
        return;
    case QMetaType::Double: EncodeDouble(w, v.toDouble()); return;
    case QMetaType::QString: {
        const QString& text = *static_cast<const QString*>(v.constData());
        w.Byte(tString);
        w.Text(text);
        return;
    }
    case QMetaType::Bool: w.Byte(v.toBool() ? tTrue : tFalse); return;
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // Local time and UTC have tags of their own. An invalid value, or one with an offset or
        // time zone, goes on to Qt's serialisation below, as these tags could not hold it.
        if (dt.isValid() && (dt.timeSpec() == Qt::LocalTime || dt.timeSpec() == Qt::UTC)) {
            w.Byte(dt.timeSpec() == Qt::UTC ? tUtcDateTime : tLocalDateTime);
            w.Var(ZigZag(dt.date().toJulianDay()));
            w.Var(uint64_t(dt.time().msecsSinceStartOfDay()));
            return;
        }
        break;
    }
    case QMetaType::QByteArray: {
        const QByteArray& b = *static_cast<const QByteArray*>(v.constData());
        w.Byte(tBytes);
        w.Var(uint64_t(b.size()));
        w.Raw(b.constData(), size_t(b.size()));
        return;
    }
    case QMetaType::QDate:
        if (v.toDate().isValid()) {
            w.Byte(tDate);
            w.Var(ZigZag(v.toDate().toJulianDay()));
            return;
        }
        break;
    case QMetaType::QTime:
        if (v.toTime().isValid()) {
            w.Byte(tTime);
            w.Var(uint64_t(v.toTime().msecsSinceStartOfDay()));
            return;
        }
        break;
    default: break;
    }
    // Anything else keeps its exact type through Qt's own serialisation.
    QByteArray blob;
    {
        QDataStream s(&blob, QIODevice::WriteOnly);
        s << v;
    }
    w.Byte(tOther);
    w.Var(uint64_t(blob.size()));
    w.Raw(blob.constData(), size_t(blob.size()));
}

const QString& EmptyString()
{
    static const QString empty = QStringLiteral("");  // not null: "" stays apart from NULL
    return empty;
}

// Reverses EncodeValue and leaves p at the next value, which is what lets Decode read a row in one
// pass.
QVariant DecodeValue(const uint8_t*& p)
{
    const uint8_t tag = *p++;
    switch (tag) {
    case tNull: return QVariant();
    case tInt64: return QVariant(qlonglong(UnZigZag(ReadVar(p))));
    case tInt32: return QVariant(int(UnZigZag(ReadVar(p))));
    case tWholeDouble: return QVariant(double(UnZigZag(ReadVar(p))));
    case tDouble: {
        double d;
        // Copied because p may stand at an address not aligned for a double.
        std::memcpy(&d, p, sizeof d);
        p += sizeof d;
        return QVariant(d);
    }
    case tString: {
        const qsizetype n = qsizetype(ReadVar(p));
        const char* s = reinterpret_cast<const char*>(p);
        p += n;
        if (n == 0) return QVariant(EmptyString());
        bool ascii = true;
        for (qsizetype i = 0; i < n && ascii; ++i) ascii = uint8_t(s[i]) < 0x80;
        return QVariant(ascii ? QString::fromLatin1(s, n) : QString::fromUtf8(s, n));
    }
    case tFalse: return QVariant(false);
    case tTrue: return QVariant(true);
    case tLocalDateTime:
    case tUtcDateTime: {
        const QDate d = QDate::fromJulianDay(UnZigZag(ReadVar(p)));
        const QTime t = QTime::fromMSecsSinceStartOfDay(int(ReadVar(p)));
        return QVariant(QDateTime(d, t, tag == tUtcDateTime ? Qt::UTC : Qt::LocalTime));
    }
    case tBytes: {
        const qsizetype n = qsizetype(ReadVar(p));
        QByteArray b(reinterpret_cast<const char*>(p), n);
        p += n;
        return QVariant(b);
    }
    case tDate: return QVariant(QDate::fromJulianDay(UnZigZag(ReadVar(p))));
    case tTime: return QVariant(QTime::fromMSecsSinceStartOfDay(int(ReadVar(p))));
    default: {
        const qsizetype n = qsizetype(ReadVar(p));
        // Borrows the buffer's bytes without copying; blob and stream end with this block, while
        // the buffer is still there.
        const QByteArray blob = QByteArray::fromRawData(reinterpret_cast<const char*>(p), n);
        p += n;
        QDataStream s(blob);
        QVariant v;
        s >> v;
        return v;
    }
    }
}

// Must step over exactly as many bytes as DecodeValue reads for the same tag, or SeekValue would
// land inside a value.
void SkipValue(const uint8_t*& p)
{
    const uint8_t tag = *p++;
    switch (tag) {
    case tNull:
    case tFalse:
    case tTrue: return;
    case tInt64:
    case tInt32:
    case tWholeDouble:
    case tDate:
    case tTime: ReadVar(p); return;
    case tDouble: p += sizeof(double); return;
    case tLocalDateTime:
    case tUtcDateTime:
        ReadVar(p);
        ReadVar(p);
        return;
    default: {  // length-prefixed
        const uint64_t n = ReadVar(p);
        p += n;
        return;
    }
    }
}
}  // namespace

namespace RowCodec {

namespace {
std::unique_ptr<uint8_t[]> WithLengthPrefix(const std::vector<uint8_t>& body)
{
    // Ten bytes hold a 64-bit length at seven bits each. A body of 200 bytes gets the prefix C8 01
    // and a buffer of 202.
    uint8_t head[10];
    size_t headLen = 0;
    for (uint64_t n = body.size();; n >>= 7) {
        head[headLen++] = uint8_t(n & 0x7f) | (n >= 0x80 ? 0x80 : 0);
        if (n < 0x80) break;
    }
    auto out = std::make_unique_for_overwrite<uint8_t[]>(headLen + body.size());
    std::memcpy(out.get(), head, headLen);
    std::memcpy(out.get() + headLen, body.data(), body.size());
    return out;
}

// Past the length prefix and the value count: at the value of the index, or
// null when the row holds fewer values.
const uint8_t* SeekValue(const uint8_t* buffer, int index)
{
    if (!buffer || index < 0) return nullptr;
    const uint8_t* p = buffer;
    ReadVar(p);
    const int stored = int(ReadVar(p));
    if (index >= stored) return nullptr;
    // Each earlier value is stepped over, so a late column costs more to reach than an early one.
    for (int i = 0; i < index; ++i) SkipValue(p);
    return p;
}
}  // namespace

std::unique_ptr<uint8_t[]> Encode(const QVector<QVariant>& values)
{
    // Kept per thread so that its memory serves row after row; the returned buffer is a copy of
    // exact size.
    thread_local std::vector<uint8_t> body;
    body.clear();
    Writer w(body);
    w.Var(uint64_t(values.size()));
    for (const QVariant& v : values) EncodeValue(w, v);
    return WithLengthPrefix(body);
}

// Brings values to count entries whatever the buffer holds: missing ones become null, surplus
// stored ones stay unread. A null buffer gives a row of nulls.
void Decode(const uint8_t* buffer, QVector<QVariant>& values, int count)
{
    values.resize(count);
    if (!buffer) {
        for (QVariant& v : values) v = QVariant();
        return;
    }
    const uint8_t* p = buffer;
    ReadVar(p);  // body length
    const int stored = int(ReadVar(p));
    int i = 0;
    for (; i < count && i < stored; ++i) values[i] = DecodeValue(p);
    for (; i < count; ++i) values[i] = QVariant();
}

QVariant DecodeAt(const uint8_t* buffer, int index)
{
    const uint8_t* p = SeekValue(buffer, index);
    return p ? DecodeValue(p) : QVariant();
}

// Looks at the tag alone, without decoding; a value the row does not hold counts as null.
bool IsNullAt(const uint8_t* buffer, int index)
{
    const uint8_t* p = SeekValue(buffer, index);
    return !p || *p == tNull;
}

bool Int64At(const uint8_t* buffer, int index, qint64& out)
{
    const uint8_t* p = SeekValue(buffer, index);
    if (!p) return false;
    const uint8_t tag = *p++;
    // A number stored as a double gives false, even a whole one; DoubleAt takes both.
    if (tag != tInt64 && tag != tInt32) return false;
    out = UnZigZag(ReadVar(p));
    return true;
}

bool DoubleAt(const uint8_t* buffer, int index, double& out)
{
    const uint8_t* p = SeekValue(buffer, index);
    if (!p) return false;
    const uint8_t tag = *p++;
    switch (tag) {
    case tInt64:
    case tInt32:
    // Integers beyond 2^53 may be rounded by this conversion.
    case tWholeDouble: out = double(UnZigZag(ReadVar(p))); return true;
    case tDouble: std::memcpy(&out, p, sizeof out); return true;
    default: return false;
    }
}

// Gives false for null and for a value not stored as text, and then leaves out as it was.
bool TextAt(const uint8_t* buffer, int index, QString& out)
{
    const uint8_t* p = SeekValue(buffer, index);
    if (!p || *p != tString) return false;
    ++p;
    const qsizetype n = qsizetype(ReadVar(p));
    const char* s = reinterpret_cast<const char*>(p);
    if (n == 0) {
        out = EmptyString();
        return true;
    }
    bool ascii = true;
    for (qsizetype i = 0; i < n && ascii; ++i) ascii = uint8_t(s[i]) < 0x80;
    out = ascii ? QString::fromLatin1(s, n) : QString::fromUtf8(s, n);
    return true;
}

// Starts a new row and puts the number of values ahead of them. Exactly that many must follow
// before Finish, because the readers go by this number and not by the end of the buffer.
void TRowWriter::Begin(int count)
{
    body_.clear();
    Writer(body_).Var(uint64_t(count));
}

void TRowWriter::Null() { body_.push_back(tNull); }

void TRowWriter::Int(qint64 v)
{
    Writer w(body_);
    w.Byte(tInt64);
    w.Var(ZigZag(v));
}

void TRowWriter::Double(double d)
{
    Writer w(body_);
    EncodeDouble(w, d);
}

// The bytes are stored as given, so they must be UTF-8 already, and n counts bytes, not
// characters.
void TRowWriter::Text(const char* utf8, size_t n)
{
    Writer w(body_);
    w.Byte(tString);
    w.Var(uint64_t(n));
    w.Raw(utf8, n);
}

void TRowWriter::Bytes(const void* p, size_t n)
{
    Writer w(body_);
    w.Byte(tBytes);
    w.Var(uint64_t(n));
    w.Raw(p, n);
}

// Writes the same bytes as EncodeValue does for a local QDateTime, without the need to build one.
void TRowWriter::LocalDateTime(qint64 julianDay, int msecsOfDay)
{
    Writer w(body_);
    w.Byte(tLocalDateTime);
    w.Var(ZigZag(julianDay));
    w.Var(uint64_t(msecsOfDay));
}

void TRowWriter::Value(const QVariant& v)
{
    Writer w(body_);
    EncodeValue(w, v);
}

// Copies the body out and leaves it in place until the next Begin clears it.
std::unique_ptr<uint8_t[]> TRowWriter::Finish() { return WithLengthPrefix(body_); }

// Adds the prefix's own bytes to the body length it states, giving the size of the whole
// allocation; a null buffer counts as 0.
size_t EncodedSize(const uint8_t* buffer)
{
    if (!buffer) return 0;
    const uint8_t* p = buffer;
    const uint64_t body = ReadVar(p);
    return size_t(p - buffer) + size_t(body);
}

}  // namespace RowCodec

// A serial has one possible slot, so rows whose serials lie kSlots apart push each other out. The
// returned reference shows this row until the slot is filled anew or cleared. A hit is judged by
// serial and count alone, so changed data goes unnoticed until Forget is called.
const QVector<QVariant>& TRowCache::Get(const TStoredRow& row, int count)
{
    Slot& s = slots_[size_t(row.serial) % kSlots];
    if (s.serial != row.serial || s.values.size() != count) {
        s.serial = row.serial;
        RowCodec::Decode(row.data.get(), s.values, count);
    }
    return s.values;
}

void TRowCache::Forget(qint64 serial)
{
    Slot& s = slots_[size_t(serial) % kSlots];
    // The slot may hold another row by now, and that one stays.
    if (s.serial == serial) s.serial = -1;
}

void TRowCache::Clear()
{
    for (Slot& s : slots_) {
        // -1 marks an empty slot, so it must not be the serial of a row.
        s.serial = -1;
        s.values.clear();
    }
}

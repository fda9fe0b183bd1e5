#pragma once
// Compact storage of the rows a dataset keeps: one byte buffer per row with a
// type tag per value, integers as variable-length numbers, text as UTF-8.
// Values become QVariants only when they are read; a small cache keeps the
// rows most recently read (the rows on screen) decoded.
#include <QVariant>
#include <QVector>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace RowCodec {
// Encodes the values into one buffer (length prefix included).
std::unique_ptr<uint8_t[]> Encode(const QVector<QVariant>& values);
// All values of a buffer, in order; missing trailing values stay NULL.
void Decode(const uint8_t* buffer, QVector<QVariant>& values, int count);
// One value, skipping the ones before it.
QVariant DecodeAt(const uint8_t* buffer, int index);
// Bytes the buffer takes, length prefix included.
size_t EncodedSize(const uint8_t* buffer);

// Typed reads of one value straight from the buffer, without a QVariant.
bool IsNullAt(const uint8_t* buffer, int index);
// False when the value is not stored as a number (the caller converts).
bool Int64At(const uint8_t* buffer, int index, qint64& out);
bool DoubleAt(const uint8_t* buffer, int index, double& out);
// False when the value is not stored as text.
bool TextAt(const uint8_t* buffer, int index, QString& out);

// Builds a row buffer value by value, for kinds that read their rows without
// QVariants. Values left out at the end read as NULL.
class TRowWriter {
public:
    void Begin(int count);
    void Null();
    void Int(qint64 v);
    void Double(double d);
    void Text(const char* utf8, size_t n);
    void Bytes(const void* p, size_t n);
    void LocalDateTime(qint64 julianDay, int msecsOfDay);
    void Value(const QVariant& v);
    std::unique_ptr<uint8_t[]> Finish();

private:
    std::vector<uint8_t> body_;
};
}  // namespace RowCodec

// One kept row: its bookmark serial and its encoded values.
struct TStoredRow {
    qint64 serial = 0;
    std::unique_ptr<uint8_t[]> data;
};

// Decoded rows by serial, direct-mapped: a grid page or a walk reads each row
// once from the buffer however many of its fields are shown.
class TRowCache {
public:
    const QVector<QVariant>& Get(const TStoredRow& row, int count);
    void Forget(qint64 serial);
    void Clear();

private:
    struct Slot {
        qint64 serial = -1;
        QVector<QVariant> values;
    };
    static constexpr int kSlots = 256;
    std::array<Slot, kSlots> slots_;
};

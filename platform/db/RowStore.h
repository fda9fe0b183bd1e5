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

namespace RowCodec {
// Encodes the values into one buffer (length prefix included).
std::unique_ptr<uint8_t[]> Encode(const QVector<QVariant>& values);
// All values of a buffer, in order; missing trailing values stay NULL.
void Decode(const uint8_t* buffer, QVector<QVariant>& values, int count);
// One value, skipping the ones before it.
QVariant DecodeAt(const uint8_t* buffer, int index);
// Bytes the buffer takes, length prefix included.
size_t EncodedSize(const uint8_t* buffer);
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

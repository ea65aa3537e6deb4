#pragma once
// Builds table blocks the way the gateway sends them: the inverse of
// CTableList::ParseData / ReadRow. Tests, tools and the local gateway describe
// rows by field name and get the bytes of a block (binary or text values,
// whole rows or rows of chosen fields, the clear bit, nested element groups).
#include "core/iface/MicexIface.h"
#include "tables/FixedPoint.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace testkit {

// One value. Its bytes follow the field's size and type and the block's mode:
// binary numbers little-endian in the field's width, texts code page 1251
// zero-padded (binary) or blank-padded (text mode), text-mode numbers as
// right-aligned digits. Raw bytes are written exactly as given (nested
// groups, malformed data).
class BlockValue {
public:
    enum class Kind { Integer, Double, Fixed, Text, Raw };

    BlockValue(int64_t v) : m_kind(Kind::Integer), m_integer(v) {}
    BlockValue(int v) : m_kind(Kind::Integer), m_integer(v) {}
    BlockValue(double v) : m_kind(Kind::Double), m_double(v) {}
    BlockValue(const FixedPoint& v) : m_kind(Kind::Fixed), m_fixed(v) {}
    BlockValue(const QString& v) : m_kind(Kind::Text), m_text(v) {}
    BlockValue(const char* v) : m_kind(Kind::Text), m_text(QString::fromUtf8(v)) {}
    static BlockValue Raw(const QByteArray& bytes)
    {
        BlockValue v(0);
        v.m_kind = Kind::Raw;
        v.m_raw = bytes;
        return v;
    }

    // The bytes for a field of that size and type.
    QByteArray Encode(const CMicexField& field, bool textMode) const;

private:
    Kind m_kind;
    int64_t m_integer = 0;
    double m_double = 0;
    FixedPoint m_fixed;
    QString m_text;
    QByteArray m_raw;
};

using RowValues = std::vector<std::pair<QString, BlockValue>>;

class BlockWriter {
public:
    // The rows address the output fields of `table`. textMode: interface mode 0.
    BlockWriter(const CMicexMessage& table, bool textMode);

    // A row with field count 0: every output field in description order;
    // fields not named get zero / blank values.
    BlockWriter& FullRow(const RowValues& values);
    // A row of only the named fields, in the given order (by field index).
    BlockWriter& PartialRow(const RowValues& values);
    // A row of fields given by index, for rows the description cannot hold.
    BlockWriter& IndexedRow(const std::vector<std::pair<int, QByteArray>>& values);
    // A row exactly as given: field count byte, data length, index bytes and
    // value bytes (the data length need not match the values).
    BlockWriter& RawRow(uint8_t fieldCount, int32_t dataLength, const QByteArray& indexes, const QByteArray& values);

    // The block: table reference, count word (row count, bit 31 when clear),
    // then the rows. rowCount < 0 means the number of rows written.
    QByteArray Block(bool clear = false, uint32_t tableRef = 0, int64_t rowCount = -1) const;
    int RowCount() const { return m_rows; }
    void Reset();

    // A nested MONEY / SHARES value: length word, group count 1, the element
    // table's code, row counts A and B (both the rows given), the rows.
    static QByteArray NestedGroup(const CMicexMessage& elementTable, int32_t elementCode,
                                  const std::vector<RowValues>& rows, bool textMode = false);
    // The block that empties a whole-table table: one row of field count 0
    // and data length 0.
    static QByteArray EmptyTableBlock(uint32_t tableRef = 0);

private:
    const CMicexField& FieldByName(const QString& name) const;

    const CMicexMessage& m_table;
    bool m_textMode;
    QByteArray m_data;
    int m_rows = 0;
};

} // namespace testkit

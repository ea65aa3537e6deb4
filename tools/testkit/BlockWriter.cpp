/*
 * Builds table blocks byte by byte: values are encoded for their field, rows gather in a buffer,
 * and Block puts the header in front. FullRow, PartialRow and IndexedRow all end in RawRow, which
 * lays out the count byte, the data length, the indexes and the values. Block leaves the buffer as
 * it is, so it can be called again; Reset empties it for the next block.
 */
#include "tools/testkit/BlockWriter.h"

#include "core/Cp1251.h"
#include "platform/Exceptions.h"

#include <cstring>

namespace testkit {

namespace {

void AppendLE(QByteArray& out, uint64_t v, int width)
{
    // Bytes past the eighth are zero, since shifting a 64-bit value by 64 or more is undefined.
    // 0x1234 at width 4 gives 34 12 00 00.
    for (int i = 0; i < width; ++i)
        out.append(char(i < 8 ? (v >> (8 * i)) & 0xFF : 0));
}

void AppendInt32(QByteArray& out, int32_t v)
{
    AppendLE(out, uint32_t(v), 4);
}

QByteArray Fit(QByteArray bytes, int size, char pad)
{
    if (bytes.size() > size)
        bytes.truncate(size);
    while (bytes.size() < size)
        bytes.append(pad);
    return bytes;
}

QByteArray RightAligned(const QByteArray& digits, int size)
{
    // Cut digits would read as another number, so an overlong one turns into marks: 12345 in 4
    // places gives ####, while 42 gives two spaces and 42.
    if (digits.size() > size)
        return QByteArray(size, '#');
    return QByteArray(size - digits.size(), ' ') + digits;
}

} // namespace

QByteArray BlockValue::Encode(const CMicexField& field, bool textMode) const
{
    const int size = field.m_nSize;
    switch (m_kind) {
    case Kind::Raw:
        return m_raw;
    case Kind::Text:
        return Fit(WideToCp1251(m_text), size, textMode ? ' ' : '\0');
    case Kind::Integer:
        if (textMode)
            return RightAligned(QByteArray::number(qlonglong(m_integer)), size);
        {
            QByteArray out;
            AppendLE(out, uint64_t(m_integer), size);
            return out;
        }
    case Kind::Double:
        if (textMode)
            return Fit(QByteArray::number(m_double, 'g', 17), size, ' ');
        {
            uint64_t bits;
            std::memcpy(&bits, &m_double, 8);
            QByteArray out;
            AppendLE(out, bits, size);
            return out;
        }
    case Kind::Fixed:
        if (textMode)
            return RightAligned(QByteArray::number(qlonglong(m_fixed.mantissa)), size);
        {
            // Eight bytes of mantissa, then one of decimals: 12345 with 2 decimals gives 39 30,
            // six zero bytes and 02. The text form above carries the mantissa alone.
            QByteArray out;
            AppendLE(out, uint64_t(m_fixed.mantissa), 8);
            out.append(char(m_fixed.decimals));
            return Fit(out, size, '\0');
        }
    }
    return {};
}

BlockWriter::BlockWriter(const CMicexMessage& table, bool textMode) : m_table(table), m_textMode(textMode) {}

const CMicexField& BlockWriter::FieldByName(const QString& name) const
{
    const CMicexField* f = m_table.GetOutFields().Find(name);
    if (!f)
        throw CInvalidArgException(QStringLiteral("Table %1 has no field %2").arg(m_table.m_strName, name));
    return *f;
}

BlockWriter& BlockWriter::FullRow(const RowValues& values)
{
    const CMicexFields& fields = m_table.GetOutFields();
    QByteArray bytes;
    for (qsizetype i = 0; i < fields.GetCount(); ++i) {
        const CMicexField& f = *fields.GetAt(i);
        QByteArray v;
        bool given = false;
        for (const auto& [name, value] : values) {
            if (name == f.m_strName) {
                v = value.Encode(f, m_textMode);
                given = true;
            }
        }
        if (!given)
            v = QByteArray(f.m_nSize, m_textMode ? ' ' : '\0');
        bytes += v;
    }
    // A field count of 0 with no indexes stands for all fields in table order, so gaps had to be
    // filled above.
    return RawRow(0, int32_t(bytes.size()), QByteArray(), bytes);
}

BlockWriter& BlockWriter::PartialRow(const RowValues& values)
{
    std::vector<std::pair<int, QByteArray>> indexed;
    for (const auto& [name, value] : values) {
        const CMicexField& f = FieldByName(name);
        indexed.emplace_back(int(f.m_nIndex), value.Encode(f, m_textMode));
    }
    return IndexedRow(indexed);
}

BlockWriter& BlockWriter::IndexedRow(const std::vector<std::pair<int, QByteArray>>& values)
{
    // The count is a single byte, and 0 is what FullRow writes for a row of all fields.
    if (values.empty() || values.size() > 255)
        throw CInvalidArgException(QStringLiteral("A row of chosen fields holds 1 to 255 fields"));
    QByteArray indexes, bytes;
    for (const auto& [index, value] : values) {
        indexes.append(char(uint8_t(index)));
        bytes += value;
    }
    return RawRow(uint8_t(values.size()), int32_t(bytes.size()), indexes, bytes);
}

// Count and length are written as given, not derived from the bytes; the callers here pass the
// size of the values without the indexes.
BlockWriter& BlockWriter::RawRow(uint8_t fieldCount, int32_t dataLength, const QByteArray& indexes,
                                 const QByteArray& values)
{
    m_data.append(char(fieldCount));
    AppendInt32(m_data, dataLength);
    m_data += indexes;
    m_data += values;
    ++m_rows;
    return *this;
}

QByteArray BlockWriter::Block(bool clear, uint32_t tableRef, int64_t rowCount) const
{
    QByteArray out;
    AppendLE(out, tableRef, 4);
    // The low 30 bits hold the row count and the top bit the clear flag: 3 rows with clear give
    // 0x80000003, stored as 03 00 00 80. A negative rowCount means the rows written so far.
    uint32_t word = uint32_t(rowCount < 0 ? m_rows : rowCount) & 0x3FFFFFFFu;
    if (clear)
        word |= 0x80000000u;
    AppendLE(out, word, 4);
    return out + m_data;
}

void BlockWriter::Reset()
{
    m_data.clear();
    m_rows = 0;
}

QByteArray BlockWriter::NestedGroup(const CMicexMessage& elementTable, int32_t elementCode,
                                    const std::vector<RowValues>& rows, bool textMode)
{
    BlockWriter w(elementTable, textMode);
    for (const RowValues& r : rows)
        w.PartialRow(r);
    QByteArray body;
    AppendInt32(body, 1);
    AppendInt32(body, elementCode);
    AppendInt32(body, int32_t(rows.size()));
    AppendInt32(body, int32_t(rows.size()));
    body += w.m_data;
    QByteArray out;
    // The leading size leaves itself out: with no rows the body is 16 bytes and the group 20.
    AppendInt32(out, int32_t(body.size()));
    return out + body;
}

QByteArray BlockWriter::EmptyTableBlock(uint32_t tableRef)
{
    QByteArray out;
    AppendLE(out, tableRef, 4);
    // One row with field count 0 and data length 0, which makes 13 bytes in all.
    AppendLE(out, 1, 4);
    out.append('\0');
    AppendInt32(out, 0);
    return out;
}

} // namespace testkit

#pragma once
// Helpers of the trading, message and service row tests: one field decoded
// as the replica decodes it, and little-endian value bytes.
#include "core/iface/MicexIface.h"
#include "tables/TableList.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstdint>
#include <cstring>

namespace trading_cases {

template <class T>
QByteArray LE(T value)
{
    QByteArray bytes(int(sizeof(T)), '\0');
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

// Decodes one value of exactly its size into the row; the decoder's result.
inline int Apply(CTableList& list, CItem& row, int32_t code, const QByteArray& value, int32_t type = 0)
{
    CMicexField field;
    field.m_nCode = code;
    field.m_nSize = int32_t(value.size());
    field.m_nType = type;
    int width = field.m_nSize;
    const int r = CTableList::SetRowField(&list, &row, &field, value.constData(), width);
    EXPECT_EQ(width, field.m_nSize);
    return r;
}

// A replica in text mode (0) or the binary mode the session sets (2).
struct ModeList : CTableList {
    explicit ModeList(bool textMode) { m_nIfaceMode = textMode ? 0 : 2; }
    ~ModeList() override { RemoveAllRows(); }
};

} // namespace trading_cases

/*
 * Keeps bytes in one owned heap block; integers and texts are turned into bytes before they are
 * copied in. Reserve is the single place that allocates, and it runs before m_nSize changes, so a
 * failed allocation leaves the old content intact. The block is kept when the content shrinks or
 * is removed, so bytes past m_nSize have no defined value.
 */
#include "core/DataArray.h"

#include <cstring>
#include <functional>
#include <new>

#include "core/Cp1251.h"
#include "platform/Exceptions.h"

namespace {
// Above this the growth rule itself would overflow; no real message comes
// near it.
constexpr qsizetype kMaxContent = qsizetype(1) << 40;
}

CDataArray::CDataArray() = default;

// The member initialisers have already made this buffer empty, so the assignment has a valid state
// to start from.
CDataArray::CDataArray(const CDataArray& other)
    : CObject()
{
    *this = other;
}

CDataArray::~CDataArray() = default;

CDataArray& CDataArray::operator=(const CDataArray& other)
{
    if (this != &other) {
        Reserve(other.m_nSize);
        if (other.m_nSize > 0)
            std::memcpy(m_pData.get(), other.m_pData.get(), size_t(other.m_nSize));
        m_nSize = other.m_nSize;
    }
    return *this;
}

void CDataArray::Reserve(qsizetype needed)
{
    if (needed < 0 || needed > kMaxContent)
        throw CMemoryException(QStringLiteral("Byte buffer of %1 bytes is too large").arg(needed));
    if (needed <= m_nCapacity)
        return;
    // More than twice the need, so that small appends seldom reallocate: 5000 bytes give 2 x 4096
    // x (1 + 1) = 16384.
    const qsizetype capacity = qsizetype(2 * m_nGrowBy * (needed / m_nGrowBy + 1));
    std::unique_ptr<char[]> data;
    try {
        data.reset(new char[size_t(capacity)]);
    } catch (const std::bad_alloc&) {
        throw CMemoryException();
    }
    // Only the content moves; the new bytes behind it stay uninitialised.
    if (m_nSize > 0)
        std::memcpy(data.get(), m_pData.get(), size_t(m_nSize));
    m_pData = std::move(data);
    m_nCapacity = capacity;
}

void CDataArray::CheckInside(qsizetype offset, qsizetype count) const
{
    // Subtracting count avoids an overflow with a huge offset. With 6 bytes and a count of 4 the
    // last good offset is 2; with 3 bytes the limit is -1 and no offset passes.
    if (offset < 0 || offset > m_nSize - count)
        throw CInvalidArgException(QStringLiteral("Offset %1 of %2 bytes is outside a buffer of %3 bytes")
                                       .arg(offset).arg(count).arg(m_nSize));
}

CDataArray& CDataArray::Append(const char* bytes, qsizetype count)
{
    if (count < 0 || (count > 0 && bytes == nullptr))
        throw CInvalidArgException(QStringLiteral("Invalid bytes to append to a buffer"));
    if (count == 0)
        return *this;
    // m_nSize never exceeds kMaxContent, so this difference is not negative and the sum given to
    // Reserve cannot overflow.
    if (count > kMaxContent - m_nSize)
        throw CMemoryException(QStringLiteral("Byte buffer would grow too large"));
    // The source may lie inside this buffer: copy it before the storage moves.
    const std::less<const char*> before;
    // std::less orders even pointers into unrelated blocks, which a plain < does not promise. The
    // copy lies outside this block, so the nested call goes straight to the append.
    if (m_pData && !before(bytes, m_pData.get()) && before(bytes, m_pData.get() + m_nCapacity)) {
        const QByteArray copy(bytes, count);
        return Append(copy.constData(), count);
    }
    Reserve(m_nSize + count);
    std::memcpy(m_pData.get() + m_nSize, bytes, size_t(count));
    m_nSize += count;
    return *this;
}

int CDataArray::AddByte(uint8_t byte)
{
    const char c = char(byte);
    Append(&c, 1);
    return 1;
}

int CDataArray::AddInt(int32_t value)
{
    const uint32_t v = uint32_t(value);
    // Lowest byte first, whatever the host's order: 0x01020304 is stored as 04 03 02 01.
    const char bytes[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    Append(bytes, 4);
    return 4;
}

int CDataArray::AddString(const QString& text)
{
    const QByteArray bytes = WideToCp1251(text);
    Append(bytes.constData(), bytes.size());
    return int(bytes.size());
}

CDataArray& CDataArray::operator<<(int32_t value)
{
    AddInt(value);
    return *this;
}

CDataArray& CDataArray::operator<<(const QString& text)
{
    AddString(text);
    return *this;
}

CDataArray& CDataArray::Assign(const QString& text)
{
    const QByteArray bytes = WideToCp1251(text);
    Reserve(bytes.size());
    if (!bytes.isEmpty())
        std::memcpy(m_pData.get(), bytes.constData(), size_t(bytes.size()));
    m_nSize = bytes.size();
    return *this;
}

CDataArray& CDataArray::Append(const CDataArray& other)
{
    if (&other == this) {
        const QByteArray copy = ToByteArray();
        return Append(copy.constData(), copy.size());
    }
    return Append(other.GetData(), other.GetSize());
}

CDataArray& CDataArray::Append(const QByteArray& bytes)
{
    return Append(bytes.constData(), bytes.size());
}

void CDataArray::SetByteAt(qsizetype offset, uint8_t byte)
{
    CheckInside(offset, 1);
    m_pData[offset] = char(byte);
}

void CDataArray::SetIntAt(qsizetype offset, int32_t value)
{
    CheckInside(offset, 4);
    const uint32_t v = uint32_t(value);
    for (int i = 0; i < 4; ++i)
        m_pData[offset + i] = char((v >> (8 * i)) & 0xFF);
}

CDataArray& CDataArray::Reset(int32_t value)
{
    Reserve(4);
    // The size must be set first, because SetIntAt checks its offset against it.
    m_nSize = 4;
    SetIntAt(0, value);
    return *this;
}

void CDataArray::SetSize(qsizetype size)
{
    if (size < 0)
        throw CInvalidArgException(QStringLiteral("Negative buffer size %1").arg(size));
    Reserve(size);
    // These bytes may be leftovers of earlier content or uninitialised, so growing has to clear
    // them.
    if (size > m_nSize)
        std::memset(m_pData.get() + m_nSize, 0, size_t(size - m_nSize));
    m_nSize = size;
}

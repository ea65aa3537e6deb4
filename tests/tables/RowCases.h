#pragma once
// Small helpers of the row-class tests: a field's code by its name in its
// table (through the dictionary the description loader uses), single-field
// decoding through CTableList::SetRowField, and little-endian value bytes.
#include "core/iface/CodeDictionary.h"
#include "core/iface/MicexIface.h"
#include "tables/FixedPoint.h"
#include "tables/TableList.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace rowcases {

// The FieldCode a field of that name gets in the table; a name the table does
// not know fails the test.
inline int32_t Code(int32_t tableCode, const char* name)
{
    const int32_t code = ResolveFieldCode(tableCode, QString::fromLatin1(name));
    EXPECT_NE(code, 0) << name << " in table " << tableCode;
    return code;
}

template <class T>
QByteArray LE(T value)
{
    QByteArray bytes(int(sizeof(T)), '\0');
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

inline QByteArray Fixed(int64_t mantissa, uint8_t decimals)
{
    return LE(mantissa) + QByteArray(1, char(decimals));
}

// Text of exactly `width` bytes: the text then blanks (or cut).
inline QByteArray Padded(const char* text, int width)
{
    QByteArray bytes(text);
    bytes = bytes.left(width);
    return bytes + QByteArray(width - bytes.size(), ' ');
}

// One field of the row decoded as the replica would decode it.
struct Decoder {
    CTableList list;
    explicit Decoder(bool textMode) { list.m_nIfaceMode = textMode ? 0 : 2; }

    int Apply(CItem& row, int32_t code, const QByteArray& value, int type = 0)
    {
        CMicexField field;
        field.m_nCode = code;
        field.m_nSize = int32_t(value.size());
        field.m_nType = type;
        int width = field.m_nSize;
        return CTableList::SetRowField(&list, &row, &field, value.constData(), width);
    }
};

// Pins the local time zone for the test's lifetime.
class LocalZone {
public:
    explicit LocalZone(const char* zone)
    {
        const char* old = std::getenv("TZ");
        m_hadOld = old != nullptr;
        if (old)
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~LocalZone()
    {
        if (m_hadOld)
            setenv("TZ", m_old.constData(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_hadOld = false;
    QByteArray m_old;
};

// Local calendar time, for expectations.
inline int64_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return int64_t(std::mktime(&t));
}

inline int64_t TodayAt(int hour, int minute, int second)
{
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return LocalTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, hour, minute, second);
}

} // namespace rowcases

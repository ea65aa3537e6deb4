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

#include "support/Conformance.h"
#include "tables/RowFactory.h"

#include <map>
#include <memory>

namespace rowcases {

// For classes whose change map starts seeded (the views mark those fields
// from the start), which the generic check cannot take: the tree is the
// expectation (same FieldCodes, rules, stamps, flags and members), and a
// field-stamped change of an existing row enters the new field sequence over
// the seeded entry, while the read that creates the row leaves the seed alone.
inline void CheckSeededConformance(uint8_t kind, bool textMode,
                                   const std::vector<conformance::ExpectedField>& expected)
{
    SCOPED_TRACE(testing::Message() << "row kind " << int(kind) << (textMode ? ", text mode" : ", binary mode"));
    const RowClassInfo* info = RowFactory::ClassOfKind(kind);
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->changeMap, nullptr);
    const DecodeTree& tree = info->Tree(textMode);
    std::unique_ptr<CItem> probe(info->create());
    std::map<int32_t, const conformance::ExpectedField*> byCode;
    for (const auto& e : expected)
        EXPECT_TRUE(byCode.emplace(e.fieldCode, &e).second) << "FieldCode " << e.fieldCode << " expected twice";
    for (const FieldDecoder& d : tree.Entries()) {
        auto it = byCode.find(d.fieldCode);
        if (it == byCode.end()) {
            ADD_FAILURE() << "FieldCode " << d.fieldCode << " is decoded but not expected";
            continue;
        }
        const auto& e = *it->second;
        EXPECT_EQ(int(d.parse), int(e.parse)) << "FieldCode " << d.fieldCode << ": rule";
        EXPECT_EQ(int(d.stamp), int(e.stamp)) << "FieldCode " << d.fieldCode << ": stamp rule";
        EXPECT_EQ(d.flags, e.flags) << "FieldCode " << d.fieldCode << ": flags";
        if (e.member) {
            ASSERT_NE(d.member, nullptr) << "FieldCode " << d.fieldCode;
            EXPECT_EQ(d.member(*probe), e.member(*probe)) << "FieldCode " << d.fieldCode << ": wrong member";
        }
        byCode.erase(it);
    }
    for (const auto& entry : byCode)
        ADD_FAILURE() << "FieldCode " << entry.first << " expected but not decoded";

    // A non-zero value of the field's width for the field-stamped entries.
    for (const FieldDecoder& d : tree.Entries()) {
        if (d.stamp != StampRule::Field)
            continue;
        QByteArray value;
        switch (d.parse) {
        case ParseRule::Text: value = "Q"; break;
        case ParseRule::Byte: value = QByteArray(1, '\x07'); break;
        case ParseRule::Int32: value = LE<int32_t>(7); break;
        case ParseRule::Int64: case ParseRule::IntegerByType: value = LE<int32_t>(7); break;
        case ParseRule::Double: value = LE<double>(7.5); break;
        case ParseRule::FixedPoint: value = LE<int64_t>(7) + QByteArray(1, '\x01'); break;
        default: ADD_FAILURE() << "FieldCode " << d.fieldCode << ": no sample for this rule"; continue;
        }
        for (bool createdNow : {false, true}) {
            SCOPED_TRACE(testing::Message() << "FieldCode " << d.fieldCode << (createdNow ? ", new row" : ""));
            Decoder dec(textMode);
            dec.list.m_nFieldSeq = 40;
            std::unique_ptr<CItem> row(info->create());
            row->m_bNew = createdNow ? 1 : 0;
            const ChangeMap& map = *info->changeMap(*row);
            const bool seeded = map.Contains(d.fieldCode);
            ASSERT_EQ(dec.Apply(*row, d.fieldCode, value), 1);
            EXPECT_EQ(dec.list.m_nFieldSeq, 41);
            if (createdNow) {
                EXPECT_EQ(map.Contains(d.fieldCode), seeded);
                EXPECT_EQ(map.Get(d.fieldCode), 0);
            } else {
                EXPECT_EQ(map.Get(d.fieldCode), 41);
            }
        }
    }
}

} // namespace rowcases

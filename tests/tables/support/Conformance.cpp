/*
 * Checks a row class's decode tree against a written expectation in two passes. The first pairs
 * tree entries with expected fields by FieldCode and compares rule, stamp, flags and member
 * address. The second takes a sample value for each entry's rule, stores it twice through
 * CTableList::SetRowField, and compares the counters, marks and change map with what the stamp
 * rule asks for. The Expect builders make the expectations, SampleFor picks bytes and a matching
 * check, and MapState holds the change map's state from before a store for comparison afterwards.
 */
#include "support/Conformance.h"

#include "support/RowTesting.h"

#include "core/iface/MicexIface.h"
#include "tables/RowFactory.h"
#include "tables/TableList.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <ostream>
#include <utility>

namespace conformance {

// Revision ids stamp the row counter, not the field counter, so the builder fixes StampRule::Row
// and leaves only the flags to the caller.
ExpectedField ExpectRevId(uint8_t flags)
{
    return {FieldCode::REVID, ParseRule::RevId, StampRule::Row, flags, &decode_detail::Access<revision_ids::REVID>, {}};
}
ExpectedField ExpectRevId2(uint8_t flags)
{
    return {FieldCode::REVID2, ParseRule::RevId2, StampRule::Row, flags, &decode_detail::Access<revision_ids::REVID2>, {}};
}
ExpectedField ExpectRowState(uint8_t flags)
{
    return {FieldCode::ROWSTATE, ParseRule::RowState, StampRule::Row, flags, &decode_detail::Access<&CItem::m_nState>, {}};
}
// The member stays null because a custom rule need not map to one plain member; the address
// comparison is then skipped, and the stored value is judged by the sample's own check.
ExpectedField ExpectCustom(int32_t fieldCode, StampRule stamp, uint8_t flags, CustomSample sample)
{
    return {fieldCode, ParseRule::Custom, stamp, flags, nullptr, std::move(sample)};
}
ExpectedField ExpectNested(int32_t fieldCode)
{
    return {fieldCode, ParseRule::Nested, StampRule::None, 0, nullptr, {}};
}

namespace {

using rowtest::LE;

// A value of the rule's kind, the field type it travels as, and a check of
// the member after it was decoded.
struct Sample {
    QByteArray bytes;
    int32_t type = 0;
    // Left empty when there is nothing to store for the entry; CheckConformance then skips its
    // second pass.
    std::function<void(CItem&, const FieldDecoder&)> check;
};

// Picks the sample by the decoder's actual rule, not the expected one, so an entry with the wrong
// rule still gets bytes it can read. The expectation matters only for custom rules. Values are
// chosen so that a wrong width, sign or trim gives a different result.
Sample SampleFor(const FieldDecoder& d, const ExpectedField& e)
{
    Sample s;
    switch (d.parse) {
    case ParseRule::Text:
        // Byte 0xC0 is the Cyrillic capital A (U+0410) in Windows-1251, so the check shows that
        // the text is converted from that code page. The trailing space must survive here.
        s.bytes = QByteArray("AB \xC0 ", 5);
        s.type = 0;
        s.check = [](CItem& r, const FieldDecoder& d) {
            EXPECT_EQ(*static_cast<const QString*>(d.view(r)), QString::fromUtf8("AB \u0410 "));
        };
        break;
    case ParseRule::TrimmedText:
        // Only the trailing run of spaces and the tab goes; the space inside the text stays.
        s.bytes = QByteArray("AB \xC0 \t  ", 8);
        s.check = [](CItem& r, const FieldDecoder& d) {
            EXPECT_EQ(*static_cast<const QString*>(d.view(r)), QString::fromUtf8("AB \u0410"));
        };
        break;
    case ParseRule::IntegerText:
        s.bytes = "   -42";
        s.type = 1;
        s.check = [](CItem& r, const FieldDecoder& d) { EXPECT_EQ(*d.MemberOf<int32_t>(r), -42); };
        break;
    case ParseRule::Int64Text:
    case ParseRule::WideIntegerText:
        // Too large for 32 bits, so a decoder that goes through an int would fail.
        s.bytes = "  123456789012";
        s.type = 1;
        s.check = [](CItem& r, const FieldDecoder& d) { EXPECT_EQ(*d.MemberOf<int64_t>(r), 123456789012LL); };
        break;
    case ParseRule::DecimalText:
        s.bytes = "  12345";
        s.type = 3;
        s.check = [](CItem& r, const FieldDecoder& d) {
            // This rule serves members of two widths, and reading the member with the wrong one
            // would touch bytes outside it or miss half of it.
            if (d.memberType == MemberType::I32)
                EXPECT_EQ(*d.MemberOf<int32_t>(r), 12345);
            else
                EXPECT_EQ(*d.MemberOf<int64_t>(r), 12345);
        };
        break;
    case ParseRule::DateText:
        s.bytes = "20240229";
        s.check = [](CItem& r, const FieldDecoder& d) {
            // Moscow is three hours ahead of UTC, so this is 21:00 UTC on 28 February; a decoder
            // working in UTC would give 1709164800.
            EXPECT_EQ(*d.MemberOf<int64_t>(r), 1709154000);   // 2024-02-29 00:00:00 MSK
        };
        break;
    case ParseRule::TimeText:
        s.bytes = "093000";
        s.check = [](CItem& r, const FieldDecoder& d) {
            // The text holds no date, so the day comes from the PinnedDay in CheckConformance:
            // 06:30 UTC on 31 January 2024.
            EXPECT_EQ(*d.MemberOf<int64_t>(r), 1706682600);   // 09:30:00 MSK of the pinned day
        };
        break;
    case ParseRule::FloatText:
        // Leading spaces are skipped, the exponent is applied (-1.25 * 10 = -12.5), and parsing
        // stops at the trailing x without losing the number.
        s.bytes = "  -1.25e1x";
        s.check = [](CItem& r, const FieldDecoder& d) { EXPECT_EQ(*d.MemberOf<double>(r), -12.5); };
        break;
    case ParseRule::Byte:
        // 0xC8 is 200 unsigned but -56 as a signed char, so the check catches sign extension into
        // the wider member.
        s.bytes = QByteArray(1, char(0xC8));
        s.type = 16;
        s.check = [](CItem& r, const FieldDecoder& d) {
            if (d.memberType == MemberType::U8)
                EXPECT_EQ(*d.MemberOf<uint8_t>(r), 200);
            else
                EXPECT_EQ(*d.MemberOf<int32_t>(r), 200);
        };
        break;
    case ParseRule::Int32:
        s.bytes = LE<int32_t>(-70000);
        s.type = 18;
        s.check = [](CItem& r, const FieldDecoder& d) { EXPECT_EQ(*d.MemberOf<int32_t>(r), -70000); };
        break;
    case ParseRule::Int64:
    case ParseRule::RevId:
    case ParseRule::RevId2:
        s.bytes = LE<int64_t>(-5000000000LL);
        s.type = 19;
        s.check = [](CItem& r, const FieldDecoder& d) { EXPECT_EQ(*d.MemberOf<int64_t>(r), -5000000000LL); };
        break;
    case ParseRule::IntegerByType:
        // All four bytes are ones: the 64-bit member must hold -1, where zero extension would
        // leave 4294967295.
        s.bytes = LE<uint32_t>(0xFFFFFFFFu);
        s.type = 36;
        s.check = [](CItem& r, const FieldDecoder& d) { EXPECT_EQ(*d.MemberOf<int64_t>(r), -1); };
        break;
    case ParseRule::IntegerByWidth:
        // The same bytes and type as the unsigned case below. Here the sign is extended, giving
        // -2; there the upper half is zero, giving 4294967294.
        s.bytes = LE<uint32_t>(0xFFFFFFFEu);
        s.type = 18;
        s.check = [](CItem& r, const FieldDecoder& d) { EXPECT_EQ(*d.MemberOf<int64_t>(r), -2); };
        break;
    case ParseRule::UnsignedIntegerByWidth:
        s.bytes = LE<uint32_t>(0xFFFFFFFEu);
        s.type = 18;
        s.check = [](CItem& r, const FieldDecoder& d) { EXPECT_EQ(*d.MemberOf<int64_t>(r), 4294967294LL); };
        break;
    case ParseRule::Int32Widened:
        s.bytes = LE<int32_t>(INT32_MIN);
        s.type = 18;
        s.check = [](CItem& r, const FieldDecoder& d) { EXPECT_EQ(*d.MemberOf<int64_t>(r), INT32_MIN); };
        break;
    case ParseRule::Double:
        s.bytes = LE<double>(2.25);
        s.type = 0x21;
        s.check = [](CItem& r, const FieldDecoder& d) { EXPECT_EQ(*d.MemberOf<double>(r), 2.25); };
        break;
    case ParseRule::FixedPoint:
        s.bytes = rowtest::Fixed(123456, 3);
        s.type = 0x22;
        s.check = [](CItem& r, const FieldDecoder& d) {
            EXPECT_EQ(*d.MemberOf<FixedPoint>(r), FixedPoint::Make(123456, 3));
        };
        break;
    case ParseRule::RowState:
        // One byte sets two members: the state itself and the deleted flag derived from it.
        // CheckConformance also expects a mark for each.
        s.bytes = QByteArray(1, char(kStateDeleted));
        s.type = 16;
        s.check = [](CItem& r, const FieldDecoder&) {
            EXPECT_EQ(r.m_nState, kStateDeleted);
            EXPECT_EQ(r.m_bDeleted, 1);
        };
        break;
    case ParseRule::Custom:
        // Without a check the sample stays empty, so the rule is compared in the first pass but
        // never run.
        if (e.custom.check) {
            s.bytes = e.custom.bytes;
            s.type = e.custom.type;
            // The check is captured by copy, so the sample does not depend on the expectation
            // staying alive.
            s.check = [check = e.custom.check](CItem& r, const FieldDecoder&) { check(r); };
        }
        break;
    case ParseRule::Nested:
        break;
    }
    return s;
}

// What a change map says about one field, and how many entries it has.
struct MapState {
    bool contains = false;
    int64_t value = 0;
    qsizetype count = 0;

    // Copies the values out, so a state taken before a store still shows the old contents after
    // the map has changed.
    static MapState Of(const ChangeMap& map, int fieldCode)
    {
        return {map.Contains(fieldCode), map.Get(fieldCode), map.Count()};
    }
    bool operator==(const MapState&) const = default;
};

// Lets GoogleTest print both states in words when a comparison fails.
std::ostream& operator<<(std::ostream& os, const MapState& s)
{
    return os << "{contains " << s.contains << ", value " << s.value << ", entries " << s.count << "}";
}

const char* RuleName(ParseRule r)
{
    // Indexed by the enum's numeric value, so the names must stand in the order of ParseRule, and
    // a new rule needs its name at the same place.
    static const char* names[] = {"text", "trimmed text", "integer text", "int64 text", "wide integer text",
        "decimal text", "date text", "time text", "float text", "byte", "int32", "int64", "integer by type",
        "integer by width", "unsigned integer by width", "int32 widened", "double", "fixed-point", "REVID", "REVID2", "ROWSTATE",
        "nested", "custom"};
    return names[int(r)];
}

} // namespace

void CheckConformance(uint8_t kind, bool textMode, const std::vector<ExpectedField>& expected)
{
    SCOPED_TRACE(testing::Message() << "row kind " << int(kind) << (textMode ? ", text mode" : ", binary mode"));
    // Must live until the end of the function, since the date and time samples are decoded
    // throughout the second pass.
    const rowtest::PinnedDay day;   // the date and time samples' expectations are of that zone and day
    const RowClassInfo* info = RowFactory::ClassOfKind(kind);
    ASSERT_NE(info, nullptr) << "the kind has no written class";
    const DecodeTree& tree = info->Tree(textMode);

    // 1. The tree is the expectation: same FieldCodes, rules, stamps, members.
    std::map<int32_t, const ExpectedField*> byCode;
    // The map points into the caller's vector, which outlives it. A FieldCode listed twice is a
    // failure, because only its first expectation would be compared.
    for (const ExpectedField& e : expected) {
        EXPECT_TRUE(byCode.emplace(e.fieldCode, &e).second) << "FieldCode " << e.fieldCode << " expected twice";
    }
    std::map<int32_t, const ExpectedField*> matched;
    // Member accessors return addresses inside a row, so the expected and the actual accessor are
    // compared on this one object.
    std::unique_ptr<CItem> probe(info->create());
    EXPECT_EQ(probe->m_nKind, kind);
    for (const FieldDecoder& d : tree.Entries()) {
        auto it = byCode.find(d.fieldCode);
        if (it == byCode.end()) {
            ADD_FAILURE() << "FieldCode " << d.fieldCode << " is decoded but not expected";
            continue;
        }
        const ExpectedField& e = *it->second;
        EXPECT_EQ(int(d.parse), int(e.parse)) << "FieldCode " << d.fieldCode << ": rule " << RuleName(d.parse)
                                              << ", expected " << RuleName(e.parse);
        EXPECT_EQ(int(d.stamp), int(e.stamp)) << "FieldCode " << d.fieldCode << ": stamp rule";
        EXPECT_EQ(d.flags, e.flags) << "FieldCode " << d.fieldCode << ": change-mark flags";
        if (e.member) {
            ASSERT_NE(d.member, nullptr) << "FieldCode " << d.fieldCode;
            EXPECT_EQ(d.member(*probe), e.member(*probe)) << "FieldCode " << d.fieldCode << ": wrong member";
        }
        // The second pass needs the expectation again, while the erase below takes it out of
        // byCode. After the erase, a second tree entry with the same FieldCode is reported as not
        // expected, and whatever remains at the end is missing from the tree.
        matched.emplace(d.fieldCode, &e);
        byCode.erase(it);
    }
    for (const auto& [code, e] : byCode)
        ADD_FAILURE() << "FieldCode " << code << " expected (" << RuleName(e->parse) << ") but not decoded";

    // 2. Every entry decodes a value of its rule into its member and stamps
    //    a change as its stamp rule says; the same value again is no change.
    for (const FieldDecoder& d : tree.Entries()) {
        SCOPED_TRACE(testing::Message() << "FieldCode " << d.fieldCode << " (" << RuleName(d.parse) << ")");
        // Stands in for entries the first pass did not expect: they are still run by their rule,
        // except custom ones, for which it has no check.
        static const ExpectedField kUnexpected{};
        const auto e = matched.find(d.fieldCode);
        const Sample sample = SampleFor(d, e == matched.end() ? kUnexpected : *e->second);
        if (!sample.check)
            continue;
        // A row just created and an existing one differ in a single respect here: a field stamp
        // enters the change map only for the existing row.
        for (bool createdNow : {false, true}) {
            CTableList list;
            list.m_nIfaceMode = textMode ? 0 : 2;
            // The two counters start at different values, so a stamp taken from the wrong one
            // shows up.
            list.m_nRowSeq = 100;
            list.m_nFieldSeq = 200;
            std::unique_ptr<CItem> row(info->create());
            row->m_bNew = createdNow ? 1 : 0;
            CMicexField field;
            field.m_nCode = d.fieldCode;
            field.m_nSize = int32_t(sample.bytes.size());
            field.m_nType = sample.type;

            // Some classes start with entries in their change map: a store is
            // judged by what it changed, not by the map being empty before.
            const ChangeMap* map = info->changeMap ? info->changeMap(*row) : nullptr;
            const MapState before = map ? MapState::Of(*map, d.fieldCode) : MapState{};

            int width = field.m_nSize;
            ASSERT_EQ(CTableList::SetRowField(&list, row.get(), &field, sample.bytes.constData(), width), 1);
            // The width goes in as a variable the decoder could change; for a plain field it must
            // come back as it was.
            EXPECT_EQ(width, field.m_nSize);
            sample.check(*row, d);

            const bool rowStamp = d.stamp == StampRule::Row;
            // These three rules all move the field counter; they differ in whether they enter the
            // change map and in what an unchanged value does.
            const bool fieldStamp = d.stamp == StampRule::Field || d.stamp == StampRule::FieldNoMap
                                    || d.stamp == StampRule::AlwaysField;
            // A row stamp raises the list's counter from 100 to 101 and copies it into the row.
            // With another rule the list stays at 100 and the row at 0.
            EXPECT_EQ(list.m_nRowSeq, rowStamp ? 101 : 100);
            EXPECT_EQ(row->m_nRowSeq, rowStamp ? 101 : 0);
            EXPECT_EQ(list.m_nFieldSeq, fieldStamp ? 201 : 200);
            EXPECT_EQ(row->m_nFieldSeq, fieldStamp ? 201 : 0);
            if (map) {
                const bool entered = d.stamp == StampRule::Field && !createdNow;
                const MapState after = MapState::Of(*map, d.fieldCode);
                if (entered) {
                    EXPECT_TRUE(after.contains);
                    // The entry holds the field counter as it stood after this store, 200 + 1.
                    EXPECT_EQ(after.value, 201);
                    // A FieldCode already in the map is overwritten, so the count grows only when
                    // it was absent before.
                    EXPECT_EQ(after.count, before.count + (before.contains ? 0 : 1)) << "other entries touched";
                } else {
                    EXPECT_EQ(after, before) << "the store changed the change map";
                }
            } else {
                EXPECT_NE(d.stamp, StampRule::Field) << "field stamp into a change map the class does not have";
            }
            if (d.parse == ParseRule::RowState) {
                EXPECT_EQ(row->m_nMarks & (kMarkStateChanged | kMarkDeletedChanged),
                          kMarkStateChanged | kMarkDeletedChanged);
            }
            if (d.flags & (kDecodeMarkOnChange | kDecodeMarkOnDelete))
                EXPECT_TRUE(row->m_nMarks & kMarkClassChange);
            else
                EXPECT_FALSE(row->m_nMarks & kMarkClassChange);

            // Same value again: only `always field stamp` moves a counter.
            const MapState stored = map ? MapState::Of(*map, d.fieldCode) : MapState{};
            // Cleared so that a class mark found after the second store can only come from that
            // store.
            row->m_nMarks = 0;
            width = field.m_nSize;
            ASSERT_EQ(CTableList::SetRowField(&list, row.get(), &field, sample.bytes.constData(), width), 1);
            sample.check(*row, d);
            EXPECT_EQ(list.m_nRowSeq, rowStamp ? 101 : 100);
            // AlwaysField counts both stores, 200 to 201 to 202. The other field stamps stop at
            // 201, because the second value is no change.
            EXPECT_EQ(list.m_nFieldSeq, d.stamp == StampRule::AlwaysField ? 202 : (fieldStamp ? 201 : 200));
            EXPECT_EQ(row->m_nMarks & kMarkClassChange, 0);
            if (map) {
                EXPECT_EQ(MapState::Of(*map, d.fieldCode), stored) << "an unchanged value entered the change map";
            }
        }
    }
}

} // namespace conformance

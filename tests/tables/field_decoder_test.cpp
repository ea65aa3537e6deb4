// The parse and stamp rules of the field decoder, on a row with a member of
// every kind the rules store into.
#include "support/RowTesting.h"

#include "core/ProtocolValues.h"
#include "core/iface/MicexIface.h"
#include "platform/Exceptions.h"
#include "tables/TableList.h"

#include <gtest/gtest.h>

#include <cmath>

using rowtest::LE;

namespace {

// Gives the decoder one target per storage kind, so a rule can be tried without a real table row.
// Marks, revisions, row state and sequences come from `CItem`, while the change map is declared
// here and handed over by address.
struct AllMembers : CItem {
    QString text;
    int32_t i32 = 0;
    int64_t i64 = 0;
    uint8_t u8 = 0;
    double f64 = 0;
    FixedPoint fixed;
    ChangeMap m_changeMap;
};

// Keeps a list, a row and a field description together for repeated decoding. Counters and values
// carry over between `Run` calls on one object, so tests that need a clean start create a new one
// for each case.
struct Decoder {
    CTableList list;
    AllMembers row;
    CMicexField field;

    // Mode 2 is the binary mode and 0 the text mode. Text rules are also run under the default
    // below, since `Run` hands over the entry directly and the entry decides how bytes are parsed.
    explicit Decoder(int mode = 2) { list.m_nIfaceMode = mode; }
    // Decodes `bytes` with the entry; returns whether the value counted as changed.
    bool Run(const FieldDecoder& d, const QByteArray& bytes, int type = 0)
    {
        // The code is copied from the entry so that field and entry agree; size and type come from
        // the call because some rules choose their width by them.
        field.m_nCode = d.fieldCode;
        field.m_nSize = int(bytes.size());
        field.m_nType = type;
        // The sum rises whichever sequence the entry stamps, so one number serves both stamp
        // rules.
        const int64_t before = list.m_nRowSeq + list.m_nFieldSeq;
        int width = field.m_nSize;
        // A read that fails is reported here, apart from the returned bool. It has to be EXPECT,
        // because the ASSERT macros return without a value and this method returns bool.
        EXPECT_EQ(CTableList::ApplyDecoder(&list, row, d, field, bytes.constData(), width, bytes.size(),
                                           &row.m_changeMap),
                  1);
        // Reports a stamp rather than a store: an entry with `StampRule::None` would give false
        // even after writing a new value.
        return list.m_nRowSeq + list.m_nFieldSeq != before;
    }
};

} // namespace

// Both rules write the same member, so the cases differ only in trimming. Plain text keeps the
// blank in "AB ", while the trimmed rule also removes a trailing tab.
TEST(FieldDecoder, TextRules)
{
    const auto text = DecodeText<&AllMembers::text>(1, StampRule::Row);
    const auto trimmed = DecodeTrimmedText<&AllMembers::text>(1, StampRule::Row);
    // The value with a zero byte needs an explicit length of 5, as the literal would otherwise end
    // at that byte. It decodes to "AB", equal to the text held, so it is no change. The 0x85 case
    // leaves equal text and yet counts as changed. The bytes C0 E0 are two Cyrillic letters in
    // Windows-1251.
    struct Case {
        const char* name;
        const FieldDecoder* rule;
        QString before;
        QByteArray value;
        QString after;
        bool changed;
    } cases[] = {
        {"same text", &text, "AB ", QByteArray("AB "), "AB ", false},
        {"up to the zero byte", &text, "AB", QByteArray("AB\0CD", 5), "AB", false},
        {"0x85 always changes", &text, "A?", QByteArray("A\x85"), "A?", true},
        {"cyrillic", &text, "", QByteArray("\xC0\xE0"), QString::fromUtf8("\u0410\u0430"), true},
        {"trimmed blanks", &trimmed, "ABCD", QByteArray("ABC  \t"), "ABC", true},
        {"trimmed unchanged", &trimmed, "ABC", QByteArray("ABC   "), "ABC", false},
        {"all blank empties", &trimmed, "X", QByteArray("    "), "", true},
    };
    for (const Case& c : cases) {
        Decoder d;
        // Set directly and not through the decoder, so it moves no counter before the value under
        // test arrives.
        d.row.text = c.before;
        EXPECT_EQ(d.Run(*c.rule, c.value), c.changed) << c.name;
        EXPECT_EQ(d.row.text, c.after) << c.name;
    }
}

// Runs every rule twice with the same bytes: the first pass checks the stored number and the
// second that an equal result counts as no change.
TEST(FieldDecoder, NumberRules)
{
    using R = ParseRule;
    const auto i32t = DecodeField<R::IntegerText, &AllMembers::i32>(1, StampRule::Row);
    const auto i64t = DecodeField<R::Int64Text, &AllMembers::i64>(1, StampRule::Row);
    // This rule goes by the length of the text. Ten characters are read as 32-bit, so 9999999999
    // becomes 2147483647; eleven are read as 64-bit and 99999999999 survives.
    const auto wide = DecodeField<R::WideIntegerText, &AllMembers::i64>(1, StampRule::Row);
    const auto dec32 = DecodeField<R::DecimalText, &AllMembers::i32>(1, StampRule::Row);
    // The same decimal rule as above with a wider member: 3000000000 exceeds the 32-bit limit but
    // is kept whole, even though it is ten characters wide.
    const auto dec64 = DecodeField<R::DecimalText, &AllMembers::i64>(1, StampRule::Row);
    // The type number picks the width: 36 reads FF FF FF FF as a signed 32-bit -1, and 37 reads
    // eight bytes.
    const auto byType = DecodeField<R::IntegerByType, &AllMembers::i64>(1, StampRule::Row);
    const auto byWidth = DecodeField<R::IntegerByWidth, &AllMembers::i64>(1, StampRule::Row);
    // Signedness matters only at width 4: the bytes of 0x80000000 give 2147483648 here and
    // -2147483648 under the signed rule. At width 8 the value -3 comes through unchanged.
    const auto uByWidth = DecodeField<R::UnsignedIntegerByWidth, &AllMembers::i64>(1, StampRule::Row);
    const auto i64 = DecodeField<R::Int64, &AllMembers::i64>(1, StampRule::Row);
    const auto byte32 = DecodeField<R::Byte, &AllMembers::i32>(1, StampRule::Row);
    struct Case {
        const char* name;
        const FieldDecoder* rule;
        QByteArray value;
        int type;
        int64_t expected;
    } cases[] = {
        {"integer text", &i32t, "   -42", 1, -42},
        {"integer text saturates", &i32t, "99999999999", 1, 2147483647},
        {"int64 text", &i64t, " 9223372036854775808", 1, 9223372036854775807LL},
        {"wide, 10 wide saturates at 32 bits", &wide, "9999999999", 1, 2147483647},
        {"wide, 11 wide reads 64 bits", &wide, "99999999999", 1, 99999999999LL},
        {"decimal text into 32 bits", &dec32, "   1250", 3, 1250},
        {"decimal text, 10 wide into 64 bits", &dec64, "3000000000", 3, 3000000000LL},
        {"integer by type 36 is 32-bit", &byType, LE<uint32_t>(0xFFFFFFFFu), 36, -1},
        {"integer by type 37 is 64-bit", &byType, LE<int64_t>(-7), 37, -7},
        {"integer by width 4", &byWidth, LE<uint32_t>(0x80000000u), 18, -2147483648LL},
        {"unsigned by width 4", &uByWidth, LE<uint32_t>(0x80000000u), 18, 2147483648LL},
        {"unsigned by width 8", &uByWidth, LE<int64_t>(-3), 19, -3},
        {"int64", &i64, LE<int64_t>(1LL << 40), 19, 1LL << 40},
        {"byte widened", &byte32, QByteArray(1, char(0xFF)), 16, 255},
    };
    for (const Case& c : cases) {
        Decoder d;
        // The member starts at 0, so an expected value of 0 would make this fail; a new case needs
        // a nonzero result.
        EXPECT_TRUE(d.Run(*c.rule, c.value, c.type)) << c.name;
        // The entry records which member kind it writes. Reading the other member would give the 0
        // it started with.
        const int64_t got = c.rule->memberType == MemberType::I32 ? d.row.i32 : d.row.i64;
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_FALSE(d.Run(*c.rule, c.value, c.type)) << c.name << ": same value again";
    }
}

TEST(FieldDecoder, FloatDoubleAndFixedPoint)
{
    const auto ftext = DecodeField<ParseRule::FloatText, &AllMembers::f64>(1, StampRule::Field);
    const auto dbl = DecodeField<ParseRule::Double, &AllMembers::f64>(1, StampRule::Field);
    const auto fixed = DecodeField<ParseRule::FixedPoint, &AllMembers::fixed>(1, StampRule::Field);

    Decoder d;
    // Leading blanks are skipped and reading stops at the first character that cannot continue the
    // number. Text without any number gives 0.0 and is not a failure.
    EXPECT_TRUE(d.Run(ftext, "  3.75xyz"));
    EXPECT_EQ(d.row.f64, 3.75);
    EXPECT_TRUE(d.Run(ftext, "abc"));
    EXPECT_EQ(d.row.f64, 0.0);
    EXPECT_TRUE(d.Run(ftext, "+1e2"));
    EXPECT_EQ(d.row.f64, 100.0);

    const QByteArray nanBytes = LE<double>(std::nan(""));
    EXPECT_TRUE(d.Run(dbl, nanBytes));
    // A NaN compares unequal to itself, so the comparison with the stored value can never find
    // them equal and every arrival stamps.
    EXPECT_TRUE(d.Run(dbl, nanBytes)) << "a NaN always counts as changed";

    // The arriving number is brought to the decimals of the held one and then compared. Held 1500
    // with 2 decimals: 15009 with 3 becomes 1500 and is equal, 15010 becomes 1501 and is a change.
    // Held 15000 with 3: 150 with 1 becomes 15000, equal again.
    struct Case {
        FixedPoint member;
        int64_t mantissa;
        uint8_t decimals;
        bool changed;
    } cases[] = {
        {FixedPoint::Make(1500, 2), 15000, 3, false},
        {FixedPoint::Make(1500, 2), 15009, 3, false},  // the remainder is dropped
        {FixedPoint::Make(1500, 2), 15010, 3, true},
        {FixedPoint::Make(15000, 3), 150, 1, false},
        {FixedPoint::Make(15000, 3), 151, 1, true},
        {FixedPoint::Make(7, 0), 7, 40, true},          // far more decimals: brought to 0
        {FixedPoint::Make(0, 0), 0, 40, false},
        {FixedPoint::Make(1, 30), 1, 0, true},          // overflow when brought up
    };
    for (const Case& c : cases) {
        Decoder f;
        f.row.fixed = c.member;
        f.row.m_bNew = 0;
        EXPECT_EQ(f.Run(fixed, rowtest::Fixed(c.mantissa, c.decimals), 0x22), c.changed)
            << c.mantissa << "/" << int(c.decimals);
        // The new mantissa and decimals are stored even when no change is counted: 15009 with 3
        // decimals replaces 1500 with 2 without a stamp.
        EXPECT_EQ(f.row.fixed.mantissa, c.mantissa);
        EXPECT_EQ(f.row.fixed.decimals, c.decimals);
        // The scale must follow the decimals on every store, or the mantissa would be divided by
        // the wrong power of ten.
        EXPECT_EQ(f.row.fixed.scale, FixedPoint::ScaleOf(c.decimals));
    }
    EXPECT_EQ(FixedPoint::Make(15000, 3).scale, 1000);
}

TEST(FieldDecoder, StampRulesAndChangeMap)
{
    // The expected numbers are totals after two equal stores, so 2 marks the rule that ignores
    // equality and 1 the rules that stamp on change.
    struct Case {
        StampRule stamp;
        bool newRow;
        int rowSeq, fieldSeq;
        bool mapped;
    } cases[] = {
        {StampRule::Row, false, 1, 0, false},
        {StampRule::Field, false, 0, 1, true},
        {StampRule::Field, true, 0, 1, false},
        {StampRule::FieldNoMap, false, 0, 1, false},
        {StampRule::AlwaysField, false, 0, 2, false},
        {StampRule::None, false, 0, 0, false},
    };
    for (const Case& c : cases) {
        Decoder d;
        // A new row still moves the field sequence, but the changed field is not entered in its
        // map.
        d.row.m_bNew = c.newRow;
        // 55 is only the key looked up in the change map later. The flag asks for a mark when the
        // value changes, and this works under every stamp rule tried, `None` included.
        const auto entry = DecodeInt32<&AllMembers::i32>(55, c.stamp, kDecodeMarkOnChange);
        d.Run(entry, LE<uint32_t>(5), 18);
        d.Run(entry, LE<uint32_t>(5), 18);  // unchanged: only "always field stamp" moves
        EXPECT_EQ(d.list.m_nRowSeq, c.rowSeq) << int(c.stamp);
        EXPECT_EQ(d.list.m_nFieldSeq, c.fieldSeq) << int(c.stamp);
        EXPECT_EQ(d.row.m_changeMap.Contains(55), c.mapped) << int(c.stamp);
        EXPECT_EQ(d.row.m_nMarks, kMarkClassChange) << "set on the change, kept after";
    }
}

TEST(FieldDecoder, RevisionsAndRowState)
{
    Decoder d(0);  // eight binary bytes whatever the mode
    EXPECT_TRUE(d.Run(DecodeRevId(), LE<int64_t>(99), 19));
    EXPECT_EQ(d.row.REVID(), 99);
    EXPECT_FALSE(d.Run(DecodeRevId(), LE<int64_t>(99), 19)) << "unchanged REVID moves no counter";
    EXPECT_TRUE(d.Run(DecodeRevId2(), LE<int64_t>(5), 19));
    EXPECT_EQ(d.row.REVID2(), 5);

    // The steps build on each other in one decoder, so their order matters. Going from 0x01 to
    // 0x11 leaves the low bit alone and sets 0x80 only; 0x11 again sets nothing; 0x10 flips the
    // low bit and adds 0x08.
    struct Step {
        uint8_t state;
        uint8_t marks;
        bool stamped;
    } steps[] = {{0x01, 0x88, true}, {0x11, 0x80, true}, {0x11, 0x00, false}, {0x10, 0x88, true}};
    Decoder s;
    for (const Step& st : steps) {
        // Marks stay set once raised, so they are cleared to show what this step alone adds.
        s.row.m_nMarks = 0;
        EXPECT_EQ(s.Run(DecodeRowState(), QByteArray(1, char(st.state)), 16), st.stamped) << int(st.state);
        EXPECT_EQ(s.row.m_nMarks, st.marks) << int(st.state);
        EXPECT_EQ(s.row.m_nState, st.state);
        // The low bit of the state is the deleted flag: 0x11 gives 1 and 0x10 gives 0.
        EXPECT_EQ(s.row.m_bDeleted, st.state & 1);
    }
}

TEST(FieldDecoder, DateAndTimeText)
{
    const rowtest::PinnedDay day;
    const auto date = DecodeField<ParseRule::DateText, &AllMembers::i64>(1, StampRule::Row);
    const auto time = DecodeField<ParseRule::TimeText, &AllMembers::i64>(1, StampRule::Row);
    Decoder d(0);
    // Midnight UTC of 1 January 2024 is 1704067200; local midnight comes three hours earlier, and
    // 1704067200 - 10800 = 1704056400.
    EXPECT_TRUE(d.Run(date, "20240101"));
    EXPECT_EQ(d.row.i64, 1704056400);  // local midnight, UTC+3
    EXPECT_TRUE(d.Run(date, "00000000"));
    EXPECT_EQ(d.row.i64, 0);
    // An impossible date or time is none (a change from the value held), not a failed read.
    for (const char* impossible : {"20241301", "20240230", "20230229", "20240132"}) {
        // Restored to 1 before each value. After the first impossible date the member holds 0, and
        // the next 0 would count as unchanged.
        d.row.i64 = 1;
        EXPECT_TRUE(d.Run(date, impossible)) << impossible;
        EXPECT_EQ(d.row.i64, 0) << impossible;
    }
    EXPECT_TRUE(d.Run(date, "20240229"));
    EXPECT_EQ(d.row.i64, 1709154000) << "29 February of a leap year";
    // The text has no date, so the pinned day supplies it: 09:30 in Moscow is 06:30 UTC, or
    // 1706659200 + 23400 = 1706682600.
    EXPECT_TRUE(d.Run(time, "093000"));
    EXPECT_EQ(d.row.i64, 1706682600);  // 2024-01-31 09:30:00 MSK
    // One part is out of range in each value: the hour, the minute and the second in turn.
    for (const char* impossible : {"250000", "096000", "093060"}) {
        d.row.i64 = 1;
        EXPECT_TRUE(d.Run(time, impossible)) << impossible;
        EXPECT_EQ(d.row.i64, 0) << impossible;
    }
}

// The securities row: both decode trees against the field table, the change
// map it starts with, the fields with rules of their own (ticks, market bits,
// face value, accrued interest, ...), copies, keys, names, the profile
// settings and the option value.
#include "support/Conformance.h"
#include "support/Fixture.h"
#include "support/RowTesting.h"

#include "core/ProtocolValues.h"
#include "core/iface/MicexIface.h"
#include "platform/Profile.h"
#include "tables/RowFactory.h"
#include "tables/TableList.h"
#include "tables/rows/Order.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"
#include "tools/testkit/BlockWriter.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <map>
#include <memory>
#include <variant>

namespace FC = FieldCode;
using namespace conformance;
using rowtest::Apply;
using rowtest::LE;
using rowtest::ModeList;

namespace {

// --- The field table ---------------------------------------------------------

enum class Kind { I32, I64, F64, Text, U8 };

// A class member without its type. Read() casts the address back by the kind, so the two have to
// agree; building the pair in Ref() from one pointer to member keeps them so.
struct MemberRef {
    void* (*get)(CItem&);
    Kind kind;
};

// Takes the member's type from the pointer to member at compile time. A member of a type outside
// the five kinds, say int16_t, stops the build at the static_assert instead of being read through
// a wrong cast.
template <auto M>
MemberRef Ref()
{
    using T = typename decode_detail::MemberTraits<M>::Type;
    Kind k;
    if constexpr (std::is_same_v<T, int32_t>) k = Kind::I32;
    else if constexpr (std::is_same_v<T, int64_t>) k = Kind::I64;
    else if constexpr (std::is_same_v<T, double>) k = Kind::F64;
    else if constexpr (std::is_same_v<T, QString>) k = Kind::Text;
    else {
        static_assert(std::is_same_v<T, uint8_t>);
        k = Kind::U8;
    }
    return {&decode_detail::Access<M>, k};
}

// One field as both modes see it. The modes may store the same field in different members under
// different rules, so each has its own member, rule and stamp. A null rule means the mode has no
// such field, and FieldsOfMode() leaves it out.
struct FieldRow {
    int32_t code;
    const char* name;
    MemberRef textMember;
    const char* textRule;
    StampRule textStamp;
    MemberRef binaryMember;
    const char* binaryRule;
    StampRule binaryStamp;
};

// Turns the included table into rows by defining its macros as FieldRow initialisers. The two
// macros differ in where the member lives: CLSecurity or revision_ids. Both are undefined
// afterwards because SeededCodesOfTable() includes the same table with other definitions. The
// vector is static, so it is built on the first call and the returned reference stays good.
const std::vector<FieldRow>& FieldTable()
{
#define SECURITY_FIELD(code, name, tm, tr, ts, bm, br, bs) \
    FieldRow{code, name, Ref<&CLSecurity::tm>(), tr, S::ts, Ref<&CLSecurity::bm>(), br, S::bs},
// The revision numbers are the row header's.
#define SECURITY_HEADER_FIELD(code, name, tm, tr, ts, bm, br, bs) \
    FieldRow{code, name, Ref<revision_ids::tm>(), tr, S::ts, Ref<revision_ids::bm>(), br, S::bs},
    static const std::vector<FieldRow> rows{
#include "SecurityFieldTable.h"
    };
#undef SECURITY_HEADER_FIELD
#undef SECURITY_FIELD
    return rows;
}

// The second reading of the same table: the field macros expand to nothing here, which leaves just
// the seeded codes, in table order. A code is added to the list by its FieldCode name, so an
// unknown name does not compile.
std::vector<int32_t> SeededCodesOfTable()
{
    std::vector<int32_t> codes;
#define SECURITY_FIELD(...)
#define SECURITY_HEADER_FIELD(...)
#define SECURITY_SEEDED_CODE(name) codes.push_back(FC::name);
#include "SecurityFieldTable.h"
#undef SECURITY_SEEDED_CODE
#undef SECURITY_HEADER_FIELD
#undef SECURITY_FIELD
    return codes;
}

// The decoder rule a plain rule name of the table is; Custom for the rules
// the row has of its own.
ParseRule DecoderRuleOf(const std::string& rule)
{
    // A name missing here is taken for a rule of the row's own. A misspelt plain rule therefore
    // does not slip through: it comes out as Custom, and SampleOf() then fails for want of a
    // sample. "byte" and "first byte" are one rule to the decoder.
    static const std::map<std::string, ParseRule> plain{{"text", R::Text}, {"trimmed text", R::TrimmedText},
        {"integer text", R::IntegerText}, {"int64 text", R::Int64Text}, {"wide integer text", R::WideIntegerText},
        {"decimal text", R::DecimalText}, {"date text", R::DateText}, {"time text", R::TimeText},
        {"float text", R::FloatText}, {"byte", R::Byte}, {"first byte", R::Byte}, {"int32", R::Int32},
        {"int64", R::Int64}, {"integer by type", R::IntegerByType}, {"double", R::Double},
        {"row state", R::RowState}, {"revid", R::RevId}, {"revid2", R::RevId2}};
    const auto it = plain.find(rule);
    return it == plain.end() ? R::Custom : it->second;
}

using Value = std::variant<int64_t, double, QString>;

// A wire value of one of the row's own rules, the field type it travels as,
// and what lands in the member.
struct Sample {
    QByteArray bytes;
    int32_t type;
    // Integers of every width are held as int64_t, as Read() returns them.
    Value expected;
};

// The samples are picked so that a wrong width, sign or trim changes the result. A new rule name
// in the table that DecoderRuleOf() does not know needs a sample here.
Sample SampleOf(const std::string& rule)
{
    // The byte 0xC0 is the Cyrillic capital A of Windows-1251, U+0410, so the sample checks the
    // character conversion as well. The trailing space is expected back, because these rules do
    // not trim.
    if (rule == "text then tick countdown" || rule == "text then market bits" || rule == "text then copy")
        return {QByteArray("AB \xC0 ", 5), 0, QString::fromUtf8("AB \u0410 ")};
    if (rule == "integer text then face value" || rule == "integer text widened")
        return {"   -42", 1, int64_t(-42)};
    // More than 32 bits can hold, so a reading cut to 32 bits would show.
    if (rule == "accrued interest text")
        return {"  123456789012", 3, int64_t(123456789012LL)};
    if (rule == "decimal text then tick step")
        return {"  12345", 3, int64_t(12345)};
    // 456 is 0x1C8, and its low byte 0xC8 is 200: that is what the one-byte member must hold.
    if (rule == "integer text low byte")
        return {"   456", 1, int64_t(456 & 0xFF)};
    if (rule == "int32 then tick step")
        return {LE<int32_t>(-70000), 18, int64_t(-70000)};
    // The bytes are those of -2 in 32 bits. Widening without the sign would give 4294967294
    // instead.
    if (rule == "int32 widened" || rule == "integer by width, low 32 bits compared")
        return {LE<uint32_t>(0xFFFFFFFEu), 18, int64_t(-2)};
    // 2.25 has an exact binary form, so comparing the doubles for equality is sound.
    if (rule == "face value")
        return {LE<double>(2.25), 0x21, 2.25};
    // Fails the test by name; the empty sample returned after it merely lets the remaining fields
    // be listed.
    ADD_FAILURE() << "no sample for the rule " << rule;
    return {};
}

// Widens the 32-bit and 8-bit members to int64_t. Two variants are equal only if they hold the
// same alternative, so an int32_t member has to arrive as the int64_t that the sample expects.
Value Read(CItem& row, const MemberRef& m)
{
    void* p = m.get(row);
    switch (m.kind) {
    case Kind::I32: return int64_t(*static_cast<int32_t*>(p));
    case Kind::I64: return *static_cast<int64_t*>(p);
    case Kind::U8: return int64_t(*static_cast<uint8_t*>(p));
    case Kind::F64: return *static_cast<double*>(p);
    case Kind::Text: return *static_cast<QString*>(p);
    }
    // Reached by a kind outside the enumeration only; it satisfies the compiler about a missing
    // return.
    return {};
}

// Text for a failure message. The last std::get needs no test, since the other two alternatives
// have been ruled out by then.
std::string Show(const Value& v)
{
    if (auto i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) return std::to_string(*d);
    return std::get<QString>(v).toStdString();
}

// The field table of one mode as the conformance check takes it; the row's
// own rules come with a sample, so they are stored and stamped like the rest.
std::vector<ExpectedField> FieldsOfMode(bool textMode)
{
    std::vector<ExpectedField> fields;
    for (const FieldRow& f : FieldTable()) {
        const char* rule = textMode ? f.textRule : f.binaryRule;
        if (!rule)
            continue;
        const StampRule stamp = textMode ? f.textStamp : f.binaryStamp;
        const MemberRef member = textMode ? f.textMember : f.binaryMember;
        const ParseRule parse = DecoderRuleOf(rule);
        // For a plain rule the conformance check is given the rule and the member's accessor. The
        // custom rules below bring their own bytes and their own check instead.
        if (parse != R::Custom) {
            fields.push_back({f.code, parse, stamp, 0, member.get, {}});
            continue;
        }
        const Sample sample = SampleOf(rule);
        // Captured by value, because the check runs after this loop, when the sample and the
        // member reference are gone. The name is a plain pointer into the static table and
        // outlives the check.
        auto check = [member, expected = sample.expected, name = f.name](CItem& row) {
            const Value got = Read(row, member);
            EXPECT_EQ(got, expected) << name << ": stored " << Show(got) << ", expected " << Show(expected);
        };
        fields.push_back(ExpectCustom(f.code, stamp, 0, {sample.bytes, sample.type, check}));
    }
    return fields;
}

} // namespace

TEST(SecurityRow, FieldTableHasTheFieldsOfBothModes)
{
    // The sizes are pinned because the conformance tests walk the table itself: a field dropped
    // from it would just be checked no more. The seeded count is held against both the class's
    // constant and the table's list, which could otherwise drift apart.
    EXPECT_EQ(FieldTable().size(), 145u);
    EXPECT_EQ(SecurityChangeMap::kSeededCount, 78);
    EXPECT_EQ(SeededCodesOfTable().size(), 78u);
}

TEST(SecurityRow, BinaryTreeDecodesEveryFieldOfTheTable)
{
    CheckConformance(CLSecurity::kKind, false, FieldsOfMode(false));
}
TEST(SecurityRow, TextTreeDecodesEveryFieldOfTheTable)
{
    CheckConformance(CLSecurity::kKind, true, FieldsOfMode(true));
}

TEST(SecurityRow, FactoryMakesSecurityRowsForBothTables)
{
    for (int32_t table : {TableCode::SECURITIES, TableCode::CROSSRATES}) {
        // The caller owns the row the factory makes. The cast also accepts a class derived from
        // CLSecurity, so the test does not tell which of the two classes a table gets.
        std::unique_ptr<CItem> row(RowFactory::CreateForTable(table));
        ASSERT_NE(dynamic_cast<CLSecurity*>(row.get()), nullptr) << table;
        EXPECT_EQ(row->m_nKind, 3);
    }
}

// --- Construction, copy and the change map ------------------------------------

TEST(SecurityRow, DefaultsOfTheNamedMembers)
{
    const CLSecurity s;
    EXPECT_EQ(s.m_nKind, 3);
    EXPECT_EQ(s.LOTSIZE, 1);
    EXPECT_EQ(s.LOTDIVIDER, 1);
    EXPECT_EQ(s.FLAGS, 0x10);
    EXPECT_EQ(s.CALLPUT, ' ');
    EXPECT_EQ(s.AuxValue19, 100000);
    EXPECT_EQ(s.AuxValue24, 1);
    EXPECT_EQ(s.BPRICEFACTOR, 1.0);
    EXPECT_EQ(s.SPRICEFACTOR, 1.0);
    EXPECT_EQ(s.AuxFactor1, 1.0);
    EXPECT_EQ(double(s.AuxFactor3), 1.0);
    EXPECT_EQ(s.BoardRow, nullptr);
    const CXSecurity x;
    for (double v : x.ScaledValues)
        EXPECT_EQ(v, 0.0);
    EXPECT_EQ(x.m_nKind, 3);
}

TEST(SecurityRow, NewRowStartsWithTheSeededChangeMapEntries)
{
    const CLSecurity s;
    EXPECT_EQ(s.m_changeMap.Count(), 78);
    // A seeded code is present with a stamp of 0, so being in the map and having been changed are
    // two separate questions. The codes checked as absent afterwards show that the map does not
    // simply answer yes.
    for (int32_t code : SeededCodesOfTable()) {
        EXPECT_TRUE(s.m_changeMap.Contains(code)) << code;
        EXPECT_EQ(s.m_changeMap.Get(code), 0);
    }
    EXPECT_FALSE(s.m_changeMap.Contains(FC::SECCODE));
    EXPECT_FALSE(s.m_changeMap.Contains(FC::PREVWAPRICE));
    // The same answers through the engine's view of the map.
    const RowClassInfo* info = RowFactory::ClassOfKind(3);
    CLSecurity row;
    ASSERT_NE(info->changeMap, nullptr);
    EXPECT_EQ(info->changeMap(row)->Count(), 78);
    EXPECT_TRUE(info->changeMap(row)->Contains(FC::BID));
}

// Setting a seeded code changes its entry in place, and a code outside the seed adds one: 78 + 1 =
// 79 after three updates of two fields. The third update moved BID to the newest sequence number,
// which leaves PREVWAPRICE one behind.
TEST(SecurityRow, ChangeMapCountsSeededAndOtherEntriesOnce)
{
    ModeList list(false);
    CLSecurity s;
    ASSERT_EQ(Apply(list, s, FC::BID, LE<int32_t>(5), 18), 1);           // seeded code
    ASSERT_EQ(Apply(list, s, FC::PREVWAPRICE, LE<int32_t>(7), 18), 1);   // not seeded
    ASSERT_EQ(Apply(list, s, FC::BID, LE<int32_t>(6), 18), 1);
    EXPECT_EQ(s.m_changeMap.Count(), 79);
    EXPECT_EQ(s.m_changeMap.Get(FC::BID), list.m_nFieldSeq);
    EXPECT_EQ(s.m_changeMap.Get(FC::PREVWAPRICE), list.m_nFieldSeq - 1);
    // Clearing drops the seeded entries too; they are not put back with zeros.
    s.m_changeMap.Clear();
    EXPECT_TRUE(s.m_changeMap.IsEmpty());
    EXPECT_FALSE(s.m_changeMap.Contains(FC::BID));
}

TEST(SecurityRow, UpdateOfBidEntersTheChangeMapOnlyAfterTheCreatingRead)
{
    const auto iface = fixture::LoadSecuritiesIface();
    CTableList list;
    rowtest::Bind(list, *iface, "SECURITIES");
    testkit::BlockWriter w(*list.m_pTable, false);
    w.FullRow({{"SECBOARD", "TQBR"}, {"SECCODE", "SBER"}, {"BID", 100}, {"LAST", 101}});
    ASSERT_EQ(rowtest::ApplyBlock(list, w.Block()), 1);
    auto* s = dynamic_cast<CLSecurity*>(list.GetHead());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->BID, 100);
    EXPECT_EQ(s->m_changeMap.Count(), 78);
    EXPECT_EQ(s->m_changeMap.Get(FC::BID), 0) << "the creating read leaves the map as constructed";

    testkit::BlockWriter u(*list.m_pTable, false);
    // The partial row names the same board and code, so it must find the existing row: the count
    // stays 1 and s still points at the row that was updated. LAST is not sent this time and keeps
    // its stamp of 0.
    u.PartialRow({{"SECBOARD", "TQBR"}, {"SECCODE", "SBER"}, {"BID", 99}});
    ASSERT_EQ(rowtest::ApplyBlock(list, u.Block()), 1);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(s->BID, 99);
    EXPECT_EQ(s->m_changeMap.Get(FC::BID), list.m_nFieldSeq);
    EXPECT_EQ(s->m_changeMap.Get(FC::LAST), 0);
    list.RemoveAllRows();
}

// Each member gets a value unlike its default, so that a member left out of the copy shows.
// Copying and assigning differ for the uncopied parts: a copy gets them fresh, while an assignment
// leaves the target's as they were.
TEST(SecurityRow, CopyCarriesMembersAndHeaderButNotTheUncopiedParts)
{
    CLSecurity src;
    src.m_nId = 7;
    src.m_nRowSeq = 11;
    src.Revisions().REVID = 12;
    src.SECBOARD = QStringLiteral("TQBR");
    src.SECCODE = QStringLiteral("SBER");
    src.LAST = 30512;
    // Bit 40 is lost if the member is ever copied through 32 bits.
    src.BIDDEPTH = 1LL << 40;
    src.FACEVALUE = 3.5;
    src.CALLPUT = 'P';
    src.DIVIDENDDATE = 1700000000;
    src.AuxFactor2 = 2.0;
    src.AuxFactor3 = 3.0;
    src.AuxValue25 = 25;
    src.AuxValue64_4 = 44;
    src.AuxText4 = QStringLiteral("t");
    src.AuxMap.insert(&src, &src);
    src.SubList1.AddTail(&src);
    src.m_changeMap.Set(FC::STATUS, 9);

    const CLSecurity copy(src);
    EXPECT_EQ(copy.m_nId, 7);
    EXPECT_EQ(copy.m_nRowSeq, 11);
    EXPECT_EQ(copy.REVID(), 12);
    EXPECT_EQ(copy.GetKey(), QStringLiteral("TQBRSBER"));
    EXPECT_EQ(copy.LAST, 30512);
    EXPECT_EQ(copy.BIDDEPTH, 1LL << 40);
    EXPECT_EQ(copy.FACEVALUE, 3.5);
    EXPECT_EQ(copy.CALLPUT, 'P');
    EXPECT_EQ(copy.DIVIDENDDATE, 1700000000);
    EXPECT_EQ(copy.AuxFactor2, 2.0);
    EXPECT_EQ(copy.AuxValue64_4, 44);
    EXPECT_EQ(copy.AuxText4, QStringLiteral("t"));
    // Back at the default 1.0, not the 3.0 of the source; AuxValue25 likewise is 0 and not 25.
    EXPECT_EQ(double(copy.AuxFactor3), 1.0);
    EXPECT_EQ(int32_t(copy.AuxValue25), 0);
    EXPECT_TRUE(copy.AuxMap.isEmpty());
    EXPECT_TRUE(copy.SubList1.IsEmpty());
    EXPECT_TRUE(copy.m_changeMap.IsEmpty()) << "a copy starts with an empty map, not the seeded one";

    CLSecurity target;
    target.AuxFactor3 = 5.0;
    target.m_changeMap.Set(FC::PREVWAPRICE, 4);
    target = src;
    EXPECT_EQ(target.LAST, 30512);
    EXPECT_EQ(double(target.AuxFactor3), 5.0) << "assignment leaves the target's value";
    // The target's own stamp of 4 survives, and the 9 the source had for STATUS does not come
    // over.
    EXPECT_EQ(target.m_changeMap.Get(FC::PREVWAPRICE), 4);
    EXPECT_EQ(target.m_changeMap.Get(FC::STATUS), 0);

    // Cloning through the factory is the copy.
    std::unique_ptr<CItem> clone(RowFactory::Clone(&src));
    // The clone is asked for through a CItem pointer, so the cast proves that the whole row was
    // copied and not just its base part.
    ASSERT_NE(dynamic_cast<CLSecurity*>(clone.get()), nullptr);
    EXPECT_EQ(static_cast<CLSecurity&>(*clone).LAST, 30512);
    // The row was linked into its own sub-list above; taking it out leaves that list empty before
    // src is destroyed.
    src.SubList1.RemoveTail();
}

TEST(SecurityRow, DestructorDeletesTheObjectsOfTheFourthSubList)
{
    // Leak checking of the sanitizer build fails this test when they stay.
    auto* s = new CXSecurity;
    // The fourth sub-list owns its rows, whatever their class, and the row deletes them when it
    // ends. The second one does not: if it did, the delete of linked below would free the same
    // object twice.
    s->SubList4.AddTail(new CLSecurity);
    s->SubList4.AddTail(new CItem(5));
    CItem* linked = new CItem(6);
    s->SubList2.AddTail(linked);
    // Deleted through the base pointer, as code that knows rows just as CItem would do; this
    // relies on the virtual destructor to reach the sub-lists.
    delete static_cast<CItem*>(s);
    delete linked;  // the other sub-lists only link theirs
}

// --- Fields with rules of their own --------------------------------------------

TEST(SecurityRow, TickOfLastPriceAndItsCountdown)
{
    for (bool textMode : {false, true}) {
        SCOPED_TRACE(textMode ? "text mode" : "binary mode");
        ModeList list(textMode);
        // The same price in each mode's wire form: nine characters padded on the left, or four raw
        // bytes.
        auto last = [&](int v) {
            return textMode ? QByteArray::number(v).rightJustified(9, ' ') : LE<int32_t>(v);
        };
        const int lastType = textMode ? 3 : 18;
        CLSecurity s;
        // Marks the read that creates the row: its first price becomes the tick base without
        // counting as a move, so delta and countdown stay 0.
        s.m_bNew = 1;
        ASSERT_EQ(Apply(list, s, FC::SECCODE, "SBER", 0), 1);
        ASSERT_EQ(Apply(list, s, FC::LAST, last(100), lastType), 1);
        EXPECT_EQ(s.TickBase, 100);
        EXPECT_EQ(s.TickDelta, 0);
        EXPECT_EQ(s.TickCountdown, 0);

        s.m_bNew = 0;
        ASSERT_EQ(Apply(list, s, FC::SECCODE, "SBER", 0), 1);
        ASSERT_EQ(Apply(list, s, FC::LAST, last(103), lastType), 1);
        // 103 against the base of 100 gives a tick of 3, starts the countdown at 5 and moves the
        // base to 103.
        EXPECT_EQ(s.TickDelta, 3);
        EXPECT_EQ(s.TickCountdown, 5);
        EXPECT_EQ(s.TickBase, 103);
        if (textMode)
            EXPECT_EQ(s.LastDelta, 3);
        else
            EXPECT_EQ(s.LastDelta, 0) << "binary mode leaves LastDelta alone";
        // Each read that brings SECCODE takes one off the countdown: 4, 3, 2, 1, 0. The delta
        // still stands on the read that reaches 0 and is dropped by the next one, while the
        // countdown stays at 0 and does not go negative.
        for (int read = 1; read <= 5; ++read) {
            ASSERT_EQ(Apply(list, s, FC::SECCODE, "SBER", 0), 1);
            EXPECT_EQ(s.TickCountdown, 5 - read);
            EXPECT_EQ(s.TickDelta, 3) << "read " << read;
        }
        ASSERT_EQ(Apply(list, s, FC::SECCODE, "SBER", 0), 1);
        EXPECT_EQ(s.TickCountdown, 0);
        EXPECT_EQ(s.TickDelta, 0);
    }
}

TEST(SecurityRow, ExtremePriceMovesWrapInsteadOfOverflowing)
{
    ModeList list(true);
    CLSecurity s;
    s.LAST = -2147483647;
    s.TickBase = -2147483647;
    ASSERT_EQ(Apply(list, s, FC::LAST, " 2147483647", 3), 1);
    EXPECT_EQ(s.LAST, 2147483647);
    // The true difference, 4294967294, does not fit an int32_t, and signed overflow is undefined
    // in C++. Subtracting as unsigned wraps to 0xFFFFFFFE, which is -2 as a signed number.
    EXPECT_EQ(s.LastDelta, int32_t(uint32_t(2147483647) - uint32_t(-2147483647)));
    EXPECT_EQ(s.TickDelta, s.LastDelta);
}

// The code first takes both 0x10 and 0x20 away and then sets one of them or neither; other bits
// stay. So 0x11 with "RPS " becomes 0x21. The match covers all four characters and the case of the
// letters, which is why "RPS" with a zero byte in place of the space clears both bits: 0x32
// becomes 0x02.
TEST(SecurityRow, MarketCodeSetsTheMarketBitsOfFlagsInTextMode)
{
    struct Case {
        const char* name;
        QByteArray code;
        int32_t flagsBefore;
        int32_t flagsAfter;
    } cases[] = {
        {"negotiated-deals market", QByteArray("RPS ", 4), 0x10 | 0x01, 0x20 | 0x01},
        {"main market", QByteArray("FOND", 4), 0x20 | 0x04, 0x10 | 0x04},
        {"RPS padded with a zero byte", QByteArray("RPS\0", 4), 0x30 | 0x02, 0x02},
        {"other market", QByteArray("REPT", 4), 0x10, 0},
        {"lower case", QByteArray("fond", 4), 0x10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModeList list(true);
        CLSecurity s;
        s.FLAGS = c.flagsBefore;
        ASSERT_EQ(Apply(list, s, FC::MARKETCODE, c.code, 0), 1);
        EXPECT_EQ(s.FLAGS, c.flagsAfter);
    }
    // Binary mode stores the code only.
    ModeList list(false);
    CLSecurity s;
    ASSERT_EQ(Apply(list, s, FC::MARKETCODE, QByteArray("RPS ", 4), 26), 1);
    EXPECT_EQ(s.MARKETCODE, QStringLiteral("RPS "));
    // 0x10 is the value a new row has, so the code "RPS " did not touch it here.
    EXPECT_EQ(s.FLAGS, 0x10);
}

// In text mode FACEVALUE fills the scaled integer, and DECIMALS divides it: 100000 / 10^2 = 1000.
// In binary mode the division happens when FACEVALUE itself arrives, with the DECIMALS the row has
// by then, and the scaled integer is not used.
TEST(SecurityRow, FaceValueWithDecimals)
{
    ModeList text(true);
    CLSecurity s;
    ASSERT_EQ(Apply(text, s, FC::FACEVALUE, "    100000", 1), 1);
    ASSERT_EQ(Apply(text, s, FC::DECIMALS, " 2", 1), 1);
    EXPECT_EQ(s.FaceValueScaled, 100000);
    EXPECT_EQ(s.FACEVALUE, 1000.0);
    ASSERT_EQ(Apply(text, s, FC::FACEVALUE, "    250000", 1), 1);
    EXPECT_EQ(s.FaceValueScaled, 250000);
    EXPECT_EQ(s.FACEVALUE, 1000.0) << "only DECIMALS recomputes the face value";
    ASSERT_EQ(Apply(text, s, FC::DECIMALS, "-1", 1), 1);
    EXPECT_EQ(s.FACEVALUE, 250000.0) << "no decimals: a scale of 1";
    // A DECIMALS far beyond any price neither overflows nor runs for long.
    ASSERT_EQ(Apply(text, s, FC::DECIMALS, "2000000000", 1), 1);
    // The scale is so large that the quotient comes out as 0.
    EXPECT_EQ(s.FACEVALUE, 0.0);
    ASSERT_EQ(Apply(text, s, FC::DECIMALS, "        12", 1), 1);
    EXPECT_DOUBLE_EQ(s.FACEVALUE, 250000.0 / 1e12);

    struct Case {
        const char* name;
        QByteArray bytes;
        int type;
        int32_t decimals;
        double faceValue;
    } cases[] = {
        {"double as sent", LE<double>(1000.5), 0x21, 2, 1000.5},
        {"int64 scaled by DECIMALS", LE<int64_t>(150075), 19, 2, 1500.75},
        {"int64 without decimals", LE<int64_t>(-3), 19, 0, -3.0},
        {"four bytes", LE<int32_t>(1000), 18, 1, 100.0},
    };
    // The integer forms are divided, 150075 / 10^2 = 1500.75 and 1000 / 10^1 = 100, whereas a
    // double is taken as sent, whatever DECIMALS says.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModeList list(false);
        CLSecurity row;
        row.DECIMALS = c.decimals;
        const int64_t rowSeq = list.m_nRowSeq;
        ASSERT_EQ(Apply(list, row, FC::FACEVALUE, c.bytes, c.type), 1);
        EXPECT_EQ(row.FACEVALUE, c.faceValue);
        EXPECT_EQ(row.FaceValueScaled, 0);
        EXPECT_EQ(list.m_nRowSeq, rowSeq + 1);
        // The change is judged on the resulting quotient, so sending the same bytes again must not
        // stamp the row a second time.
        ASSERT_EQ(Apply(list, row, FC::FACEVALUE, c.bytes, c.type), 1);
        EXPECT_EQ(list.m_nRowSeq, rowSeq + 1) << "the same quotient is no change";
    }
}

// The field's type picks the reading. In text a decimal type is taken as a plain integer, while a
// float is scaled by DECIMALS: 12.345 with two decimals is stored as 1235. In binary the width
// decides, and four bytes keep their sign.
TEST(SecurityRow, AccruedInterestByTypeAndWidth)
{
    struct Case {
        const char* name;
        int mode;
        QByteArray bytes;
        int type;
        int32_t decimals;
        int64_t before;
        int64_t after;
        bool stamped;
    } cases[] = {
        {"text, decimal type read as an integer", 0, "   1234567", 3, 2, 0, 1234567, true},
        {"text, float scaled and rounded", 0, "12.345", 0, 2, 0, 1235, true},
        {"text, negative float", 0, "-0.5", 0, 1, 0, -4, true},
        {"text, float beyond 64 bits saturates", 0, "1e300", 0, 2, 0, INT64_MAX, true},
        {"binary, width 4 holding -1", 2, LE<int32_t>(-1), 18, 0, 0, -1, true},
        {"binary, width 8", 2, LE<int64_t>(1LL << 40), 19, 0, 0, 1LL << 40, true},
        {"binary, width 4, change above bit 31 only", 2, LE<int32_t>(5), 18, 0, (1LL << 32) + 5, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTableList list;
        list.m_nIfaceMode = c.mode;
        CLSecurity s;
        s.DECIMALS = c.decimals;
        s.ACCRUEDINT = c.before;
        ASSERT_EQ(Apply(list, s, FC::ACCRUEDINT, c.bytes, c.type), 1);
        EXPECT_EQ(s.ACCRUEDINT, c.after);
        // In the last case the old value is 4294967301, whose low 32 bits are 5. The sent 5 equals
        // them, so the member is overwritten but the row counts as unchanged.
        EXPECT_EQ(list.m_nRowSeq, c.stamped ? 1 : 0);
    }
}

TEST(SecurityRow, QuantitiesWidenedFromThirtyTwoBits)
{
    ModeList list(false);
    CLSecurity s;
    // Not the creating read, so changes are entered in the change map.
    s.m_bNew = 0;
    s.QTY = (1LL << 32) + 5;
    ASSERT_EQ(Apply(list, s, FC::QTY, LE<int32_t>(5), 18), 1);
    EXPECT_EQ(s.QTY, 5);
    EXPECT_EQ(list.m_nFieldSeq, 0) << "only the low 32 bits count for the change";
    ASSERT_EQ(Apply(list, s, FC::NUMCONTRACTS, LE<int32_t>(-7), 18), 1);
    EXPECT_EQ(s.NUMCONTRACTS, -7);
    EXPECT_EQ(s.m_changeMap.Get(FC::NUMCONTRACTS), list.m_nFieldSeq);

    ModeList text(true);
    ASSERT_EQ(Apply(text, s, FC::CONTRACTS, "99999999999", 1), 1);
    EXPECT_EQ(s.CONTRACTS, 2147483647) << "integer text saturates at 32 bits";
    // For QTY the number of characters picks the reading: eleven are read in 64 bits, while ten,
    // as below, are held to 2147483647 even though 9999999999 would fit the member. CONTRACTS
    // above has the 32-bit limit even at eleven characters.
    ASSERT_EQ(Apply(text, s, FC::QTY, "99999999999", 1), 1);
    EXPECT_EQ(s.QTY, 99999999999LL) << "a wide field is read in 64 bits";
    ASSERT_EQ(Apply(text, s, FC::QTY, "9999999999", 1), 1);
    EXPECT_EQ(s.QTY, 2147483647) << "a field of ten characters saturates at 32 bits";
}

// Two field codes write one member, so the value is that of whichever came last, and the order of
// fields within a row matters. The change map still keeps a stamp for each code.
TEST(SecurityRow, SettlePriceAndWeightedPriceShareTheMemberInFieldOrder)
{
    ModeList list(false);
    CLSecurity s;
    ASSERT_EQ(Apply(list, s, FC::WAPRICE, LE<int32_t>(100), 18), 1);
    ASSERT_EQ(Apply(list, s, FC::SETTLEPRICE, LE<int32_t>(200), 18), 1);
    EXPECT_EQ(s.WAPRICE, 200);
    EXPECT_EQ(s.m_changeMap.Get(FC::SETTLEPRICE), list.m_nFieldSeq);
    EXPECT_EQ(s.m_changeMap.Get(FC::WAPRICE), list.m_nFieldSeq - 1);
    ASSERT_EQ(Apply(list, s, FC::WAPRICE, LE<int32_t>(150), 18), 1);
    EXPECT_EQ(s.WAPRICE, 150);
}

TEST(SecurityRow, OptionCharactersAndComplexProduct)
{
    ModeList text(true);
    CLSecurity s;
    ASSERT_EQ(Apply(text, s, FC::STYLE, "  65", 1), 1);
    EXPECT_EQ(s.STYLE, 'A');
    // 322 is 0x142; its low byte 0x42 is 'B'.
    ASSERT_EQ(Apply(text, s, FC::STYLE, " 322", 1), 1);
    EXPECT_EQ(s.STYLE, 'B') << "the low byte of the integer";
    ASSERT_EQ(Apply(text, s, FC::CALLPUT, "Put", 0), 1);
    EXPECT_EQ(s.CALLPUT, 'P');
    ASSERT_EQ(Apply(text, s, FC::COMPLEXPRODUCT, "CAT7 ", 0), 1);
    EXPECT_EQ(s.COMPLEXPRODUCT, QStringLiteral("CAT7 "));
    // Text mode stores the value twice, in the field's member and in this one; binary mode leaves
    // the second member empty, as checked below.
    EXPECT_EQ(s.ComplexProductReceived, QStringLiteral("CAT7 "));

    ModeList binary(false);
    CLSecurity b;
    ASSERT_EQ(Apply(binary, b, FC::STYLE, "E", 16), 1);
    EXPECT_EQ(b.STYLE, 'E');
    ASSERT_EQ(Apply(binary, b, FC::COMPLEXPRODUCT, "CAT7", 26), 1);
    EXPECT_EQ(b.COMPLEXPRODUCT, QStringLiteral("CAT7"));
    EXPECT_TRUE(b.ComplexProductReceived.isEmpty());
}

// --- Keys and names ---------------------------------------------------------------

TEST(SecurityRow, KeysCodesAndDisplayNames)
{
    // The key is the board brought to exactly four characters, padded or cut, followed by the code
    // without trailing whitespace: "EQ" gives "EQ  SBER", "TQBRXX" gives "TQBRSBER", and an empty
    // board four spaces. Spaces inside a code stay. Without a short name the display name is the
    // code in brackets; the spaced form turns each underscore into a space, a trailing one too.
    struct Case {
        const char* board;
        const char* code;
        const char* shortName;
        const char* key;
        const char* codeOnly;
        const char* display;
        const char* spaced;
    } cases[] = {
        {"TQBR", "SBER", "", "TQBRSBER", "SBER", "[SBER]", "[SBER]"},
        {"EQ", "SBER", "", "EQ  SBER", "SBER", "[SBER]", "[SBER]"},
        {"TQBRXX", "SBER  \t", "", "TQBRSBER", "SBER", "[SBER]", "[SBER]"},
        {"TQBR", "GAZP    ", "", "TQBRGAZP", "GAZP", "[GAZP]", "[GAZP]"},
        {"TQBR", "GAZP", "Gazprom_ao", "TQBRGAZP", "GAZP", "Gazprom_ao", "Gazprom ao"},
        {"TQBR", "    ", "", "TQBR", "", "[]", "[]"},
        {"", "X Y ", "A_B_", "    X Y", "X Y", "A_B_", "A B "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.board << "/" << c.code);
        CLSecurity s;
        s.SECBOARD = QString::fromLatin1(c.board);
        s.SECCODE = QString::fromLatin1(c.code);
        s.SHORTNAME = QString::fromLatin1(c.shortName);
        EXPECT_EQ(s.GetKey(), QString::fromLatin1(c.key));
        EXPECT_EQ(s.GetCode(), QString::fromLatin1(c.codeOnly));
        EXPECT_EQ(s.GetDisplayName(), QString::fromLatin1(c.display));
        EXPECT_EQ(s.GetDisplayNameSpaced(), QString::fromLatin1(c.spaced));
    }
}

// --- Profile settings -------------------------------------------------------------

class SecurityProfile : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() makes the framework skip the test body, so no test runs
        // without a profile.
        ASSERT_TRUE(dir.isValid());
        profile = std::make_unique<CProfile>(dir.filePath(QStringLiteral("profile.ini")));
        SetAppProfile(profile.get());
    }
    // The application's profile is a raw pointer to this fixture's object, so it is taken back
    // before the fixture destroys the profile.
    void TearDown() override { SetAppProfile(nullptr); }

    // Declared before the profile, so it is destroyed after it: the directory outlives the object
    // whose file lies in it.
    QTemporaryDir dir;
    std::unique_ptr<CProfile> profile;
};

TEST_F(SecurityProfile, PersonalListEntriesAndTheirDefaults)
{
    // An entry's name is board, code and a suffix, all in one section. The defaults under test are
    // an empty symbol, row -1, volatility off and 0, and an export flag that follows the symbol: 1
    // with one, 0 without. A stored flag wins over that, as for GAZP.
    const QString section = QStringLiteral("PersonalLists\\SECURITIES");
    profile->WriteProfileString(section, QStringLiteral("TQBRSBER_Symbol"), QStringLiteral("SBER.MM"));
    profile->WriteProfileInt(section, QStringLiteral("TQBRSBER_Row"), 4);
    profile->WriteProfileString(section, QStringLiteral("TQBRGAZP_Symbol"), QStringLiteral("GZ"));
    profile->WriteProfileInt(section, QStringLiteral("TQBRGAZP_Export"), 0);
    profile->WriteProfileInt(section, QStringLiteral("TQBRLKOH_UserVolatility"), 1);
    profile->WriteProfileInt(section, QStringLiteral("TQBRLKOH_UserVolatilityValue"), 2550);
    // The two spaces belong to the name. The lookup joins board and code as they are, unlike
    // GetKey(), so the board "EQ  " finds this entry and "EQ" looks for "EQSBER_Row" and gets the
    // default.
    profile->WriteProfileInt(section, QStringLiteral("EQ  SBER_Row"), 9);

    struct Case {
        const char* board;
        const char* code;
        const char* symbol;
        int row;
        int exportFlag;
        int volatilityOn;
        int volatility;
    } cases[] = {
        {"TQBR", "SBER", "SBER.MM", 4, 1, 0, 0},  // no _Export: 1 with a symbol
        {"TQBR", "GAZP", "GZ", -1, 0, 0, 0},
        {"TQBR", "LKOH", "", -1, 0, 1, 2550},     // no symbol: export 0
        {"EQ  ", "SBER", "", 9, 0, 0, 0},         // board and code as stored, unpadded
        {"EQ", "SBER", "", -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.board << c.code);
        CLSecurity s;
        s.SECBOARD = QString::fromLatin1(c.board);
        s.SECCODE = QString::fromLatin1(c.code);
        // The result tells that a profile was there, not that an entry was found: the last case
        // expects 1 with nothing but defaults.
        EXPECT_EQ(s.LoadPersonalList(), 1);
        EXPECT_EQ(s.LoadUserVolatility(), 1);
        EXPECT_EQ(s.PersonalSymbol, QString::fromLatin1(c.symbol));
        EXPECT_EQ(s.PersonalRow, c.row);
        EXPECT_EQ(s.PersonalExport, c.exportFlag);
        EXPECT_EQ(s.UserVolatilityOn, c.volatilityOn);
        EXPECT_EQ(s.UserVolatility, c.volatility);
    }
}

TEST(SecurityRow, WithoutAProfileTheSettingsAreLeftAlone)
{
    // Set here as well, so the test does not depend on what ran before it.
    SetAppProfile(nullptr);
    CLSecurity s;
    s.PersonalRow = 3;
    s.PersonalSymbol = QStringLiteral("keep");
    s.UserVolatility = 12;
    // With 0 the members keep their values; the defaults of a missing entry are not written over
    // them.
    EXPECT_EQ(s.LoadPersonalList(), 0);
    EXPECT_EQ(s.LoadUserVolatility(), 0);
    EXPECT_EQ(s.PersonalRow, 3);
    EXPECT_EQ(s.PersonalSymbol, QStringLiteral("keep"));
    EXPECT_EQ(s.UserVolatility, 12);
}

// --- Option value -------------------------------------------------------------------

double ReferenceCdf(double x)
{
    // The identity of the normal distribution with the complementary error function. erfc keeps
    // its precision far out on the left, where one minus a number near 1 would lose it, so it can
    // serve as the yardstick for NormalCdf().
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

TEST(SecurityRow, OptionValues)
{
    // With future price equal to strike and no interest, the value is F * (2N(v/2) - 1), where v
    // is volatility times the root of the years. At 20 % over one year v/2 is 0.1.
    const double atTheMoney = 100.0 * (2 * ReferenceCdf(0.1) - 1);  // about 7.97
    // The volatility is in hundredths of a percent, 2000 being 20 %, and the value in hundredths
    // of a price unit: 110 against 100 is worth 10, given as 1000. DECIMALS scales the prices but
    // not the result, so 11000 and 10000 with two decimals give the same 1000. A blank callPut
    // counts as a call. Without a strike the call is worth the whole future price, 100 * 100 =
    // 10000.
    struct Case {
        const char* name;
        int32_t decimals, futPrice, strike, days, volatility;
        char callPut;
        int32_t value;
    } cases[] = {
        {"in-the-money call, no time", 0, 110, 100, 0, 0, 'C', 1000},
        {"out-of-the-money put, no time", 0, 110, 100, 0, 0, 'P', 0},
        {"in-the-money put, no time", 0, 90, 100, 0, 2000, 'P', 1000},
        {"at the money, no time", 0, 100, 100, 0, 2000, 'C', 0},
        {"at the money, one year, 20 %", 0, 100, 100, 365, 2000, 'C', int32_t(std::lround(atTheMoney * 100))},
        {"at the money put equals the call", 0, 100, 100, 365, 2000, 'P', int32_t(std::lround(atTheMoney * 100))},
        {"prices with decimals", 2, 11000, 10000, 0, 0, ' ', 1000},
        {"no strike", 0, 100, 0, 30, 2000, 'C', 10000},
        {"no prices", 0, 0, 0, 30, 2000, 'C', 0},
    };
    // Pins the computed expectation to a known number, so a slip in the formula above cannot pass
    // unseen. The index is the case's place in the list; a case put in before it moves it.
    EXPECT_EQ(cases[4].value, 797);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLSecurity s;
        s.DECIMALS = c.decimals;
        s.FUTPRICE = c.futPrice;
        s.STRIKE = c.strike;
        s.DaysToExpiry = c.days;
        s.UserVolatility = c.volatility;
        s.CALLPUT = uint8_t(c.callPut);
        EXPECT_EQ(s.CalcOptionPrice(), c.value);
    }
}

TEST(SecurityRow, NormalCdfAgainstErfc)
{
    // The step of 0.01 is not exact in binary and the error adds up, so the loop need not hit 0
    // itself; hence the exact check of 0 after it.
    for (double x = -12.0; x <= 12.0; x += 0.01)
        EXPECT_NEAR(NormalCdf(x), ReferenceCdf(x), 1e-12) << x;
    EXPECT_EQ(NormalCdf(0.0), 0.5);
    EXPECT_EQ(NormalCdf(100.0), 1.0);
    EXPECT_EQ(NormalCdf(-100.0), 0.0);
    EXPECT_EQ(NormalCdf(INFINITY), 1.0);
    EXPECT_EQ(NormalCdf(-INFINITY), 0.0);
    // A NaN gives 0 and is not passed on.
    EXPECT_EQ(NormalCdf(NAN), 0.0);
}

// The cast the table model asks of every row it links answers as dynamic_cast
// does, whatever rows of other classes came before: a derived class that
// shares its base's kind, an unrelated class, the same class again.
TEST(RowCast, AnswersAsADynamicCastWhateverRowsCameBefore)
{
    CLSecurity security;
    CXSecurity cross;
    CLOrder order;
    CLStopOrder stop;
    CLBaseTrade trade;
    // More classes than the cast remembers, so that it forgets some on the way.
    CItem* const sequence[] = {&security, &cross, &order, &cross, &security, &stop, &trade,
                               &security, &order,  &stop, nullptr, &cross,    &trade};
    // The second pass starts with what the first one left remembered, so the same rows are asked
    // again from a different state.
    for (int pass = 0; pass < 2; ++pass)
        for (CItem* row : sequence) {
            // typeid of a null row would throw, so the null entry is named by hand.
            SCOPED_TRACE(row ? typeid(*row).name() : "null");
            // The first two casts tell apart classes that share kind 3, so the kind alone cannot
            // give the answer. The null row must come back as null, as dynamic_cast returns it.
            EXPECT_EQ(RowCast<CLSecurity>(row), dynamic_cast<CLSecurity*>(row));
            EXPECT_EQ(RowCast<CXSecurity>(row), dynamic_cast<CXSecurity*>(row));
            // Goes through a const pointer to cover the const form of the cast as well.
            EXPECT_EQ(RowCast<CLOrder>(static_cast<const CItem*>(row)), dynamic_cast<const CLOrder*>(row));
            EXPECT_EQ(RowCast<CLStopOrder>(row), dynamic_cast<CLStopOrder*>(row));
        }
}

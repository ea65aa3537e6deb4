// Derivatives reference rows: field tables of both modes, stamps of contracts
// and of the common summary, widened 32-bit values and integers by type.
#include "support/Conformance.h"
#include "support/RowClassSuite.h"
#include "support/RowTesting.h"

#include "core/iface/MicexCodes.h"
#include "tables/RowFactory.h"
#include "tables/TableList.h"
#include "tables/rows/Derivatives.h"

#include <gtest/gtest.h>

#include <memory>

using namespace conformance;
using rowtest::Code;
using rowtest::Decoder;
using rowtest::LE;

namespace {

// Table codes for the lookups in this file: `Code(t, name)` takes one of them with a field name,
// and `kClasses` lists the same constants, so a field function and its entry there must use the
// same one.
constexpr int32_t kContracts = 501, kCommon = 503, kVolat = 519, kVirtual = 520, kFut = 522, kOpt = 523,
                  kConParams = 524;

// The five text columns are shared by both modes. The numeric ones differ in parse rule, and the
// revision entries belong to binary alone. Everything except those revisions is expected with
// `S::None`, so storing a contract column moves no counter.
std::vector<ExpectedField> ContractFields(bool text)
{
    using C = CLContract;
    const int32_t t = kContracts;
    std::vector<ExpectedField> f{
        Expect<R::Text, &C::CONCODE>(Code(t, "CONCODE"), S::None),
        Expect<R::Text, &C::EXECTYPE>(Code(t, "EXECTYPE"), S::None),
        Expect<R::Text, &C::CURRENCY>(Code(t, "CURRENCY"), S::None),
        Expect<R::TrimmedText, &C::CONNAME>(Code(t, "CONNAME"), S::None),
        Expect<R::TrimmedText, &C::SECTION>(Code(t, "SECTION"), S::None),
    };
    // Text mode carries the fees as digits, so all six use one rule whatever their binary width.
    if (text) {
        f.push_back(Expect<R::IntegerText, &C::EXCHFEE>(Code(t, "EXCHFEE"), S::None));
        f.push_back(Expect<R::IntegerText, &C::CLEARFEE>(Code(t, "CLEARFEE"), S::None));
        f.push_back(Expect<R::IntegerText, &C::BUYFEE>(Code(t, "BUYFEE"), S::None));
        f.push_back(Expect<R::IntegerText, &C::SELLFEE>(Code(t, "SELLFEE"), S::None));
        f.push_back(Expect<R::IntegerText, &C::EXCHFEESCALP>(Code(t, "EXCHFEESCALP"), S::None));
        f.push_back(Expect<R::IntegerText, &C::CLEARFEESCALP>(Code(t, "CLEARFEESCALP"), S::None));
        // Leaving here keeps the revision entries out of the text table. A text-mode row skips
        // REVID, so listing it would expect a store that does not happen.
        return f;
    }
    f.push_back(Expect<R::Int32, &C::EXCHFEE>(Code(t, "EXCHFEE"), S::None));
    f.push_back(Expect<R::Int32, &C::CLEARFEE>(Code(t, "CLEARFEE"), S::None));
    f.push_back(Expect<R::Int32, &C::BUYFEE>(Code(t, "BUYFEE"), S::None));
    f.push_back(Expect<R::Int32, &C::SELLFEE>(Code(t, "SELLFEE"), S::None));
    // The two SCALP fees take a single byte in binary, unlike the four fees above them, which take
    // four. The byte is unsigned: 0xC8 must arrive as 200.
    f.push_back(Expect<R::Byte, &C::EXCHFEESCALP>(Code(t, "EXCHFEESCALP"), S::None));
    f.push_back(Expect<R::Byte, &C::CLEARFEESCALP>(Code(t, "CLEARFEESCALP"), S::None));
    f.push_back(ExpectRevId());
    f.push_back(ExpectRevId2());
    return f;
}

// The parameter is unnamed because the table is the same in both modes. It stays in the signature
// so that the function fits the pointer type stored in `kClasses`.
std::vector<ExpectedField> VirtualFutFields(bool)
{
    using C = CLVirtualFut;
    const int32_t t = kVirtual;
    // The first four entries stamp the row sequence and the remaining values the field sequence.
    // EXPIRATIONDATE uses the by-type rule, so its width depends on the type sent with the field
    // and not on this table. In `&C::C` the left name is the class alias and the right one a
    // member.
    return {
        Expect<R::Text, &C::ISIN>(Code(t, "ISIN"), S::Row),
        Expect<R::Text, &C::ISINBASE>(Code(t, "ISINBASE"), S::Row),
        Expect<R::Byte, &C::ISNETPOSITIVE>(Code(t, "ISNETPOSITIVE"), S::Row),
        Expect<R::IntegerByType, &C::EXPIRATIONDATE>(Code(t, "EXPIRATIONDATE"), S::Row),
        Expect<R::Byte, &C::FUTTYPE>(Code(t, "FUTTYPE"), S::Field),
        Expect<R::Byte, &C::USENULLVOLATILITY>(Code(t, "USENULLVOLATILITY"), S::Field),
        Expect<R::Int32, &C::EXPCLEARINGSBF>(Code(t, "EXPCLEARINGSBF"), S::Field),
        Expect<R::Int32, &C::EXPCLEARINGSCC>(Code(t, "EXPCLEARINGSCC"), S::Field),
        Expect<R::Double, &C::VOLATILITYRANGE>(Code(t, "VOLATILITYRANGE"), S::Field),
        Expect<R::Double, &C::SQUAREROOTEDTIME>(Code(t, "SQUAREROOTEDTIME"), S::Field),
        Expect<R::Double, &C::MAXADDRISK>(Code(t, "MAXADDRISK"), S::Field),
        Expect<R::Double, &C::A>(Code(t, "A"), S::Field),
        Expect<R::Double, &C::B>(Code(t, "B"), S::Field),
        Expect<R::Double, &C::C>(Code(t, "C"), S::Field),
        Expect<R::Double, &C::D>(Code(t, "D"), S::Field),
        Expect<R::Double, &C::E>(Code(t, "E"), S::Field),
        Expect<R::Double, &C::S>(Code(t, "S"), S::Field),
        Expect<R::Double, &C::STRIKESTEP>(Code(t, "STRIKESTEP"), S::Field),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// One table for both modes again. Only FUTID stamps the row; a change in a coefficient moves the
// field sequence.
std::vector<ExpectedField> VolatCoeffFields(bool)
{
    using C = CLVolatCoeff;
    const int32_t t = kVolat;
    return {
        Expect<R::Int32, &C::FUTID>(Code(t, "FUTID"), S::Row),
        Expect<R::Double, &C::A>(Code(t, "A"), S::Field),
        Expect<R::Double, &C::B>(Code(t, "B"), S::Field),
        Expect<R::Double, &C::C>(Code(t, "C"), S::Field),
        Expect<R::Double, &C::D>(Code(t, "D"), S::Field),
        Expect<R::Double, &C::E>(Code(t, "E"), S::Field),
        Expect<R::Double, &C::S>(Code(t, "S"), S::Field),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// Stamps belong to a table's entry, not to a field name: FUTTYPE stamps the row here but the field
// sequence in `VirtualFutFields`. Copying a line from one function to the other would therefore
// expect the wrong counter.
std::vector<ExpectedField> ContractParamsFields(bool)
{
    using C = CLContractParams;
    const int32_t t = kConParams;
    return {
        Expect<R::Text, &C::CONCODE>(Code(t, "CONCODE"), S::Row),
        Expect<R::Text, &C::ICSCODE>(Code(t, "ICSCODE"), S::Row),
        Expect<R::Byte, &C::FUTTYPE>(Code(t, "FUTTYPE"), S::Row),
        Expect<R::Byte, &C::ISUSD>(Code(t, "ISUSD"), S::Row),
        Expect<R::Byte, &C::VOLATCURVESNUM>(Code(t, "VOLATCURVESNUM"), S::Field),
        Expect<R::Byte, &C::RISKPOINTSNUM>(Code(t, "RISKPOINTSNUM"), S::Field),
        Expect<R::Int32, &C::VARMARGINRATE>(Code(t, "VARMARGINRATE"), S::Field),
        Expect<R::Int32, &C::CURRRATEVOLAT>(Code(t, "CURRRATEVOLAT"), S::Field),
        Expect<R::Double, &C::SUBRISKSTEP>(Code(t, "SUBRISKSTEP"), S::Field),
        Expect<R::Double, &C::USDRATECURVRADIUS>(Code(t, "USDRATECURVRADIUS"), S::Field),
        Expect<R::Double, &C::COLLATRATE>(Code(t, "COLLATRATE"), S::Field),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// BASECOLLAT stands apart from the other 32-bit prices: its member is 64 bits wide while the value
// sent has four bytes, hence the widened rule. EXPIRATIONDATE picks its width by the type sent.
std::vector<ExpectedField> FutParamsFields(bool)
{
    using C = CLFutParams;
    const int32_t t = kFut;
    return {
        Expect<R::Text, &C::ISIN>(Code(t, "ISIN"), S::Row),
        Expect<R::Text, &C::CONCODE>(Code(t, "CONCODE"), S::Row),
        Expect<R::Int32, &C::ISINID>(Code(t, "ISINID"), S::Row),
        Expect<R::IntegerByType, &C::EXPIRATIONDATE>(Code(t, "EXPIRATIONDATE"), S::Row),
        Expect<R::Byte, &C::SPREADASPECT>(Code(t, "SPREADASPECT"), S::Field),
        Expect<R::Byte, &C::SUBRISK>(Code(t, "SUBRISK"), S::Field),
        Expect<R::Int32, &C::SETTLEPRICE>(Code(t, "SETTLEPRICE"), S::Field),
        Expect<R::Int32, &C::SETTLEPRICEREAL>(Code(t, "SETTLEPRICEREAL"), S::Field),
        Expect<R::Int32Widened, &C::BASECOLLAT>(Code(t, "BASECOLLAT"), S::Field),
        Expect<R::Double, &C::LIMIT>(Code(t, "LIMIT"), S::Field),
        Expect<R::Double, &C::STEPPRICE>(Code(t, "STEPPRICE"), S::Field),
        Expect<R::Double, &C::MINSTEP>(Code(t, "MINSTEP"), S::Field),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// The three collateral members are 64-bit and filled from four bytes, as BASECOLLAT is for
// futures, while STRIKE and SETTLEPRICE use the plain 32-bit rule. Here the first four entries
// stamp the row.
std::vector<ExpectedField> OptParamsFields(bool)
{
    using C = CLOptParams;
    const int32_t t = kOpt;
    return {
        Expect<R::Text, &C::ISIN>(Code(t, "ISIN"), S::Row),
        Expect<R::Text, &C::ISINBASE>(Code(t, "ISINBASE"), S::Row),
        Expect<R::Int32, &C::ISINID>(Code(t, "ISINID"), S::Row),
        Expect<R::Byte, &C::OPTTYPE>(Code(t, "OPTTYPE"), S::Row),
        Expect<R::Int32, &C::STRIKE>(Code(t, "STRIKE"), S::Field),
        Expect<R::Int32, &C::SETTLEPRICE>(Code(t, "SETTLEPRICE"), S::Field),
        Expect<R::Int32Widened, &C::BASECOLLATSELL>(Code(t, "BASECOLLATSELL"), S::Field),
        Expect<R::Int32Widened, &C::BASECOLLATSYNTH>(Code(t, "BASECOLLATSYNTH"), S::Field),
        Expect<R::Int32Widened, &C::BASECOLLATBUY>(Code(t, "BASECOLLATBUY"), S::Field),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// Builds the list in steps because the modes differ in the numbers, the revisions and the times.
// In binary the two revision entries end up between VALTODAY and TIME; in text they are absent.
std::vector<ExpectedField> CommonFields(bool text)
{
    using C = CLCommon;
    const int32_t t = kCommon;
    // SECCODE is the one column here without a stamp, so a new code moves neither sequence.
    std::vector<ExpectedField> f{Expect<R::Text, &C::SECCODE>(Code(t, "SECCODE"), S::None)};
    // This rule moves the field sequence on every store, even when the value is the one already
    // held. With `S::Field` a repeated equal value would leave the counter alone.
    const S a = S::AlwaysField;
    if (text) {
        f.push_back(Expect<R::IntegerText, &C::BID>(Code(t, "BID"), a));
        f.push_back(Expect<R::IntegerText, &C::BIDDEPTH>(Code(t, "BIDDEPTH"), a));
        f.push_back(Expect<R::IntegerText, &C::OFFER>(Code(t, "OFFER"), a));
        f.push_back(Expect<R::IntegerText, &C::OFFERDEPTH>(Code(t, "OFFERDEPTH"), a));
        f.push_back(Expect<R::IntegerText, &C::HIGH>(Code(t, "HIGH"), a));
        f.push_back(Expect<R::IntegerText, &C::LOW>(Code(t, "LOW"), a));
        f.push_back(Expect<R::IntegerText, &C::LAST>(Code(t, "LAST"), a));
        f.push_back(Expect<R::IntegerText, &C::CHANGE>(Code(t, "CHANGE"), a));
        f.push_back(Expect<R::IntegerText, &C::QTY>(Code(t, "QTY"), a));
        f.push_back(Expect<R::IntegerText, &C::PREVPRICE>(Code(t, "PREVPRICE"), a));
        f.push_back(Expect<R::IntegerText, &C::WAPRICE>(Code(t, "WAPRICE"), a));
        f.push_back(Expect<R::IntegerText, &C::NUMTRADES>(Code(t, "NUMTRADES"), a));
        f.push_back(Expect<R::IntegerText, &C::CONTRACTS>(Code(t, "CONTRACTS"), a));
        f.push_back(Expect<R::IntegerText, &C::OPENPOS>(Code(t, "OPENPOS"), a));
        // VALTODAY is the only 64-bit number of this table, so it needs the 64-bit rule here and
        // in the binary branch; the 32-bit text rule would saturate at 2147483647.
        f.push_back(Expect<R::Int64Text, &C::VALTODAY>(Code(t, "VALTODAY"), a));
    } else {
        f.push_back(Expect<R::Int32, &C::BID>(Code(t, "BID"), a));
        f.push_back(Expect<R::Int32, &C::BIDDEPTH>(Code(t, "BIDDEPTH"), a));
        f.push_back(Expect<R::Int32, &C::OFFER>(Code(t, "OFFER"), a));
        f.push_back(Expect<R::Int32, &C::OFFERDEPTH>(Code(t, "OFFERDEPTH"), a));
        f.push_back(Expect<R::Int32, &C::HIGH>(Code(t, "HIGH"), a));
        f.push_back(Expect<R::Int32, &C::LOW>(Code(t, "LOW"), a));
        f.push_back(Expect<R::Int32, &C::LAST>(Code(t, "LAST"), a));
        f.push_back(Expect<R::Int32, &C::CHANGE>(Code(t, "CHANGE"), a));
        f.push_back(Expect<R::Int32, &C::QTY>(Code(t, "QTY"), a));
        f.push_back(Expect<R::Int32, &C::PREVPRICE>(Code(t, "PREVPRICE"), a));
        f.push_back(Expect<R::Int32, &C::WAPRICE>(Code(t, "WAPRICE"), a));
        f.push_back(Expect<R::Int32, &C::NUMTRADES>(Code(t, "NUMTRADES"), a));
        f.push_back(Expect<R::Int32, &C::CONTRACTS>(Code(t, "CONTRACTS"), a));
        f.push_back(Expect<R::Int32, &C::OPENPOS>(Code(t, "OPENPOS"), a));
        f.push_back(Expect<R::Int64, &C::VALTODAY>(Code(t, "VALTODAY"), a));
        f.push_back(ExpectRevId());
        f.push_back(ExpectRevId2());
    }
    // The times have different sources as well as different widths. Text gives hours, minutes and
    // seconds that are placed on the current day, while binary gives a four-byte number that is
    // stored as it is in a wider member.
    if (text) {
        f.push_back(Expect<R::TimeText, &C::TIME>(Code(t, "TIME"), a));
        f.push_back(Expect<R::TimeText, &C::MODTIME>(Code(t, "MODTIME"), a));
    } else {
        f.push_back(Expect<R::Int32Widened, &C::TIME>(Code(t, "TIME"), a));
        f.push_back(Expect<R::Int32Widened, &C::MODTIME>(Code(t, "MODTIME"), a));
    }
    return f;
}

// Joins each class name to its table code and to the function that builds its expected fields. The
// functions are held by address, so a new one must also take a bool and return the vector, even
// when both modes share one table.
const rowclass::ClassCase kClasses[] = {
    {"CLContract", 200, kContracts, &ContractFields},
    {"CLCommon", 202, kCommon, &CommonFields},
    {"CLVirtualFut", 207, kVirtual, &VirtualFutFields},
    {"CLVolatCoeff", 208, kVolat, &VolatCoeffFields},
    {"CLContractParams", 209, kConParams, &ContractParamsFields},
    {"CLFutParams", 210, kFut, &FutParamsFields},
    {"CLOptParams", 211, kOpt, &OptParamsFields},
};

} // namespace

// The suite draws its cases from `kClasses`, so a further class is covered by adding an entry
// there.
VL_ROW_CLASS_SUITE(DerivativesRowClass, kClasses);

// Shows the effect of `S::None`: the stored value changes twice and no counter moves. Only a later
// REVID does that.
TEST(DerivativesRows, ContractFieldsStampNothingOnlyRevIdMovesTheRowSequence)
{
    Decoder d(false);
    CLContract row;
    ASSERT_EQ(d.Apply(row, Code(kContracts, "EXCHFEE"), LE<int32_t>(10)), 1);
    ASSERT_EQ(d.Apply(row, Code(kContracts, "EXCHFEE"), LE<int32_t>(12)), 1);
    // The byte 0xC8 tells signed and unsigned reads apart: a signed read would give -56 instead of
    // 200.
    ASSERT_EQ(d.Apply(row, Code(kContracts, "EXCHFEESCALP"), QByteArray(1, '\xC8')), 1);
    EXPECT_EQ(row.EXCHFEE, 12);
    EXPECT_EQ(row.EXCHFEESCALP, 200) << "an unsigned byte widened";
    // Adding the two counters checks both at once, since they start at zero and only count up.
    EXPECT_EQ(d.list.m_nRowSeq + d.list.m_nFieldSeq, 0);
    EXPECT_EQ(row.m_nRowSeq + row.m_nFieldSeq, 0);
    // The revision is the first value in this test that stamps, so the row gets sequence 1
    // although three stores came before it.
    ASSERT_EQ(d.Apply(row, FieldCode::REVID, LE<int64_t>(77)), 1);
    EXPECT_EQ(row.m_nRowSeq, 1);

    Decoder text(true);
    CLContract textRow;
    // The call still returns 1: a field that the mode skips counts as handled and does not stop
    // the row. Only the unchanged REVID shows that nothing was stored.
    ASSERT_EQ(text.Apply(textRow, FieldCode::REVID, LE<int64_t>(77)), 1);
    EXPECT_EQ(textRow.REVID(), 0) << "text mode skips REVID";
}

// Stores the same bid twice in both modes. The second store is the one that matters, as it
// separates the always-stamping rule from stamping on change.
TEST(DerivativesRows, CommonNumbersMoveTheFieldSequenceOnEveryStore)
{
    for (bool text : {false, true}) {
        Decoder d(text);
        CLCommon row;
        row.m_bNew = 0;
        // Both forms decode to 1234, the text one after its leading blanks are dropped, so the
        // checks below serve either mode.
        const QByteArray bid = text ? QByteArray("  1234") : LE<int32_t>(1234);
        ASSERT_EQ(d.Apply(row, Code(kCommon, "BID"), bid), 1);
        ASSERT_EQ(d.Apply(row, Code(kCommon, "BID"), bid), 1);
        EXPECT_EQ(row.BID, 1234);
        // Two equal stores give 2; a rule that compared values first would stop at 1.
        EXPECT_EQ(d.list.m_nFieldSeq, 2);
        EXPECT_EQ(d.list.m_nRowSeq, 0);
        ASSERT_EQ(d.Apply(row, Code(kCommon, "SECCODE"), "RIZ4"), 1);
        // The sum was 2 + 0 before SECCODE and must still be 2 after it.
        EXPECT_EQ(d.list.m_nFieldSeq + d.list.m_nRowSeq, 2) << "the text moves nothing";
    }
}

TEST(DerivativesRows, CommonTimesAreTodayInTextAndWidened32BitValuesInBinary)
{
    // Time text holds no date, so the day is pinned to 31 January 2024 for as long as this object
    // lives. Without it the expected number would change from day to day.
    const rowtest::PinnedDay day;
    Decoder text(true);
    CLCommon row;
    // Traced: 10:15 in Moscow is 07:15 UTC, and midnight UTC of that day is 1706659200. Adding 7 *
    // 3600 + 15 * 60 = 26100 gives 1706685300.
    ASSERT_EQ(text.Apply(row, Code(kCommon, "TIME"), "101500"), 1);
    EXPECT_EQ(row.TIME, 1706685300);  // 2024-01-31 10:15:00 MSK
    // Hour 24 and minute 60 are both out of range. The read still returns 1 and stores 0, so a bad
    // time does not fail the row.
    ASSERT_EQ(text.Apply(row, Code(kCommon, "MODTIME"), "246000"), 1);
    EXPECT_EQ(row.MODTIME, 0) << "an impossible time is no time";
    // Both stores count, the one that produced 0 included.
    EXPECT_EQ(text.list.m_nFieldSeq, 2);

    Decoder bin(false);
    // A negative value shows that the widening keeps the sign: an unsigned one would give
    // 4294967293.
    ASSERT_EQ(bin.Apply(row, Code(kCommon, "MODTIME"), LE<int32_t>(-3)), 1);
    EXPECT_EQ(row.MODTIME, -3);
    // Binary values are taken as they are, with no day added. 1700000000 still fits in a signed
    // 32-bit number, whose limit is 2147483647.
    ASSERT_EQ(bin.Apply(row, Code(kCommon, "TIME"), LE<int32_t>(1700000000)), 1);
    EXPECT_EQ(row.TIME, 1700000000);
}

// Runs the same three steps on four members of two classes: a store with extra bytes, an equal
// value, then a new one.
TEST(DerivativesRows, BaseCollateralIsA32BitValueWidenedAndComparedOnItsLowHalf)
{
    // Exactly one of the two member pointers is set in an entry. The null one tells the loop which
    // class the field belongs to, so an entry with both null would be dereferenced through `opt`.
    struct Case {
        int32_t table;
        const char* field;
        int64_t CLFutParams::*fut;
        int64_t CLOptParams::*opt;
    };
    const Case cases[] = {
        {kFut, "BASECOLLAT", &CLFutParams::BASECOLLAT, nullptr},
        {kOpt, "BASECOLLATSELL", nullptr, &CLOptParams::BASECOLLATSELL},
        {kOpt, "BASECOLLATSYNTH", nullptr, &CLOptParams::BASECOLLATSYNTH},
        {kOpt, "BASECOLLATBUY", nullptr, &CLOptParams::BASECOLLATBUY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        Decoder d(false);
        CLFutParams fut;
        CLOptParams opt;
        // Both rows exist in each pass, but only the chosen one is decoded into. The casts give
        // the two branches a common type, which the conditional needs in order to bind a
        // reference.
        CItem& row = c.fut ? static_cast<CItem&>(fut) : static_cast<CItem&>(opt);
        // Reads the member anew on each call, from the object that `row` refers to, so it can be
        // used after every store.
        auto value = [&]() -> int64_t { return c.fut ? fut.*c.fut : opt.*c.opt; };
        row.m_bNew = 0;
        // Eight bytes are sent; only the first four count.
        ASSERT_EQ(d.Apply(row, Code(c.table, c.field), LE<int64_t>(int64_t(0x7FFFFFFFFFFFFFFBLL))), 1);
        // In little-endian order the first four bytes are FB FF FF FF, which is -5 as a signed
        // 32-bit number. The upper half, 0x7FFFFFFF, must not reach the member.
        EXPECT_EQ(value(), -5);
        EXPECT_EQ(d.list.m_nFieldSeq, 1);
        // Sends -5 in four bytes. It equals what the earlier eight bytes left behind, so the
        // counter has to stay at 1.
        ASSERT_EQ(d.Apply(row, Code(c.table, c.field), LE<int32_t>(-5)), 1);
        EXPECT_EQ(d.list.m_nFieldSeq, 1) << "same value";
        ASSERT_EQ(d.Apply(row, Code(c.table, c.field), LE<int32_t>(40)), 1);
        EXPECT_EQ(value(), 40);
        EXPECT_EQ(d.list.m_nFieldSeq, 2);
    }
}

// Feeds the same eight bytes twice under different type numbers, so only the type can explain the
// two results.
TEST(DerivativesRows, ExpirationDateTakesEightBytesOnlyForTheEightByteType)
{
    Decoder d(false);
    CLVirtualFut row;
    // Chosen so that both readings are plain to tell apart: all eight bytes give 8589934590, while
    // the low four, 0xFFFFFFFE, give -2.
    const QByteArray bytes = LE<int64_t>(int64_t(0x00000001FFFFFFFELL));
    ASSERT_EQ(d.Apply(row, Code(kVirtual, "EXPIRATIONDATE"), bytes, 0x25), 1);
    EXPECT_EQ(row.EXPIRATIONDATE, 0x00000001FFFFFFFELL);
    // Eight bytes are still on offer here, so the narrower read comes from type 18 and not from
    // the size of the data.
    ASSERT_EQ(d.Apply(row, Code(kVirtual, "EXPIRATIONDATE"), bytes, 18), 1);
    EXPECT_EQ(row.EXPIRATIONDATE, -2) << "the first four bytes sign-extended";
}

// Cloning must carry values, sequences and revisions over, but start with no record of changed
// fields.
TEST(DerivativesRows, CopyOfVolatilityCoefficientsHasAnEmptyChangeMap)
{
    CLVolatCoeff row;
    row.FUTID = 9;
    row.A = 1.5;
    row.S = -2.25;
    row.m_nRowSeq = 3;
    row.m_nFieldSeq = 8;
    row.Revisions().REVID = 11;
    row.Revisions().REVID2 = 12;
    // Filled beforehand, because an empty map in the source would make the last check pass
    // whatever the clone did.
    row.m_changeMap.Set(FieldCode::A, 8);
    CTableList list;
    // The clone is returned as a raw pointer that the caller owns, hence the immediate
    // `unique_ptr`.
    std::unique_ptr<CItem> clone(list.CloneRow(&row));
    // The clone comes back as a `CItem`; this cast checks that it kept its real class. `copy` only
    // borrows the object and must not outlive `clone`.
    auto* copy = dynamic_cast<CLVolatCoeff*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->FUTID, 9);
    // Exact comparison works because 1.5 and -2.25 have exact binary forms.
    EXPECT_EQ(copy->A, 1.5);
    EXPECT_EQ(copy->S, -2.25);
    EXPECT_EQ(copy->m_nRowSeq, 3);
    EXPECT_EQ(copy->m_nFieldSeq, 8);
    EXPECT_EQ(copy->REVID(), 11);
    EXPECT_EQ(copy->REVID2(), 12);
    EXPECT_TRUE(copy->m_changeMap.IsEmpty());
}

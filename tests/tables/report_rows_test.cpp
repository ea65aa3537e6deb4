// Report, delivery-report, transaction-error and transfer rows: field tables
// of both modes, text-mode withdraw times and quantities, binary quantities by
// width, fixed-point amounts and the header-only clones.
#include "support/Conformance.h"
#include "support/RowClassSuite.h"
#include "support/RowTesting.h"

#include "core/iface/MicexCodes.h"
#include "tables/RowFactory.h"
#include "tables/TableList.h"
#include "tables/rows/Reports.h"
#include "tables/rows/Security.h"

#include <gtest/gtest.h>

#include <memory>

using namespace conformance;
using rowtest::Code;
using rowtest::Decoder;
using rowtest::LE;

namespace {

// Each table code is used twice: Code() combines it with a field name to get the field code a read
// is addressed by, and kClasses pairs it with the class that holds the table's rows.
constexpr int32_t kReports = 27, kDelivery = 510, kFee = 525, kDetail = 526, kTransfers = 705;

// Builds the expected table for one mode. The nine leading text fields are common to both modes
// and differ only in their stamp; after them text mode returns early, and binary mode goes on with
// its own readers and the row-state and revision entries.
std::vector<ExpectedField> ReportFields(bool text)
{
    using C = CLReport;
    const int32_t t = kReports;
    // The same nine fields leave no stamp when read as text, but count as a change of the row when
    // read in binary.
    const S texts = text ? S::None : S::Row;
    std::vector<ExpectedField> f{
        Expect<R::Text, &C::SECBOARD>(Code(t, "SECBOARD"), texts),
        Expect<R::Text, &C::SECCODE>(Code(t, "SECCODE"), texts),
        Expect<R::Text, &C::USERID>(Code(t, "USERID"), texts),
        Expect<R::Text, &C::FIRMID>(Code(t, "FIRMID"), texts),
        Expect<R::Text, &C::TRDACCID>(Code(t, "TRDACCID"), texts),
        Expect<R::Text, &C::CPFIRMID>(Code(t, "CPFIRMID"), texts),
        Expect<R::Text, &C::CPTRDACCID>(Code(t, "CPTRDACCID"), texts),
        Expect<R::Text, &C::REPORTTYPE>(Code(t, "REPORTTYPE"), texts),
        Expect<R::Text, &C::REPORTKIND>(Code(t, "REPORTKIND"), texts),
    };
    if (text) {
        // The S::AlwaysField entries move m_nFieldSeq on each text read, even when the value stays
        // the same. There are five of them, the number that
        // EveryTextReadStampsTheAlwaysStampedFieldsEvenUnchanged multiplies by, so changing a
        // stamp here means changing that test too.
        f.push_back(Expect<R::Text, &C::STATUS>(Code(t, "STATUS"), S::AlwaysField));
        f.push_back(Expect<R::Int64Text, &C::REPORTNO>(Code(t, "REPORTNO"), S::None));
        f.push_back(Expect<R::DateText, &C::REPORTDATE>(Code(t, "REPORTDATE"), S::None));
        f.push_back(Expect<R::TimeText, &C::REPORTTIME>(Code(t, "REPORTTIME"), S::None));
        f.push_back(Expect<R::WideIntegerText, &C::QUANTITY>(Code(t, "QUANTITY"), S::AlwaysField));
        f.push_back(Expect<R::Int64Text, &C::VALUE>(Code(t, "VALUE"), S::AlwaysField));
        f.push_back(Expect<R::Int64Text, &C::COMMISSION>(Code(t, "COMMISSION"), S::AlwaysField));
        // A custom entry gives just the code and the stamp, with no reader or member to check the
        // value by. The values are therefore covered by TextWithdrawTimeOfZerosOrBlanksIsNoTime.
        f.push_back(ExpectCustom(Code(t, "WITHDRAWTIME"), S::AlwaysField));
        return f;
    }
    f.push_back(Expect<R::Text, &C::STATUS>(Code(t, "STATUS"), S::Field));
    f.push_back(Expect<R::Int64, &C::REPORTNO>(Code(t, "REPORTNO"), S::Row));
    f.push_back(Expect<R::Int64, &C::VALUE>(Code(t, "VALUE"), S::Field));
    f.push_back(Expect<R::Int64, &C::COMMISSION>(Code(t, "COMMISSION"), S::Field));
    // Custom in this mode because the number of bytes decides how the quantity is read;
    // BinaryQuantityByWidth goes through the widths.
    f.push_back(ExpectCustom(Code(t, "QUANTITY"), S::Field));
    // The date and both times share one reader here, while text mode has a separate reader for
    // each of the three.
    f.push_back(Expect<R::IntegerByType, &C::REPORTDATE>(Code(t, "REPORTDATE"), S::Field));
    f.push_back(Expect<R::IntegerByType, &C::REPORTTIME>(Code(t, "REPORTTIME"), S::Field));
    f.push_back(Expect<R::IntegerByType, &C::WITHDRAWTIME>(Code(t, "WITHDRAWTIME"), S::Field));
    f.push_back(ExpectRowState());
    f.push_back(ExpectRevId());
    f.push_back(ExpectRevId2());
    return f;
}

// The mode flag is unnamed and ignored, so the same table is expected whichever mode is asked for.
// Fields that say what the row is about stamp the row, while positions, states and sums stamp only
// the field sequence.
std::vector<ExpectedField> DeliveryFields(bool)
{
    using C = CLDeliveryReport;
    const int32_t t = kDelivery;
    return {
        Expect<R::Text, &C::SECCODE>(Code(t, "SECCODE"), S::Row),
        Expect<R::Text, &C::ACCOUNT>(Code(t, "ACCOUNT"), S::Row),
        Expect<R::Text, &C::ACCTYPE>(Code(t, "ACCTYPE"), S::Row),
        Expect<R::Text, &C::SETTLEPAIR>(Code(t, "SETTLEPAIR"), S::Row),
        Expect<R::Text, &C::ASSETCODE>(Code(t, "ASSETCODE"), S::Row),
        Expect<R::Text, &C::ISSUECODE>(Code(t, "ISSUECODE"), S::Row),
        Expect<R::Int32, &C::SECID>(Code(t, "SECID"), S::Row),
        Expect<R::IntegerByType, &C::DATE>(Code(t, "DATE"), S::Row),
        Expect<R::Int32, &C::SESSIONID>(Code(t, "SESSIONID"), S::Field),
        Expect<R::Int32, &C::INITIALPOS>(Code(t, "INITIALPOS"), S::Field),
        Expect<R::Int32, &C::EXCLUDEDPOS>(Code(t, "EXCLUDEDPOS"), S::Field),
        Expect<R::Int32, &C::UNEXECUTEDPOS>(Code(t, "UNEXECUTEDPOS"), S::Field),
        Expect<R::Int32, &C::EXECUTIONSTATE>(Code(t, "EXECUTIONSTATE"), S::Field),
        Expect<R::Int32, &C::OBLIGUNI>(Code(t, "OBLIGUNI"), S::Field),
        Expect<R::Int32, &C::FULFILUNI>(Code(t, "FULFILUNI"), S::Field),
        Expect<R::Int32, &C::STEP>(Code(t, "STEP"), S::Field),
        Expect<R::Int32, &C::GENID>(Code(t, "GENID"), S::Field),
        Expect<R::Int64, &C::OBLIGRUR>(Code(t, "OBLIGRUR"), S::Field),
        Expect<R::Int64, &C::FULFILRUR>(Code(t, "FULFILRUR"), S::Field),
        ExpectRowState(),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// LOGIN is the one field here that leaves no stamp; the numbers stamp the row. Unlike the delivery
// and transfer tables, this one expects the two revision entries but no row state.
std::vector<ExpectedField> FeeFields(bool)
{
    using C = CLErrTransFee;
    const int32_t t = kFee;
    return {
        Expect<R::Text, &C::LOGIN>(Code(t, "LOGIN"), S::None),
        Expect<R::Int32, &C::ID>(Code(t, "ID"), S::Row),
        Expect<R::Int64, &C::TIME>(Code(t, "TIME"), S::Row),
        Expect<R::Int32, &C::SESSIONID>(Code(t, "SESSIONID"), S::Row),
        Expect<R::Int32, &C::POINTS>(Code(t, "POINTS"), S::Row),
        Expect<R::Int64, &C::FEE>(Code(t, "FEE"), S::Row),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

std::vector<ExpectedField> DetailFields(bool)
{
    using C = CLErrTransDetail;
    const int32_t t = kDetail;
    return {
        Expect<R::Text, &C::LOGIN>(Code(t, "LOGIN"), S::None),
        Expect<R::Int32, &C::ID>(Code(t, "ID"), S::Row),
        Expect<R::Int64, &C::TIME>(Code(t, "TIME"), S::Row),
        Expect<R::Int32, &C::SESSIONID>(Code(t, "SESSIONID"), S::Row),
        Expect<R::Int32, &C::TRANSTYPE>(Code(t, "TRANSTYPE"), S::Row),
        Expect<R::Int32, &C::ERRORCODE>(Code(t, "ERRORCODE"), S::Row),
        Expect<R::Int32, &C::ERRORCOUNT>(Code(t, "ERRORCOUNT"), S::Row),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// No field here uses the field stamp: a changed value moves m_nRowSeq instead. AMOUNT is the
// fixed-point one, and what counts as a change for it is shown in
// TransferAmountUnchangedWhenEqualAtTheStoredDecimals.
std::vector<ExpectedField> TransferFields(bool)
{
    using C = CLTransfer;
    const int32_t t = kTransfers;
    return {
        Expect<R::Int64, &C::TRANSFERID>(Code(t, "TRANSFERID"), S::Row),
        Expect<R::Int64, &C::MATCHID>(Code(t, "MATCHID"), S::Row),
        Expect<R::Int64, &C::TIME>(Code(t, "TIME"), S::Row),
        Expect<R::Int64, &C::FLAGS>(Code(t, "FLAGS"), S::Row),
        Expect<R::Int32, &C::SESSIONID>(Code(t, "SESSIONID"), S::Row),
        Expect<R::Int32, &C::CLEARINGID>(Code(t, "CLEARINGID"), S::Row),
        Expect<R::Int32, &C::SHIFT>(Code(t, "SHIFT"), S::Row),
        Expect<R::Text, &C::USERID>(Code(t, "USERID"), S::Row),
        Expect<R::Text, &C::ACCOUNT>(Code(t, "ACCOUNT"), S::Row),
        Expect<R::Text, &C::CLIENTCODE>(Code(t, "CLIENTCODE"), S::Row),
        Expect<R::Text, &C::SECCODE>(Code(t, "SECCODE"), S::Row),
        Expect<R::Text, &C::SPOTCODE>(Code(t, "SPOTCODE"), S::Row),
        Expect<R::Byte, &C::DIRECTION>(Code(t, "DIRECTION"), S::Row),
        Expect<R::Byte, &C::TYPE>(Code(t, "TYPE"), S::Row),
        Expect<R::Byte, &C::INSTTYPE>(Code(t, "INSTTYPE"), S::Row),
        Expect<R::FixedPoint, &C::AMOUNT>(Code(t, "AMOUNT"), S::Row),
        ExpectRowState(),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// The second value is the row kind, a number separate from the table code: CLErrTransFee is kind
// 213 in table 525, and 213 is what the clone test below finds in m_nKind.
const rowclass::ClassCase kClasses[] = {
    {"CLReport", 22, kReports, &ReportFields, true},
    {"CLDeliveryReport", 206, kDelivery, &DeliveryFields, true},
    {"CLErrTransFee", 213, kFee, &FeeFields, false},
    {"CLErrTransDetail", 214, kDetail, &DetailFields, false},
    {"CLTransfer", 217, kTransfers, &TransferFields, true},
};

} // namespace

VL_ROW_CLASS_SUITE(ReportRowClass, kClasses);

// Blanks, zeros and an impossible hour all come out as 0, so a reader of WITHDRAWTIME cannot tell
// them apart by the value.
TEST(ReportRows, TextWithdrawTimeOfZerosOrBlanksIsNoTime)
{
    // The text holds only hours, minutes and seconds, so the day has to come from elsewhere and is
    // pinned to keep the expected numbers constant. Midnight in Moscow on that day is 1706648400;
    // 15:30:00 adds 55800 seconds and gives 1706704200.
    const rowtest::PinnedDay day;
    struct Case {
        const char* text;
        int64_t expected;
    };
    const Case cases[] = {
        {"000000", 0},
        {"      ", 0},
        {"153000", 1706704200},  // 2024-01-31 15:30:00 MSK
        {"000001", 1706648401},  // 2024-01-31 00:00:01 MSK
        {"256000", 0},  // impossible: none, logged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Decoder d(true);
        CLReport row;
        // Starting from 5 proves that a 0 found afterwards was written by the read and not simply
        // left in place.
        row.WITHDRAWTIME = 5;
        ASSERT_EQ(d.Apply(row, Code(kReports, "WITHDRAWTIME"), QByteArray(c.text)), 1);
        EXPECT_EQ(row.WITHDRAWTIME, c.expected);
        // The stamp moves even when the text gives no time. The decoder is made anew for each
        // case, so the count starts from zero each time.
        EXPECT_EQ(d.list.m_nFieldSeq, 1);
    }
}

TEST(ReportRows, TextQuantityIsA32BitNumberUpToTenCharactersWide)
{
    struct Case {
        const char* text;
        int64_t expected;
    };
    // The width of the text chooses the reading, not the size of the number. Twelve characters,
    // the leading blank included, keep all of 10000000000, while the ten characters of 9999999999
    // are held to the 32-bit maximum, 2147483647.
    const Case cases[] = {
        {" 10000000000", 10000000000LL},
        {"9999999999", 2147483647},
        {"  -123", -123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Decoder d(true);
        CLReport row;
        ASSERT_EQ(d.Apply(row, Code(kReports, "QUANTITY"), QByteArray(c.text)), 1);
        EXPECT_EQ(row.QUANTITY, c.expected);
    }
}

TEST(ReportRows, EveryTextReadStampsTheAlwaysStampedFieldsEvenUnchanged)
{
    Decoder d(true);
    CLReport row;
    // The first five fields are the always-stamped ones; SECCODE and REPORTNO are added to show
    // that they do not move the count. The withdraw time is all zeros, so this test needs no
    // pinned day.
    const std::pair<const char*, const char*> fields[] = {
        {"STATUS", "M"}, {"QUANTITY", "   10"}, {"VALUE", "  500"}, {"COMMISSION", "    1"}, {"WITHDRAWTIME", "000000"},
        {"SECCODE", "ABCD"}, {"REPORTNO", "  42"},
    };
    for (int read = 1; read <= 2; ++read) {
        for (const auto& [name, text] : fields)
            ASSERT_EQ(d.Apply(row, Code(kReports, name), QByteArray(text)), 1);
        // Five after the first read and ten after the second, although the second brings the same
        // texts.
        EXPECT_EQ(d.list.m_nFieldSeq, 5 * read);
        EXPECT_EQ(d.list.m_nRowSeq, 0);
    }
    // A field without a stamp is still stored; only the sequences ignore it.
    EXPECT_EQ(row.REPORTNO, 42);
}

TEST(ReportRows, BinaryQuantityByWidth)
{
    Decoder d(false);
    CLReport row;
    row.m_bNew = 0;
    const int32_t code = Code(kReports, "QUANTITY");
    ASSERT_EQ(d.Apply(row, code, LE<int64_t>(5000000000LL)), 1);
    EXPECT_EQ(row.QUANTITY, 5000000000LL);
    EXPECT_EQ(d.list.m_nFieldSeq, 1);
    // The change is recorded under the same code the field was read by.
    EXPECT_EQ(row.m_changeMap.Get(code), 1);
    ASSERT_EQ(d.Apply(row, code, LE<int64_t>(5000000000LL)), 1);
    EXPECT_EQ(d.list.m_nFieldSeq, 1) << "unchanged the second time";
    // Four bytes are read as a signed number, so -7 keeps its sign when widened to 64 bits.
    ASSERT_EQ(d.Apply(row, code, LE<int32_t>(-7)), 1);
    EXPECT_EQ(row.QUANTITY, -7);
    ASSERT_EQ(d.Apply(row, code, LE<int64_t>(12) + QByteArray(4, '\x7F')), 1);
    EXPECT_EQ(row.QUANTITY, 12) << "a wider field: its first eight bytes";
    // Two bytes are widened with zeros, not with the sign: FF FF gives 65535 and not -1, unlike
    // the four-byte case above.
    ASSERT_EQ(d.Apply(row, code, QByteArray("\xFF\xFF", 2)), 1);
    EXPECT_EQ(row.QUANTITY, 0xFFFF) << "a narrower field reads only its own bytes";
}

TEST(ReportRows, TransferAmountUnchangedWhenEqualAtTheStoredDecimals)
{
    Decoder d(false);
    CLTransfer row;
    EXPECT_EQ(row.AMOUNT, FixedPoint::Make(0, 0));
    // The scale is ten to the power of the decimals: 1 for none, and 100 for the two decimals read
    // further down.
    EXPECT_EQ(row.AMOUNT.scale, 1);
    const int32_t code = Code(kTransfers, "AMOUNT");
    ASSERT_EQ(d.Apply(row, code, rowtest::Fixed(15, 0)), 1);
    EXPECT_EQ(d.list.m_nRowSeq, 1);
    // 1500 with two decimals is 15.00, which equals the stored 15 at its zero decimals, so the row
    // is not stamped again. The new mantissa, decimals and scale are stored all the same.
    ASSERT_EQ(d.Apply(row, code, rowtest::Fixed(1500, 2)), 1);
    EXPECT_EQ(d.list.m_nRowSeq, 1);
    EXPECT_EQ(row.AMOUNT.mantissa, 1500);
    EXPECT_EQ(row.AMOUNT.decimals, 2);
    EXPECT_EQ(row.AMOUNT.scale, 100);
    // Even the real change from 0 to 15 left no entry here; it shows only in the row sequence.
    EXPECT_TRUE(row.m_changeMap.IsEmpty());
}

TEST(ReportRows, CloneOfATransactionErrorRowIsOnlyTheHeader)
{
    CLErrTransFee fee;
    // FEE and LOGIN lie outside the header, while m_nId and REVID belong to it, so the checks
    // below can tell which part was copied.
    fee.FEE = 1234;
    fee.LOGIN = QStringLiteral("trader");
    fee.m_nId = 8;
    fee.Revisions().REVID = 3;
    CTableList list;
    // CloneRow hands over a new object that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<CItem> clone(list.CloneRow(&fee));
    ASSERT_NE(clone, nullptr);
    // The clone keeps kind 213 without being a CLErrTransFee, so the kind alone does not justify a
    // static_cast on a cloned row.
    EXPECT_EQ(dynamic_cast<CLErrTransFee*>(clone.get()), nullptr);
    EXPECT_EQ(clone->m_nKind, 213);
    EXPECT_EQ(clone->m_nId, 8);
    EXPECT_EQ(clone->REVID(), 3);
}

TEST(ReportRows, CopyOfAReportCarriesItsLinkAndLinkedValues)
{
    CLReport row;
    CLSecurity other;
    // The link is a plain pointer to a security on the stack. The clone gets the same address, not
    // a security of its own, so neither row may delete it.
    row.LinkedSecurity = &other;
    row.SecurityDecimals = 2;
    row.SecurityLotDecimals = 1;
    row.SecurityName = QStringLiteral("Name");
    row.QUANTITY = 77;
    row.m_changeMap.Set(FieldCode::STATUS, 4);
    CTableList list;
    std::unique_ptr<CItem> clone(list.CloneRow(&row));
    auto* copy = dynamic_cast<CLReport*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->LinkedSecurity, &other);
    EXPECT_EQ(copy->SecurityDecimals, 2);
    EXPECT_EQ(copy->SecurityLotDecimals, 1);
    EXPECT_EQ(copy->SecurityName, QStringLiteral("Name"));
    EXPECT_EQ(copy->QUANTITY, 77);
    // The values are copied but the record of changes is not: the entry set for STATUS above is
    // gone, and the copy starts with an empty map.
    EXPECT_TRUE(copy->m_changeMap.IsEmpty());
}

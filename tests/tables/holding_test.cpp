// Securities holdings and the broker server's positions: the field tables of
// both modes, fields that share a member, and the nested SHARES elements.
#include "support/BrokerIface.h"
#include "support/RowTesting.h"
#include "support/Conformance.h"

#include "tables/RowFactory.h"
#include "tables/TableList.h"
#include "tables/rows/Holding.h"
#include "tools/testkit/BlockWriter.h"

#include <gtest/gtest.h>

#include <memory>

using namespace conformance;
using testkit::BlockValue;
using testkit::BlockWriter;

namespace {

// In text mode descriptive columns and opening figures stamp nothing, while the running figures
// stamp on every store. Four members are listed under two codes, for example OPENBAL under 51 and
// 1837, because different tables number the same value differently. The revision, row state and
// nested entries appear only in the binary list.
std::vector<ExpectedField> HoldingTextFields()
{
    return {
        Expect<R::IntegerText, &CLHolding::CLIENTID>(1001, S::None),
        Expect<R::Text, &CLHolding::DEPOID>(1631, S::None),
        Expect<R::Text, &CLHolding::FIRMID>(37, S::None),
        Expect<R::Text, &CLHolding::SECCODE>(2, S::None),
        Expect<R::Text, &CLHolding::ACCTYPE>(1880, S::None),
        Expect<R::Text, &CLHolding::TRDACCID>(66, S::None),
        Expect<R::Text, &CLHolding::TICKER>(1892, S::None),
        Expect<R::Text, &CLHolding::SECBOARD>(1, S::None),
        Expect<R::TrimmedText, &CLHolding::ISSUECODE>(5011, S::None),
        Expect<R::Int64Text, &CLHolding::OPENBAL>(51, S::None),
        Expect<R::Int64Text, &CLHolding::OPENBAL>(1837, S::None),
        Expect<R::Int64Text, &CLHolding::MIN>(1013, S::None),
        Expect<R::Int64Text, &CLHolding::STARTBUY>(1835, S::None),
        Expect<R::Int64Text, &CLHolding::STARTSELL>(1836, S::None),
        Expect<R::Int64Text, &CLHolding::POSITIONVALUE>(1879, S::None),
        Expect<R::Int64Text, &CLHolding::FREE>(1515, S::AlwaysField),
        Expect<R::Int64Text, &CLHolding::RESERVED>(1853, S::AlwaysField),
        Expect<R::Int64Text, &CLHolding::TODAYBUY>(1838, S::AlwaysField),
        Expect<R::Int64Text, &CLHolding::TODAYSELL>(1839, S::AlwaysField),
        Expect<R::Int64Text, &CLHolding::CBPLUSED>(1843, S::AlwaysField),
        Expect<R::Int64Text, &CLHolding::CBPLPLANNED>(1844, S::AlwaysField),
        Expect<R::Int64Text, &CLHolding::VARMARGIN>(1845, S::AlwaysField),
        Expect<R::Int64Text, &CLHolding::VARMARGINOPT>(1891, S::AlwaysField),
        Expect<R::Int64Text, &CLHolding::VARMARGINREAL>(1890, S::AlwaysField),
        Expect<R::IntegerText, &CLHolding::AVRPOSNPRICE>(1846, S::AlwaysField),
        Expect<R::Int64Text, &CLHolding::CURRENTPOS>(52, S::AlwaysField),
        Expect<R::Int64Text, &CLHolding::CURRENTPOS>(1840, S::AlwaysField),
        Expect<R::Int64Text, &CLHolding::PLANNEDPOSBUY>(53, S::AlwaysField),
        Expect<R::Int64Text, &CLHolding::PLANNEDPOSBUY>(1841, S::AlwaysField),
        Expect<R::Int64Text, &CLHolding::PLANNEDPOSSELL>(54, S::AlwaysField),
        Expect<R::Int64Text, &CLHolding::PLANNEDPOSSELL>(1842, S::AlwaysField),
    };
}

// Binary rows stamp on change only: columns without a stamp in text use `S::Row` here and the
// running ones `S::Field`. The T0, T1 and T3 figures, the nested element group under 301, the row
// state and the revisions have no counterpart in text. CURRENTPOS and the planned positions close
// the list, again with two codes each.
std::vector<ExpectedField> HoldingBinaryFields()
{
    return {
        Expect<R::Int32, &CLHolding::CLIENTID>(1001, S::Row),
        Expect<R::Text, &CLHolding::DEPOID>(1631, S::Row),
        Expect<R::Text, &CLHolding::FIRMID>(37, S::Row),
        Expect<R::Text, &CLHolding::SECCODE>(2, S::Row),
        Expect<R::Text, &CLHolding::ACCTYPE>(1880, S::Row),
        Expect<R::Text, &CLHolding::TRDACCID>(66, S::Row),
        Expect<R::Text, &CLHolding::TICKER>(1892, S::Row),
        Expect<R::Text, &CLHolding::SECBOARD>(1, S::Row),
        Expect<R::TrimmedText, &CLHolding::ISSUECODE>(5011, S::Row),
        Expect<R::Int64, &CLHolding::OPENBAL>(51, S::Row),
        Expect<R::Int64, &CLHolding::OPENBAL>(1837, S::Row),
        Expect<R::Int64, &CLHolding::MIN>(1013, S::Row),
        Expect<R::Int64, &CLHolding::STARTBUY>(1835, S::Row),
        Expect<R::Int64, &CLHolding::STARTSELL>(1836, S::Row),
        Expect<R::Int64, &CLHolding::POSITIONVALUE>(1879, S::Row),
        Expect<R::Int64, &CLHolding::FREE>(1515, S::Field),
        Expect<R::Int64, &CLHolding::RESERVED>(1853, S::Field),
        Expect<R::Int64, &CLHolding::TODAYBUY>(1838, S::Field),
        Expect<R::Int64, &CLHolding::TODAYSELL>(1839, S::Field),
        Expect<R::Int64, &CLHolding::CBPLUSED>(1843, S::Field),
        Expect<R::Int64, &CLHolding::CBPLPLANNED>(1844, S::Field),
        Expect<R::Int64, &CLHolding::VARMARGIN>(1845, S::Field),
        Expect<R::Int64, &CLHolding::VARMARGINOPT>(1891, S::Field),
        Expect<R::Int64, &CLHolding::VARMARGINREAL>(1890, S::Field),
        Expect<R::Int32, &CLHolding::AVRPOSNPRICE>(1846, S::Field),
        Expect<R::Int64, &CLHolding::OPENBALT0>(101, S::Row),
        Expect<R::Int64, &CLHolding::MINT0>(104, S::Row),
        Expect<R::Int64, &CLHolding::OPENBALT1>(201, S::Row),
        Expect<R::Int64, &CLHolding::MINT1>(204, S::Row),
        Expect<R::Int64, &CLHolding::OPENBALT3>(221, S::Row),
        Expect<R::Int64, &CLHolding::MINT3>(224, S::Row),
        Expect<R::Int64, &CLHolding::CURRENTPOST0>(103, S::Field),
        Expect<R::Int64, &CLHolding::PLANNEDPOSBUYT0>(114, S::Field),
        Expect<R::Int64, &CLHolding::PLANNEDPOSSELLT0>(115, S::Field),
        Expect<R::Int64, &CLHolding::CURRENTPOST1>(203, S::Field),
        Expect<R::Int64, &CLHolding::PLANNEDPOSBUYT1>(214, S::Field),
        Expect<R::Int64, &CLHolding::PLANNEDPOSSELLT1>(215, S::Field),
        Expect<R::Int64, &CLHolding::CURRENTPOST3>(223, S::Field),
        Expect<R::Int64, &CLHolding::PLANNEDPOSBUYT3>(234, S::Field),
        Expect<R::Int64, &CLHolding::PLANNEDPOSSELLT3>(235, S::Field),
        ExpectNested(301),
        ExpectRowState(),
        ExpectRevId(),
        ExpectRevId2(),
        Expect<R::Int64, &CLHolding::CURRENTPOS>(52, S::Field),
        Expect<R::Int64, &CLHolding::CURRENTPOS>(1840, S::Field),
        Expect<R::Int64, &CLHolding::PLANNEDPOSBUY>(53, S::Field),
        Expect<R::Int64, &CLHolding::PLANNEDPOSBUY>(1841, S::Field),
        Expect<R::Int64, &CLHolding::PLANNEDPOSSELL>(54, S::Field),
        Expect<R::Int64, &CLHolding::PLANNEDPOSSELL>(1842, S::Field),
    };
}

// The numbers differ from the holdings tables for the same members and must not be copied across:
// CURRENTPOS is 58 and not 52, the planned positions are 1020 and 1021 and not 53 and 54, and the
// T0 pair is 112 and 113 where holdings use 114 and 115. There are no T3 entries.
std::vector<ExpectedField> BrokerPositionFields()
{
    return {
        Expect<R::Int32, &CAPositions::CLIENTID>(1001, S::Row),
        Expect<R::Text, &CAPositions::DEPOID>(1631, S::Row),
        Expect<R::Text, &CAPositions::SECCODE>(2, S::Row),
        Expect<R::TrimmedText, &CAPositions::ISSUECODE>(5011, S::Row),
        Expect<R::Int64, &CAPositions::OPENBAL>(51, S::Row),
        Expect<R::Int64, &CAPositions::MIN>(1013, S::Row),
        Expect<R::Int64, &CAPositions::OPENBALT0>(101, S::Row),
        Expect<R::Int64, &CAPositions::MINT0>(104, S::Row),
        Expect<R::Int64, &CAPositions::OPENBALT1>(201, S::Row),
        Expect<R::Int64, &CAPositions::MINT1>(204, S::Row),
        Expect<R::Int64, &CAPositions::CURRENTPOS>(58, S::Field),
        Expect<R::Int64, &CAPositions::PLANNEDPOSBUY>(1020, S::Field),
        Expect<R::Int64, &CAPositions::PLANNEDPOSSELL>(1021, S::Field),
        Expect<R::Int64, &CAPositions::CURRENTPOST0>(103, S::Field),
        Expect<R::Int64, &CAPositions::PLANNEDPOSBUYT0>(112, S::Field),
        Expect<R::Int64, &CAPositions::PLANNEDPOSSELLT0>(113, S::Field),
        Expect<R::Int64, &CAPositions::CURRENTPOST1>(203, S::Field),
        Expect<R::Int64, &CAPositions::PLANNEDPOSBUYT1>(212, S::Field),
        Expect<R::Int64, &CAPositions::PLANNEDPOSSELLT1>(213, S::Field),
        ExpectNested(301),
        ExpectRowState(),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// Every value of an element stamps the row sequence, even the positions that stamp the field
// sequence in a holding. CURRENTPOS is accepted under 58, the broker positions' number, and under
// 52, the holdings' number.
std::vector<ExpectedField> SharesFields()
{
    return {
        Expect<R::Int32, &CShares::TN>(1915, S::Row),
        Expect<R::Int32, &CShares::CLIENTID>(1001, S::Row),
        Expect<R::Text, &CShares::SECCODE>(2, S::Row),
        Expect<R::Int64, &CShares::OPENBAL>(51, S::Row),
        Expect<R::Int64, &CShares::CURRENTPOS>(58, S::Row),
        Expect<R::Int64, &CShares::MIN>(1013, S::Row),
        Expect<R::Int64, &CShares::PLANNEDPOSBUY>(53, S::Row),
        Expect<R::Int64, &CShares::PLANNEDPOSSELL>(54, S::Row),
        ExpectRevId(),
        ExpectRevId2(),
        Expect<R::Int64, &CShares::CURRENTPOS>(52, S::Row),
    };
}

} // namespace

// Compares the four expected lists with the real decoders. The first argument is the row kind: 6
// for holdings, 103 for broker positions and 26 for share elements, the same numbers the rows
// carry in `m_nKind`.
TEST(HoldingRows, DecodeAsTheirFieldTablesSay)
{
    CheckConformance(6, true, HoldingTextFields());
    CheckConformance(6, false, HoldingBinaryFields());
    // The broker server's positions and the share elements are binary in
    // either mode.
    CheckConformance(103, false, BrokerPositionFields());
    // The same list is passed for text mode on purpose: a decoder that switched these rows to text
    // parsing would fail here.
    CheckConformance(103, true, BrokerPositionFields());
    CheckConformance(26, false, SharesFields());
    CheckConformance(26, true, SharesFields());
}

// A table code alone decides the class that the list creates. Two codes lead to each class, and
// the row kind must match the class.
TEST(HoldingRows, FactoryMakesEachTableItsClass)
{
    struct Case {
        int32_t tableCode;
        const char* className;
        uint8_t kind;
    };
    const Case cases[] = {{9, "CLHolding", 6}, {701, "CLHolding", 6}, {102, "CAPositions", 103},
                          {121, "CAPositions", 103}};
    for (const Case& c : cases) {
        CTableList list;
        list.m_nTableCode = c.tableCode;
        // `CreateRow` hands over ownership, so the row is put in a `unique_ptr` at once.
        std::unique_ptr<CItem> row(list.CreateRow());
        ASSERT_NE(row, nullptr) << c.tableCode;
        EXPECT_STREQ(row->GetRuntimeClassName(), c.className);
        EXPECT_EQ(row->m_nKind, c.kind);
        // The cast holds for both classes because `CAPositions` derives from `CLHolding`. A fresh
        // slot has TN 0, which is also the index of the first slot, so TN cannot be used to tell a
        // filled slot 0 from an empty one.
        for (const CShares& slot : static_cast<CLHolding&>(*row).TNSHARES) {
            EXPECT_EQ(slot.m_nKind, 26);
            EXPECT_EQ(slot.TN, 0);
        }
    }
    // This class shares kind 103 with `CAPositions`, so the kind alone does not identify the class
    // of a row.
    EXPECT_EQ(CAdmPositions().m_nKind, 103);
}

// Two columns of one row can decode into the same member. There is no preferred column: each store
// overwrites the one before it, and the order in the row decides.
TEST(HoldingRows, OfTwoFieldsForOneMemberTheLaterInTheRowWins)
{
    for (bool textMode : {false, true}) {
        SCOPED_TRACE(textMode ? "text mode" : "binary mode");
        // Loaded outside the inner loops because every list below refers to its tables, and it has
        // to outlive them.
        const auto iface = broker::LoadIface(textMode);
        struct Pair {
            const char* first;
            const char* second;
            int64_t CLHolding::*member;
        };
        // CURRENTPOS is FieldCode 52 in the holdings tables.
        const Pair pairs[] = {{"OPENBAL", "STARTNET", &CLHolding::OPENBAL},
                              {"CURRENTPOS", "QTYNET", &CLHolding::CURRENTPOS},
                              {"PLANNEDPOSBUY", "OPENBUYS", &CLHolding::PLANNEDPOSBUY}};
        for (const Pair& p : pairs) {
            // Each pair is tried both ways round. With one order only, a fixed preference for one
            // of the columns could pass unnoticed.
            for (bool swapped : {false, true}) {
                const char* a = swapped ? p.second : p.first;
                const char* b = swapped ? p.first : p.second;
                SCOPED_TRACE(testing::Message() << a << " then " << b);
                rowtest::Replica list(*iface, "HOLDING", textMode ? 0 : 2);
                BlockWriter w(*list.m_pTable, textMode);
                // The columns are written in the order given, which is what the test depends on:
                // `a` carries 11 and `b`, the later one, 22.
                w.PartialRow({{"CLIENTID", 1}, {"SECCODE", "SBER"}, {a, 11}, {b, 22}});
                ASSERT_EQ(list.Apply(w.Block()), 1) << list.m_strError.toStdString();
                // The list owns this row; the pointer is good only while `list` exists.
                auto* row = static_cast<CLHolding*>(list.GetHead());
                ASSERT_NE(row, nullptr);
                // 22 is expected in both orders, so with OPENBAL and STARTNET swapped the winning
                // column changes but the value does not.
                EXPECT_EQ(row->*p.member, 22);
            }
        }
    }
}

class ShareElements : public testing::Test {
protected:
    void SetUp() override { iface = broker::LoadIface(); }

    // Encodes the elements as one nested group and sends it inside a holding row, returning what
    // the list's `Apply` returns. Client and security are the same in every call, so a second call
    // updates the row that the first one made.
    int Read(rowtest::Replica& list, const std::vector<testkit::RowValues>& elements)
    {
        const QByteArray nested =
            BlockWriter::NestedGroup(*iface->FindTable(QStringLiteral("SHARES")), 119, elements);
        BlockWriter w(*list.m_pTable, false);
        // OPENBAL follows the nested group deliberately: its 5 arrives correctly only if the
        // reader steps over exactly the bytes of the group.
        w.PartialRow({{"CLIENTID", 1}, {"SECCODE", "SBER"}, {"TNSHARES", BlockValue::Raw(nested)},
                      {"OPENBAL", 5}});
        return list.Apply(w.Block());
    }

    // Owned by the fixture and loaded anew for each test, so it outlives the lists that the test
    // bodies create from it.
    std::unique_ptr<CMicexIface> iface;
};

// An element chooses its slot by TN and not by its place in the group: the first one sent goes to
// slot 2. The indexes 3 and -2 have no slot, and their elements are dropped without failing the
// block.
TEST_F(ShareElements, GoIntoTheSlotTheirIndexNamesAndOthersAreDropped)
{
    rowtest::Replica list(*iface, "HOLDING");
    ASSERT_EQ(Read(list, {{{"TN", 2}, {"SECCODE", "GAZP"}, {"CURRENTPOS", 300}},
                          {{"TN", 0}, {"CURRENTPOS", 100}, {"OPENBAL", 90}},
                          {{"TN", 3}, {"CURRENTPOS", 400}},
                          {{"TN", -2}, {"CURRENTPOS", 500}}}),
              1)
        << list.m_strError.toStdString();
    auto* row = static_cast<CLHolding*>(list.GetHead());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->TNSHARES[0].CURRENTPOS, 100);
    EXPECT_EQ(row->TNSHARES[0].OPENBAL, 90);
    // No element named slot 1, so it keeps its starting value; neither 400 nor 500 may turn up in
    // any slot.
    EXPECT_EQ(row->TNSHARES[1].CURRENTPOS, 0);
    EXPECT_EQ(row->TNSHARES[2].CURRENTPOS, 300);
    EXPECT_EQ(row->TNSHARES[2].SECCODE, QStringLiteral("GAZP"));
    EXPECT_EQ(row->TNSHARES[2].TN, 2);
    EXPECT_EQ(row->OPENBAL, 5);

    // The same value again replaces the slot with an equal element.
    ASSERT_EQ(Read(list, {{{"TN", 0}, {"CURRENTPOS", 7}}}), 1);
    // Read through the pointer taken before the second block, which works because the existing row
    // is updated in place.
    EXPECT_EQ(row->TNSHARES[0].CURRENTPOS, 7);
    // It held 90 after the first block, and the new element did not send OPENBAL. The 0 shows that
    // an element replaces its slot as a whole instead of merging into it.
    EXPECT_EQ(row->TNSHARES[0].OPENBAL, 0);
    // Slots that the second block does not name are left as they were.
    EXPECT_EQ(row->TNSHARES[2].CURRENTPOS, 300);
}

TEST_F(ShareElements, BrokerPositionsReadTheirSharesToo)
{
    // SVR_POSITIONS rows are decoded as binary values even in a text-mode list.
    rowtest::Replica list(*iface, "SVR_POSITIONS", 0);
    // The row is not part of the list. Fields are applied to it one at a time, and the list
    // supplies the mode and the counters.
    CAPositions row;
    ASSERT_EQ(rowtest::Apply(list, row, 58, rowtest::LE<int64_t>(123)), 1);
    EXPECT_EQ(row.CURRENTPOS, 123);
    const QByteArray nested = BlockWriter::NestedGroup(*iface->FindTable(QStringLiteral("SHARES")), 119,
                                                       {{{"TN", 1}, {"CURRENTPOS", 9}}});
    CMicexField field;
    // 301 is the code of the nested group in both the holdings and the broker positions tables.
    field.m_nCode = 301;
    field.m_nSize = 4;
    // Starts as the declared size of the field. The call receives this variable by reference and
    // overwrites it, so it cannot be a constant.
    int width = 4;
    ASSERT_EQ(CTableList::SetRowField(&list, &row, &field, nested.constData(), width, nested.size()), 1);
    // The width comes back as the length of the whole group, which is what a caller needs to find
    // the next field in the row.
    EXPECT_EQ(width, nested.size());
    EXPECT_EQ(row.TNSHARES[1].CURRENTPOS, 9);
}

// Tries both codes for one member. A new element is made for each code, so a value left by the
// first cannot hide a miss by the second.
TEST(HoldingRows, ShareElementsTakeCurrentPositionUnderEitherNumber)
{
    CTableList list;
    list.m_nIfaceMode = 2;
    for (int32_t code : {58, 52}) {
        CShares element;
        ASSERT_EQ(rowtest::Apply(list, element, code, rowtest::LE<int64_t>(4242)), 1);
        EXPECT_EQ(element.CURRENTPOS, 4242) << code;
    }
}

// One row is sent in a block that also clears the table, yet two rows result: the list puts a row
// of its own in front, under the key "0".
TEST(HoldingRows, SvrPositionsClearAddsTheTotalRowFirst)
{
    const auto iface = broker::LoadIface();
    rowtest::Replica list(*iface, "SVR_POSITIONS");
    BlockWriter w(*list.m_pTable, false);
    w.FullRow({{"CLIENTID", 7}, {"SECCODE", "SBER"}, {"CURRENTPOS", 10}});
    ASSERT_EQ(list.Apply(w.Block(true)), 1) << list.m_strError.toStdString();
    // One row came from the block and the other was added by the list, so code that counts or
    // walks these rows must allow for the extra one.
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_STREQ(list.GetHead()->GetRuntimeClassName(), "CAPositions");
    EXPECT_EQ(list.FindRowByKey(QStringLiteral("0")), list.GetHead());
    // The row that was sent moves to index 1, behind the added one.
    EXPECT_EQ(static_cast<CAPositions*>(list.GetAt(1))->CURRENTPOS, 10);
}

// Covers the three ways a position is duplicated: copy construction, assignment through the base
// class and cloning by the factory.
TEST(HoldingRows, CopyCarriesTheSlotsAndKindButNeverTheChangeMap)
{
    CAPositions source;
    source.SECCODE = QStringLiteral("SBER");
    // The broker positions' field list has no entry for MINT3, but the member comes with
    // `CLHolding` and has to be copied like the rest.
    source.MINT3 = 4;
    source.m_nHoldingValues7[6] = 8;
    // What the table model's link-up filled in travels with the row.
    source.BROKERREF = QStringLiteral("MC0001/A");
    source.SHORTNAME = QStringLiteral("Sberbank");
    source.ISSUENUMBER = QStringLiteral("10301481B");
    source.PriceDecimals = 2;
    source.LotDecimals = 1;
    source.TNSHARES[1].TN = 1;
    source.TNSHARES[1].SECCODE = QStringLiteral("LKOH");
    source.TNSHARES[1].PLANNEDPOSSELL = 12;
    // Gives the source a change record, so that the empty maps checked below are a result of
    // copying and not of an empty source.
    source.m_changeMap.Set(58, 3);

    CAPositions copy(source);
    EXPECT_EQ(copy.m_nKind, 103);
    EXPECT_EQ(copy.SECCODE, QStringLiteral("SBER"));
    EXPECT_EQ(copy.MINT3, 4);
    EXPECT_EQ(copy.m_nHoldingValues7[6], 8);
    EXPECT_EQ(copy.BROKERREF, QStringLiteral("MC0001/A"));
    EXPECT_EQ(copy.SHORTNAME, QStringLiteral("Sberbank"));
    EXPECT_EQ(copy.ISSUENUMBER, QStringLiteral("10301481B"));
    EXPECT_EQ(copy.PriceDecimals, 2);
    EXPECT_EQ(copy.LotDecimals, 1);
    EXPECT_EQ(copy.TNSHARES[1].SECCODE, QStringLiteral("LKOH"));
    EXPECT_EQ(copy.TNSHARES[1].PLANNEDPOSSELL, 12);
    EXPECT_TRUE(copy.m_changeMap.IsEmpty());

    // The automation record is filled through the holding's assignment.
    CAdmPositions adm;
    // Set before the assignment, to show that the holding part is overwritten and this text is
    // not.
    adm.m_strAdmText = QStringLiteral("kept");
    // The cast selects the assignment of `CLHolding`, so only the base part is written. The slots
    // arrive, while members that `CAdmPositions` adds keep their values.
    static_cast<CLHolding&>(adm) = source;
    EXPECT_EQ(adm.TNSHARES[1].TN, 1);
    EXPECT_EQ(adm.m_strAdmText, QStringLiteral("kept"));
    EXPECT_TRUE(adm.m_changeMap.IsEmpty());

    // The factory has to work out the real class of the row it is given. A clone made as a plain
    // `CLHolding` would fail the cast on the next line.
    std::unique_ptr<CItem> clone(RowFactory::Clone(&source));
    ASSERT_NE(dynamic_cast<CAPositions*>(clone.get()), nullptr);
    EXPECT_EQ(static_cast<CAPositions*>(clone.get())->TNSHARES[1].PLANNEDPOSSELL, 12);
}

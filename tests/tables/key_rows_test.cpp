// Key, tariff, rating and player rows and the two kinds only copies make:
// decode trees (the same in both modes), time widths, the rating's change
// map, PLAYERS rows read from a block, and copies.
#include "support/RowTesting.h"

#include "support/Conformance.h"
#include "tables/RowFactory.h"
#include "tables/rows/KeyRows.h"
#include "tools/testkit/BlockWriter.h"
#include "tools/testkit/IfaceWriter.h"

#include <memory>

using namespace conformance;
using rowtest::Apply;
using rowtest::LE;
using rowtest::ModeList;
namespace FC = FieldCode;

namespace {

// Each entry ties a field code to the CLKey member it fills, the form its value is read in, and
// the mark a change leaves. S::Row advances only the list's row sequence, as the rating test below
// shows for NICKNAME. The four times use R::IntegerByType because their width comes from the type
// sent with the value, not from the member.
std::vector<ExpectedField> KeyFields()
{
    return {
        Expect<R::Int32, &CLKey::KEYID>(1617, S::Row),
        Expect<R::Int32, &CLKey::CLIENTID>(1001, S::Row),
        Expect<R::Int32, &CLKey::KEYLENGTH>(1513, S::Row),
        Expect<R::Text, &CLKey::BROKERREF>(34, S::Row),
        Expect<R::Text, &CLKey::FULLNAME>(1005, S::Row),
        Expect<R::Text, &CLKey::ORGANIZATION>(1625, S::Row),
        Expect<R::Text, &CLKey::POSITION>(1626, S::Row),
        Expect<R::Text, &CLKey::STATUS>(6, S::Row),
        Expect<R::Text, &CLKey::CRYPTOSYSTEM>(1619, S::Row),
        Expect<R::Text, &CLKey::KEYDATA>(1618, S::Row),
        Expect<R::Text, &CLKey::DESCRIPTION>(57, S::Row),
        Expect<R::IntegerByType, &CLKey::CREATETIME>(1620, S::Row),
        Expect<R::IntegerByType, &CLKey::ACTIVATETIME>(1621, S::Row),
        Expect<R::IntegerByType, &CLKey::EXPIRETIME>(1623, S::Row),
        Expect<R::IntegerByType, &CLKey::COMPROMISETIME>(1622, S::Row),
        ExpectRowState(),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// Field codes are shared between row kinds: 1648 is TARIFFID here and in CLTariff, 57 is
// DESCRIPTION here and in CLKey. An entry therefore holds only for the kind that its list is
// paired with in the decode tree test.
std::vector<ExpectedField> TariffPlanFields()
{
    return {
        Expect<R::Text, &CLTariffPlan::TARIFFID>(1648, S::Row),
        Expect<R::Text, &CLTariffPlan::NAME>(74, S::Row),
        Expect<R::Text, &CLTariffPlan::DESCRIPTION>(57, S::Row),
        ExpectRowState(),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// VALUE is read as 64 bits but COMMISSIONRATE as 32. Both are whole numbers with implied decimals,
// so 12345 stands for 123.45 and 1500 for 1.500.
std::vector<ExpectedField> TariffFields()
{
    return {
        Expect<R::Text, &CLTariff::TARIFFID>(1648, S::Row),
        Expect<R::Int64, &CLTariff::VALUE>(23, S::Row),
        Expect<R::Int32, &CLTariff::COMMISSIONRATE>(1649, S::Row),
        ExpectRowState(),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// PORTFOLIO is the one entry marked S::Field: its change advances the field sequence and is
// recorded in the row's change map. The list has no row state entry, unlike those of keys and
// tariffs.
std::vector<ExpectedField> RatingFields()
{
    return {
        Expect<R::Int32, &CLRating::PLAYERID>(1545, S::Row),
        Expect<R::Int32, &CLRating::CLIENTID>(1001, S::Row),
        Expect<R::Int32, &CLRating::CATEGORY>(1537, S::Row),
        Expect<R::Text, &CLRating::NICKNAME>(1538, S::Row),
        Expect<R::Int64, &CLRating::PORTFOLIO>(1503, S::Field),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// PLAYERS fields are read like those of the RATING table.
std::vector<ExpectedField> PlayerFields()
{
    // PLAYERID, CATEGORY and NICKNAME carry the codes they have in the rating's list, 1545, 1537
    // and 1538. There is no row state entry here either.
    return {
        Expect<R::Int32, &CLPlayer::PLAYERID>(1545, S::Row),
        Expect<R::Int32, &CLPlayer::CATEGORY>(1537, S::Row),
        Expect<R::Text, &CLPlayer::LOGIN>(1002, S::Row),
        Expect<R::Text, &CLPlayer::PASSWORD>(1003, S::Row),
        Expect<R::Text, &CLPlayer::NICKNAME>(1538, S::Row),
        Expect<R::Text, &CLPlayer::FULLNAME>(1005, S::Row),
        Expect<R::Text, &CLPlayer::DOCUMENT>(1539, S::Row),
        Expect<R::Text, &CLPlayer::SERIES>(1540, S::Row),
        Expect<R::Text, &CLPlayer::NUMBER>(1541, S::Row),
        Expect<R::Text, &CLPlayer::EMAIL>(1542, S::Row),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// Rows of kind 112 are checked by kind alone; the factory test below has no table code for them.
std::vector<ExpectedField> DecimalsFields()
{
    return {
        Expect<R::Text, &CLDecimals::NAME>(74, S::Row),
        Expect<R::Int32, &CLDecimals::DECIMALS>(13, S::Row),
        ExpectRowState(),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

} // namespace

// Each kind is checked against one expected list with the mode flag off and on, so a field decoded
// differently in one mode fails here. The table holds functions, not lists, so each check gets a
// freshly built list.
TEST(KeyRows, DecodeTreesAreTheSameInBothModes)
{
    struct Case {
        uint8_t kind;
        std::vector<ExpectedField> (*fields)();
    } cases[] = {{111, &KeyFields},    {115, &TariffPlanFields}, {116, &TariffFields},
                 {221, &RatingFields}, {220, &PlayerFields},     {112, &DecimalsFields}};
    for (const Case& c : cases) {
        CheckConformance(c.kind, false, c.fields());
        CheckConformance(c.kind, true, c.fields());
    }
}

// The kind numbers must agree with those in the decode tree test, since a row's m_nKind is what
// ties it to its tree.
TEST(KeyRows, FactoryMakesTheRowsOfTheirTables)
{
    struct Case {
        int32_t tableCode;
        const char* className;
        uint8_t kind;
    } cases[] = {{TableCode::KEYS, "CLKey", 111},     {TableCode::TARIFFS, "CLTariff", 116},
                 {TableCode::TARIFF_PLANS, "CLTariffPlan", 115}, {TableCode::PLAYERS, "CLPlayer", 220},
                 {TableCode::RATING, "CLRating", 221}};
    for (const Case& c : cases) {
        // The caller owns the row the factory returns. The null check is an ASSERT because the
        // lines after it dereference the row.
        std::unique_ptr<CItem> row(RowFactory::CreateForTable(c.tableCode));
        ASSERT_NE(row, nullptr) << c.tableCode;
        EXPECT_STREQ(row->GetRuntimeClassName(), c.className);
        EXPECT_EQ(row->m_nKind, c.kind);
    }
}

// Type 0x25 takes all eight bytes, while type 18 takes four and extends the sign. Given the eight
// bytes of 5000000000, type 18 keeps the low half, 5000000000 - 4294967296 = 705032704; given four
// bytes of -100, it yields -100 in the 64-bit member.
TEST(KeyRows, KeyTimesTakeTheWidthOfTheirType)
{
    struct Case {
        int32_t type;
        QByteArray value;
        int64_t expected;
    } cases[] = {
        {0x25, LE<int64_t>(5000000000LL), 5000000000LL},
        {18, LE<int64_t>(5000000000LL), int64_t(int32_t(uint32_t(5000000000ULL)))},
        {18, LE<int32_t>(-100), -100},
    };
    for (const Case& c : cases) {
        ModeList list(false);
        CLKey key;
        ASSERT_EQ(Apply(list, key, FC::EXPIRETIME, c.value, c.type), 1);
        EXPECT_EQ(key.EXPIRETIME, c.expected) << "type " << c.type;
        // Key times are row-level fields, so applying one leaves no entry in the change map.
        EXPECT_TRUE(key.m_changeMap.IsEmpty());
    }
}

TEST(KeyRows, RatingPortfolioEntersTheChangeMapNicknameOnlyTheRowSequence)
{
    ModeList list(false);
    CLRating rating;
    rating.m_bNew = 0;
    ASSERT_EQ(Apply(list, rating, FC::PORTFOLIO, LE<int64_t>(12345), 19), 1);
    EXPECT_EQ(list.m_nFieldSeq, 1);
    // The map holds the field sequence reached by the change: the first PORTFOLIO change moves the
    // list's counter to 1 and stores 1 under its code.
    EXPECT_EQ(rating.m_changeMap.Get(FC::PORTFOLIO), 1);
    ASSERT_EQ(Apply(list, rating, FC::NICKNAME, "neo"), 1);
    EXPECT_EQ(list.m_nRowSeq, 1);
    // The field sequence stays at 1 from the PORTFOLIO change, which shows that NICKNAME advanced
    // the row sequence alone.
    EXPECT_EQ(list.m_nFieldSeq, 1);
    EXPECT_FALSE(rating.m_changeMap.Contains(FC::NICKNAME));
}

// PLAYERS rows are read like any other row and copied whole.
TEST(KeyRows, PlayersAreDecodedAndCopiedWhole)
{
    using rowtest::F;
    testkit::IfaceDescription d;
    d.name = QStringLiteral("Players");
    // Only five of the player's members are described, with PLAYERID as the key. Types 18 and 26
    // fill the integer and text members.
    d.tables = {{QStringLiteral("PLAYERS"), {}, 0, {},
                 {F("PLAYERID", 4, 18, true), F("LOGIN", 8, 26), F("NICKNAME", 10, 26), F("CATEGORY", 4, 18),
                  F("EMAIL", 16, 26)}}};
    const auto iface = rowtest::Load(d);
    rowtest::Replica list(*iface, "PLAYERS");
    testkit::BlockWriter w(*list.m_pTable, false);
    w.FullRow({{"PLAYERID", 42}, {"LOGIN", "ivan"}, {"NICKNAME", "Bear"}, {"CATEGORY", 3},
               {"EMAIL", "ivan@example.org"}});
    ASSERT_EQ(list.Apply(w.Block()), 1) << list.m_strError.toStdString();
    ASSERT_EQ(list.GetCount(), 1);
    // This reference points into the list's own row, so the list must outlive it; the clone below
    // belongs to the test.
    const CLPlayer& p = static_cast<const CLPlayer&>(*list.GetHead());
    EXPECT_EQ(p.m_nKind, CLPlayer::kKind);
    EXPECT_EQ(p.PLAYERID, 42);
    EXPECT_EQ(p.LOGIN, QStringLiteral("ivan"));
    EXPECT_EQ(p.NICKNAME, QStringLiteral("Bear"));
    EXPECT_EQ(p.CATEGORY, 3);
    EXPECT_EQ(p.EMAIL, QStringLiteral("ivan@example.org"));

    std::unique_ptr<CItem> clone(list.CloneRow(&p));
    // The class name is asserted first because the static_cast below is valid only if the copy
    // really is a CLPlayer.
    ASSERT_STREQ(clone->GetRuntimeClassName(), "CLPlayer");
    const CLPlayer& c = static_cast<const CLPlayer&>(*clone);
    EXPECT_EQ(c.PLAYERID, 42);
    EXPECT_EQ(c.LOGIN, QStringLiteral("ivan"));
    EXPECT_EQ(c.EMAIL, QStringLiteral("ivan@example.org"));
    EXPECT_EQ(c.m_nKind, CLPlayer::kKind);
}

// Each copy is made through a pointer to the source row and must come back as the same class with
// its values. Change tracking is the exception: it starts afresh in the copy.
TEST(KeyRows, CopiesOfEveryKind)
{
    CLTariff tariff;
    tariff.TARIFFID = QStringLiteral("T1");
    tariff.VALUE = 12345;         // 123.45
    tariff.COMMISSIONRATE = 1500;  // 1.500
    std::unique_ptr<CItem> t(RowFactory::Clone(&tariff));
    EXPECT_EQ(static_cast<CLTariff&>(*t).VALUE, 12345);
    EXPECT_EQ(static_cast<CLTariff&>(*t).COMMISSIONRATE, 1500);
    EXPECT_EQ(static_cast<CLTariff&>(*t).TARIFFID, QStringLiteral("T1"));

    CLKey key;
    key.KEYDATA = QStringLiteral("AB01");
    key.EXPIRETIME = 99;
    // An entry is put in the source's change map so that the empty map checked in the copy proves
    // it was not carried over.
    key.m_changeMap.Set(FC::KEYID, 4);
    std::unique_ptr<CItem> k(RowFactory::Clone(&key));
    EXPECT_EQ(static_cast<CLKey&>(*k).KEYDATA, QStringLiteral("AB01"));
    EXPECT_EQ(static_cast<CLKey&>(*k).EXPIRETIME, 99);
    EXPECT_TRUE(static_cast<CLKey&>(*k).m_changeMap.IsEmpty());

    CLPledge pledge;
    pledge.AuxText2 = QStringLiteral("p");
    // A high index is set so that a copy that took only the first elements of the array would
    // fail.
    pledge.AuxValues[6] = 7;
    pledge.AuxByte = 1;
    std::unique_ptr<CItem> pl(RowFactory::Clone(&pledge));
    ASSERT_STREQ(pl->GetRuntimeClassName(), "CLPledge");
    EXPECT_EQ(static_cast<CLPledge&>(*pl).AuxText2, QStringLiteral("p"));
    EXPECT_EQ(static_cast<CLPledge&>(*pl).AuxValues[6], 7);
    EXPECT_EQ(static_cast<CLPledge&>(*pl).AuxByte, 1);

    CLDecimals decimals;
    decimals.NAME = QStringLiteral("D");
    decimals.DECIMALS = 4;
    std::unique_ptr<CItem> dc(RowFactory::Clone(&decimals));
    EXPECT_EQ(static_cast<CLDecimals&>(*dc).DECIMALS, 4);

    // Pledge rows are never decoded.
    ModeList list(false);
    // Apply returns 0 when the row does not take the field, against 1 for the decoded fields
    // above.
    EXPECT_EQ(Apply(list, pledge, FC::NAME, "x"), 0);

    // A bare header of kind 0 stays a bare header and is not decoded.
    CItem bare;
    // The id lives in the header itself, so it must survive the copy even though the row has no
    // table members.
    bare.m_nId = 5;
    std::unique_ptr<CItem> b(RowFactory::Clone(&bare));
    EXPECT_STREQ(b->GetRuntimeClassName(), "CItem");
    EXPECT_EQ(b->m_nId, 5);
    EXPECT_EQ(Apply(list, bare, FC::LOGIN, "x"), 0);
}

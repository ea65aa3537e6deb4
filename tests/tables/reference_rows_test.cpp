// Instrument reference rows: field tables of both modes, the type letter of
// complex products, seeded change maps and defaults, links to the securities
// row, fixed-point compares and text-mode fixed decimals.
#include "support/Conformance.h"
#include "support/RowClassSuite.h"
#include "support/RowTesting.h"

#include "core/iface/MicexCodes.h"
#include "tables/RowFactory.h"
#include "tables/TableList.h"
#include "tables/rows/Reference.h"
#include "tables/rows/Security.h"

#include <gtest/gtest.h>

#include <memory>

using namespace conformance;
using rowtest::Code;
using rowtest::Decoder;
using rowtest::LE;

namespace {

// Table codes, which are not the row kinds: kComplex is table 47 but its rows have kind 29, and
// tables 106 and 117 share kind 106. Code() looks a field name up within one of these tables.
constexpr int32_t kComplex = 47, kLegal = 106, kLiquid = 117, kIssues = 109, kNite = 113, kCcp = 38, kAssets = 42;

// The modes differ in where TYPE comes from. Text mode has no TYPE entry because the row derives
// it while decoding ID; binary mode decodes TYPE as a field of its own. Neither list has revision
// fields.
std::vector<ExpectedField> ComplexProductFields(bool text)
{
    const int32_t t = kComplex;
    if (text)
        return {
            // Custom because this one field sets two members, ID and TYPE, which a plain member
            // reader does not describe. The letter tests below cover the result.
            ExpectCustom(Code(t, "ID"), S::Row),
            Expect<R::TrimmedText, &CLComplexProduct::DESCRIPTION>(Code(t, "DESCRIPTION"), S::Row),
        };
    return {
        Expect<R::Int32, &CLComplexProduct::ID>(Code(t, "ID"), S::Row),
        Expect<R::Text, &CLComplexProduct::TYPE>(Code(t, "TYPE"), S::Row),
        Expect<R::Text, &CLComplexProduct::DESCRIPTION>(Code(t, "DESCRIPTION"), S::Row),
    };
}

// Takes a table code where the other builders take the mode, because tables 106 and 117 fill this
// class with the same fields in both modes. The stamp column matters: S::Row fields move the
// list's row sequence, S::Field ones its field sequence and the row's change map.
std::vector<ExpectedField> LegalSecurityFields(int32_t t)
{
    using C = CLLegalSecurity;
    return {
        Expect<R::Text, &C::SECBOARD>(Code(t, "SECBOARD"), S::Row),
        Expect<R::Text, &C::SECCODE>(Code(t, "SECCODE"), S::Row),
        Expect<R::Text, &C::SECNAME>(Code(t, "SECNAME"), S::Row),
        Expect<R::Text, &C::SHORTNAME>(Code(t, "SHORTNAME"), S::Row),
        Expect<R::Text, &C::MARKETCODE>(Code(t, "MARKETCODE"), S::Row),
        Expect<R::Text, &C::DESCRIPTION>(Code(t, "DESCRIPTION"), S::Row),
        Expect<R::Text, &C::STATUS>(Code(t, "STATUS"), S::Field),
        Expect<R::Text, &C::D_TYPE>(Code(t, "D_TYPE"), S::Field),
        Expect<R::Byte, &C::DISABLESHORTING>(Code(t, "DISABLESHORTING"), S::Field),
        Expect<R::Byte, &C::TURBOTRADE>(Code(t, "TURBOTRADE"), S::Field),
        Expect<R::Int32, &C::CATEGORY>(Code(t, "CATEGORY"), S::Row),
        Expect<R::Int32, &C::SHORTINGLIMIT>(Code(t, "SHORTINGLIMIT"), S::Field),
        Expect<R::Int32, &C::GROUP>(Code(t, "GROUP"), S::Field),
        Expect<R::Int32, &C::D_LONG_MICEX>(Code(t, "D_LONG_MICEX"), S::Field),
        Expect<R::Int32, &C::D_SHORT_MICEX>(Code(t, "D_SHORT_MICEX"), S::Field),
        Expect<R::Int32, &C::D_LONG_BROKER>(Code(t, "D_LONG_BROKER"), S::Field),
        Expect<R::Int32, &C::D_SHORT_BROKER>(Code(t, "D_SHORT_BROKER"), S::Field),
        Expect<R::Int32, &C::D0_LONG>(Code(t, "D0_LONG"), S::Field),
        Expect<R::Int32, &C::D0_SHORT>(Code(t, "D0_SHORT"), S::Field),
        Expect<R::Int32, &C::DX_LONG>(Code(t, "DX_LONG"), S::Field),
        Expect<R::Int32, &C::DX_SHORT>(Code(t, "DX_SHORT"), S::Field),
        Expect<R::IntegerByType, &C::CHANGETIME>(Code(t, "CHANGETIME"), S::Field),
        Expect<R::FixedPoint, &C::DISCOUNTL0>(Code(t, "DISCOUNTL0"), S::Field),
        Expect<R::FixedPoint, &C::DISCOUNTH0>(Code(t, "DISCOUNTH0"), S::Field),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// The mode is ignored, as text and binary expect the same list. ISSUECODE is the one text here
// that goes through the trimming reader.
std::vector<ExpectedField> IssueFields(bool)
{
    using C = CLIssue;
    const int32_t t = kIssues;
    return {
        Expect<R::Text, &C::SHORTNAME>(Code(t, "SHORTNAME"), S::Row),
        Expect<R::Text, &C::SECBOARD>(Code(t, "SECBOARD"), S::Row),
        Expect<R::Text, &C::SECCODE>(Code(t, "SECCODE"), S::Row),
        Expect<R::Text, &C::ISSUENUMBER>(Code(t, "ISSUENUMBER"), S::Row),
        Expect<R::TrimmedText, &C::ISSUECODE>(Code(t, "ISSUECODE"), S::Row),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

std::vector<ExpectedField> NiteSecurityFields(bool)
{
    using C = CLNiteSecurity;
    const int32_t t = kNite;
    return {
        Expect<R::Text, &C::NITEBOARD>(Code(t, "NITEBOARD"), S::Row),
        Expect<R::Text, &C::SECBOARD>(Code(t, "SECBOARD"), S::Row),
        Expect<R::Text, &C::SECCODE>(Code(t, "SECCODE"), S::Row),
        Expect<R::Text, &C::STATUS>(Code(t, "STATUS"), S::Field),
        ExpectRowState(),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// In text mode SECCODE and CCPNUM carry no stamp and the rest are stamped on each read, even when
// the value repeats. In binary mode those two stamp the row, and the other data fields stamp their
// field on a change. Revisions are expected in binary mode alone. The field CCPNUM lands in the
// member NUM.
std::vector<ExpectedField> CcpPriceRangeFields(bool text)
{
    using C = CLCcpPriceRange;
    const int32_t t = kCcp;
    if (text)
        return {
            Expect<R::Text, &C::SECCODE>(Code(t, "SECCODE"), S::None),
            Expect<R::IntegerText, &C::NUM>(Code(t, "CCPNUM"), S::None),
            Expect<R::Int64Text, &C::LIMITBEGIN>(Code(t, "LIMITBEGIN"), S::AlwaysField),
            Expect<R::Int64Text, &C::LIMITEND>(Code(t, "LIMITEND"), S::AlwaysField),
            Expect<R::IntegerText, &C::DISCOUNT>(Code(t, "DISCOUNT"), S::AlwaysField),
            Expect<R::FloatText, &C::RTL_RUB>(Code(t, "RTL_RUB"), S::AlwaysField),
            Expect<R::FloatText, &C::RTH_RUB>(Code(t, "RTH_RUB"), S::AlwaysField),
            Expect<R::Int64Text, &C::LIMITBEGIN_RUB>(Code(t, "LIMITBEGIN_RUB"), S::AlwaysField),
            Expect<R::Int64Text, &C::LIMITEND_RUB>(Code(t, "LIMITEND_RUB"), S::AlwaysField),
            Expect<R::IntegerText, &C::DISCOUNT_L>(Code(t, "DISCOUNT_L"), S::AlwaysField),
            Expect<R::IntegerText, &C::DISCOUNT_H>(Code(t, "DISCOUNT_H"), S::AlwaysField),
            Expect<R::FloatText, &C::SETTLEPRICE>(Code(t, "SETTLEPRICE"), S::AlwaysField),
            Expect<R::TimeText, &C::CHANGETIME>(Code(t, "CHANGETIME"), S::AlwaysField),
        };
    return {
        Expect<R::Text, &C::SECCODE>(Code(t, "SECCODE"), S::Row),
        Expect<R::Int32, &C::NUM>(Code(t, "CCPNUM"), S::Row),
        Expect<R::Int64, &C::LIMITBEGIN>(Code(t, "LIMITBEGIN"), S::Field),
        Expect<R::Int64, &C::LIMITEND>(Code(t, "LIMITEND"), S::Field),
        Expect<R::Int32, &C::DISCOUNT>(Code(t, "DISCOUNT"), S::Field),
        Expect<R::Double, &C::RTL_RUB>(Code(t, "RTL_RUB"), S::Field),
        Expect<R::Double, &C::RTH_RUB>(Code(t, "RTH_RUB"), S::Field),
        Expect<R::Int64, &C::LIMITBEGIN_RUB>(Code(t, "LIMITBEGIN_RUB"), S::Field),
        Expect<R::Int64, &C::LIMITEND_RUB>(Code(t, "LIMITEND_RUB"), S::Field),
        Expect<R::Int32, &C::DISCOUNT_L>(Code(t, "DISCOUNT_L"), S::Field),
        Expect<R::Int32, &C::DISCOUNT_H>(Code(t, "DISCOUNT_H"), S::Field),
        Expect<R::Double, &C::SETTLEPRICE>(Code(t, "SETTLEPRICE"), S::Field),
        Expect<R::IntegerByType, &C::CHANGETIME>(Code(t, "CHANGETIME"), S::Field),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

std::vector<ExpectedField> AssetFields(bool text)
{
    using C = CLAsset;
    const int32_t t = kAssets;
    // Stamp of the numeric fields apart from DECIMALS: text mode stamps them on each read, binary
    // mode when a comparison finds a difference.
    const S number = text ? S::AlwaysField : S::Field;
    std::vector<ExpectedField> f{
        Expect<R::Text, &C::ASSET>(Code(t, "ASSET"), text ? S::None : S::Row),
        Expect<R::Text, &C::NAME>(Code(t, "NAME"), text ? S::None : S::Row),
        Expect<R::Text, &C::SHORTNAME>(Code(t, "SHORTNAME"), text ? S::None : S::Row),
        Expect<R::Text, &C::LATNAME>(Code(t, "LATNAME"), text ? S::None : S::Row),
        Expect<R::Text, &C::GROUPASSET>(Code(t, "GROUPASSET"), text ? S::None : S::Row),
        Expect<R::Text, &C::ASSETTYPE>(Code(t, "ASSETTYPE"), text ? S::None : S::Row),
        Expect<R::Text, &C::COLLATERAL>(Code(t, "COLLATERAL"), text ? S::None : S::Row),
        Expect<R::Text, &C::ISCURR>(Code(t, "ISCURR"), text ? S::None : S::Row),
        Expect<R::Text, &C::FULLCOVEREDFLAG>(Code(t, "FULLCOVEREDFLAG"), text ? S::None : S::Row),
    };
    if (text) {
        f.push_back(Expect<R::IntegerText, &C::DECIMALS>(Code(t, "DECIMALS"), S::None));
        f.push_back(Expect<R::FloatText, &C::RC>(Code(t, "RC"), number));
        f.push_back(Expect<R::FloatText, &C::RCRUB>(Code(t, "RCRUB"), number));
        f.push_back(Expect<R::FloatText, &C::RTL_RUB>(Code(t, "RTL_RUB"), number));
        f.push_back(Expect<R::FloatText, &C::RTH_RUB>(Code(t, "RTH_RUB"), number));
        f.push_back(Expect<R::FloatText, &C::CBRATE>(Code(t, "CBRATE"), number));
        // Text mode fills UNIT from the field named FACEVALUE, while the binary list below takes
        // it from a field named UNIT.
        f.push_back(Expect<R::FloatText, &C::UNIT>(Code(t, "FACEVALUE"), number));
        // These values arrive as integer text without a decimal count, so the decoding of the
        // field has to supply it: 2 for LRATE and 3 for REPODISCOUNT, for example. No plain member
        // reader states that, hence ExpectCustom; the decimals are tested separately below.
        for (const char* name : {"LIMIT_END_RUB", "LRATE", "CRATE", "HRATE", "LPENRATE", "HPENRATE", "REPODISCOUNT",
                                 "DISCOUNT_L", "DISCOUNT_H", "DISCOUNTL0", "DISCOUNTH0", "DISCOUNT_SYM"})
            f.push_back(ExpectCustom(Code(t, name), number));
        return f;
    }
    f.push_back(Expect<R::Byte, &C::DECIMALS>(Code(t, "DECIMALS"), S::Row));
    f.push_back(Expect<R::Double, &C::RC>(Code(t, "RC"), number));
    f.push_back(Expect<R::Double, &C::RCRUB>(Code(t, "RCRUB"), number));
    f.push_back(Expect<R::Double, &C::RTL_RUB>(Code(t, "RTL_RUB"), number));
    f.push_back(Expect<R::Double, &C::RTH_RUB>(Code(t, "RTH_RUB"), number));
    f.push_back(Expect<R::Double, &C::CBRATE>(Code(t, "CBRATE"), number));
    f.push_back(Expect<R::Double, &C::UNIT>(Code(t, "UNIT"), number));
    // In binary mode the value brings its own decimals, so the members that were custom in text
    // mode can use the ordinary fixed-point reader. Its comparison rule is traced in the
    // DISCOUNT_L test below.
    f.push_back(Expect<R::FixedPoint, &C::LIMIT_END_RUB>(Code(t, "LIMIT_END_RUB"), number));
    f.push_back(Expect<R::FixedPoint, &C::LRATE>(Code(t, "LRATE"), number));
    f.push_back(Expect<R::FixedPoint, &C::CRATE>(Code(t, "CRATE"), number));
    f.push_back(Expect<R::FixedPoint, &C::HRATE>(Code(t, "HRATE"), number));
    f.push_back(Expect<R::FixedPoint, &C::LPENRATE>(Code(t, "LPENRATE"), number));
    f.push_back(Expect<R::FixedPoint, &C::HPENRATE>(Code(t, "HPENRATE"), number));
    f.push_back(Expect<R::FixedPoint, &C::REPODISCOUNT>(Code(t, "REPODISCOUNT"), number));
    f.push_back(Expect<R::FixedPoint, &C::DISCOUNT_L>(Code(t, "DISCOUNT_L"), number));
    f.push_back(Expect<R::FixedPoint, &C::DISCOUNT_H>(Code(t, "DISCOUNT_H"), number));
    f.push_back(Expect<R::FixedPoint, &C::DISCOUNTL0>(Code(t, "DISCOUNTL0"), number));
    f.push_back(Expect<R::FixedPoint, &C::DISCOUNTH0>(Code(t, "DISCOUNTH0"), number));
    f.push_back(Expect<R::FixedPoint, &C::DISCOUNT_SYM>(Code(t, "DISCOUNT_SYM"), number));
    f.push_back(ExpectRevId());
    f.push_back(ExpectRevId2());
    return f;
}

// Each entry holds the class name, its kind, the table code and the builder of the expected
// fields. CLLegalSecurity appears once per table; its lambdas drop the mode and pass the table
// code on instead.
const rowclass::ClassCase kClasses[] = {
    {"CLComplexProduct", 29, kComplex, &ComplexProductFields},
    {"CLLegalSecurity", 106, kLegal, [](bool) { return LegalSecurityFields(kLegal); }},
    {"CLLegalSecurity", 106, kLiquid, [](bool) { return LegalSecurityFields(kLiquid); }},
    {"CLIssue", 108, kIssues, &IssueFields},
    {"CLNiteSecurity", 114, kNite, &NiteSecurityFields},
    {"CLCcpPriceRange", 120, kCcp, &CcpPriceRangeFields},
    {"CLAsset", 121, kAssets, &AssetFields},
};

} // namespace

VL_ROW_CLASS_SUITE(ReferenceRowClass, kClasses);

TEST(ReferenceRows, TextModeComplexProductTypeIsTheLetterOfItsId)
{
    struct Case {
        const char* id;
        const char* letter;
    };
    // A single digit stands for itself, but the letters do not run in step with the numbers: 10
    // and 11 give A and B, 12 to 15 give E to H, and C and D come at 16 and 17. C and D have a
    // second source in 800 and -1, and -999 gives Z. The neighbours 18, 799 and -2 must fall to
    // the question mark, so a range check in place of the exact values would fail.
    const Case cases[] = {
        {"0", "0"}, {"7", "7"}, {"9", "9"}, {"10", "A"}, {"11", "B"}, {"12", "E"}, {"13", "F"}, {"14", "G"},
        {"15", "H"}, {"16", "C"}, {"17", "D"}, {"18", "?"}, {"800", "C"}, {"-1", "D"}, {"-999", "Z"},
        {"-2", "?"}, {"799", "?"},
    };
    for (const Case& c : cases) {
        Decoder d(true);
        CLComplexProduct row;
        ASSERT_EQ(d.Apply(row, FieldCode::ID, rowtest::Padded(c.id, 5)), 1);
        EXPECT_EQ(row.TYPE, QString::fromLatin1(c.letter)) << "ID " << c.id;
    }
}

TEST(ReferenceRows, ComplexProductTypeFollowsEveryIdButOnlyAChangedIdStampsTheRow)
{
    Decoder d(true);
    CLComplexProduct row;
    ASSERT_EQ(d.Apply(row, FieldCode::ID, "   10"), 1);
    EXPECT_EQ(row.ID, 10);
    EXPECT_EQ(row.m_nRowSeq, 1);
    // Puts a foreign letter in place, so the A expected next proves that TYPE was written again
    // and not just left over from the first read. The ID comparison guards the stamp but not this
    // write.
    row.TYPE = QStringLiteral("x");
    ASSERT_EQ(d.Apply(row, FieldCode::ID, "   10"), 1);
    EXPECT_EQ(row.TYPE, QStringLiteral("A")) << "set again on an unchanged ID";
    EXPECT_EQ(d.list.m_nRowSeq, 1);

    // The broker server sends TYPE itself, and REVID is not this class's field.
    Decoder b(false);
    CLComplexProduct broker;
    ASSERT_EQ(b.Apply(broker, FieldCode::ID, LE<int32_t>(10)), 1);
    // The explicit length keeps the two zero bytes in the value; the text reader must drop this
    // padding and give Q.
    ASSERT_EQ(b.Apply(broker, FieldCode::TYPE, QByteArray("Q\0\0", 3)), 1);
    // Apply returns 1 even for a field that this class does not store, so its result alone does
    // not prove that a member was set. The row sequence of 2 comes from ID and TYPE.
    ASSERT_EQ(b.Apply(broker, FieldCode::REVID, LE<int64_t>(9)), 1);
    EXPECT_EQ(broker.TYPE, QStringLiteral("Q"));
    EXPECT_EQ(broker.REVID(), 0);
    EXPECT_EQ(b.list.m_nRowSeq, 2);
}

TEST(ReferenceRows, LegalSecurityDefaultsAndSeededChangeMapWhichACopyDoesNotCarry)
{
    CTableList list;
    // CreateRow picks the class from the table code, so the code must be set first. The kind
    // checked below is 106 although the table is 117.
    list.m_nTableCode = kLiquid;
    std::unique_ptr<CItem> made(list.CreateRow());
    auto* row = dynamic_cast<CLLegalSecurity*>(made.get());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->m_nKind, 106);
    for (int32_t v : {row->D_LONG_MICEX, row->D_SHORT_MICEX, row->D_LONG_BROKER, row->D_SHORT_BROKER, row->D0_LONG,
                      row->D0_SHORT, row->DX_LONG, row->DX_SHORT})
        EXPECT_EQ(v, 10000);
    // 100000 with 3 decimals is 100.000, and scale is the matching power of ten, 1000.
    EXPECT_EQ(row->DISCOUNTL0, FixedPoint::Make(100000, 3));
    EXPECT_EQ(row->DISCOUNTH0, FixedPoint::Make(100000, 3));
    EXPECT_EQ(row->DISCOUNTH0.scale, 1000);
    for (double v : row->m_dReserved)
        EXPECT_EQ(v, 100.0);
    EXPECT_EQ(row->m_dReserved2, 1.0);

    // These are the S::Field entries of LegalSecurityFields plus DESCRIPTION, which stamps the row
    // and yet is seeded. The count check makes the set exact, so a newly seeded field must be
    // added here as well.
    const char* seeded[] = {"STATUS", "DISABLESHORTING", "SHORTINGLIMIT", "DESCRIPTION", "GROUP", "D_LONG_MICEX",
                            "D_SHORT_MICEX", "D_LONG_BROKER", "D_SHORT_BROKER", "D_TYPE", "D0_LONG", "D0_SHORT",
                            "DX_LONG", "DX_SHORT", "CHANGETIME", "DISCOUNTL0", "DISCOUNTH0", "TURBOTRADE"};
    EXPECT_EQ(row->m_changeMap.Count(), qsizetype(std::size(seeded)));
    for (const char* name : seeded) {
        const int32_t code = Code(kLegal, name);
        EXPECT_TRUE(row->m_changeMap.Contains(code)) << name;
        EXPECT_EQ(row->m_changeMap.Get(code), 0) << name;
    }

    CLSecurity linked;
    row->LinkedSecurity = &linked;
    row->SHORTNAME = QStringLiteral("Own");
    row->m_texts.map.insert(QStringLiteral("k"), QStringLiteral("v"));
    std::unique_ptr<CItem> clone(list.CloneRow(row));
    auto* copy = dynamic_cast<CLLegalSecurity*>(clone.get());
    ASSERT_NE(copy, nullptr);
    // The clone's map is empty and not seeded afresh, so a clone lacks even the zero entries that
    // a created row starts with. Plain values such as D0_SHORT are carried over, and the link is
    // copied as a pointer: both rows refer to the same CLSecurity.
    EXPECT_TRUE(copy->m_changeMap.IsEmpty());
    EXPECT_TRUE(copy->m_texts.map.isEmpty());
    EXPECT_EQ(copy->LinkedSecurity, &linked);
    EXPECT_EQ(copy->SHORTNAME, QStringLiteral("Own"));
    EXPECT_EQ(copy->D0_SHORT, 10000);
}

TEST(ReferenceRows, LegalSecurityNamesComeFromTheLinkedSecurityWhenThereIsOne)
{
    CLLegalSecurity row;
    row.SHORTNAME = QStringLiteral("OwnShort");
    row.SECNAME = QStringLiteral("Own name");
    EXPECT_EQ(row.GetShortNameText(), QStringLiteral("OwnShort"));
    EXPECT_EQ(row.GetNameText(), QStringLiteral("Own name"));

    CLSecurity security;
    security.SHORTNAME = QStringLiteral("Linked");
    security.SECNAME = QStringLiteral("Linked name");
    // The link takes precedence over the row's own names without changing them. The getters choose
    // at the call, so nothing has to be refreshed after linking.
    row.LinkedSecurity = &security;
    EXPECT_EQ(row.GetShortNameText(), QStringLiteral("Linked"));
    EXPECT_EQ(row.GetNameText(), QStringLiteral("Linked name"));
}

TEST(ReferenceRows, NiteSecurityTextIsTheLinkedDisplayNameOrTheBracketedCode)
{
    // The text has three stages, met here in order: no link gives the row's own code in brackets,
    // a link without a short name gives the linked code in brackets with trailing blanks removed,
    // and a link with a short name gives that name.
    CLNiteSecurity row;
    row.SECCODE = QStringLiteral("SBER  ");
    EXPECT_EQ(row.GetSecurityText(), QStringLiteral("[SBER  ]")) << "own code untrimmed";
    EXPECT_TRUE(row.m_changeMap.Contains(FieldCode::STATUS));
    EXPECT_EQ(row.m_changeMap.Count(), 1);

    CLSecurity security;
    security.SECCODE = QStringLiteral("GAZP \t");
    row.LinkedSecurity = &security;
    EXPECT_EQ(row.GetSecurityText(), QStringLiteral("[GAZP]"));
    security.SHORTNAME = QStringLiteral("Gazprom");
    EXPECT_EQ(row.GetSecurityText(), QStringLiteral("Gazprom"));
}

TEST(ReferenceRows, AssetFixedPointComparedAtTheStoredDecimalsYetTakesTheNewOnes)
{
    Decoder d(false);
    CLAsset row;
    row.m_bNew = 0;
    const int32_t code = Code(kAssets, "DISCOUNT_L");
    ASSERT_EQ(d.Apply(row, code, rowtest::Fixed(12345, 3)), 1);
    EXPECT_EQ(d.list.m_nFieldSeq, 1);
    // This is 12.3459 against the stored 12.345. At the stored 3 decimals the new value is cut to
    // 12345, not rounded to 12346, so it counts as equal and is not stamped. The row still takes
    // 123459 with 4 decimals, which means a stored value can change without a stamp.
    ASSERT_EQ(d.Apply(row, code, rowtest::Fixed(123459, 4)), 1);
    EXPECT_EQ(d.list.m_nFieldSeq, 1) << "123459 brought to 3 decimals is 12345";
    EXPECT_EQ(row.DISCOUNT_L, FixedPoint::Make(123459, 4));
    // The stored value now has 4 decimals, so this comparison is made at 4: 123469 differs from
    // 123459 and stamps. The change map then holds the field sequence of that stamp, 2.
    ASSERT_EQ(d.Apply(row, code, rowtest::Fixed(123469, 4)), 1);
    EXPECT_EQ(d.list.m_nFieldSeq, 2);
    EXPECT_EQ(row.m_changeMap.Get(code), 2);
}

TEST(ReferenceRows, TextModeAssetRatesAreIntegerTextWithTwoOrThreeDecimalsStampedEveryTime)
{
    struct Case {
        const char* name;
        FixedPoint CLAsset::*member;
        uint8_t decimals;
    };
    const Case cases[] = {
        {"LIMIT_END_RUB", &CLAsset::LIMIT_END_RUB, 2}, {"LRATE", &CLAsset::LRATE, 2},
        {"HPENRATE", &CLAsset::HPENRATE, 2},           {"REPODISCOUNT", &CLAsset::REPODISCOUNT, 3},
        {"DISCOUNTH0", &CLAsset::DISCOUNTH0, 3},       {"DISCOUNT_SYM", &CLAsset::DISCOUNT_SYM, 3},
    };
    for (const Case& c : cases) {
        Decoder d(true);
        CLAsset row;
        EXPECT_EQ((row.*c.member).decimals, c.decimals) << c.name << ": the default has the same decimals";
        ASSERT_EQ(d.Apply(row, Code(kAssets, c.name), " -12345"), 1);
        // The decimals belong to the field and not to the text: the same -12345 becomes -123.45 in
        // LRATE and -12.345 in REPODISCOUNT.
        EXPECT_EQ(row.*c.member, FixedPoint::Make(-12345, c.decimals)) << c.name;
        ASSERT_EQ(d.Apply(row, Code(kAssets, c.name), " -12345"), 1);
        // One stamp for each of the two reads, though the second brought the same value. The
        // decoder is new for each case, so the count does not run on from the case before.
        EXPECT_EQ(d.list.m_nFieldSeq, 2) << c.name;
    }
}

TEST(ReferenceRows, TextModePriceRangeStampsRepeatsAndReadsAnImpossibleTimeAsNone)
{
    Decoder d(true);
    CLCcpPriceRange row;
    ASSERT_EQ(d.Apply(row, Code(kCcp, "DISCOUNT"), "  15"), 1);
    ASSERT_EQ(d.Apply(row, Code(kCcp, "DISCOUNT"), "  15"), 1);
    EXPECT_EQ(d.list.m_nFieldSeq, 2);
    EXPECT_EQ(row.DISCOUNT, 15);

    // The field carries a time of day without a date, so the day must be pinned before decoding
    // for the result to be a fixed number.
    const rowtest::PinnedDay day;
    ASSERT_EQ(d.Apply(row, Code(kCcp, "CHANGETIME"), "101500"), 1);
    EXPECT_EQ(row.CHANGETIME, 1706685300);  // 2024-01-31 10:15:00 MSK
    // Hour 25 and minute 61 cannot exist, so the member becomes 0 instead of keeping the earlier
    // time. The read is still stamped: it is the fourth stamp, after two for DISCOUNT and one for
    // the valid time.
    ASSERT_EQ(d.Apply(row, Code(kCcp, "CHANGETIME"), "256100"), 1);
    EXPECT_EQ(row.CHANGETIME, 0);
    EXPECT_EQ(d.list.m_nFieldSeq, 4);
}

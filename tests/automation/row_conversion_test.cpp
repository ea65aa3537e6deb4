// The rules of a row's values that depend on more than the field: the scale
// of the row's decimals, the slot's order offset and precise positions, the
// server type of an amount, a trade's security, times, single characters and
// the short-name fallbacks; the binding's answers for no fields and foreign
// rows; and which record object each table's rows become.
#include "automation/ComTable.h"
#include "automation/SfxObjects.h"
#include "automation/TableCatalog.h"
#include "support/FakeTerminal.h"
#include "support/TableOfRows.h"
#include "support/VariantPrinter.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Order.h"
#include "tables/rows/Reference.h"
#include "tables/rows/Trade.h"
#include "tests/core/support/PinnedTimeZone.h"

#include <gtest/gtest.h>

namespace {

using testkit::F;

// Turns single parsed rows into client values with RowToVariants and into record objects with
// RowToSfx, and compares both with literal results. A test describes a few server fields, lets
// TableOfRows parse a row from them, binds catalogue fields to that table's code and to the
// fixture's slot, then converts. Several tests change the row, the slot or the binding between two
// conversions, which shows that decimals, links and settings are read when a row is converted and
// not when the fields are bound. The slot belongs to the fixture, so an offset or setting changed
// in one test is gone in the next.
class RowConversionTest : public testing::Test {
protected:
    // A binding of the table over slot 0 sending the named fields.
    CComTable Binding(const char* table, const char* fields, int32_t tableCode)
    {
        // Members are set by hand instead of through Init, ResolveFields and BindReplica, so no
        // replica takes part and the caller picks the table code. Passing a code that differs from
        // the row's is how the foreign-row test gets its mismatch.
        CComTable b;
        b.m_nTableCode = tableCode;
        b.m_nSlotIndex = 3;
        // The binding keeps the address of the fixture's slot, so a setting changed on the slot
        // after this call still affects the next conversion.
        b.m_pSession = &slot;
        ParseFieldList(FindCatalogTable(QString::fromLatin1(table))->FieldList(), QString::fromLatin1(fields),
                       b.m_fields);
        return b;
    }
    // The values a binding sends for the row.
    static Variant::Array Values(const CComTable& binding, const CItem& row)
    {
        // A fresh Variant for each call matters: RowToVariants appends to an array it finds, so a
        // reused one would return earlier values too.
        Variant v;
        const int32_t n = binding.RowToVariants(row, v);
        // A non-fatal check, because the fatal ASSERT macros return without a value and can't be
        // used in a function that returns an array.
        EXPECT_EQ(size_t(n), binding.m_fields.size());
        // Items() is null when nothing was sent; an empty array is returned then, so callers can
        // compare without testing a pointer.
        return v.Items() ? *v.Items() : Variant::Array{};
    }

    // Declared before the slot, which is built from a reference to it. Members are destroyed in
    // reverse order, so the slot also goes first; swapping the two lines would break both.
    std::unique_ptr<CMicexIface> iface = fake::LoadExchangeIface();
    fake::Slot slot{0, *iface};
};

TEST_F(RowConversionTest, PricesAreDividedByTenToTheRowsDecimals)
{
    struct Case {
        int decimals;
        double bid;
    };
    // Decimals outside 0..18 are clamped: a negative count scales by 1, a
    // count past 18 by 10^18 (a 64-bit scale has no more).
    const Case cases[] = {{2, 123.45}, {0, 12345.0}, {-3, 12345.0}, {18, 12345e-18}, {25, 12345e-18}};
    fake::TableOfRows table("SECURITIES", {F("BID", 4, 18)}, {{{QStringLiteral("BID"), 12345}}});
    // The cast is unchecked and relies on a SECURITIES row being a CLSecurity.
    auto& row = static_cast<CLSecurity&>(table.Row());
    const CComTable b = Binding("SECURITIES", "Bid", table.TableCode());
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The decimals as the row holds them, whatever the server's field
        // type allowed.
        row.DECIMALS = cases[i].decimals;
        // One binding and one raw price serve all the cases, so the divisor follows the row's
        // current DECIMALS: 12345 gives 123.45 at 2, and at 25 the same 12345 / 10^18 as at 18.
        const auto values = Values(b, row);
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values[0], Variant::R8(cases[i].bid)) << "decimals " << cases[i].decimals;
    }
}

TEST_F(RowConversionTest, OrderNumbersCarryTheSlotsOffsetExceptStopOrders)
{
    // Set before the conversions but read through the slot, so the bindings made in the loop need
    // no knowledge of it.
    slot.ordersOffset = 1000000;
    struct Case {
        const char* table;
        int64_t number;
        int64_t sent;
    };
    // The offset goes on positive numbers: 5 becomes 1000005, while 0 and -3 both become 0 rather
    // than 1000000 or 999997. A stop order's 5 stays 5.
    const Case cases[] = {
        {"ORDERS", 5, 1000005}, {"ORDERS", 0, 0},   {"ORDERS", -3, 0},
        {"TRADES", 5, 1000005}, {"STOPORDERS", 5, 5}, {"STOPORDERS", 0, 0},
    };
    for (const Case& c : cases) {
        fake::TableOfRows table(c.table, {F("ORDERNO", 8, 19)}, {{{QStringLiteral("ORDERNO"), c.number}}});
        const CComTable b = Binding(c.table, "OrderNo", table.TableCode());
        EXPECT_EQ(Values(b, table.Row()), Variant::Array{Variant::I8(c.sent)}) << c.table << " " << c.number;
    }
    // The first order number of an order too.
    fake::TableOfRows orders("ORDERS", {F("FIRSTORDERNO", 8, 19)}, {{{QStringLiteral("FIRSTORDERNO"), 7}}});
    EXPECT_EQ(Values(Binding("ORDERS", "FirstOrderNo", orders.TableCode()), orders.Row()),
              Variant::Array{Variant::I8(1000007)});
}

TEST_F(RowConversionTest, ATradeIsScaledByItsSecurityAndUnscaledWithoutOne)
{
    fake::TableOfRows table("TRADES", {F("PRICE", 4, 18)}, {{{QStringLiteral("PRICE"), 12345}}});
    auto& trade = static_cast<CLTrade&>(table.Row());
    const CComTable b = Binding("TRADES", "Price", table.TableCode());
    // With no security linked there are no decimals to divide by, so the raw integer goes out as a
    // double.
    EXPECT_EQ(Values(b, trade), Variant::Array{Variant::R8(12345.0)});
    CLSecurity security;
    security.DECIMALS = 2;
    // The link is a plain address, so the security has to outlive the conversion below. The same
    // binding then divides by 10^2 and 12345 becomes 123.45.
    trade.SecurityRow = &security;
    EXPECT_EQ(Values(b, trade), Variant::Array{Variant::R8(123.45)});
}

TEST_F(RowConversionTest, AmountsAreDividedByTheirServerFieldType)
{
    fake::TableOfRows table("SECURITIES", {F("DECIMALS", 4, 18), F("VALUE", 8, 19)},
                           {{{QStringLiteral("DECIMALS"), 3}, {QStringLiteral("VALUE"), int64_t(123456)}}});
    CComTable b = Binding("SECURITIES", "Value", table.TableCode());
    struct Case {
        int32_t type;
        double sent;
    };
    // 20 and 21 are hundredths, 22 and 23 in the row's own decimals, any
    // other type (and 0: the description gave none) as it is.
    for (const Case& c : {Case{21, 1234.56}, Case{20, 1234.56}, Case{22, 123.456}, Case{23, 123.456},
                          Case{19, 123456.0}, Case{0, 123456.0}}) {
        // Changes the binding's own copy of the field while the row stays the same. The raw 123456
        // becomes 1234.56 as hundredths, 123.456 by the row's three decimals, and 123456.0 for
        // type 19.
        b.m_fields[0].FieldType = c.type;
        EXPECT_EQ(Values(b, table.Row()), Variant::Array{Variant::R8(c.sent)}) << "type " << c.type;
    }
}

TEST_F(RowConversionTest, PositionAmountsAreHundredthsOnlyWhenPositionsArePrecise)
{
    fake::TableOfRows positions("POSITIONS", {F("OPENBAL", 8, 19), F("MINUS", 8, 19)},
                                {{{QStringLiteral("OPENBAL"), int64_t(150)}, {QStringLiteral("MINUS"), int64_t(150)}}});
    fake::TableOfRows risk("RISK_INFO", {F("PORTFOLIO", 8, 19)}, {{{QStringLiteral("PORTFOLIO"), int64_t(150)}}});
    const CComTable b = Binding("POSITIONS", "OpenBal,Minus", positions.TableCode());
    const CComTable r = Binding("RISK_INFO", "Portfolio", risk.TableCode());
    // Minus is always hundredths; OpenBal and Portfolio only with the setting.
    EXPECT_EQ(Values(b, positions.Row()), (Variant::Array{Variant::R8(150.0), Variant::R8(1.5)}));
    EXPECT_EQ(Values(r, risk.Row()), Variant::Array{Variant::R8(150.0)});
    // Switched between two conversions of the same bindings and rows, so the change from 150.0 to
    // 1.5 can come from nothing but the setting.
    slot.precisePositions = true;
    EXPECT_EQ(Values(b, positions.Row()), (Variant::Array{Variant::R8(1.5), Variant::R8(1.5)}));
    EXPECT_EQ(Values(r, risk.Row()), Variant::Array{Variant::R8(1.5)});
}

TEST_F(RowConversionTest, TimesAreLocalDatesAndNoTimeIsEmpty)
{
    // Dates are sent in local time, so the expected number holds in a known zone only; elsewhere
    // the fraction would shift by the zone's offset.
    PinnedTimeZone zone("UTC");
    fake::TableOfRows table("TESYSTIME", {F("TIME", 4, 18)},
                           {{{QStringLiteral("TIME"), 1710498600}}, {{QStringLiteral("TIME"), 0}}});
    const CComTable b = Binding("TESYSTIME", "Time", table.TableCode());
    // The date counts days from 30 December 1899, on which scale 1 January 1970 is 25569.
    // 1710498600 seconds are 19797.4375 days, so the sum is 45366.4375, or 10:30 on 15 March 2024.
    EXPECT_EQ(Values(b, table.Row(0)), Variant::Array{Variant::Date(45366.4375)});
    // A stored 0 is sent as Empty and not as midnight of 1 January 1970.
    EXPECT_EQ(Values(b, table.Row(1)), Variant::Array{Variant()});
}

TEST_F(RowConversionTest, SingleCharactersAndShortNames)
{
    fake::TableOfRows table("SECURITIES", {F("SECCODE", 12, 26), F("SHORTNAME", 10, 26), F("STYLE", 1, 16),
                                           F("CALLPUT", 1, 16)},
                           {{{QStringLiteral("SECCODE"), "SBER"}, {QStringLiteral("SHORTNAME"), "Sberbank"},
                             {QStringLiteral("STYLE"), "A"}, {QStringLiteral("CALLPUT"), 0xC0}},
                            {{QStringLiteral("SECCODE"), "GAZP"}, {QStringLiteral("STYLE"), 0}}});
    const CComTable b = Binding("SECURITIES", "ShortName,OptionStyle,OptionType", table.TableCode());
    // A NUL gives an empty text; a byte of code page 1251 its letter.
    EXPECT_EQ(Values(b, table.Row(0)), (Variant::Array{Variant::Text(QStringLiteral("Sberbank")),
                                                       Variant::Text(QStringLiteral("A")),
                                                       Variant::Text(QStringLiteral("\u0410"))}));
    // No short name: the code in brackets, without the blanks around it.
    auto& gazp = static_cast<CLSecurity&>(table.Row(1));
    gazp.SECCODE = QStringLiteral(" GAZP   ");
    // STYLE was written as 0 and CALLPUT not written at all for this row; both arrive as an empty
    // text, not as Empty.
    EXPECT_EQ(Values(b, gazp), (Variant::Array{Variant::Text(QStringLiteral("[GAZP]")), Variant::Text(QStringLiteral("")),
                                               Variant::Text(QStringLiteral(""))}));
}

TEST_F(RowConversionTest, ALiquidSecurityShowsItsLinkedSecuritysShortName)
{
    fake::TableOfRows table("LIQUID_SECURITIES", {F("SHORTNAME", 10, 26)}, {{{QStringLiteral("SHORTNAME"), "Own"}}});
    auto& row = static_cast<CLLegalSecurity&>(table.Row());
    const CComTable b = Binding("LIQUID_SECURITIES", "ShortName", table.TableCode());
    EXPECT_EQ(Values(b, row), Variant::Array{Variant::Text(QStringLiteral("Own"))});
    CLSecurity linked;
    linked.SHORTNAME = QStringLiteral("Linked");
    // Once linked, the other security's name replaces the row's own even though SHORTNAME still
    // holds "Own".
    row.LinkedSecurity = &linked;
    EXPECT_EQ(Values(b, row), Variant::Array{Variant::Text(QStringLiteral("Linked"))});
}

TEST_F(RowConversionTest, NoFieldsOrAForeignRowSendNothing)
{
    fake::TableOfRows table("BOARDS", {F("BOARDID", 4, 26)}, {{{QStringLiteral("BOARDID"), "TQBR"}}});
    CComTable b = Binding("BOARDS", "", table.TableCode());
    Variant values;
    EXPECT_EQ(b.RowToVariants(table.Row(), values), 0);
    // With nothing to send the Variant is left untouched, so it stays Empty instead of becoming an
    // array of no elements.
    EXPECT_TRUE(values.IsEmpty());

    // A securities binding never reads a board row as a security.
    CComTable securities = Binding("SECURITIES", "*", 3);
    // The "*" binds every field of the table, so the 0 comes from the row belonging to another
    // table and not from an empty field list.
    EXPECT_EQ(securities.RowToVariants(table.Row(), values), 0);
    EXPECT_TRUE(values.IsEmpty());
}

TEST_F(RowConversionTest, ValuesAreAppendedToAnArrayAlreadyThere)
{
    fake::TableOfRows table("BOARDS", {F("BOARDID", 4, 26)}, {{{QStringLiteral("BOARDID"), "TQBR"}}});
    const CComTable b = Binding("BOARDS", "BoardID,BoardID", table.TableCode());
    Variant values = Variant::FromArray({Variant::I4(7)});
    // The result counts the values added by this call, 2, and not the array's new length of 3. A
    // field named twice is bound and sent twice.
    EXPECT_EQ(b.RowToVariants(table.Row(), values), 2);
    EXPECT_EQ(*values.Items(), (Variant::Array{Variant::I4(7), Variant::Text(QStringLiteral("TQBR")),
                                               Variant::Text(QStringLiteral("TQBR"))}));
}

// ---- Record objects ---------------------------------------------------------------------

struct SfxCase {
    const char* table;
    std::vector<testkit::FieldDescription> fields;
    const char* className;  // null: the table has no record class
};

TEST_F(RowConversionTest, EachTableBecomesItsRecordClass)
{
    const SfxCase cases[] = {
        {"SECURITIES", {F("SECCODE", 12, 26)}, "SfxSecurity"},
        {"CROSSRATES", {F("SECCODE", 12, 26)}, "SfxSecurity"},
        {"ORDERS", {F("ORDERNO", 8, 19)}, "SfxOrder"},
        {"TRADES", {F("TRADENO", 8, 19)}, "SfxTrade"},
        {"ALL_TRADES", {F("TRADENO", 8, 19)}, "SfxTrade"},
        {"BCMESSAGES", {F("MESSAGENO", 4, 18)}, "SfxMessage"},
        {"INDEXES", {F("INDEXCODE", 12, 26)}, "SfxIndex"},
        {"BOARDS", {F("BOARDID", 4, 26)}, "SfxBoard"},
        {"NEWS", {F("NEWSNO", 4, 18)}, "SfxNews"},
        {"SVR_CLIENTS", {F("LOGIN", 12, 26)}, "SfxClient"},
        {"SVR_POSITIONS", {F("SECCODE", 12, 26)}, "SfxPositions"},
        {"SVR_FIRMS", {F("FIRMNAME", 12, 26)}, "SfxFirm"},
        {"HOLDING", {F("SECCODE", 12, 26)}, nullptr},
        {"STOPORDERS", {F("ORDERNO", 8, 19)}, nullptr},
        {"MARKETS", {F("MARKETID", 4, 26)}, nullptr},
    };
    for (const SfxCase& c : cases) {
        // One row with no values written: the record class depends on the table and not on what
        // the row holds.
        fake::TableOfRows table(c.table, c.fields, {{}});
        CComTable b;
        b.m_nTableCode = table.TableCode();
        b.m_nSlotIndex = 3;
        b.m_pSession = &slot;
        ObjectRef<AutomationObject> object;
        const HResult hr = b.RowToSfx(table.Row(), object);
        if (!c.className) {
            // S_FALSE counts as a success code, so a caller has to compare with S_OK or test the
            // object to learn whether a record was made.
            EXPECT_EQ(hr, S_FALSE) << c.table;
            EXPECT_FALSE(object) << c.table;
            continue;
        }
        ASSERT_EQ(hr, S_OK) << c.table;
        ASSERT_TRUE(object) << c.table;
        EXPECT_STREQ(object->ClassName(), c.className);
        // The ObjectRef holds the sole reference; a higher count would keep the record alive after
        // it is released.
        EXPECT_EQ(object->RefCount(), 1u) << c.table;
        // The record takes the binding's slot index, 3, and not the 0 that the slot itself was
        // built with.
        EXPECT_EQ(static_cast<CSfxRecord&>(*object).m_nSlotID, 3) << c.table;
    }
}

TEST_F(RowConversionTest, NoSessionOrAForeignRowMakeNoRecord)
{
    fake::TableOfRows table("BOARDS", {F("BOARDID", 4, 26)}, {{{QStringLiteral("BOARDID"), "TQBR"}}});
    // The table code is right here and the session is missing; further down the session is set and
    // the code is wrong. Either one alone must stop the record from being made.
    CComTable b;
    b.m_nTableCode = table.TableCode();
    ObjectRef<AutomationObject> object;
    EXPECT_EQ(b.RowToSfx(table.Row(), object), S_FALSE);
    EXPECT_FALSE(object);
    b.m_pSession = &slot;
    b.m_nTableCode = 3;  // SECURITIES
    EXPECT_EQ(b.RowToSfx(table.Row(), object), S_FALSE);
    EXPECT_FALSE(object);
}

TEST_F(RowConversionTest, RecordsCopyTheRowAndKeepItsPricesAsDoubles)
{
    fake::TableOfRows orders("ORDERS", {F("ORDERNO", 8, 19), F("PRICE", 4, 18), F("ALERTPRICE", 4, 18)},
                             {{{QStringLiteral("ORDERNO"), int64_t(77)}, {QStringLiteral("PRICE"), 12345}}});
    auto& order = static_cast<CLOrder&>(orders.Row());
    order.Terms().REFUNDRATE = 250;
    CLSecurity security;
    security.DECIMALS = 2;
    // RowToSfx works the prices out while it copies, so the security must be linked before the
    // call: 12345 at two decimals is kept as 123.45.
    order.SecurityRow = &security;
    CComTable b;
    b.m_nTableCode = orders.TableCode();
    b.m_nSlotIndex = 2;
    b.m_pSession = &slot;
    ObjectRef<AutomationObject> object;
    ASSERT_EQ(b.RowToSfx(order, object), S_OK);
    const auto& o = static_cast<const CSfxOrder&>(*object);
    EXPECT_EQ(o.m_nSlotID, 2);
    EXPECT_EQ(o.m_record.ORDERNO, 77);
    EXPECT_EQ(o.m_record.OrderClass, QStringLiteral("N")) << "an ordinary order, to be withdrawn as one";
    EXPECT_EQ(o.m_dPrice, 123.45);
    EXPECT_EQ(o.m_dRefundRate, 2.5);

    // Without its security an order's prices stay unscaled.
    order.SecurityRow = nullptr;
    // This call replaces the record that object holds, so the reference o taken above may no
    // longer be used; the next line casts the new record again.
    ASSERT_EQ(b.RowToSfx(order, object), S_OK);
    EXPECT_EQ(static_cast<const CSfxOrder&>(*object).m_dPrice, 12345.0);
}

TEST_F(RowConversionTest, ATradesObjectReadsTheRealTradeNumberAndItsArrayTheTradeNumber)
{
    fake::TableOfRows table("ALL_TRADES", {F("TRADENO", 8, 19), F("REALTRADENO", 8, 19), F("PRICE", 4, 18)},
                           {{{QStringLiteral("TRADENO"), int64_t(101)}, {QStringLiteral("REALTRADENO"), int64_t(987)},
                             {QStringLiteral("PRICE"), 12345}}});
    CLSecurity security;
    security.DECIMALS = 1;
    // The link is a member of CLBaseTrade, the class of an ALL_TRADES row. One decimal turns 12345
    // into the 1234.5 checked at the end.
    static_cast<CLBaseTrade&>(table.Row()).SecurityRow = &security;
    CComTable b = Binding("ALL_TRADES", "TradeNo", table.TableCode());
    EXPECT_EQ(Values(b, table.Row()), Variant::Array{Variant::I8(101)});

    ObjectRef<AutomationObject> object;
    ASSERT_EQ(b.RowToSfx(table.Row(), object), S_OK);
    auto& trade = static_cast<CSfxTrade&>(*object);
    int64_t tradeNo = 0;
    // Properties are read by dispid: 3 is the trade number and 11 the price. The same row sent 101
    // through the array, from TRADENO, but gives 987 here, from REALTRADENO.
    EXPECT_EQ(trade.GetInt64(3, &tradeNo), S_OK);
    EXPECT_EQ(tradeNo, 987);
    double price = 0;
    EXPECT_EQ(trade.GetDouble(11, &price), S_OK);
    EXPECT_EQ(price, 1234.5);
}

TEST_F(RowConversionTest, ASecurityRecordDividesItsValueAsTheArraysDo)
{
    // The description types VALUE as hundredths (21): the array and the
    // record both send 1234.56, whatever the row's decimals.
    fake::Slot& s = slot;
    // Three decimals make a wrong rule visible: dividing by the row's decimals would give 123.456
    // instead of 1234.56.
    s.LoadSecurityValues({{{QStringLiteral("SECBOARD"), "TQBR"}, {QStringLiteral("SECCODE"), "SBER"},
                           {QStringLiteral("DECIMALS"), 3}, {QStringLiteral("VALUE"), int64_t(123456)}}});
    CTableList* replica = s.GetTableById(3, QString());
    CComTable b;
    // This binding is prepared through Init, ResolveFields and BindReplica, so the type of Value
    // comes from the slot's description and isn't written by hand as in the amounts test.
    b.Init(0, QStringLiteral("SECURITIES"), QString(), QStringLiteral("Value"));
    b.m_pSession = &s;
    b.ResolveFields();
    b.BindReplica();
    EXPECT_EQ(Values(b, *replica->GetHead()), Variant::Array{Variant::R8(1234.56)});
    ObjectRef<AutomationObject> object;
    ASSERT_EQ(b.RowToSfx(*replica->GetHead(), object), S_OK);
    double value = 0;
    // A null place for the result is answered with E_POINTER, although the property exists.
    EXPECT_EQ(static_cast<CSfxSecurity&>(*object).GetProperty(QStringLiteral("Value"), nullptr), E_POINTER);
    auto& security = static_cast<CSfxSecurity&>(*object);
    // GetDouble takes a dispid, so the name is looked up first; Value has to be in the record's
    // property table for this line to work.
    ASSERT_EQ(security.GetDouble(security.FindProperty(QStringLiteral("Value"))->dispid, &value), S_OK);
    EXPECT_EQ(value, 1234.56);
}

} // namespace

// What a client receives for a row of each catalogue table: every field's
// kind and value, from a row parsed out of a block written by field name.
// The server field whose code is the catalogue field's code feeds it; the
// expected values follow the table's rule for the value written (prices
// 123xx at two decimals, amounts as they are, order numbers with an offset
// of 1000000, times 0 as Empty).
#include "automation/ComTable.h"
#include "automation/TableCatalog.h"
#include "support/FakeTerminal.h"
#include "support/TableOfRows.h"
#include "support/VariantPrinter.h"
#include "tables/rows/Order.h"
#include "tables/rows/Quote.h"
#include "tables/rows/Trade.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <span>

namespace {

using testkit::F;

// Converts one row for each table in kTables and compares every value sent with a literal. A
// FieldCase array lists a table's client fields in catalogue order, each with the server field
// that feeds it; the parameterised test turns the array into a block description and a row, links
// the decimals that conversion needs, binds all the catalogue's fields and compares position by
// position. Order therefore matters in the arrays: entry i is checked against bound field i. A
// separate test at the end destroys the row after conversion and checks that the texts already
// sent still read the same.
Variant I4(int32_t v) { return Variant::I4(v); }
// The kind sent follows the client's field and not the width of the server's: LOTSIZE and
// CONTRACTS are both four-byte fields of type 18, yet the first arrives as I4(115) and the second
// as I8(246).
Variant I8(int64_t v) { return Variant::I8(v); }
// Scaled values can be written as plain decimals because a division of two exactly held integers
// gives the double nearest to the quotient, which is also what the literal gives: 12318 / 100 and
// 123.18 are the same double. Multiplying by 0.01 would not guarantee that.
Variant R8(double v) { return Variant::R8(v); }
// Expected for ROWSTATE of ALL_TRADES. Other one-byte fields arrive differently: DECIMALS as I4,
// and PERIOD of a trade as a text of one character.
Variant UI1(uint8_t v) { return Variant::UI1(v); }
// Latin-1 is enough for the plain ASCII texts expected here. An empty text is still a text:
// BrokerRef of POSITIONS is expected as Text("") and must not arrive as Empty().
Variant Text(const char* v) { return Variant::Text(QString::fromLatin1(v)); }
// Expected wherever a time of 0 was written. It is a Variant with no value, which differs from
// both a zero number and an empty text.
Variant Empty() { return Variant(); }
// Stands for the row's own id.
const Variant kRowId = Variant::NullUnknownValue();

// One client field with what feeds it. The first four members describe the block side, the last
// two the client's side. An array needs one entry for each catalogue field of its table, in the
// catalogue's order, even for a field that no server field feeds.
struct FieldCase {
    // May occur twice in one array, since one server field can feed two client fields: ENDTIME of
    // ORDERS gives EndTime and OrderEndTime, and PREVLIMIT of POSITIONS gives OpenBal and
    // PrevLimit. Just the first entry is written to the block, so a repeated entry has to carry
    // the same size, type and value as the first.
    const char* server;  // null: no server field feeds it
    // The field's length in the block, which has to hold the value written. Numbers such as
    // 5000000026 are beyond 32 bits and stand in fields of size 8; a text such as "T105" has to
    // fit in 12.
    int size;
    // The server's type number, passed with the size to the block's description. It must suit the
    // kind of value written: in these arrays 26 goes with texts, 33 with doubles, 18 and 19 with
    // integers, and 16 with single bytes given as a number or a character.
    int type;
    // Most values carry the entry's 1-based position, so a mixed-up field shows in the result. In
    // SECURITIES, LotSize is the 15th entry and holds 115, MinStep the 18th with 12318, CloseYield
    // the 27th with 7027, and texts read "T2", "T3" and so on. Numbers above 2^32, such as
    // 5000000026, would come out changed if a conversion passed them through 32 bits. Times are 0
    // and DECIMALS is 2 because other expectations rest on them.
    testkit::BlockValue value;
    // The catalogue's name for the field, compared letter for letter with the bound field at the
    // same position. It can differ from the server's name: CLOSEPRICE arrives as Close, and
    // TRDACCID as Account.
    const char* client;
    // The divisor belongs to the client field. In POSITIONS 7042 becomes 7.042 for MarginLevel
    // (thousandths) and 80000000050 becomes 800000.0005 for LiquidityRate (10^5); in RISK_INFO a
    // UsdRate of 7016 becomes 0.7016 (10^4). One stored number can even be sent two ways:
    // PREVLIMIT 161 is 161.0 as OpenBal and 1.61 as PrevLimit. A field without a source still gets
    // a value of its kind, such as I4(0) for DepoCode.
    Variant expected;
};

// TRDACC: 8 fields
const FieldCase kTrdacc[] = {
    {nullptr, 0, 0, 0, "ID", kRowId},
    {"TRDACCID", 12, 26, "T2", "Account", Text("T2")},
    {"NAME", 12, 26, "T3", "Name", Text("T3")},
    {"TYPE", 12, 26, "T4", "Type", Text("T4")},
    {"BANKACCOUNT", 12, 26, "T5", "BankAccount", Text("T5")},
    {"DEPOACCOUNT", 12, 26, "T6", "DepoAccount", Text("T6")},
    {"BANKCODE", 12, 26, "T7", "BankCode", Text("T7")},
    {"DEPOCODE", 12, 26, "T8", "DepoCode", Text("T8")},
};

// MARKETS: 5 fields
const FieldCase kMarkets[] = {
    {nullptr, 0, 0, 0, "ID", kRowId},
    {"MARKETID", 12, 26, "T2", "MarketID", Text("T2")},
    {"MARKETNAME", 12, 26, "T3", "MarketName", Text("T3")},
    {"LATNAME", 12, 26, "T4", "LatName", Text("T4")},
    {"STATUS", 12, 26, "T5", "Status", Text("T5")},
};

// BOARDS: 6 fields
const FieldCase kBoards[] = {
    {nullptr, 0, 0, 0, "ID", kRowId},
    {"BOARDID", 12, 26, "T2", "BoardID", Text("T2")},
    {"BOARDNAME", 12, 26, "T3", "BoardName", Text("T3")},
    {"LATNAME", 12, 26, "T4", "LatName", Text("T4")},
    {"STATUS", 12, 26, "T5", "Status", Text("T5")},
    {"MARKETID", 12, 26, "T6", "MarketID", Text("T6")},
};

// SECURITIES: 116 fields
const FieldCase kSecurities[] = {
    {nullptr, 0, 0, 0, "ID", kRowId},
    {"SECBOARD", 12, 26, "T2", "SecBoard", Text("T2")},
    {"SECCODE", 12, 26, "T3", "SecCode", Text("T3")},  // custom
    {"SECNAME", 12, 26, "T4", "SecName", Text("T4")},
    {"SHORTNAME", 12, 26, "Short", "ShortName", Text("Short")},
    {"REMARKS", 12, 26, "T6", "Remarks", Text("T6")},
    {"MARKETCODE", 12, 26, "T7", "MarketCode", Text("T7")},
    {"CONCODE", 12, 26, "T8", "ConCode", Text("T8")},
    {nullptr, 0, 0, 0, "DepoCode", I4(0)},
    {"DESCRIPTION", 12, 26, "T10", "Description", Text("T10")},
    {"STATUS", 12, 26, "T11", "Status", Text("T11")},
    {"TRADINGSTATUS", 12, 26, "T12", "TradingStatus", Text("T12")},
    {"LISTLEVEL", 12, 26, "T13", "ListLevel", Text("T13")},
    {"COMPLEXPRODUCT", 12, 26, "T14", "ComplexProdut", Text("T14")},
    {"LOTSIZE", 4, 18, 115, "LotSize", I4(115)},
    {"LOTSTEP", 4, 18, 116, "LotStep", I4(116)},
    {"LOTDIVIDER", 4, 18, 117, "LotDivider", I4(117)},
    {"MINSTEP", 4, 18, 12318, "MinStep", R8(123.18)},
    {"STEPPRICE", 8, 33, 19.25, "StepPrice", R8(19.25)},
    {"DECIMALS", 1, 16, 2, "Decimals", I4(2)},
    {"PRECISION", 1, 16, 121, "Precision", I4(121)},
    {"FACEVALUE", 8, 33, 22.25, "FaceValue", R8(22.25)},  // custom
    {"FACEUNIT", 12, 26, "T23", "FaceUnit", Text("T23")},
    {"PREVDATE", 4, 18, 0, "PrevDate", Empty()},
    {"PREVPRICE", 4, 18, 12325, "PrevPrice", R8(123.25)},
    {"CLOSEPRICE", 4, 18, 12326, "Close", R8(123.26)},
    {"CLOSEYIELD", 4, 18, 7027, "CloseYield", R8(70.27)},
    {"PRIMARYDIST", 12, 26, "T28", "PrimaryDist", Text("T28")},
    {"MATDATE", 4, 18, 0, "MatDate", Empty()},
    {"COUPONVALUE", 4, 18, 7030, "CouponValue", R8(70.3)},
    {"COUPONPERIOD", 4, 18, 131, "CouponPeriod", I4(131)},
    {"NEXTCOUPON", 4, 18, 0, "NextCoupon", Empty()},
    {"ISSUESIZE", 8, 19, 80000000033, "IssueSize", R8(80000000033.0)},
    {"PREVWAPRICE", 4, 18, 12334, "PrevWaPrice", R8(123.34)},
    {"YIELDATPREVWAPRICE", 4, 18, 7035, "YieldAtPrevWaPrice", R8(70.35)},
    {"WAPRICE", 4, 18, 12336, "WaPrice", R8(123.36)},
    {"YIELDATWAPRICE", 4, 18, 7037, "YieldAtWaPrice", R8(70.37)},
    {"REPO2PRICE", 4, 18, 12338, "Repo2Price", R8(123.38)},
    {"CURRENCYID", 12, 26, "T39", "CurrencyID", Text("T39")},
    {"BUYBACKPRICE", 4, 18, 12340, "BuyBackPrice", R8(123.4)},
    {"BUYBACKDATE", 4, 18, 0, "BuyBackDate", Empty()},
    {"AGENTID", 12, 26, "T42", "AgentID", Text("T42")},
    {"QUOTEBASIS", 12, 26, "T43", "QuoteBasis", Text("T43")},
    {"ISIN", 12, 26, "T44", "ISIN", Text("T44")},
    {"REGNUMBER", 12, 26, "T45", "RegNumber", Text("T45")},
    {"CONTRACTS", 4, 18, 246, "Contracts", I8(246)},  // custom
    {"NUMCONTRACTS", 4, 18, 247, "OpenPositions", I8(247)},  // custom
    {"MODTIME", 4, 18, 0, "ModTime", Empty()},
    {"EXECTERM", 4, 18, 0, "ExecTerm", Empty()},
    {"CANCELLATION", 4, 18, 0, "Cancellation", Empty()},
    {"COVDEPOSIT", 4, 18, 7051, "CovDeposit", R8(70.51)},
    {"BUYDEPOSIT", 4, 18, 7052, "BuyDeposit", R8(70.52)},
    {"SELLDEPOSIT", 4, 18, 7053, "SellDeposit", R8(70.53)},
    {"PRICEMAX", 4, 18, 12354, "HighPriceLimit", R8(123.54)},
    {"PRICEMIN", 4, 18, 12355, "LowPriceLimit", R8(123.55)},
    {"STYLE", 1, 16, "E", "OptionStyle", Text("E")},
    {"CALLPUT", 1, 16, "F", "OptionType", Text("F")},
    {"STRIKE", 4, 18, 12358, "Strike", R8(123.58)},
    {"BASEFUTID", 4, 18, 159, "BaseFutID", I4(159)},
    {"FUTID", 4, 18, 160, "FutID", I4(160)},
    {"FUTCODE", 12, 26, "T61", "FutCode", Text("T61")},
    {"FUTPRICE", 4, 18, 12362, "FutPrice", R8(123.62)},
    {"FUTPRICEREAL", 4, 18, 12363, "FutPriceReal", R8(123.63)},
    {"OPTPRICE", 4, 18, 7064, "OptPrice", R8(70.64)},
    {"VOLATILITY", 4, 18, 7065, "Volatility", R8(70.65)},
    {"TYPE", 12, 26, "T66", "Type", Text("T66")},
    {"BID", 4, 18, 12367, "Bid", R8(123.67)},
    {"BIDDEPTH", 4, 18, 268, "BidDepth", I8(268)},  // custom
    {"BIDDEPTHT", 4, 18, 269, "BidDepthT", I8(269)},  // custom
    {"NUMBIDS", 4, 18, 170, "NumBids", I4(170)},
    {"HIGHBID", 4, 18, 12371, "HighBid", R8(123.71)},
    {"OFFER", 4, 18, 12372, "Offer", R8(123.72)},
    {"OFFERDEPTH", 4, 18, 273, "OfferDepth", I8(273)},  // custom
    {"OFFERDEPTHT", 4, 18, 274, "OfferDepthT", I8(274)},  // custom
    {"NUMOFFERS", 4, 18, 175, "NumOffers", I4(175)},
    {"LOWOFFER", 4, 18, 12376, "LowOffer", R8(123.76)},
    {"OPEN", 4, 18, 12377, "Open", R8(123.77)},
    {"HIGH", 4, 18, 12378, "High", R8(123.78)},
    {"LOW", 4, 18, 12379, "Low", R8(123.79)},
    {"LAST", 4, 18, 12380, "Last", R8(123.8)},  // custom
    {"CHANGE", 4, 18, 12381, "LastChange", R8(123.81)},
    {"QTY", 4, 18, 282, "Quantity", I8(282)},  // custom
    {"YIELD", 4, 18, 12383, "Yield", R8(123.83)},
    {"ACCRUEDINT", 8, 19, 4584, "AccruedInt", R8(4584.0)},  // custom
    {"TIME", 4, 18, 0, "Time", Empty()},
    {"NUMTRADES", 4, 18, 186, "NumTrades", I4(186)},
    {"VOLTODAY", 8, 19, 80000000087, "VolToday", R8(80000000087.0)},
    {"VALTODAY", 8, 19, 12388, "ValToday", R8(123.88)},
    {"VALUE", 8, 19, 4589, "Value", R8(4589.0)},
    {"BASEPRICE", 4, 18, 12390, "BasePrice", R8(123.9)},
    {"MARKETPRICE", 4, 18, 12391, "PrevMarketPrice", R8(123.91)},
    {"MARKETPRICETODAY", 4, 18, 12392, "MarketPrice", R8(123.92)},
    {"MARKETPRICE2", 4, 18, 12393, "MarketPrice2", R8(123.93)},
    {"ADMITTEDQUOTE", 4, 18, 12394, "AdmittedQuote", R8(123.94)},
    {"LPREVPRICE", 4, 18, 12395, "LegalPrevPrice", R8(123.95)},
    {"LOPENPRICE", 4, 18, 12396, "LegalOpenPrice", R8(123.96)},
    {"LCURRENTPRICE", 4, 18, 12397, "LegalCurrentPrice", R8(123.97)},
    {"LCLOSEPRICE", 4, 18, 12398, "LegalClosePrice", R8(123.98)},
    {"MIN_CURR_LAST", 4, 18, 12399, "MinCurrLast", R8(123.99)},
    {"MIN_CURR_LAST_TIME", 4, 18, 0, "MinCurrTime", Empty()},
    {"CLOSINGAUCTIONPRICE", 4, 18, 12401, "ClosingAuctionPrice", R8(124.01)},
    {"CLOSINGAUCTIONVOLUME", 8, 19, 80000000102, "ClosingAuctionVolume", R8(80000000102.0)},
    {"CLEARINGPRICE", 4, 18, 12403, "ClearingPrice", R8(124.03)},
    {"INTERCLEARINGPRICE", 4, 18, 12404, "InterClearingPrice", R8(124.04)},
    {"LATNAME", 12, 26, "T105", "LatName", Text("T105")},
    {"FLAGS", 4, 18, 206, "Flags", I4(206)},
    {"TICKER", 12, 26, "T107", "Ticker", Text("T107")},
    {"MARGINSTATUS", 12, 26, "T108", "MarginStatus", Text("T108")},
    {"DISABLESHORTING", 1, 16, 209, "DisableShorting", I4(209)},
    {"SHORTINGLIMIT", 4, 18, 210, "ShortingLimit", I4(210)},
    {"SETTLECODE", 12, 26, "T111", "SettleCode", Text("T111")},
    {"SETTLEDATE", 4, 18, 0, "SettleDate", Empty()},
    {"SETTLEDATE2", 4, 18, 0, "SettleDate2", Empty()},
    {"BPRICEFACTOR", 8, 33, 114.25, "BPriceFactor", R8(114.25)},
    {"SPRICEFACTOR", 8, 33, 115.25, "SPriceFactor", R8(115.25)},
    {"SESSIONID", 4, 18, 216, "SessionID", I4(216)},
};

// CROSSBOARDS: 5 fields
const FieldCase kCrossboards[] = {
    {nullptr, 0, 0, 0, "ID", kRowId},
    {"BOARDID", 12, 26, "T2", "BoardID", Text("T2")},
    {"BOARDNAME", 12, 26, "T3", "BoardName", Text("T3")},
    {"STATUS", 12, 26, "T4", "Status", Text("T4")},
    {"MARKETID", 12, 26, "T5", "MarketID", Text("T5")},
};

// CROSSRATES: 51 fields
const FieldCase kCrossrates[] = {
    {nullptr, 0, 0, 0, "ID", kRowId},
    {"SECBOARD", 12, 26, "T2", "SecBoard", Text("T2")},
    {"SECCODE", 12, 26, "T3", "SecCode", Text("T3")},  // custom
    {"SECNAME", 12, 26, "T4", "SecName", Text("T4")},
    {"SHORTNAME", 12, 26, "Short", "ShortName", Text("Short")},
    {"REMARKS", 12, 26, "T6", "Remarks", Text("T6")},
    {"MARKETCODE", 12, 26, "T7", "MarketCode", Text("T7")},
    {"STATUS", 12, 26, "T8", "Status", Text("T8")},
    {"TRADINGSTATUS", 12, 26, "T9", "TradingStatus", Text("T9")},
    {"LOTSIZE", 4, 18, 110, "LotSize", I4(110)},
    {"LOTDIVIDER", 4, 18, 111, "LotDivider", I4(111)},
    {"MINSTEP", 4, 18, 12312, "MinStep", R8(123.12)},
    {"STEPPRICE", 8, 33, 13.25, "StepPrice", R8(13.25)},
    {"DECIMALS", 1, 16, 2, "Decimals", I4(2)},
    {"FACEVALUE", 8, 33, 15.25, "FaceValue", R8(15.25)},  // custom
    {"FACEUNIT", 12, 26, "T16", "FaceUnit", Text("T16")},
    {"PREVPRICE", 4, 18, 12317, "PrevPrice", R8(123.17)},
    {"CLOSEPRICE", 4, 18, 12318, "Close", R8(123.18)},
    {"PREVWAPRICE", 4, 18, 12319, "PrevWaPrice", R8(123.19)},
    {"WAPRICE", 4, 18, 12320, "WaPrice", R8(123.2)},
    {"BID", 4, 18, 12321, "Bid", R8(123.21)},
    {"BIDDEPTH", 4, 18, 222, "BidDepth", I8(222)},  // custom
    {"BIDDEPTHT", 4, 18, 223, "BidDepthT", I8(223)},  // custom
    {"NUMBIDS", 4, 18, 124, "NumBids", I4(124)},
    {"HIGHBID", 4, 18, 12325, "HighBid", R8(123.25)},
    {"OFFER", 4, 18, 12326, "Offer", R8(123.26)},
    {"OFFERDEPTH", 4, 18, 227, "OfferDepth", I8(227)},  // custom
    {"OFFERDEPTHT", 4, 18, 228, "OfferDepthT", I8(228)},  // custom
    {"NUMOFFERS", 4, 18, 129, "NumOffers", I4(129)},
    {"LOWOFFER", 4, 18, 12330, "LowOffer", R8(123.3)},
    {"OPEN", 4, 18, 12331, "Open", R8(123.31)},
    {"HIGH", 4, 18, 12332, "High", R8(123.32)},
    {"LOW", 4, 18, 12333, "Low", R8(123.33)},
    {"LAST", 4, 18, 12334, "Last", R8(123.34)},  // custom
    {"CHANGE", 4, 18, 12335, "LastChange", R8(123.35)},
    {"QTY", 4, 18, 236, "Quantity", I8(236)},  // custom
    {"TIME", 4, 18, 0, "Time", Empty()},
    {"NUMTRADES", 4, 18, 138, "NumTrades", I4(138)},
    {"VOLTODAY", 8, 19, 80000000039, "VolToday", R8(80000000039.0)},
    {"VALTODAY", 8, 19, 12340, "ValToday", R8(123.4)},
    {"VALUE", 8, 19, 4541, "Value", R8(4541.0)},
    {"BASEPRICE", 4, 18, 12342, "BasePrice", R8(123.42)},
    {"MARKETPRICE", 4, 18, 12343, "PrevMarketPrice", R8(123.43)},
    {"MARKETPRICETODAY", 4, 18, 12344, "MarketPrice", R8(123.44)},
    {"MARKETPRICE2", 4, 18, 12345, "MarketPrice2", R8(123.45)},
    {"ADMITTEDQUOTE", 4, 18, 12346, "AdmittedQuote", R8(123.46)},
    {"LATNAME", 12, 26, "T47", "LatName", Text("T47")},
    {"SETTLECODE", 12, 26, "T48", "SettleCode", Text("T48")},
    {"SETTLEDATE", 4, 18, 0, "SettleDate", Empty()},
    {"SETTLEDATE2", 4, 18, 0, "SettleDate2", Empty()},
    {"SESSIONID", 4, 18, 151, "SessionID", I4(151)},
};

// LIQUID_SECURITIES: 11 fields
const FieldCase kLiquidSecurities[] = {
    {nullptr, 0, 0, 0, "ID", kRowId},
    {"SECCODE", 12, 26, "T2", "SecCode", Text("T2")},
    {"CATEGORY", 4, 18, 103, "Category", I4(103)},
    {"GROUP", 4, 18, 104, "Group", I4(104)},
    {"SHORTNAME", 12, 26, "Short", "ShortName", Text("Short")},
    {"DISABLESHORTING", 1, 16, 106, "DisableShorting", I4(106)},
    {nullptr, 0, 0, 0, "ShortingLimit", I4(0)},
    {"D0_LONG", 4, 18, 7008, "D0_LONG", R8(70.08)},
    {"D0_SHORT", 4, 18, 7009, "D0_SHORT", R8(70.09)},
    {"DX_LONG", 4, 18, 7010, "DX_LONG", R8(70.1)},
    {"DX_SHORT", 4, 18, 7011, "DX_SHORT", R8(70.11)},
};

// VOLAT_COEFF: 8 fields
const FieldCase kVolatCoeff[] = {
    {nullptr, 0, 0, 0, "ID", kRowId},
    {"FUTID", 4, 18, 102, "FUTID", I4(102)},
    {"A", 8, 33, 3.25, "A", R8(3.25)},
    {"B", 8, 33, 4.25, "B", R8(4.25)},
    {"C", 8, 33, 5.25, "C", R8(5.25)},
    {"D", 8, 33, 6.25, "D", R8(6.25)},
    {"E", 8, 33, 7.25, "E", R8(7.25)},
    {"S", 8, 33, 8.25, "S", R8(8.25)},
};

// ORDERS: 36 fields
const FieldCase kOrders[] = {
    {nullptr, 0, 0, 0, "ID", kRowId},
    {"ORDERNO", 8, 19, 2, "OrderNo", I8(1000002)},
    {"FIRSTORDERNO", 8, 19, 3, "FirstOrderNo", I8(1000003)},
    {"ORDERTIME", 4, 18, 0, "Time", Empty()},
    {"UPDATETIME", 4, 18, 0, "UpdateTime", Empty()},
    {"WITHDRAWTIME", 4, 18, 0, "WithdrawTime", Empty()},
    {"ENDTIME", 4, 18, 0, "EndTime", Empty()},
    {"ENDTIME", 4, 18, 0, "OrderEndTime", Empty()},
    {"MICROSECONDS", 4, 18, 109, "Microseconds", I4(109)},
    {"UPDATE_MICROSECONDS", 4, 18, 110, "UpdateMicroseconds", I4(110)},
    {"STATUS", 12, 26, "T11", "Status", Text("T11")},
    {"MKTLIMIT", 12, 26, "T12", "MktLimit", Text("T12")},
    {"BUYSELL", 12, 26, "T13", "BuySell", Text("T13")},
    {"SPLITFLAG", 12, 26, "T14", "SplitFlag", Text("T14")},
    {"IMMCANCEL", 12, 26, "T15", "ImmCancel", Text("T15")},
    {"BROKERREF", 12, 26, "T16", "BrokerRef", Text("T16")},
    {"BROKERID", 12, 26, "T17", "BrokerID", Text("T17")},
    {"USERID", 12, 26, "T18", "UserID", Text("T18")},
    {"FIRMID", 12, 26, "T19", "FirmID", Text("T19")},
    {"ACCOUNT", 12, 26, "T20", "Account", Text("T20")},
    {"SECBOARD", 12, 26, "T21", "SecBoard", Text("T21")},
    {"SECCODE", 12, 26, "T22", "SecCode", Text("T22")},
    {"ISSUECODE", 12, 26, "T23", "IssueCode", Text("T23")},
    {"PRICE", 4, 18, 12324, "Price", R8(123.24)},
    {"PRICE2", 4, 18, 12325, "Price2", R8(123.25)},
    {"QUANTITY", 8, 19, 5000000026, "Quantity", I8(5000000026)},  // custom
    {"BALANCE", 8, 19, 5000000027, "Balance", I8(5000000027)},  // custom
    {"VALUE", 8, 19, 4528, "Value", R8(4528.0)},
    {"ENTERTYPE", 12, 26, "T29", "EnterType", Text("T29")},
    {"PERIOD", 12, 26, "T30", "Period", Text("T30")},
    {"SETTLECODE", 12, 26, "T31", "SettleCode", Text("T31")},
    {"YIELD", 4, 18, 7032, "Yield", R8(70.32)},
    {"ACCRUEDINT", 8, 19, 4533, "AccruedInt", R8(4533.0)},
    {"EXTREF", 12, 26, "T34", "ExtRef", Text("T34")},
    {"MARKETMAKER", 12, 26, "T35", "MarketMaker", Text("T35")},
    {"TRADINGSESSION", 4, 18, 136, "SessionID", I4(136)},
};

// STOPORDERS: 23 fields
const FieldCase kStoporders[] = {
    {nullptr, 0, 0, 0, "ID", kRowId},
    {"ORDERTIME", 4, 18, 0, "Time", Empty()},  // custom
    {"WITHDRAWTIME", 4, 18, 0, "WithdrawTime", Empty()},  // custom
    {"ORDERNO", 8, 19, 5000000004, "OrderNo", I8(5000000004)},
    {"SECBOARD", 12, 26, "T5", "SecBoard", Text("T5")},
    {"SECCODE", 12, 26, "T6", "SecCode", Text("T6")},
    {"BUYSELL", 12, 26, "T7", "BuySell", Text("T7")},
    {"MKTLIMIT", 12, 26, "T8", "MktLimit", Text("T8")},
    {"SPLITFLAG", 12, 26, "T9", "SplitFlag", Text("T9")},
    {"IMMCANCEL", 12, 26, "T10", "ImmCancel", Text("T10")},
    {"STOPTYPE", 12, 26, "T11", "StopType", Text("T11")},
    {"ENDTIME", 4, 18, 0, "EndTime", Empty()},  // custom
    {"ORDERENDTIME", 4, 18, 0, "OrderEndTime", Empty()},  // custom
    {"ALERTPRICE", 4, 18, 12314, "AlertPrice", R8(123.14)},
    {"PRICE", 4, 18, 12315, "Price", R8(123.15)},
    {"QUANTITY", 8, 19, 5000000016, "Quantity", I8(5000000016)},
    {"YIELD", 4, 18, 7017, "Yield", R8(70.17)},
    {"ACCRUEDINT", 8, 19, 4518, "AccruedInt", R8(4518.0)},
    {"STATUS", 12, 26, "T19", "Status", Text("T19")},
    {"BROKERREF", 12, 26, "T20", "BrokerRef", Text("T20")},
    {"BROKERID", 12, 26, "T21", "BrokerID", Text("T21")},
    {"ACCOUNT", 12, 26, "T22", "Account", Text("T22")},
    {"EXTREF", 12, 26, "T23", "ExtRef", Text("T23")},
};

// TRADES: 36 fields
const FieldCase kTrades[] = {
    {nullptr, 0, 0, 0, "ID", kRowId},
    {"TRADENO", 8, 19, 5000000002, "TradeNo", I8(5000000002)},
    {"ORDERNO", 8, 19, 3, "OrderNo", I8(1000003)},
    {"TRADETIME", 4, 18, 0, "Time", Empty()},  // custom
    {"MICROSECONDS", 4, 18, 105, "Microseconds", I4(105)},
    {"SECBOARD", 12, 26, "T6", "SecBoard", Text("T6")},
    {"SECCODE", 12, 26, "T7", "SecCode", Text("T7")},
    {"ISSUECODE", 12, 26, "T8", "IssueCode", Text("T8")},
    {"BUYSELL", 12, 26, "T9", "BuySell", Text("T9")},
    {"QUANTITY", 8, 19, 5000000010, "Quantity", I8(5000000010)},
    {"PRICE", 4, 18, 12311, "Price", R8(123.11)},
    {"PRICE2", 4, 18, 12312, "Price2", R8(123.12)},
    {"VALUE", 8, 19, 4513, "Value", R8(4513.0)},
    {"YIELD", 4, 18, 7014, "Yield", R8(70.14)},
    {"ACCRUEDINT", 8, 19, 4515, "AccruedInt", R8(4515.0)},
    {"REPORATE", 4, 18, 12316, "RepoRate", R8(123.16)},
    {"REPOVALUE", 8, 19, 4517, "RepoValue", R8(4517.0)},
    {"REPO2VALUE", 8, 19, 4518, "Repo2Value", R8(4518.0)},
    {"REPOTERM", 4, 18, 119, "RepoTerm", I4(119)},
    {"STARTDISCOUNT", 4, 18, 12320, "StartDiscount", R8(123.2)},
    {"COMMISSION", 4, 18, 7021, "Commission", R8(70.21)},  // custom
    {"CLEARINGCENTERCOMM", 4, 18, 7022, "ClearingCenterComm", R8(70.22)},
    {"EXCHANGECOMM", 4, 18, 7023, "ExchangeComm", R8(70.23)},
    {"TRADINGSYSTEMCOMM", 4, 18, 7024, "TradingSystemComm", R8(70.24)},
    {"PERIOD", 1, 16, "Z", "Period", Text("Z")},
    {"TRADETYPE", 1, 16, "A", "TradeType", Text("A")},
    {nullptr, 0, 0, 0, "TradeStatus", I4(0)},
    {"SETTLECODE", 12, 26, "T28", "SettleCode", Text("T28")},
    {"SETTLEDATE", 4, 18, 0, "SettleDate", Empty()},  // custom
    {"BROKERREF", 12, 26, "T30", "BrokerRef", Text("T30")},
    {"BROKERID", 12, 26, "T31", "BrokerID", Text("T31")},
    {"USERID", 12, 26, "T32", "UserID", Text("T32")},
    {"FIRMID", 12, 26, "T33", "FirmID", Text("T33")},
    {"ACCOUNT", 12, 26, "T34", "Account", Text("T34")},
    {"EXTREF", 12, 26, "T35", "ExtRef", Text("T35")},
    {"TRADINGSESSION", 4, 18, 136, "SessionID", I4(136)},
};

// ALL_TRADES: 23 fields
const FieldCase kAllTrades[] = {
    {nullptr, 0, 0, 0, "ID", kRowId},
    {"ROWSTATE", 1, 16, 8, "RowState", UI1(8)},
    {"TRADENO", 8, 19, 5000000003, "TradeNo", I8(5000000003)},
    {"TRADETIME", 4, 18, 0, "Time", Empty()},  // custom
    {"MICROSECONDS", 4, 18, 105, "Microseconds", I4(105)},
    {"SECBOARD", 12, 26, "T6", "SecBoard", Text("T6")},
    {"SECCODE", 12, 26, "T7", "SecCode", Text("T7")},
    {"BUYSELL", 12, 26, "T8", "BuySell", Text("T8")},
    {"QUANTITY", 8, 19, 5000000009, "Quantity", I8(5000000009)},
    {"PRICE", 4, 18, 12310, "Price", R8(123.1)},
    {"VALUE", 8, 19, 4511, "Value", R8(4511.0)},
    {"YIELD", 4, 18, 7012, "Yield", R8(70.12)},
    {"ACCRUEDINT", 8, 19, 4513, "AccruedInt", R8(4513.0)},
    {"REPORATE", 4, 18, 12314, "RepoRate", R8(123.14)},
    {"REPOVALUE", 8, 19, 4515, "RepoValue", R8(4515.0)},
    {"REPO2VALUE", 8, 19, 4516, "Repo2Value", R8(4516.0)},
    {"REPOTERM", 4, 18, 117, "RepoTerm", I4(117)},
    {"STARTDISCOUNT", 4, 18, 12318, "StartDiscount", R8(123.18)},
    {"PERIOD", 1, 16, "T", "Period", Text("T")},
    {"TRADETYPE", 1, 16, "U", "TradeType", Text("U")},
    {"SETTLECODE", 12, 26, "T21", "SettleCode", Text("T21")},
    {"SETTLEDATE", 4, 18, 0, "SettleDate", Empty()},  // custom
    {"TRADINGSESSION", 4, 18, 123, "SessionID", I4(123)},
};

// HISTORY: 10 fields
const FieldCase kHistory[] = {
    {nullptr, 0, 0, 0, "ID", kRowId},
    {"RECID", 8, 19, 5000000002, "RecID", I8(5000000002)},
    {"TIME", 4, 18, 0, "Time", Empty()},
    {"TICKER", 12, 26, "T4", "Ticker", Text("T4")},
    {"OPEN", 8, 33, 5.25, "Open", R8(5.25)},
    {"HIGH", 8, 33, 6.25, "High", R8(6.25)},
    {"LOW", 8, 33, 7.25, "Low", R8(7.25)},
    {"CLOSE", 8, 33, 8.25, "Close", R8(8.25)},
    {"VOLUME", 8, 33, 9.25, "Volume", R8(9.25)},
    {"PERIOD", 4, 18, 110, "Period", I4(110)},
};

// HISTORY_DAILY: 9 fields
const FieldCase kHistoryDaily[] = {
    {nullptr, 0, 0, 0, "ID", kRowId},
    {"RECID", 8, 19, 5000000002, "RecID", I8(5000000002)},
    {"TIME", 4, 18, 0, "Time", Empty()},
    {"TICKER", 12, 26, "T4", "Ticker", Text("T4")},
    {"OPEN", 8, 33, 5.25, "Open", R8(5.25)},
    {"HIGH", 8, 33, 6.25, "High", R8(6.25)},
    {"LOW", 8, 33, 7.25, "Low", R8(7.25)},
    {"CLOSE", 8, 33, 8.25, "Close", R8(8.25)},
    {"VOLUME", 8, 33, 9.25, "Volume", R8(9.25)},
};

// FE_HISTORY: 10 fields
// The dictionary names no field of this table but the revision ids, so
// its rows receive nothing else: every value is the empty record's.
const FieldCase kFeHistory[] = {
    {nullptr, 0, 0, 0, "ID", kRowId},
    {"RECID", 8, 19, 5000000002, "RecID", I8(0)},
    {"TIME", 4, 18, 0, "Time", Empty()},
    {"TICKER", 12, 26, "T4", "Ticker", Text("")},
    {"OPEN", 8, 33, 5.25, "Open", R8(0.0)},
    {"HIGH", 8, 33, 6.25, "High", R8(0.0)},
    {"LOW", 8, 33, 7.25, "Low", R8(0.0)},
    {"CLOSE", 8, 33, 8.25, "Close", R8(0.0)},
    {"VOLUME", 8, 33, 9.25, "Volume", R8(0.0)},
    {"PERIOD", 4, 18, 110, "Period", I4(0)},
};

// FE_HISTORY_DAILY: 9 fields
// The dictionary names no field of this table but the revision ids, so
// its rows receive nothing else: every value is the empty record's.
const FieldCase kFeHistoryDaily[] = {
    {nullptr, 0, 0, 0, "ID", kRowId},
    {"RECID", 8, 19, 5000000002, "RecID", I8(0)},
    {"TIME", 4, 18, 0, "Time", Empty()},
    {"TICKER", 12, 26, "T4", "Ticker", Text("")},
    {"OPEN", 8, 33, 5.25, "Open", R8(0.0)},
    {"HIGH", 8, 33, 6.25, "High", R8(0.0)},
    {"LOW", 8, 33, 7.25, "Low", R8(0.0)},
    {"CLOSE", 8, 33, 8.25, "Close", R8(0.0)},
    {"VOLUME", 8, 33, 9.25, "Volume", R8(0.0)},
};

// POSITIONS: 75 fields
const FieldCase kPositions[] = {
    {nullptr, 0, 0, 0, "ID", kRowId},
    {"CLIENTID", 4, 18, 102, "ClientID", I4(102)},
    {"TRDACCID", 12, 26, "T3", "Account", Text("T3")},
    {nullptr, 0, 0, 0, "BrokerRef", Text("")},  // not decoded from exchange blocks
    {"FIRMID", 12, 26, "T5", "FirmID", Text("T5")},
    {"CURRCODE", 12, 26, "T6", "CurrCode", Text("T6")},
    {"TAG", 12, 26, "T7", "Tag", Text("T7")},
    {"BANKACCID", 12, 26, "T8", "BankAccID", Text("T8")},
    {"TARIFFID", 12, 26, "T9", "TariffID", Text("T9")},
    {"DESCRIPTION", 12, 26, "T10", "Description", Text("T10")},
    {"PREVLIMIT", 8, 19, 161, "OpenBal", R8(161.0)},
    {"CBPLIMIT", 8, 19, 162, "CurrentPos", R8(162.0)},
    {"LIMIT1", 8, 19, 163, "Min", R8(163.0)},
    {"PLANNEDPOS", 8, 19, 164, "PlannedPos", R8(164.0)},
    {"ORDERBUY", 8, 19, 165, "OrderBuy", R8(165.0)},
    {"ORDERSELL", 8, 19, 166, "OrderSell", R8(166.0)},
    {"NETTO", 8, 19, 167, "Netto", R8(167.0)},
    {"OPENBALT0", 8, 19, 168, "OpenBalT0", R8(168.0)},
    {"CURRENTPOST0", 8, 19, 169, "CurrentPosT0", R8(169.0)},
    {"LIMIT1T0", 8, 19, 170, "MinT0", R8(170.0)},
    {"PLANNEDPOST0", 8, 19, 171, "PlannedPosT0", R8(171.0)},
    {"ORDERBUYT0", 8, 19, 172, "OrderBuyT0", R8(172.0)},
    {"ORDERSELLT0", 8, 19, 173, "OrderSellT0", R8(173.0)},
    {"NETTOT0", 8, 19, 174, "NettoT0", R8(174.0)},
    {"OPENBALT1", 8, 19, 175, "OpenBalT1", R8(175.0)},
    {"CURRENTPOST1", 8, 19, 176, "CurrentPosT1", R8(176.0)},
    {"LIMIT1T1", 8, 19, 177, "MinT1", R8(177.0)},
    {"PLANNEDPOST1", 8, 19, 178, "PlannedPosT1", R8(178.0)},
    {"ORDERBUYT1", 8, 19, 179, "OrderBuyT1", R8(179.0)},
    {"ORDERSELLT1", 8, 19, 180, "OrderSellT1", R8(180.0)},
    {"NETTOT1", 8, 19, 181, "NettoT1", R8(181.0)},
    {"MINUS", 8, 19, 80000000032, "Minus", R8(800000000.32)},
    {"PORTFOLIO", 8, 19, 183, "Portfolio", R8(183.0)},
    {"VALUE", 8, 19, 80000000034, "Value", R8(800000000.34)},
    {"PROFIT", 8, 19, 80000000035, "Profit", R8(800000000.35)},
    {"FREE", 8, 19, 186, "Free", R8(186.0)},
    {"FREEFORSHORTING", 8, 19, 187, "FreeForShorting", R8(187.0)},
    {"FREEFORMARGIN", 8, 19, 188, "FreeForMargin", R8(188.0)},
    {"FREEFORNONMARGIN", 8, 19, 189, "FreeForNonMargin", R8(189.0)},
    {"MARGINTRADING", 1, 16, 140, "MarginTrading", I4(140)},
    {"USEMARGINLEVEL", 1, 16, 141, "UseMarginLevel", I4(141)},
    {"MARGINLEVEL", 4, 18, 7042, "MarginLevel", R8(7.042)},
    {"MARGINLEVELPLANNED", 4, 18, 7043, "MarginLevelPlanned", R8(7.043)},
    {"MARGINLIMIT", 4, 18, 7044, "MarginLimit", R8(7.044)},
    {"COMMISSION", 8, 19, 80000000045, "Commission", R8(800000000.45)},
    {"COMMISSION2", 8, 19, 80000000046, "Commission2", R8(800000000.46)},
    {"PLANNEDCOMMISSION", 8, 19, 80000000047, "PlannedCommission", R8(800000000.47)},
    {"PLANNEDCOMMISSION2", 8, 19, 80000000048, "PlannedCommission2", R8(800000000.48)},
    {"TAG", 12, 26, "T7", "AccCode", Text("T7")},  // the same member as Tag
    {"LIQUIDITY", 8, 19, 80000000050, "LiquidityRate", R8(800000.0005)},
    {"GUARANTEE", 8, 19, 80000000051, "GuaranteeFactor", R8(800000.00051)},
    {"PREVLIMIT", 8, 19, 161, "PrevLimit", R8(1.61)},  // the same member as OpenBal
    {"CBPLIMIT", 8, 19, 162, "CBPLimit", R8(1.62)},  // the same member as CurrentPos
    {"CBPLUSED", 8, 19, 80000000054, "CBPLUseed", R8(800000000.54)},
    {"CBPLPLANNED", 8, 19, 80000000055, "CBPLPlanned", R8(800000000.55)},
    {"RESERVED", 8, 19, 80000000056, "Reserved", R8(800000000.56)},
    {"SURPLUS", 8, 19, 80000000057, "Surplus", R8(800000000.57)},
    {"VARMARGIN", 8, 19, 80000000058, "VarMargin", R8(800000000.58)},
    {"VARMARGINOPT", 8, 19, 80000000059, "VarMarginOpt", R8(800000000.59)},
    {"VARMARGINREAL", 8, 19, 80000000060, "VarMarginReal", R8(800000000.6)},
    {"AUTOUPDATELIMIT", 1, 16, 161, "AutoUpdateLimit", I4(161)},
    {"NOFUTDISCOUNT", 1, 16, 162, "NoFutDiscount", I4(162)},
    {"CHECKLIMIT", 1, 16, 163, "CheckLimit", I4(163)},
    {"CATEGORY", 4, 18, 164, "Category", I4(164)},
    {"M1371", 1, 16, 165, "M1371", I4(165)},
    {"ACTMARGIN", 8, 19, 80000000066, "ActMargin", R8(800000000.66)},
    {"MINMARGIN", 8, 19, 80000000067, "MinMargin", R8(800000000.67)},
    {"INITIALMARGIN", 8, 19, 80000000068, "InitialMargin", R8(800000000.68)},
    {"INITIALMARGINPLANNED", 8, 19, 80000000069, "InitialMarginPlanned", R8(800000000.69)},
    {"PORTFOLIOSTATUS", 1, 16, "S", "PortfolioStatus", Text("S")},
    {"ACTMARGINT1", 8, 19, 80000000071, "ActMarginT1", R8(800000000.71)},
    {"MINMARGINT1", 8, 19, 80000000072, "MinMarginT1", R8(800000000.72)},
    {"INITIALMARGINT1", 8, 19, 80000000073, "InitialMarginT1", R8(800000000.73)},
    {"INITIALMARGINPLANNEDT1", 8, 19, 80000000074, "InitialMarginPlannedT1", R8(800000000.74)},
    {"PORTFOLIOSTATUST1", 1, 16, "X", "PortfolioStatusT1", Text("X")},
};

// RISK_INFO: 16 fields
const FieldCase kRiskInfo[] = {
    {nullptr, 0, 0, 0, "ID", kRowId},
    {"CLIENTID", 4, 18, 102, "ClientID", I4(102)},
    {"TRDACCID", 12, 26, "T3", "Account", Text("T3")},
    {nullptr, 0, 0, 0, "BrokerRef", Text("")},  // not decoded from exchange blocks
    {"FIRMID", 12, 26, "T5", "FirmID", Text("T5")},
    {"CURRCODE", 12, 26, "T6", "CurrCode", Text("T6")},
    {"TAG", 12, 26, "T7", "Tag", Text("T7")},
    {"BANKACCID", 12, 26, "T8", "BankAccID", Text("T8")},
    {"PORTFOLIO", 8, 19, 159, "Portfolio", R8(159.0)},
    {"PROFIT", 8, 19, 80000000010, "Profit", R8(800000000.1)},
    {"ACTMARGIN", 8, 19, 80000000011, "ActMargin", R8(800000000.11)},
    {"MINMARGIN", 8, 19, 80000000012, "MinMargin", R8(800000000.12)},
    {"INITIALMARGIN", 8, 19, 80000000013, "InitialMargin", R8(800000000.13)},
    {"INITIALMARGINPLANNED", 8, 19, 80000000014, "InitialMarginPlanned", R8(800000000.14)},
    {"PORTFOLIOSTATUS", 1, 16, "P", "PortfolioStatus", Text("P")},
    {"USDRATE", 4, 18, 7016, "UsdRate", R8(0.7016)},
};

// HOLDING: 26 fields
const FieldCase kHolding[] = {
    {nullptr, 0, 0, 0, "ID", kRowId},
    {"CLIENTID", 4, 18, 102, "ClientID", I4(102)},
    {"TRDACCID", 12, 26, "T3", "Account", Text("T3")},
    {"DEPOID", 12, 26, "T4", "DepoID", Text("T4")},
    {nullptr, 0, 0, 0, "BrokerRef", Text("")},  // not decoded from exchange blocks
    {"SECCODE", 12, 26, "T6", "SecCode", Text("T6")},
    {"ISSUECODE", 12, 26, "T7", "IssueCode", Text("T7")},
    {"OPENBAL", 8, 19, 5000000008, "OpenBal", I8(5000000008)},
    {"CURENTPOS", 8, 19, 5000000009, "CurrentPos", I8(5000000009)},
    {"MIN", 8, 19, 5000000010, "Min", I8(5000000010)},
    {"OUTSTANDINGBUY", 8, 19, 5000000011, "PlannedPosBuy", I8(5000000011)},
    {"OUTSTANDINGSELL", 8, 19, 5000000012, "PlannedPosSell", I8(5000000012)},
    {"OPENBALT0", 8, 19, 5000000013, "OpenBalT0", I8(5000000013)},
    {"CURRENTPOST0", 8, 19, 5000000014, "CurrentPosT0", I8(5000000014)},
    {"MINT0", 8, 19, 5000000015, "MinT0", I8(5000000015)},
    {"PLANNEDPOSBUYT0", 8, 19, 5000000016, "PlannedPosBuyT0", I8(5000000016)},
    {"PLANNEDPOSSELLT0", 8, 19, 5000000017, "PlannedPosSellT0", I8(5000000017)},
    {"OPENBALT1", 8, 19, 5000000018, "OpenBalT1", I8(5000000018)},
    {"CURRENTPOST1", 8, 19, 5000000019, "CurrentPosT1", I8(5000000019)},
    {"MINT1", 8, 19, 5000000020, "MinT1", I8(5000000020)},
    {"PLANNEDPOSBUYT1", 8, 19, 5000000021, "PlannedPosBuyT1", I8(5000000021)},
    {"PLANNEDPOSSELLT1", 8, 19, 5000000022, "PlannedPosSellT1", I8(5000000022)},
    {"OPENBALT3", 8, 19, 5000000023, "OpenBalT3", I8(5000000023)},
    {"CURRENTPOST3", 8, 19, 5000000024, "CurrentPosT3", I8(5000000024)},
    {"FIRMID", 12, 26, "T25", "FirmID", Text("T25")},
    {"TICKER", 12, 26, "T26", "Ticker", Text("T26")},
};

// ORDERBOOK: 6 fields
const FieldCase kOrderbook[] = {
    {nullptr, 0, 0, 0, "ID", kRowId},
    {"SECBOARD", 12, 26, "T2", "SecBoard", Text("T2")},
    {"SECCODE", 12, 26, "T3", "SecCode", Text("T3")},
    {"BUYSELL", 12, 26, "T4", "BuySell", Text("T4")},
    {"PRICE", 4, 18, 12305, "Price", R8(123.05)},
    {"QUANTITY", 8, 19, 5000000006, "Quantity", I8(5000000006)},
};

// INDEXES: 12 fields
const FieldCase kIndexes[] = {
    {nullptr, 0, 0, 0, "ID", kRowId},
    {"INDEXBOARD", 12, 26, "T2", "IndexBoard", Text("T2")},
    {"INDEXCODE", 12, 26, "T3", "IndexCode", Text("T3")},
    {"NAME", 12, 26, "T4", "Name", Text("T4")},
    {"SHORTNAME", 12, 26, "T5", "ShortName", Text("T5")},
    {"CURRENTVALUE", 4, 18, 12306, "CurrentValue", R8(123.06)},  // custom
    {"LASTVALUE", 4, 18, 12307, "PrevClose", R8(123.07)},
    {"DECIMALS", 1, 16, 2, "Decimals", I4(2)},
    {"LOW", 4, 18, 12309, "Low", R8(123.09)},
    {"HIGH", 4, 18, 12310, "High", R8(123.1)},
    {"INDEXCROSSRATE", 4, 18, 12311, "UsdRate", R8(123.11)},
    {"TIME", 4, 18, 0, "Time", Empty()},
};

// MESSAGES: 7 fields
const FieldCase kMessages[] = {
    {nullptr, 0, 0, 0, "ID", kRowId},
    {"MESSAGENO", 4, 18, 102, "MessageNo", I4(102)},
    {"MSGTIME", 4, 18, 0, "Time", Empty()},  // custom
    {"URGENCY", 12, 26, "T4", "Urgency", Text("T4")},
    {"FROMUSER", 12, 26, "T5", "From", Text("T5")},
    {"TOUSER", 12, 26, "T6", "To", Text("T6")},
    {"MSGTEXT", 12, 26, "T7", "Body", Text("T7")},
};

// NEWS: 7 fields
const FieldCase kNews[] = {
    {nullptr, 0, 0, 0, "ID", kRowId},
    {"NEWSNO", 4, 18, 102, "NewsNo", I4(102)},
    {"TIME", 4, 18, 0, "Time", Empty()},  // custom
    {"CONTENTTYPE", 12, 26, "T4", "ContentType", Text("T4")},
    {"SOURCE", 12, 26, "T5", "Source", Text("T5")},
    {"SUBJECT", 12, 26, "T6", "Subject", Text("T6")},
    {"BODY", 12, 26, "T7", "Body", Text("T7")},
};

// TESYSTIME: 2 fields
const FieldCase kTesystime[] = {
    {nullptr, 0, 0, 0, "ID", kRowId},
    {"TIME", 4, 18, 0, "Time", Empty()},
};

// The parameter of one test run. It owns nothing: copying it copies a pointer and a span, which
// stay valid because the names are literals and the arrays live as long as the program.
struct TableCase {
    // Used three times: to build the row's table, to look up the catalogue entry and to name the
    // test. It must therefore be the catalogue's own spelling, unique in the list, and made of
    // letters, digits and underscores, as GoogleTest demands of parameter names.
    const char* name;
    // Its length is also the number of fields the catalogue must have for the table, so a new
    // catalogue field makes the test fail until it is given an entry here.
    std::span<const FieldCase> fields;
};

// An array defined above is tested only if it is listed here; a forgotten one would leave its
// table unchecked without any failure. The order of the list has no effect on results, since each
// run builds its own row, slot and binding.
const TableCase kTables[] = {
    TableCase{"TRDACC", kTrdacc},
    TableCase{"MARKETS", kMarkets},
    TableCase{"BOARDS", kBoards},
    TableCase{"SECURITIES", kSecurities},
    TableCase{"CROSSBOARDS", kCrossboards},
    TableCase{"CROSSRATES", kCrossrates},
    TableCase{"LIQUID_SECURITIES", kLiquidSecurities},
    TableCase{"VOLAT_COEFF", kVolatCoeff},
    TableCase{"ORDERS", kOrders},
    TableCase{"STOPORDERS", kStoporders},
    TableCase{"TRADES", kTrades},
    TableCase{"ALL_TRADES", kAllTrades},
    TableCase{"HISTORY", kHistory},
    TableCase{"HISTORY_DAILY", kHistoryDaily},
    TableCase{"FE_HISTORY", kFeHistory},
    TableCase{"FE_HISTORY_DAILY", kFeHistoryDaily},
    TableCase{"POSITIONS", kPositions},
    TableCase{"RISK_INFO", kRiskInfo},
    TableCase{"HOLDING", kHolding},
    TableCase{"ORDERBOOK", kOrderbook},
    TableCase{"INDEXES", kIndexes},
    TableCase{"MESSAGES", kMessages},
    TableCase{"NEWS", kNews},
    TableCase{"TESYSTIME", kTesystime},
};

// Holds no state. Having the table as the parameter gives each table a test of its own, so a fatal
// check that stops one table leaves the others running.
class RowToVariantsOfTable : public testing::TestWithParam<TableCase> {};

// Works in three stages: build a row from the entries, supply the links and the slot that
// conversion reads, then convert once and compare. The fatal checks guard pointers and sizes used
// afterwards, while the checks on single fields are non-fatal.
TEST_P(RowToVariantsOfTable, EveryFieldHasItsKindAndValue)
{
    const TableCase& t = GetParam();
    // Filled in step with the values below: the description tells how the block is laid out, and
    // the values are given by field name.
    std::vector<testkit::FieldDescription> fields;
    testkit::RowValues values;
    // Holds std::string copies, so names are compared by content; a set of the plain pointers
    // would compare addresses, which need not be equal for equal literals.
    std::set<std::string> named;
    for (const FieldCase& f : t.fields) {
        // The null test has to come first, because a std::string can't be made from a null
        // pointer. The insertion then reports whether the name is new. In POSITIONS the second
        // TAG, PREVLIMIT and CBPLIMIT are skipped here, but their client fields are still compared
        // later.
        if (!f.server || !named.insert(f.server).second)
            continue;
        // Fewer descriptions than client fields result. ORDERS has 36 entries but describes 34
        // fields: ID has no server field and ENDTIME is listed twice.
        fields.push_back(F(f.server, f.size, f.type));
        values.emplace_back(QString::fromLatin1(f.server), f.value);
    }
    // Parses a single row holding these values. The table must stay alive to the end of the test,
    // because the row used below is a reference into it.
    fake::TableOfRows table(t.name, fields, {values});
    // Kept as the base type, as the concrete class depends on the table. The casts below find out
    // which extra links the row needs.
    CItem& row = table.Row();
    // What the table model links after a read: the order's and the quote's
    // decimals, a trade's security.
    CLSecurity security;
    // Matches the two decimals that SECURITIES rows carry in their own DECIMALS field. A trade
    // takes its decimals from its security, so without this link its raw 12311 would be expected
    // as 12311.0 and not as 123.11.
    security.DECIMALS = 2;
    // The cast gives null for rows of other classes, so this line has no effect on them. Setting
    // PriceDecimals is enough to send the ORDERS price 12324 as 123.24; no security is linked to
    // the order here.
    if (auto* order = dynamic_cast<CLOrder*>(&row))
        order->PriceDecimals = 2;
    // Casting to the base class covers TRADES and ALL_TRADES alike. The row keeps just the
    // address, so security has to stay in scope until the conversion is done.
    if (auto* trade = dynamic_cast<CLBaseTrade*>(&row))
        trade->SecurityRow = &security;
    // An ORDERBOOK row has no decimals field among its entries, so the scale is given here: its
    // price 12305 is then expected as 123.05.
    if (auto* quote = dynamic_cast<CLQuotation*>(&row))
        quote->PriceDecimals = 2;

    // Has to outlive the slot, which is built from a reference to it. Declared first, it is
    // destroyed after the slot.
    const auto iface = fake::LoadExchangeIface();
    fake::Slot slot(0, *iface);
    // Makes shifted and unshifted numbers easy to tell apart: ORDERNO 2 of ORDERS must arrive as
    // 1000002, while ORDERNO 5000000004 of STOPORDERS and every TRADENO must arrive as written.
    slot.ordersOffset = 1000000;
    CComTable binding;
    // Must be the code of the table the row came from. A binding for another table sends nothing
    // and returns 0, which would fail the count checked below.
    binding.m_nTableCode = table.TableCode();
    // Gives the conversion access to the order offset. The slot's precisePositions is left as it
    // is, and the expected values depend on that: OpenBal is sent as 161.0, where the setting
    // would make it 1.61.
    binding.m_pSession = &slot;
    const COMTABLE* entry = FindCatalogTable(QString::fromLatin1(t.name));
    // Fatal, because the entry is dereferenced on the next line; a name in kTables that the
    // catalogue doesn't know stops here.
    ASSERT_NE(entry, nullptr);
    // The "*" binds every field of the table in the catalogue's order, which is the order the
    // arrays above are written in.
    ParseFieldList(entry->FieldList(), QStringLiteral("*"), binding.m_fields);
    // Compares the catalogue with the array before any value is looked at. A field added to or
    // dropped from the catalogue is reported here as a difference in count, and the loop below can
    // then use one index for both lists.
    ASSERT_EQ(binding.m_fields.size(), t.fields.size());

    // Starts Empty, so the positions in the array it becomes match the bound fields. If it already
    // held an array, the values would be added behind the old ones and each index would be off.
    Variant received;
    // Every bound field yields a value, including those without a server field, so the count
    // equals the number of entries and not the number of fields in the block. For TRDACC that is 8
    // values from 7 described fields. The cast matches the signed type of the result.
    ASSERT_EQ(binding.RowToVariants(row, received), int32_t(t.fields.size()));
    // Items() is null if the Variant holds no array, and the next line dereferences it.
    ASSERT_NE(received.Items(), nullptr);
    // A reference into received, not a copy, so received must not be changed or converted into
    // again while items is in use.
    const Variant::Array& items = *received.Items();
    // The result of RowToVariants is a number it reports; this checks the array itself, whose
    // length bounds the loop that also indexes t.fields.
    ASSERT_EQ(items.size(), t.fields.size());
    // The checks inside are non-fatal on purpose of coverage: one run lists every field of the
    // table that differs, each with the table's and the client field's name.
    for (size_t i = 0; i < items.size(); ++i) {
        const FieldCase& f = t.fields[i];
        // Checked beside the value so that a shifted order shows up as wrong names. With values
        // alone, two neighbouring times that are both Empty could change places unnoticed.
        EXPECT_STREQ(binding.m_fields[i].Name, f.client);
        // The row's id is not known when the arrays are written, so the kRowId marker is exchanged
        // here for the id the row really has, expected as an I4. The marker is a null object
        // value, which no other entry expects, so an ordinary expectation can't be mistaken for
        // it.
        const Variant expected = f.expected == kRowId ? I4(row.m_nId) : f.expected;
        EXPECT_EQ(items[i], expected) << t.name << " " << f.client;
    }
}

// The last argument names each run after its table, for example
// Catalogue/RowToVariantsOfTable.EveryFieldHasItsKindAndValue/SECURITIES. Without it the runs
// would be numbered, and the numbers would move whenever a table was inserted in the list.
INSTANTIATE_TEST_SUITE_P(Catalogue, RowToVariantsOfTable, testing::ValuesIn(kTables),
                         [](const testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

// A row's short texts are sent as the process's single copy of each, a long
// one as the row's own: what a client was sent stays as it was when the row
// then changes or goes, whichever kind its texts were.
TEST(RowToVariantsTexts, ValuesSentStayWhenTheRowChangesOrGoes)
{
    // Must stay longer than the limit up to which texts are shared; a shorter one would turn this
    // into a second test of shared texts. The short kind is covered by "TQBR" and "B".
    const QString longCode = QStringLiteral("A SECURITY CODE LONGER THAN ANY SHARED");
    CComTable binding;
    // Has to be set even though the row is built directly below, since the binding accepts rows of
    // its own table only. No session is attached: these three text fields are converted without
    // one.
    binding.m_nTableCode = TableCode::ALL_TRADES;
    const COMTABLE* entry = FindCatalogTable(QStringLiteral("ALL_TRADES"));
    ASSERT_NE(entry, nullptr);
    // The names are listed in the order in which the values are read back below: items[0] is the
    // board, items[1] the code and items[2] the side.
    ParseFieldList(entry->FieldList(), QStringLiteral("SecBoard,SecCode,BuySell"), binding.m_fields);
    ASSERT_EQ(binding.m_fields.size(), 3u);
    // Declared outside the inner block so that it outlives the row. The checks after the block
    // then read values whose source no longer exists.
    Variant received;
    {
        // Owned by the inner block, so the row is destroyed at its closing brace, before anything
        // is compared.
        auto trade = std::make_unique<CLBaseTrade>();
        trade->SECBOARD = QStringLiteral("TQBR");
        trade->SECCODE = longCode;
        trade->BUYSELL = QStringLiteral("B");
        // Has to come before the assignments that follow, which replace all three texts. It is
        // fatal because the later lines index three values without testing the array again.
        ASSERT_EQ(binding.RowToVariants(*trade, received), 3);
        // If the value sent merely referred to the row's member, items[0] would now read "SMAL".
        // The other two members are replaced as well, so both the shared and the unshared kind go
        // through a change and then the row's destruction.
        trade->SECBOARD = QStringLiteral("SMAL");
        // Again a long text, so the member changes from one unshared text to another; this is the
        // case where the client's value rests on the row's own text and not on the process's
        // single copy.
        trade->SECCODE = QStringLiteral("ANOTHER CODE, ALSO LONGER THAN ANY SHARED");
        trade->BUYSELL = QStringLiteral("S");
    }
    // Read after the row is gone, so a value that still pointed into it would show here.
    const Variant::Array& items = *received.Items();
    EXPECT_EQ(items[0], Text("TQBR"));
    // The long text has to arrive whole and equal to the original, although the row it was taken
    // from was changed and then destroyed.
    EXPECT_EQ(items[1], Variant::Text(longCode));
    EXPECT_EQ(items[2], Text("B"));
    // A copy read elsewhere reads the same.
    const Variant copy = received;
    // Reads through the copied Variant down to the characters. at(0) checks the index, and
    // If<QString>() is used like a pointer, so this line counts on the value being a text.
    EXPECT_EQ(copy.Items()->at(0).If<QString>()->toUtf8(), QByteArray("TQBR"));
}

} // namespace

/*
 * Sets down what decoding each field code must do for orders, trades, quotes and bars: the parse
 * rule (R), the member filled and the stamp (S) left. Each function builds a new vector, and the
 * trade suite passes its lists to CheckConformance with the row kind and a text-or-binary flag;
 * nothing in a list names its mode, so the caller has to pair them. An ExpectCustom entry gives
 * only code and stamp, so the list alone does not pin its value. Rules can differ between lists:
 * code 38 is DecimalText in text mode, Int32 in binary.
 */
#pragma once
// Field tables of the order, trade, order-book and bar rows: FieldCode, parse
// rule, stamp rule and member for each interface mode. Generated from the
// written field tables; rules of one class are custom entries.
#include "support/Conformance.h"
#include "tables/rows/Order.h"
#include "tables/rows/Quote.h"
#include "tables/rows/Trade.h"

#include <vector>

namespace trading_expectations {

using namespace conformance;

// OrderTextFields: 52 fields
inline std::vector<ExpectedField> OrderTextFields()
{
    // Only two stamps occur here. Entries that identify an order, such as number, account and
    // security, have None, while price, balance, times and repo terms have AlwaysField. YIELD and
    // REFUNDRATE are IntegerText although PRICE, PRICE2 and REPORATE are DecimalText, so a rule
    // cannot be copied from a similar field. Most custom codes have a plain entry in
    // OrderBinaryFields that shows the member, for example 6 for STATUS and 1653 for WITHDRAWTIME.
    // The order_terms names stand where the other entries have a pointer to a CLOrder member.
    return {
        Expect<R::Int64Text, &CLOrder::ORDERNO>(28, S::None),
        Expect<R::TimeText, &CLOrder::ORDERTIME>(29, S::AlwaysField),
        Expect<R::Text, &CLOrder::MKTLIMIT>(30, S::None),
        Expect<R::Text, &CLOrder::BUYSELL>(31, S::None),
        Expect<R::Text, &CLOrder::SPLITFLAG>(32, S::None),
        Expect<R::Text, &CLOrder::IMMCANCEL>(33, S::None),
        ExpectCustom(34, S::None),
        Expect<R::Text, &CLOrder::ACCOUNT>(35, S::None),
        Expect<R::Text, &CLOrder::USERID>(36, S::None),
        Expect<R::Text, &CLOrder::FIRMID>(37, S::None),
        Expect<R::Text, &CLOrder::SECBOARD>(1, S::None),
        Expect<R::Text, &CLOrder::SECCODE>(2, S::None),
        ExpectCustom(6, S::AlwaysField),
        Expect<R::DecimalText, &CLOrder::PRICE>(38, S::AlwaysField),
        Expect<R::WideIntegerText, &CLOrder::QUANTITY>(39, S::AlwaysField),
        Expect<R::WideIntegerText, &CLOrder::BALANCE>(40, S::AlwaysField),
        Expect<R::Int64Text, &CLOrder::VALUE>(23, S::AlwaysField),
        Expect<R::Text, &CLOrder::ENTERTYPE>(42, S::None),
        Expect<R::IntegerText, order_terms::YIELD>(43, S::AlwaysField),
        Expect<R::Int64Text, order_terms::ACCRUEDINT>(41, S::AlwaysField),
        Expect<R::Text, &CLOrder::PERIOD>(44, S::AlwaysField),
        Expect<R::IntegerText, &CLOrder::TRADINGSESSION>(1033, S::None),
        Expect<R::IntegerText, &CLOrder::MICROSECONDS>(1783, S::AlwaysField),
        ExpectCustom(1782, S::AlwaysField),
        Expect<R::IntegerText, &CLOrder::UPDATE_MICROSECONDS>(1784, S::AlwaysField),
        ExpectCustom(1653, S::AlwaysField),
        ExpectCustom(1633, S::None),
        ExpectCustom(1815, S::AlwaysField),
        Expect<R::WideIntegerText, &CLOrder::HIDDEN>(1705, S::AlwaysField),
        Expect<R::DecimalText, order_terms::REPORATE>(1624, S::AlwaysField),
        Expect<R::IntegerText, order_terms::REFUNDRATE>(1639, S::AlwaysField),
        Expect<R::Text, order_terms::REPOENTRY>(1655, S::AlwaysField),
        Expect<R::Int64Text, order_terms::REPOVALUE>(1656, S::AlwaysField),
        Expect<R::Int64Text, order_terms::REPO2VALUE>(1657, S::AlwaysField),
        Expect<R::IntegerText, order_terms::REPOTERM>(1629, S::AlwaysField),
        ExpectCustom(1630, S::AlwaysField),
        ExpectCustom(1641, S::AlwaysField),
        ExpectCustom(1642, S::AlwaysField),
        Expect<R::Text, order_terms::BLOCKSECURITIES>(1643, S::AlwaysField),
        Expect<R::Text, &CLOrder::CPFIRMID>(1569, S::None),
        Expect<R::Text, &CLOrder::CPBROKERREF>(1593, S::None),
        Expect<R::Text, &CLOrder::MATCHREF>(1570, S::None),
        Expect<R::Text, &CLOrder::SETTLECODE>(1563, S::None),
        Expect<R::DecimalText, &CLOrder::PRICE2>(1568, S::AlwaysField),
        Expect<R::Text, &CLOrder::EXTREF>(1596, S::None),
        Expect<R::Text, order_terms::MARKETMAKER>(1654, S::None),
        Expect<R::Int64Text, &CLOrder::FIRSTORDERNO>(1680, S::None),
        Expect<R::Int64Text, order_terms::ORIGINREPOVALUE>(2016, S::AlwaysField),
        Expect<R::WideIntegerText, order_terms::ORIGINQUANTITY>(2017, S::AlwaysField),
        ExpectCustom(2018, S::AlwaysField),
        Expect<R::TrimmedText, &CLOrder::ISSUECODE>(5011, S::None),
        Expect<R::IntegerText, &CLOrder::SECID>(4101, S::None),
    };
}

// OrderBinaryFields: 59 fields
inline std::vector<ExpectedField> OrderBinaryFields()
{
    // For the codes this list shares with OrderTextFields the stamps shift in step: None there is
    // Row here, and AlwaysField there is Field here. The one exception is 1815, which is custom
    // with AlwaysField in both. QUANTITY, BALANCE and HIDDEN (39, 40 and 1705) change from plain
    // entries to custom ones. Codes 1559 and 1681 both fill ORDERENDTIME, whereas StopOrderFields
    // sends 1559 to ENDTIME, so the two lists cannot be merged. The last three entries take no
    // field code but are part of the 59.
    return {
        Expect<R::IntegerByWidth, &CLOrder::ORDERNO>(28, S::Row),
        Expect<R::IntegerByType, &CLOrder::ORDERTIME>(29, S::Field),
        Expect<R::Text, &CLOrder::MKTLIMIT>(30, S::Row),
        Expect<R::Text, &CLOrder::BUYSELL>(31, S::Row),
        Expect<R::Text, &CLOrder::SPLITFLAG>(32, S::Row),
        Expect<R::Text, &CLOrder::IMMCANCEL>(33, S::Row),
        Expect<R::TrimmedText, &CLOrder::BROKERREF>(34, S::Row),
        Expect<R::Text, &CLOrder::ACCOUNT>(35, S::Row),
        Expect<R::Text, &CLOrder::USERID>(36, S::Row),
        Expect<R::Text, &CLOrder::FIRMID>(37, S::Row),
        Expect<R::Text, &CLOrder::SECBOARD>(1, S::Row),
        Expect<R::Text, &CLOrder::SECCODE>(2, S::Row),
        Expect<R::Text, &CLOrder::STATUS>(6, S::Field),
        Expect<R::Int32, &CLOrder::PRICE>(38, S::Field),
        ExpectCustom(39, S::Field),
        ExpectCustom(40, S::Field),
        Expect<R::Int64, &CLOrder::VALUE>(23, S::Field),
        Expect<R::Text, &CLOrder::ENTERTYPE>(42, S::Row),
        Expect<R::Int32, order_terms::YIELD>(43, S::Field),
        Expect<R::IntegerByWidth, order_terms::ACCRUEDINT>(41, S::Field),
        Expect<R::Text, &CLOrder::PERIOD>(44, S::Field),
        Expect<R::Int32, &CLOrder::TRADINGSESSION>(1033, S::Row),
        Expect<R::Int32, &CLOrder::MICROSECONDS>(1783, S::Field),
        Expect<R::IntegerByType, &CLOrder::UPDATETIME>(1782, S::Field),
        Expect<R::Int32, &CLOrder::UPDATE_MICROSECONDS>(1784, S::Field),
        Expect<R::IntegerByType, &CLOrder::WITHDRAWTIME>(1653, S::Field),
        Expect<R::Text, &CLOrder::CLIENTCODE>(1859, S::Row),
        ExpectCustom(1815, S::AlwaysField),
        ExpectCustom(1705, S::Field),
        Expect<R::Int32, order_terms::REPORATE>(1624, S::Field),
        Expect<R::Int32, order_terms::REFUNDRATE>(1639, S::Field),
        Expect<R::Text, order_terms::REPOENTRY>(1655, S::Field),
        Expect<R::Int64, order_terms::REPOVALUE>(1656, S::Field),
        Expect<R::Int64, order_terms::REPO2VALUE>(1657, S::Field),
        Expect<R::Int32, order_terms::REPOTERM>(1629, S::Field),
        Expect<R::Int32, order_terms::STARTDISCOUNT>(1630, S::Field),
        Expect<R::Int32, order_terms::LOWERDISCOUNT>(1641, S::Field),
        Expect<R::Int32, order_terms::UPPERDISCOUNT>(1642, S::Field),
        Expect<R::Text, order_terms::BLOCKSECURITIES>(1643, S::Field),
        Expect<R::Text, &CLOrder::CPFIRMID>(1569, S::Row),
        Expect<R::Text, &CLOrder::CPBROKERREF>(1593, S::Row),
        Expect<R::Text, &CLOrder::MATCHREF>(1570, S::Row),
        Expect<R::Text, &CLOrder::SETTLECODE>(1563, S::Row),
        Expect<R::Int32, &CLOrder::PRICE2>(1568, S::Field),
        Expect<R::Text, &CLOrder::EXTREF>(1596, S::Row),
        Expect<R::Text, order_terms::MARKETMAKER>(1654, S::Row),
        Expect<R::IntegerByWidth, &CLOrder::FIRSTORDERNO>(1680, S::Row),
        Expect<R::Int64, order_terms::ORIGINREPOVALUE>(2016, S::Field),
        Expect<R::Int64, order_terms::ORIGINQUANTITY>(2017, S::Field),
        Expect<R::Int32, order_terms::ORIGINDISCOUNT>(2018, S::Field),
        Expect<R::TrimmedText, &CLOrder::ISSUECODE>(5011, S::Row),
        Expect<R::Int32, &CLOrder::SECID>(4101, S::Row),
        Expect<R::Text, order_terms::STOPTYPE>(1557, S::Field),
        Expect<R::Int32, order_terms::ALERTPRICE>(1556, S::Field),
        Expect<R::IntegerByType, &CLOrder::ORDERENDTIME>(1559, S::Field),
        Expect<R::IntegerByType, &CLOrder::ORDERENDTIME>(1681, S::Field),
        ExpectRowState(),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// StopOrderFields: 32 fields
inline std::vector<ExpectedField> StopOrderFields()
{
    // Stop orders fill CLOrder members too, but under rules of their own. Number, quantity and
    // balance are UnsignedIntegerByWidth, and the times 29, 1653 and 1681 are Int32Widened where
    // OrderBinaryFields has IntegerByType. SECBOARD and SECCODE have AlwaysField here, against
    // None for text orders and Row for binary ones. MICROSECONDS goes the other way: None here,
    // stamped in both order lists. Row and Field stamps do not occur. 1815 is the only custom
    // code, and unlike the binary order list this one has no row-state entry.
    return {
        Expect<R::UnsignedIntegerByWidth, &CLOrder::ORDERNO>(28, S::None),
        Expect<R::Int32Widened, &CLOrder::ORDERTIME>(29, S::AlwaysField),
        Expect<R::Text, &CLOrder::MKTLIMIT>(30, S::None),
        Expect<R::Text, &CLOrder::BUYSELL>(31, S::None),
        Expect<R::Text, &CLOrder::SPLITFLAG>(32, S::None),
        Expect<R::Text, &CLOrder::IMMCANCEL>(33, S::None),
        Expect<R::TrimmedText, &CLOrder::BROKERREF>(34, S::None),
        Expect<R::Text, &CLOrder::ACCOUNT>(35, S::None),
        Expect<R::Text, &CLOrder::USERID>(36, S::None),
        Expect<R::Text, &CLOrder::FIRMID>(37, S::None),
        Expect<R::Text, &CLOrder::SECBOARD>(1, S::AlwaysField),
        Expect<R::Text, &CLOrder::SECCODE>(2, S::AlwaysField),
        Expect<R::Text, &CLOrder::STATUS>(6, S::AlwaysField),
        Expect<R::Int32, &CLOrder::PRICE>(38, S::AlwaysField),
        Expect<R::UnsignedIntegerByWidth, &CLOrder::QUANTITY>(39, S::AlwaysField),
        Expect<R::UnsignedIntegerByWidth, &CLOrder::BALANCE>(40, S::AlwaysField),
        Expect<R::Int64, &CLOrder::VALUE>(23, S::AlwaysField),
        Expect<R::Text, &CLOrder::ENTERTYPE>(42, S::None),
        Expect<R::Int32, order_terms::YIELD>(43, S::AlwaysField),
        Expect<R::IntegerByWidth, order_terms::ACCRUEDINT>(41, S::AlwaysField),
        Expect<R::Text, &CLOrder::PERIOD>(44, S::AlwaysField),
        Expect<R::Int32, &CLOrder::MICROSECONDS>(1783, S::None),
        Expect<R::Int32Widened, &CLOrder::WITHDRAWTIME>(1653, S::AlwaysField),
        Expect<R::Text, &CLOrder::CLIENTCODE>(1859, S::None),
        ExpectCustom(1815, S::AlwaysField),
        Expect<R::Text, &CLOrder::EXTREF>(1596, S::None),
        Expect<R::Text, order_terms::STOPTYPE>(1557, S::AlwaysField),
        Expect<R::Int32, order_terms::ALERTPRICE>(1556, S::AlwaysField),
        Expect<R::Int32Widened, order_terms::ENDTIME>(1559, S::AlwaysField),
        Expect<R::Int32Widened, &CLOrder::ORDERENDTIME>(1681, S::AlwaysField),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// AllTradesTextFields: 22 fields
inline std::vector<ExpectedField> AllTradesTextFields()
{
    // Codes 45 and 31 are custom because decoding them does more than fill a member. The trade
    // number is also copied to REALTRADENO and sets SYSTIME to the arrival time, and an exact B or
    // S sets a side bit in m_nState; the trade suite tests both by hand. Only PRICE and REPORATE
    // stamp the row: after one decoded price the list's m_nRowSeq goes from 0 to 1. PERIOD is a
    // single byte, though the order lists read it as Text. STARTDISCOUNT is IntegerText here but
    // DecimalText for own trades.
    return {
        ExpectCustom(45, S::None),
        Expect<R::TimeText, &CLBaseTrade::TRADETIME>(46, S::None),
        ExpectCustom(31, S::None),
        Expect<R::Text, &CLBaseTrade::SECBOARD>(1, S::None),
        Expect<R::Text, &CLBaseTrade::SECCODE>(2, S::None),
        Expect<R::DecimalText, &CLBaseTrade::PRICE>(38, S::Row),
        Expect<R::WideIntegerText, &CLBaseTrade::QUANTITY>(39, S::None),
        Expect<R::Int64Text, &CLBaseTrade::VALUE>(23, S::None),
        Expect<R::IntegerText, trade_details::YIELD>(43, S::None),
        Expect<R::Int64Text, trade_details::ACCRUEDINT>(41, S::None),
        Expect<R::Byte, &CLBaseTrade::PERIOD>(44, S::None),
        Expect<R::IntegerText, trade_details::TRADINGSESSION>(1033, S::None),
        Expect<R::IntegerText, &CLBaseTrade::MICROSECONDS>(1783, S::None),
        Expect<R::IntegerText, &CLBaseTrade::SECID>(4101, S::None),
        Expect<R::DecimalText, trade_details::REPORATE>(1624, S::Row),
        Expect<R::Int64Text, trade_details::REPOVALUE>(1656, S::None),
        Expect<R::Int64Text, trade_details::REPO2VALUE>(1657, S::None),
        Expect<R::IntegerText, trade_details::REPOTERM>(1629, S::None),
        Expect<R::IntegerText, trade_details::STARTDISCOUNT>(1630, S::None),
        Expect<R::Text, &CLBaseTrade::SETTLECODE>(1563, S::None),
        Expect<R::DateText, trade_details::SETTLEDATE>(1567, S::None),
        Expect<R::Byte, &CLBaseTrade::TRADETYPE>(1564, S::None),
    };
}

// AllTradesBinaryFields: 29 fields
inline std::vector<ExpectedField> AllTradesBinaryFields()
{
    // Trade number and side are plain entries here, since binary mode has separate fields for
    // REALTRADENO and SYSTIME and sets no side bits. The row stamp moves as well: TRADINGSESSION
    // has it, PRICE and REPORATE do not, the reverse of the text list. UnsignedIntegerByWidth goes
    // by the size of the value: the trade suite sends a TRADENO of 9000000000 in eight bytes and a
    // QUANTITY of four 0xFF bytes, read as 4294967295. TRADETIME and SETTLEDATE arrive in 32 bits
    // and are widened. Codes 4102 and 4103 are custom and have no text counterpart.
    return {
        Expect<R::UnsignedIntegerByWidth, &CLBaseTrade::TRADENO>(45, S::None),
        Expect<R::UnsignedIntegerByWidth, trade_details::REALTRADENO>(116, S::None),
        Expect<R::Int64, trade_details::SYSTIME>(1991, S::None),
        Expect<R::Int32Widened, &CLBaseTrade::TRADETIME>(46, S::None),
        Expect<R::Text, &CLBaseTrade::BUYSELL>(31, S::None),
        Expect<R::Text, &CLBaseTrade::SECBOARD>(1, S::None),
        Expect<R::Text, &CLBaseTrade::SECCODE>(2, S::None),
        Expect<R::Int32, &CLBaseTrade::PRICE>(38, S::None),
        Expect<R::UnsignedIntegerByWidth, &CLBaseTrade::QUANTITY>(39, S::None),
        ExpectCustom(4102, S::None),
        ExpectCustom(4103, S::None),
        Expect<R::Int64, &CLBaseTrade::VALUE>(23, S::None),
        Expect<R::Int32, trade_details::YIELD>(43, S::None),
        Expect<R::IntegerByWidth, trade_details::ACCRUEDINT>(41, S::None),
        Expect<R::Byte, &CLBaseTrade::PERIOD>(44, S::None),
        Expect<R::Int32, trade_details::TRADINGSESSION>(1033, S::Row),
        Expect<R::Int32, &CLBaseTrade::MICROSECONDS>(1783, S::None),
        Expect<R::Int32, &CLBaseTrade::SECID>(4101, S::None),
        Expect<R::Int32, trade_details::REPORATE>(1624, S::None),
        Expect<R::Int64, trade_details::REPOVALUE>(1656, S::None),
        Expect<R::Int64, trade_details::REPO2VALUE>(1657, S::None),
        Expect<R::Int32, trade_details::REPOTERM>(1629, S::None),
        Expect<R::Int32, trade_details::STARTDISCOUNT>(1630, S::None),
        Expect<R::Text, &CLBaseTrade::SETTLECODE>(1563, S::None),
        Expect<R::Int32Widened, trade_details::SETTLEDATE>(1567, S::None),
        Expect<R::Byte, &CLBaseTrade::TRADETYPE>(1564, S::None),
        ExpectRowState(),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// TradesTextFields: 37 fields
inline std::vector<ExpectedField> TradesTextFields()
{
    // No entry stamps anything, which is the rule for own trades in text mode; PRICE and REPORATE,
    // which stamp the row for ALL_TRADES, must not do so here. BUYSELL is plain Text, because own
    // trades set no side bits, while 45 stays custom: the number is still copied and the arrival
    // time set. Code 34 is custom as well, since the broker reference gives way to the client
    // code: #5 followed by K7 ends as K7. Entries shared with ALL_TRADES are written out again, so
    // a changed rule of CLBaseTrade may concern both lists.
    return {
        ExpectCustom(45, S::None),
        Expect<R::Int64Text, &CLTrade::ORDERNO>(28, S::None),
        Expect<R::TimeText, &CLBaseTrade::TRADETIME>(46, S::None),
        Expect<R::Text, &CLBaseTrade::BUYSELL>(31, S::None),
        Expect<R::Text, &CLBaseTrade::SECBOARD>(1, S::None),
        Expect<R::Text, &CLBaseTrade::SECCODE>(2, S::None),
        Expect<R::DecimalText, &CLBaseTrade::PRICE>(38, S::None),
        Expect<R::WideIntegerText, &CLBaseTrade::QUANTITY>(39, S::None),
        Expect<R::Int64Text, &CLBaseTrade::VALUE>(23, S::None),
        Expect<R::IntegerText, trade_details::YIELD>(43, S::None),
        Expect<R::Int64Text, trade_details::ACCRUEDINT>(41, S::None),
        Expect<R::Byte, &CLBaseTrade::PERIOD>(44, S::None),
        Expect<R::IntegerText, trade_details::TRADINGSESSION>(1033, S::None),
        Expect<R::IntegerText, &CLBaseTrade::MICROSECONDS>(1783, S::None),
        Expect<R::IntegerText, &CLBaseTrade::SECID>(4101, S::None),
        Expect<R::DecimalText, trade_details::REPORATE>(1624, S::None),
        Expect<R::Int64Text, trade_details::REPOVALUE>(1656, S::None),
        Expect<R::Int64Text, trade_details::REPO2VALUE>(1657, S::None),
        Expect<R::IntegerText, trade_details::REPOTERM>(1629, S::None),
        Expect<R::DecimalText, trade_details::STARTDISCOUNT>(1630, S::None),
        Expect<R::Text, &CLBaseTrade::SETTLECODE>(1563, S::None),
        Expect<R::DateText, trade_details::SETTLEDATE>(1567, S::None),
        Expect<R::Byte, &CLBaseTrade::TRADETYPE>(1564, S::None),
        Expect<R::DecimalText, trade_details::PRICE2>(1568, S::None),
        Expect<R::TrimmedText, trade_details::ISSUECODE>(5011, S::None),
        Expect<R::Byte, trade_details::TRADESTATUS>(1988, S::None),
        ExpectCustom(34, S::None),
        Expect<R::Text, &CLTrade::ACCOUNT>(35, S::None),
        Expect<R::Text, &CLTrade::USERID>(36, S::None),
        Expect<R::Text, &CLTrade::FIRMID>(37, S::None),
        ExpectCustom(1633, S::None),
        Expect<R::Text, &CLTrade::EXTREF>(1596, S::None),
        ExpectCustom(1585, S::None),
        Expect<R::IntegerText, &CLTrade::CLEARINGCENTERCOMM>(2031, S::None),
        Expect<R::IntegerText, &CLTrade::EXCHANGECOMM>(2032, S::None),
        Expect<R::IntegerText, &CLTrade::TRADINGSYSTEMCOMM>(2033, S::None),
        Expect<R::Byte, &CLTrade::MAKERFLAG>(2034, S::None),
    };
}

// TradesBinaryFields: 43 fields
inline std::vector<ExpectedField> TradesBinaryFields()
{
    // Four entries stamp the row, TRADINGSESSION and the three commission parts 2031 to 2033; the
    // other coded entries stamp nothing. BROKERREF is TrimmedText with no fallback, so #5 with
    // trailing blanks is held as #5, and CLIENTCODE has the code 1859, which the text list lacks.
    // ORDERNO is unsigned here but IntegerByWidth in OrderBinaryFields. Code 1585 is custom in
    // both modes. There is no ExpectRowState, unlike in AllTradesBinaryFields, so two entries
    // without a code close this list and three close that one.
    return {
        Expect<R::UnsignedIntegerByWidth, &CLBaseTrade::TRADENO>(45, S::None),
        Expect<R::UnsignedIntegerByWidth, trade_details::REALTRADENO>(116, S::None),
        Expect<R::Int64, trade_details::SYSTIME>(1991, S::None),
        Expect<R::UnsignedIntegerByWidth, &CLTrade::ORDERNO>(28, S::None),
        Expect<R::Int32Widened, &CLBaseTrade::TRADETIME>(46, S::None),
        Expect<R::Text, &CLBaseTrade::BUYSELL>(31, S::None),
        Expect<R::Text, &CLBaseTrade::SECBOARD>(1, S::None),
        Expect<R::Text, &CLBaseTrade::SECCODE>(2, S::None),
        Expect<R::Int32, &CLBaseTrade::PRICE>(38, S::None),
        Expect<R::UnsignedIntegerByWidth, &CLBaseTrade::QUANTITY>(39, S::None),
        ExpectCustom(4102, S::None),
        ExpectCustom(4103, S::None),
        Expect<R::Int64, &CLBaseTrade::VALUE>(23, S::None),
        Expect<R::Int32, trade_details::YIELD>(43, S::None),
        Expect<R::IntegerByWidth, trade_details::ACCRUEDINT>(41, S::None),
        Expect<R::Byte, &CLBaseTrade::PERIOD>(44, S::None),
        Expect<R::Int32, trade_details::TRADINGSESSION>(1033, S::Row),
        Expect<R::Int32, &CLBaseTrade::MICROSECONDS>(1783, S::None),
        Expect<R::Int32, &CLBaseTrade::SECID>(4101, S::None),
        Expect<R::Int32, trade_details::REPORATE>(1624, S::None),
        Expect<R::Int64, trade_details::REPOVALUE>(1656, S::None),
        Expect<R::Int64, trade_details::REPO2VALUE>(1657, S::None),
        Expect<R::Int32, trade_details::REPOTERM>(1629, S::None),
        Expect<R::Int32, trade_details::STARTDISCOUNT>(1630, S::None),
        Expect<R::Text, &CLBaseTrade::SETTLECODE>(1563, S::None),
        Expect<R::Int32Widened, trade_details::SETTLEDATE>(1567, S::None),
        Expect<R::Byte, &CLBaseTrade::TRADETYPE>(1564, S::None),
        Expect<R::Int32, trade_details::PRICE2>(1568, S::None),
        Expect<R::TrimmedText, trade_details::ISSUECODE>(5011, S::None),
        Expect<R::Byte, trade_details::TRADESTATUS>(1988, S::None),
        Expect<R::TrimmedText, &CLTrade::BROKERREF>(34, S::None),
        Expect<R::Text, &CLTrade::ACCOUNT>(35, S::None),
        Expect<R::Text, &CLTrade::USERID>(36, S::None),
        Expect<R::Text, &CLTrade::FIRMID>(37, S::None),
        Expect<R::Text, &CLTrade::CLIENTCODE>(1859, S::None),
        Expect<R::Text, &CLTrade::EXTREF>(1596, S::None),
        ExpectCustom(1585, S::None),
        Expect<R::Int32, &CLTrade::CLEARINGCENTERCOMM>(2031, S::Row),
        Expect<R::Int32, &CLTrade::EXCHANGECOMM>(2032, S::Row),
        Expect<R::Int32, &CLTrade::TRADINGSYSTEMCOMM>(2033, S::Row),
        Expect<R::Byte, &CLTrade::MAKERFLAG>(2034, S::None),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// QuoteTextFields: 6 fields
inline std::vector<ExpectedField> QuoteTextFields()
{
    // Quotes in text mode have only plain entries and no stamp, so decoding a quote field must
    // leave the sequence counters alone. The codes are those of the order and trade lists, but the
    // members belong to CLQuotation, and YIELD is a direct member instead of one named through
    // order_terms or trade_details. PRICE is DecimalText while YIELD is IntegerText, the same
    // split as in the other text lists.
    return {
        Expect<R::Text, &CLQuotation::SECBOARD>(1, S::None),
        Expect<R::Text, &CLQuotation::SECCODE>(2, S::None),
        Expect<R::Text, &CLQuotation::BUYSELL>(31, S::None),
        Expect<R::DecimalText, &CLQuotation::PRICE>(38, S::None),
        Expect<R::WideIntegerText, &CLQuotation::QUANTITY>(39, S::None),
        Expect<R::IntegerText, &CLQuotation::YIELD>(43, S::None),
    };
}

// QuoteBinaryFields: 9 fields
inline std::vector<ExpectedField> QuoteBinaryFields()
{
    // The three texts, board, code and side, keep the rule they have in text mode; only the
    // numbers change. PRICE and YIELD become Int32, and QUANTITY becomes UnsignedIntegerByWidth,
    // so the top bit of a narrow value counts as part of the amount and not as a sign. No coded
    // entry stamps anything, in contrast to the bars below. Code 1042 is custom and occurs in no
    // other list here. Two entries without a code close the list, and there is no row-state entry.
    return {
        Expect<R::Text, &CLQuotation::SECBOARD>(1, S::None),
        Expect<R::Text, &CLQuotation::SECCODE>(2, S::None),
        Expect<R::Text, &CLQuotation::BUYSELL>(31, S::None),
        Expect<R::Int32, &CLQuotation::PRICE>(38, S::None),
        Expect<R::UnsignedIntegerByWidth, &CLQuotation::QUANTITY>(39, S::None),
        Expect<R::Int32, &CLQuotation::YIELD>(43, S::None),
        ExpectCustom(1042, S::None),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// BarFields: 11 fields
inline std::vector<ExpectedField> BarFields()
{
    // Bars have one list, and every entry with a code stamps the row. The five Double entries
    // differ only in code and member, so they are easy to mix up: LOW is 18 and stands before
    // HIGH, which is 17. PERIOD has the same code 44 as for orders and trades but is Int32 here,
    // Byte in the trade lists and Text in the order lists, so a rule has to be looked up by class
    // and not by code alone. TIME is IntegerByType, like the times of binary orders.
    return {
        Expect<R::Int64, &CLBar::RECID>(1701, S::Row),
        Expect<R::Text, &CLBar::TICKER>(1892, S::Row),
        Expect<R::IntegerByType, &CLBar::TIME>(1504, S::Row),
        Expect<R::Double, &CLBar::OPEN>(16, S::Row),
        Expect<R::Double, &CLBar::LOW>(18, S::Row),
        Expect<R::Double, &CLBar::HIGH>(17, S::Row),
        Expect<R::Double, &CLBar::CLOSE>(1699, S::Row),
        Expect<R::Double, &CLBar::VOLUME>(48, S::Row),
        Expect<R::Int32, &CLBar::PERIOD>(44, S::Row),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

} // namespace trading_expectations

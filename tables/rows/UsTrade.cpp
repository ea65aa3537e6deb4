/*
 * Defines how a CLUsTrade row is filled from either of two encodings, characters or binary values.
 * Each encoding has its own tree, whose entries join a field code to a parse rule, a target member
 * and a stamp rule. Both trees cover the same trade fields and write the same members, so code
 * that reads a row need not know which encoding it came from. A field added, retyped or removed
 * therefore has to be handled in both. The binary tree also takes the row state and revision
 * entries, which the text tree does not have.
 */
#include "tables/rows/UsTrade.h"

#include "core/Cp1251.h"
#include "core/ProtocolValues.h"
#include "core/iface/MicexCodes.h"
#include "tables/RowFactory.h"

#include <algorithm>
#include <cstring>

VL_DEFINE_ROW_CLASS(CLUsTrade)

namespace FC = FieldCode;
using R = ParseRule;
using S = StampRule;

namespace {

// A time of day as text: "000000" and six blanks mean no time (0); any
// other value is today at that HHMMSS.
template <TimeValue CLUsTrade::*M>
bool TimeTextRule(CItem& row, const FieldInput& in)
{
    // The text ends at the first NUL or at the field's width. Without this cut, "000000" in an
    // eight-byte field would carry two NULs along and miss the comparison below.
    const qsizetype n = qsizetype(std::find(in.value, in.value + in.width, '\0') - in.value);
    // This wraps the input buffer without copying it, so the array must not outlive the call. It
    // serves just for the two comparisons.
    const QByteArray text = QByteArray::fromRawData(in.value, n);
    TimeValue value = 0;
    // The match is exact: six zeros or six blanks leave value at 0, while three blanks or an empty
    // text still go to TimeTextOrNone. With "093000" in an eight-byte field, n is 6 and those six
    // characters are converted. Midnight written as "000000" cannot be told from no time.
    if (text != "000000" && text != "      ")
        value = TimeTextOrNone(in.value, int(n), in.fieldCode);
    // The member is a template argument, so each use becomes a plain function that DecodeCustom
    // can take by address. The cast is unchecked, so the row must be a CLUsTrade. The old value is
    // compared before it is overwritten, because the result tells the caller whether the row
    // changed.
    TimeValue& member = static_cast<CLUsTrade&>(row).*M;
    const bool changed = value != member;
    member = value;
    return changed;
}

// A signed 32-bit value widened into a 64-bit member, whatever the field's
// width (a narrower field reads its missing bytes as zero).
template <int64_t CLUsTrade::*M>
bool Int32Widened(CItem& row, const FieldInput& in)
{
    unsigned char bytes[4] = {};
    std::memcpy(bytes, in.value, size_t(std::clamp(in.width, 0, 4)));
    const int64_t value = int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16
                                  | uint32_t(bytes[3]) << 24);
    int64_t& member = static_cast<CLUsTrade&>(row).*M;
    const bool changed = value != member;
    member = value;
    return changed;
}

} // namespace

// The rules here read characters and must leave in each member the same kind of value that
// BinaryTree leaves there. Fields read as DecimalText here, such as PRICE, REPORATE and the
// discounts, are Int32 in the binary tree, and those read as Int64Text are Int64. QUANTITY,
// BALANCE and EXPECTEDQUANTITY use WideIntegerText. SETTLETIME goes through TimeTextRule for its
// two "no time" spellings, while CLEARINGTIME and CONFIRMTIME use the general TimeText rule.
const DecodeTree& CLUsTrade::TextTree()
{
    // The tree is built on the first call and then shared by later ones; C++ makes that first
    // construction happen once even when threads race for it. Entries here are stamped either None
    // or AlwaysField, never Row or Field, which belong to the binary tree. When adding an entry,
    // choose the stamp from this pair.
    static const DecodeTree tree{
        DecodeField<R::Int64Text, &CLUsTrade::TRADENO>(FC::TRADENO, S::None),
        DecodeField<R::Text, &CLUsTrade::SECBOARD>(FC::SECBOARD, S::None),
        DecodeField<R::Text, &CLUsTrade::SECCODE>(FC::SECCODE, S::None),
        DecodeField<R::Text, &CLUsTrade::BUYSELL>(FC::BUYSELL, S::None),
        DecodeField<R::DecimalText, &CLUsTrade::PRICE>(FC::PRICE, S::AlwaysField),
        DecodeField<R::WideIntegerText, &CLUsTrade::QUANTITY>(FC::QUANTITY, S::AlwaysField),
        DecodeField<R::Int64Text, &CLUsTrade::VALUE>(FC::VALUE, S::AlwaysField),
        DecodeField<R::Text, &CLUsTrade::FIRMID>(FC::FIRMID, S::None),
        DecodeField<R::Text, &CLUsTrade::TRDACCID>(FC::TRDACCID, S::None),
        DecodeField<R::Text, &CLUsTrade::STATUS>(FC::STATUS, S::AlwaysField),
        DecodeField<R::Int64Text, &CLUsTrade::ACCRUEDINT>(FC::ACCRUEDINT, S::AlwaysField),
        DecodeField<R::Text, &CLUsTrade::BROKERREF>(FC::BROKERREF, S::None),
        DecodeField<R::WideIntegerText, &CLUsTrade::BALANCE>(FC::BALANCE, S::AlwaysField),
        DecodeField<R::Text, &CLUsTrade::TYPE>(FC::TYPE, S::None),
        DecodeField<R::Int64Text, &CLUsTrade::ORDERNO>(FC::ORDERNO, S::None),
        DecodeField<R::Text, &CLUsTrade::SETTLECODE>(FC::SETTLECODE, S::None),
        DecodeField<R::DateText, &CLUsTrade::TRADEDATE>(FC::TRADEDATE, S::None),
        DecodeField<R::DateText, &CLUsTrade::SETTLEDATE>(FC::SETTLEDATE, S::None),
        DecodeField<R::Text, &CLUsTrade::CPFIRMID>(FC::CPFIRMID, S::None),
        DecodeField<R::Text, &CLUsTrade::CPTRDACCID>(FC::CPTRDACCID, S::None),
        DecodeField<R::Int64Text, &CLUsTrade::REPORTNO>(FC::REPORTNO, S::AlwaysField),
        DecodeField<R::Int64Text, &CLUsTrade::CPREPORTNO>(FC::CPREPORTNO, S::AlwaysField),
        DecodeField<R::Int64Text, &CLUsTrade::REPOTRADENO>(FC::REPOTRADENO, S::None),
        DecodeField<R::DecimalText, &CLUsTrade::PRICE1>(FC::PRICE1, S::AlwaysField),
        DecodeField<R::DecimalText, &CLUsTrade::REPORATE>(FC::REPORATE, S::AlwaysField),
        DecodeField<R::DecimalText, &CLUsTrade::PRICE2>(FC::PRICE2, S::AlwaysField),
        DecodeField<R::Int64Text, &CLUsTrade::COMMISSION>(FC::COMMISSION, S::AlwaysField),
        DecodeCustom(FC::SETTLETIME, &TimeTextRule<&CLUsTrade::SETTLETIME>, S::AlwaysField),
        DecodeField<R::Int64Text, &CLUsTrade::AMOUNT>(FC::AMOUNT, S::AlwaysField),
        DecodeField<R::Int64Text, &CLUsTrade::REPOVALUE>(FC::REPOVALUE, S::AlwaysField),
        DecodeField<R::IntegerText, &CLUsTrade::REPOTERM>(FC::REPOTERM, S::AlwaysField),
        DecodeField<R::Int64Text, &CLUsTrade::REPO2VALUE>(FC::REPO2VALUE, S::AlwaysField),
        DecodeField<R::Int64Text, &CLUsTrade::RETURNVALUE>(FC::RETURNVALUE, S::AlwaysField),
        DecodeField<R::DecimalText, &CLUsTrade::DISCOUNT>(FC::DISCOUNT, S::AlwaysField),
        DecodeField<R::DecimalText, &CLUsTrade::LOWERDISCOUNT>(FC::LOWERDISCOUNT, S::AlwaysField),
        DecodeField<R::DecimalText, &CLUsTrade::UPPERDISCOUNT>(FC::UPPERDISCOUNT, S::AlwaysField),
        DecodeField<R::Text, &CLUsTrade::BLOCKSECURITIES>(FC::BLOCKSECURITIES, S::AlwaysField),
        DecodeField<R::Text, &CLUsTrade::URGENCYFLAG>(FC::URGENCYFLAG, S::AlwaysField),
        DecodeField<R::Text, &CLUsTrade::OPERATIONTYPE>(FC::OPERATIONTYPE, S::None),
        DecodeField<R::DecimalText, &CLUsTrade::EXPECTEDDISCOUNT>(FC::EXPECTEDDISCOUNT, S::AlwaysField),
        DecodeField<R::WideIntegerText, &CLUsTrade::EXPECTEDQUANTITY>(FC::EXPECTEDQUANTITY, S::AlwaysField),
        DecodeField<R::Int64Text, &CLUsTrade::EXPECTEDREPOVALUE>(FC::EXPECTEDREPOVALUE, S::AlwaysField),
        DecodeField<R::Int64Text, &CLUsTrade::EXPECTEDREPO2VALUE>(FC::EXPECTEDREPO2VALUE, S::AlwaysField),
        DecodeField<R::Int64Text, &CLUsTrade::EXPECTEDRETURNVALUE>(FC::EXPECTEDRETURNVALUE, S::AlwaysField),
        DecodeField<R::Text, &CLUsTrade::CLIENTCODE>(FC::CLIENTCODE, S::None),
        DecodeField<R::Text, &CLUsTrade::NEXTDAYSETTLE>(FC::NEXTDAYSETTLE, S::AlwaysField),
        DecodeField<R::DateText, &CLUsTrade::REPOTRADEDATE>(FC::REPOTRADEDATE, S::AlwaysField),
        DecodeField<R::Text, &CLUsTrade::EXTREF>(FC::EXTREF, S::None),
        DecodeField<R::Text, &CLUsTrade::SETTLED>(FC::SETTLED, S::AlwaysField),
        DecodeField<R::Text, &CLUsTrade::CLEARINGTYPE>(FC::CLEARINGTYPE, S::AlwaysField),
        DecodeField<R::TimeText, &CLUsTrade::CLEARINGTIME>(FC::CLEARINGTIME, S::AlwaysField),
        DecodeField<R::Int64Text, &CLUsTrade::REPORTCOMMISSION>(FC::REPORTCOMMISSION, S::AlwaysField),
        DecodeField<R::Int64Text, &CLUsTrade::COUPONPAYMENT>(FC::COUPONPAYMENT, S::AlwaysField),
        DecodeField<R::DateText, &CLUsTrade::COUPONPAYMENTDATE>(FC::COUPONPAYMENTDATE, S::AlwaysField),
        DecodeField<R::Int64Text, &CLUsTrade::PRINCIPALPAYMENT>(FC::PRINCIPALPAYMENT, S::AlwaysField),
        DecodeField<R::DateText, &CLUsTrade::PRINCIPALPAYMENTDATE>(FC::PRINCIPALPAYMENTDATE, S::AlwaysField),
        DecodeField<R::Text, &CLUsTrade::CONFIRMED>(FC::CONFIRMED, S::AlwaysField),
        DecodeField<R::Text, &CLUsTrade::CPCONFIRMED>(FC::CPCONFIRMED, S::AlwaysField),
        DecodeField<R::Int64Text, &CLUsTrade::CONFIRMREPORT>(FC::CONFIRMREPORT, S::AlwaysField),
        DecodeField<R::TimeText, &CLUsTrade::CONFIRMTIME>(FC::CONFIRMTIME, S::AlwaysField),
        DecodeField<R::Text, &CLUsTrade::BANKACCID>(FC::BANKACCID, S::None),
        DecodeField<R::Int64Text, &CLUsTrade::PRECISEBALANCE>(FC::PRECISEBALANCE, S::AlwaysField),
    };
    return tree;
}

// The rules here read binary values, so dates and times, SETTLETIME included, go through
// IntegerByType and need no custom text rule. QUANTITY and BALANCE use IntegerByWidth, which goes
// by the size of the field, whereas EXPECTEDQUANTITY has a rule that widens a 32-bit value.
// Swapping these rules would change how many bytes are taken from the field. Plain text fields use
// the same Text rule as in TextTree.
const DecodeTree& CLUsTrade::BinaryTree()
{
    // The stamps follow those of TextTree: a field stamped None there is stamped Row here, and one
    // stamped AlwaysField there is stamped Field here. For example, SECCODE is None and Row, while
    // PRICE is AlwaysField and Field. TRADEDATE and SETTLEDATE depart from this, being None in the
    // text tree but Field here, so the stamps of one tree cannot be derived blindly from the
    // other.
    static const DecodeTree tree{
        DecodeField<R::Int64, &CLUsTrade::TRADENO>(FC::TRADENO, S::Row),
        DecodeField<R::Text, &CLUsTrade::SECBOARD>(FC::SECBOARD, S::Row),
        DecodeField<R::Text, &CLUsTrade::SECCODE>(FC::SECCODE, S::Row),
        DecodeField<R::Text, &CLUsTrade::BUYSELL>(FC::BUYSELL, S::Row),
        DecodeField<R::Int32, &CLUsTrade::PRICE>(FC::PRICE, S::Field),
        DecodeField<R::IntegerByWidth, &CLUsTrade::QUANTITY>(FC::QUANTITY, S::Field),
        DecodeField<R::Int64, &CLUsTrade::VALUE>(FC::VALUE, S::Field),
        DecodeField<R::Text, &CLUsTrade::FIRMID>(FC::FIRMID, S::Row),
        DecodeField<R::Text, &CLUsTrade::TRDACCID>(FC::TRDACCID, S::Row),
        DecodeField<R::Text, &CLUsTrade::STATUS>(FC::STATUS, S::Field),
        DecodeField<R::Int64, &CLUsTrade::ACCRUEDINT>(FC::ACCRUEDINT, S::Field),
        DecodeField<R::Text, &CLUsTrade::BROKERREF>(FC::BROKERREF, S::Row),
        DecodeField<R::IntegerByWidth, &CLUsTrade::BALANCE>(FC::BALANCE, S::Field),
        DecodeField<R::Text, &CLUsTrade::TYPE>(FC::TYPE, S::Row),
        DecodeField<R::Int64, &CLUsTrade::ORDERNO>(FC::ORDERNO, S::Row),
        DecodeField<R::Text, &CLUsTrade::SETTLECODE>(FC::SETTLECODE, S::Row),
        DecodeField<R::IntegerByType, &CLUsTrade::TRADEDATE>(FC::TRADEDATE, S::Field),
        DecodeField<R::IntegerByType, &CLUsTrade::SETTLEDATE>(FC::SETTLEDATE, S::Field),
        DecodeField<R::Text, &CLUsTrade::CPFIRMID>(FC::CPFIRMID, S::Row),
        DecodeField<R::Text, &CLUsTrade::CPTRDACCID>(FC::CPTRDACCID, S::Row),
        DecodeField<R::Int64, &CLUsTrade::REPORTNO>(FC::REPORTNO, S::Field),
        DecodeField<R::Int64, &CLUsTrade::CPREPORTNO>(FC::CPREPORTNO, S::Field),
        DecodeField<R::Int64, &CLUsTrade::REPOTRADENO>(FC::REPOTRADENO, S::Row),
        DecodeField<R::Int32, &CLUsTrade::PRICE1>(FC::PRICE1, S::Field),
        DecodeField<R::Int32, &CLUsTrade::REPORATE>(FC::REPORATE, S::Field),
        DecodeField<R::Int32, &CLUsTrade::PRICE2>(FC::PRICE2, S::Field),
        DecodeField<R::Int64, &CLUsTrade::COMMISSION>(FC::COMMISSION, S::Field),
        DecodeField<R::IntegerByType, &CLUsTrade::SETTLETIME>(FC::SETTLETIME, S::Field),
        DecodeField<R::Int64, &CLUsTrade::AMOUNT>(FC::AMOUNT, S::Field),
        DecodeField<R::Int64, &CLUsTrade::REPOVALUE>(FC::REPOVALUE, S::Field),
        DecodeField<R::Int32, &CLUsTrade::REPOTERM>(FC::REPOTERM, S::Field),
        DecodeField<R::Int64, &CLUsTrade::REPO2VALUE>(FC::REPO2VALUE, S::Field),
        DecodeField<R::Int64, &CLUsTrade::RETURNVALUE>(FC::RETURNVALUE, S::Field),
        DecodeField<R::Int32, &CLUsTrade::DISCOUNT>(FC::DISCOUNT, S::Field),
        DecodeField<R::Int32, &CLUsTrade::LOWERDISCOUNT>(FC::LOWERDISCOUNT, S::Field),
        DecodeField<R::Int32, &CLUsTrade::UPPERDISCOUNT>(FC::UPPERDISCOUNT, S::Field),
        DecodeField<R::Text, &CLUsTrade::BLOCKSECURITIES>(FC::BLOCKSECURITIES, S::Field),
        DecodeField<R::Text, &CLUsTrade::URGENCYFLAG>(FC::URGENCYFLAG, S::Field),
        DecodeField<R::Text, &CLUsTrade::OPERATIONTYPE>(FC::OPERATIONTYPE, S::Row),
        DecodeField<R::Int32, &CLUsTrade::EXPECTEDDISCOUNT>(FC::EXPECTEDDISCOUNT, S::Field),
        DecodeInt32Widened<&CLUsTrade::EXPECTEDQUANTITY>(FC::EXPECTEDQUANTITY, S::Field),
        DecodeField<R::Int64, &CLUsTrade::EXPECTEDREPOVALUE>(FC::EXPECTEDREPOVALUE, S::Field),
        DecodeField<R::Int64, &CLUsTrade::EXPECTEDREPO2VALUE>(FC::EXPECTEDREPO2VALUE, S::Field),
        DecodeField<R::Int64, &CLUsTrade::EXPECTEDRETURNVALUE>(FC::EXPECTEDRETURNVALUE, S::Field),
        DecodeField<R::Text, &CLUsTrade::CLIENTCODE>(FC::CLIENTCODE, S::Row),
        DecodeField<R::Text, &CLUsTrade::NEXTDAYSETTLE>(FC::NEXTDAYSETTLE, S::Field),
        DecodeField<R::IntegerByType, &CLUsTrade::REPOTRADEDATE>(FC::REPOTRADEDATE, S::Field),
        DecodeField<R::Text, &CLUsTrade::EXTREF>(FC::EXTREF, S::Row),
        DecodeField<R::Text, &CLUsTrade::SETTLED>(FC::SETTLED, S::Field),
        DecodeField<R::Text, &CLUsTrade::CLEARINGTYPE>(FC::CLEARINGTYPE, S::Field),
        DecodeField<R::IntegerByType, &CLUsTrade::CLEARINGTIME>(FC::CLEARINGTIME, S::Field),
        DecodeField<R::Int64, &CLUsTrade::REPORTCOMMISSION>(FC::REPORTCOMMISSION, S::Field),
        DecodeField<R::Int64, &CLUsTrade::COUPONPAYMENT>(FC::COUPONPAYMENT, S::Field),
        DecodeField<R::IntegerByType, &CLUsTrade::COUPONPAYMENTDATE>(FC::COUPONPAYMENTDATE, S::Field),
        DecodeField<R::Int64, &CLUsTrade::PRINCIPALPAYMENT>(FC::PRINCIPALPAYMENT, S::Field),
        DecodeField<R::IntegerByType, &CLUsTrade::PRINCIPALPAYMENTDATE>(FC::PRINCIPALPAYMENTDATE, S::Field),
        DecodeField<R::Text, &CLUsTrade::CONFIRMED>(FC::CONFIRMED, S::Field),
        DecodeField<R::Text, &CLUsTrade::CPCONFIRMED>(FC::CPCONFIRMED, S::Field),
        DecodeField<R::Int64, &CLUsTrade::CONFIRMREPORT>(FC::CONFIRMREPORT, S::Field),
        DecodeField<R::IntegerByType, &CLUsTrade::CONFIRMTIME>(FC::CONFIRMTIME, S::Field),
        DecodeField<R::Text, &CLUsTrade::BANKACCID>(FC::BANKACCID, S::Row),
        DecodeField<R::Int64, &CLUsTrade::PRECISEBALANCE>(FC::PRECISEBALANCE, S::Field),
        DecodeRowState(),
        DecodeRevId(),
        DecodeRevId2(),
    };
    // The last three entries, for the row state and the two revision ids, name no CLUsTrade
    // member, unlike the field entries before them. They have no counterpart in TextTree, so a row
    // decoded from text gets none of these values through its tree.
    return tree;
}

/*
 * Decodes the fields of market trades and own trades, each from text or from binary, and works out
 * what a trade is worth. Each tree pairs a field code with the rule that fills a member of the
 * row; entries named through trade_details write into the detail group, which comes into being
 * when one of them is written. Custom rules stand where one field feeds several members or the row
 * state. GetValue reads what the trees stored and, when no positive VALUE came, falls back on
 * facts from the linked security.
 */
#include "tables/rows/Trade.h"

#include "core/ProtocolValues.h"
#include "core/iface/MicexCodes.h"
#include "platform/SystemTime.h"
#include "tables/RowFactory.h"
#include "tables/rows/FieldRules.h"
#include "tables/rows/Security.h"

#include <cmath>
#include <limits>

VL_DEFINE_ROW_CLASS(CLBaseTrade)
VL_DEFINE_ROW_CLASS(CLTrade)

namespace FC = FieldCode;
using S = StampRule;
using R = ParseRule;
using namespace field_rules;

namespace {

// TRADENO in text mode; the real trade number follows it and SYSTIME notes
// when this machine decoded it.
bool TradeNumberText(CItem& row, const FieldInput& in)
{
    // Both text trees use this rule and their rows are CLBaseTrade or derive from it, so the cast
    // holds.
    CLBaseTrade& t = static_cast<CLBaseTrade&>(row);
    const bool changed = Store<int64_t>(t.TRADENO, ParseFixedInt64Value(in.value, 0, in.width));
    // Details() makes the group when it is missing, so each text-mode row that receives TRADENO
    // carries one.
    TradeDetails& details = t.Details();
    details.REALTRADENO = t.TRADENO;
    // The time is written even when the same number arrives again. The result still speaks of
    // TRADENO alone, so a new time by itself does not count as a change.
    details.SYSTIME = GetSystemFileTime();
    return changed;
}

// BUYSELL of ALL_TRADES in text mode: "B" sets the buy bit 0x40 and "S" the
// sell bit 0x80 of the row state; nothing clears them.
bool BuySellWithSide(CItem& row, const FieldInput& in)
{
    // Stands in the text tree of ALL_TRADES alone. The text tree of TRADES reads BUYSELL as plain
    // text and leaves the state bits as they are, and the binary tree of ALL_TRADES has a
    // DecodeRowState entry instead. The text must be exactly one of the two letters; an empty or
    // other value is stored but sets no bit.
    CLBaseTrade& t = static_cast<CLBaseTrade&>(row);
    const bool changed = Store(t.BUYSELL, InputText(in));
    if (t.BUYSELL == QLatin1String("B"))
        t.m_nState |= 0x40;
    else if (t.BUYSELL == QLatin1String("S"))
        t.m_nState |= 0x80;
    // Tells whether the text changed; setting a bit is not reported separately.
    return changed;
}

// Lets one commission rule serve both trees of CLTrade: text mode parses digits over the field's
// width, binary mode loads a little-endian number from the same bytes.
int32_t CommissionValue(const FieldInput& in)
{
    return in.textMode ? ParseFixedInt(in.value, 0, in.width) : LoadLittleEndian<int32_t>(in.value, in.width);
}

// Keeps COMMISSION and CommissionCopy equal. The copy is written without a comparison, and the
// result comes from COMMISSION, so a field that repeats the old value reports no change. A tree
// entry that filled COMMISSION directly would leave the copy behind.
bool Commission(CItem& row, const FieldInput& in)
{
    CLTrade& t = static_cast<CLTrade&>(row);
    const int32_t v = CommissionValue(in);
    t.CommissionCopy = v;
    return Store(t.COMMISSION, v);
}

// Brings a 128-bit product back to 64 bits by clamping at either end. The product itself cannot
// overflow: a 64-bit quantity times two 32-bit factors needs at most 125 bits and a sign. For
// example, quantity 10,000,000,000 with lot 1,000 and price 1,000,000 gives 10^19, which is above
// the limit of about 9.22 * 10^18 and so becomes 9223372036854775807.
int64_t Saturated(__int128 v)
{
    if (v > std::numeric_limits<int64_t>::max())
        return std::numeric_limits<int64_t>::max();
    if (v < std::numeric_limits<int64_t>::min())
        return std::numeric_limits<int64_t>::min();
    return int64_t(v);
}

} // namespace

// Gathers the security's facts and leaves the arithmetic to the other overload, so a caller with
// facts of its own gets the same result. SecurityRow is not owned and must still be alive when
// this runs.
int64_t CLBaseTrade::GetValue() const
{
    // Passing null is enough in both cases: a positive VALUE is returned before the facts are
    // looked at, and without a security the answer is 0.
    if (VALUE > 0 || !SecurityRow)
        return GetValue(nullptr);
    const CLSecurity& s = *SecurityRow;
    TradeSecurityFacts facts;
    facts.lotSize = s.LOTSIZE;
    facts.lotDivider = s.LOTDIVIDER;
    facts.marketKind = s.MarketKind;
    facts.type = s.TYPE;
    facts.faceValue = s.FACEVALUE;
    facts.faceValueFactor = s.AuxFactor1;  // the face-value multiplier
    return GetValue(&facts);
}

// The order of the checks matters: a positive VALUE wins even without a security, and the pointer
// is read after the null check. A VALUE of zero or below counts as not sent.
int64_t CLBaseTrade::GetValue(const TradeSecurityFacts* security) const
{
    if (VALUE > 0)
        return VALUE;
    if (!security)
        return 0;
    // Market kinds 4 and 5 ignore the lot size. With QUANTITY 3 and lotSize 10 they multiply by 3,
    // other kinds by 30.
    const int32_t lot = security->marketKind == 4 || security->marketKind == 5 ? 1 : security->lotSize;
    if (security->type == QLatin1String("O") || security->type == QLatin1String("B")) {
        // A security without a lot divider has no value rather than a
        // division by zero.
        if (security->lotDivider == 0)
            return 0;
        // Starting from double(QUANTITY) keeps the whole product in floating point, so no integer
        // step can overflow. Adding 0.5 before the cut to an integer rounds a positive value to
        // the nearest one. For example, QUANTITY 1, lot 1, PRICE 9955, face value 10, factor 1 and
        // divider 1 give 99550 / 100 + 0.5 = 996.0, so the result is 996; without the 0.5 it would
        // be 995.
        const double v = double(QUANTITY) * lot * PRICE * security->faceValue * security->faceValueFactor
                         / security->lotDivider / 100 + 0.5;
        // An infinite or undefined result has no integer counterpart, so it is turned into 0
        // before the conversion.
        return std::isfinite(v) ? TruncateToInt64(v) : 0;
    }
    // Beyond 64 bits the value saturates instead of wrapping around.
    return Saturated(__int128(QUANTITY) * lot * PRICE);
}

// PRICE and REPORATE carry S::Row here, while the text tree of TRADES gives S::None to both.
// STARTDISCOUNT also differs: it is read as a whole number here and as a decimal there. Copying an
// entry from one tree to the other can therefore change how a row behaves.
const DecodeTree& CLBaseTrade::TextTree()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. C++ guarantees that simultaneous first calls build it once.
    static const DecodeTree tree{
        DecodeCustom(FC::TRADENO, &TradeNumberText, S::None),
        DecodeField<R::TimeText, &CLBaseTrade::TRADETIME>(FC::TRADETIME, S::None),
        DecodeCustom(FC::BUYSELL, &BuySellWithSide, S::None),
        DecodeText<&CLBaseTrade::SECBOARD>(FC::SECBOARD, S::None),
        DecodeText<&CLBaseTrade::SECCODE>(FC::SECCODE, S::None),
        DecodeField<R::DecimalText, &CLBaseTrade::PRICE>(FC::PRICE, S::Row),
        DecodeField<R::WideIntegerText, &CLBaseTrade::QUANTITY>(FC::QUANTITY, S::None),
        DecodeField<R::Int64Text, &CLBaseTrade::VALUE>(FC::VALUE, S::None),
        DecodeField<R::IntegerText, trade_details::YIELD>(FC::YIELD, S::None),
        DecodeField<R::Int64Text, trade_details::ACCRUEDINT>(FC::ACCRUEDINT, S::None),
        DecodeField<R::Byte, &CLBaseTrade::PERIOD>(FC::PERIOD, S::None),
        DecodeField<R::IntegerText, trade_details::TRADINGSESSION>(FC::TRADINGSESSION, S::None),
        DecodeField<R::IntegerText, &CLBaseTrade::MICROSECONDS>(FC::MICROSECONDS, S::None),
        DecodeField<R::IntegerText, &CLBaseTrade::SECID>(FC::SECID, S::None),
        DecodeField<R::DecimalText, trade_details::REPORATE>(FC::REPORATE, S::Row),
        DecodeField<R::Int64Text, trade_details::REPOVALUE>(FC::REPOVALUE, S::None),
        DecodeField<R::Int64Text, trade_details::REPO2VALUE>(FC::REPO2VALUE, S::None),
        DecodeField<R::IntegerText, trade_details::REPOTERM>(FC::REPOTERM, S::None),
        DecodeField<R::IntegerText, trade_details::STARTDISCOUNT>(FC::STARTDISCOUNT, S::None),
        DecodeText<&CLBaseTrade::SETTLECODE>(FC::SETTLECODE, S::None),
        DecodeField<R::DateText, trade_details::SETTLEDATE>(FC::SETTLEDATE, S::None),
        DecodeField<R::Byte, &CLBaseTrade::TRADETYPE>(FC::TRADETYPE, S::None),
    };
    return tree;
}

// REALTRADENO and SYSTIME arrive as fields of their own here, where text mode derives them from
// TRADENO. Three codes fill QUANTITY: one takes the width from the field, the others read one and
// two unsigned bytes. TRADETIME and SETTLEDATE come as signed 32-bit numbers and are widened, so
// the bytes FF FF FF FF give -1.
const DecodeTree& CLBaseTrade::BinaryTree()
{
    static const DecodeTree tree{
        DecodeField<R::UnsignedIntegerByWidth, &CLBaseTrade::TRADENO>(FC::TRADENO, S::None),
        DecodeField<R::UnsignedIntegerByWidth, trade_details::REALTRADENO>(FC::REALTRADENO, S::None),
        DecodeInt64<trade_details::SYSTIME>(FC::SYSTIME, S::None),
        DecodeInt32Widened<&CLBaseTrade::TRADETIME>(FC::TRADETIME, S::None),
        DecodeText<&CLBaseTrade::BUYSELL>(FC::BUYSELL, S::None),
        DecodeText<&CLBaseTrade::SECBOARD>(FC::SECBOARD, S::None),
        DecodeText<&CLBaseTrade::SECCODE>(FC::SECCODE, S::None),
        DecodeInt32<&CLBaseTrade::PRICE>(FC::PRICE, S::None),
        DecodeField<R::UnsignedIntegerByWidth, &CLBaseTrade::QUANTITY>(FC::QUANTITY, S::None),
        DecodeCustom(FC::QUANTITY_1, &UnsignedByteWide<&CLBaseTrade::QUANTITY>, S::None),
        DecodeCustom(FC::QUANTITY_2, &UnsignedInt16Wide<&CLBaseTrade::QUANTITY>, S::None),
        DecodeInt64<&CLBaseTrade::VALUE>(FC::VALUE, S::None),
        DecodeInt32<trade_details::YIELD>(FC::YIELD, S::None),
        DecodeField<R::IntegerByWidth, trade_details::ACCRUEDINT>(FC::ACCRUEDINT, S::None),
        DecodeField<R::Byte, &CLBaseTrade::PERIOD>(FC::PERIOD, S::None),
        DecodeInt32<trade_details::TRADINGSESSION>(FC::TRADINGSESSION, S::Row),
        DecodeInt32<&CLBaseTrade::MICROSECONDS>(FC::MICROSECONDS, S::None),
        DecodeInt32<&CLBaseTrade::SECID>(FC::SECID, S::None),
        DecodeInt32<trade_details::REPORATE>(FC::REPORATE, S::None),
        DecodeInt64<trade_details::REPOVALUE>(FC::REPOVALUE, S::None),
        DecodeInt64<trade_details::REPO2VALUE>(FC::REPO2VALUE, S::None),
        DecodeInt32<trade_details::REPOTERM>(FC::REPOTERM, S::None),
        DecodeInt32<trade_details::STARTDISCOUNT>(FC::STARTDISCOUNT, S::None),
        DecodeText<&CLBaseTrade::SETTLECODE>(FC::SETTLECODE, S::None),
        DecodeInt32Widened<trade_details::SETTLEDATE>(FC::SETTLEDATE, S::None),
        DecodeField<R::Byte, &CLBaseTrade::TRADETYPE>(FC::TRADETYPE, S::None),
        DecodeRowState(),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

// Lists the fields shared with ALL_TRADES again instead of taking them from the base tree, so a
// new shared field has to be entered in both. BROKERREF and CLIENTCODE go through custom rules
// here, though the binary tree reads them as plain or trimmed text.
const DecodeTree& CLTrade::TextTree()
{
    static const DecodeTree tree{
        DecodeCustom(FC::TRADENO, &TradeNumberText, S::None),
        DecodeField<R::Int64Text, &CLTrade::ORDERNO>(FC::ORDERNO, S::None),
        DecodeField<R::TimeText, &CLBaseTrade::TRADETIME>(FC::TRADETIME, S::None),
        DecodeText<&CLBaseTrade::BUYSELL>(FC::BUYSELL, S::None),
        DecodeText<&CLBaseTrade::SECBOARD>(FC::SECBOARD, S::None),
        DecodeText<&CLBaseTrade::SECCODE>(FC::SECCODE, S::None),
        DecodeField<R::DecimalText, &CLBaseTrade::PRICE>(FC::PRICE, S::None),
        DecodeField<R::WideIntegerText, &CLBaseTrade::QUANTITY>(FC::QUANTITY, S::None),
        DecodeField<R::Int64Text, &CLBaseTrade::VALUE>(FC::VALUE, S::None),
        DecodeField<R::IntegerText, trade_details::YIELD>(FC::YIELD, S::None),
        DecodeField<R::Int64Text, trade_details::ACCRUEDINT>(FC::ACCRUEDINT, S::None),
        DecodeField<R::Byte, &CLBaseTrade::PERIOD>(FC::PERIOD, S::None),
        DecodeField<R::IntegerText, trade_details::TRADINGSESSION>(FC::TRADINGSESSION, S::None),
        DecodeField<R::IntegerText, &CLBaseTrade::MICROSECONDS>(FC::MICROSECONDS, S::None),
        DecodeField<R::IntegerText, &CLBaseTrade::SECID>(FC::SECID, S::None),
        DecodeField<R::DecimalText, trade_details::REPORATE>(FC::REPORATE, S::None),
        DecodeField<R::Int64Text, trade_details::REPOVALUE>(FC::REPOVALUE, S::None),
        DecodeField<R::Int64Text, trade_details::REPO2VALUE>(FC::REPO2VALUE, S::None),
        DecodeField<R::IntegerText, trade_details::REPOTERM>(FC::REPOTERM, S::None),
        DecodeField<R::DecimalText, trade_details::STARTDISCOUNT>(FC::STARTDISCOUNT, S::None),
        DecodeText<&CLBaseTrade::SETTLECODE>(FC::SETTLECODE, S::None),
        DecodeField<R::DateText, trade_details::SETTLEDATE>(FC::SETTLEDATE, S::None),
        DecodeField<R::Byte, &CLBaseTrade::TRADETYPE>(FC::TRADETYPE, S::None),
        DecodeField<R::DecimalText, trade_details::PRICE2>(FC::PRICE2, S::None),
        DecodeTrimmedText<trade_details::ISSUECODE>(FC::ISSUECODE, S::None),
        DecodeField<R::Byte, trade_details::TRADESTATUS>(FC::TRADESTATUS, S::None),
        DecodeCustom(FC::BROKERREF, &BrokerRefText<CLTrade>, S::None),
        DecodeText<&CLTrade::ACCOUNT>(FC::ACCOUNT, S::None),
        DecodeText<&CLTrade::USERID>(FC::USERID, S::None),
        DecodeText<&CLTrade::FIRMID>(FC::FIRMID, S::None),
        DecodeCustom(FC::CLIENTCODE, &ClientCodeText<CLTrade>, S::None),
        DecodeText<&CLTrade::EXTREF>(FC::EXTREF, S::None),
        DecodeCustom(FC::COMMISSION, &Commission, S::None),
        DecodeField<R::IntegerText, &CLTrade::CLEARINGCENTERCOMM>(FC::CLEARINGCENTERCOMM, S::None),
        DecodeField<R::IntegerText, &CLTrade::EXCHANGECOMM>(FC::EXCHANGECOMM, S::None),
        DecodeField<R::IntegerText, &CLTrade::TRADINGSYSTEMCOMM>(FC::TRADINGSYSTEMCOMM, S::None),
        DecodeField<R::Byte, &CLTrade::MAKERFLAG>(FC::MAKERFLAG, S::None),
    };
    return tree;
}

// CLIENTCODE is filled from the BROKERID code, unlike in text mode. The three parts of the
// commission and TRADINGSESSION carry S::Row, the total COMMISSION does not. This tree has REVID
// and REVID2 entries but none for the row state, which the binary tree of ALL_TRADES does have.
const DecodeTree& CLTrade::BinaryTree()
{
    static const DecodeTree tree{
        DecodeField<R::UnsignedIntegerByWidth, &CLBaseTrade::TRADENO>(FC::TRADENO, S::None),
        DecodeField<R::UnsignedIntegerByWidth, trade_details::REALTRADENO>(FC::REALTRADENO, S::None),
        DecodeInt64<trade_details::SYSTIME>(FC::SYSTIME, S::None),
        DecodeField<R::UnsignedIntegerByWidth, &CLTrade::ORDERNO>(FC::ORDERNO, S::None),
        DecodeInt32Widened<&CLBaseTrade::TRADETIME>(FC::TRADETIME, S::None),
        DecodeText<&CLBaseTrade::BUYSELL>(FC::BUYSELL, S::None),
        DecodeText<&CLBaseTrade::SECBOARD>(FC::SECBOARD, S::None),
        DecodeText<&CLBaseTrade::SECCODE>(FC::SECCODE, S::None),
        DecodeInt32<&CLBaseTrade::PRICE>(FC::PRICE, S::None),
        DecodeField<R::UnsignedIntegerByWidth, &CLBaseTrade::QUANTITY>(FC::QUANTITY, S::None),
        DecodeCustom(FC::QUANTITY_1, &UnsignedByteWide<&CLBaseTrade::QUANTITY>, S::None),
        DecodeCustom(FC::QUANTITY_2, &UnsignedInt16Wide<&CLBaseTrade::QUANTITY>, S::None),
        DecodeInt64<&CLBaseTrade::VALUE>(FC::VALUE, S::None),
        DecodeInt32<trade_details::YIELD>(FC::YIELD, S::None),
        DecodeField<R::IntegerByWidth, trade_details::ACCRUEDINT>(FC::ACCRUEDINT, S::None),
        DecodeField<R::Byte, &CLBaseTrade::PERIOD>(FC::PERIOD, S::None),
        DecodeInt32<trade_details::TRADINGSESSION>(FC::TRADINGSESSION, S::Row),
        DecodeInt32<&CLBaseTrade::MICROSECONDS>(FC::MICROSECONDS, S::None),
        DecodeInt32<&CLBaseTrade::SECID>(FC::SECID, S::None),
        DecodeInt32<trade_details::REPORATE>(FC::REPORATE, S::None),
        DecodeInt64<trade_details::REPOVALUE>(FC::REPOVALUE, S::None),
        DecodeInt64<trade_details::REPO2VALUE>(FC::REPO2VALUE, S::None),
        DecodeInt32<trade_details::REPOTERM>(FC::REPOTERM, S::None),
        DecodeInt32<trade_details::STARTDISCOUNT>(FC::STARTDISCOUNT, S::None),
        DecodeText<&CLBaseTrade::SETTLECODE>(FC::SETTLECODE, S::None),
        DecodeInt32Widened<trade_details::SETTLEDATE>(FC::SETTLEDATE, S::None),
        DecodeField<R::Byte, &CLBaseTrade::TRADETYPE>(FC::TRADETYPE, S::None),
        DecodeInt32<trade_details::PRICE2>(FC::PRICE2, S::None),
        DecodeTrimmedText<trade_details::ISSUECODE>(FC::ISSUECODE, S::None),
        DecodeField<R::Byte, trade_details::TRADESTATUS>(FC::TRADESTATUS, S::None),
        DecodeTrimmedText<&CLTrade::BROKERREF>(FC::BROKERREF, S::None),
        DecodeText<&CLTrade::ACCOUNT>(FC::ACCOUNT, S::None),
        DecodeText<&CLTrade::USERID>(FC::USERID, S::None),
        DecodeText<&CLTrade::FIRMID>(FC::FIRMID, S::None),
        DecodeText<&CLTrade::CLIENTCODE>(FC::BROKERID, S::None),
        DecodeText<&CLTrade::EXTREF>(FC::EXTREF, S::None),
        DecodeCustom(FC::COMMISSION, &Commission, S::None),
        DecodeInt32<&CLTrade::CLEARINGCENTERCOMM>(FC::CLEARINGCENTERCOMM, S::Row),
        DecodeInt32<&CLTrade::EXCHANGECOMM>(FC::EXCHANGECOMM, S::Row),
        DecodeInt32<&CLTrade::TRADINGSYSTEMCOMM>(FC::TRADINGSYSTEMCOMM, S::Row),
        DecodeField<R::Byte, &CLTrade::MAKERFLAG>(FC::MAKERFLAG, S::None),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

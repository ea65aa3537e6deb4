/*
 * Decodes order and stop order rows, and sets what a new row of either kind starts with. Ordinary
 * orders have a text tree and a binary tree, while stop orders have one binary tree. Where a field
 * needs more than a plain store, a small function casts the row to CLOrder, works out the value
 * and returns whether the member changed. Some of these functions share members: STATUS is written
 * by two rules, and the update time rule reads it to decide whether to fill WITHDRAWTIME. The
 * order in which a row's fields are decoded therefore affects the result.
 */
#include "tables/rows/Order.h"

#include "core/iface/MicexCodes.h"
#include "platform/SystemTime.h"
#include "tables/RowFactory.h"
#include "tables/rows/FieldRules.h"


VL_DEFINE_ROW_CLASS(CLOrder)
VL_DEFINE_ROW_CLASS(CLStopOrder)

namespace FC = FieldCode;
using S = StampRule;
using R = ParseRule;
using namespace field_rules;

// Passes the ordinary order kind, 4, to the protected constructor, so the starting time is set in
// one place for both classes. OrderClass stays empty here.
CLOrder::CLOrder() : CLOrder(kKind) {}

// The kind is a parameter because CItem receives it at construction, and a derived row must give
// its own. The current time is only a starting value, for orders built locally; a decoded
// ORDERTIME replaces it.
CLOrder::CLOrder(uint8_t kind) : CItem(kind), ORDERTIME(CurrentUnixTime()) {}

// kKind here is CLStopOrder's own 107, which hides the 4 of the base class. The converting
// constructor that takes a CLOrder does not pass through here, so such a copy keeps the source's
// OrderClass as well as its kind.
CLStopOrder::CLStopOrder() : CLOrder(kKind)
{
    // Set in the body because OrderClass belongs to the base class and cannot appear in this
    // constructor's initializer list.
    OrderClass = QStringLiteral("S");
}

namespace {

// STATUS in text mode: the exchange's "T" shows as active.
bool StatusText(CItem& row, const FieldInput& in)
{
    // The cast has no run-time check. It holds because the rules in this namespace are entered
    // only in the trees of CLOrder and CLStopOrder, and they must not be used for rows of another
    // type.
    CLOrder& o = static_cast<CLOrder&>(row);
    QString status = InputText(in);
    // Done before the store, so a "T" that follows an "O" brings the same text again and not a new
    // status. Other codes pass through as they came. The binary trees have no such step and store
    // "T" unchanged.
    if (status == QLatin1String("T"))
        status = QStringLiteral("O");
    return Store(o.STATUS, status);
}

// ACTION is not kept: it sets the status ("+" active, "-" withdrawn, "D"
// "M", anything else "?"), compared as the whole text.
bool ActionRule(CItem& row, const FieldInput& in)
{
    CLOrder& o = static_cast<CLOrder&>(row);
    // An empty text matches none of the three codes and so gives "?", not the status the order had
    // before.
    const QString action = InputText(in);
    QString status;
    if (action == QLatin1String("+"))
        status = QStringLiteral("O");
    else if (action == QLatin1String("-"))
        status = QStringLiteral("W");
    else if (action == QLatin1String("D"))
        status = QStringLiteral("M");
    else
        status = QStringLiteral("?");
    // This is the same member the STATUS field fills. When a row brings both fields, the one
    // decoded later decides: STATUS "W" followed by ACTION "+" ends as "O".
    return Store(o.STATUS, status);
}

bool WithdrawTimeText(CItem& row, const FieldInput& in)
{
    // UpdateTimeText can write this member too, so for a withdrawn order that brings both times
    // the field decoded later wins.
    return Store<int64_t>(static_cast<CLOrder&>(row).WITHDRAWTIME, TimeOfDayText(InputText(in), in.fieldCode));
}

// UPDATETIME; a withdrawn order (STATUS already decoded as "W") also takes
// it as its withdrawal time.
bool UpdateTimeText(CItem& row, const FieldInput& in)
{
    CLOrder& o = static_cast<CLOrder&>(row);
    bool changed = Store<int64_t>(o.UPDATETIME, TimeOfDayText(InputText(in), in.fieldCode));
    // Looks at the status as it stands at this moment. If "W" is decoded after UPDATETIME, the
    // withdrawal time is not taken from this update. The store comes before "|| changed" on
    // purpose: when UPDATETIME goes from 0 to 100, changed is already true, and with the operands
    // swapped the short circuit would skip writing 100 to WITHDRAWTIME.
    if (o.STATUS == QLatin1String("W"))
        changed = Store<int64_t>(o.WITHDRAWTIME, o.UPDATETIME) || changed;
    return changed;
}

} // namespace

// Uses two stamps only: None for members such as the order number, parties and security, and
// AlwaysField for prices, amounts, times, status and nearly all the terms. It has no rules for a
// stop type, alert price or end time, nor for the row state and revision numbers, which only
// binary rows bring.
const DecodeTree& CLOrder::TextTree()
{
    // Entries named through order_terms write into the separate OrderTerms group, which the row
    // makes on the first such write. Naming a term as a direct CLOrder member would not work,
    // because there it is a read accessor. The four discounts have a rule for blank text, since 0
    // is a real discount and "no value" has its own number.
    static const DecodeTree tree{
        DecodeField<R::Int64Text, &CLOrder::ORDERNO>(FC::ORDERNO, S::None),
        DecodeField<R::TimeText, &CLOrder::ORDERTIME>(FC::ORDERTIME, S::AlwaysField),
        DecodeText<&CLOrder::MKTLIMIT>(FC::MKTLIMIT, S::None),
        DecodeText<&CLOrder::BUYSELL>(FC::BUYSELL, S::None),
        DecodeText<&CLOrder::SPLITFLAG>(FC::SPLITFLAG, S::None),
        DecodeText<&CLOrder::IMMCANCEL>(FC::IMMCANCEL, S::None),
        DecodeCustom(FC::BROKERREF, &BrokerRefText<CLOrder>, S::None),
        DecodeText<&CLOrder::ACCOUNT>(FC::ACCOUNT, S::None),
        DecodeText<&CLOrder::USERID>(FC::USERID, S::None),
        DecodeText<&CLOrder::FIRMID>(FC::FIRMID, S::None),
        DecodeText<&CLOrder::SECBOARD>(FC::SECBOARD, S::None),
        DecodeText<&CLOrder::SECCODE>(FC::SECCODE, S::None),
        DecodeCustom(FC::STATUS, &StatusText, S::AlwaysField),
        DecodeField<R::DecimalText, &CLOrder::PRICE>(FC::PRICE, S::AlwaysField),
        DecodeField<R::WideIntegerText, &CLOrder::QUANTITY>(FC::QUANTITY, S::AlwaysField),
        DecodeField<R::WideIntegerText, &CLOrder::BALANCE>(FC::BALANCE, S::AlwaysField),
        DecodeField<R::Int64Text, &CLOrder::VALUE>(FC::VALUE, S::AlwaysField),
        DecodeText<&CLOrder::ENTERTYPE>(FC::ENTERTYPE, S::None),
        DecodeField<R::IntegerText, order_terms::YIELD>(FC::YIELD, S::AlwaysField),
        DecodeField<R::Int64Text, order_terms::ACCRUEDINT>(FC::ACCRUEDINT, S::AlwaysField),
        DecodeText<&CLOrder::PERIOD>(FC::PERIOD, S::AlwaysField),
        DecodeField<R::IntegerText, &CLOrder::TRADINGSESSION>(FC::TRADINGSESSION, S::None),
        DecodeField<R::IntegerText, &CLOrder::MICROSECONDS>(FC::MICROSECONDS, S::AlwaysField),
        DecodeCustom(FC::UPDATETIME, &UpdateTimeText, S::AlwaysField),
        DecodeField<R::IntegerText, &CLOrder::UPDATE_MICROSECONDS>(FC::UPDATE_MICROSECONDS, S::AlwaysField),
        DecodeCustom(FC::WITHDRAWTIME, &WithdrawTimeText, S::AlwaysField),
        DecodeCustom(FC::CLIENTCODE, &ClientCodeText<CLOrder>, S::None),
        DecodeCustom(FC::ACTION, &ActionRule, S::AlwaysField),
        DecodeField<R::WideIntegerText, &CLOrder::HIDDEN>(FC::HIDDEN, S::AlwaysField),
        DecodeField<R::DecimalText, order_terms::REPORATE>(FC::REPORATE, S::AlwaysField),
        DecodeField<R::IntegerText, order_terms::REFUNDRATE>(FC::REFUNDRATE, S::AlwaysField),
        DecodeText<order_terms::REPOENTRY>(FC::REPOENTRY, S::AlwaysField),
        DecodeField<R::Int64Text, order_terms::REPOVALUE>(FC::REPOVALUE, S::AlwaysField),
        DecodeField<R::Int64Text, order_terms::REPO2VALUE>(FC::REPO2VALUE, S::AlwaysField),
        DecodeField<R::IntegerText, order_terms::REPOTERM>(FC::REPOTERM, S::AlwaysField),
        DecodeCustom(FC::STARTDISCOUNT, &BlankOrDecimalText<order_terms::STARTDISCOUNT>, S::AlwaysField),
        DecodeCustom(FC::LOWERDISCOUNT, &BlankOrDecimalText<order_terms::LOWERDISCOUNT>, S::AlwaysField),
        DecodeCustom(FC::UPPERDISCOUNT, &BlankOrDecimalText<order_terms::UPPERDISCOUNT>, S::AlwaysField),
        DecodeText<order_terms::BLOCKSECURITIES>(FC::BLOCKSECURITIES, S::AlwaysField),
        DecodeText<&CLOrder::CPFIRMID>(FC::CPFIRMID, S::None),
        DecodeText<&CLOrder::CPBROKERREF>(FC::CPBROKERREF, S::None),
        DecodeText<&CLOrder::MATCHREF>(FC::MATCHREF, S::None),
        DecodeText<&CLOrder::SETTLECODE>(FC::SETTLECODE, S::None),
        DecodeField<R::DecimalText, &CLOrder::PRICE2>(FC::PRICE2, S::AlwaysField),
        DecodeText<&CLOrder::EXTREF>(FC::EXTREF, S::None),
        DecodeText<order_terms::MARKETMAKER>(FC::MARKETMAKER, S::None),
        DecodeField<R::Int64Text, &CLOrder::FIRSTORDERNO>(FC::FIRSTORDERNO, S::None),
        DecodeField<R::Int64Text, order_terms::ORIGINREPOVALUE>(FC::ORIGINREPOVALUE, S::AlwaysField),
        DecodeField<R::WideIntegerText, order_terms::ORIGINQUANTITY>(FC::ORIGINQUANTITY, S::AlwaysField),
        DecodeCustom(FC::ORIGINDISCOUNT, &BlankOrDecimalText<order_terms::ORIGINDISCOUNT>, S::AlwaysField),
        DecodeTrimmedText<&CLOrder::ISSUECODE>(FC::ISSUECODE, S::None),
        DecodeField<R::IntegerText, &CLOrder::SECID>(FC::SECID, S::None),
    };
    return tree;
}

// Fields that both trees know keep the same division of stamps: None in text mode becomes Row
// here, and AlwaysField becomes Field. ACTION is the exception and stays AlwaysField. A field
// added to one tree should follow this pairing in the other. UPDATETIME is a plain store here, so
// a withdrawn order gets its WITHDRAWTIME only from that field.
const DecodeTree& CLOrder::BinaryTree()
{
    // ENDTIME and ORDERENDTIME fill one member, so if a row brings both, the later one stays. The
    // ENDTIME term is not touched by this tree, and ENDTIME() keeps returning 0 for an ordinary
    // order decoded here.
    static const DecodeTree tree{
        DecodeField<R::IntegerByWidth, &CLOrder::ORDERNO>(FC::ORDERNO, S::Row),
        DecodeField<R::IntegerByType, &CLOrder::ORDERTIME>(FC::ORDERTIME, S::Field),
        DecodeText<&CLOrder::MKTLIMIT>(FC::MKTLIMIT, S::Row),
        DecodeText<&CLOrder::BUYSELL>(FC::BUYSELL, S::Row),
        DecodeText<&CLOrder::SPLITFLAG>(FC::SPLITFLAG, S::Row),
        DecodeText<&CLOrder::IMMCANCEL>(FC::IMMCANCEL, S::Row),
        DecodeTrimmedText<&CLOrder::BROKERREF>(FC::BROKERREF, S::Row),
        DecodeText<&CLOrder::ACCOUNT>(FC::ACCOUNT, S::Row),
        DecodeText<&CLOrder::USERID>(FC::USERID, S::Row),
        DecodeText<&CLOrder::FIRMID>(FC::FIRMID, S::Row),
        DecodeText<&CLOrder::SECBOARD>(FC::SECBOARD, S::Row),
        DecodeText<&CLOrder::SECCODE>(FC::SECCODE, S::Row),
        DecodeText<&CLOrder::STATUS>(FC::STATUS, S::Field),
        DecodeInt32<&CLOrder::PRICE>(FC::PRICE, S::Field),
        DecodeCustom(FC::QUANTITY, &QuantityByWidth<&CLOrder::QUANTITY>, S::Field),
        DecodeCustom(FC::BALANCE, &QuantityByWidth<&CLOrder::BALANCE>, S::Field),
        DecodeInt64<&CLOrder::VALUE>(FC::VALUE, S::Field),
        DecodeText<&CLOrder::ENTERTYPE>(FC::ENTERTYPE, S::Row),
        DecodeInt32<order_terms::YIELD>(FC::YIELD, S::Field),
        DecodeField<R::IntegerByWidth, order_terms::ACCRUEDINT>(FC::ACCRUEDINT, S::Field),
        DecodeText<&CLOrder::PERIOD>(FC::PERIOD, S::Field),
        DecodeInt32<&CLOrder::TRADINGSESSION>(FC::TRADINGSESSION, S::Row),
        DecodeInt32<&CLOrder::MICROSECONDS>(FC::MICROSECONDS, S::Field),
        DecodeField<R::IntegerByType, &CLOrder::UPDATETIME>(FC::UPDATETIME, S::Field),
        DecodeInt32<&CLOrder::UPDATE_MICROSECONDS>(FC::UPDATE_MICROSECONDS, S::Field),
        DecodeField<R::IntegerByType, &CLOrder::WITHDRAWTIME>(FC::WITHDRAWTIME, S::Field),
        DecodeText<&CLOrder::CLIENTCODE>(FC::BROKERID, S::Row),
        DecodeCustom(FC::ACTION, &ActionRule, S::AlwaysField),
        DecodeCustom(FC::HIDDEN, &QuantityByWidth<&CLOrder::HIDDEN>, S::Field),
        DecodeInt32<order_terms::REPORATE>(FC::REPORATE, S::Field),
        DecodeInt32<order_terms::REFUNDRATE>(FC::REFUNDRATE, S::Field),
        DecodeText<order_terms::REPOENTRY>(FC::REPOENTRY, S::Field),
        DecodeInt64<order_terms::REPOVALUE>(FC::REPOVALUE, S::Field),
        DecodeInt64<order_terms::REPO2VALUE>(FC::REPO2VALUE, S::Field),
        DecodeInt32<order_terms::REPOTERM>(FC::REPOTERM, S::Field),
        DecodeInt32<order_terms::STARTDISCOUNT>(FC::STARTDISCOUNT, S::Field),
        DecodeInt32<order_terms::LOWERDISCOUNT>(FC::LOWERDISCOUNT, S::Field),
        DecodeInt32<order_terms::UPPERDISCOUNT>(FC::UPPERDISCOUNT, S::Field),
        DecodeText<order_terms::BLOCKSECURITIES>(FC::BLOCKSECURITIES, S::Field),
        DecodeText<&CLOrder::CPFIRMID>(FC::CPFIRMID, S::Row),
        DecodeText<&CLOrder::CPBROKERREF>(FC::CPBROKERREF, S::Row),
        DecodeText<&CLOrder::MATCHREF>(FC::MATCHREF, S::Row),
        DecodeText<&CLOrder::SETTLECODE>(FC::SETTLECODE, S::Row),
        DecodeInt32<&CLOrder::PRICE2>(FC::PRICE2, S::Field),
        DecodeText<&CLOrder::EXTREF>(FC::EXTREF, S::Row),
        DecodeText<order_terms::MARKETMAKER>(FC::MARKETMAKER, S::Row),
        DecodeField<R::IntegerByWidth, &CLOrder::FIRSTORDERNO>(FC::FIRSTORDERNO, S::Row),
        DecodeInt64<order_terms::ORIGINREPOVALUE>(FC::ORIGINREPOVALUE, S::Field),
        DecodeInt64<order_terms::ORIGINQUANTITY>(FC::ORIGINQUANTITY, S::Field),
        DecodeInt32<order_terms::ORIGINDISCOUNT>(FC::ORIGINDISCOUNT, S::Field),
        DecodeTrimmedText<&CLOrder::ISSUECODE>(FC::ISSUECODE, S::Row),
        DecodeInt32<&CLOrder::SECID>(FC::SECID, S::Row),
        DecodeText<order_terms::STOPTYPE>(FC::STOPTYPE, S::Field),
        DecodeInt32<order_terms::ALERTPRICE>(FC::ALERTPRICE, S::Field),
        DecodeField<R::IntegerByType, &CLOrder::ORDERENDTIME>(FC::ENDTIME, S::Field),
        DecodeField<R::IntegerByType, &CLOrder::ORDERENDTIME>(FC::ORDERENDTIME, S::Field),
        DecodeRowState(),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

// Names CLOrder's members because a stop order adds none of its own. Unlike the ordinary tree, it
// sends ENDTIME to the stop order's term and ORDERENDTIME to the order's member, so the two times
// stay apart. SECBOARD and SECCODE are stamped AlwaysField here, though both ordinary trees treat
// them like the other identifying fields.
const DecodeTree& CLStopOrder::BinaryTree()
{
    // There are no rules for UPDATETIME, TRADINGSESSION, HIDDEN, SECID, the repo terms or the row
    // state, so decoding leaves those as they were. ORDERNO, QUANTITY and BALANCE are read as
    // unsigned numbers of the width that arrives, and the times as 32-bit numbers widened to the
    // member.
    static const DecodeTree tree{
        DecodeField<R::UnsignedIntegerByWidth, &CLOrder::ORDERNO>(FC::ORDERNO, S::None),
        DecodeInt32Widened<&CLOrder::ORDERTIME>(FC::ORDERTIME, S::AlwaysField),
        DecodeText<&CLOrder::MKTLIMIT>(FC::MKTLIMIT, S::None),
        DecodeText<&CLOrder::BUYSELL>(FC::BUYSELL, S::None),
        DecodeText<&CLOrder::SPLITFLAG>(FC::SPLITFLAG, S::None),
        DecodeText<&CLOrder::IMMCANCEL>(FC::IMMCANCEL, S::None),
        DecodeTrimmedText<&CLOrder::BROKERREF>(FC::BROKERREF, S::None),
        DecodeText<&CLOrder::ACCOUNT>(FC::ACCOUNT, S::None),
        DecodeText<&CLOrder::USERID>(FC::USERID, S::None),
        DecodeText<&CLOrder::FIRMID>(FC::FIRMID, S::None),
        DecodeText<&CLOrder::SECBOARD>(FC::SECBOARD, S::AlwaysField),
        DecodeText<&CLOrder::SECCODE>(FC::SECCODE, S::AlwaysField),
        DecodeText<&CLOrder::STATUS>(FC::STATUS, S::AlwaysField),
        DecodeInt32<&CLOrder::PRICE>(FC::PRICE, S::AlwaysField),
        DecodeField<R::UnsignedIntegerByWidth, &CLOrder::QUANTITY>(FC::QUANTITY, S::AlwaysField),
        DecodeField<R::UnsignedIntegerByWidth, &CLOrder::BALANCE>(FC::BALANCE, S::AlwaysField),
        DecodeInt64<&CLOrder::VALUE>(FC::VALUE, S::AlwaysField),
        DecodeText<&CLOrder::ENTERTYPE>(FC::ENTERTYPE, S::None),
        DecodeInt32<order_terms::YIELD>(FC::YIELD, S::AlwaysField),
        DecodeField<R::IntegerByWidth, order_terms::ACCRUEDINT>(FC::ACCRUEDINT, S::AlwaysField),
        DecodeText<&CLOrder::PERIOD>(FC::PERIOD, S::AlwaysField),
        DecodeInt32<&CLOrder::MICROSECONDS>(FC::MICROSECONDS, S::None),
        DecodeInt32Widened<&CLOrder::WITHDRAWTIME>(FC::WITHDRAWTIME, S::AlwaysField),
        DecodeText<&CLOrder::CLIENTCODE>(FC::BROKERID, S::None),
        DecodeCustom(FC::ACTION, &ActionRule, S::AlwaysField),
        DecodeText<&CLOrder::EXTREF>(FC::EXTREF, S::None),
        DecodeText<order_terms::STOPTYPE>(FC::STOPTYPE, S::AlwaysField),
        DecodeInt32<order_terms::ALERTPRICE>(FC::ALERTPRICE, S::AlwaysField),
        DecodeInt32Widened<order_terms::ENDTIME>(FC::ENDTIME, S::AlwaysField),
        DecodeInt32Widened<&CLOrder::ORDERENDTIME>(FC::ORDERENDTIME, S::AlwaysField),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

/*
 * Turns incoming position fields into CLPositions members through two lookup trees, one for text
 * values and one for binary values. Each tree entry ties a field code to a member, a parse rule
 * and a stamp rule, so decoding a row is a matter of looking up each code. Seven text amounts go
 * through Hundredths, which brings them to one scale before they are stored. The binary tree also
 * accepts a nested TNMONEY block: ReadMoney passes it on together with the row's three CMoney
 * slots, and CMoney has its own tree for the fields inside. The trees are shared static tables,
 * while the decoded values live in the row.
 */
#include "tables/rows/Positions.h"

#include "core/ProtocolValues.h"
#include "core/iface/MicexCodes.h"
#include "tables/RowFactory.h"
#include "tables/TableList.h"

#include <limits>

VL_DEFINE_ROW_CLASS(CMoney)
VL_DEFINE_ROW_CLASS(CLPositions)

namespace FC = FieldCode;
using R = ParseRule;
using S = StampRule;

// Bound to FC::TNMONEY in CLPositions::BinaryTree, so it runs when a row field carries a whole
// block instead of a single value. It returns nothing, unlike Hundredths, so the entry gets no
// changed flag from it. The flat T0 and T1 members are not touched here: they arrive under their
// own codes, and neither set is derived from the other.
void ReadMoney(CTableList& list, CItem& row, const char* value, qsizetype length)
{
    // The cast is unchecked, so the row must be a CLPositions or a class derived from it; binding
    // this reader in the tree of an unrelated row class would be undefined behaviour. The whole
    // array is handed over, not one element, because the slot is known only once the TN inside the
    // block has been read.
    list.ReadMoneyBlock(value, length, static_cast<CLPositions&>(row).TNMONEY);
}

namespace {

// Text-mode position amounts are kept in hundredths whatever the server's
// field type: a fixed-point text with two implied decimals (type 2) is taken
// as it is, an integer text (type 1) is scaled up. Any other type leaves the
// member alone. A scaled value that would not fit saturates at the 64-bit
// limits the fixed-width reader uses instead of overflowing.
template <int64_t CLPositions::*M>
bool Hundredths(CItem& row, const FieldInput& in)
{
    // The scaling limit is derived from this: kMax / 100 is 92233720368547758, and a hundred times
    // that is 9223372036854775800, which still fits. One unit more would not. Signed overflow is
    // undefined in C++, so the comparison has to come before the multiplication; checking the
    // product afterwards would be too late.
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    // A reference to the member that the template argument selects, so one function body serves
    // every amount and each tree entry instantiates it with a different member. As in ReadMoney,
    // the cast relies on the row being a CLPositions.
    int64_t& member = static_cast<CLPositions&>(row).*M;
    // The text is read as a plain whole number across the field's width, whatever its type. The
    // type decides only what that number means: 123456 is 1234.56 as type 2 but 123456.00 as type
    // 1. Nothing has been written to the row yet, so leaving early further down keeps the old
    // amount.
    int64_t value = ParseFixedInt64Value(in.value, 0, in.width);
    // A whole number gains two decimals: 1234 becomes 123400, the same stored value that type 2
    // text 123400 gives. Beyond the limit the result is pinned to kMax or to -kMax, so the two
    // ends are symmetric and the lowest 64-bit value is never produced by this branch. Without
    // this step the same amount would be stored a hundred times smaller when sent as an integer.
    if (in.fieldType == 1) {
        if (value > kMax / 100)
            value = kMax;
        else if (value < -kMax / 100)
            value = -kMax;
        else
            value *= 100;
    } else if (in.fieldType != 2) {
        // Reports no change for a type that is neither 1 nor 2. Returning before the assignment
        // matters, since the parsed number has no known scale and would otherwise replace a good
        // amount.
        return false;
    }
    // Compared after scaling, in the unit the member is kept in. If a row holding 500 receives the
    // integer text 5, the scaled value is 500 and the result is false, although the raw texts
    // differ. The comparison must precede the assignment, or it would always find the two equal.
    const bool changed = value != member;
    member = value;
    return changed;
}

} // namespace

// Fields of one money element. TN is decoded like an ordinary member, and the block reader depends
// on it to choose the slot, so dropping that entry would leave every element at the default TN of
// 0. Members inherited from CPos and those declared in CMoney are listed alike. TextTree returns
// this same tree, so a change here affects both modes.
const DecodeTree& CMoney::BinaryTree()
{
    // A function-local static is built on the first call and kept until the program ends, so the
    // returned reference stays valid and later calls do no setup. Building it on demand also
    // avoids relying on the order in which static objects of different source files are
    // initialised.
    static const DecodeTree tree{
        DecodeField<R::Int32, &CMoney::TN>(FC::TN, S::Row),
        DecodeField<R::Int32, &CMoney::CLIENTID>(FC::CLIENTID, S::Row),
        DecodeField<R::Int32, &CMoney::MARGINLEVEL>(FC::MARGINLEVEL, S::Row),
        DecodeField<R::Int32, &CMoney::MARGINLEVELPLANNED>(FC::MARGINLEVELPLANNED, S::Row),
        DecodeField<R::Int64, &CMoney::OPENBAL>(FC::OPENBAL, S::Row),
        DecodeField<R::Int64, &CMoney::CURRENTPOS>(FC::CURRENTPOS, S::Row),
        DecodeField<R::Int64, &CMoney::MIN>(FC::MIN, S::Row),
        DecodeField<R::Int64, &CMoney::PLANNEDPOS>(FC::PLANNEDPOS, S::Row),
        DecodeField<R::Int64, &CMoney::ORDERBUY>(FC::ORDERBUY, S::Row),
        DecodeField<R::Int64, &CMoney::ORDERSELL>(FC::ORDERSELL, S::Row),
        DecodeField<R::Int64, &CMoney::NETTO>(FC::NETTO, S::Row),
        DecodeField<R::Int64, &CMoney::PROFIT>(FC::PROFIT, S::Row),
        DecodeField<R::Int64, &CMoney::FREE>(FC::FREE, S::Row),
        DecodeField<R::Int64, &CMoney::FREEFORSHORTING>(FC::FREEFORSHORTING, S::Row),
        DecodeField<R::Int64, &CMoney::FREEFORMARGIN>(FC::FREEFORMARGIN, S::Row),
        DecodeField<R::Int64, &CMoney::FREEFORNONMARGIN>(FC::FREEFORNONMARGIN, S::Row),
        DecodeField<R::Int64, &CMoney::ACTMARGIN>(FC::ACTMARGIN, S::Row),
        DecodeField<R::Int64, &CMoney::INITIALMARGIN>(FC::INITIALMARGIN, S::Row),
        DecodeField<R::Int64, &CMoney::MINMARGIN>(FC::MINMARGIN, S::Row),
        DecodeField<R::Int64, &CMoney::INITIALMARGINPLANNED>(FC::INITIALMARGINPLANNED, S::Row),
        DecodeField<R::Byte, &CMoney::PORTFOLIOSTATUS>(FC::PORTFOLIOSTATUS, S::Row),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

// Entries for rows whose values arrive as text. Several members are fed by two codes: TAG by TAG
// and ACCCODE, FREE by FREE and FREE2, OPENBAL by OPENBAL and PREVLIMIT, CURRENTPOS by CURRENTPOS
// and CBPLIMIT. If a row carries both codes of a pair, the one decoded last stays. The
// settlement-term members, BASECURRCODE, BASERATE and TNMONEY have no entry, so this tree leaves
// them at their initial values, such as RUB and 1.0.
const DecodeTree& CLPositions::TextTree()
{
    // The stamp rule belongs to the entry, not to the member. OPENBAL is written with S::None
    // under its own code but with S::AlwaysField under PREVLIMIT. When adding a second code for a
    // member, choose its stamp rule separately. PREVLIMIT and CBPLIMIT also use the Int64Text rule
    // and do not pass through Hundredths.
    static const DecodeTree tree{
        DecodeField<R::IntegerText, &CLPositions::CLIENTID>(FC::CLIENTID, S::None),
        DecodeField<R::Text, &CLPositions::TRDACCID>(FC::TRDACCID, S::None),
        DecodeField<R::Text, &CLPositions::FIRMID>(FC::FIRMID, S::None),
        DecodeField<R::Text, &CLPositions::TARIFFID>(FC::TARIFFID, S::None),
        DecodeField<R::Text, &CLPositions::CURRCODE>(FC::CURRCODE, S::None),
        DecodeField<R::Text, &CLPositions::TAG>(FC::TAG, S::None),
        DecodeField<R::Text, &CLPositions::TAG>(FC::ACCCODE, S::None),
        DecodeField<R::Text, &CLPositions::BANKACCID>(FC::BANKACCID, S::None),
        DecodeField<R::TrimmedText, &CLPositions::DESCRIPTION>(FC::DESCRIPTION, S::None),
        DecodeField<R::Int64Text, &CLPositions::PORTFOLIO>(FC::PORTFOLIO, S::AlwaysField),
        DecodeField<R::Int64Text, &CLPositions::VALUE>(FC::VALUE, S::AlwaysField),
        DecodeField<R::Int64Text, &CLPositions::COMMISSION>(FC::COMMISSION, S::AlwaysField),
        DecodeField<R::Int64Text, &CLPositions::COMMISSION2>(FC::COMMISSION2, S::AlwaysField),
        DecodeField<R::Int64Text, &CLPositions::PLANNEDCOMMISSION>(FC::PLANNEDCOMMISSION, S::AlwaysField),
        DecodeField<R::Int64Text, &CLPositions::PLANNEDCOMMISSION2>(FC::PLANNEDCOMMISSION2, S::AlwaysField),
        DecodeField<R::Int64Text, &CLPositions::PROFIT>(FC::PROFIT, S::AlwaysField),
        DecodeField<R::Int64Text, &CLPositions::FREE>(FC::FREE, S::AlwaysField),
        DecodeField<R::Int64Text, &CLPositions::FREE>(FC::FREE2, S::AlwaysField),
        DecodeField<R::Int64Text, &CLPositions::FREEFORSHORTING>(FC::FREEFORSHORTING, S::AlwaysField),
        DecodeField<R::Int64Text, &CLPositions::FREEFORMARGIN>(FC::FREEFORMARGIN, S::AlwaysField),
        DecodeField<R::Int64Text, &CLPositions::FREEFORNONMARGIN>(FC::FREEFORNONMARGIN, S::AlwaysField),
        DecodeField<R::Int64Text, &CLPositions::OPENBAL>(FC::PREVLIMIT, S::AlwaysField),
        DecodeField<R::Int64Text, &CLPositions::CURRENTPOS>(FC::CBPLIMIT, S::AlwaysField),
        DecodeField<R::Int64Text, &CLPositions::CBPLUSED>(FC::CBPLUSED, S::AlwaysField),
        DecodeField<R::Int64Text, &CLPositions::CBPLPLANNED>(FC::CBPLPLANNED, S::AlwaysField),
        DecodeField<R::Int64Text, &CLPositions::VARMARGIN>(FC::VARMARGIN, S::AlwaysField),
        DecodeField<R::Int64Text, &CLPositions::VARMARGINOPT>(FC::VARMARGINOPT, S::AlwaysField),
        DecodeField<R::Int64Text, &CLPositions::VARMARGINREAL>(FC::VARMARGINREAL, S::AlwaysField),
        DecodeField<R::Int64Text, &CLPositions::LIQUIDITY>(FC::LIQUIDITY, S::AlwaysField),
        DecodeField<R::Int64Text, &CLPositions::GUARANTEE>(FC::GUARANTEE, S::AlwaysField),
        DecodeField<R::Int64Text, &CLPositions::SURPLUS>(FC::SURPLUS, S::AlwaysField),
        DecodeField<R::Int64Text, &CLPositions::RESERVED>(FC::RESERVED, S::AlwaysField),
        DecodeField<R::Int64Text, &CLPositions::MINUS>(FC::MINUS, S::AlwaysField),
        DecodeCustom(FC::OPENBAL, &Hundredths<&CLPositions::OPENBAL>, S::None),
        DecodeCustom(FC::LIMIT1, &Hundredths<&CLPositions::LIMIT1>, S::None),
        DecodeCustom(FC::PLANNEDPOS, &Hundredths<&CLPositions::PLANNEDPOS>, S::AlwaysField),
        DecodeCustom(FC::CURRENTPOS, &Hundredths<&CLPositions::CURRENTPOS>, S::AlwaysField),
        DecodeCustom(FC::ORDERBUY, &Hundredths<&CLPositions::ORDERBUY>, S::AlwaysField),
        DecodeCustom(FC::ORDERSELL, &Hundredths<&CLPositions::ORDERSELL>, S::AlwaysField),
        DecodeCustom(FC::NETTO, &Hundredths<&CLPositions::NETTO>, S::AlwaysField),
        DecodeField<R::IntegerText, &CLPositions::MARGINTRADING>(FC::MARGINTRADING, S::None),
        DecodeField<R::IntegerText, &CLPositions::USEMARGINLEVEL>(FC::USEMARGINLEVEL, S::None),
        DecodeField<R::IntegerText, &CLPositions::MARGINLIMIT>(FC::MARGINLIMIT, S::None),
        DecodeField<R::IntegerText, &CLPositions::QCLEVEL>(FC::QCLEVEL, S::None),
        DecodeField<R::IntegerText, &CLPositions::MARGIN>(FC::MARGIN, S::AlwaysField),
        DecodeField<R::IntegerText, &CLPositions::CURRENTMARGIN>(FC::CURRENTMARGIN, S::AlwaysField),
        DecodeField<R::IntegerText, &CLPositions::CURRENTMARGIN2>(FC::CURRENTMARGIN2, S::AlwaysField),
        DecodeField<R::IntegerText, &CLPositions::MARGINLEVEL>(FC::MARGINLEVEL, S::AlwaysField),
        DecodeField<R::IntegerText, &CLPositions::MARGINLEVELPLANNED>(FC::MARGINLEVELPLANNED, S::AlwaysField),
        DecodeField<R::Byte, &CLPositions::AUTOUPDATELIMIT>(FC::AUTOUPDATELIMIT, S::AlwaysField),
        DecodeField<R::Byte, &CLPositions::NOFUTDISCOUNT>(FC::NOFUTDISCOUNT, S::AlwaysField),
        DecodeField<R::Byte, &CLPositions::CHECKLIMIT>(FC::CHECKLIMIT, S::AlwaysField),
    };
    return tree;
}

// Entries for rows whose values arrive in binary form. Amounts are read with R::Int64 here, so the
// type-dependent scaling of Hundredths does not apply. DESCRIPTION uses R::Text, while the text
// tree trims it. This tree also covers members the text tree has no entry for, among them the
// margins, the T0 and T1 amounts, the base currency, the nested money block, the row state and the
// two revision ids.
const DecodeTree& CLPositions::BinaryTree()
{
    // The parse rule follows the width on the wire, not the width of the member: MARGINTRADING is
    // a 32-bit member read with R::Byte here and with IntegerText in the text tree. A field added
    // for both modes therefore needs an entry in each tree, with a rule that fits each encoding.
    static const DecodeTree tree{
        DecodeField<R::Int32, &CLPositions::CLIENTID>(FC::CLIENTID, S::Row),
        DecodeField<R::Text, &CLPositions::TRDACCID>(FC::TRDACCID, S::Row),
        DecodeField<R::Text, &CLPositions::FIRMID>(FC::FIRMID, S::Row),
        DecodeField<R::Text, &CLPositions::TARIFFID>(FC::TARIFFID, S::Row),
        DecodeField<R::Text, &CLPositions::CURRCODE>(FC::CURRCODE, S::Row),
        DecodeField<R::Text, &CLPositions::TAG>(FC::TAG, S::Row),
        DecodeField<R::Text, &CLPositions::TAG>(FC::ACCCODE, S::Row),
        DecodeField<R::Text, &CLPositions::BANKACCID>(FC::BANKACCID, S::Row),
        DecodeField<R::Text, &CLPositions::DESCRIPTION>(FC::DESCRIPTION, S::Row),
        DecodeField<R::Int64, &CLPositions::PORTFOLIO>(FC::PORTFOLIO, S::Field),
        DecodeField<R::Int64, &CLPositions::VALUE>(FC::VALUE, S::Field),
        DecodeField<R::Int64, &CLPositions::COMMISSION>(FC::COMMISSION, S::Field),
        DecodeField<R::Int64, &CLPositions::COMMISSION2>(FC::COMMISSION2, S::Field),
        DecodeField<R::Int64, &CLPositions::PLANNEDCOMMISSION>(FC::PLANNEDCOMMISSION, S::Field),
        DecodeField<R::Int64, &CLPositions::PLANNEDCOMMISSION2>(FC::PLANNEDCOMMISSION2, S::Field),
        DecodeField<R::Int64, &CLPositions::PROFIT>(FC::PROFIT, S::Field),
        DecodeField<R::Int64, &CLPositions::FREE>(FC::FREE, S::Field),
        DecodeField<R::Int64, &CLPositions::FREE>(FC::FREE2, S::Field),
        DecodeField<R::Int64, &CLPositions::FREEFORSHORTING>(FC::FREEFORSHORTING, S::Field),
        DecodeField<R::Int64, &CLPositions::FREEFORMARGIN>(FC::FREEFORMARGIN, S::Field),
        DecodeField<R::Int64, &CLPositions::FREEFORNONMARGIN>(FC::FREEFORNONMARGIN, S::Field),
        DecodeField<R::Int64, &CLPositions::OPENBAL>(FC::PREVLIMIT, S::Field),
        DecodeField<R::Int64, &CLPositions::CURRENTPOS>(FC::CBPLIMIT, S::Field),
        DecodeField<R::Int64, &CLPositions::CBPLUSED>(FC::CBPLUSED, S::Field),
        DecodeField<R::Int64, &CLPositions::CBPLPLANNED>(FC::CBPLPLANNED, S::Field),
        DecodeField<R::Int64, &CLPositions::VARMARGIN>(FC::VARMARGIN, S::Field),
        DecodeField<R::Int64, &CLPositions::VARMARGINOPT>(FC::VARMARGINOPT, S::Field),
        DecodeField<R::Int64, &CLPositions::VARMARGINREAL>(FC::VARMARGINREAL, S::Field),
        DecodeField<R::Int64, &CLPositions::LIQUIDITY>(FC::LIQUIDITY, S::Field),
        DecodeField<R::Int64, &CLPositions::GUARANTEE>(FC::GUARANTEE, S::Field),
        DecodeField<R::Int64, &CLPositions::SURPLUS>(FC::SURPLUS, S::Field),
        DecodeField<R::Int64, &CLPositions::RESERVED>(FC::RESERVED, S::Field),
        DecodeField<R::Int64, &CLPositions::MINUS>(FC::MINUS, S::Field),
        DecodeField<R::Int64, &CLPositions::OPENBAL>(FC::OPENBAL, S::Row),
        DecodeField<R::Int64, &CLPositions::LIMIT1>(FC::LIMIT1, S::Row),
        DecodeField<R::Int64, &CLPositions::PLANNEDPOS>(FC::PLANNEDPOS, S::Field),
        DecodeField<R::Int64, &CLPositions::CURRENTPOS>(FC::CURRENTPOS, S::Field),
        DecodeField<R::Int64, &CLPositions::ORDERBUY>(FC::ORDERBUY, S::Field),
        DecodeField<R::Int64, &CLPositions::ORDERSELL>(FC::ORDERSELL, S::Field),
        DecodeField<R::Int64, &CLPositions::NETTO>(FC::NETTO, S::Field),
        DecodeField<R::Byte, &CLPositions::MARGINTRADING>(FC::MARGINTRADING, S::Row),
        DecodeField<R::Byte, &CLPositions::USEMARGINLEVEL>(FC::USEMARGINLEVEL, S::Row),
        DecodeField<R::Int32, &CLPositions::MARGINLIMIT>(FC::MARGINLIMIT, S::Row),
        DecodeField<R::Int32, &CLPositions::QCLEVEL>(FC::QCLEVEL, S::Row),
        DecodeField<R::Int32, &CLPositions::MARGIN>(FC::MARGIN, S::Field),
        DecodeField<R::Int32, &CLPositions::CURRENTMARGIN>(FC::CURRENTMARGIN, S::Field),
        DecodeField<R::Int32, &CLPositions::CURRENTMARGIN2>(FC::CURRENTMARGIN2, S::Field),
        DecodeField<R::Int32, &CLPositions::MARGINLEVEL>(FC::MARGINLEVEL, S::Field),
        DecodeField<R::Int32, &CLPositions::MARGINLEVELPLANNED>(FC::MARGINLEVELPLANNED, S::Field),
        DecodeField<R::Byte, &CLPositions::AUTOUPDATELIMIT>(FC::AUTOUPDATELIMIT, S::Field),
        DecodeField<R::Byte, &CLPositions::NOFUTDISCOUNT>(FC::NOFUTDISCOUNT, S::Field),
        DecodeField<R::Byte, &CLPositions::CHECKLIMIT>(FC::CHECKLIMIT, S::Field),
        DecodeField<R::Int32, &CLPositions::CATEGORY>(FC::CATEGORY, S::Field),
        DecodeField<R::Int32, &CLPositions::USDRATE>(FC::USDRATE, S::Field),
        DecodeField<R::Byte, &CLPositions::M1371>(FC::M1371, S::Field),
        DecodeField<R::Byte, &CLPositions::PORTFOLIOSTATUS>(FC::PORTFOLIOSTATUS, S::Field),
        DecodeField<R::Byte, &CLPositions::PORTFOLIOSTATUST1>(FC::PORTFOLIOSTATUST1, S::Field),
        DecodeField<R::Int64, &CLPositions::ACTMARGIN>(FC::ACTMARGIN, S::Field),
        DecodeField<R::Int64, &CLPositions::INITIALMARGIN>(FC::INITIALMARGIN, S::Field),
        DecodeField<R::Int64, &CLPositions::MINMARGIN>(FC::MINMARGIN, S::Field),
        DecodeField<R::Int64, &CLPositions::INITIALMARGINPLANNED>(FC::INITIALMARGINPLANNED, S::Field),
        DecodeField<R::Int64, &CLPositions::ACTMARGINT1>(FC::ACTMARGINT1, S::Field),
        DecodeField<R::Int64, &CLPositions::INITIALMARGINT1>(FC::INITIALMARGINT1, S::Field),
        DecodeField<R::Int64, &CLPositions::MINMARGINT1>(FC::MINMARGINT1, S::Field),
        DecodeField<R::Int64, &CLPositions::INITIALMARGINPLANNEDT1>(FC::INITIALMARGINPLANNEDT1, S::Field),
        DecodeField<R::Int64, &CLPositions::OPENBALT0>(FC::OPENBALT0, S::Row),
        DecodeField<R::Int64, &CLPositions::LIMIT1T0>(FC::LIMIT1T0, S::Row),
        DecodeField<R::Int64, &CLPositions::OPENBALT1>(FC::OPENBALT1, S::Row),
        DecodeField<R::Int64, &CLPositions::LIMIT1T1>(FC::LIMIT1T1, S::Row),
        DecodeField<R::Int64, &CLPositions::PLANNEDPOST0>(FC::PLANNEDPOST0, S::Field),
        DecodeField<R::Int64, &CLPositions::CURRENTPOST0>(FC::CURRENTPOST0, S::Field),
        DecodeField<R::Int64, &CLPositions::ORDERBUYT0>(FC::ORDERBUYT0, S::Field),
        DecodeField<R::Int64, &CLPositions::ORDERSELLT0>(FC::ORDERSELLT0, S::Field),
        DecodeField<R::Int64, &CLPositions::NETTOT0>(FC::NETTOT0, S::Field),
        DecodeField<R::Int64, &CLPositions::PLANNEDPOST1>(FC::PLANNEDPOST1, S::Field),
        DecodeField<R::Int64, &CLPositions::CURRENTPOST1>(FC::CURRENTPOST1, S::Field),
        DecodeField<R::Int64, &CLPositions::ORDERBUYT1>(FC::ORDERBUYT1, S::Field),
        DecodeField<R::Int64, &CLPositions::ORDERSELLT1>(FC::ORDERSELLT1, S::Field),
        DecodeField<R::Int64, &CLPositions::NETTOT1>(FC::NETTOT1, S::Field),
        DecodeField<R::Text, &CLPositions::BASECURRCODE>(FC::BASECURRCODE, S::Row),
        DecodeField<R::Double, &CLPositions::BASERATE>(FC::BASERATE, S::Field),
        DecodeNested(FC::TNMONEY, &ReadMoney),
        DecodeRowState(),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

/*
 * Decodes clearing positions, risk rates and individual risk rates through one static tree per
 * class, built on the first call and shared afterwards. An entry ties a field code to a parse
 * rule, a member and a stamp rule. The exception is ID of CLIndRiskRates, which ReadRowId stores
 * in the row header instead of a member of the class.
 */
#include "tables/rows/Clearing.h"

#include "core/iface/MicexCodes.h"
#include "tables/RowFactory.h"

#include <algorithm>
#include <cstring>

VL_DEFINE_ROW_CLASS(CLClrPositions)
VL_DEFINE_ROW_CLASS(CLRiskRates)
VL_DEFINE_ROW_CLASS(CLIndRiskRates)

namespace FC = FieldCode;
using R = ParseRule;
using S = StampRule;

namespace {

// ID: a little-endian 32-bit value into the header's row id. A field narrower
// than four bytes reads its missing bytes as zero.
bool ReadRowId(CItem& row, const FieldInput& in)
{
    // Zeroed first because a short field overwrites only the low bytes: the two bytes 10 27 (hex)
    // give 10000, the same as 10 27 00 00.
    unsigned char bytes[4] = {};
    // The clamp keeps a negative width from turning into a huge size_t and a wide field from
    // running past the four-byte buffer.
    std::memcpy(bytes, in.value, size_t(std::clamp(in.width, 0, 4)));
    // Each byte is widened to uint32_t before its shift; left as a promoted int, a top byte of 80
    // hex or more would be shifted into the sign bit.
    const int32_t id = int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16
                               | uint32_t(bytes[3]) << 24);
    // Compared before the store, since the old id is gone after it.
    const bool changed = id != row.m_nId;
    row.m_nId = id;
    return changed;
}

} // namespace

// SESSIONID, CLEARINGID and TRANSFERID are stamped as fields along with the balances and amounts,
// while the entity, security, type and SHIFT entries are stamped as the row. Amounts use the
// FixedPoint rule, so their members have to suit it.
const DecodeTree& CLClrPositions::BinaryTree()
{
    static const DecodeTree tree{
        DecodeField<R::Text, &CLClrPositions::ENTITYID>(FC::ENTITYID, S::Row),
        DecodeField<R::Text, &CLClrPositions::SECCODE>(FC::SECCODE, S::Row),
        DecodeField<R::Byte, &CLClrPositions::ENTITYTYPE>(FC::ENTITYTYPE, S::Row),
        DecodeField<R::Byte, &CLClrPositions::INSTTYPE>(FC::INSTTYPE, S::Row),
        DecodeField<R::Int32, &CLClrPositions::SHIFT>(FC::SHIFT, S::Row),
        DecodeField<R::Int32, &CLClrPositions::SESSIONID>(FC::SESSIONID, S::Field),
        DecodeField<R::Int32, &CLClrPositions::CLEARINGID>(FC::CLEARINGID, S::Field),
        DecodeField<R::Int64, &CLClrPositions::TRANSFERID>(FC::TRANSFERID, S::Field),
        DecodeField<R::FixedPoint, &CLClrPositions::OPENBAL>(FC::OPENBAL, S::Field),
        DecodeField<R::FixedPoint, &CLClrPositions::CURRENTPOS>(FC::CURRENTPOS, S::Field),
        DecodeField<R::FixedPoint, &CLClrPositions::CLEARAMOUNT>(FC::CLEARAMOUNT, S::Field),
        DecodeField<R::FixedPoint, &CLClrPositions::AMOUNTBUY>(FC::AMOUNTBUY, S::Field),
        DecodeField<R::FixedPoint, &CLClrPositions::AMOUNTSELL>(FC::AMOUNTSELL, S::Field),
        DecodeField<R::FixedPoint, &CLClrPositions::VALUEBUY>(FC::VALUEBUY, S::Field),
        DecodeField<R::FixedPoint, &CLClrPositions::VALUESELL>(FC::VALUESELL, S::Field),
        DecodeRowState(),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

// Unlike in CLClrPositions, SESSIONID and CLEARINGID carry the row stamp here; only TIME, the
// price and the two rates are stamped as fields. CURRENCYID is read as a 64-bit number, whereas
// CLIndRiskRates reads the field of that name as text.
const DecodeTree& CLRiskRates::BinaryTree()
{
    static const DecodeTree tree{
        DecodeField<R::Int64, &CLRiskRates::CURRENCYID>(FC::CURRENCYID, S::Row),
        DecodeField<R::Text, &CLRiskRates::SECCODE>(FC::SECCODE, S::Row),
        DecodeField<R::Byte, &CLRiskRates::INSTTYPE>(FC::INSTTYPE, S::Row),
        DecodeField<R::Int32, &CLRiskRates::SESSIONID>(FC::SESSIONID, S::Row),
        DecodeField<R::Int32, &CLRiskRates::CLEARINGID>(FC::CLEARINGID, S::Row),
        DecodeField<R::Int64, &CLRiskRates::TIME>(FC::TIME, S::Field),
        DecodeField<R::FixedPoint, &CLRiskRates::PRICE>(FC::PRICE, S::Field),
        DecodeField<R::FixedPoint, &CLRiskRates::RATEDOWN>(FC::RATEDOWN, S::Field),
        DecodeField<R::FixedPoint, &CLRiskRates::RATEUP>(FC::RATEUP, S::Field),
        DecodeRowState(),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

// The discounts are read as doubles, not by the FixedPoint rule used for the rates of CLRiskRates,
// so the members of the two classes are not interchangeable. TRADEDATE uses IntegerByType and is
// stamped as the row, like the codes.
const DecodeTree& CLIndRiskRates::BinaryTree()
{
    // No ROWSTATE: these rows are never hidden or marked deleted.
    static const DecodeTree tree{
        DecodeCustom(FC::ID, &ReadRowId, S::Row),
        DecodeField<R::Text, &CLIndRiskRates::MARKETID>(FC::MARKETID, S::Row),
        DecodeField<R::Text, &CLIndRiskRates::SECCODE>(FC::SECCODE, S::Row),
        DecodeField<R::Text, &CLIndRiskRates::GROUP>(FC::GROUP, S::Row),
        DecodeField<R::Text, &CLIndRiskRates::ISIN>(FC::ISIN, S::Row),
        DecodeField<R::Text, &CLIndRiskRates::CURRENCYID>(FC::CURRENCYID, S::Row),
        DecodeField<R::IntegerByType, &CLIndRiskRates::TRADEDATE>(FC::TRADEDATE, S::Row),
        DecodeField<R::Double, &CLIndRiskRates::DISCOUNT_SYM>(FC::DISCOUNT_SYM, S::Field),
        DecodeField<R::Double, &CLIndRiskRates::DISCOUNT_L>(FC::DISCOUNT_L, S::Field),
        DecodeField<R::Double, &CLIndRiskRates::DISCOUNT_H>(FC::DISCOUNT_H, S::Field),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

/*
 * Fills order book levels and history bars from incoming fields, and defines how a level is
 * copied. A level has separate trees for text and binary values, while a bar has one tree that
 * serves both modes. Copying a level leaves OwnOrders out, so the two rows never share own order
 * numbers.
 */
#include "tables/rows/Quote.h"

#include "core/iface/MicexCodes.h"
#include "tables/RowFactory.h"
#include "tables/rows/FieldRules.h"

VL_DEFINE_ROW_CLASS(CLQuotation)
VL_DEFINE_ROW_CLASS(CLBar)

namespace FC = FieldCode;
using S = StampRule;
using R = ParseRule;
using namespace field_rules;

// The member initialisers run first and the assignment then copies over them, so the list of
// copied members is kept in one place.
CLQuotation::CLQuotation(const CLQuotation& other) : CItem()
{
    *this = other;
}

// The list is written by hand: a member added to the class must be added here too, or copies
// silently keep the old value.
CLQuotation& CLQuotation::operator=(const CLQuotation& other)
{
    if (this == &other)
        return *this;
    AuxValue1 = other.AuxValue1;
    SECBOARD = other.SECBOARD;
    SECCODE = other.SECCODE;
    BUYSELL = other.BUYSELL;
    AuxFlag = other.AuxFlag;
    PRICE = other.PRICE;
    AuxValue2 = other.AuxValue2;
    AuxValue3 = other.AuxValue3;
    AuxValue4 = other.AuxValue4;
    QUANTITY = other.QUANTITY;
    CumQuantity = other.CumQuantity;
    OwnBalance = other.OwnBalance;
    OwnCount = other.OwnCount;
    YIELD = other.YIELD;
    AuxValue5 = other.AuxValue5;
    SecurityName = other.SecurityName;
    PriceDecimals = other.PriceDecimals;
    LotDecimals = other.LotDecimals;
    AuxValue6 = other.AuxValue6;
    // The base part has to be assigned explicitly, since a hand-written operator does not do it by
    // itself.
    CItem::operator=(other);
    return *this;
}

namespace {

// ID into the header's row id: one unsigned byte when the field is one byte
// wide, otherwise a 32-bit value.
bool LevelId(CItem& row, const FieldInput& in)
{
    // Going through uint8_t prevents sign extension where char is signed: byte 0xC8 gives 200, not
    // -56.
    const int32_t id = in.width == 1 ? int32_t(uint8_t(in.value[0])) : LoadLittleEndian<int32_t>(in.value, in.width);
    return Store(row.m_nId, id);
}

} // namespace

const DecodeTree& CLQuotation::TextTree()
{
    static const DecodeTree tree{
        DecodeText<&CLQuotation::SECBOARD>(FC::SECBOARD, S::None),
        DecodeText<&CLQuotation::SECCODE>(FC::SECCODE, S::None),
        DecodeText<&CLQuotation::BUYSELL>(FC::BUYSELL, S::None),
        DecodeField<R::DecimalText, &CLQuotation::PRICE>(FC::PRICE, S::None),
        DecodeField<R::WideIntegerText, &CLQuotation::QUANTITY>(FC::QUANTITY, S::None),
        DecodeField<R::IntegerText, &CLQuotation::YIELD>(FC::YIELD, S::None),
    };
    return tree;
}

// Unlike the text tree, this one also sets the row id, through LevelId, and the two revision ids.
const DecodeTree& CLQuotation::BinaryTree()
{
    static const DecodeTree tree{
        DecodeText<&CLQuotation::SECBOARD>(FC::SECBOARD, S::None),
        DecodeText<&CLQuotation::SECCODE>(FC::SECCODE, S::None),
        DecodeText<&CLQuotation::BUYSELL>(FC::BUYSELL, S::None),
        DecodeInt32<&CLQuotation::PRICE>(FC::PRICE, S::None),
        DecodeField<R::UnsignedIntegerByWidth, &CLQuotation::QUANTITY>(FC::QUANTITY, S::None),
        DecodeInt32<&CLQuotation::YIELD>(FC::YIELD, S::None),
        DecodeCustom(FC::ID, &LevelId, S::None),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

const DecodeTree& CLBar::BinaryTree()
{
    static const DecodeTree tree{
        DecodeInt64<&CLBar::RECID>(FC::RECID, S::Row),
        DecodeText<&CLBar::TICKER>(FC::TICKER, S::Row),
        DecodeField<R::IntegerByType, &CLBar::TIME>(FC::TIME, S::Row),
        DecodeField<R::Double, &CLBar::OPEN>(FC::OPEN, S::Row),
        DecodeField<R::Double, &CLBar::LOW>(FC::LOW, S::Row),
        DecodeField<R::Double, &CLBar::HIGH>(FC::HIGH, S::Row),
        DecodeField<R::Double, &CLBar::CLOSE>(FC::CLOSE, S::Row),
        DecodeField<R::Double, &CLBar::VOLUME>(FC::VOLUME, S::Row),
        DecodeInt32<&CLBar::PERIOD>(FC::PERIOD, S::Row),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

/*
 * Maps field codes onto the rows of the derivatives tables: contracts, futures and options with
 * their risk parameters, volatility coefficients and common market figures. Each method builds its
 * table on the first call and returns the same one from then on. CLContract and CLCommon have
 * separate tables for binary and text input, which fill the same members by different parse rules,
 * so a field added to one usually needs a partner in the other. Most tables separate descriptive
 * fields, stamped by Row, from changing figures, stamped by Field.
 */
#include "tables/rows/Derivatives.h"

#include "core/iface/MicexCodes.h"
#include "tables/RowFactory.h"
#include "tables/rows/FieldRules.h"

// Each of these lines belongs to one row class of the header, and a new row class needs its own
// line here.
VL_DEFINE_ROW_CLASS(CLContract)
VL_DEFINE_ROW_CLASS(CLVirtualFut)
VL_DEFINE_ROW_CLASS(CLVolatCoeff)
VL_DEFINE_ROW_CLASS(CLContractParams)
VL_DEFINE_ROW_CLASS(CLFutParams)
VL_DEFINE_ROW_CLASS(CLOptParams)
VL_DEFINE_ROW_CLASS(CLCommon)

namespace FC = FieldCode;
using St = StampRule;  // S is also a member name here
using R = ParseRule;

// The binary form of the contract row. Fees are read as 32-bit integers and the two scalping fee
// fields as single bytes.
const DecodeTree& CLContract::BinaryTree()
{
    using C = CLContract;
    // With the None stamp throughout, decoding a contract field leaves no stamp for that field,
    // unlike the other tables below.
    static const DecodeTree tree{
        DecodeText<&C::CONCODE>(FC::CONCODE, St::None),
        DecodeText<&C::EXECTYPE>(FC::EXECTYPE, St::None),
        DecodeText<&C::CURRENCY>(FC::CURRENCY, St::None),
        DecodeTrimmedText<&C::CONNAME>(FC::CONNAME, St::None),
        DecodeTrimmedText<&C::SECTION>(FC::SECTION, St::None),
        DecodeInt32<&C::EXCHFEE>(FC::EXCHFEE, St::None),
        DecodeInt32<&C::CLEARFEE>(FC::CLEARFEE, St::None),
        DecodeInt32<&C::BUYFEE>(FC::BUYFEE, St::None),
        DecodeInt32<&C::SELLFEE>(FC::SELLFEE, St::None),
        DecodeField<R::Byte, &C::EXCHFEESCALP>(FC::EXCHFEESCALP, St::None),
        DecodeField<R::Byte, &C::CLEARFEESCALP>(FC::CLEARFEESCALP, St::None),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

// The text form fills the same eleven members as BinaryTree, so readers of the row need not know
// which mode delivered it.
const DecodeTree& CLContract::TextTree()
{
    using C = CLContract;
    // Numbers arrive as text here, so the byte fields of the binary form use the same IntegerText
    // rule as the fees. The two revision id entries exist in the binary table alone.
    static const DecodeTree tree{
        DecodeText<&C::CONCODE>(FC::CONCODE, St::None),
        DecodeText<&C::EXECTYPE>(FC::EXECTYPE, St::None),
        DecodeText<&C::CURRENCY>(FC::CURRENCY, St::None),
        DecodeTrimmedText<&C::CONNAME>(FC::CONNAME, St::None),
        DecodeTrimmedText<&C::SECTION>(FC::SECTION, St::None),
        DecodeField<R::IntegerText, &C::EXCHFEE>(FC::EXCHFEE, St::None),
        DecodeField<R::IntegerText, &C::CLEARFEE>(FC::CLEARFEE, St::None),
        DecodeField<R::IntegerText, &C::BUYFEE>(FC::BUYFEE, St::None),
        DecodeField<R::IntegerText, &C::SELLFEE>(FC::SELLFEE, St::None),
        DecodeField<R::IntegerText, &C::EXCHFEESCALP>(FC::EXCHFEESCALP, St::None),
        DecodeField<R::IntegerText, &C::CLEARFEESCALP>(FC::CLEARFEESCALP, St::None),
    };
    return tree;
}

// The alias C has to be local to the function. This class has a member called C, which would hide
// an alias declared at file level; a name declared in the function body hides the member instead.
const DecodeTree& CLVirtualFut::BinaryTree()
{
    using C = CLVirtualFut;
    // EXPIRATIONDATE uses IntegerByType where the other integers here have a fixed width. In the
    // entry for C, the first C is the alias for the class and the second is the member.
    static const DecodeTree tree{
        DecodeText<&C::ISIN>(FC::ISIN, St::Row),
        DecodeText<&C::ISINBASE>(FC::ISINBASE, St::Row),
        DecodeField<R::Byte, &C::ISNETPOSITIVE>(FC::ISNETPOSITIVE, St::Row),
        DecodeField<R::IntegerByType, &C::EXPIRATIONDATE>(FC::EXPIRATIONDATE, St::Row),
        DecodeField<R::Byte, &C::FUTTYPE>(FC::FUTTYPE, St::Field),
        DecodeField<R::Byte, &C::USENULLVOLATILITY>(FC::USENULLVOLATILITY, St::Field),
        DecodeInt32<&C::EXPCLEARINGSBF>(FC::EXPCLEARINGSBF, St::Field),
        DecodeInt32<&C::EXPCLEARINGSCC>(FC::EXPCLEARINGSCC, St::Field),
        DecodeField<R::Double, &C::VOLATILITYRANGE>(FC::VOLATILITYRANGE, St::Field),
        DecodeField<R::Double, &C::SQUAREROOTEDTIME>(FC::SQUAREROOTEDTIME, St::Field),
        DecodeField<R::Double, &C::MAXADDRISK>(FC::MAXADDRISK, St::Field),
        DecodeField<R::Double, &C::A>(FC::A, St::Field),
        DecodeField<R::Double, &C::B>(FC::B, St::Field),
        DecodeField<R::Double, &C::C>(FC::C, St::Field),
        DecodeField<R::Double, &C::D>(FC::D, St::Field),
        DecodeField<R::Double, &C::E>(FC::E, St::Field),
        DecodeField<R::Double, &C::S>(FC::S, St::Field),
        DecodeField<R::Double, &C::STRIKESTEP>(FC::STRIKESTEP, St::Field),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

// Takes the same six codes A to E and S as the virtual futures table, with the same rules, but the
// row is tied to its future by the number in FUTID instead of by ISIN. The local alias is needed
// for the same reason as there.
const DecodeTree& CLVolatCoeff::BinaryTree()
{
    using C = CLVolatCoeff;
    static const DecodeTree tree{
        DecodeInt32<&C::FUTID>(FC::FUTID, St::Row),
        DecodeField<R::Double, &C::A>(FC::A, St::Field),
        DecodeField<R::Double, &C::B>(FC::B, St::Field),
        DecodeField<R::Double, &C::C>(FC::C, St::Field),
        DecodeField<R::Double, &C::D>(FC::D, St::Field),
        DecodeField<R::Double, &C::E>(FC::E, St::Field),
        DecodeField<R::Double, &C::S>(FC::S, St::Field),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

// The two counts, VOLATCURVESNUM and RISKPOINTSNUM, are read as bytes, so neither can exceed 255.
const DecodeTree& CLContractParams::BinaryTree()
{
    using C = CLContractParams;
    // Numeric rules are mixed: VARMARGINRATE and CURRRATEVOLAT are 32-bit integers, while
    // COLLATRATE and the two risk step and radius fields are doubles.
    static const DecodeTree tree{
        DecodeText<&C::CONCODE>(FC::CONCODE, St::Row),
        DecodeText<&C::ICSCODE>(FC::ICSCODE, St::Row),
        DecodeField<R::Byte, &C::FUTTYPE>(FC::FUTTYPE, St::Row),
        DecodeField<R::Byte, &C::ISUSD>(FC::ISUSD, St::Row),
        DecodeField<R::Byte, &C::VOLATCURVESNUM>(FC::VOLATCURVESNUM, St::Field),
        DecodeField<R::Byte, &C::RISKPOINTSNUM>(FC::RISKPOINTSNUM, St::Field),
        DecodeInt32<&C::VARMARGINRATE>(FC::VARMARGINRATE, St::Field),
        DecodeInt32<&C::CURRRATEVOLAT>(FC::CURRRATEVOLAT, St::Field),
        DecodeField<R::Double, &C::SUBRISKSTEP>(FC::SUBRISKSTEP, St::Field),
        DecodeField<R::Double, &C::USDRATECURVRADIUS>(FC::USDRATECURVRADIUS, St::Field),
        DecodeField<R::Double, &C::COLLATRATE>(FC::COLLATRATE, St::Field),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

// The row carries both the ISIN text and the numeric ISINID, along with the contract code that
// links it to its contract.
const DecodeTree& CLFutParams::BinaryTree()
{
    using C = CLFutParams;
    // BASECOLLAT comes as a 32-bit integer but is stored in a wider member, hence the Widened
    // rule; the plain DecodeInt32 is for members of matching width, such as the settlement prices.
    static const DecodeTree tree{
        DecodeText<&C::ISIN>(FC::ISIN, St::Row),
        DecodeText<&C::CONCODE>(FC::CONCODE, St::Row),
        DecodeInt32<&C::ISINID>(FC::ISINID, St::Row),
        DecodeField<R::IntegerByType, &C::EXPIRATIONDATE>(FC::EXPIRATIONDATE, St::Row),
        DecodeField<R::Byte, &C::SPREADASPECT>(FC::SPREADASPECT, St::Field),
        DecodeField<R::Byte, &C::SUBRISK>(FC::SUBRISK, St::Field),
        DecodeInt32<&C::SETTLEPRICE>(FC::SETTLEPRICE, St::Field),
        DecodeInt32<&C::SETTLEPRICEREAL>(FC::SETTLEPRICEREAL, St::Field),
        DecodeInt32Widened<&C::BASECOLLAT>(FC::BASECOLLAT, St::Field),
        DecodeField<R::Double, &C::LIMIT>(FC::LIMIT, St::Field),
        DecodeField<R::Double, &C::STEPPRICE>(FC::STEPPRICE, St::Field),
        DecodeField<R::Double, &C::MINSTEP>(FC::MINSTEP, St::Field),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

// ISINBASE names the underlying instrument beside the option's own ISIN. STRIKE is stamped as
// Field, together with the prices, although the type in OPTTYPE is stamped as Row.
const DecodeTree& CLOptParams::BinaryTree()
{
    using C = CLOptParams;
    // The three collateral amounts follow the widened rule, as BASECOLLAT does for futures, while
    // STRIKE and SETTLEPRICE stay 32-bit.
    static const DecodeTree tree{
        DecodeText<&C::ISIN>(FC::ISIN, St::Row),
        DecodeText<&C::ISINBASE>(FC::ISINBASE, St::Row),
        DecodeInt32<&C::ISINID>(FC::ISINID, St::Row),
        DecodeField<R::Byte, &C::OPTTYPE>(FC::OPTTYPE, St::Row),
        DecodeInt32<&C::STRIKE>(FC::STRIKE, St::Field),
        DecodeInt32<&C::SETTLEPRICE>(FC::SETTLEPRICE, St::Field),
        DecodeInt32Widened<&C::BASECOLLATSELL>(FC::BASECOLLATSELL, St::Field),
        DecodeInt32Widened<&C::BASECOLLATSYNTH>(FC::BASECOLLATSYNTH, St::Field),
        DecodeInt32Widened<&C::BASECOLLATBUY>(FC::BASECOLLATBUY, St::Field),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

// Market figures use AlwaysField, where the parameter tables above use Field. SECCODE takes no
// stamp at all.
const DecodeTree& CLCommon::BinaryTree()
{
    using C = CLCommon;
    // VALTODAY is read as 64 bits, since a day's turnover can pass 2,147,483,647, the most a
    // signed 32-bit integer holds. TIME and MODTIME arrive as 32 bits and are widened into their
    // members.
    static const DecodeTree tree{
        DecodeText<&C::SECCODE>(FC::SECCODE, St::None),
        DecodeInt32<&C::BID>(FC::BID, St::AlwaysField),
        DecodeInt32<&C::BIDDEPTH>(FC::BIDDEPTH, St::AlwaysField),
        DecodeInt32<&C::OFFER>(FC::OFFER, St::AlwaysField),
        DecodeInt32<&C::OFFERDEPTH>(FC::OFFERDEPTH, St::AlwaysField),
        DecodeInt32<&C::HIGH>(FC::HIGH, St::AlwaysField),
        DecodeInt32<&C::LOW>(FC::LOW, St::AlwaysField),
        DecodeInt32<&C::LAST>(FC::LAST, St::AlwaysField),
        DecodeInt32<&C::CHANGE>(FC::CHANGE, St::AlwaysField),
        DecodeInt32<&C::QTY>(FC::QTY, St::AlwaysField),
        DecodeInt32<&C::PREVPRICE>(FC::PREVPRICE, St::AlwaysField),
        DecodeInt32<&C::WAPRICE>(FC::WAPRICE, St::AlwaysField),
        DecodeInt32<&C::NUMTRADES>(FC::NUMTRADES, St::AlwaysField),
        DecodeInt32<&C::CONTRACTS>(FC::CONTRACTS, St::AlwaysField),
        DecodeInt32<&C::OPENPOS>(FC::OPENPOS, St::AlwaysField),
        DecodeInt64<&C::VALTODAY>(FC::VALTODAY, St::AlwaysField),
        DecodeInt32Widened<&C::TIME>(FC::TIME, St::AlwaysField),
        DecodeInt32Widened<&C::MODTIME>(FC::MODTIME, St::AlwaysField),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

// Fills the same members as the binary form with the same stamps, so change tracking does not
// depend on the mode. Here too the revision ids are absent.
const DecodeTree& CLCommon::TextTree()
{
    using C = CLCommon;
    // VALTODAY needs Int64Text to keep the range it has in binary mode. The two times use TimeText
    // rather than IntegerText, because they are parsed as times before being stored in the members
    // that the binary form fills from integers.
    static const DecodeTree tree{
        DecodeText<&C::SECCODE>(FC::SECCODE, St::None),
        DecodeField<R::IntegerText, &C::BID>(FC::BID, St::AlwaysField),
        DecodeField<R::IntegerText, &C::BIDDEPTH>(FC::BIDDEPTH, St::AlwaysField),
        DecodeField<R::IntegerText, &C::OFFER>(FC::OFFER, St::AlwaysField),
        DecodeField<R::IntegerText, &C::OFFERDEPTH>(FC::OFFERDEPTH, St::AlwaysField),
        DecodeField<R::IntegerText, &C::HIGH>(FC::HIGH, St::AlwaysField),
        DecodeField<R::IntegerText, &C::LOW>(FC::LOW, St::AlwaysField),
        DecodeField<R::IntegerText, &C::LAST>(FC::LAST, St::AlwaysField),
        DecodeField<R::IntegerText, &C::CHANGE>(FC::CHANGE, St::AlwaysField),
        DecodeField<R::IntegerText, &C::QTY>(FC::QTY, St::AlwaysField),
        DecodeField<R::IntegerText, &C::PREVPRICE>(FC::PREVPRICE, St::AlwaysField),
        DecodeField<R::IntegerText, &C::WAPRICE>(FC::WAPRICE, St::AlwaysField),
        DecodeField<R::IntegerText, &C::NUMTRADES>(FC::NUMTRADES, St::AlwaysField),
        DecodeField<R::IntegerText, &C::CONTRACTS>(FC::CONTRACTS, St::AlwaysField),
        DecodeField<R::IntegerText, &C::OPENPOS>(FC::OPENPOS, St::AlwaysField),
        DecodeField<R::Int64Text, &C::VALTODAY>(FC::VALTODAY, St::AlwaysField),
        DecodeField<ParseRule::TimeText, &C::TIME>(FC::TIME, St::AlwaysField),
        DecodeField<ParseRule::TimeText, &C::MODTIME>(FC::MODTIME, St::AlwaysField),
    };
    return tree;
}

/*
 * Maps incoming fields to the members of seven reference row classes and adds a few small lookups
 * on the decoded rows. Every class offers a tree for binary values; complex products, price ranges
 * and assets also define a separate tree for text values, where some numbers need a converter of
 * their own. Three constructors enter zero in the change map for chosen field codes, so these have
 * an entry before any field is decoded. Legal and night securities can be linked to a CLSecurity
 * row, and their text getters prefer that row's names over their own data.
 */
#include "tables/rows/Reference.h"

#include "core/ProtocolValues.h"
#include "core/iface/MicexCodes.h"
#include "tables/RowFactory.h"
#include "tables/rows/Security.h"

VL_DEFINE_ROW_CLASS(CLComplexProduct)
VL_DEFINE_ROW_CLASS(CLLegalSecurity)
VL_DEFINE_ROW_CLASS(CLIssue)
VL_DEFINE_ROW_CLASS(CLNiteSecurity)
VL_DEFINE_ROW_CLASS(CLCcpPriceRange)
VL_DEFINE_ROW_CLASS(CLAsset)
VL_DEFINE_ROW_CLASS(CLInstrumentSettings)

namespace FC = FieldCode;
using S = StampRule;
using R = ParseRule;

namespace {

// Text-mode ID: integer text with a row stamp, and TYPE follows it every time.
bool ComplexProductId(CItem& row, const FieldInput& in)
{
    // Needs a CLComplexProduct row, since the cast is not checked; the text tree of that class is
    // where this function is bound.
    auto& r = static_cast<CLComplexProduct&>(row);
    const int32_t v = ParseFixedInt(in.value, 0, in.width);
    const bool changed = v != r.ID;
    r.ID = v;
    // Set outside the comparison, so TYPE is brought in line even when the same ID arrives again.
    // The result reports on ID alone. An ID of 12 gives TYPE E, and one that TypeLetter does not
    // know gives a question mark.
    r.TYPE = CLComplexProduct::TypeLetter(v);
    return changed;
}

// Integer text as the mantissa of a value with fixed decimals.
template <auto M, uint8_t Decimals>
bool ScaledText(CItem& row, const FieldInput& in)
{
    using Traits = decode_detail::MemberPointerTraits<decltype(M)>;
    // The row class is taken from the member pointer itself, so the template works for any row
    // class with a FixedPoint member and needs no class argument.
    FixedPoint& m = static_cast<typename Traits::Class&>(row).*M;
    // The text holds digits without a decimal point, and the number of decimals comes from the
    // template argument. The text 1250 stands for 12.50 with two decimals and for 1.250 with
    // three, so a wrong argument shifts the value by a power of ten without any error.
    const FixedPoint v = FixedPoint::Make(ParseFixedInt64Value(in.value, 0, in.width), Decimals);
    // Both parts are compared because equal mantissas with different decimals are different
    // values. The test is on representation, so 125 with one decimal and 1250 with two count as a
    // change although they are numerically equal.
    const bool changed = v.mantissa != m.mantissa || v.decimals != m.decimals;
    m = v;
    return changed;
}

// Lets a tree entry name the member and its decimals side by side. Both are template arguments
// because DecodeCustom takes a plain function address, which leaves no room for extra state.
template <auto M, uint8_t Decimals>
FieldDecoder DecodeScaledText(int32_t code, StampRule stamp)
{
    return DecodeCustom(code, &ScaledText<M, Decimals>, stamp);
}

} // namespace

// --- CLComplexProduct ---------------------------------------------------------

QString CLComplexProduct::TypeLetter(int32_t id)
{
    // Indexed directly by the id, so the order of the characters matters. It stops being
    // alphabetical after B: 11 gives B, 12 gives E, 16 gives C and 17 gives D.
    static const char kLetters[] = "0123456789ABEFGHCD";
    // The upper bound is the last index of the 18 characters. It must move together with the
    // string: a larger bound alone would read the terminator or run past the array.
    if (id >= 0 && id <= 17)
        return QString(QLatin1Char(kLetters[id]));
    // Ids outside the table. 800 yields the same letter as 16, and -1 the same as 17, so an id
    // cannot be recovered from its letter. Any other id falls through to the question mark, so the
    // result is never empty.
    switch (id) {
    case 800: return QStringLiteral("C");
    case -1: return QStringLiteral("D");
    case -999: return QStringLiteral("Z");
    default: return QStringLiteral("?");
    }
}

// TYPE is taken from its own field here, not derived from ID, so TypeLetter plays no part in
// binary decoding.
const DecodeTree& CLComplexProduct::BinaryTree()
{
    static const DecodeTree tree{
        DecodeInt32<&CLComplexProduct::ID>(FC::ID, S::Row),
        DecodeText<&CLComplexProduct::TYPE>(FC::TYPE, S::Row),
        DecodeText<&CLComplexProduct::DESCRIPTION>(FC::DESCRIPTION, S::Row),
    };
    return tree;
}

// There is no entry for TYPE, because ComplexProductId writes it along with ID. DESCRIPTION is
// trimmed here but not in the binary tree.
const DecodeTree& CLComplexProduct::TextTree()
{
    static const DecodeTree tree{
        DecodeCustom(FC::ID, &ComplexProductId, S::Row),
        DecodeTrimmedText<&CLComplexProduct::DESCRIPTION>(FC::DESCRIPTION, S::Row),
    };
    return tree;
}

// --- CLLegalSecurity ----------------------------------------------------------

CLLegalSecurity::CLLegalSecurity() : CItem(kKind)
{
    // Covers every code that BinaryTree stamps with S::Field, plus DESCRIPTION, which is stamped
    // with S::Row. A new field-stamped entry in the tree should be added here as well to keep the
    // two lists in step.
    for (int code : {FC::STATUS, FC::DISABLESHORTING, FC::SHORTINGLIMIT, FC::DESCRIPTION, FC::GROUP,
                     FC::D_LONG_MICEX, FC::D_SHORT_MICEX, FC::D_LONG_BROKER, FC::D_SHORT_BROKER, FC::D_TYPE,
                     FC::D0_LONG, FC::D0_SHORT, FC::DX_LONG, FC::DX_SHORT, FC::CHANGETIME, FC::DISCOUNTL0,
                     FC::DISCOUNTH0, FC::TURBOTRADE})
        m_changeMap.Set(code, 0);
}

QString CLLegalSecurity::GetShortNameText() const
{
    // The link decides, not the content: a linked security with an empty SHORTNAME yields an empty
    // text, and the row's own SHORTNAME is used only when the pointer is null. The name is read at
    // each call, so a later change in the linked row shows at once. The linked row must outlive
    // the link.
    return LinkedSecurity ? LinkedSecurity->SHORTNAME : SHORTNAME;
}

QString CLLegalSecurity::GetNameText() const
{
    // Same choice as in GetShortNameText, applied to the full name.
    return LinkedSecurity ? LinkedSecurity->SECNAME : SECNAME;
}

const DecodeTree& CLLegalSecurity::BinaryTree()
{
    using C = CLLegalSecurity;
    // Descriptive fields such as the codes and names carry S::Row, while the status, limits and
    // discounts carry S::Field. CATEGORY is the one number here stamped by row.
    static const DecodeTree tree{
        DecodeText<&C::SECBOARD>(FC::SECBOARD, S::Row),
        DecodeText<&C::SECCODE>(FC::SECCODE, S::Row),
        DecodeText<&C::SECNAME>(FC::SECNAME, S::Row),
        DecodeText<&C::SHORTNAME>(FC::SHORTNAME, S::Row),
        DecodeText<&C::MARKETCODE>(FC::MARKETCODE, S::Row),
        DecodeText<&C::DESCRIPTION>(FC::DESCRIPTION, S::Row),
        DecodeText<&C::STATUS>(FC::STATUS, S::Field),
        DecodeText<&C::D_TYPE>(FC::D_TYPE, S::Field),
        DecodeField<R::Byte, &C::DISABLESHORTING>(FC::DISABLESHORTING, S::Field),
        DecodeField<R::Byte, &C::TURBOTRADE>(FC::TURBOTRADE, S::Field),
        DecodeInt32<&C::CATEGORY>(FC::CATEGORY, S::Row),
        DecodeInt32<&C::SHORTINGLIMIT>(FC::SHORTINGLIMIT, S::Field),
        DecodeInt32<&C::GROUP>(FC::GROUP, S::Field),
        DecodeInt32<&C::D_LONG_MICEX>(FC::D_LONG_MICEX, S::Field),
        DecodeInt32<&C::D_SHORT_MICEX>(FC::D_SHORT_MICEX, S::Field),
        DecodeInt32<&C::D_LONG_BROKER>(FC::D_LONG_BROKER, S::Field),
        DecodeInt32<&C::D_SHORT_BROKER>(FC::D_SHORT_BROKER, S::Field),
        DecodeInt32<&C::D0_LONG>(FC::D0_LONG, S::Field),
        DecodeInt32<&C::D0_SHORT>(FC::D0_SHORT, S::Field),
        DecodeInt32<&C::DX_LONG>(FC::DX_LONG, S::Field),
        DecodeInt32<&C::DX_SHORT>(FC::DX_SHORT, S::Field),
        DecodeField<R::IntegerByType, &C::CHANGETIME>(FC::CHANGETIME, S::Field),
        DecodeField<R::FixedPoint, &C::DISCOUNTL0>(FC::DISCOUNTL0, S::Field),
        DecodeField<R::FixedPoint, &C::DISCOUNTH0>(FC::DISCOUNTH0, S::Field),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

// --- CLIssue --------------------------------------------------------------------

const DecodeTree& CLIssue::BinaryTree()
{
    // ISSUECODE is the one text trimmed here; the other texts are stored under the plain text
    // rule.
    static const DecodeTree tree{
        DecodeText<&CLIssue::SHORTNAME>(FC::SHORTNAME, S::Row),
        DecodeText<&CLIssue::SECBOARD>(FC::SECBOARD, S::Row),
        DecodeText<&CLIssue::SECCODE>(FC::SECCODE, S::Row),
        DecodeText<&CLIssue::ISSUENUMBER>(FC::ISSUENUMBER, S::Row),
        DecodeTrimmedText<&CLIssue::ISSUECODE>(FC::ISSUECODE, S::Row),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

// --- CLNiteSecurity -------------------------------------------------------------

CLNiteSecurity::CLNiteSecurity() : CItem(kKind)
{
    // STATUS is the single code that BinaryTree stamps with S::Field, so one entry is enough.
    m_changeMap.Set(FC::STATUS, 0);
}

QString CLNiteSecurity::GetSecurityText() const
{
    // Without a link the bare code is shown in brackets, so SECCODE ABC gives [ABC]. This lets a
    // reader tell an unresolved code from a real display name, and it also keeps the null pointer
    // from being followed.
    if (!LinkedSecurity)
        return QLatin1Char('[') + SECCODE + QLatin1Char(']');
    return LinkedSecurity->GetDisplayName();
}

const DecodeTree& CLNiteSecurity::BinaryTree()
{
    static const DecodeTree tree{
        DecodeText<&CLNiteSecurity::NITEBOARD>(FC::NITEBOARD, S::Row),
        DecodeText<&CLNiteSecurity::SECBOARD>(FC::SECBOARD, S::Row),
        DecodeText<&CLNiteSecurity::SECCODE>(FC::SECCODE, S::Row),
        DecodeText<&CLNiteSecurity::STATUS>(FC::STATUS, S::Field),
        DecodeRowState(),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

// --- CLCcpPriceRange ------------------------------------------------------------

CLCcpPriceRange::CLCcpPriceRange() : CItem(kKind)
{
    // Seeds the discounts, the settlement price and the change time. The limits and the RTL_RUB
    // and RTH_RUB values are also field-stamped in the trees but get no entry here.
    for (int code : {FC::DISCOUNT, FC::DISCOUNT_L, FC::DISCOUNT_H, FC::SETTLEPRICE, FC::CHANGETIME})
        m_changeMap.Set(code, 0);
}

const DecodeTree& CLCcpPriceRange::BinaryTree()
{
    using C = CLCcpPriceRange;
    static const DecodeTree tree{
        DecodeText<&C::SECCODE>(FC::SECCODE, S::Row),
        DecodeInt32<&C::NUM>(FC::NUM, S::Row),
        DecodeInt64<&C::LIMITBEGIN>(FC::LIMITBEGIN, S::Field),
        DecodeInt64<&C::LIMITEND>(FC::LIMITEND, S::Field),
        DecodeInt32<&C::DISCOUNT>(FC::DISCOUNT, S::Field),
        DecodeField<R::Double, &C::RTL_RUB>(FC::RTL_RUB, S::Field),
        DecodeField<R::Double, &C::RTH_RUB>(FC::RTH_RUB, S::Field),
        DecodeInt64<&C::LIMITBEGIN_RUB>(FC::LIMITBEGIN_RUB, S::Field),
        DecodeInt64<&C::LIMITEND_RUB>(FC::LIMITEND_RUB, S::Field),
        DecodeInt32<&C::DISCOUNT_L>(FC::DISCOUNT_L, S::Field),
        DecodeInt32<&C::DISCOUNT_H>(FC::DISCOUNT_H, S::Field),
        DecodeField<R::Double, &C::SETTLEPRICE>(FC::SETTLEPRICE, S::Field),
        DecodeField<R::IntegerByType, &C::CHANGETIME>(FC::CHANGETIME, S::Field),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

// Same members as the binary tree, with rules for text: doubles come from FloatText and CHANGETIME
// from TimeText instead of IntegerByType. The amounts use S::AlwaysField where the binary tree has
// S::Field, and the revision ids are read in the binary tree alone.
const DecodeTree& CLCcpPriceRange::TextTree()
{
    using C = CLCcpPriceRange;
    static const DecodeTree tree{
        DecodeText<&C::SECCODE>(FC::SECCODE, S::None),
        DecodeField<R::IntegerText, &C::NUM>(FC::NUM, S::None),
        DecodeField<R::Int64Text, &C::LIMITBEGIN>(FC::LIMITBEGIN, S::AlwaysField),
        DecodeField<R::Int64Text, &C::LIMITEND>(FC::LIMITEND, S::AlwaysField),
        DecodeField<R::IntegerText, &C::DISCOUNT>(FC::DISCOUNT, S::AlwaysField),
        DecodeField<R::FloatText, &C::RTL_RUB>(FC::RTL_RUB, S::AlwaysField),
        DecodeField<R::FloatText, &C::RTH_RUB>(FC::RTH_RUB, S::AlwaysField),
        DecodeField<R::Int64Text, &C::LIMITBEGIN_RUB>(FC::LIMITBEGIN_RUB, S::AlwaysField),
        DecodeField<R::Int64Text, &C::LIMITEND_RUB>(FC::LIMITEND_RUB, S::AlwaysField),
        DecodeField<R::IntegerText, &C::DISCOUNT_L>(FC::DISCOUNT_L, S::AlwaysField),
        DecodeField<R::IntegerText, &C::DISCOUNT_H>(FC::DISCOUNT_H, S::AlwaysField),
        DecodeField<R::FloatText, &C::SETTLEPRICE>(FC::SETTLEPRICE, S::AlwaysField),
        DecodeField<R::TimeText, &C::CHANGETIME>(FC::CHANGETIME, S::AlwaysField),
    };
    return tree;
}

// --- CLAsset ----------------------------------------------------------------------

const DecodeTree& CLAsset::BinaryTree()
{
    using C = CLAsset;
    // The fixed-point members use R::FixedPoint without a decimals argument, whereas the text tree
    // has to state the decimals for each of them.
    static const DecodeTree tree{
        DecodeText<&C::ASSET>(FC::ASSET, S::Row),
        DecodeText<&C::NAME>(FC::NAME, S::Row),
        DecodeText<&C::SHORTNAME>(FC::SHORTNAME, S::Row),
        DecodeText<&C::LATNAME>(FC::LATNAME, S::Row),
        DecodeText<&C::GROUPASSET>(FC::GROUPASSET, S::Row),
        DecodeText<&C::ASSETTYPE>(FC::ASSETTYPE, S::Row),
        DecodeText<&C::COLLATERAL>(FC::COLLATERAL, S::Row),
        DecodeText<&C::ISCURR>(FC::ISCURR, S::Row),
        DecodeText<&C::FULLCOVEREDFLAG>(FC::FULLCOVEREDFLAG, S::Row),
        DecodeField<R::Byte, &C::DECIMALS>(FC::DECIMALS, S::Row),
        DecodeField<R::Double, &C::RC>(FC::RC, S::Field),
        DecodeField<R::Double, &C::RCRUB>(FC::RCRUB, S::Field),
        DecodeField<R::Double, &C::RTL_RUB>(FC::RTL_RUB, S::Field),
        DecodeField<R::Double, &C::RTH_RUB>(FC::RTH_RUB, S::Field),
        DecodeField<R::Double, &C::CBRATE>(FC::CBRATE, S::Field),
        DecodeField<R::Double, &C::UNIT>(FC::UNIT, S::Field),
        DecodeField<R::FixedPoint, &C::LIMIT_END_RUB>(FC::LIMIT_END_RUB, S::Field),
        DecodeField<R::FixedPoint, &C::LRATE>(FC::LRATE, S::Field),
        DecodeField<R::FixedPoint, &C::CRATE>(FC::CRATE, S::Field),
        DecodeField<R::FixedPoint, &C::HRATE>(FC::HRATE, S::Field),
        DecodeField<R::FixedPoint, &C::LPENRATE>(FC::LPENRATE, S::Field),
        DecodeField<R::FixedPoint, &C::HPENRATE>(FC::HPENRATE, S::Field),
        DecodeField<R::FixedPoint, &C::REPODISCOUNT>(FC::REPODISCOUNT, S::Field),
        DecodeField<R::FixedPoint, &C::DISCOUNT_L>(FC::DISCOUNT_L, S::Field),
        DecodeField<R::FixedPoint, &C::DISCOUNT_H>(FC::DISCOUNT_H, S::Field),
        DecodeField<R::FixedPoint, &C::DISCOUNTL0>(FC::DISCOUNTL0, S::Field),
        DecodeField<R::FixedPoint, &C::DISCOUNTH0>(FC::DISCOUNTH0, S::Field),
        DecodeField<R::FixedPoint, &C::DISCOUNT_SYM>(FC::DISCOUNT_SYM, S::Field),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

const DecodeTree& CLAsset::TextTree()
{
    using C = CLAsset;
    // The decimals given here set the scale of the stored value: two for LIMIT_END_RUB and the
    // five rates from LRATE to HPENRATE, three for REPODISCOUNT and the DISCOUNT members. Text 150
    // thus becomes 1.50 in LRATE but 0.150 in DISCOUNT_L.
    static const DecodeTree tree{
        DecodeText<&C::ASSET>(FC::ASSET, S::None),
        DecodeText<&C::NAME>(FC::NAME, S::None),
        DecodeText<&C::SHORTNAME>(FC::SHORTNAME, S::None),
        DecodeText<&C::LATNAME>(FC::LATNAME, S::None),
        DecodeText<&C::GROUPASSET>(FC::GROUPASSET, S::None),
        DecodeText<&C::ASSETTYPE>(FC::ASSETTYPE, S::None),
        DecodeText<&C::COLLATERAL>(FC::COLLATERAL, S::None),
        DecodeText<&C::ISCURR>(FC::ISCURR, S::None),
        DecodeText<&C::FULLCOVEREDFLAG>(FC::FULLCOVEREDFLAG, S::None),
        DecodeField<R::IntegerText, &C::DECIMALS>(FC::DECIMALS, S::None),
        DecodeField<R::FloatText, &C::RC>(FC::RC, S::AlwaysField),
        DecodeField<R::FloatText, &C::RCRUB>(FC::RCRUB, S::AlwaysField),
        DecodeField<R::FloatText, &C::RTL_RUB>(FC::RTL_RUB, S::AlwaysField),
        DecodeField<R::FloatText, &C::RTH_RUB>(FC::RTH_RUB, S::AlwaysField),
        DecodeField<R::FloatText, &C::CBRATE>(FC::CBRATE, S::AlwaysField),
        DecodeField<R::FloatText, &C::UNIT>(FC::UNIT, S::AlwaysField),
        DecodeScaledText<&C::LIMIT_END_RUB, 2>(FC::LIMIT_END_RUB, S::AlwaysField),
        DecodeScaledText<&C::LRATE, 2>(FC::LRATE, S::AlwaysField),
        DecodeScaledText<&C::CRATE, 2>(FC::CRATE, S::AlwaysField),
        DecodeScaledText<&C::HRATE, 2>(FC::HRATE, S::AlwaysField),
        DecodeScaledText<&C::LPENRATE, 2>(FC::LPENRATE, S::AlwaysField),
        DecodeScaledText<&C::HPENRATE, 2>(FC::HPENRATE, S::AlwaysField),
        DecodeScaledText<&C::REPODISCOUNT, 3>(FC::REPODISCOUNT, S::AlwaysField),
        DecodeScaledText<&C::DISCOUNT_L, 3>(FC::DISCOUNT_L, S::AlwaysField),
        DecodeScaledText<&C::DISCOUNT_H, 3>(FC::DISCOUNT_H, S::AlwaysField),
        DecodeScaledText<&C::DISCOUNTL0, 3>(FC::DISCOUNTL0, S::AlwaysField),
        DecodeScaledText<&C::DISCOUNTH0, 3>(FC::DISCOUNTH0, S::AlwaysField),
        DecodeScaledText<&C::DISCOUNT_SYM, 3>(FC::DISCOUNT_SYM, S::AlwaysField),
    };
    return tree;
}

// --- CLInstrumentSettings ---------------------------------------------------------

const DecodeTree& CLInstrumentSettings::BinaryTree()
{
    // An empty tree: no field code is tied to a member, not even the revision ids, so decoding
    // through it sets nothing in the row. Callers still get a valid reference, as with the other
    // classes.
    static const DecodeTree tree{};
    return tree;
}

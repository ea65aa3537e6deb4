/*
 * Lists which coded field fills which member for a group of small reference records. Each
 * BinaryTree builds its list on the first call and returns the same object afterwards. Entries
 * that name a member use the row stamp, with PORTFOLIO of the rating record as the one exception.
 * Each list that has entries ends with the two revision ids.
 */
#include "tables/rows/KeyRows.h"

#include "core/iface/MicexCodes.h"
#include "tables/RowFactory.h"

VL_DEFINE_ROW_CLASS(CLKey)
VL_DEFINE_ROW_CLASS(CLTariffPlan)
VL_DEFINE_ROW_CLASS(CLTariff)
VL_DEFINE_ROW_CLASS(CLRating)
VL_DEFINE_ROW_CLASS(CLPlayer)
VL_DEFINE_ROW_CLASS(CLDecimals)
VL_DEFINE_ROW_CLASS(CLPledge)

namespace FC = FieldCode;
using S = StampRule;
using R = ParseRule;

// The four times use IntegerByType, whereas the ids and the key length use a fixed 32-bit rule.
const DecodeTree& CLKey::BinaryTree()
{
    static const DecodeTree tree{
        DecodeInt32<&CLKey::KEYID>(FC::KEYID, S::Row),
        DecodeInt32<&CLKey::CLIENTID>(FC::CLIENTID, S::Row),
        DecodeInt32<&CLKey::KEYLENGTH>(FC::KEYLENGTH, S::Row),
        DecodeText<&CLKey::BROKERREF>(FC::BROKERREF, S::Row),
        DecodeText<&CLKey::FULLNAME>(FC::FULLNAME, S::Row),
        DecodeText<&CLKey::ORGANIZATION>(FC::ORGANIZATION, S::Row),
        DecodeText<&CLKey::POSITION>(FC::POSITION, S::Row),
        DecodeText<&CLKey::STATUS>(FC::STATUS, S::Row),
        DecodeText<&CLKey::CRYPTOSYSTEM>(FC::CRYPTOSYSTEM, S::Row),
        DecodeText<&CLKey::KEYDATA>(FC::KEYDATA, S::Row),
        DecodeText<&CLKey::DESCRIPTION>(FC::DESCRIPTION, S::Row),
        DecodeField<R::IntegerByType, &CLKey::CREATETIME>(FC::CREATETIME, S::Row),
        DecodeField<R::IntegerByType, &CLKey::ACTIVATETIME>(FC::ACTIVATETIME, S::Row),
        DecodeField<R::IntegerByType, &CLKey::EXPIRETIME>(FC::EXPIRETIME, S::Row),
        DecodeField<R::IntegerByType, &CLKey::COMPROMISETIME>(FC::COMPROMISETIME, S::Row),
        DecodeRowState(),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

const DecodeTree& CLTariffPlan::BinaryTree()
{
    static const DecodeTree tree{
        DecodeText<&CLTariffPlan::TARIFFID>(FC::TARIFFID, S::Row),
        DecodeText<&CLTariffPlan::NAME>(FC::NAME, S::Row),
        DecodeText<&CLTariffPlan::DESCRIPTION>(FC::DESCRIPTION, S::Row),
        DecodeRowState(),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

// TARIFFID is read as text here and in CLTariffPlan, so a change of rule in one tree should be
// made in the other to keep the values comparable. VALUE is 64-bit, while COMMISSIONRATE is
// 32-bit, as their members are.
const DecodeTree& CLTariff::BinaryTree()
{
    static const DecodeTree tree{
        DecodeText<&CLTariff::TARIFFID>(FC::TARIFFID, S::Row),
        DecodeInt64<&CLTariff::VALUE>(FC::VALUE, S::Row),
        DecodeInt32<&CLTariff::COMMISSIONRATE>(FC::COMMISSIONRATE, S::Row),
        DecodeRowState(),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

const DecodeTree& CLRating::BinaryTree()
{
    // PORTFOLIO alone takes the field stamp, which sets it apart from the ids and the nickname.
    // This list and that of CLPlayer have no row state entry.
    static const DecodeTree tree{
        DecodeInt32<&CLRating::PLAYERID>(FC::PLAYERID, S::Row),
        DecodeInt32<&CLRating::CLIENTID>(FC::CLIENTID, S::Row),
        DecodeInt32<&CLRating::CATEGORY>(FC::CATEGORY, S::Row),
        DecodeText<&CLRating::NICKNAME>(FC::NICKNAME, S::Row),
        DecodeInt64<&CLRating::PORTFOLIO>(FC::PORTFOLIO, S::Field),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

// The PLAYERS fields, read like the sister RATING table's.
const DecodeTree& CLPlayer::BinaryTree()
{
    // SERIES and NUMBER are read as text, not as integers, so leading zeros are kept: 0045 stays
    // 0045 and does not become 45.
    static const DecodeTree tree{
        DecodeInt32<&CLPlayer::PLAYERID>(FC::PLAYERID, S::Row),
        DecodeInt32<&CLPlayer::CATEGORY>(FC::CATEGORY, S::Row),
        DecodeText<&CLPlayer::LOGIN>(FC::LOGIN, S::Row),
        DecodeText<&CLPlayer::PASSWORD>(FC::PASSWORD, S::Row),
        DecodeText<&CLPlayer::NICKNAME>(FC::NICKNAME, S::Row),
        DecodeText<&CLPlayer::FULLNAME>(FC::FULLNAME, S::Row),
        DecodeText<&CLPlayer::DOCUMENT>(FC::DOCUMENT, S::Row),
        DecodeText<&CLPlayer::SERIES>(FC::SERIES, S::Row),
        DecodeText<&CLPlayer::NUMBER>(FC::NUMBER, S::Row),
        DecodeText<&CLPlayer::EMAIL>(FC::EMAIL, S::Row),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

// This record has no numeric id; NAME is the only other value stored beside DECIMALS.
const DecodeTree& CLDecimals::BinaryTree()
{
    static const DecodeTree tree{
        DecodeText<&CLDecimals::NAME>(FC::NAME, S::Row),
        DecodeInt32<&CLDecimals::DECIMALS>(FC::DECIMALS, S::Row),
        DecodeRowState(),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

const DecodeTree& CLPledge::BinaryTree()
{
    // The empty braces give a tree without entries, so decoding through it stores no field, not
    // even a revision id.
    static const DecodeTree tree{};
    return tree;
}

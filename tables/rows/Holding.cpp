/*
 * Maps the coded fields of holding and position records onto row members, with one list of entries
 * per record layout. Several codes can feed one member, so tables that send the same quantity
 * under different codes fill the same row type. The nested share block takes another path: its
 * entry names ReadShares, which passes the bytes back to the table list along with the row's own
 * share elements. Each list is a function-local static, built on the first call and then shared by
 * the rows of its class, so it must hold nothing that belongs to a single row.
 */
#include "tables/rows/Holding.h"

#include "core/iface/MicexCodes.h"
#include "tables/RowFactory.h"
#include "tables/TableList.h"

// CAPositions adds no data members to CLHolding, yet it is defined as a class of its own because
// it has its own kind, 103, and its own decode tree. CAdmPositions is not in this list: it keeps
// kind 103 from its base, and no table holds it.
VL_DEFINE_ROW_CLASS(CShares)
VL_DEFINE_ROW_CLASS(CLHolding)
VL_DEFINE_ROW_CLASS(CAPositions)

namespace FC = FieldCode;
using R = ParseRule;
using S = StampRule;

void ReadShares(CTableList& list, CItem& row, const char* value, qsizetype length)
{
    // The cast is unchecked, so this function may only be named in the trees of CLHolding and
    // classes derived from it; CAPositions qualifies by inheritance. The target is the array of
    // three elements inside the row, so the elements live exactly as long as the row does.
    list.ReadSharesBlock(value, length, static_cast<CLHolding&>(row).TNSHARES);
}

// TN, CLIENTID, OPENBAL, CURRENTPOS and MIN are inherited through CPos; the remaining members
// named here are declared in CShares. Unlike the holding trees, this one gives the current and
// planned amounts the row stamp, not the field stamp, and it has no row state entry.
const DecodeTree& CShares::BinaryTree()
{
    // CURRENTPOS arrives as 58, or as 52 the way the holdings tables number it.
    static const DecodeTree tree{
        DecodeField<R::Int32, &CShares::TN>(FC::TN, S::Row),
        DecodeField<R::Int32, &CShares::CLIENTID>(FC::CLIENTID, S::Row),
        DecodeField<R::Text, &CShares::SECCODE>(FC::SECCODE, S::Row),
        DecodeField<R::Int64, &CShares::OPENBAL>(FC::OPENBAL, S::Row),
        DecodeField<R::Int64, &CShares::CURRENTPOS>(FC::CURRENTPOS, S::Row),
        DecodeField<R::Int64, &CShares::MIN>(FC::MIN, S::Row),
        DecodeField<R::Int64, &CShares::PLANNEDPOSBUY>(FC::PLANNEDPOSBUY, S::Row),
        DecodeField<R::Int64, &CShares::PLANNEDPOSSELL>(FC::PLANNEDPOSSELL, S::Row),
        DecodeRevId(),
        DecodeRevId2(),
        DecodeField<R::Int64, &CShares::CURRENTPOS>(FC::CURENTPOS, S::Row),
    };
    // The static outlives the call, so callers may keep the reference while the program runs.
    return tree;
}

// In text mode numbers come as characters, so the entries use IntegerText and Int64Text where the
// binary tree uses Int32 and Int64. The stamps differ too: None replaces Row, and AlwaysField
// replaces Field. There are no entries for the T0, T1 and T3 amounts, the share block, the row
// state or the revision ids, so this tree leaves those members as they were.
const DecodeTree& CLHolding::TextTree()
{
    // CURENTPOS is a separate code, not a misspelling to tidy up: the CShares tree lists it beside
    // CURRENTPOS, and replacing it here would make the tree listen for another field. AVRPOSNPRICE
    // takes the 32-bit rule because its member is int32_t, while the amounts around it are
    // int64_t. ISSUECODE is the one text read with the trimming rule; it is also the code by which
    // the ISSUES row is found for ISSUENUMBER.
    static const DecodeTree tree{
        DecodeField<R::IntegerText, &CLHolding::CLIENTID>(FC::CLIENTID, S::None),
        DecodeField<R::Text, &CLHolding::DEPOID>(FC::DEPOID, S::None),
        DecodeField<R::Text, &CLHolding::FIRMID>(FC::FIRMID, S::None),
        DecodeField<R::Text, &CLHolding::SECCODE>(FC::SECCODE, S::None),
        DecodeField<R::Text, &CLHolding::ACCTYPE>(FC::ACCTYPE, S::None),
        DecodeField<R::Text, &CLHolding::TRDACCID>(FC::TRDACCID, S::None),
        DecodeField<R::Text, &CLHolding::TICKER>(FC::TICKER, S::None),
        DecodeField<R::Text, &CLHolding::SECBOARD>(FC::SECBOARD, S::None),
        DecodeField<R::TrimmedText, &CLHolding::ISSUECODE>(FC::ISSUECODE, S::None),
        DecodeField<R::Int64Text, &CLHolding::OPENBAL>(FC::OPENBAL, S::None),
        DecodeField<R::Int64Text, &CLHolding::OPENBAL>(FC::STARTNET, S::None),
        DecodeField<R::Int64Text, &CLHolding::MIN>(FC::MIN, S::None),
        DecodeField<R::Int64Text, &CLHolding::STARTBUY>(FC::STARTBUY, S::None),
        DecodeField<R::Int64Text, &CLHolding::STARTSELL>(FC::STARTSELL, S::None),
        DecodeField<R::Int64Text, &CLHolding::POSITIONVALUE>(FC::POSITIONVALUE, S::None),
        DecodeField<R::Int64Text, &CLHolding::FREE>(FC::FREE, S::AlwaysField),
        DecodeField<R::Int64Text, &CLHolding::RESERVED>(FC::RESERVED, S::AlwaysField),
        DecodeField<R::Int64Text, &CLHolding::TODAYBUY>(FC::TODAYBUY, S::AlwaysField),
        DecodeField<R::Int64Text, &CLHolding::TODAYSELL>(FC::TODAYSELL, S::AlwaysField),
        DecodeField<R::Int64Text, &CLHolding::CBPLUSED>(FC::CBPLUSED, S::AlwaysField),
        DecodeField<R::Int64Text, &CLHolding::CBPLPLANNED>(FC::CBPLPLANNED, S::AlwaysField),
        DecodeField<R::Int64Text, &CLHolding::VARMARGIN>(FC::VARMARGIN, S::AlwaysField),
        DecodeField<R::Int64Text, &CLHolding::VARMARGINOPT>(FC::VARMARGINOPT, S::AlwaysField),
        DecodeField<R::Int64Text, &CLHolding::VARMARGINREAL>(FC::VARMARGINREAL, S::AlwaysField),
        DecodeField<R::IntegerText, &CLHolding::AVRPOSNPRICE>(FC::AVRPOSNPRICE, S::AlwaysField),
        DecodeField<R::Int64Text, &CLHolding::CURRENTPOS>(FC::CURENTPOS, S::AlwaysField),
        DecodeField<R::Int64Text, &CLHolding::CURRENTPOS>(FC::QTYNET, S::AlwaysField),
        DecodeField<R::Int64Text, &CLHolding::PLANNEDPOSBUY>(FC::OUTSTANDINGBUY, S::AlwaysField),
        DecodeField<R::Int64Text, &CLHolding::PLANNEDPOSBUY>(FC::OPENBUYS, S::AlwaysField),
        DecodeField<R::Int64Text, &CLHolding::PLANNEDPOSSELL>(FC::OUTSTANDINGSELL, S::AlwaysField),
        DecodeField<R::Int64Text, &CLHolding::PLANNEDPOSSELL>(FC::OPENSELLS, S::AlwaysField),
    };
    return tree;
}

// Opening balances and minimums carry the row stamp, while current and planned amounts carry the
// field stamp. The term groups follow the same split: OPENBALT0 and MINT0 use Row, but
// CURRENTPOST0 and PLANNEDPOSBUYT0 use Field. A new amount should be placed on the matching side
// of that line, and a member with several codes needs the same stamp on each of them.
const DecodeTree& CLHolding::BinaryTree()
{
    // The alias entries share a member, not a code. For example, 150 sent as QTYNET ends up in
    // CURRENTPOS just as it would under CURENTPOS, and 20 sent as OPENBUYS ends up in
    // PLANNEDPOSBUY. The TNSHARES entry names a function instead of a member, because one field
    // there fills several elements.
    static const DecodeTree tree{
        DecodeField<R::Int32, &CLHolding::CLIENTID>(FC::CLIENTID, S::Row),
        DecodeField<R::Text, &CLHolding::DEPOID>(FC::DEPOID, S::Row),
        DecodeField<R::Text, &CLHolding::FIRMID>(FC::FIRMID, S::Row),
        DecodeField<R::Text, &CLHolding::SECCODE>(FC::SECCODE, S::Row),
        DecodeField<R::Text, &CLHolding::ACCTYPE>(FC::ACCTYPE, S::Row),
        DecodeField<R::Text, &CLHolding::TRDACCID>(FC::TRDACCID, S::Row),
        DecodeField<R::Text, &CLHolding::TICKER>(FC::TICKER, S::Row),
        DecodeField<R::Text, &CLHolding::SECBOARD>(FC::SECBOARD, S::Row),
        DecodeField<R::TrimmedText, &CLHolding::ISSUECODE>(FC::ISSUECODE, S::Row),
        DecodeField<R::Int64, &CLHolding::OPENBAL>(FC::OPENBAL, S::Row),
        DecodeField<R::Int64, &CLHolding::OPENBAL>(FC::STARTNET, S::Row),
        DecodeField<R::Int64, &CLHolding::MIN>(FC::MIN, S::Row),
        DecodeField<R::Int64, &CLHolding::STARTBUY>(FC::STARTBUY, S::Row),
        DecodeField<R::Int64, &CLHolding::STARTSELL>(FC::STARTSELL, S::Row),
        DecodeField<R::Int64, &CLHolding::POSITIONVALUE>(FC::POSITIONVALUE, S::Row),
        DecodeField<R::Int64, &CLHolding::FREE>(FC::FREE, S::Field),
        DecodeField<R::Int64, &CLHolding::RESERVED>(FC::RESERVED, S::Field),
        DecodeField<R::Int64, &CLHolding::TODAYBUY>(FC::TODAYBUY, S::Field),
        DecodeField<R::Int64, &CLHolding::TODAYSELL>(FC::TODAYSELL, S::Field),
        DecodeField<R::Int64, &CLHolding::CBPLUSED>(FC::CBPLUSED, S::Field),
        DecodeField<R::Int64, &CLHolding::CBPLPLANNED>(FC::CBPLPLANNED, S::Field),
        DecodeField<R::Int64, &CLHolding::VARMARGIN>(FC::VARMARGIN, S::Field),
        DecodeField<R::Int64, &CLHolding::VARMARGINOPT>(FC::VARMARGINOPT, S::Field),
        DecodeField<R::Int64, &CLHolding::VARMARGINREAL>(FC::VARMARGINREAL, S::Field),
        DecodeField<R::Int32, &CLHolding::AVRPOSNPRICE>(FC::AVRPOSNPRICE, S::Field),
        DecodeField<R::Int64, &CLHolding::OPENBALT0>(FC::OPENBALT0, S::Row),
        DecodeField<R::Int64, &CLHolding::MINT0>(FC::MINT0, S::Row),
        DecodeField<R::Int64, &CLHolding::OPENBALT1>(FC::OPENBALT1, S::Row),
        DecodeField<R::Int64, &CLHolding::MINT1>(FC::MINT1, S::Row),
        DecodeField<R::Int64, &CLHolding::OPENBALT3>(FC::OPENBALT3, S::Row),
        DecodeField<R::Int64, &CLHolding::MINT3>(FC::MINT3, S::Row),
        DecodeField<R::Int64, &CLHolding::CURRENTPOST0>(FC::CURRENTPOST0, S::Field),
        DecodeField<R::Int64, &CLHolding::PLANNEDPOSBUYT0>(FC::PLANNEDPOSBUYT0, S::Field),
        DecodeField<R::Int64, &CLHolding::PLANNEDPOSSELLT0>(FC::PLANNEDPOSSELLT0, S::Field),
        DecodeField<R::Int64, &CLHolding::CURRENTPOST1>(FC::CURRENTPOST1, S::Field),
        DecodeField<R::Int64, &CLHolding::PLANNEDPOSBUYT1>(FC::PLANNEDPOSBUYT1, S::Field),
        DecodeField<R::Int64, &CLHolding::PLANNEDPOSSELLT1>(FC::PLANNEDPOSSELLT1, S::Field),
        DecodeField<R::Int64, &CLHolding::CURRENTPOST3>(FC::CURRENTPOST3, S::Field),
        DecodeField<R::Int64, &CLHolding::PLANNEDPOSBUYT3>(FC::PLANNEDPOSBUYT3, S::Field),
        DecodeField<R::Int64, &CLHolding::PLANNEDPOSSELLT3>(FC::PLANNEDPOSSELLT3, S::Field),
        DecodeNested(FC::TNSHARES, &ReadShares),
        DecodeRowState(),
        DecodeRevId(),
        DecodeRevId2(),
        DecodeField<R::Int64, &CLHolding::CURRENTPOS>(FC::CURENTPOS, S::Field),
        DecodeField<R::Int64, &CLHolding::CURRENTPOS>(FC::QTYNET, S::Field),
        DecodeField<R::Int64, &CLHolding::PLANNEDPOSBUY>(FC::OUTSTANDINGBUY, S::Field),
        DecodeField<R::Int64, &CLHolding::PLANNEDPOSBUY>(FC::OPENBUYS, S::Field),
        DecodeField<R::Int64, &CLHolding::PLANNEDPOSSELL>(FC::OUTSTANDINGSELL, S::Field),
        DecodeField<R::Int64, &CLHolding::PLANNEDPOSSELL>(FC::OPENSELLS, S::Field),
    };
    return tree;
}

// This static function hides the one in CLHolding; it does not override it, so the class named in
// the call decides which tree is used. Without it, CAPositions::BinaryTree() would resolve to the
// base tree, which has no entry for CURRENTPOS or for the PLANNEDBUY and PLANNEDSELL codes.
const DecodeTree& CAPositions::BinaryTree()
{
    // The planned amounts arrive under shorter codes but land in the inherited members: 500 sent
    // as PLANNEDBUYT1 is stored in PLANNEDPOSBUYT1. There are no T3 entries, nor any for FIRMID,
    // ACCTYPE or the margin values, so those members keep what they held before.
    static const DecodeTree tree{
        DecodeField<R::Int32, &CAPositions::CLIENTID>(FC::CLIENTID, S::Row),
        DecodeField<R::Text, &CAPositions::DEPOID>(FC::DEPOID, S::Row),
        DecodeField<R::Text, &CAPositions::SECCODE>(FC::SECCODE, S::Row),
        DecodeField<R::TrimmedText, &CAPositions::ISSUECODE>(FC::ISSUECODE, S::Row),
        DecodeField<R::Int64, &CAPositions::OPENBAL>(FC::OPENBAL, S::Row),
        DecodeField<R::Int64, &CAPositions::MIN>(FC::MIN, S::Row),
        DecodeField<R::Int64, &CAPositions::OPENBALT0>(FC::OPENBALT0, S::Row),
        DecodeField<R::Int64, &CAPositions::MINT0>(FC::MINT0, S::Row),
        DecodeField<R::Int64, &CAPositions::OPENBALT1>(FC::OPENBALT1, S::Row),
        DecodeField<R::Int64, &CAPositions::MINT1>(FC::MINT1, S::Row),
        DecodeField<R::Int64, &CAPositions::CURRENTPOS>(FC::CURRENTPOS, S::Field),
        DecodeField<R::Int64, &CAPositions::PLANNEDPOSBUY>(FC::PLANNEDBUY, S::Field),
        DecodeField<R::Int64, &CAPositions::PLANNEDPOSSELL>(FC::PLANNEDSELL, S::Field),
        DecodeField<R::Int64, &CAPositions::CURRENTPOST0>(FC::CURRENTPOST0, S::Field),
        DecodeField<R::Int64, &CAPositions::PLANNEDPOSBUYT0>(FC::PLANNEDBUYT0, S::Field),
        DecodeField<R::Int64, &CAPositions::PLANNEDPOSSELLT0>(FC::PLANNEDSELLT0, S::Field),
        DecodeField<R::Int64, &CAPositions::CURRENTPOST1>(FC::CURRENTPOST1, S::Field),
        DecodeField<R::Int64, &CAPositions::PLANNEDPOSBUYT1>(FC::PLANNEDBUYT1, S::Field),
        DecodeField<R::Int64, &CAPositions::PLANNEDPOSSELLT1>(FC::PLANNEDSELLT1, S::Field),
        DecodeNested(FC::TNSHARES, &ReadShares),
        DecodeRowState(),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

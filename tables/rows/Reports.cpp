/*
 * Maps protocol field codes to the members of five row classes, so that an incoming record of a
 * trade report, delivery report, transaction-error fee or detail, or transfer can be decoded into
 * its row. Each tree is a static table built on the first call and then handed out by reference;
 * an entry ties a field code to a parse rule, a member and a stamp rule. CLReport has separate
 * trees for binary and text input, and two of its fields go through custom functions that store
 * the value themselves and return whether it changed. The other four classes serve their binary
 * tree for text input as well, so an edit to one of those trees affects both modes.
 */
#include "tables/rows/Reports.h"

#include "core/ProtocolValues.h"
#include "core/iface/MicexCodes.h"
#include "tables/RowFactory.h"

#include <cstring>

// These lines pair with VL_DECLARE_RUNTIME_CLASS in the class bodies, so a row class added to the
// header needs its own line here too.
VL_DEFINE_ROW_CLASS(CLReport)
VL_DEFINE_ROW_CLASS(CLDeliveryReport)
VL_DEFINE_ROW_CLASS(CLErrTransFee)
VL_DEFINE_ROW_CLASS(CLErrTransDetail)
VL_DEFINE_ROW_CLASS(CLTransfer)

namespace FC = FieldCode;
using S = StampRule;
using R = ParseRule;

namespace {

// Text-mode WITHDRAWTIME: "000000" and six blanks mean no time.
bool WithdrawTimeText(CItem& row, const FieldInput& in)
{
    // The cast is not checked at run time. It holds because this function is listed in CLReport's
    // text tree and in no other.
    auto& r = static_cast<CLReport&>(row);
    qsizetype n = 0;
    // The value need not end in a zero byte, so the scan stops at the field width or at the first
    // zero, whichever comes first. The width is tested before the byte is read.
    while (n < in.width && in.value[n] != '\0')
        ++n;
    const QByteArray text(in.value, n);
    TimeValue v = 0;
    // Both spellings leave v at 0, the member's default. A row that held a time and now receives
    // "000000" therefore goes back to 0 and reports a change, while a row already at 0 reports
    // none.
    if (text != "000000" && text != "      ")
        v = TimeTextOrNone(in.value, int(n), in.fieldCode);
    // Compared before the store; after it the two would always be equal and no change would be
    // reported.
    const bool changed = v != r.WITHDRAWTIME;
    r.WITHDRAWTIME = v;
    return changed;
}

// Binary QUANTITY: eight bytes when the field is at least that wide, else a
// 32-bit value widened.
bool QuantityBinary(CItem& row, const FieldInput& in)
{
    auto& r = static_cast<CLReport&>(row);
    // A field wider than eight bytes has its first eight read. A narrower one is read as signed 32
    // bits and then widened, so four bytes of FF give -1 and not 4294967295.
    const int64_t v = in.width >= 8 ? field_values::LoadLittleEndian<int64_t>(in.value, 8)
                                    : int64_t(field_values::LoadLittleEndian<int32_t>(in.value, in.width));
    const bool changed = v != r.QUANTITY;
    r.QUANTITY = v;
    return changed;
}

} // namespace

// --- CLReport -------------------------------------------------------------------------

const DecodeTree& CLReport::BinaryTree()
{
    using C = CLReport;
    // The fields that identify the report use S::Row, while the status, amounts, dates and times
    // use S::Field. QUANTITY needs the custom reader because its width varies; VALUE and
    // COMMISSION go through the plain 64-bit rule. Row state and the two revision ids have entries
    // here and none in the text tree.
    static const DecodeTree tree{
        DecodeText<&C::SECBOARD>(FC::SECBOARD, S::Row),
        DecodeText<&C::SECCODE>(FC::SECCODE, S::Row),
        DecodeText<&C::USERID>(FC::USERID, S::Row),
        DecodeText<&C::FIRMID>(FC::FIRMID, S::Row),
        DecodeText<&C::TRDACCID>(FC::TRDACCID, S::Row),
        DecodeText<&C::CPFIRMID>(FC::CPFIRMID, S::Row),
        DecodeText<&C::CPTRDACCID>(FC::CPTRDACCID, S::Row),
        DecodeText<&C::REPORTTYPE>(FC::REPORTTYPE, S::Row),
        DecodeText<&C::REPORTKIND>(FC::REPORTKIND, S::Row),
        DecodeText<&C::STATUS>(FC::STATUS, S::Field),
        DecodeInt64<&C::REPORTNO>(FC::REPORTNO, S::Row),
        DecodeInt64<&C::VALUE>(FC::VALUE, S::Field),
        DecodeInt64<&C::COMMISSION>(FC::COMMISSION, S::Field),
        DecodeCustom(FC::QUANTITY, &QuantityBinary, S::Field),
        DecodeField<R::IntegerByType, &C::REPORTDATE>(FC::REPORTDATE, S::Field),
        DecodeField<R::IntegerByType, &C::REPORTTIME>(FC::REPORTTIME, S::Field),
        DecodeField<R::IntegerByType, &C::WITHDRAWTIME>(FC::WITHDRAWTIME, S::Field),
        DecodeRowState(),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

// Fills the same members as the binary tree, but from text: dates, times and numbers each have
// their own text rule.
const DecodeTree& CLReport::TextTree()
{
    using C = CLReport;
    // The stamp rules differ from the binary tree. STATUS, QUANTITY, VALUE, COMMISSION and
    // WITHDRAWTIME use S::AlwaysField and the rest S::None, including REPORTDATE and REPORTTIME,
    // which are S::Field in binary mode. A field added to one tree has to be added to the other by
    // hand.
    static const DecodeTree tree{
        DecodeText<&C::SECBOARD>(FC::SECBOARD, S::None),
        DecodeText<&C::SECCODE>(FC::SECCODE, S::None),
        DecodeText<&C::USERID>(FC::USERID, S::None),
        DecodeText<&C::FIRMID>(FC::FIRMID, S::None),
        DecodeText<&C::TRDACCID>(FC::TRDACCID, S::None),
        DecodeText<&C::CPFIRMID>(FC::CPFIRMID, S::None),
        DecodeText<&C::CPTRDACCID>(FC::CPTRDACCID, S::None),
        DecodeText<&C::REPORTTYPE>(FC::REPORTTYPE, S::None),
        DecodeText<&C::REPORTKIND>(FC::REPORTKIND, S::None),
        DecodeText<&C::STATUS>(FC::STATUS, S::AlwaysField),
        DecodeField<R::Int64Text, &C::REPORTNO>(FC::REPORTNO, S::None),
        DecodeField<R::DateText, &C::REPORTDATE>(FC::REPORTDATE, S::None),
        DecodeField<R::TimeText, &C::REPORTTIME>(FC::REPORTTIME, S::None),
        DecodeField<R::WideIntegerText, &C::QUANTITY>(FC::QUANTITY, S::AlwaysField),
        DecodeField<R::Int64Text, &C::VALUE>(FC::VALUE, S::AlwaysField),
        DecodeField<R::Int64Text, &C::COMMISSION>(FC::COMMISSION, S::AlwaysField),
        DecodeCustom(FC::WITHDRAWTIME, &WithdrawTimeText, S::AlwaysField),
    };
    return tree;
}

// --- CLDeliveryReport -------------------------------------------------------------------

const DecodeTree& CLDeliveryReport::BinaryTree()
{
    using C = CLDeliveryReport;
    // The fields that name the delivery stamp the row; the session, positions, obligations and
    // progress fields stamp themselves. The two RUR amounts are 64-bit hundredths, so 12345 stands
    // for 123.45, while the UNI counts are 32-bit. The three reserved members have no entry and
    // keep their defaults.
    static const DecodeTree tree{
        DecodeText<&C::SECCODE>(FC::SECCODE, S::Row),
        DecodeText<&C::ACCOUNT>(FC::ACCOUNT, S::Row),
        DecodeText<&C::ACCTYPE>(FC::ACCTYPE, S::Row),
        DecodeText<&C::SETTLEPAIR>(FC::SETTLEPAIR, S::Row),
        DecodeText<&C::ASSETCODE>(FC::ASSETCODE, S::Row),
        DecodeText<&C::ISSUECODE>(FC::ISSUECODE, S::Row),
        DecodeInt32<&C::SECID>(FC::SECID, S::Row),
        DecodeField<R::IntegerByType, &C::DATE>(FC::DATE, S::Row),
        DecodeInt32<&C::SESSIONID>(FC::SESSIONID, S::Field),
        DecodeInt32<&C::INITIALPOS>(FC::INITIALPOS, S::Field),
        DecodeInt32<&C::EXCLUDEDPOS>(FC::EXCLUDEDPOS, S::Field),
        DecodeInt32<&C::UNEXECUTEDPOS>(FC::UNEXECUTEDPOS, S::Field),
        DecodeInt32<&C::EXECUTIONSTATE>(FC::EXECUTIONSTATE, S::Field),
        DecodeInt32<&C::OBLIGUNI>(FC::OBLIGUNI, S::Field),
        DecodeInt32<&C::FULFILUNI>(FC::FULFILUNI, S::Field),
        DecodeInt32<&C::STEP>(FC::STEP, S::Field),
        DecodeInt32<&C::GENID>(FC::GENID, S::Field),
        DecodeInt64<&C::OBLIGRUR>(FC::OBLIGRUR, S::Field),
        DecodeInt64<&C::FULFILRUR>(FC::FULFILRUR, S::Field),
        DecodeRowState(),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

// --- CLErrTransFee / CLErrTransDetail ----------------------------------------------------

const DecodeTree& CLErrTransFee::BinaryTree()
{
    using C = CLErrTransFee;
    // LOGIN is stored without a stamp, whereas the other data fields stamp the row. TIME is read
    // as a plain 64-bit integer, not by the type-dependent rule that the report dates use, and
    // there is no row-state entry.
    static const DecodeTree tree{
        DecodeText<&C::LOGIN>(FC::LOGIN, S::None),
        DecodeInt32<&C::ID>(FC::ID, S::Row),
        DecodeInt64<&C::TIME>(FC::TIME, S::Row),
        DecodeInt32<&C::SESSIONID>(FC::SESSIONID, S::Row),
        DecodeInt32<&C::POINTS>(FC::POINTS, S::Row),
        DecodeInt64<&C::FEE>(FC::FEE, S::Row),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

// Has the same frame as the fee tree, with the transaction type, error code and error count in
// place of points and fee.
const DecodeTree& CLErrTransDetail::BinaryTree()
{
    using C = CLErrTransDetail;
    static const DecodeTree tree{
        DecodeText<&C::LOGIN>(FC::LOGIN, S::None),
        DecodeInt32<&C::ID>(FC::ID, S::Row),
        DecodeInt64<&C::TIME>(FC::TIME, S::Row),
        DecodeInt32<&C::SESSIONID>(FC::SESSIONID, S::Row),
        DecodeInt32<&C::TRANSTYPE>(FC::TRANSTYPE, S::Row),
        DecodeInt32<&C::ERRORCODE>(FC::ERRORCODE, S::Row),
        DecodeInt32<&C::ERRORCOUNT>(FC::ERRORCOUNT, S::Row),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

// --- CLTransfer ---------------------------------------------------------------------------

const DecodeTree& CLTransfer::BinaryTree()
{
    using C = CLTransfer;
    // Every data field here uses S::Row, so no field of a transfer is stamped by itself.
    // DIRECTION, TYPE and INSTTYPE are single bytes, and AMOUNT goes through the fixed-point rule
    // into a FixedPoint member instead of a bare integer. CURRENCYID has no entry and stays 0
    // after decoding.
    static const DecodeTree tree{
        DecodeInt64<&C::TRANSFERID>(FC::TRANSFERID, S::Row),
        DecodeInt64<&C::MATCHID>(FC::MATCHID, S::Row),
        DecodeInt64<&C::TIME>(FC::TIME, S::Row),
        DecodeInt64<&C::FLAGS>(FC::FLAGS, S::Row),
        DecodeInt32<&C::SESSIONID>(FC::SESSIONID, S::Row),
        DecodeInt32<&C::CLEARINGID>(FC::CLEARINGID, S::Row),
        DecodeInt32<&C::SHIFT>(FC::SHIFT, S::Row),
        DecodeText<&C::USERID>(FC::USERID, S::Row),
        DecodeText<&C::ACCOUNT>(FC::ACCOUNT, S::Row),
        DecodeText<&C::CLIENTCODE>(FC::CLIENTCODE, S::Row),
        DecodeText<&C::SECCODE>(FC::SECCODE, S::Row),
        DecodeText<&C::SPOTCODE>(FC::SPOTCODE, S::Row),
        DecodeField<R::Byte, &C::DIRECTION>(FC::DIRECTION, S::Row),
        DecodeField<R::Byte, &C::TYPE>(FC::TYPE, S::Row),
        DecodeField<R::Byte, &C::INSTTYPE>(FC::INSTTYPE, S::Row),
        DecodeField<R::FixedPoint, &C::AMOUNT>(FC::AMOUNT, S::Row),
        DecodeRowState(),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

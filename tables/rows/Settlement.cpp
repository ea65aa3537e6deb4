/*
 * Decodes the rows for settlement codes, settlement terms per security, currencies, sessions,
 * system time and trade times. The row classes hand out constant tables that tie a field code to a
 * member, a parse rule and a stamp rule, with separate tables for binary and text input. The
 * binary tables also end with the DecodeRevId and DecodeRevId2 entries, which the text tables do
 * not have. Accrued interest and system time need handlers of their own in text mode. The system
 * time handlers merge a date field and a time field into one TIME, so each depends on the value
 * the row already holds.
 */
#include "tables/rows/Settlement.h"

#include "core/Cp1251.h"
#include "core/LogTrace.h"
#include "core/ProtocolValues.h"
#include "core/iface/MicexCodes.h"
#include "platform/Exceptions.h"
#include "platform/SystemTime.h"
#include "tables/RowFactory.h"
#include "tables/rows/FieldRules.h"

#include <cmath>
#include <ctime>

VL_DEFINE_ROW_CLASS(CLSettleCode)
VL_DEFINE_ROW_CLASS(CLSecSettleCode)
VL_DEFINE_ROW_CLASS(CLCurrency)
VL_DEFINE_ROW_CLASS(CLSession)
VL_DEFINE_ROW_CLASS(CLSysTime)
VL_DEFINE_ROW_CLASS(CLTradeTime)

namespace FC = FieldCode;
using S = StampRule;
using R = ParseRule;

namespace {

// The runtime's text-to-number reading over the value's bytes up to the first
// zero byte: leading white space, the longest number, 0 when there is none.
double FloatOfText(const char* value, int width)
{
    // The value is bounded by its width and need not end in a zero byte, so both limits are
    // checked, the width first to avoid reading past the field.
    qsizetype n = 0;
    while (n < width && value[n] != '\0')
        ++n;
    const QByteArray text(value, n);
    const QByteArray trimmed = text.trimmed();
    // Longest prefix that reads as a number.
    for (qsizetype len = trimmed.size(); len > 0; --len) {
        bool ok = false;
        const double v = trimmed.left(len).toDouble(&ok);
        if (ok)
            return v;
    }
    return 0.0;
}

// Text-mode ACCRUEDINT / ACCRUEDINT2: a decimal-text field (type 3) is read as
// its integer digits, any other as float text.
template <auto M>
bool AccruedText(CItem& row, const FieldInput& in)
{
    // The cast is unchecked: this handler may be listed only in a CLSecSettleCode table, and M
    // must be one of its double members.
    double& m = static_cast<CLSecSettleCode&>(row).*M;
    // The type 3 branch passes 0 as the second argument and applies no scale afterwards, so the
    // member holds the digits as a whole number. The other branch keeps the fraction written in
    // the text.
    const double v = in.fieldType == 3 ? double(ParseFixedInt64Value(in.value, 0, in.width))
                                       : FloatOfText(in.value, in.width);
    // A NaN counts as a change on every read, even when the member already holds one, because NaN
    // never compares equal to itself.
    const bool changed = std::isnan(v) || v != m;
    m = v;
    return changed;
}

// Splits a time into local calendar parts in the caller's own struct, not in the static buffer
// that localtime would share. Returns false when the time cannot be represented, and the parts
// must not be used then.
bool LocalParts(TimeValue t, std::tm& out)
{
    const std::time_t tt = std::time_t(t);
    return localtime_r(&tt, &out) != nullptr;
}

// The new TIME from the date of `date` and the time of day of `clock`; the
// row keeps its TIME when the parts do not make a time.
void AssembleSysTime(CLSysTime& row, TimeValue date, TimeValue clock, int fieldCode, const FieldInput& in)
{
    std::tm d{};
    std::tm c{};
    TimeValue v = 0;
    // Both inputs are full times, and only half of each is used: the calendar day of one, the time
    // of day of the other. A date of 6 March 2024 and a clock reading 10:15:00 on any day give 6
    // March 2024 10:15:00.
    if (LocalParts(date, d) && LocalParts(clock, c)) {
        try {
            // std::tm counts years from 1900 and months from 0, so March 2024 is held as 124 and 2
            // and needs both offsets.
            v = LocalTimeOf(d.tm_year + 1900, d.tm_mon + 1, d.tm_mday, c.tm_hour, c.tm_min, c.tm_sec);
        } catch (const CInvalidArgException&) {
            // An impossible combination is turned into 0 so that it shares the path below with a
            // failed split and does not abort the decoding.
            v = 0;
        }
    }
    // Zero serves as the mark for no time, so it is logged with the raw field text and never
    // stored.
    if (v == 0) {
        LogTrace(QStringLiteral("Impossible date or time \"%1\" in field %2 read as none")
                     .arg(Cp1251ToString(in.value, in.width), QString::number(fieldCode)));
        return;
    }
    row.TIME = v;
}

// Replaces the day and keeps the time of day already in TIME. A result of 0 from the parser leaves
// the row as it was.
bool SysTimeDate(CItem& item, const FieldInput& in)
{
    auto& row = static_cast<CLSysTime&>(item);
    const TimeValue date = DateTextOrNone(in.value, in.width, in.fieldCode);
    if (date != 0)
        AssembleSysTime(row, date, row.TIME, in.fieldCode, in);
    // The result is false even when TIME has moved, unlike AccruedText, which reports whether its
    // member changed.
    return false;
}

// The counterpart of SysTimeDate: keeps the day in TIME and replaces the time of day. The
// constructor sets TIME to the current time, so a clock field that arrives before any date is
// combined with the current day.
bool SysTimeTime(CItem& item, const FieldInput& in)
{
    auto& row = static_cast<CLSysTime&>(item);
    const TimeValue clock = TimeTextOrNone(in.value, in.width, in.fieldCode);
    if (clock != 0)
        AssembleSysTime(row, row.TIME, clock, in.fieldCode, in);
    return false;
}

} // namespace

// --- CLSettleCode -------------------------------------------------------------------

const DecodeTree& CLSettleCode::BinaryTree()
{
    using C = CLSettleCode;
    // Built on the first call and shared by all later ones, as are the other tables here; callers
    // get a reference that stays valid while the program runs.
    static const DecodeTree tree{
        DecodeText<&C::SETTLECODE>(FC::SETTLECODE, S::None),
        DecodeText<&C::DESCRIPTION>(FC::DESCRIPTION, S::None),
        DecodeInt32Widened<&C::SETTLEDATE>(FC::SETTLEDATE, S::None),
        DecodeInt32Widened<&C::SETTLEDATE2>(FC::SETTLEDATE2, S::None),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

const DecodeTree& CLSettleCode::TextTree()
{
    using C = CLSettleCode;
    // The dates arrive as characters here, so they go through R::DateText where the binary table
    // widens a 32-bit integer.
    static const DecodeTree tree{
        DecodeText<&C::SETTLECODE>(FC::SETTLECODE, S::None),
        DecodeText<&C::DESCRIPTION>(FC::DESCRIPTION, S::None),
        DecodeField<R::DateText, &C::SETTLEDATE>(FC::SETTLEDATE, S::None),
        DecodeField<R::DateText, &C::SETTLEDATE2>(FC::SETTLEDATE2, S::None),
    };
    return tree;
}

// --- CLSecSettleCode ----------------------------------------------------------------

const DecodeTree& CLSecSettleCode::BinaryTree()
{
    using C = CLSecSettleCode;
    // The board, security, settlement code and repo term use S::Row, while the terms that belong
    // to that combination use S::Field.
    static const DecodeTree tree{
        DecodeText<&C::SECBOARD>(FC::SECBOARD, S::Row),
        DecodeText<&C::SECCODE>(FC::SECCODE, S::Row),
        DecodeText<&C::SETTLECODE>(FC::SETTLECODE, S::Row),
        DecodeInt32<&C::REPOTERM>(FC::REPOTERM, S::Row),
        DecodeField<R::Double, &C::ACCRUEDINT>(FC::ACCRUEDINT, S::Field),
        DecodeField<R::Double, &C::ACCRUEDINT2>(FC::ACCRUEDINT2, S::Field),
        DecodeInt32<&C::PRICE2>(FC::PRICE2, S::Field),
        DecodeInt32<&C::REPORATE>(FC::REPORATE, S::Field),
        DecodeField<R::IntegerByType, &C::SETTLEDATE>(FC::SETTLEDATE, S::Field),
        DecodeField<R::IntegerByType, &C::SETTLEDATE2>(FC::SETTLEDATE2, S::Field),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

const DecodeTree& CLSecSettleCode::TextTree()
{
    using C = CLSecSettleCode;
    // The two accrued amounts go through AccruedText because their reading depends on the field
    // type sent with the value. The same four leading fields as in the binary table are set apart
    // by their stamp rule, here S::None against S::AlwaysField.
    static const DecodeTree tree{
        DecodeText<&C::SECBOARD>(FC::SECBOARD, S::None),
        DecodeText<&C::SECCODE>(FC::SECCODE, S::None),
        DecodeText<&C::SETTLECODE>(FC::SETTLECODE, S::None),
        DecodeField<R::IntegerText, &C::REPOTERM>(FC::REPOTERM, S::None),
        DecodeCustom(FC::ACCRUEDINT, &AccruedText<&C::ACCRUEDINT>, S::AlwaysField),
        DecodeCustom(FC::ACCRUEDINT2, &AccruedText<&C::ACCRUEDINT2>, S::AlwaysField),
        DecodeField<R::DecimalText, &C::PRICE2>(FC::PRICE2, S::AlwaysField),
        DecodeField<R::DecimalText, &C::REPORATE>(FC::REPORATE, S::AlwaysField),
        DecodeField<R::DateText, &C::SETTLEDATE>(FC::SETTLEDATE, S::AlwaysField),
        DecodeField<R::DateText, &C::SETTLEDATE2>(FC::SETTLEDATE2, S::AlwaysField),
    };
    return tree;
}

// --- CLCurrency ---------------------------------------------------------------------

const DecodeTree& CLCurrency::BinaryTree()
{
    using C = CLCurrency;
    static const DecodeTree tree{
        DecodeText<&C::CURRCODE>(FC::CURRCODE, S::None),
        DecodeText<&C::CURRENCYNAME>(FC::CURRENCYNAME, S::None),
        DecodeText<&C::CROSSRATE>(FC::CROSSRATE, S::None),
        DecodeText<&C::ASSET>(FC::ASSET, S::None),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

const DecodeTree& CLCurrency::TextTree()
{
    using C = CLCurrency;
    static const DecodeTree tree{
        DecodeText<&C::CURRCODE>(FC::CURRCODE, S::None),
        DecodeText<&C::CURRENCYNAME>(FC::CURRENCYNAME, S::None),
        DecodeText<&C::CROSSRATE>(FC::CROSSRATE, S::None),
        DecodeText<&C::ASSET>(FC::ASSET, S::None),
    };
    return tree;
}

// --- CLSession ----------------------------------------------------------------------

const DecodeTree& CLSession::BinaryTree()
{
    using C = CLSession;
    // SESSIONID alone uses S::Row; the states, the byte switches and the begin and end times use
    // S::Field.
    static const DecodeTree tree{
        DecodeInt32<&C::SESSIONID>(FC::SESSIONID, S::Row),
        DecodeInt32<&C::STATE>(FC::STATE, S::Field),
        DecodeInt32<&C::OPTSESSIONID>(FC::OPTSESSIONID, S::Field),
        DecodeInt32<&C::INTERCLSTATE>(FC::INTERCLSTATE, S::Field),
        DecodeField<R::Byte, &C::EVENINGON>(FC::EVENINGON, S::Field),
        DecodeField<R::Byte, &C::MORNINGON>(FC::MORNINGON, S::Field),
        DecodeField<R::Byte, &C::CLEARED>(FC::CLEARED, S::Field),
        DecodeField<R::IntegerByType, &C::BEGIN>(FC::BEGIN, S::Field),
        DecodeField<R::IntegerByType, &C::END>(FC::END, S::Field),
        DecodeField<R::IntegerByType, &C::INTERCLBEGIN>(FC::INTERCLBEGIN, S::Field),
        DecodeField<R::IntegerByType, &C::INTERCLEND>(FC::INTERCLEND, S::Field),
        DecodeField<R::IntegerByType, &C::EVENINGBEGIN>(FC::EVENINGBEGIN, S::Field),
        DecodeField<R::IntegerByType, &C::EVENINGEND>(FC::EVENINGEND, S::Field),
        DecodeField<R::IntegerByType, &C::MORNINGBEGIN>(FC::MORNINGBEGIN, S::Field),
        DecodeField<R::IntegerByType, &C::MORNINGEND>(FC::MORNINGEND, S::Field),
        DecodeField<R::IntegerByType, &C::POSTRANSFERBEGIN>(FC::POSTRANSFERBEGIN, S::Field),
        DecodeField<R::IntegerByType, &C::POSTRANSFEREND>(FC::POSTRANSFEREND, S::Field),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

// --- CLSysTime ----------------------------------------------------------------------

CLSysTime::CLSysTime() : CItem(kKind), TIME(TimeValue(CurrentUnixTime())) {}

const DecodeTree& CLSysTime::BinaryTree()
{
    using C = CLSysTime;
    // TIME comes as a single integer here, so no merging of date and clock is needed.
    static const DecodeTree tree{
        DecodeField<R::IntegerByType, &C::TIME>(FC::TIME, S::Row),
        DecodeInt32<&C::MEMORYUSAGE>(FC::MEMORYUSAGE, S::Row),
        DecodeInt32<&C::CPUUSAGE>(FC::CPUUSAGE, S::Row),
        DecodeInt32<&C::CURRENTCONNECTIONS>(FC::CURRENTCONNECTIONS, S::Row),
        DecodeInt32<&C::ACTIVECONNECTIONS>(FC::ACTIVECONNECTIONS, S::Row),
        DecodeInt32<&C::TOTALCONNECTIONS>(FC::TOTALCONNECTIONS, S::Row),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

const DecodeTree& CLSysTime::TextTree()
{
    // Both entries write the same member, each replacing its own half, so either field may come
    // first or come alone.
    static const DecodeTree tree{
        DecodeCustom(FC::TIME, &SysTimeTime, S::None),
        DecodeCustom(FC::DATE, &SysTimeDate, S::None),
    };
    return tree;
}

// --- CLTradeTime --------------------------------------------------------------------

CLTradeTime::CLTradeTime() : CItem(kKind), TIME(TimeValue(CurrentUnixTime())) {}

const DecodeTree& CLTradeTime::BinaryTree()
{
    using C = CLTradeTime;
    static const DecodeTree tree{
        DecodeText<&C::INSTRID>(FC::INSTRID, S::Row),
        DecodeText<&C::BOARDID>(FC::BOARDID, S::Row),
        DecodeText<&C::TYPE>(FC::TYPE, S::Row),
        DecodeText<&C::STATUS>(FC::STATUS, S::Field),
        DecodeField<R::IntegerByType, &C::TIME>(FC::TIME, S::Field),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

const DecodeTree& CLTradeTime::TextTree()
{
    using C = CLTradeTime;
    // Only a time field is listed, so TIME is stored directly by its parse rule, without the
    // merging that CLSysTime does.
    static const DecodeTree tree{
        DecodeText<&C::INSTRID>(FC::INSTRID, S::None),
        DecodeText<&C::BOARDID>(FC::BOARDID, S::None),
        DecodeText<&C::TYPE>(FC::TYPE, S::None),
        DecodeText<&C::STATUS>(FC::STATUS, S::AlwaysField),
        DecodeField<R::TimeText, &C::TIME>(FC::TIME, S::AlwaysField),
    };
    return tree;
}

// The text of a table cell: a row, one of the table's column descriptors,
// the table window's settings and the session's time settings make it. The
// row kind's table of cell rules picks the member and the format; what no
// plain format says is a small function below.
#include "tablemodel/TableBase.h"

#include "core/Cp1251.h"
#include "core/DateTimeText.h"
#include "core/ScaledDecimal.h"
#include "core/TextHelpers.h"
#include "tablemodel/CellFunctions.h"
#include "tablemodel/RowRules.h"
#include "tablemodel/ShownClock.h"
#include "tablemodel/ValueFormat.h"
#include "tables/RowFactory.h"
#include "tables/rows/AccountRows.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Clearing.h"
#include "tables/rows/Client.h"
#include "tables/rows/Depository.h"
#include "tables/rows/Derivatives.h"
#include "tables/rows/Holding.h"
#include "tables/rows/KeyRows.h"
#include "tables/rows/MessageRows.h"
#include "tables/rows/Order.h"
#include "tables/rows/Positions.h"
#include "tables/rows/Quote.h"
#include "tables/rows/Reference.h"
#include "tables/rows/Reports.h"
#include "tables/rows/Security.h"
#include "tables/rows/Settlement.h"
#include "tables/rows/Trade.h"
#include "tables/rows/UsTrade.h"

#include <cmath>
#include <cstdio>

namespace rowrules {

namespace {

// Rows use the lowest 32-bit value to mark a number that is not there; the formats that know the
// mark test for it before formatting.
constexpr int32_t kAbsent32 = INT32_MIN;
const QString kDashes = QStringLiteral("- - -");

// Decimals come from rows; a count no 64-bit value could fill is cut, so a
// bad DECIMALS field cannot make a text of millions of zeros.
int Clamped(int64_t decimals)
{
    return int(std::clamp<int64_t>(decimals, 0, 30));
}

// Widens a member to 64 bits with its sign, so a 32-bit mark such as kAbsent32 still compares
// equal afterwards. A type that is not an integer gives 0.
int64_t IntegerOf(const void* p, MemberType type)
{
    switch (type) {
    case MemberType::I32: return *static_cast<const int32_t*>(p);
    case MemberType::I64: return *static_cast<const int64_t*>(p);
    case MemberType::U8: return *static_cast<const uint8_t*>(p);
    default: return 0;
    }
}

// a + b, held at the 64-bit limits.
int64_t SaturatingAdd(int64_t a, int64_t b)
{
    int64_t r = 0;
    // A sum overflows only when both operands have the same sign, so the sign of b alone tells
    // which limit was passed.
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? INT64_MAX : INT64_MIN;
    return r;
}

int64_t SaturatingSub(int64_t a, int64_t b)
{
    int64_t r = 0;
    // A difference overflows upwards only when b is negative and downwards only when b is
    // positive, the reverse of the sum.
    if (__builtin_sub_overflow(a, b, &r))
        return b < 0 ? INT64_MAX : INT64_MIN;
    return r;
}

QString Number(int64_t v, int d) { return FormatScaled(v, Clamped(d), true, true); }
QString NumberPositive(int64_t v, int d) { return FormatScaledPositive(v, Clamped(d), true, true); }
QString NumberNonZero(int64_t v, int d) { return FormatScaledNonZero(v, Clamped(d), true, true); }
QString NumberNonNegative(int64_t v, int d) { return FormatScaledNonNegative(v, Clamped(d), true, true); }
QString Signed(int64_t v, int d) { return FormatScaledSigned(v, Clamped(d), true, true); }

QString TrimRight(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

QString Underscores(QString s)
{
    s.replace(QLatin1Char('_'), QLatin1Char(' '));
    return s;
}

QString Bracketed(const QString& code) { return QLatin1Char('[') + code + QLatin1Char(']'); }

QString Time(const CellContext& c, TimeValue v)
{
    return ShownTimeText(c.session.TimeSettings(), v);
}

QString Date(const CellContext& c, TimeValue v)
{
    return ShownDateText(c.session.TimeSettings(), v);
}

QString ShortDate(const CellContext& c, TimeValue v)
{
    return ShownShortDateText(c.session.TimeSettings(), v);
}

QString ShortDateTime(const CellContext& c, TimeValue v)
{
    return ShownShortDateTimeText(c.session.TimeSettings(), v);
}

QString Money(const CellContext& c, int64_t amount)
{
    // The cast is unchecked, so the money formats belong only in rules for position rows; currency
    // and rate come from the row, the display currency from the table.
    const auto& p = static_cast<const CLPositions&>(c.row);
    return c.table.FormatMoney(amount, p.BASECURRCODE, p.BASERATE);
}

// A row counts as repo when its settlement code starts with R. Stop orders are read through
// CLOrder and both trade kinds through CLBaseTrade; any other kind is never repo. The pointer to
// the text stays valid because it refers to the row's own member.
bool IsRepoRow(const CItem& row)
{
    const QString* settle = nullptr;
    switch (row.m_nKind) {
    case CLOrder::kKind:
    case CLStopOrder::kKind:
        settle = &static_cast<const CLOrder&>(row).SETTLECODE.Text();
        break;
    case CLTrade::kKind:
    case CLBaseTrade::kKind:
        settle = &static_cast<const CLBaseTrade&>(row).SETTLECODE.Text();
        break;
    default:
        return false;
    }
    return !settle->isEmpty() && settle->at(0) == QLatin1Char('R');
}

bool IsMarginRow(const CItem& row)
{
    const auto& p = static_cast<const CLPositions&>(row);
    return p.MARGINTRADING || p.USEMARGINLEVEL;
}

// The broker-server position row without a client: the totals row the table
// model adds. Beside CLIENTID the row creator's mark (a member no field fills).
bool IsRowWithoutClient(const CItem& row)
{
    const auto& p = static_cast<const CAPositions&>(row);
    return p.CLIENTID <= 0 && p.m_nHoldingValue8 == 0;
}

// Picks the scale of a number: fixed in the rule, or taken from the row through the context.
// PriceQty is the scale of a price times a quantity, so the two counts are added, in 64 bits to
// avoid overflow, and then cut: 2 and 3 give 5.
int DecimalsOf(const CellRule& r, const CellContext& c)
{
    switch (r.dec) {
    case Dec::Const: return r.decimals;
    case Dec::Price: return c.priceDecimals;
    case Dec::Qty: return c.qtyDecimals;
    case Dec::PriceQty: return Clamped(int64_t(c.priceDecimals) + c.qtyDecimals);
    }
    return 0;
}

QString OneCharacter(uint8_t code)
{
    // Code 0 stands for no character and gives an empty text; other codes are read in the
    // Windows-1251 code page.
    return code ? QString(Cp1251ToWChar(code)) : QString();
}

// Writes the text of a table-driven cell; false when the cell has none.
bool Render(const CellRule& r, const CellContext& c, QString& text)
{
    // These early returns come before r.member is called, so a rule with one of these formats
    // needs no member accessor.
    if (r.fmt == Fmt::Custom)
        return r.custom(c, text);
    if (r.fmt == Fmt::Empty || r.fmt == Fmt::Unstored) {
        text.clear();
        return true;
    }
    const void* p = r.member(c.row);
    const int d = DecimalsOf(r, c);
    const int fieldId = c.column.FieldId();
    // Three stages follow: formats that read a string, then members of type double or FixedPoint,
    // and last everything held as an integer. The format decides how p is cast in the first stage,
    // so a rule's format and member type must agree.
    switch (r.fmt) {
    case Fmt::Text:
        text = *static_cast<const QString*>(p);
        return true;
    case Fmt::TextTrimRight:
        text = TrimRight(*static_cast<const QString*>(p));
        return true;
    case Fmt::TextTrimmed:
        text = static_cast<const QString*>(p)->trimmed();
        return true;
    case Fmt::Enum:
        c.table.GetEnumText(text, fieldId, *static_cast<const QString*>(p));
        return true;
    // The code may be stored as one byte or as a string; both become a string before the lookup.
    case Fmt::EnumChar: {
        const QString code = r.type == MemberType::U8 ? OneCharacter(*static_cast<const uint8_t*>(p))
                                                       : *static_cast<const QString*>(p);
        c.table.GetEnumText(text, fieldId, code);
        return true;
    }
    case Fmt::EnumOrCode: {
        const QString& code = *static_cast<const QString*>(p);
        c.table.GetEnumText(text, fieldId, code);
        // A code with no text in the table is shown as it stands, where Enum would leave the cell
        // empty.
        if (text.isEmpty())
            text = code;
        return true;
    }
    default:
        break;
    }

    if (r.type == MemberType::F64) {
        const double x = *static_cast<const double*>(p);
        switch (r.fmt) {
        // A negative count in the rule is passed to the formatter unchanged and wins over the
        // count taken from the row.
        case Fmt::Real: text = FormatDoubleScaled(x, r.decimals < 0 ? r.decimals : d, true, true); return true;
        case Fmt::RealPositive: text = FormatDoubleScaledPositive(x, d, true, true); return true;
        case Fmt::G15: text = FormatDoubleG15(x); return true;
        case Fmt::G15Positive: text = FormatDoubleG15Positive(x); return true;
        default: text.clear(); return true;
        }
    }
    if (r.type == MemberType::Fixed) {
        const auto& f = *static_cast<const FixedPoint*>(p);
        switch (r.fmt) {
        case Fmt::Fixed: text = FormatFixedValue(f, d); return true;
        case Fmt::FixedG15: text = FormatFixedValueG15(f); return true;
        // Only INSTTYPE 2 uses the rule's decimals; other types go through the G15 form. The cast
        // needs a CLClrPositions row.
        case Fmt::FixedByInstType:
            // Quantities: grouped in thousands as every other table's are.
            text = GroupedNumberText(static_cast<const CLClrPositions&>(c.row).INSTTYPE == 2 ? FormatFixedValue(f, d)
                                                                                            : FormatFixedValueG15(f));
            return true;
        default: text.clear(); return true;
        }
    }

    const int64_t v = IntegerOf(p, r.type);
    switch (r.fmt) {
    case Fmt::Int: AssignInt(text, int32_t(v)); return true;
    case Fmt::UInt: AssignUInt(text, uint32_t(v)); return true;
    case Fmt::Long: AssignLong(text, int32_t(v)); return true;
    case Fmt::Int64: AssignInt64(text, v); return true;
    // Zero and negative counts show dashes; 1 is the first value shown as a number.
    case Fmt::DashBelow1:
        if (v < 1)
            text = kDashes;
        else
            AssignInt(text, int32_t(v));
        return true;
    case Fmt::Number: text = Number(v, d); return true;
    case Fmt::NumberPositive: text = NumberPositive(v, d); return true;
    case Fmt::NumberNonZero: text = NumberNonZero(v, d); return true;
    case Fmt::NumberNonNegative: text = NumberNonNegative(v, d); return true;
    case Fmt::NumberPositiveNoGroup: text = FormatScaledPositive(v, Clamped(d), false, true); return true;
    // The mark for an absent value must be caught here, or it would be printed as a large negative
    // number.
    case Fmt::NumberUnlessMin: text = v == kAbsent32 ? QString() : Number(v, d); return true;
    // In this format -999 means no value, so a real shift of -999 cannot be shown.
    case Fmt::ShiftNumber: text = v == -999 ? QString() : Number(v, d); return true;
    case Fmt::Signed: text = Signed(v, d); return true;
    // Repo rows use the plain number format, other rows the non-zero one, so the same value may be
    // shown differently on the two.
    case Fmt::RepoNumber: text = IsRepoRow(c.row) ? Number(v, d) : NumberNonZero(v, d); return true;
    case Fmt::ByType: text = FormatScaledByType(c.column, v, Clamped(d)); return true;
    case Fmt::ByTypePositive: text = FormatScaledPositiveByType(c.column, v, Clamped(d)); return true;
    case Fmt::ByTypeNonZero: text = FormatScaledNonZeroByType(c.column, v, Clamped(d)); return true;
    case Fmt::Time: text = Time(c, v); return true;
    case Fmt::Date: text = Date(c, v); return true;
    case Fmt::ShortDate: text = ShortDate(c, v); return true;
    case Fmt::ShortDateTime: text = ShortDateTime(c, v); return true;
    case Fmt::TimeOfDay: {
        text = Time(c, v);
        // The fraction is a second member, read through r.aux as a 32-bit integer, so each
        // TimeOfDay rule needs an aux accessor of that type. It is appended before the date is put
        // in front, which gives date, time, fraction. A time of 0 gets neither.
        if (v > 0 && c.table.ShowMicroseconds)
            text += QString::asprintf(".%06d", *static_cast<const int32_t*>(r.aux(c.row)));
        if (v > 0 && c.table.ShowDate)
            text = ShortDate(c, v) + QLatin1Char(' ') + text;
        return true;
    }
    case Fmt::TimeStamp: text = c.table.FormatTimeStamp(v, c.column.fieldType); return true;
    case Fmt::CheckMark: text = v != 0 ? QString(QChar(0x221A)) : QString(); return true;
    case Fmt::Money: text = Money(c, v); return true;
    // Here the lowest 32-bit value is shown as a word of its own, not as an empty cell.
    case Fmt::MinOrNumber: text = v == kAbsent32 ? QStringLiteral("*MIN*") : Number(v, d); return true;
    case Fmt::MinOrMoney: text = v == kAbsent32 ? QStringLiteral("*MIN*") : Money(c, v); return true;
    case Fmt::OrderNumber:
        // The test comes before the offset is added; otherwise a row without a number would show
        // the offset itself as an order number.
        text = v < 1 ? QString() : NumberPositive(SaturatingAdd(v, c.session.OrdersOffset()), 0);
        return true;
    case Fmt::Hex32: text = QString::asprintf("0x%08x", uint32_t(v)); return true;
    case Fmt::Hex64: {
        // A 32-bit flag word is a bit pattern, not a signed number.
        const uint64_t bits = r.type == MemberType::I32 ? uint64_t(uint32_t(v)) : uint64_t(v);
        text = QString::asprintf("0x%08llX", static_cast<unsigned long long>(bits));
        return true;
    }
    case Fmt::Micro06: text = QString::asprintf("%06d", int32_t(v)); return true;
    default:
        text.clear();
        return true;
    }
}

} // namespace

// Finds where each row kind keeps its price scale; a kind not listed gets 0. The related kinds
// share a cast to a common base, so CLStopOrder must remain a CLOrder and CAPositions a CLHolding.
int PriceDecimalsOf(const CItem& row)
{
    switch (row.m_nKind) {
    case CLSecurity::kKind: return static_cast<const CLSecurity&>(row).DECIMALS;
    case CLIndex::kKind: return static_cast<const CLIndex&>(row).DECIMALS;
    case CLOrder::kKind:
    case CLStopOrder::kKind: return static_cast<const CLOrder&>(row).PriceDecimals;
    case CLTrade::kKind:
    case CLBaseTrade::kKind: {
        const CLSecurity* s = static_cast<const CLBaseTrade&>(row).SecurityRow;
        // A trade takes its scale from the security it is linked to; without the link the raw
        // integer is shown with no decimals.
        return s ? s->DECIMALS : 0;
    }
    case CLQuotation::kKind: return static_cast<const CLQuotation&>(row).PriceDecimals;
    case CLReport::kKind: return static_cast<const CLReport&>(row).SecurityDecimals;
    case CLUsTrade::kKind: return static_cast<const CLUsTrade&>(row).PriceDecimals;
    case CLHolding::kKind:
    case CAPositions::kKind: return static_cast<const CLHolding&>(row).PriceDecimals;
    case CLCommon::kKind: return static_cast<const CLCommon&>(row).PriceDecimals;
    default: return 0;
    }
}

// The counterpart of PriceDecimalsOf for quantities. Indices have no entry, so theirs is 0; a new
// row kind with quantities needs a case in both functions.
int QtyDecimalsOf(const CItem& row)
{
    switch (row.m_nKind) {
    case CLSecurity::kKind: return static_cast<const CLSecurity&>(row).LOTDECIMALS;
    case CLOrder::kKind:
    case CLStopOrder::kKind: return static_cast<const CLOrder&>(row).LotDecimals;
    case CLTrade::kKind:
    case CLBaseTrade::kKind: {
        const CLSecurity* s = static_cast<const CLBaseTrade&>(row).SecurityRow;
        return s ? s->LOTDECIMALS : 0;
    }
    case CLQuotation::kKind: return static_cast<const CLQuotation&>(row).LotDecimals;
    case CLReport::kKind: return static_cast<const CLReport&>(row).SecurityLotDecimals;
    case CLUsTrade::kKind: return static_cast<const CLUsTrade&>(row).LotDecimals;
    case CLHolding::kKind:
    case CAPositions::kKind: return static_cast<const CLHolding&>(row).LotDecimals;
    case CLCommon::kKind: return static_cast<const CLCommon&>(row).LotDecimals;
    default: return 0;
    }
}

// --- Securities -------------------------------------------------------------------------

namespace {
const CLSecurity& Sec(const CellContext& c) { return static_cast<const CLSecurity&>(c.row); }
// With the user's own volatility switched on, the price is calculated anew at each call and the
// stored OPTPRICE is ignored. VolatilityOf follows the same switch, so price and volatility always
// belong together.
int32_t OptionPriceOf(const CLSecurity& s) { return s.UserVolatilityOn ? s.CalcOptionPrice() : s.OPTPRICE; }
int32_t VolatilityOf(const CLSecurity& s) { return s.UserVolatilityOn ? s.UserVolatility : s.VOLATILITY; }
} // namespace

bool Security_SHORTNAME(const CellContext& c, QString& text)
{
    text = Sec(c).GetDisplayNameSpaced();
    return true;
}

bool Security_FACEVALUE(const CellContext& c, QString& text)
{
    const CLSecurity& s = Sec(c);
    // The column's field type, not the row, decides between the G15 form and the security's own
    // decimals.
    text = c.column.fieldType == 0x21 ? FormatDoubleG15Positive(s.FACEVALUE)
                                      : FormatDoubleScaledPositive(s.FACEVALUE, Clamped(s.DECIMALS), true, true);
    return true;
}

bool Security_CHANGE(const CellContext& c, QString& text)
{
    const CLSecurity& s = Sec(c);
    // Without a last price the change is shown only for a row with ReptMarket set.
    // Security_CHANGEP is stricter: it is empty for every such row, so the change can appear there
    // without its percentage.
    text = s.LAST > 0 || s.ReptMarket ? Signed(s.CHANGE, s.DECIMALS) : QString();
    return true;
}

bool Security_CHANGEP(const CellContext& c, QString& text)
{
    const CLSecurity& s = Sec(c);
    // ChangePercent is kept in thousandths of a percent: 1250 stands for 1.25 percent.
    text = s.LAST < 1 || s.ReptMarket ? QString() : Signed(s.ChangePercent, 3);
    return true;
}

bool Security_OPTPRICE(const CellContext& c, QString& text)
{
    text = NumberPositive(OptionPriceOf(Sec(c)), 2);
    return true;
}

bool Security_VOLATILITY(const CellContext& c, QString& text)
{
    text = NumberNonNegative(VolatilityOf(Sec(c)), 2);
    return true;
}

bool Security_DAYSTOEXEC(const CellContext& c, QString& text)
{
    text = NumberNonNegative(Sec(c).DaysToExpiry, 0);
    return true;
}

bool Security_EXPORT(const CellContext& c, QString& text)
{
    const CLSecurity& s = Sec(c);
    text = s.PersonalExport ? QStringLiteral("%1, %2").arg(s.PersonalSymbol).arg(s.PersonalRow) : QString();
    return true;
}

// --- The paired put of the option board ----------------------------------------------------

namespace {
const CLSecurity* PutOf(const CellContext& c)
{
    // Searched again for each cell, with no result kept between cells. The result may be null, and
    // each caller turns that into an empty text.
    return c.session.FindOption(&Sec(c), QLatin1Char('P'));
}
} // namespace

bool Paired_SHORTNAME(const CellContext& c, QString& text)
{
    const CLSecurity* put = PutOf(c);
    text = put ? put->GetDisplayName() : QString();
    return true;
}

bool Paired_BID(const CellContext& c, QString& text)
{
    const CLSecurity* put = PutOf(c);
    // The decimals are the put's own, because those in the context were taken from the row and not
    // from its pair.
    text = put ? NumberNonZero(put->BID, put->DECIMALS) : QString();
    return true;
}

bool Paired_OFFER(const CellContext& c, QString& text)
{
    const CLSecurity* put = PutOf(c);
    text = put ? NumberNonZero(put->OFFER, put->DECIMALS) : QString();
    return true;
}

bool Paired_LASTDELDATE(const CellContext& c, QString& text)
{
    const CLSecurity* put = PutOf(c);
    text = put ? Date(c, put->EXECTERM) : QString();
    return true;
}

bool Paired_OPTPRICE(const CellContext& c, QString& text)
{
    const CLSecurity* put = PutOf(c);
    text = put ? NumberNonZero(OptionPriceOf(*put), 2) : QString();
    return true;
}

bool Paired_DAYSTOEXEC(const CellContext& c, QString& text)
{
    const CLSecurity* put = PutOf(c);
    text = put ? NumberNonNegative(put->DaysToExpiry, 0) : QString();
    return true;
}

bool Paired_VOLATILITY(const CellContext& c, QString& text)
{
    const CLSecurity* put = PutOf(c);
    text = put ? NumberNonNegative(VolatilityOf(*put), 2) : QString();
    return true;
}

// --- Trades ----------------------------------------------------------------------------------

QString TradeRowName(const CItem& row)
{
    const auto& t = static_cast<const CLBaseTrade&>(row);
    // A trade not linked to a security is named by its code in square brackets, as in [ABC].
    return t.SecurityRow ? t.SecurityRow->GetDisplayName() : Bracketed(t.SECCODE);
}

bool Trade_SHORTNAME(const CellContext& c, QString& text)
{
    text = Underscores(TradeRowName(c.row));
    return true;
}

bool Trade_VALUE(const CellContext& c, QString& text)
{
    // The value is a price times a quantity, so its scale is the sum of both scales, added in 64
    // bits and cut to the range the formatters take.
    text = FormatScaledByType(c.column, static_cast<const CLBaseTrade&>(c.row).GetValue(),
                              Clamped(int64_t(c.priceDecimals) + c.qtyDecimals));
    return true;
}

// All-trades rows share the trade functions, which read them as CLBaseTrade.
bool AllTrade_SHORTNAME(const CellContext& c, QString& text) { return Trade_SHORTNAME(c, text); }
bool AllTrade_VALUE(const CellContext& c, QString& text) { return Trade_VALUE(c, text); }

// --- Holdings and positions ---------------------------------------------------------------------

bool Holding_BUYSAVAIL(const CellContext& c, QString& text)
{
    // The session works this out at each call; the row itself holds no such figure.
    text = NumberNonNegative(c.session.GetMaxLotsByMoney(&static_cast<const CLHolding&>(c.row)), c.qtyDecimals);
    return true;
}

bool Holding_SELLSAVAIL(const CellContext& c, QString& text)
{
    text = NumberNonNegative(c.session.GetMaxLotsByMargin(&static_cast<const CLHolding&>(c.row)), c.qtyDecimals);
    return true;
}

namespace {
const CLPositions& Pos(const CellContext& c) { return static_cast<const CLPositions&>(c.row); }
} // namespace

bool Positions_PLANNEDCOMMISSION(const CellContext& c, QString& text)
{
    const CLPositions& p = Pos(c);
    // What is still to be charged: planned less already taken. With 500 planned and 200 taken it
    // is 300; with 200 planned and 500 taken the result is held at 0.
    text = Money(c, std::max<int64_t>(SaturatingSub(p.PLANNEDCOMMISSION, p.COMMISSION), 0));
    return true;
}

bool Positions_PLANNEDCOMMISSION2(const CellContext& c, QString& text)
{
    const CLPositions& p = Pos(c);
    text = Money(c, std::max<int64_t>(SaturatingSub(p.PLANNEDCOMMISSION2, p.COMMISSION2), 0));
    return true;
}

int64_t PositionsRcn1(const CItem& row)
{
    const auto& p = static_cast<const CLPositions&>(row);
    // The subtraction is held at the 64-bit limits, so extreme margins cannot wrap to the opposite
    // sign and upset the sort order.
    return SaturatingSub(p.ACTMARGIN, p.INITIALMARGIN);
}

int64_t PositionsRcn2(const CItem& row)
{
    const auto& p = static_cast<const CLPositions&>(row);
    return SaturatingSub(p.ACTMARGIN, p.MINMARGIN);
}

bool Positions_RCN1(const CellContext& c, QString& text)
{
    // The category is tested here and not in the sort key, which gives a number for every row.
    text = Pos(c).CATEGORY >= 1 ? Money(c, PositionsRcn1(c.row)) : QString();
    return true;
}

bool Positions_RCN2(const CellContext& c, QString& text)
{
    text = Pos(c).CATEGORY >= 1 ? Money(c, PositionsRcn2(c.row)) : QString();
    return true;
}

// --- Order book levels -------------------------------------------------------------------------

namespace {
const CLQuotation& Level(const CellContext& c) { return static_cast<const CLQuotation&>(c.row); }

// Extended2 comes first and shows the running quantity. Otherwise, in extended mode 2, a level
// holding the user's own balance shows that balance before the whole: 5 of 20 gives 5/20. In all
// other cases the plain quantity is shown.
QString LevelQuantity(const CellContext& c)
{
    const CLQuotation& q = Level(c);
    if (c.table.Extended2)
        return NumberPositive(q.CumQuantity, c.qtyDecimals);
    if (c.table.Extended && c.table.ExtendedMode == 2 && q.OwnBalance >= 1)
        return NumberPositive(q.OwnBalance, c.qtyDecimals) + QLatin1Char('/') + NumberPositive(q.QUANTITY, c.qtyDecimals);
    return NumberPositive(q.QUANTITY, c.qtyDecimals);
}

QString AggregatedQuantity(const CellContext& c)
{
    const CLQuotation& q = Level(c);
    // The mirror of LevelQuantity: under Extended2 the two columns swap, so the plain and the
    // running quantity both remain visible.
    return NumberPositive(c.table.Extended2 ? q.QUANTITY : q.CumQuantity, c.qtyDecimals);
}

// An exact comparison: a level whose side is neither B nor S is empty in the buy and in the sell
// columns.
bool OnSide(const CellContext& c, const char* side) { return Level(c).BUYSELL == QLatin1String(side); }
} // namespace

bool Quote_SECBOARD(const CellContext& c, QString& text)
{
    // False, unlike an empty text, tells GetCellText that the cell has none, and the caller's
    // string stays as it was.
    if (!c.table.TechDetail)
        return false;
    text = Level(c).SECBOARD;
    return true;
}

bool Quote_SECCODE(const CellContext& c, QString& text)
{
    if (!c.table.TechDetail)
        return false;
    text = TrimRight(Level(c).SECCODE);
    return true;
}

bool Quote_ID(const CellContext& c, QString& text)
{
    text = Number(c.row.m_nId, 0);
    return true;
}

bool Quote_QUANTITY(const CellContext& c, QString& text)
{
    text = LevelQuantity(c);
    return true;
}

bool Quote_QUANTITYBUY(const CellContext& c, QString& text)
{
    text = OnSide(c, "B") ? LevelQuantity(c) : QString();
    return true;
}

bool Quote_QUANTITYSELL(const CellContext& c, QString& text)
{
    text = OnSide(c, "S") ? LevelQuantity(c) : QString();
    return true;
}

bool Quote_AGGQUANTITY(const CellContext& c, QString& text)
{
    text = AggregatedQuantity(c);
    return true;
}

bool Quote_AGGBUYS(const CellContext& c, QString& text)
{
    text = OnSide(c, "B") ? AggregatedQuantity(c) : QString();
    return true;
}

bool Quote_AGGSELLS(const CellContext& c, QString& text)
{
    text = OnSide(c, "S") ? AggregatedQuantity(c) : QString();
    return true;
}

int64_t QuoteBuyQuantity(const CItem& row)
{
    const auto& q = static_cast<const CLQuotation&>(row);
    // Reads QUANTITY whatever the table's display settings are, as a key function has no access to
    // them.
    return q.BUYSELL == QLatin1String("B") ? q.QUANTITY : 0;
}

int64_t QuoteSellQuantity(const CItem& row)
{
    const auto& q = static_cast<const CLQuotation&>(row);
    return q.BUYSELL == QLatin1String("S") ? q.QUANTITY : 0;
}

// --- Reference tables -------------------------------------------------------------------------------

bool Index_CHANGE(const CellContext& c, QString& text)
{
    const auto& i = static_cast<const CLIndex&>(c.row);
    // Both the current and the last value must be present, as a change from nothing has no
    // meaning; Index_CHANGEP applies the same test.
    text = i.CURRENTVALUE < 1 || i.LASTVALUE < 1 ? QString() : Signed(i.CHANGE, i.DECIMALS);
    return true;
}

bool Index_CHANGEP(const CellContext& c, QString& text)
{
    const auto& i = static_cast<const CLIndex&>(c.row);
    text = i.CURRENTVALUE < 1 || i.LASTVALUE < 1 ? QString() : Signed(i.ChangeRatio, 3);
    return true;
}

namespace {
QString LatinOr(const CellContext& c, const QString& latin, const QString& name)
{
    // The Latin name is used for every language except RUS, and only if the row has one; otherwise
    // the main name is kept, so a missing translation does not empty the cell.
    return c.session.Language() != QLatin1String("RUS") && !latin.isEmpty() ? latin : name;
}
} // namespace

bool Board_BOARDNAME(const CellContext& c, QString& text)
{
    const auto& b = static_cast<const CLBoard&>(c.row);
    text = LatinOr(c, b.LATNAME, b.BOARDNAME);
    return true;
}

bool Market_MARKETNAME(const CellContext& c, QString& text)
{
    const auto& m = static_cast<const CLMarket&>(c.row);
    text = LatinOr(c, m.LATNAME, m.MARKETNAME);
    return true;
}

bool News_BODY(const CellContext& c, QString& text)
{
    // Only the first 256 characters go into the cell, which bounds the work for a long body.
    text = static_cast<const CLNews&>(c.row).BODY.left(256);
    return true;
}

bool Currency_CROSSRATE(const CellContext& c, QString& text)
{
    // The leading decimal integer of the text, held at the 64-bit limits.
    const QString& s = static_cast<const CLCurrency&>(c.row).CROSSRATE;
    // Parsed by hand: leading spaces, one optional sign, then digits up to the first other
    // character. The result is taken as having four implied decimals, so "12500" stands for 1.25,
    // and "12.5" stops at the point and yields 12. A text without digits yields 0.
    qsizetype i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')))
        negative = s.at(i++) == QLatin1Char('-');
    int64_t v = 0;
    for (; i < s.size() && s.at(i) >= QLatin1Char('0') && s.at(i) <= QLatin1Char('9'); ++i) {
        const int digit = s.at(i).unicode() - '0';
        // Tested before multiplying, so v * 10 + digit cannot overflow: with v at
        // 922337203685477580 a digit 7 still fits and an 8 does not.
        if (v > (INT64_MAX - digit) / 10) {
            v = INT64_MAX;
            break;
        }
        v = v * 10 + digit;
    }
    text = NumberPositive(negative ? -v : v, 4);
    return true;
}

// --- Broker-server tables ----------------------------------------------------------------------------

bool Client_FIRMID(const CellContext& c, QString& text)
{
    const auto& a = static_cast<const CAClient&>(c.row);
    // Firm 0 is shown as a number if the row has a client; dashes appear only when neither id is
    // positive.
    if (a.CLIENTID > 0 || a.FIRMID > 0)
        AssignInt(text, a.FIRMID);
    else
        text = kDashes;
    return true;
}

bool Client_BROKERREF(const CellContext& c, QString& text)
{
    const auto& a = static_cast<const CAClient&>(c.row);
    // A client without a broker reference is shown by login, and the brackets set it apart from a
    // real reference.
    text = a.BROKERREF.isEmpty() ? Bracketed(a.LOGIN) : TextBeforeSlash(a.BROKERREF);
    return true;
}

bool Client_PASSWORD(const CellContext&, QString& text)
{
    text = QStringLiteral("********");
    return true;
}

bool Client_LPRICELIMIT(const CellContext& c, QString& text)
{
    // The limit is stored as a positive size and shown as a fall, so 5 gives -5%. It is widened
    // before the sign is changed because the lowest 32-bit value has no positive counterpart.
    text = QString::number(-int64_t(static_cast<const CAClient&>(c.row).LPRICELIMIT)) + QLatin1Char('%');
    return true;
}

bool Client_HPRICELIMIT(const CellContext& c, QString& text)
{
    text = QString::number(static_cast<const CAClient&>(c.row).HPRICELIMIT) + QLatin1Char('%');
    return true;
}

bool Client_LASTORDERNO(const CellContext& c, QString& text)
{
    const int64_t n = static_cast<const CAClient&>(c.row).LASTORDERNO;
    // Without a last order the cell shows 0 and the offset is left out, since adding it would make
    // up an order number.
    AssignInt64(text, n < 1 ? 0 : SaturatingAdd(n, c.session.OrdersOffset()));
    return true;
}

namespace {
QString Ratio(int32_t real, int32_t total)
{
    // The share in hundredths of a percent, cut and not rounded: 1 of 3 gives 3333, shown as
    // 33.33. The product is formed in 64 bits because a 32-bit one would overflow from about
    // 215,000 on, and the test on the total prevents a division by zero.
    return total < 1 ? QString() : Number(int64_t(real) * 10000 / total, 2);
}
} // namespace

bool Connection_RATIOIN(const CellContext& c, QString& text)
{
    const auto& k = static_cast<const CAConnection&>(c.row);
    text = Ratio(k.REALIN, k.TOTALIN);
    return true;
}

bool Connection_RATIOOUT(const CellContext& c, QString& text)
{
    const auto& k = static_cast<const CAConnection&>(c.row);
    text = Ratio(k.REALOUT, k.TOTALOUT);
    return true;
}

QString LegalSecurityName(const CItem& row)
{
    return static_cast<const CLLegalSecurity&>(row).GetNameText();
}

QString LegalSecurityShortName(const CItem& row)
{
    return static_cast<const CLLegalSecurity&>(row).GetShortNameText();
}

bool LegalSecurity_SECNAME(const CellContext& c, QString& text)
{
    text = LegalSecurityName(c.row);
    return true;
}

bool LegalSecurity_SHORTNAME(const CellContext& c, QString& text)
{
    text = Underscores(LegalSecurityShortName(c.row));
    return true;
}

bool NiteSecurity_SHORTNAME(const CellContext& c, QString& text)
{
    text = Underscores(static_cast<const CLNiteSecurity&>(c.row).GetSecurityText());
    return true;
}

bool Event_TIME(const CellContext& c, QString& text)
{
    const auto& e = static_cast<const CLEvent&>(c.row);
    // TIME2 is the fraction, padded to three digits so that 7 reads .007; an event with no time
    // shows nothing, not even the fraction.
    text = e.TIME != 0 ? Time(c, e.TIME) + QString::asprintf(".%03u", uint32_t(e.TIME2)) : QString();
    return true;
}

// --- Derivatives and clearing ---------------------------------------------------------------------------

bool Common_CHANGE(const CellContext& c, QString& text)
{
    const auto& m = static_cast<const CLCommon&>(c.row);
    text = m.LAST < 1 ? QString() : Signed(m.CHANGE, c.priceDecimals);
    return true;
}

bool DeliveryReport_SHORTNAME(const CellContext& c, QString& text)
{
    const auto& d = static_cast<const CLDeliveryReport&>(c.row);
    // Falls back to the bracketed code as trades do, and then replaces underscores in whichever
    // name was used.
    text = Underscores(d.LinkedSecurity ? d.LinkedSecurity->GetDisplayName() : Bracketed(d.SECCODE));
    return true;
}

FixedPoint ClrPositionsNetto(const CItem& row)
{
    // On a copy: showing a cell never changes the row.
    const auto& p = static_cast<const CLClrPositions&>(row);
    // The subtraction takes its first operand from this local value, and the order gives a
    // negative net where more was bought than sold.
    FixedPoint netto = p.VALUESELL;
    return FixedValueSubtract(netto, p.VALUEBUY);
}

bool ClrPositions_NETTO(const CellContext& c, QString& text)
{
    text = FormatFixedValue(ClrPositionsNetto(c.row), 2);
    return true;
}

bool IndRiskRates_TRADEDATE(const CellContext& c, QString& text)
{
    // The trade date is a calendar date: plain local time, no session shift.
    text = FormatDateShort(static_cast<const CLIndRiskRates&>(c.row).TRADEDATE, 0, 0, 0);
    return true;
}

QString SecurityRowName(const CItem& row)
{
    return static_cast<const CLSecurity&>(row).GetDisplayName();
}

} // namespace rowrules

// --- The operation -------------------------------------------------------------------------------------

bool CTableBase::GetCellText(CItem* row, const BASEFIELD* column, QString& text)
{
    using namespace rowrules;
    // Refuses the call before anything is dereferenced; CellContext holds references, so all three
    // pointers must be set by the time it is built.
    if (!row || !column || !m_pSession)
        return false;
    const CellRule* rule = nullptr;
    if (column->IsPaired()) {
        // Paired columns are defined only for securities, and PutOf casts the row to CLSecurity
        // without a check, so other kinds must stop here.
        if (row->m_nKind != CLSecurity::kKind)
            return false;
        rule = FindPairedCellRule(column->FieldId());
    } else {
        // The id is wider than 32 bits; without this test the narrowing below could turn a large
        // id into one that matches the wrong rule.
        if (column->id > INT32_MAX || column->id < INT32_MIN)
            return false;
        rule = FindCellRule(row->m_nKind, int32_t(column->id));
    }
    if (!rule)
        return false;

    // Both scales are worked out once here, so the cell functions read them from the context and
    // need not know the row's kind. The values must follow the order of the members in
    // CellContext.
    const CellContext c{*this, *row, *column, *m_pSession, PriceDecimalsOf(*row), QtyDecimalsOf(*row)};
    // The text is built in a local string, so a formatter that throws or a cell without text never
    // leaves half a result with the caller.
    QString out;
    bool has = true;
    try {
        // The order of tests matters: the totals row shows dashes in every column that has a rule,
        // before the rule's own condition is looked at. A condition that fails gives an empty text
        // and still counts as success.
        if (row->m_nKind == CAPositions::kKind && IsRowWithoutClient(*row)) {
            out = kDashes;
        } else if ((rule->cond == Cond::MarginRow && !IsMarginRow(*row))
                   || (rule->cond == Cond::Category && static_cast<const CLPositions&>(*row).CATEGORY < 1)) {
            out.clear();
        } else {
            has = Render(*rule, c, out);
        }
    } catch (...) {
        // A value no formatter can show (not finite, out of range) is no text.
        out.clear();
        has = true;
    }
    // Returns before the change mark is set, so a cell without text does not advance the sequence
    // number.
    if (!has)
        return false;
    text = out;
    if (rule->marksChanged) {
        // Computed from other tables: every showing counts as a change for the
        // highlighting. The view is not told: this runs while it paints.
        row->m_nFieldSeq = ++m_nFieldSeq;
    }
    return true;
}

// Turns an amount in hundredths of the base currency into the table's display currency. If no
// display currency is named, or it equals the base, the amount is only divided by 100 and shown
// with two decimals. Otherwise it is also multiplied by baseRate / rate and shown with four: 12345
// at a base rate of 1 and a display rate of 80 is 123.45 / 80, about 1.5431. Any failure gives an
// empty text.
QString CTableBase::FormatMoney(int64_t amount, const QString& baseCurrency, double baseRate) const
{
    if (!m_pSession)
        return QString();
    const QString display = m_pSession->GetCurrencyName(CurrCode);
    double factor = 1.0;
    int decimals = 2;
    if (!display.isEmpty() && CompareTrimmedNoCase(display, baseCurrency) != 0) {
        const double rate = m_pSession->GetCurrencyRate(display);
        // A rate of zero, an infinite one or one that is not a number gives no text, as the
        // division below would yield a meaningless amount.
        if (!(rate != 0.0) || !std::isfinite(rate))
            return QString();
        factor = baseRate / rate;
        decimals = 4;
    }
    const double value = factor * double(amount) / 100.0;
    // The base rate has not been tested until here; a bad one shows up in the product.
    if (!std::isfinite(value))
        return QString();
    try {
        return CurrencySymbol(display) + FormatDoubleScaled(value, decimals, true, true);
    } catch (...) {
        return QString();
    }
}

// Builds a specimen of what a time column prints, and an empty text for any other column. No row
// is needed: the row kind comes from the table's code, and the rule is then found as GetCellText
// finds it.
QString CTableBase::TimeColumnSample(const BASEFIELD& column) const
{
    using namespace rowrules;
    if (!m_pSession || column.IsPaired() || column.id > INT32_MAX || column.id < INT32_MIN)
        return QString();
    const RowKindEntry* kind = RowFactory::KindForTable(m_nTableCode);
    const CellRule* rule = kind ? FindCellRule(kind->kind, int32_t(column.id)) : nullptr;
    if (!rule)
        return QString();
    // The same three field types that FormatTimeStamp decodes; with any other type a stamp is
    // printed as a plain number and has no time form.
    const bool stamp = rule->fmt == Fmt::TimeStamp
                       && (column.fieldType == 0x25 || column.fieldType == 0x27 || column.fieldType == 0x28);
    if (rule->fmt != Fmt::TimeOfDay && !stamp)
        return QString();
    // Any moment does: its texts are of fixed length, in digits that the
    // tables' faces draw equally wide (28.12.2028 18:58:58 UTC).
    constexpr TimeValue kMoment = 1861642738;
    const TableTimeSettings t = m_pSession->TimeSettings();
    QString text = ShownTimeText(t, kMoment);
    if (text.isEmpty())
        return text;
    // Fraction and date are added under the same settings and in the same order as in Render and
    // FormatTimeStamp; a change to one must be made in all three, or the specimen no longer
    // matches the cells.
    if (ShowMicroseconds)
        text += QStringLiteral(".888888");
    if (ShowDate)
        text = ShownShortDateText(t, kMoment) + QLatin1Char(' ') + text;
    return text;
}

// The field type tells how the 64-bit stamp is packed; each known form is split into whole seconds
// and a remainder, and the seconds then go through the session's time settings.
QString CTableBase::FormatTimeStamp(int64_t stamp, int fieldType) const
{
    TIMEPARTS parts;
    switch (fieldType) {
    case 0x25: parts = DecodePackedDateTime(uint64_t(stamp)); break;
    case 0x27: parts = MillisecondsToTimeParts(stamp); break;
    case 0x28: parts = NanosecondsToTimeParts(stamp); break;
    default: {
        QString text;
        AssignInt64(text, stamp);
        return text;
    }
    }
    // Without a session the default time settings are used, so the function still gives a text.
    const TableTimeSettings t = m_pSession ? m_pSession->TimeSettings() : TableTimeSettings{};
    QString text = ShownTimeText(t, parts.seconds);
    // The remainder is divided by ten to fit six digits. As in Render, a stamp with no seconds
    // gets neither fraction nor date.
    if (parts.seconds > 0 && ShowMicroseconds)
        text += QString::asprintf(".%06d", int(parts.remainder / 10));
    if (parts.seconds > 0 && ShowDate)
        text = ShownShortDateText(t, parts.seconds) + QLatin1Char(' ') + text;
    return text;
}

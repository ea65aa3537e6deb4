/*
 * Turns a security row, session settings and window state into default values, control flags and
 * user texts for order entry. The functions keep no state of their own between calls; what varies
 * comes in as arguments or from the string table. Side 1 is a sell and any other value is handled
 * as a buy. A price of 0 means that no price is known, which is what drives the fallback chains.
 * Defaults come from the security's own mode first and from the session's settings when that mode
 * is 0.
 */
#include "orders/OrderRules.h"

#include "core/ScaledDecimal.h"
#include "core/TextHelpers.h"
#include "orders/EnumValues.h"
#include "orders/OrderStrings.h"
#include "orders/PriceExpression.h"
#include "resources/strings/StringTable.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Security.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Only a reference of exactly 0 moves on to the next source; a negative one ends the search and
// gives no limits. Multiplying before dividing keeps the precision, and the integer division drops
// the remainder: reference 10050 with 5 and 5 percent moves by 502, giving 10552 and 9548. With
// just one percentage at 0, that side's limit is the reference itself.
std::optional<PriceLimits> GetPriceLimits(const CLSecurity& s, int highPercent, int lowPercent)
{
    int64_t reference = s.WAPRICE;
    if (reference == 0)
        reference = s.OPEN;
    if (reference == 0)
        reference = s.PREVWAPRICE;
    if (reference <= 0 || (highPercent == 0 && lowPercent == 0))
        return std::nullopt;
    PriceLimits limits;
    limits.upper = int64_t(highPercent) * reference / 100 + reference;
    limits.lower = reference - reference * int64_t(lowPercent) / 100;
    return limits;
}

// Value 99999 at price 250 with lot size 10 and divider 1 gives 39.9996, so 39 lots: rounding down
// keeps the order within the value.
int64_t AmountFromOrderValue(double orderValue, double unitPrice, int32_t lotSize, int32_t lotDivider)
{
    if (unitPrice == 0.0 || lotSize == 0 || lotDivider == 0)
        return 0;
    const double lots = std::trunc(orderValue / unitPrice / double(lotSize) * double(lotDivider));
    // 2^63 as a double: anything from there up is no amount.
    if (!std::isfinite(lots) || lots <= 0.0 || lots >= 9223372036854775808.0)
        return 0;
    // The checks above must come first, since converting a NaN, an infinity or an out-of-range
    // double to int64_t is undefined behaviour.
    return int64_t(lots);
}

namespace {

// Still returns 0 when neither average is set, so callers must accept a missing price.
int64_t PriceOrWeightedAverage(const CLSecurity& s, int64_t price)
{
    if (price == 0)
        price = s.WAPRICE;
    if (price == 0)
        price = s.PREVWAPRICE;
    return price;
}

} // namespace

// Proposes the price on the order's own side of the book, the opposite choice to
// PriceOfOpenedSecurity.
int64_t PriceOfChosenSecurity(const CLSecurity& s, int side)
{
    return PriceOrWeightedAverage(s, side == 1 ? s.OFFER : s.BID);
}

int64_t PriceOfOpenedSecurity(const CLSecurity& s, int side)
{
    return PriceOrWeightedAverage(s, side == 1 ? s.BID : s.OFFER);
}

InitialOrderKind InitialKindOfNewOrder(const NewOrderSettings& s)
{
    InitialOrderKind k;
    k.immCancelIndex = s.initialOrderType;
    switch (s.initialMktLimit) {
    case 0:
        // The saved kind and the saved immediate-cancel index are taken together, so
        // initialOrderType has no effect in this case. In the other cases it stands.
        k.orderKind = s.savedMktLimit;
        k.immCancelIndex = s.savedImmCancel;
        break;
    case 1: k.orderKind = 0; break;
    case 2: k.orderKind = 1; break;
    default: break;  // the window's own kind stays
    }
    return k;
}

// The two settings number their modes differently: empty is 1 and fixed is 3 on the security, but
// 0 and 2 in the session. Security mode 0 defers to the session; its other modes, such as 2, keep
// the current amount.
int64_t InitialAmountOfNewOrder(const CLSecurity* security, const NewOrderSettings& s, int64_t current)
{
    if (!security)
        return current;
    switch (security->AuxValue23) {  // "_InitialAmountMode"
    case 0:
        switch (s.initialAmountType) {
        case 0: return 0;
        case 2: return s.fixedAmount;
        default: return current;
        }
    case 1: return 0;
    case 3: return security->AuxValue24;  // "_FixedAmountValue"
    default: return current;
    }
}

// Without a security only the session's setting counts. Mode 3 evaluates the security's price
// expression for the given side, so a change of side can change the result.
int64_t InitialPriceOfNewOrder(const CLSecurity* security, int side, const NewOrderSettings& s, int64_t current)
{
    if (!security)
        return s.initialPriceType == 0 ? 0 : current;
    const int mode = side == 1 ? security->AuxValue22 : security->AuxValue21;  // "_InitialSellMode", "_InitialBuyMode"
    switch (mode) {
    case 0: return s.initialPriceType == 0 ? 0 : current;
    case 1: return 0;
    case 3: return side == 1 ? EvaluateInitialSellPrice(*security) : EvaluateInitialBuyPrice(*security);
    default: return current;
    }
}

namespace {

// The match is a plain substring test, not a comparison of list items: market "CUR" is admitted by
// the text "CURR". An empty value on either side admits.
bool MarketAdmitted(const QString& market, const QString& marketText)
{
    const QString m = market.trimmed().toUpper();
    const QString text = marketText.trimmed().toUpper();
    return m.isEmpty() || text.isEmpty() || text.contains(m);
}

} // namespace

bool BoardOffered(const CLBoard& board, const QString& marketText, const QString& boardFilter)
{
    return MatchFilterList(board.BOARDID, boardFilter) && MarketAdmitted(board.MARKETID, marketText);
}

// The chosen board must match SECBOARD exactly, without the trimming and upper-casing that the
// market test applies.
bool SecurityOffered(const CLSecurity& s, const QString& marketText, const QString& boardFilter,
                     const QString& chosenBoard)
{
    if (!s.IsVisible())
        return false;
    if (!MatchFilterList(s.SECBOARD, boardFilter) || !MarketAdmitted(s.MARKETCODE, marketText))
        return false;
    return chosenBoard.isEmpty() || s.SECBOARD == chosenBoard;
}

QString SecurityItemText(const CLSecurity& s)
{
    QString text = s.GetDisplayName().trimmed();
    if (s.PersonalExport != 0)
        text += QStringLiteral(" [exp]");
    return text;
}

// Every control starts visible and enabled, and later blocks override earlier ones. The order
// therefore matters: the CCP repo block has to follow the security block, or the stop and
// hidden-amount controls would reappear.
OrderControlStates ComputeOrderControls(const OrderControlInputs& in)
{
    OrderControlStates c;
    const ControlState hiddenOff{false, false, false, true};
    const ControlState disabledBlank{true, false, false, true};

    if (in.hasSecurity) {
        const bool limited = in.orderKind == 1;
        c.priceShowsMarket = !limited;
        c.price.readOnly = !limited;  // its spin follows: disabled while read-only
        if (in.stopMode) {
            const bool triggerUsed = in.stopTypeCode == QLatin1String("P") || in.stopTypeCode == QLatin1String("L");
            c.trigger = triggerUsed ? ControlState{} : disabledBlank;
            c.stopEndPickers = in.stopEndOn ? ControlState{} : disabledBlank;
        } else {
            c.trigger = disabledBlank;
            c.stopType.enabled = false;
            c.stopEndCheck.enabled = false;
            c.stopEndPickers = disabledBlank;
        }
        const bool orderEndServer =
            in.server == QLatin1String("SPBEX_FUT") || in.server == QLatin1String("SPBEX_OPT");
        if (orderEndServer) {
            c.iceberg = hiddenOff;
            c.hidden = hiddenOff;
            c.orderEndPickers = in.orderEndOn ? ControlState{} : disabledBlank;
        } else {
            // A login value of 1 or 0 decides alone; the server's name is consulted only when the
            // value is absent (-1).
            const bool possible = in.icebergSupport == 1
                                  || (in.icebergSupport == -1
                                      && (in.server == QLatin1String("MICEX") || in.server == QLatin1String("MICEX_CUR")));
            // An iceberg order has to be a plain limited one: stop mode, a market order or an
            // immediate-cancel choice removes both controls. Otherwise the check box stays and the
            // hidden amount appears once it is ticked.
            if (!possible || in.stopMode || !limited || in.immCancelIndex != 0) {
                c.iceberg = hiddenOff;
                c.hidden = hiddenOff;
            } else if (!in.iceberg) {
                c.hidden = hiddenOff;
            }
            c.orderEndCheck = hiddenOff;
            c.orderEndPickers = hiddenOff;
        }
        // In value mode the amount is derived from the order value, so it is not typed in.
        c.amount.readOnly = in.calculatorValueMode;
    } else {
        c.amount = disabledBlank;
        c.price = disabledBlank;
        c.trigger = disabledBlank;
        c.hidden = hiddenOff;
        c.stopType.enabled = false;
        c.stopEndCheck.enabled = false;
        c.stopEndPickers = disabledBlank;
        c.orderEndCheck = hiddenOff;
        c.orderEndPickers = hiddenOff;
    }
    if (in.ccpRepoMode) {
        c.hidden = hiddenOff;
        c.trigger = hiddenOff;
        c.stopType = hiddenOff;
        c.stopEndCheck = hiddenOff;
        c.stopEndPickers = hiddenOff;
    }

    // Mode controls.
    c.marketLimit.enabled = in.marketLimitOffered;
    c.stopCheck.enabled = in.stopOrdersAvailable;
    c.stopCheck.visible = !in.ccpRepoMode;
    if (in.changing)
        c.lockedLists = ControlState{true, false, true, false};
    // Exactly one of the depo-account list and the Account ID field is visible in each branch, and
    // the comment is shown only with EnableSubRef.
    if (in.enableSubRef) {
        c.depoAccounts = hiddenOff;
        c.accountId.readOnly = true;
    } else {
        c.comment = hiddenOff;
        if (in.depoAccountsListed) {
            c.accountId.visible = false;
        } else {
            c.depoAccounts = hiddenOff;
            c.accountId.readOnly = true;
        }
    }
    c.issues.visible = in.issuesAvailable && in.side == 1;
    c.marketMaker.visible = in.marketMakerAllowed;
    return c;
}

bool MarketLimitOffered(const CMicexIface* broker)
{
    return broker && !FormatEnumValue(*broker, QStringLiteral("TMktLimit"), QStringLiteral("M")).isEmpty();
}

// The first failing test decides the text, so the order of the tests is the order in which the
// user is led through the missing fields.
QString OrderOkBlocker(bool ready, const QString& tradeAccount, const QString& defTrdAccId, bool hasSecurity,
                       int64_t amount, const QString& clientCode)
{
    const QString account = tradeAccount.isEmpty() ? defTrdAccId : tradeAccount;
    int reason = 0;
    if (!ready)
        reason = IDS_OK_NOT_READY;
    else if (!hasSecurity)
        reason = IDS_OK_NO_SECURITY;
    else if (amount <= 0)
        reason = IDS_OK_NO_AMOUNT;
    else if (clientCode.isEmpty())
        reason = IDS_OK_NO_CLIENT;
    else if (account.isEmpty())
        reason = IDS_OK_NO_TRADE_ACCOUNT;
    return reason ? LoadResString(reason) : QString();
}

bool OrderOkEnabled(bool ready, const QString& tradeAccount, const QString& defTrdAccId, bool hasSecurity,
                    int64_t amount, const QString& clientCode)
{
    // Relies on each blocker id having a non-empty string in the table, because an empty text
    // counts as no blocker.
    return OrderOkBlocker(ready, tradeAccount, defTrdAccId, hasSecurity, amount, clientCode).isEmpty();
}

// The table's format must keep three %s in this order: field, least, greatest. Arguments go in as
// UTF-8, which asprintf expects for %s. At 9 decimals the upper bound reads 2.147483647.
QString ValueRangeText(const QString& what, int decimals, int64_t least)
{
    const int d = std::clamp(decimals, 0, 9);
    return QString::asprintf(LoadResString(IDS_FIELD_TOO_LARGE).toUtf8().constData(), what.toUtf8().constData(),
                             FormatScaled(least, d, true, true).toUtf8().constData(),
                             FormatScaled(std::numeric_limits<int32_t>::max(), d, true, true).toUtf8().constData());
}

QString NumberFieldBlocker(const QString& what, bool lots, int decimals, int64_t least, NumberTextFault fault)
{
    switch (fault) {
    case NumberTextFault::None: return QString();
    case NumberTextFault::OutOfRange: return ValueRangeText(what, decimals, least);
    case NumberTextFault::ExtraDecimals: break;
    }
    if (decimals <= 0 || decimals == 1) {
        // One decimal has its own text because the general one is worded in the plural. The lots
        // flag matters only when no decimals are allowed.
        const int text = decimals == 1 ? IDS_FIELD_ONE_DECIMAL : lots ? IDS_FIELD_WHOLE_LOTS : IDS_FIELD_WHOLE_NUMBERS;
        return QString::asprintf(LoadResString(text).toUtf8().constData(), what.toUtf8().constData());
    }
    return QString::asprintf(LoadResString(IDS_FIELD_AT_MOST_DECIMALS).toUtf8().constData(), what.toUtf8().constData(),
                             decimals);
}

// With size 12, client "ABC12" and comment "rebalance" the joined text has 15 characters, so the
// comment is cut to 12 - 5 - 1 = 6, "rebala".
QString FitComment(const QString& clientCode, const QString& comment, int brokerRefSize)
{
    const QString joined = clientCode + QLatin1Char('/') + comment;
    if (joined.size() <= brokerRefSize)
        return comment;
    // The floor of 0 is needed because QString::left returns the whole string for a negative
    // length, which would happen when the client code alone fills the field.
    return comment.left(qMax<qsizetype>(0, brokerRefSize - clientCode.size() - 1));
}

QString OrderWindowCaption(const QString& slotCaption, bool ready, bool changing, bool ccpRepoMode, int side)
{
    if (!ready)
        return QStringLiteral("%1: %2").arg(slotCaption, LoadResString(IDS_WAITING));
    const int mode = changing ? (ccpRepoMode ? IDS_CHANGE_CCP_REPO_ORDER : IDS_CHANGE_ORDER)
                              : (ccpRepoMode ? IDS_ADD_CCP_REPO_ORDER : IDS_ADD_ORDER);
    // The multi-argument arg() substitutes in one pass, so a "%2" inside the slot caption is left
    // as it is.
    return QStringLiteral("%1: %2 (%3)")
        .arg(slotCaption, LoadResString(mode), LoadResString(side == 1 ? IDS_SELL : IDS_BUY));
}

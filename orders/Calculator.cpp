/*
 * Turns one snapshot of an order into the calculator's texts, keeping no state between calls.
 * ComputeCalculator settles a single price first and then fills the result in stages, returning
 * early when something is missing: the change texts need only a security, the share counts also
 * need client figures, and the money texts need a position row. Prices stay scaled integers until
 * the value of one unit is worked out, and from there the arithmetic is in doubles.
 */
#include "orders/Calculator.h"

#include "core/ScaledDecimal.h"
#include "orders/OrderRules.h"
#include "orders/OrderStrings.h"
#include "platform/Exceptions.h"
#include "resources/strings/StringTable.h"
#include "tables/rows/Holding.h"
#include "tables/rows/Positions.h"
#include "tables/rows/Security.h"

#include <cmath>
#include <limits>

namespace {

QString Money(double value)
{
    return QString::asprintf("%.2f", value);
}

// Both prices must have the same scale, which then cancels out: 10125 against 10000 gives 125 *
// 10000 / 10000 = 125 hundredths, shown as 1.25 percent.
QString ChangeText(int64_t price, int64_t reference)
{
    if (price == 0 || reference <= 0)
        return QString();
    // A price typed far past the reference would overflow the hundredths
    // of a percent: worked out wide, and no text where it cannot be shown.
    const __int128 change = (__int128(price) - reference) * 10000 / reference;
    if (change > std::numeric_limits<int64_t>::max() || change < std::numeric_limits<int64_t>::min())
        return QString();
    return FormatScaledSigned(int64_t(change), 2, false, true) + QLatin1Char('%');
}

// The order value edit's text: two decimals with the locale's separators.
double OrderValueOf(const QString& text)
{
    try {
        return double(ParseScaledDecimal(text, 2)) / 100.0;
    } catch (const CInvalidArgException&) {
        // Text that does not parse counts as 0, so the exception does not leave the calculation.
        return 0.0;
    }
}

} // namespace

CalculatorFigures ComputeCalculator(const CalculatorInputs& in)
{
    CalculatorFigures f;
    const CLSecurity* s = in.security;
    const bool limited = in.orderKind == 1;

    // A market order is estimated at the best opposite quote, else the last
    // price, else the previous one.
    int64_t estimate = 0;
    if (!limited && s) {
        estimate = in.side == 0 ? s->OFFER : s->BID;
        // Set before the fallbacks below: with no quote and a LAST of 10000 the edit shows the
        // market wording while the value is still computed from 10000.
        f.marketPriceText = estimate > 0 ? FormatScaled(estimate, in.priceDecimals, true, true)
                                         : LoadResString(IDS_MARKET_PRICE);
        if (estimate == 0)
            estimate = s->LAST;
        if (estimate == 0)
            estimate = s->PREVPRICE;
    }
    const int64_t price = limited ? in.price : estimate;

    if (s) {
        const int64_t reference = s->WAPRICE > 0 ? s->WAPRICE : (s->OPEN > 0 ? s->OPEN : 0);
        f.changeText = ChangeText(price, reference);
        if (in.stopMode && in.triggerPrice != 0)
            f.triggerChangeText = ChangeText(in.triggerPrice, reference);
    }
    f.holdingsLoaded = in.holdingsLoaded;
    if (!in.clientFigures)
        return f;
    f.clientFigures = true;

    double l = double(price);
    // For these types the price is a percentage of the face value. Price 9850, FACEVALUE 1000 and
    // ACCRUEDINT 1200 give 98500 + 1200 = 99700, or 997.00 once divided by the scale for two
    // decimals.
    if (s && (s->TYPE == QLatin1String("O") || s->TYPE == QLatin1String("B")))
        l = l * s->FACEVALUE / 100.0 + double(s->ACCRUEDINT);
    const int64_t m = in.amount + in.hidden;

    if (in.holding) {
        f.openSharesText = QString::number(in.holding->OPENBAL);
        f.currentSharesText = QString::number(in.holding->CURRENTPOS);
    }
    if (!in.position)
        return f;
    f.positionFound = true;
    const CLPositions& p = *in.position;
    const double h = in.precisePositions ? 100.0 : 1.0;
    const int32_t decimals = s ? s->DECIMALS : 0;
    l /= DecimalScale(decimals);
    const int32_t lotSize = s ? s->LOTSIZE : 0;
    const int32_t lotDivider = s ? s->LOTDIVIDER : 0;
    // A lot divider of 0 would make every value infinite: it has no lots.
    const double lotValue = lotDivider != 0 ? double(lotSize) * l / double(lotDivider) : 0.0;

    double value = 0.0;
    if (in.valueMode) {
        value = OrderValueOf(in.orderValueText);
        f.amountChanged = true;
        f.amount = AmountFromOrderValue(value, l, lotSize, lotDivider);
    } else if (lotDivider != 0) {
        value = double(m) * l * double(lotSize) / double(lotDivider);
    }

    // Both rates are per thousand: 0.1 and 0.5 on a value of 10000 give 1 + 5 = 6 when h is 1.
    const double orderCommission = (in.exchangeFeeRate * value / 1000.0 + in.tariffRate * value / 1000.0) / h;
    if (in.holding && lotValue > 0.0) {
        const int64_t n = in.maxLots;
        if (n > 0)
            f.maxAmountText = QString::number(n);
        f.availAmountText = QString::number(n - m);
        f.maxValueText = Money(double(n) * lotValue);
        f.availValueText = Money(double(n) * lotValue - value);
    }
    if (!in.valueMode) {
        f.orderValueShown = true;
        f.orderValueText = Money(value);
    }
    f.openMoneyText = Money(double(p.OPENBAL) / h);
    f.currentMoneyText = Money(double(p.CURRENTPOS) / h);
    f.commissionText = Money(double(p.COMMISSION + p.COMMISSION2) / h);
    // What is still to be charged: planned 50 with 20 already taken shows 30.
    f.plannedCommissionText =
        Money(double(p.PLANNEDCOMMISSION + p.PLANNEDCOMMISSION2 - p.COMMISSION - p.COMMISSION2) / h);
    f.orderCommissionText = Money(orderCommission);
    return f;
}

bool MaxAmountButtonEnabled(const QString& maxAmountText, bool valueMode)
{
    // toLongLong gives 0 for an empty or non-numeric text, so the button stays grey then.
    return !valueMode && maxAmountText.trimmed().toLongLong() >= 1;
}

/*
 * Evaluates a short price expression against one security. The first keyword that begins the text
 * picks a price field, and what follows it is read as a signed percentage or as a decimal offset
 * in the security's own scale. Text without a keyword is parsed as a plain number. Failure also
 * gives 0, so a caller cannot tell it from a price of 0.
 */
#include "orders/PriceExpression.h"

#include "core/ScaledDecimal.h"
#include "platform/Exceptions.h"
#include "tables/rows/Security.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace {

// The member pointer lets one table entry name the field to read from whichever security is passed
// in.
struct Keyword {
    const char* text;
    int32_t CLSecurity::*price;
};

// Tested in this order: a keyword that begins another comes after it.
constexpr Keyword kKeywords[] = {
    {"last", &CLSecurity::LAST},
    {"prevmarket", &CLSecurity::MARKETPRICE},
    {"market", &CLSecurity::MARKETPRICETODAY},
    {"lprevprice", &CLSecurity::LPREVPRICE},
    {"lprev", &CLSecurity::LPREVPRICE},
    {"lcurrent", &CLSecurity::LCURRENTPRICE},
    {"prevwaprice", &CLSecurity::PREVWAPRICE},
    {"prevprice", &CLSecurity::PREVPRICE},
    {"prev", &CLSecurity::PREVPRICE},
    {"open", &CLSecurity::OPEN},
    {"lopen", &CLSecurity::LOPENPRICE},
    {"lclose", &CLSecurity::LCLOSEPRICE},
    {"close", &CLSecurity::CLOSEPRICE},
    {"highbid", &CLSecurity::HIGHBID},
    {"high", &CLSecurity::HIGH},
    {"lowoffer", &CLSecurity::LOWOFFER},
    {"low", &CLSecurity::LOWOFFER},
    {"waprice", &CLSecurity::WAPRICE},
    {"pricemin", &CLSecurity::PRICEMIN},
    {"pricemax", &CLSecurity::PRICEMAX},
};

std::optional<int64_t> ScaledNumber(const QString& text, int decimals)
{
    try {
        return ParseScaledDecimal(text, decimals);
    } catch (const CInvalidArgException&) {
        return std::nullopt;  // beyond 64 bits
    }
}

// The leading floating-point number of the text, as the C library reads it.
double LeadingDouble(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::strtod(bytes.constData(), nullptr);
}

int32_t AsPrice(std::optional<int64_t> value)
{
    if (!value || *value < std::numeric_limits<int32_t>::min() || *value > std::numeric_limits<int32_t>::max())
        return 0;
    return int32_t(*value);
}

} // namespace

int32_t EvaluatePriceExpression(const CLSecurity& security, const QString& expression)
{
    const QString text = expression.trimmed().toLower();
    for (const Keyword& k : kKeywords) {
        const QLatin1String keyword(k.text);
        if (!text.startsWith(keyword))
            continue;
        // Widened to 64 bits so that the sums below cannot overflow before AsPrice checks the
        // range.
        const int64_t base = security.*k.price;
        const QString rest = text.mid(keyword.size()).trimmed();
        const qsizetype percent = rest.indexOf(QLatin1Char('%'));
        // At least one character must stand between the sign and the percent sign.
        if ((rest.startsWith(QLatin1Char('-')) || rest.startsWith(QLatin1Char('+'))) && percent >= 2) {
            const double x = LeadingDouble(rest.left(percent));
            // With LAST at 10050, "last-1%" gives -100.5, which is cut toward zero to -100, and
            // the price is 9950.
            const double delta = std::trunc(double(base) * x / 100.0);
            // Checked before the cast, as converting a NaN, an infinity or a too large double to
            // an integer is undefined.
            if (!std::isfinite(delta) || std::fabs(delta) > 4.0e9)
                return 0;
            return AsPrice(base + int64_t(delta));
        }
        const std::optional<int64_t> offset = ScaledNumber(rest, security.DECIMALS);
        if (!offset || *offset > std::numeric_limits<int32_t>::max() || *offset < std::numeric_limits<int32_t>::min())
            return 0;
        return AsPrice(base + *offset);
    }
    return AsPrice(ScaledNumber(text, security.DECIMALS));
}

int32_t EvaluateInitialBuyPrice(const CLSecurity& security)
{
    return EvaluatePriceExpression(security, security.AuxText2);
}

int32_t EvaluateInitialSellPrice(const CLSecurity& security)
{
    return EvaluatePriceExpression(security, security.AuxText3);
}

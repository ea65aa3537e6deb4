#pragma once
// Initial prices of the order window written as expressions over a
// security's prices: a price keyword, optionally followed by a signed
// percentage ("waprice-1%") or a signed decimal offset ("last+0.05"), or a
// plain decimal number.
#include <QString>

#include <cstdint>

class CLSecurity;

// The price the expression gives, scaled by the security's DECIMALS. Keywords
// match at the start of the trimmed, lower-cased text, longest first where
// one begins another ("prevwaprice" before "prevprice" before "prev"); "low"
// takes LOWOFFER. A result that is no 32-bit price gives 0.
int32_t EvaluatePriceExpression(const CLSecurity& security, const QString& expression);

// The security's fixed buy and sell price expressions ("_FixedBuyValue",
// "_FixedSellValue" of its personal-list settings).
int32_t EvaluateInitialBuyPrice(const CLSecurity& security);
int32_t EvaluateInitialSellPrice(const CLSecurity& security);

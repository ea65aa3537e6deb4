/*
 * Turns zlib and transaction codes into text, splits a server setting into its parts, and gives
 * the system clock as a file time.
 */
#include "app/globals/SharedUtils.h"

#include <QDateTime>
#include <cctype>

QString ZlibErrorText(int32_t code)
{
    switch (code) {
    case -6: return QStringLiteral("Incompatible ZLIB version");
    case -5: return QStringLiteral("Not enough room in the output buffer");
    case -4: return QStringLiteral("Not enough memory");
    case -3: return QStringLiteral("Input data were corrupted");
    case -2: return QStringLiteral("Stream error");
    case -1: return QStringLiteral("Z_ERRNO");
    default: return QStringLiteral("Unknown error");
    }
}

QString FormatMteError(int32_t code)
{
    return QStringLiteral("MTE Error %1").arg(code);
}

namespace {
// A leading decimal number as the C library reads one: blanks, an optional
// sign, then digits; 0 when none follow. Saturates instead of overflowing.
int32_t LeadingDecimal(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    int64_t value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        // Checked after each digit, so value is at most 2147483647 before the next multiplication
        // and the 64-bit sum cannot overflow. "-2147483648" also leaves here, with the right
        // result.
        if (value > INT32_MAX)
            return negative ? INT32_MIN : INT32_MAX;
    }
    return static_cast<int32_t>(negative ? -value : value);
}
} // namespace

bool ParseServerAddress(const QString& server, QString& host, int32_t& port, QString& keyFile)
{
    QString rest = server;
    // The key file is cut off first, so that a colon in its path is not taken for the port's.
    // "gate:8016, my.key" gives key file "my.key", then port 8016, then host "gate".
    const qsizetype comma = rest.lastIndexOf(QLatin1Char(','));
    if (comma >= 0) {
        keyFile = rest.mid(comma + 1).trimmed();
        rest.truncate(comma);
    }
    const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        port = LeadingDecimal(rest.mid(colon + 1));
        rest.truncate(colon);
    }
    host = rest;
    return true;
}

int64_t GetSystemFileTime()
{
    constexpr int64_t kUnixEpochAsFileTime = 116444736000000000LL;
    // Milliseconds become 100-nanosecond units (1 ms is 10000), then the count moves from 1970 to
    // the 1601 start.
    return QDateTime::currentMSecsSinceEpoch() * 10000 + kUnixEpochAsFileTime;
}

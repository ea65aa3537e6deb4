/*
 * Computes the numbers and texts a history chart needs, in free functions that keep no state
 * between calls. Regrouping passes once over the source: KeyOf gives each bar a calendar key, and
 * a bar whose key equals that of the bar before it merges into the last output bar. The period
 * lookups fall back to an end of their tables, while the date and time conversions report failure
 * through their result.
 */
#include "historychart/HistoryBars.h"

#include "metastock/MsFiles.h"
#include "platform/automation/OleDate.h"

#include <QDate>

#include <algorithm>
#include <climits>

QString PeriodText(char letter, int seconds)
{
    switch (letter) {
    case 'D': return QStringLiteral("Daily");
    case 'W': return QStringLiteral("Weekly");
    case 'M': return QStringLiteral("Monthly");
    case 'Q': return QStringLiteral("Quarterly");
    case 'Y': return QStringLiteral("Yearly");
    case 'I':
        // Minutes are cut to whole ones: 90 seconds reads "Intraday 1 min".
        return seconds < 60 ? QStringLiteral("Intraday %1 sec").arg(seconds)
                            : QStringLiteral("Intraday %1 min").arg(seconds / 60);
    default: return QString();
    }
}

int PeriodIndexOfPeriod(char letter, int seconds)
{
    if (letter == 'I') {
        const auto* end = std::end(kIntradaySeconds);
        const auto* at = std::find(std::begin(kIntradaySeconds), end, seconds);
        // 300 seconds stands at place 7 and gives 5. The result -2 is ambiguous: it means 1 second
        // as well as an unknown length.
        return at == end ? -2 : int(at - std::begin(kIntradaySeconds)) - 2;
    }
    // The bound of 5 leaves out the string's closing zero, so a zero letter finds no match.
    for (int i = 0; i < 5; ++i)
        if (kPeriodLetters[i] == letter)
            return i - 2;
    return -2;
}

HistoryPeriod PeriodOfIndex(int index, bool intraday)
{
    // Indexes below -2 count as -2. The upper ends differ: index 5 is 300 seconds among intraday
    // lengths but 'Y' among letters.
    const int q = std::max(index + 2, 0);
    if (intraday)
        return {'I', kIntradaySeconds[std::min(q, 11)]};
    return {kPeriodLetters[std::min(q, 4)], 0};
}

namespace {

// The calendar period a bar lies in, as up to four numbers.
struct PeriodKey {
    // Numbers a period does not use stay 0, so they never keep two keys of the same period apart.
    int a = 0, b = 0, c = 0, d = 0;
    bool operator==(const PeriodKey&) const = default;
};

// The bar's key in the period; false when its date names no day.
bool KeyOf(const BAR& bar, HistoryPeriod period, PeriodKey& key, DateParts& parts)
{
    if (bar.dateStatus != 0 || !PartsFromOleDate(bar.date, parts))
        return false;
    switch (period.letter) {
    case 'W': {
        // The ISO year goes with the week: 31 December 2024 and 1 January 2025 both give {2025, 1}
        // and share a bar.
        int isoYear = 0;
        const int week = QDate(parts.year, parts.month, parts.day).weekNumber(&isoYear);
        key = {isoYear, week};
        return true;
    }
    case 'M': key = {parts.year, parts.month}; return true;
    case 'Q': key = {parts.year, (parts.month - 1) / 3}; return true;
    case 'Y': key = {parts.year}; return true;
    case 'I': {
        const int seconds = std::max(period.seconds, 1);
        const int t = parts.hour * 3600 + parts.minute * 60 + parts.second;
        // Buckets count from 1, so number times length is the bucket's end: 10:07:30 at 300
        // seconds gives 36450 / 300 + 1 = 122, ending at 10:10.
        key = {parts.year, parts.month, parts.day, t / seconds + 1};
        return true;
    }
    default: key = {parts.year, parts.month, parts.day}; return true;
    }
}

} // namespace

std::vector<BAR> AggregateSourceBars(const std::vector<BAR>& source, HistoryPeriod period)
{
    std::vector<BAR> out;
    PeriodKey current;
    bool open = false;   // the last output bar takes further bars of its key
    for (const BAR& s : source) {
        PeriodKey key;
        DateParts parts;
        const bool dated = KeyOf(s, period, key, parts);
        // Only the last output bar is compared, so a period that comes back later in the source
        // starts a second bar.
        if (open && dated && key == current) {
            BAR& b = out.back();
            b.high = std::max(b.high, s.high);
            b.low = std::min(b.low, s.low);
            b.weightSum += s.weightSum;
            b.close = s.close;
            if (period.letter != 'I')
                b.date = s.date, b.dateStatus = s.dateStatus;
            continue;
        }
        BAR b = s;
        b.start = int32_t(out.size());
        b.end = b.start + 1;
        if (period.letter == 'I' && dated) {
            double midnight = 0;
            const DateParts day{parts.year, parts.month, parts.day, 0, 0, 0};
            if (OleDateFromParts(day, midnight))
                b.date = midnight + double(key.d) * std::max(period.seconds, 1) / 86400.0;
        }
        out.push_back(b);
        current = key;
        open = dated;
    }
    return out;
}

std::vector<int32_t> NormalisedWeights(const std::vector<int32_t>& weights)
{
    const int64_t n = int64_t(weights.size());
    int64_t sum = 0;
    for (const int32_t w : weights)
        sum += w;
    std::vector<int32_t> result;
    result.reserve(weights.size());
    for (const int32_t w : weights) {
        if (sum == 0) {
            result.push_back(1000);
            continue;
        }
        // Weights 1 and 3 give 2000 * 1 / 4 = 500 and 1500; the 64-bit product cannot overflow for
        // lists of ordinary length.
        const int64_t scaled = n * 1000 * int64_t(w) / sum;
        const int64_t least = 100 / n;
        result.push_back(int32_t(std::clamp<int64_t>(std::max(scaled, least), INT32_MIN, INT32_MAX)));
    }
    return result;
}

bool PlotTimeOfTrade(int64_t seconds, int32_t& time)
{
    // Out-of-range times are refused, not cut, and leave the output untouched.
    if (seconds < INT32_MIN || seconds > INT32_MAX)
        return false;
    time = int32_t(seconds);
    return true;
}

bool MsRowOleDate(float date, float time, double& oleDate)
{
    oleDate = 0;
    const QDateTime value = MsDateTimeToOleDate(date, time);
    if (!value.isValid())
        return false;
    const DateParts parts{value.date().year(), value.date().month(), value.date().day(),
                          value.time().hour(), value.time().minute(), value.time().second()};
    return OleDateFromParts(parts, oleDate);
}

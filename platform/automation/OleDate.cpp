/*
 * Converts between calendar parts and automation day counts by way of Julian day numbers, treating
 * the fraction as a distance from midnight whatever the sign of the count.
 */
#include "platform/automation/OleDate.h"

#include <QDate>

#include <cmath>

namespace {

constexpr int64_t kSecondsPerDay = 86400;
// 1 January 100 and 31 December 9999, as day counts.
constexpr double kFirstDay = -657434.0;
constexpr double kLastDay = 2958466.0;  // exclusive: the day after 31 December 9999

int64_t EpochJulianDay()
{
    return QDate(1899, 12, 30).toJulianDay();
}

} // namespace

bool OleDateFromParts(const DateParts& p, double& days)
{
    if (p.year < 100 || p.year > 9999 || p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59
        || p.second < 0 || p.second > 59)
        return false;
    const QDate date(p.year, p.month, p.day);
    if (!date.isValid())
        return false;
    const double dayCount = double(date.toJulianDay() - EpochJulianDay());
    const double fraction = double(p.hour * 3600 + p.minute * 60 + p.second) / double(kSecondsPerDay);
    // Before the epoch the fraction is subtracted: 28 December 1899, 18:00 is -2 - 0.75 = -2.75,
    // where adding would give -1.25, a time on the next day.
    days = dayCount >= 0 ? dayCount + fraction : dayCount - fraction;
    return true;
}

bool OleDateInRange(double days)
{
    // Times on 1 January 100 run from -657434 down towards -657435, hence the extra day at the
    // lower end.
    return std::isfinite(days) && days > kFirstDay - 1.0 && days < kLastDay;
}

bool PartsFromOleDate(double days, DateParts& parts)
{
    if (!OleDateInRange(days))
        return false;
    const double whole = std::trunc(days);
    int64_t seconds = std::llround(std::fabs(days - whole) * double(kSecondsPerDay));
    QDate date = QDate::fromJulianDay(EpochJulianDay() + int64_t(whole));
    // Rounding can fill the day: 1.999999 gives 86400 seconds, which becomes 1 January 1900,
    // 00:00.
    if (seconds >= kSecondsPerDay) {
        date = date.addDays(1);
        seconds -= kSecondsPerDay;
    }
    // The carry can pass 31 December 9999, so the year is checked again.
    if (!date.isValid() || date.year() < 100 || date.year() > 9999)
        return false;
    parts.year = date.year();
    parts.month = date.month();
    parts.day = date.day();
    parts.hour = int(seconds / 3600);
    parts.minute = int(seconds / 60 % 60);
    parts.second = int(seconds % 60);
    return true;
}

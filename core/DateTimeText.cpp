/*
 * Turns two kinds of date into text. Time values go through Format, which lets Convert shift them
 * and split them into calendar fields, then prints these with strftime; OLE day counts with a
 * valid status go through OleToDate. A value that cannot be converted gives an empty text, except
 * in the local modes of FormatHourMinute. CivilFromDays stands apart: plain integer arithmetic,
 * without the system's time zone.
 */
#include "core/DateTimeText.h"

#include <QDate>
#include <cmath>
#include <ctime>

namespace {

// The calendar fields of a value in a display mode; false when there is no
// time, the mode is unknown or the conversion cannot represent it.
bool Convert(TimeValue value, int64_t correction, int mode, int hours, std::tm& out)
{
    int64_t shifted = 0;
    switch (mode) {
    case 0:
        // A shift past the 64-bit range counts as no time instead of wrapping to a wrong date.
        if (__builtin_sub_overflow(value, correction, &shifted))
            return false;
        break;
    case 1:
        shifted = value;
        break;
    case 2:
        if (__builtin_add_overflow(value, int64_t(hours) * 3600, &shifted))
            return false;
        break;
    default:
        return false;
    }
    const std::time_t t = std::time_t(shifted);
    // Mode 2 already has its hours added, so a local conversion would shift it a second time.
    return mode == 2 ? gmtime_r(&t, &out) != nullptr : localtime_r(&t, &out) != nullptr;
}

QString Format(TimeValue value, int64_t correction, int mode, int hours, const char* format)
{
    // Tests the value before the shift: a small positive one may fall below zero through the
    // correction and is still printed.
    if (value <= 0)
        return QString();
    std::tm fields{};
    if (!Convert(value, correction, mode, hours, fields))
        return QString();
    char buffer[128];
    const size_t n = std::strftime(buffer, sizeof(buffer), format, &fields);
    return QString::fromLatin1(buffer, qsizetype(n));
}

// Calendar date of an OLE day count; the time of day is rounded to the
// second, so a value a hair before midnight belongs to the next day.
bool OleToDate(double value, QDate& date)
{
    constexpr double kMin = -657434.0;  // 1 January 100
    constexpr double kMax = 2958465.999999;  // 31 December 9999
    if (!std::isfinite(value) || value < kMin || value > kMax)
        return false;
    double whole = std::trunc(value);
    const double seconds = std::round(std::fabs(value - whole) * 86400.0);
    // Rounding can fill the whole day: 1.999999 leaves 86399.9 seconds, which round to 86400, so
    // the day becomes 2, 1 January 1900.
    if (seconds >= 86400.0)
        whole += value < 0 ? -1.0 : 1.0;
    date = QDate(1899, 12, 30).addDays(qint64(whole));
    // The same carry can lead past the upper limit: 2958465.999999 rounds up to 1 January 10000,
    // which the year check rejects.
    return date.isValid() && date.year() <= 9999;
}

QString DayMonth(const QDate& date)
{
    return QStringLiteral("%1.%2.").arg(date.day(), 2, 10, QLatin1Char('0')).arg(date.month(), 2, 10, QLatin1Char('0'));
}

} // namespace

QString FormatDateShort(const TimeValue& value, int64_t correction, int mode, int hours)
{
    return Format(value, correction, mode, hours, "%d.%m.%y");
}

QString FormatDate(const TimeValue& value, int64_t correction, int mode, int hours)
{
    return Format(value, correction, mode, hours, "%d.%m.%Y");
}

QString FormatDateOf(TimeValue value, int64_t correction, int mode, int hours)
{
    return Format(value, correction, mode, hours, "%d.%m.%Y");
}

QString FormatTime(const TimeValue& value, int64_t correction, int mode, int hours)
{
    return Format(value, correction, mode, hours, "%H:%M:%S");
}

QString FormatDateTimeShort(const TimeValue& value, int64_t correction, int mode, int hours)
{
    return Format(value, correction, mode, hours, "%d.%m.%y  %H:%M:%S");
}

QString FormatDateTime(const TimeValue& value, int64_t correction, int mode, int hours)
{
    return Format(value, correction, mode, hours, "%d.%m.%Y  %H:%M:%S");
}

QString FormatHourMinute(const TimeValue& value, int64_t correction, int mode, int hours)
{
    if (value < 1)
        return QString();
    if (mode == 2)
        return Format(value, correction, mode, hours, "%H:%M");
    if (mode != 0 && mode != 1)
        return QString();
    std::tm fields{};
    int hour = -1;
    int minute = -1;
    // On failure both parts stay -1 and print as "-1:-1", whereas mode 2 gives an empty text
    // through Format.
    if (Convert(value, correction, mode, hours, fields)) {
        hour = fields.tm_hour;
        minute = fields.tm_min;
    }
    return QString::asprintf("%02d:%02d", hour, minute);
}

namespace {
// The text of a date value that is not a valid date.
QString OleStatusText(int status)
{
    switch (status) {
    case OleDateInvalid:
        return QStringLiteral("#INVALID");
    case OleDateNull:
        return QStringLiteral("#NULL");
    default:
        return QString();
    }
}
} // namespace

QString FormatOleDateShort(double value, int status)
{
    if (status != OleDateValid)
        return OleStatusText(status);
    QDate date;
    if (!OleToDate(value, date))
        return QString();
    return DayMonth(date) + QStringLiteral("%1").arg(date.year() % 100, 2, 10, QLatin1Char('0'));
}

QString FormatOleDate(double value, int status)
{
    if (status != OleDateValid)
        return OleStatusText(status);
    QDate date;
    // A day count of 0 is 30 December 1899 and gives "" here, while the short form prints it as
    // "30.12.99".
    if (!OleToDate(value, date) || date.year() <= 1901)
        return QString();
    return DayMonth(date) + QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
}

void CivilFromDays(int64_t days, int64_t& year, int& month, int& day)
{
    // Counts from 1 March of year 0, so that a leap day comes last in its year. Day 0 becomes
    // 719468: era 4, day of era 135080, year of era 369, day of year 306, mp 10, hence 1 January
    // 1970.
    days += 719468;
    // Division truncates toward zero, so negative counts are lowered first to round down: -1 gives
    // era -1 and day of era 146096, which keeps dayOfEra from going negative.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days passed so far, so that dividing by 365 gives a year from 0 to 399.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February end a year that began in March, so they belong to the next civil year.
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

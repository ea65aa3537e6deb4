#include "plot/PlotTime.h"

#include "platform/automation/OleDate.h"

#include <cmath>
#include <cstdint>
#include <ctime>

namespace {

QString Strftime(const std::tm& fields, const char* format)
{
    char buffer[128];
    const size_t n = std::strftime(buffer, sizeof(buffer), format, &fields);
    // Month names follow the user's time locale.
    return QString::fromLocal8Bit(buffer, qsizetype(n));
}

bool LocalFields(int64_t seconds, std::tm& fields)
{
    const std::time_t t = std::time_t(seconds);
    return localtime_r(&t, &fields) != nullptr;
}

std::tm FieldsOf(const DateParts& parts)
{
    std::tm fields{};
    fields.tm_year = parts.year - 1900;
    fields.tm_mon = parts.month - 1;
    fields.tm_mday = parts.day;
    fields.tm_hour = parts.hour;
    fields.tm_min = parts.minute;
    fields.tm_sec = parts.second;
    return fields;
}

} // namespace

bool LocalOleDate(int64_t seconds, double& date)
{
    date = 0;
    std::tm fields{};
    if (!LocalFields(seconds, fields))
        return false;
    const DateParts parts{fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
                          fields.tm_hour, fields.tm_min, fields.tm_sec};
    if (!OleDateFromParts(parts, date))
        return false;
    DateParts back;
    if (!PartsFromOleDate(date, back))
        return false;
    std::tm again = FieldsOf(back);
    again.tm_isdst = -1;
    return int64_t(std::mktime(&again)) == seconds;
}

namespace {

// The seconds' offset from UTC in the process's zone.
bool OffsetAt(int64_t seconds, int64_t& offset)
{
    std::tm fields{};
    if (!LocalFields(seconds, fields))
        return false;
    offset = fields.tm_gmtoff;
    return true;
}

// The civil date of a count of days from 1 January 1970 (proleptic
// Gregorian calendar).
void CivilFromDays(int64_t days, int& year, int& month, int& day)
{
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shifted = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * shifted + 2) / 5 + 1);
    month = int(shifted < 10 ? shifted + 3 : shifted - 9);
    year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

} // namespace

bool LocalOleDates::Convert(int64_t seconds, double& date)
{
    // A change of offset moves local time by less than two days (the
    // largest was a whole day, when a zone crossed the date line): a value
    // that far from both ends of a stretch whose ends have its offset has
    // no twin nor gap in local time, as long as the offset does not change
    // and change back within the stretch, which no zone does within weeks.
    constexpr int64_t kMargin = 2 * 86400;
    constexpr int64_t kReach = 10 * 86400;
    if (seconds < m_from || seconds > m_to) {
        int64_t before = 0, at = 0, after = 0;
        if (seconds < INT64_MIN / 2 || seconds > INT64_MAX / 2 || !OffsetAt(seconds - kReach, before)
            || !OffsetAt(seconds, at) || !OffsetAt(seconds + kReach, after) || before != at || at != after) {
            m_from = 1;
            m_to = 0;
            return LocalOleDate(seconds, date);
        }
        m_from = seconds - kReach + kMargin;
        m_to = seconds + kReach - kMargin;
        m_offset = at;
    }
    const int64_t local = seconds + m_offset;
    const int64_t days = (local >= 0 ? local : local - 86399) / 86400;
    const int64_t inDay = local - days * 86400;
    DateParts parts;
    CivilFromDays(days, parts.year, parts.month, parts.day);
    parts.hour = int(inDay / 3600);
    parts.minute = int(inDay / 60 % 60);
    parts.second = int(inDay % 60);
    date = 0;
    if (!OleDateFromParts(parts, date))
        return LocalOleDate(seconds, date);
    // The date must give back the same second, as LocalOleDate asks; when
    // rounding says otherwise, it decides.
    DateParts back;
    if (PartsFromOleDate(date, back) && back == parts)
        return true;
    return LocalOleDate(seconds, date);
}

void OleDayParts(double date, int status, int& year, int& month, int& day)
{
    // The day PartsFromOleDate rounds to, by arithmetic: the time axis asks
    // for every bar on screen each paint, and the calendar's conversions
    // (three per date, one for each part) took a tenth of a 10,000-bar paint.
    year = month = day = -1;
    if (status != 0 || !OleDateInRange(date))
        return;
    const double whole = std::trunc(date);
    int64_t days = int64_t(whole);
    // The time of day rounds to the second, up to the next midnight too.
    if (std::llround(std::fabs(date - whole) * 86400.0) >= 86400)
        ++days;
    // 30 December 1899 is 25,569 days before 1 January 1970.
    int y = 0, m = 0, d = 0;
    CivilFromDays(days - 25569, y, m, d);
    if (y < 100 || y > 9999)
        return;
    year = y;
    month = m;
    day = d;
}

QString FormatOleDateAs(double date, int status, const char* format)
{
    DateParts parts;
    if (status != 0 || !PartsFromOleDate(date, parts))
        return QString();
    return Strftime(FieldsOf(parts), format);
}

QString FormatLocalTime(int64_t seconds, const char* format)
{
    std::tm fields{};
    if (!LocalFields(seconds, fields))
        return QString();
    return Strftime(fields, format);
}

int64_t LocalMidnight(int64_t seconds)
{
    std::tm fields{};
    if (!LocalFields(seconds, fields))
        return seconds;
    fields.tm_hour = 0;
    fields.tm_min = 0;
    fields.tm_sec = 0;
    fields.tm_isdst = -1;
    return int64_t(std::mktime(&fields));
}

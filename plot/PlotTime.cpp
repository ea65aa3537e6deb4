#include "plot/PlotTime.h"

#include "platform/automation/OleDate.h"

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

void OleDayParts(double date, int status, int& year, int& month, int& day)
{
    year = month = day = -1;
    DateParts parts;
    if (status != 0 || !PartsFromOleDate(date, parts))
        return;
    year = parts.year;
    month = parts.month;
    day = parts.day;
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

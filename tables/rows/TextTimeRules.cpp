#include "tables/rows/TextTimeRules.h"

#include "core/Cp1251.h"
#include "core/LogTrace.h"
#include "core/ProtocolValues.h"
#include "platform/Exceptions.h"

#include <ctime>

namespace {

void LogBadValue(const char* what, const char* value, int width, int fieldCode)
{
    LogTrace(QStringLiteral("Impossible %1 \"%2\" in field %3 read as none")
                 .arg(QLatin1String(what), Cp1251ToString(value, width), QString::number(fieldCode)));
}

} // namespace

namespace rowtime {

TimeValue DateOrNone(const char* value, int width, int fieldCode)
{
    try {
        return ParseFixedDate(value, 0, width);
    } catch (const CInvalidArgException&) {
        LogBadValue("date", value, width, fieldCode);
        return 0;
    }
}

TimeValue TimeOrNone(const char* value, int width, int fieldCode)
{
    try {
        return ParseFixedTime(value, 0, width);
    } catch (const CInvalidArgException&) {
        LogBadValue("time", value, width, fieldCode);
        return 0;
    }
}

TimeValue CombineLocal(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0
        || minute > 59 || second < 0 || second > 59)
        return 0;
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    const std::time_t result = std::mktime(&t);
    return result == std::time_t(-1) ? 0 : TimeValue(result);
}

} // namespace rowtime

#include "automation/AutomationDate.h"

#include "core/DateTimeParse.h"
#include "core/ProtocolValues.h"
#include "platform/Exceptions.h"
#include "platform/automation/OleDate.h"

#include <ctime>

namespace {

constexpr int kLastYear = 3000;

bool LocalParts(TimeValue value, DateParts& parts)
{
    const std::time_t t = std::time_t(value);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return false;
    parts.year = local.tm_year + 1900;
    parts.month = local.tm_mon + 1;
    parts.day = local.tm_mday;
    parts.hour = local.tm_hour;
    parts.minute = local.tm_min;
    parts.second = local.tm_sec;
    return true;
}

// The range a client's date may give: from 1970 up to the end of the year 3000.
TimeValue InRange(TimeValue value)
{
    if (value < 0)
        return 0;
    DateParts parts;
    if (!LocalParts(value, parts) || parts.year > kLastYear)
        return 0;
    return value;
}

} // namespace

Variant TimeToVariantDate(TimeValue value)
{
    DateParts parts;
    if (!LocalParts(value, parts))
        return {};
    double days = 0;
    DateParts back;
    if (!OleDateFromParts(parts, days) || !PartsFromOleDate(days, back) || back != parts)
        return {};
    if (value == 0)
        return {};
    return Variant::Date(days);
}

TimeValue VariantToTime(const Variant& value)
{
    try {
        if (const auto* date = value.If<Variant::DateValue>()) {
            DateParts p;
            if (!PartsFromOleDate(date->days, p) || p.year < 1900)
                return 0;
            return InRange(LocalTimeOf(p.year, p.month, p.day, p.hour, p.minute, p.second));
        }
        if (const auto* text = value.If<QString>())
            return InRange(ParseDateTimeText(*text));
    } catch (const CException&) {
        // Parts the calendar cannot take: no time.
    }
    return 0;
}

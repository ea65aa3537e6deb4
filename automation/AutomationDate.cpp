#include "automation/AutomationDate.h"

#include "core/DateTimeParse.h"
#include "core/ProtocolValues.h"
#include "platform/Exceptions.h"
#include "platform/automation/OleDate.h"

#include <cstdlib>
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

// The local zone the C library converts by: the TZ it was last set from and
// what setting it made of it. The zone changes only where that is set again.
struct Zone {
    const char* tz = nullptr;
    const char* names[2] = {nullptr, nullptr};
    long offset = 0;
    int daylight = 0;
    bool operator==(const Zone&) const = default;
};

Zone CurrentZone()
{
    return Zone{std::getenv("TZ"), {::tzname[0], ::tzname[1]}, ::timezone, ::daylight};
}

Variant ConvertedDate(TimeValue value)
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

} // namespace

Variant TimeToVariantDate(TimeValue value)
{
    // The rows of a burst carry few distinct times (a trade's time and its
    // settlement date, to the second): the last few conversions are kept,
    // for they cost the local-time lookup and a check against the calendar.
    struct Kept {
        TimeValue value = 0;
        Zone zone;
        Variant date;
        bool valid = false;
    };
    constexpr size_t kKept = 4;
    thread_local Kept kept[kKept];
    thread_local size_t next = 0;
    const Zone zone = CurrentZone();
    for (const Kept& k : kept) {
        if (k.valid && k.value == value && k.zone == zone)
            return k.date;
    }
    Kept& slot = kept[next];
    next = (next + 1) % kKept;
    slot = Kept{value, zone, ConvertedDate(value), true};
    return slot.date;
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

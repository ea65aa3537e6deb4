#include "tablemodel/ShownClock.h"

#include "core/DateTimeText.h"

#include <ctime>

namespace {

// This machine's zone's offset from UTC at a time, in seconds.
int64_t LocalUtcOffset(int64_t seconds)
{
    const std::time_t t = std::time_t(seconds);
    std::tm fields{};
    return localtime_r(&t, &fields) ? int64_t(fields.tm_gmtoff) : 0;
}

} // namespace

int64_t ShownClockShift(const TableTimeSettings& settings, int64_t now)
{
    switch (settings.mode) {
    case 0:
        // The local time of the value less the clock difference.
        return settings.clockDifference - LocalUtcOffset(now);
    case 1:
        // The local time of the value itself, an exchange's clock reading.
        return -LocalUtcOffset(now + settings.clockDifference);
    case 2:
        // UTC shifted by the hours.
        return -int64_t(settings.offsetHours) * 3600;
    default:
        return 0;
    }
}

QString ShownTimeText(const TableTimeSettings& settings, TimeValue t)
{
    return FormatTime(t, settings.clockDifference, settings.mode, settings.offsetHours);
}

QString ShownHourMinuteText(const TableTimeSettings& settings, TimeValue t)
{
    return FormatHourMinute(t, settings.clockDifference, settings.mode, settings.offsetHours);
}

QString ShownDateText(const TableTimeSettings& settings, TimeValue t)
{
    return FormatDateOf(t, settings.clockDifference, settings.mode, settings.offsetHours);
}

QString ShownShortDateText(const TableTimeSettings& settings, TimeValue t)
{
    return FormatDateShort(t, settings.clockDifference, settings.mode, settings.offsetHours);
}

QString ShownShortDateTimeText(const TableTimeSettings& settings, TimeValue t)
{
    return FormatDateTimeShort(t, settings.clockDifference, settings.mode, settings.offsetHours);
}

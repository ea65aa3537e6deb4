#include "orders/OrderTime.h"

#include "core/CalendarTime.h"
#include "core/ProtocolValues.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <ctime>
#include <cwchar>
#include <string>

namespace {

constexpr int kMaxTimeText = 128;

// Only calendar times are taken apart: the year of a time beyond them
// need not fit the parts (or the year added to them).
bool GmtParts(TimeValue t, std::tm& parts)
{
    if (!IsCalendarTime(t))
        return false;
    const std::time_t value = std::time_t(t);
    return gmtime_r(&value, &parts) != nullptr;
}

bool LocalParts(TimeValue t, std::tm& parts)
{
    if (!IsCalendarTime(t))
        return false;
    const std::time_t value = std::time_t(t);
    return localtime_r(&value, &parts) != nullptr;
}

// The terminal time whose local wall clock reads what UTC reads at u.
TimeValue LocalWallClockOf(TimeValue u, TimeValue fallback)
{
    std::tm p{};
    if (!GmtParts(u, p))
        return fallback;
    try {
        return LocalTimeOf(p.tm_year + 1900, p.tm_mon + 1, p.tm_mday, p.tm_hour, p.tm_min, p.tm_sec);
    } catch (const CInvalidArgException&) {
        return fallback;
    }
}

// The UTC time whose wall clock reads what the local clock reads at x.
TimeValue UtcWallClockOf(TimeValue x, TimeValue fallback)
{
    std::tm p{};
    if (!LocalParts(x, p))
        return fallback;
    p.tm_isdst = 0;
    const std::time_t u = timegm(&p);
    return u == std::time_t(-1) ? fallback : TimeValue(u);
}

// t moved by a difference of clocks, bounded first; 0 (no time) when t or
// the result lies outside the calendar the date code handles.
TimeValue ShiftedCalendarTime(TimeValue t, int64_t difference)
{
    if (!IsCalendarTime(t))
        return 0;
    const TimeValue shifted = t + std::clamp(difference, -kWidestClockDifference, kWidestClockDifference);
    return IsCalendarTime(shifted) ? shifted : 0;
}

int64_t HoursInSeconds(int offsetHours)
{
    return int64_t(offsetHours) * 3600;
}

} // namespace

QString FormatGmtTime(TimeValue t, const char* format)
{
    std::tm parts{};
    if (!format || !GmtParts(t, parts))
        return QString();
    char buffer[kMaxTimeText + 1];
    const size_t n = std::strftime(buffer, sizeof buffer, format, &parts);
    return n == 0 ? QString() : QString::fromLocal8Bit(buffer, qsizetype(n));
}

QString FormatGmtTimeW(TimeValue t, const QString& format)
{
    std::tm parts{};
    if (!GmtParts(t, parts))
        return QString();
    const std::wstring wide = format.toStdWString();
    wchar_t buffer[kMaxTimeText + 1];
    const size_t n = std::wcsftime(buffer, kMaxTimeText + 1, wide.c_str(), &parts);
    return n == 0 ? QString() : QString::fromWCharArray(buffer, qsizetype(n));
}

TimeValue ServerToLocalTime(const TableTimeSettings& s, TimeValue t)
{
    if (t == 0 || !IsCalendarTime(t))
        return 0;
    switch (s.mode) {
    case 0: return ShiftedCalendarTime(t, -std::clamp(s.clockDifference, -kWidestClockDifference, kWidestClockDifference));
    case 2: {
        // The local wall clock of the calendar's first or last hours may lie
        // beyond it.
        const TimeValue wall = ShiftedCalendarTime(t, HoursInSeconds(s.offsetHours));
        const TimeValue local = wall == 0 ? 0 : LocalWallClockOf(wall, 0);
        return IsCalendarTime(local) ? local : 0;
    }
    default: return t;
    }
}

TimeValue LocalToServerTime(const TableTimeSettings& s, TimeValue t)
{
    if (t == 0 || !IsCalendarTime(t))
        return 0;
    switch (s.mode) {
    case 0: return ShiftedCalendarTime(t, s.clockDifference);
    case 2: {
        const TimeValue u = UtcWallClockOf(t, ShiftedCalendarTime(t, HoursInSeconds(s.offsetHours)));
        return u == 0 ? 0 : ShiftedCalendarTime(u, -HoursInSeconds(s.offsetHours));  // 0 off the calendar
    }
    default: return t;
    }
}

QDate LocalDateOf(TimeValue t)
{
    std::tm p{};
    if (t == 0 || !LocalParts(t, p))
        return QDate();
    return QDate(p.tm_year + 1900, p.tm_mon + 1, p.tm_mday);
}

QTime LocalTimeOfDay(TimeValue t)
{
    std::tm p{};
    if (t == 0 || !LocalParts(t, p))
        return QTime();
    return QTime(p.tm_hour, p.tm_min, qMin(p.tm_sec, 59));
}

TimeValue LocalTimeFromPickers(const QDate& date, const QTime& time)
{
    // An invalid picker gives -1 parts, which the conversion refuses.
    const bool d = date.isValid();
    const bool h = time.isValid();
    return LocalTimeOf(d ? date.year() : -1, d ? date.month() : -1, d ? date.day() : -1, h ? time.hour() : -1,
                       h ? time.minute() : -1, h ? time.second() : -1);
}

TimeValue EndOfTerminalDay(const TableTimeSettings& settings, TimeValue nowUtc)
{
    // A clock difference that moves now off the calendar leaves today as the
    // terminal's own.
    const TimeValue local = ServerToLocalTime(settings, nowUtc);
    const QDate today = LocalDateOf(local != 0 ? local : nowUtc);
    return LocalTimeFromPickers(today, QTime(23, 59, 59));
}

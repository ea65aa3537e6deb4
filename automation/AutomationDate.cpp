#include "automation/AutomationDate.h"

#include "core/DateTimeParse.h"
#include "core/ProtocolValues.h"
#include "platform/Exceptions.h"
#include "platform/automation/OleDate.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <cmath>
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

// A time a client's date may give: from 1970 up to the end of the year
// 3000. The first second of 1970 in UTC is 0, which is no time: not held.
std::optional<TimeValue> Held(TimeValue value)
{
    DateParts parts;
    if (value <= 0 || !LocalParts(value, parts) || parts.year > kLastYear)
        return std::nullopt;
    return value;
}

// A number as a day count; false for what is no number (a truth value is none).
bool DayCountOf(const Variant& value, double& days)
{
    if (const auto* date = value.If<Variant::DateValue>())
        days = date->days;
    else if (const auto* d = value.If<double>())
        days = *d;
    else if (const auto* i = value.If<int32_t>())
        days = *i;
    else if (const auto* l = value.If<int64_t>())
        days = double(*l);
    else if (const auto* s = value.If<int16_t>())
        days = *s;
    else if (const auto* b = value.If<uint8_t>())
        days = *b;
    else
        return false;
    return std::isfinite(days);
}

int Number(const QRegularExpressionMatch& m, int group)
{
    return m.capturedView(group).isEmpty() ? 0 : m.capturedView(group).toInt();
}

// The whole text must be one date: a number alone ("12.5", "45366") is not
// read as one, nor is a date with anything after it.
std::optional<TimeValue> TextTime(const QString& text)
{
    // Day, month, year; hour, minute, second.
    static const QRegularExpression dotted(QStringLiteral(
        "^([0-9]{1,2})\\.([0-9]{1,2})\\.([0-9]{4})(?:[ \\t]+([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?)?$"));
    // Year, month, day; hour, minute, second, a fraction (dropped); the zone.
    static const QRegularExpression iso(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})(?:[T ]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:[.,][0-9]+)?)?"
        "(Z|[+-][0-9]{2}(?::?[0-9]{2})?)?)?$"));
    const QString trimmed = text.trimmed();
    QDate date;
    QTime time(0, 0);
    QString zone;
    if (const QRegularExpressionMatch m = dotted.match(trimmed); m.hasMatch()) {
        // The shared reader gives the local time of the parts; it would roll
        // 31 February over into March, so only a day the calendar has reaches it.
        date = QDate(Number(m, 3), Number(m, 2), Number(m, 1));
        time = QTime(Number(m, 4), Number(m, 5), Number(m, 6));
        if (!date.isValid() || !time.isValid() || date.year() < 1900)
            return std::nullopt;
        try {
            return Held(ParseDateTimeText(trimmed));
        } catch (const CException&) {
            return std::nullopt;
        }
    } else if (const QRegularExpressionMatch m = iso.match(trimmed); m.hasMatch()) {
        date = QDate(Number(m, 1), Number(m, 2), Number(m, 3));
        time = QTime(Number(m, 4), Number(m, 5), Number(m, 6));
        zone = m.captured(7);
    } else {
        return std::nullopt;
    }
    if (!date.isValid() || !time.isValid() || date.year() < 1900)
        return std::nullopt;
    if (zone.isEmpty()) {
        try {
            return Held(LocalTimeOf(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()));
        } catch (const CException&) {
            return std::nullopt;
        }
    }
    int offset = 0;
    if (zone != QLatin1String("Z")) {
        const QString digits = zone.mid(1).remove(u':');
        const int hours = digits.left(2).toInt(), minutes = digits.mid(2).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offset = (zone[0] == u'-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    }
    return Held(QDateTime(date, time, Qt::UTC).toSecsSinceEpoch() - offset);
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

std::optional<TimeValue> VariantToTime(const Variant& value)
{
    if (value.IsEmpty())
        return TimeValue(0);
    if (const auto* text = value.If<QString>())
        return TextTime(*text);
    double days = 0;
    if (!DayCountOf(value, days))
        return std::nullopt;
    if (days == 0)
        return TimeValue(0);
    try {
        DateParts p;
        if (!PartsFromOleDate(days, p) || p.year < 1900)
            return std::nullopt;
        return Held(LocalTimeOf(p.year, p.month, p.day, p.hour, p.minute, p.second));
    } catch (const CException&) {
        // Parts the local calendar cannot take.
    }
    return std::nullopt;
}

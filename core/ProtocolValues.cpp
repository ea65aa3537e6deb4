/*
 * Turns fixed-width fields and length-prefixed byte streams into numbers, times and text, and
 * builds such fields from text. Numbers go through one template, ParseFixed; the date and time
 * decoders cut their field into parts with it, then LocalTimeOf checks the ranges and has mktime
 * make the result. ReadInt32, ReadBytes and ReadString advance a cursor that the caller owns,
 * testing the bytes left before they read, so calls must follow the order of the data. On the
 * encoding side, FormatFieldValue picks the formatter by field type.
 */
#include "core/ProtocolValues.h"

#include "core/Cp1251.h"
#include "platform/Exceptions.h"
#include "platform/SystemTime.h"

#include <QtEndian>
#include <cstring>
#include <ctime>

namespace {

// Gives both unit types one numeric code to compare. Plain char may be signed, so a byte passes
// through uint8_t first: 0xE0 becomes 0x00E0 and not the sign-extended 0xFFE0.
template <typename Unit>
char16_t UnitCode(Unit u)
{
    if constexpr (std::is_same_v<Unit, char>)
        return char16_t(uint8_t(u));
    else
        return u.unicode();
}

// Shared by the 32- and 64-bit variants: limit is the largest value, so the
// negative result stops one short of the type's minimum.
template <typename Int, typename Unit>
Int ParseFixed(const Unit* data, int offset, int width, Int limit)
{
    // The offset is not checked: the caller must make sure that the field lies inside its data,
    // because width is the one bound the loops know.
    if (!data || width <= 0)
        return 0;
    const Unit* p = data + offset;
    const Unit* end = p + width;
    while (p < end && (UnitCode(*p) == u' ' || UnitCode(*p) == u'\t'))
        ++p;
    bool negative = false;
    if (p < end && (UnitCode(*p) == u'-' || UnitCode(*p) == u'+')) {
        negative = UnitCode(*p) == u'-';
        ++p;
    }
    const Int tenth = limit / 10;
    const int lastDigit = int(limit % 10);
    Int value = 0;
    for (; p < end; ++p) {
        const char16_t c = UnitCode(*p);
        if (c < u'0' || c > u'9')
            break;
        const int d = c - u'0';
        // Tested before the multiplication, so value * 10 + d cannot overflow. For the limit
        // 2147483647, tenth is 214748364 and lastDigit is 7: after 214748364 a 6 still goes
        // through the sum, while 7, 8 or 9 gives the limit, which for 7 is the exact value.
        if (value > tenth || (value == tenth && d >= lastDigit)) {
            value = limit;
            break;
        }
        value = value * 10 + d;
    }
    return negative ? -value : value;
}

[[noreturn]] void ThrowBadTime()
{
    throw CInvalidArgException(QStringLiteral("Invalid argument: impossible date or time"));
}

TimeValue TodayAt(int hour, int minute, int second)
{
    const std::time_t now = std::time_t(CurrentUnixTime());
    std::tm today{};
    if (!localtime_r(&now, &today))
        ThrowBadTime();
    // std::tm counts years from 1900 and months from 0, whereas LocalTimeOf takes calendar
    // numbers. It also checks the three time parts, so hour 24 throws there.
    return LocalTimeOf(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday, hour, minute, second);
}

[[noreturn]] void ThrowOverrun(const char* what)
{
    throw CFormatException(QStringLiteral("Malformed data: %1 runs past the end of the data").arg(QLatin1String(what)));
}

// Counts the bytes left. A null or reversed range counts as 0, so the size tests of the readers
// fail on it; a request for zero bytes still passes.
qsizetype Available(const char* cursor, const char* end)
{
    if (!cursor || !end || end < cursor)
        return 0;
    return end - cursor;
}

} // namespace

// Local calendar time to TimeValue. A day past the month's end is carried
// into the next month by the conversion; -1 from it is an error.
TimeValue LocalTimeOf(int year, int month, int day, int hour, int minute, int second)
{
    // mktime would normalise parts out of range, turning hour 25 into 1 o'clock of the next day,
    // so they are refused first. A day up to 31 can still carry: 30 February 2023 becomes 2 March.
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23
        || minute < 0 || minute > 59 || second < 0 || second > 59)
        ThrowBadTime();
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    // -1 is also the second before 1970 UTC: only a conversion that failed
    // leaves the day of the week unset.
    t.tm_wday = -1;
    const std::time_t result = std::mktime(&t);
    if (result == std::time_t(-1) && t.tm_wday == -1)
        ThrowBadTime();
    return TimeValue(result);
}

int ParseFixedInt(const char* bytes, int offset, int width)
{
    return ParseFixed<int>(bytes, offset, width, 2147483647);
}

int ParseFixedIntW(const QChar* units, int offset, int width)
{
    return ParseFixed<int>(units, offset, width, 2147483647);
}

void ParseFixedInt64(const char* bytes, int offset, int width, int64_t& out)
{
    out = ParseFixed<int64_t>(bytes, offset, width, INT64_C(9223372036854775807));
}

int64_t ParseFixedInt64Value(const char* bytes, int offset, int width)
{
    int64_t value = 0;
    ParseFixedInt64(bytes, offset, width, value);
    return value;
}

TimeValue ParseFixedDate(const char* bytes, int offset, int width)
{
    if (width != 8 || !bytes)
        return 0;
    const int year = ParseFixedInt(bytes, offset, 4);
    const int month = ParseFixedInt(bytes, offset + 4, 2);
    const int day = ParseFixedInt(bytes, offset + 6, 2);
    // A blank or zero-filled field parses to zeros and leaves here with 0, since LocalTimeOf would
    // throw on it. "20240305" goes on as 2024, 3, 5.
    if (year == 0 || month == 0 || day == 0)
        return 0;
    return LocalTimeOf(year, month, day, 0, 0, 0);
}

TimeValue ParseFixedTime(const char* bytes, int offset, int width)
{
    if (width != 6 || !bytes)
        return 0;
    // Zero is a valid part here, unlike in a date: "000000" is today's midnight, and six blanks
    // give the same because each blank pair parses to 0.
    return TodayAt(ParseFixedInt(bytes, offset, 2), ParseFixedInt(bytes, offset + 2, 2),
                   ParseFixedInt(bytes, offset + 4, 2));
}

TimeValue ParseTimeText(const QString& text)
{
    if (text.size() != 6)
        return 0;
    const QChar* u = text.constData();
    return TodayAt(ParseFixedIntW(u, 0, 2), ParseFixedIntW(u, 2, 2), ParseFixedIntW(u, 4, 2));
}

TimeValue ParseIsoDateTime(const QString& text)
{
    // Nineteen characters are needed to reach the seconds at 17 and 18. The separators are skipped
    // unchecked, and whatever follows the seconds is ignored.
    if (text.size() <= 18)
        return 0;
    const QChar* u = text.constData();
    return LocalTimeOf(ParseFixedIntW(u, 0, 4), ParseFixedIntW(u, 5, 2), ParseFixedIntW(u, 8, 2),
                       ParseFixedIntW(u, 11, 2), ParseFixedIntW(u, 14, 2), ParseFixedIntW(u, 17, 2));
}

qsizetype TrimmedLengthA(const char* bytes, qsizetype maximum)
{
    if (!bytes || maximum <= 0)
        return 0;
    // The zero byte is looked for first and trimming runs back from there, so blanks in front of
    // the terminator go too: 'A', 'B', ' ', 0, 'x' gives 2.
    qsizetype len = 0;
    while (len < maximum && bytes[len] != '\0')
        ++len;
    while (len > 0 && (bytes[len - 1] == ' ' || bytes[len - 1] == '\t'))
        --len;
    return len;
}

int32_t ReadInt32(const char*& cursor, const char* end)
{
    if (Available(cursor, end) < 4)
        ThrowOverrun("a 32-bit value");
    // The bytes are combined in little-endian order whatever the host's order, and the cursor need
    // not be aligned.
    const int32_t value = qFromLittleEndian<qint32>(cursor);
    cursor += 4;
    return value;
}

void ReadBytes(const char*& cursor, const char* end, void* dst, qsizetype n)
{
    if (n < 0)
        throw CFormatException(QStringLiteral("Malformed data: negative byte count"));
    if (Available(cursor, end) < n)
        ThrowOverrun("a byte run");
    // A zero count gets here even with a null cursor or dst, and memcpy must not be handed null
    // pointers whatever the size.
    if (n > 0)
        std::memcpy(dst, cursor, size_t(n));
    cursor += n;
}

void ReadString(QString& out, const char*& cursor, const char* end)
{
    // Works on a copy, because the length is consumed before the text is known to fit. The
    // caller's cursor moves at the very end, by 4 + length: 9 bytes for a five-byte text.
    const char* p = cursor;
    const int32_t length = ReadInt32(p, end);
    if (length < 0)
        throw CFormatException(QStringLiteral("Malformed data: negative text length"));
    if (Available(p, end) < length)
        ThrowOverrun("a text");
    // An empty text in the stream is an empty text, whatever out held before.
    if (length == 0)
        out.clear();
    else
        AssignCp1251(out, p, length);
    cursor = p + length;
}

QString ReadCountedString(const char* block, const char* end)
{
    if (!block)
        return QString();
    const char* p = block;
    const int32_t length = ReadInt32(p, end);
    if (length <= 0)
        return QString();
    if (Available(p, end) < length)
        ThrowOverrun("a text");
    return Cp1251BytesToString(p, length);
}

void StoreCountedString(const QByteArray& text, QByteArray& array)
{
    // Built apart and moved in last, so text and array may be the same object. "AB" gives 02 00 00
    // 00 41 42.
    QByteArray out(4 + text.size(), Qt::Uninitialized);
    qToLittleEndian<qint32>(qint32(text.size()), out.data());
    if (!text.isEmpty())
        std::memcpy(out.data() + 4, text.constData(), size_t(text.size()));
    array = std::move(out);
}

void WideToFixedCp1251(char* field, const QString& text, qsizetype size)
{
    if (!field || size <= 0)
        return;
    std::memset(field, 0, size_t(size));
    const QByteArray bytes = WideToCp1251(text);
    const qsizetype n = qMin(size, bytes.size());
    if (n > 0)
        std::memcpy(field, bytes.constData(), size_t(n));
}

void CopyWideToBuffer(void* buffer, const QString& text, qsizetype size)
{
    if (!buffer || size <= 0)
        return;
    std::memset(buffer, 0, size_t(size));
    // size counts bytes and a QChar takes two: a buffer of 8 holds four units, and a text of three
    // leaves its last two bytes zero.
    const qsizetype n = qMin(size, text.size() * qsizetype(sizeof(QChar)));
    if (n > 0)
        std::memcpy(buffer, text.constData(), size_t(n));
}

QString MakeStringN(const QChar* units, qsizetype n)
{
    if (!units || n <= 0)
        return QString();
    qsizetype len = 0;
    while (len < n && !units[len].isNull())
        ++len;
    return QString(units, len);
}

QString PadToWidth(const QString& text, int width, QChar fill)
{
    // Handled apart because left() returns the whole text for a negative length.
    if (width < 0)
        return QString();
    if (width <= text.size())
        return text.left(width);
    return text + QString(width - text.size(), fill);
}

// Zeros go in behind the sign, then the point is counted from the right, with one place reserved
// for it. "-12" at width 6 with 2 decimals is filled to "-0012" and becomes "-00.12". At width 3,
// "5" gives ".05"; at width 2 the point has no place and the result is "##".
QString FormatFixedNumber(const QString& digits, int width, int decimals)
{
    QString text = digits;
    const qsizetype insertAt = text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')) ? 1 : 0;
    const qsizetype target = decimals > 0 ? qsizetype(width) - 1 : qsizetype(width);
    if (text.size() < target)
        text.insert(insertAt, QString(target - text.size(), QLatin1Char('0')));
    if (decimals > 0) {
        const qsizetype point = text.size() - decimals;
        // A number with fewer digits than decimals cannot carry its point.
        if (point < insertAt)
            return QString(qMax(width, 0), QLatin1Char('#'));
        text.insert(point, QLatin1Char('.'));
    }
    if (text.size() > width)
        return QString(qMax(width, 0), QLatin1Char('#'));
    return text;
}

QString FormatDecimalToWidth(const QString& text, int width)
{
    // The position of the point is not kept: at width 6, "12.5" gives "000125" and "12.50" gives
    // "001250".
    QString digits = text;
    qsizetype at = digits.indexOf(QLatin1Char('.'));
    if (at < 0)
        at = digits.indexOf(QLatin1Char(','));
    if (at >= 0)
        digits.remove(at, 1);
    return FormatFixedNumber(digits, width, 0);
}

namespace {

// A format of exactly one floating conversion ("%%" aside), so that a caller's
// mistake cannot make the formatter read an argument it was not given.
bool IsSingleDoubleFormat(const char* format)
{
    if (!format)
        return false;
    int conversions = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        // strchr also finds the terminating zero, so *p is tested first; otherwise a format ending
        // in "%" would run past its end.
        while (*p && std::strchr("-+ #0", *p))
            ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9')
                ++p;
        }
        // Also turns away "*" and length modifiers such as "L", which would make the formatter
        // expect other arguments than one double.
        if (!*p || !std::strchr("fFeEgGaA", *p))
            return false;
        ++conversions;
    }
    return conversions == 1;
}

} // namespace

QString FormatDoubleToWidth(double value, const char* format, int width)
{
    if (!IsSingleDoubleFormat(format))
        throw CInvalidArgException(QStringLiteral("Invalid argument: number format"));
    return PadToWidth(QString::asprintf(format, value), width, QLatin1Char(' '));
}

QString FormatFieldValue(const QString& text, int fieldType, int width)
{
    if (fieldType < 1 || fieldType > 3)
        return PadToWidth(text, width, QLatin1Char(' '));
    // An empty value stays blank; the numeric formatters would fill it with zeros and make it look
    // like 0.
    if (text.trimmed().isEmpty())
        return QString(qMax(width, 0), QLatin1Char(' '));
    if (fieldType == 1)
        return FormatFixedNumber(text, width, 0);
    return FormatDecimalToWidth(text, width);
}

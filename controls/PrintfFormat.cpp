/*
 * Turns numbers and dates into text through formats supplied by the owner. Each numeric function
 * names the kinds of its values, lets CheckedFormat test the format against them, puts its own
 * default in place of an empty result, and hands the outcome to Print, which relies on that check
 * because snprintf cannot verify its arguments. FormatStrftime stands apart: it expands the date
 * conversions itself, with fixed English names, and does not call the C library.
 */
#include "controls/PrintfFormat.h"

#include <QByteArray>
#include <QDate>
#include <QTime>

#include <cstdio>
#include <vector>

namespace {

enum class Kind { Integer, Floating };

// Checks the conversions of a printf format against the kinds of the values
// and returns the format with length modifiers removed (the values are
// passed as int and double), or an empty array when it does not fit.
QByteArray CheckedFormat(const QString& format, const std::vector<Kind>& kinds)
{
    const QByteArray in = format.toUtf8();
    QByteArray out;
    size_t used = 0;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        out.append(c);
        if (c != '%')
            continue;
        ++i;
        if (i < in.size() && in[i] == '%') {
            out.append('%');
            continue;
        }
        // The parts are taken in printf's order: flags, width, precision, length. A "*" matches
        // none of them, so it reaches the conversion test and rejects the format. "%-5.1lf" comes
        // out as "%-5.1f".
        while (i < in.size() && QByteArray("-+ #0").contains(in[i]))
            out.append(in[i++]);
        while (i < in.size() && in[i] >= '0' && in[i] <= '9')
            out.append(in[i++]);
        if (i < in.size() && in[i] == '.') {
            out.append(in[i++]);
            while (i < in.size() && in[i] >= '0' && in[i] <= '9')
                out.append(in[i++]);
        }
        while (i < in.size() && QByteArray("hlLqjzt").contains(in[i]))
            ++i;   // length modifiers: the values have their own fixed types
        // A "%" with nothing after it, or one conversion more than there are values, rejects the
        // whole format: with one value, "%d %d" fails at its second conversion, where used is
        // already 1.
        if (i >= in.size() || used >= kinds.size())
            return QByteArray();
        const char conv = in[i];
        const bool integer = QByteArray("diouxXc").contains(conv);
        const bool floating = QByteArray("eEfFgGaA").contains(conv);
        if ((kinds[used] == Kind::Integer && !integer) || (kinds[used] == Kind::Floating && !floating))
            return QByteArray();
        out.append(conv);
        ++used;
    }
    // Too few conversions are refused as well: an empty format or plain "days" leaves used at 0.
    return used == kinds.size() ? out : QByteArray();
}

// The first snprintf call writes nothing and returns the length; the second fills a buffer one
// byte longer, for the terminating zero that truncate then drops. The values must match the
// conversions in number and type.
QString Print(const QByteArray& format, auto... values)
{
    const int n = std::snprintf(nullptr, 0, format.constData(), values...);
    if (n < 0)
        return QString();
    QByteArray buffer(n + 1, '\0');
    std::snprintf(buffer.data(), size_t(buffer.size()), format.constData(), values...);
    buffer.truncate(n);
    return QString::fromUtf8(buffer);
}

} // namespace

QString FormatIntValue(const QString& format, int value)
{
    QByteArray checked = CheckedFormat(format, {Kind::Integer});
    if (checked.isEmpty())
        checked = "%d";
    return Print(checked, value);
}

QString FormatDoubleValue(const QString& format, double value)
{
    QByteArray checked = CheckedFormat(format, {Kind::Floating});
    if (checked.isEmpty())
        checked = "%g";
    return Print(checked, value);
}

QString FormatIntPair(const QString& format, int first, int second)
{
    QByteArray checked = CheckedFormat(format, {Kind::Integer, Kind::Integer});
    if (checked.isEmpty())
        checked = "%d, %d";
    return Print(checked, first, second);
}

QString FormatStrftime(const QString& format, const QDateTime& value)
{
    static const char* const days[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c != u'%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        QChar conv = format[++i];
        bool trim = false;
        if (conv == u'#' && i + 1 < format.size()) {
            trim = true;
            conv = format[++i];
        }
        // Pads with zeros to the width, so 5 becomes "05" for width 2, or "5" after "#".
        auto num = [&](int v, int width) {
            return trim ? QString::number(v) : QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
        };
        // An invalid date has day and month 0, which would index the name tables at -1; the first
        // name is used instead.
        const int dayIndex = d.isValid() ? d.dayOfWeek() - 1 : 0;
        const int monthIndex = d.isValid() ? d.month() - 1 : 0;
        switch (conv.unicode()) {
        case 'a': out += QString::fromLatin1(days[dayIndex]).left(3); break;
        case 'A': out += QString::fromLatin1(days[dayIndex]); break;
        case 'b': out += QString::fromLatin1(months[monthIndex]).left(3); break;
        case 'B': out += QString::fromLatin1(months[monthIndex]); break;
        case 'c': out += num(d.month(), 2) + u'/' + num(d.day(), 2) + u'/' + num(d.year() % 100, 2) + u' '
                         + num(t.hour(), 2) + u':' + num(t.minute(), 2) + u':' + num(t.second(), 2);
            break;
        case 'd': out += num(d.day(), 2); break;
        case 'H': out += num(t.hour(), 2); break;
        // Twelve-hour clock: 0 and 12 both give 12, and 13 gives 1.
        case 'I': out += num(t.hour() % 12 == 0 ? 12 : t.hour() % 12, 2); break;
        case 'j': out += num(d.dayOfYear(), 3); break;
        case 'm': out += num(d.month(), 2); break;
        case 'M': out += num(t.minute(), 2); break;
        case 'p': out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"); break;
        case 'S': out += num(t.second(), 2); break;
        // Qt counts Monday as 1 to Sunday as 7; the remainder makes Sunday 0, as strftime does.
        case 'w': out += QString::number(d.dayOfWeek() % 7); break;
        case 'x': out += num(d.month(), 2) + u'/' + num(d.day(), 2) + u'/' + num(d.year() % 100, 2); break;
        case 'X': out += num(t.hour(), 2) + u':' + num(t.minute(), 2) + u':' + num(t.second(), 2); break;
        case 'y': out += num(d.year() % 100, 2); break;
        case 'Y': out += QString::number(d.year()); break;
        case '%': out += u'%'; break;
        // An unknown conversion is copied back as it was written, with its "#" if it had one.
        default:
            out += u'%';
            if (trim)
                out += u'#';
            out += conv;
            break;
        }
    }
    return out;
}

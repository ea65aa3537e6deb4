#include "core/DateTimeParse.h"

#include "core/ProtocolValues.h"

#include <climits>

namespace {

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// One %d: white space, an optional sign, at least one digit. Values beyond
// the int range saturate, so that they fail the range check like any other
// impossible part.
bool ReadNumber(const QString& text, qsizetype& pos, int& value)
{
    qsizetype i = pos;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const qsizetype digitsStart = i;
    long long n = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        if (n <= INT_MAX)
            n = n * 10 + (text[i].unicode() - u'0');
        ++i;
    }
    if (i == digitsStart)
        return false;
    if (n > INT_MAX)
        n = negative ? -(long long)INT_MAX - 1 : INT_MAX;
    else if (negative)
        n = -n;
    value = int(n);
    pos = i;
    return true;
}

bool ReadLiteral(const QString& text, qsizetype& pos, QChar c)
{
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

} // namespace

TimeValue ParseDateTimeText(const QString& text)
{
    int parts[6] = {1, 1, 2000, 0, 0, 0};  // day, month, year, hour, minute, second
    const QChar before[6] = {QChar(), u'.', u'.', u' ', u':', u':'};
    qsizetype pos = 0;
    for (int i = 0; i < 6; ++i) {
        if (before[i] == u' ') {
            while (pos < text.size() && IsBlank(text[pos]))
                ++pos;
        } else if (!before[i].isNull() && !ReadLiteral(text, pos, before[i])) {
            break;
        }
        if (!ReadNumber(text, pos, parts[i]))
            break;
    }
    return LocalTimeOf(parts[2], parts[1], parts[0], parts[3], parts[4], parts[5]);
}

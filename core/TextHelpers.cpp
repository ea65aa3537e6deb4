/*
 * Small text routines without shared state: each result comes from the arguments alone. Both list
 * filters cut their list with ForEachItem and collect two flags, one for a plain item that hit and
 * one for a "-" item that hit, so the order of items never matters. MatchFilterList sends items
 * through MatchMaskView, which also does the work of both public mask functions, while
 * MatchNameList compares whole items. The comparisons measure their texts with TrimmedLength
 * before they look at characters.
 */
#include "core/TextHelpers.h"

namespace {

bool IsDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool IsBlankOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool SameNoCase(QChar a, QChar b)
{
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

bool IsListSeparator(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char('\t');
}

// Calls f(item) for every item of a list, empty items between two adjacent
// separators included.
template <typename F>
void ForEachItem(const QString& list, F f)
{
    qsizetype start = 0;
    const qsizetype n = list.size();
    // The loop runs one step past the last character so that the final item, which no separator
    // closes, is delivered too: "a,,b" gives "a", "" and "b".
    for (qsizetype i = 0; i <= n; ++i) {
        if (i == n || IsListSeparator(list.at(i))) {
            f(QStringView(list).mid(start, i - start));
            start = i + 1;
        }
    }
}

bool IsNullItem(QStringView item)
{
    return item.compare(QLatin1String("$null"), Qt::CaseInsensitive) == 0 || item == QLatin1String("*");
}

int MatchMaskView(QStringView mask, QStringView text)
{
    const qsizetype m = mask.size();
    const qsizetype t = text.size();
    const qsizetype k = qMin(m, t);
    for (qsizetype i = 0; i < k; ++i) {
        const QChar c = mask.at(i);
        if (c == QLatin1Char('?'))
            continue;
        if (c == QLatin1Char('#')) {
            if (!IsDigit(text.at(i)))
                return 1;
            continue;
        }
        if (c == QLatin1Char('*'))
            return 0;
        if (!SameNoCase(c, text.at(i)))
            return 1;
    }
    // Only the first character beyond the mask is examined, and a blank there is accepted, so
    // blank-padded codes match: mask "AB" takes "AB  " and also "AB C", but not "ABC".
    if (t > k && text.at(k) != QLatin1Char(' '))
        return 1;
    // Mask characters left over mean no match, even a single "*": "AB*" matches "ABC" but not
    // "AB".
    return k == m ? 0 : 1;
}

} // namespace

int MatchMask(const QString& mask, const QString& text)
{
    return MatchMaskView(mask, text);
}

int MatchMaskN(const QString& mask, const QString& text, qsizetype n)
{
    // QStringView::left returns the whole view for a negative length; the clamp turns that case
    // into an empty mask instead.
    return MatchMaskView(QStringView(mask).left(qMax<qsizetype>(n, 0)), text);
}

bool MatchFilterList(const QString& value, const QString& list)
{
    if (list.isEmpty())
        return true;
    bool included = false;
    bool excluded = false;
    ForEachItem(list, [&](QStringView item) {
        const bool exclusion = item.startsWith(QLatin1Char('-'));
        const QStringView mask = exclusion ? item.mid(1) : item;
        // An empty value needs its own test because MatchMaskView finds no match for "*" against
        // an empty text.
        const bool hit = value.isEmpty() ? IsNullItem(mask) : MatchMaskView(mask, value) == 0;
        if (hit)
            (exclusion ? excluded : included) = true;
    });
    // A list of exclusions alone passes nothing: "-A" rejects "B" as well, while "*,-A" passes "B"
    // and rejects "A".
    return included && !excluded;
}

bool MatchNameList(const QString& name, const QString& list)
{
    if (list.isEmpty())
        return false;
    bool included = false;
    bool excluded = false;
    ForEachItem(list, [&](QStringView item) {
        const bool exclusion = item.startsWith(QLatin1Char('-'));
        const QStringView rest = exclusion ? item.mid(1) : item;
        const bool hit = name.isEmpty() ? rest == QLatin1String("*")
                                        : rest.compare(name, Qt::CaseInsensitive) == 0;
        if (hit)
            (exclusion ? excluded : included) = true;
    });
    return included && !excluded;
}

qsizetype TrimmedLength(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && IsBlankOrTab(text.at(n - 1)))
        --n;
    return n;
}

namespace {

int CompareTrimmedImpl(const QString& a, const QString& b, bool noCase)
{
    const qsizetype la = TrimmedLength(a);
    const qsizetype lb = TrimmedLength(b);
    // Length decides before content, so this is not alphabetical order: "B" sorts before "AA".
    if (la != lb)
        return la > lb ? 1 : -1;
    for (qsizetype i = 0; i < la; ++i) {
        QChar ca = a.at(i);
        QChar cb = b.at(i);
        if (noCase) {
            ca = ca.toLower();
            cb = cb.toLower();
        }
        if (ca != cb)
            return int(ca.unicode()) - int(cb.unicode());
    }
    return 0;
}

// The view points into the argument's characters, so it must not outlive that string.
QStringView BeforeLastSlash(const QString& text)
{
    const qsizetype at = text.lastIndexOf(QLatin1Char('/'));
    return at < 0 ? QStringView(text) : QStringView(text).left(at);
}

} // namespace

int CompareTrimmed(const QString& a, const QString& b)
{
    return CompareTrimmedImpl(a, b, false);
}

int CompareTrimmedNoCase(const QString& a, const QString& b)
{
    return CompareTrimmedImpl(a, b, true);
}

bool SameBeforeSlash(const QString& a, const QString& b)
{
    if (a.isNull() || b.isNull())
        return false;
    return BeforeLastSlash(a) == BeforeLastSlash(b);
}

QString MakeBrokerRef(const QString& client, const QString& comment)
{
    QString ref = client.trimmed();
    const QString note = comment.trimmed();
    // Two blank parts give a null text rather than a lone "/".
    if (ref.isEmpty() && note.isEmpty())
        return QString();
    // A client that already ends in "/" gets no second one: "ab/" with "x" gives "AB/X", and "ab"
    // with an empty comment gives "AB/".
    if (!ref.endsWith(QLatin1Char('/')))
        ref += QLatin1Char('/');
    ref += note;
    return ref.toUpper();
}

QString TextBeforeSlash(const QString& text)
{
    const qsizetype n = TextBeforeSlashView(text).size();
    // Without a cut the string itself is returned, which shares its data instead of copying it.
    // The part also ends at a blank or tab: "AB 1/x" gives "AB".
    return n == text.size() ? text : text.left(n);
}

QStringView TextBeforeSlashView(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('/') || IsBlankOrTab(text.at(i)))
            return text.left(i);
    }
    return text;
}

QString TextAfterSlash(const QString& text)
{
    const QString trimmed = text.trimmed();
    // The first slash divides, so "A/B/C" gives "B/C".
    const qsizetype at = trimmed.indexOf(QLatin1Char('/'));
    return at < 0 ? QString() : trimmed.mid(at + 1);
}

QString TextThroughSlash(const QString& text)
{
    if (text.isEmpty())
        return QString();
    const qsizetype trimmed = TrimmedLength(text);
    const qsizetype at = text.indexOf(QLatin1Char('/'));
    if (at >= 0 && at < trimmed)
        return text.left(at + 1);
    return text.left(trimmed);
}

QString SplitAtSlash(const QString& text, QString& second)
{
    second.clear();
    return text.trimmed();
}

QString ExcelColumnName(int index)
{
    if (index < 0)
        return QString();
    QString name;
    // The 64-bit type lets the largest int be incremented without overflow.
    int64_t i = int64_t(index) + 1;
    while (i > 0) {
        // The letters have no zero digit, so one is subtracted before each division. Index 27
        // starts as 28: 27 % 26 gives "B", the quotient 1 then gives "A", and the name is "AB".
        --i;
        name.prepend(QChar(char16_t(u'A' + i % 26)));
        i /= 26;
    }
    return name;
}

QString TextToHtmlBreaks(const QString& text)
{
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    return out;
}

QString DecodeQuotedPrintable(const QString& text)
{
    QString out = text;
    out.replace(QLatin1String("=\r\n"), QString());
    out.replace(QLatin1String("=20"), QLatin1String(" "));
    out.replace(QLatin1String("=9A"), QLatin1String("<BR>"));
    auto decode = [&out](int code) {
        out.replace(QStringLiteral("=%1").arg(code, 2, 16, QLatin1Char('0')).toUpper(), QString(QChar(char16_t(code))));
    };
    for (int code = 0xC0; code <= 0xFF; ++code)
        decode(code);
    decode(0xA3);
    decode(0xB3);
    // "=3D" comes last so that the "=" it produces cannot start another escape: "=3D20" ends as
    // the literal "=20".
    out.replace(QLatin1String("=3D"), QLatin1String("="));
    return out;
}

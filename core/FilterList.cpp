/*
 * Splits a filter text into include and exclude items once, then answers match questions from the
 * stored form. Compile fills either the mask vectors or the name sets and lists, depending on the
 * mode, and notes what an empty value gets; Matches reads the same mode flag to pick what to
 * search. An exclude item beats any include item, and a value must match an include item to pass:
 * with wildcards "-EUR" alone passes nothing, while "* -EUR" passes what the exclusion leaves.
 */
#include "core/FilterList.h"

namespace {

bool IsListSeparator(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char('\t');
}

bool IsDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Folded code point by code point, surrogate pairs as one, the way a
// case-insensitive comparison of two texts folds them.
QString FoldName(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, text.at(i + 1)));
            const QChar pair[2] = {QChar(QChar::highSurrogate(folded)), QChar(QChar::lowSurrogate(folded))};
            if (QChar::requiresSurrogates(folded))
                out.append(pair, 2);
            else
                out.append(QChar(char16_t(folded)));
            // The low half was consumed with the high one; the loop's own step then moves past the
            // pair.
            ++i;
        } else {
            out.append(c.toCaseFolded());
        }
    }
    return out;
}

// Lists short enough are searched one name after the other; longer ones
// through their folded names.
constexpr qsizetype kLinearNames = 8;

} // namespace

void CompiledFilterList::Compile(const QString& list, bool wildcards)
{
    m_wildcards = wildcards;
    m_empty = list.isEmpty();
    m_star = list == QLatin1String("*");
    m_emptyIncluded = m_emptyExcluded = false;
    m_include.clear();
    m_exclude.clear();
    m_includeNames.clear();
    m_excludeNames.clear();
    m_includeList.clear();
    m_excludeList.clear();

    // Every item counts, the empty ones between two separators included.
    qsizetype start = 0;
    const qsizetype n = list.size();
    // The end of the text acts as one more separator, so the last item is stored too: "EUR, USD"
    // gives "EUR", "" and "USD".
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && !IsListSeparator(list.at(i)))
            continue;
        QStringView item = QStringView(list).mid(start, i - start);
        start = i + 1;
        const bool exclusion = item.startsWith(QLatin1Char('-'));
        if (exclusion)
            item = item.mid(1);
        bool& emptyFlag = exclusion ? m_emptyExcluded : m_emptyIncluded;
        if (wildcards) {
            // The item is stored as a mask as well; the flag only serves empty values, which
            // Matches answers before it tries a mask.
            if (item == QLatin1String("*") || item.compare(QLatin1String("$null"), Qt::CaseInsensitive) == 0)
                emptyFlag = true;
            Mask mask;
            mask.folded.reserve(item.size());
            for (QChar c : item) {
                if (c == QLatin1Char('?') || c == QLatin1Char('#') || c == QLatin1Char('*'))
                    mask.literal = false;
                // Folded one unit at a time, so a mask position and a value position stay the same
                // index.
                mask.folded.append(c.toCaseFolded());
            }
            (exclusion ? m_exclude : m_include).push_back(std::move(mask));
        } else {
            // The "*" also goes in as a name below, so for a non-empty value it stands only for
            // the text "*" itself.
            if (item == QLatin1String("*"))
                emptyFlag = true;
            (exclusion ? m_excludeNames : m_includeNames).insert(FoldName(item));
            (exclusion ? m_excludeList : m_includeList).push_back(item.toString());
        }
    }
}

bool CompiledFilterList::MaskMatches(const Mask& mask, QStringView value)
{
    const qsizetype m = mask.folded.size();
    const qsizetype t = value.size();
    const QChar* f = mask.folded.constData();
    if (mask.literal) {
        // Without "*" the value must be as long as the mask, or longer
        // only by what follows a blank.
        if (t < m)
            return false;
        for (qsizetype i = 0; i < m; ++i)
            if (f[i] != value.at(i) && f[i] != value.at(i).toCaseFolded())
                return false;
        return t == m || value.at(m) == QLatin1Char(' ');
    }
    const qsizetype k = qMin(m, t);
    for (qsizetype i = 0; i < k; ++i) {
        const QChar c = f[i];
        if (c == QLatin1Char('?'))
            continue;
        if (c == QLatin1Char('#')) {
            if (!IsDigit(value.at(i)))
                return false;
            continue;
        }
        // Reached only when the places before it matched; it accepts whatever follows, so "EU*"
        // takes "EURUSD" at its third character.
        if (c == QLatin1Char('*'))
            return true;
        if (c != value.at(i) && c != value.at(i).toCaseFolded())
            return false;
    }
    if (t > k && value.at(k) != QLatin1Char(' '))
        return false;
    // A value that ended before the mask fails: "EU?" against "EU" compares 2 of 3 places.
    return k == m;
}

bool CompiledFilterList::AnyMask(const std::vector<Mask>& masks, QStringView value) const
{
    for (const Mask& mask : masks)
        if (MaskMatches(mask, value))
            return true;
    return false;
}

bool CompiledFilterList::AnyName(const QSet<QString>& folded, const std::vector<QString>& names, QStringView value)
{
    // The vector and the set are filled from the same names, so either can answer; the short way
    // avoids building a folded copy of the value.
    if (qsizetype(names.size()) <= kLinearNames) {
        for (const QString& name : names)
            if (QStringView(name).compare(value, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
    return folded.contains(FoldName(value));
}

bool CompiledFilterList::Matches(QStringView value) const
{
    if (m_empty)
        return m_wildcards;
    if (value.isEmpty())
        return m_emptyIncluded && !m_emptyExcluded;
    if (m_wildcards)
        return !AnyMask(m_exclude, value) && AnyMask(m_include, value);
    return !AnyName(m_excludeNames, m_excludeList, value) && AnyName(m_includeNames, m_includeList, value);
}

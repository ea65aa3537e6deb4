#pragma once
// A filter list compiled once, for matching many values against it: the
// table windows test every row they show against the texts the user typed
// into the filter bar, and parsing a list per row would cost more than the
// rest of the filter together.
//
// With wildcards the answers are those of MatchFilterList (masks, "-"
// exclusions, "$null" and "*" for an empty value, an empty list passes all);
// without them those of MatchNameList (whole names without regard to case,
// "-" exclusions, "*" for an empty name, an empty list matches nothing).
#include <QSet>
#include <QString>

#include <vector>

class CompiledFilterList {
public:
    CompiledFilterList() = default;
    CompiledFilterList(const QString& list, bool wildcards) { Compile(list, wildcards); }

    void Compile(const QString& list, bool wildcards);

    bool Matches(const QString& value) const { return Matches(QStringView(value)); }
    bool Matches(QStringView value) const;

    // The source text was empty / exactly "*".
    bool IsEmpty() const { return m_empty; }
    bool IsStar() const { return m_star; }
    bool Wildcards() const { return m_wildcards; }

private:
    struct Mask {
        QString folded;      // the mask, case-folded character by character
        bool literal = true; // no "?", "#" or "*"
    };
    static bool MaskMatches(const Mask& mask, QStringView value);
    bool AnyMask(const std::vector<Mask>& masks, QStringView value) const;
    static bool AnyName(const QSet<QString>& folded, const std::vector<QString>& names, QStringView value);

    bool m_wildcards = true;
    bool m_empty = true;
    bool m_star = false;
    // What an empty value gets from the items.
    bool m_emptyIncluded = false;
    bool m_emptyExcluded = false;
    // Wildcard lists.
    std::vector<Mask> m_include;
    std::vector<Mask> m_exclude;
    // Name lists: the names folded as a case-insensitive comparison folds them.
    QSet<QString> m_includeNames;
    QSet<QString> m_excludeNames;
    std::vector<QString> m_includeList;
    std::vector<QString> m_excludeList;
};

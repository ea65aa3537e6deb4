/*
 * Turns rule tables written with field names into lookups by numeric field code, one set per row
 * kind. The first query builds everything: each entry's names are resolved against the tables of
 * its kind, and the codes found are mapped to the entry's rule. Later queries only read that
 * result. The maps point into the source tables, so those must outlive them. Names without any
 * code are collected and logged once.
 */
#include "tablemodel/RowRules.h"

#include "core/LogTrace.h"
#include "core/iface/CodeDictionary.h"
#include "core/iface/MicexCodes.h"
#include "tablemodel/Columns.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace rowrules {

// The comparison is exact and case-sensitive; 0 means the name is not one of the program's own
// columns.
int32_t OwnColumnId(const QString& name)
{
    struct Own {
        const char* name;
        int32_t id;
    };
    static constexpr Own kOwn[] = {
        {"CHECKED", OwnColumn::CHECKED},         {"ORDSTATE", OwnColumn::ORDSTATE},
        {"TRDSTATE", OwnColumn::TRDSTATE},       {"EXPORT", OwnColumn::EXPORT},
        {"REPORTSTATE", OwnColumn::REPORTSTATE}, {"USTRADESTATE", OwnColumn::USTRADESTATE},
        {"MYORDERS", OwnColumn::MYORDERS},       {"MYVOLUME", OwnColumn::MYVOLUME},
        {"QUANTITYBUY", OwnColumn::QUANTITYBUY}, {"QUANTITYSELL", OwnColumn::QUANTITYSELL},
        {"AGGQUANTITY", OwnColumn::AGGQUANTITY}, {"AGGBUYS", OwnColumn::AGGBUYS},
        {"AGGSELLS", OwnColumn::AGGSELLS},       {"SHORTNAME", OwnColumn::SHORTNAME},
        {"ISSUENUMBER", OwnColumn::ISSUENUMBER}, {"CHANGEP", OwnColumn::CHANGEP},
        {"DAYSTOEXEC", OwnColumn::DAYSTOEXEC},   {"BUYSAVAIL", OwnColumn::BUYSAVAIL},
        {"SELLSAVAIL", OwnColumn::SELLSAVAIL},   {"RCN1", OwnColumn::RCN1},
        {"RCN2", OwnColumn::RCN2},               {"NETTO", OwnColumn::NETTO},
        {"OPTPRICE", OwnColumn::OPTPRICE},       {"VOLATILITY", OwnColumn::VOLATILITY},
        {"OFFER", OwnColumn::OFFER},             {"BID", OwnColumn::BID},
        {"EXECTERM", OwnColumn::EXECTERM},
    };
    for (const Own& o : kOwn)
        if (name == QLatin1String(o.name))
            return o.id;
    return 0;
}

namespace {

// The codes an entry's names stand for in the given tables: every
// alternative in every table (a pair the dictionary splits gets both), else
// the program's own id; "#<n>" is a code the dictionary has no name for.
std::vector<int32_t> ResolveNames(const char* names, std::span<const int32_t> tables)
{
    // "A|B" with two tables makes up to four lookups, and a code found twice is kept once.
    std::vector<int32_t> codes;
    const QStringList alternatives = QString::fromLatin1(names).split(QLatin1Char('|'));
    for (const QString& name : alternatives) {
        if (name.startsWith(QLatin1Char('#'))) {
            // Taken as it stands, without asking the dictionary.
            codes.push_back(name.mid(1).toInt());
            continue;
        }
        for (int32_t table : tables)
            if (const int32_t code = ResolveFieldCode(table, name); code && std::find(codes.begin(), codes.end(), code) == codes.end())
                codes.push_back(code);
    }
    // Own ids are a last resort: one code from any table rules them out, and only the first
    // alternative with an own id is used.
    if (codes.empty())
        for (const QString& name : alternatives)
            if (const int32_t own = OwnColumnId(name)) {
                codes.push_back(own);
                break;
            }
    return codes;
}

// The flags and the count come from the source entries, not from the maps, so they hold even if no
// name could be resolved.
struct KindRules {
    bool hasCells = false;
    bool hasSorts = false;
    int cellSources = 0;
    QHash<int32_t, const CellRule*> cells;
    QHash<int32_t, const SortRule*> sorts;
};

struct Resolved {
    // One slot for each value of the uint8_t kind, so the lookups need no range check.
    std::array<KindRules, 256> kinds;
    QHash<int32_t, const CellRule*> paired;
    QStringList unresolved;

    Resolved()
    {
        const auto sources = RowKindSources();
        for (const RowKindSource& k : sources) {
            KindRules& rules = kinds[k.kind];
            rules.hasCells = !k.cells.empty();
            rules.hasSorts = !k.sorts.empty();
            rules.cellSources = int(k.cells.size());
            for (const CellSource& c : k.cells)
                Add(rules.cells, c.names, &c.rule, k, "cell");
            for (const SortSource& s : k.sorts)
                Add(rules.sorts, s.names, &s.rule, k, "sort");
        }
        static constexpr int32_t kSecurities[] = {TableCode::SECURITIES};
        for (const CellSource& c : PairedCellSources()) {
            const std::vector<int32_t> codes = ResolveNames(c.names, kSecurities);
            if (codes.empty())
                unresolved << QStringLiteral("paired: %1").arg(QLatin1String(c.names));
            // A later paired entry replaces an earlier one for the same code, unlike in Add, where
            // the first stays.
            for (int32_t code : codes)
                paired.insert(code, &c.rule);
        }
        if (!unresolved.isEmpty())
            LogTrace(QStringLiteral("Row rules: names without a field code: %1").arg(unresolved.join(QStringLiteral(", "))));
    }

    template <class Rule>
    void Add(QHash<int32_t, const Rule*>& into, const char* names, const Rule* rule, const RowKindSource& k,
             const char* what)
    {
        const std::vector<int32_t> codes = ResolveNames(names, k.tables);
        if (codes.empty())
            unresolved << QStringLiteral("%1 %2: %3").arg(QLatin1String(what)).arg(k.kind).arg(QLatin1String(names));
        // The first entry for a code wins, so the order of the source entries matters.
        for (int32_t code : codes)
            if (!into.contains(code))
                into.insert(code, rule);
    }
};

// Built once on first use, which the language makes safe across threads, and constant from then
// on. A name the dictionary cannot resolve at that moment stays unresolved.
const Resolved& Rules()
{
    static const Resolved resolved;
    return resolved;
}

// A hash has no fixed order; sorting gives callers the same ascending list each time.
template <class Rule>
std::vector<int32_t> SortedCodes(const QHash<int32_t, const Rule*>& map)
{
    std::vector<int32_t> codes(map.keyBegin(), map.keyEnd());
    std::sort(codes.begin(), codes.end());
    return codes;
}

} // namespace

// Null means that the kind has no rule for this field.
const CellRule* FindCellRule(uint8_t kind, int32_t fieldId)
{
    return Rules().kinds[kind].cells.value(fieldId, nullptr);
}

const CellRule* FindPairedCellRule(int32_t fieldId)
{
    return Rules().paired.value(fieldId, nullptr);
}

const SortRule* FindSortRule(uint8_t kind, int32_t fieldId)
{
    return Rules().kinds[kind].sorts.value(fieldId, nullptr);
}

bool HasCellRules(uint8_t kind) { return Rules().kinds[kind].hasCells; }
bool HasSortRules(uint8_t kind) { return Rules().kinds[kind].hasSorts; }
QStringList UnresolvedRuleNames() { return Rules().unresolved; }
// Counts entries, not codes: one entry "A|B" counts once even if it yields two codes in
// CellFieldCodes.
int CellSourceCount(uint8_t kind) { return Rules().kinds[kind].cellSources; }
std::vector<int32_t> CellFieldCodes(uint8_t kind) { return SortedCodes(Rules().kinds[kind].cells); }
std::vector<int32_t> SortFieldCodes(uint8_t kind) { return SortedCodes(Rules().kinds[kind].sorts); }

} // namespace rowrules

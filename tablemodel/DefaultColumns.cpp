// The default column sets resolved against the field dictionary once.
#include "core/LogTrace.h"
#include "core/iface/CodeDictionary.h"
#include "tablemodel/DefaultColumnsData.h"

#include <QHash>

namespace {

// One default set after name lookup. The spans DefaultColumnSet hands out point straight into
// entries, so that vector must stay unchanged once the constructor below has finished.
struct ResolvedSet {
    int32_t tableCode = 0;
    ColumnLayout layout = ColumnLayout::Standard;
    std::vector<DEFAULTCOLUMN> entries;
    int statedCount = 0;
};

// Holds the resolved sets and the names that failed, both filled by the constructor alone. Find
// returns pointers into sets, which is sound because nothing is added later.
struct ResolvedSets {
    std::vector<ResolvedSet> sets;
    QStringList unresolved;

    ResolvedSets()
    {
        for (const DefaultSetSource& source : DefaultSetSources()) {
            ResolvedSet set;
            set.tableCode = source.tableCode;
            set.layout = source.layout;
            set.statedCount = source.statedCount;
            set.entries.reserve(source.entries.size());
            for (const DefaultColumnSource& e : source.entries) {
                DEFAULTCOLUMN c;
                c.width = e.width;
                c.format = e.format;
                c.image = e.image;
                c.flags = e.flags;
                c.captionId = e.captionId;
                c.colour = e.colour;
                // An own id is taken as it stands, paired bit included, and only such an entry
                // keeps its name; a dictionary entry ends up with just the id.
                if (e.ownId != 0) {
                    c.id = e.ownId;
                    c.name = QString::fromLatin1(e.name);
                } else {
                    // One FieldCode the exchange names differently in
                    // different tables: the first name this table knows.
                    for (const QString& name : QString::fromLatin1(e.name).split(QLatin1Char('/')))
                        if ((c.id = ResolveFieldCode(source.tableCode, name)) != 0)
                            break;
                    // With "A/B" the loop tries A, then B, and stops at the first non-zero code.
                    // If both give 0 the name is noted here, yet the entry is still added, so the
                    // set keeps its length and order.
                    if (c.id == 0)
                        unresolved << QStringLiteral("%1.%2").arg(source.tableCode).arg(QLatin1String(e.name));
                }
                set.entries.push_back(std::move(c));
            }
            sets.push_back(std::move(set));
        }
        if (!unresolved.isEmpty())
            LogTrace(QStringLiteral("Default columns: names without a field code: %1")
                         .arg(unresolved.join(QStringLiteral(", "))));
    }

    const ResolvedSet* Find(int32_t tableCode, ColumnLayout layout) const
    {
        // Both table and layout must match; a table without the asked layout gives null, with no
        // fallback to Standard.
        for (const ResolvedSet& s : sets)
            if (s.tableCode == tableCode && s.layout == layout)
                return &s;
        return nullptr;
    }
};

const ResolvedSets& Sets()
{
    // Built on the first call and kept, so the field dictionary must be able to resolve names by
    // then; later changes to it are not picked up.
    static const ResolvedSets sets;
    return sets;
}

} // namespace

std::span<const DEFAULTCOLUMN> DefaultColumnSet(int32_t tableCode, ColumnLayout layout)
{
    const ResolvedSet* s = Sets().Find(tableCode, layout);
    return s ? std::span<const DEFAULTCOLUMN>(s->entries) : std::span<const DEFAULTCOLUMN>();
}

int DefaultColumnSetStatedCount(int32_t tableCode, ColumnLayout layout)
{
    const ResolvedSet* s = Sets().Find(tableCode, layout);
    return s ? s->statedCount : 0;
}

QList<int32_t> TablesWithDefaultColumns()
{
    QList<int32_t> codes;
    // A table with several layouts has several sets, so its code is added only the first time it
    // is met.
    for (const ResolvedSet& s : Sets().sets)
        if (!codes.contains(s.tableCode))
            codes << s.tableCode;
    return codes;
}

QStringList UnresolvedDefaultColumnNames()
{
    return Sets().unresolved;
}

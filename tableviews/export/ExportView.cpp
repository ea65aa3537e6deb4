/*
 * Answers an export's questions about a table window from the replica behind it. The IExportView
 * defaults call Table() each time, so they follow a replica that is bound or dropped in between,
 * and give an empty result when it is null. The two free functions need no view: one sorts header
 * positions, the other resolves a cell's colours.
 */
#include "tableviews/export/ExportView.h"

#include <algorithm>

QString IExportView::TableName() const
{
    const CTableBase* table = Table();
    return table ? table->m_strTableName : QString();
}

int IExportView::ItemCount() const
{
    const CTableBase* table = Table();
    return table ? table->Items().Count() : 0;
}

CItem* IExportView::ItemRow(int item) const
{
    const CTableBase* table = Table();
    return table ? table->Items().RowAt(item) : nullptr;
}

std::vector<int> IExportView::ColumnsInDisplayOrder() const
{
    const CTableBase* table = Table();
    const IListSink* sink = table ? table->View() : nullptr;
    return sink ? HeaderDisplayOrder(*sink) : std::vector<int>{};
}

std::vector<int> HeaderDisplayOrder(const IListSink& sink)
{
    const int count = sink.HeaderColumnCount();
    std::vector<int> positions;
    for (int i = 0; i < count; ++i)
        positions.push_back(i);
    // A header without orders keeps its own order.
    std::stable_sort(positions.begin(), positions.end(), [&](int a, int b) {
        const int oa = sink.HeaderColumnOrder(a), ob = sink.HeaderColumnOrder(b);
        // A negative order sorts as count plus position, behind the real ones: orders 2, -1, 0
        // give keys 2, 4, 0 and the result 2, 0, 1.
        return (oa < 0 ? count + a : oa) < (ob < 0 ? count + b : ob);
    });
    return positions;
}

bool ReplicaCellColors(CTableBase& table, int item, int position, CELLCOLOR& colours)
{
    CItem* row = table.Items().RowAt(item);
    const BASEFIELD* field = table.GetColumnField(position);
    // On false the caller's colours are left untouched.
    if (!row || !field)
        return false;
    table.GetCellColors(row, field, colours, false);
    const SystemColours& system = GetSystemColours();
    if (colours.text == kAutomaticColour)
        colours.text = system.windowText;
    if (colours.background == kAutomaticColour)
        colours.background = system.window;
    return true;
}

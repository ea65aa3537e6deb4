#pragma once
// What the writers need of a table window: its replica, its slot, its list
// items and their selection, the header's columns in display order and the
// list's per-cell colours. The table window implements it; the defaults read
// what the replica itself keeps (its items and the header behind its sink).
#include "tablemodel/CellColors.h"
#include "tablemodel/TableBase.h"

#include <QString>

#include <vector>

class CRequestSocket;

class IExportView {
public:
    virtual ~IExportView() = default;

    // The replica bound to the window; null while none is.
    virtual CTableBase* Table() const = 0;
    // The window's slot; null when it has none.
    virtual CRequestSocket* Slot() const = 0;
    virtual int SlotIndex() const = 0;
    // The window's table name ("SECURITIES").
    virtual QString TableName() const;

    // List items: their count (read again at every step, the list may
    // change), the row behind one (null when none) and their selection.
    virtual int ItemCount() const;
    virtual CItem* ItemRow(int item) const;
    virtual bool IsItemSelected(int item) const = 0;
    virtual int SelectedCount() const = 0;

    // Header positions in the order the columns are shown (dragged columns
    // where they were dropped).
    virtual std::vector<int> ColumnsInDisplayOrder() const;

    // The list's own colours of a cell (0x00BBGGRR, never automatic); false
    // when the list keeps none for it.
    virtual bool GetCellColors(int item, int position, CELLCOLOR& colours) const
    {
        (void)item;
        (void)position;
        (void)colours;
        return false;
    }
};

// Header positions of a list sink sorted by their display order.
std::vector<int> HeaderDisplayOrder(const IListSink& sink);
// The colours the replica gives a cell of an unselected row, the automatic
// ones resolved to the system's; false without a row or a column.
bool ReplicaCellColors(CTableBase& table, int item, int position, CELLCOLOR& colours);

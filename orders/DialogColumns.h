#pragma once
// The column widths of a dialog's list in its "Columns" subsection
// ("Width" and the column index). A stored width above 500 or below 0 is
// not used: the list gets its built-in width back.
#include <QString>

class CListCtrlEx;

// The width a column starts with; the built-in one without a profile.
int StoredColumnWidth(const QString& columnsSection, int column, int builtIn);
// Writes the width of every column the list has now.
void SaveColumnWidths(const QString& columnsSection, const CListCtrlEx& list);

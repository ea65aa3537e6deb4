#pragma once
// The worksheet the slot's live quote export writes into, as the session sees
// it: the spreadsheet layer implements it, tests fake it. A spreadsheet error
// is raised as a CException.
#include <QList>
#include <QString>

class IExportSheet {
public:
    virtual ~IExportSheet() = default;
    // Numbers into consecutive cells of one row, from `firstCell` ("B3") to
    // the right; stored as numbers, whatever decimal separator the locale has.
    virtual void SetNumbers(const QString& firstCell, const QList<double>& values) = 0;
    // Marks the workbook saved, so that closing it asks nothing.
    virtual void MarkSaved() = 0;
};

// The spreadsheet name of a cell: the zero-based column's letters and the
// zero-based row + 1 ("B3" for column 1, row 2).
QString SheetCellName(int column, int row);

// The workbook of a table window: a bold header row, then each exported
// list item in the sheet row of its list index, cell by cell.
#include "tableviews/export/ExportWorkbook.h"
#include "tableviews/export/TableExport.h"

bool CTableExport::ExportSpreadsheet(const QString& path, int options)
{
    const int count = GetRowCount(options);
    std::unique_ptr<IExportProgress> progress = Progress(2340, m_view.TableName(), count + 1);
    CTableBase* table = m_view.Table();
    if (!table) {
        Fail(QStringLiteral("Cannot create file:\n%1").arg(path), QStringLiteral("Error"), QStringLiteral("no table"));
        return false;
    }
    ExportWorkbook wb;
    if (!wb.Create()) {
        Fail(QString::fromLatin1(kNoSpreadsheetText), QString());
        return false;
    }
    DecimalPointScope decimalPoint;
    BusyScope busy(*this);
    try {
        wb.Open();
        // The sheet column of a table column is its display position, so
        // the check-mark column leaves its sheet column empty.
        const std::vector<ExportColumn> columns = ExportColumns();
        for (size_t p = 0; p < columns.size(); ++p)
            if (!columns[p].checkMark)
                wb.sheet.SetCellAt(int(p), 0, HeaderText(columns[p]), QString(), 1, 0, QString());
        if (progress)
            progress->StepIt();

        // The sheet row of an item is its list index + 2, so items left out
        // leave their rows empty.
        const bool selectedOnly = (options & kSaveSelection) != 0;
        QString text;
        for (int i = 0; i < m_view.ItemCount(); ++i) {
            if (selectedOnly && !m_view.IsItemSelected(i))
                continue;
            CItem* row = m_view.ItemRow(i);
            if (!row)
                continue;
            if (i + 1 >= kSheetRows)
                break;
            for (size_t p = 0; p < columns.size(); ++p) {
                if (columns[p].checkMark || !columns[p].field)
                    continue;
                text.clear();
                if (table->GetCellText(row, columns[p].field, text))
                    wb.sheet.SetCellAt(int(p), i + 1, text, QString(), 0, 0, QString());
            }
            if (progress)
                progress->StepIt();
        }
        wb.SaveCopyAs(path);
        return true;
    } catch (...) {
        ReportSpreadsheetFailure();
        wb.Abandon();
        return false;
    }
}

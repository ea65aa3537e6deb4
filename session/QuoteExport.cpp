// The slot's live quote export: the marked securities, one row each, in a
// worksheet whose file is rewritten after each SECURITIES block that brought
// new trades. No spreadsheet program runs beside the terminal here, so the
// session keeps the cells itself and hands the whole sheet to the
// spreadsheet layer, which replaces the file only when the new one is
// complete; a spreadsheet program that has it open reads it again.
#include "session/RequestSocket.h"

#include "core/DateTimeText.h"
#include "core/ScaledDecimal.h"
#include "platform/DataFolder.h"
#include "platform/Exceptions.h"
#include "platform/spreadsheet/ExcelWrappers.h"
#include "session/ExportSheet.h"
#include "session/SessionHost.h"
#include "tablemodel/ShownClock.h"
#include "tables/rows/Security.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

void ShowExportError(const QString& caption, const QString& text)
{
    if (ISessionHost* host = GetSessionHost(); host && host->IsUiThread())
        host->ShowMessageBox(caption, text, HostIcon::Error);
}

// Writes the cells, row by row, into a new workbook saved as `path`; the
// name of the sheet that holds them. The headings' row and the names'
// column hold text as it stands: a security named "+7" is no number.
QString WriteWorkbook(const QString& path, const QMap<QPair<int, int>, CRequestSocket::ExportCell>& cells,
                      int headingRow, int nameColumn)
{
    CExcelApplication app;
    if (!app.Create())
        throw COleException(0x80004005, QStringLiteral("Excel application cannot be started."));
    CExcelWorkbooks books;
    CExcelWorkbook book;
    CExcelSheets sheets;
    CExcelWorksheet sheet;
    try {
        app.SetVisible(false);
        books.AttachDispatch(app.GetWorkbooks());
        book.AttachDispatch(books.Add());
        sheets.AttachDispatch(book.GetSheets());
        sheet.AttachDispatch(sheets.GetItem(Variant::I4(1)));
        for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
            const int row = it.key().first, column = it.key().second;
            if (row == headingRow || column == nameColumn)
                sheet.SetCellText(column, row, it.value().text, it.value().bold, uint32_t(it.value().colour));
            else
                sheet.SetCellAt(column, row, it.value().text, QString(), it.value().bold, uint32_t(it.value().colour),
                                QString());
        }
        const QString sheetName = sheet.GetName();
        book.SaveCopyAs(Variant::Text(path));
        book.SetSaved(true);
        app.Quit();
        return sheetName;
    } catch (...) {
        try {
            book.SetSaved(true);
            app.Quit();
        } catch (...) {
        }
        throw;
    }
}

// A row or column that many cells past an origin of the options page,
// which takes any number: -1, a cell never written, when the sum passes
// what a cell number holds.
int CellPast(int origin, int64_t by)
{
    const int64_t at = int64_t(origin) + by;
    return at > INT32_MAX || at < INT32_MIN ? -1 : int(at);
}

} // namespace

QString CRequestSocket::QuoteExportPath() const
{
    QString file = m_strExcelFile.trimmed();
    if (file.isEmpty())
        return QString();
    // The workbook writer makes Office Open files: a stored ".xls" name
    // becomes the same name as ".xlsx".
    if (file.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        file += QLatin1Char('x');
    return QDir::isAbsolutePath(file) ? file : AppDataPath(file);
}

int CRequestSocket::ExportQuotesToExcel()
{
    if (m_nMetastock == 0) {
        MarkWorkbookSaved();
        return 1;
    }
    const QString path = QuoteExportPath();
    if (path.isEmpty()) {
        m_nMetastock = 0;
        return 0;
    }
    m_exportCells.clear();
    m_exportMemory.clear();
    const char* const header[] = {"SecName", "Last", "VolToday", "Volume", "Time"};
    for (int i = 0; i < 5; ++i)
        WriteExcelCell(CellPast(m_nExcelLeftColumn, i), m_nExcelUpperRow, QString::fromLatin1(header[i]), 1, 0);
    try {
        // The names the options show: the workbook is its file, the quotes
        // are on its first sheet.
        m_strExcelSheet = WriteWorkbook(path, m_exportCells, m_nExcelUpperRow, m_nExcelLeftColumn);
        m_strExcelBook = QFileInfo(path).fileName();
        m_bExportDirty = 0;
    } catch (...) {
        m_nMetastock = 0;
        const OleFailureText failure = DescribeOleFailure(QStringLiteral("Excel application cannot be started."));
        ShowExportError(failure.caption, failure.text);
        return 0;
    }
    return 1;
}

int CRequestSocket::WriteExcelCell(int column, int row, const QString& text, int bold, int colour)
{
    if (m_nMetastock == 0 || column < 0 || row < 0 || row >= kSheetRows || column >= kSheetColumns)
        return 0;
    m_exportCells.insert(qMakePair(row, column), ExportCell{text, bold, colour});
    m_bExportDirty = 1;
    return 1;
}

void CRequestSocket::ExportMarkedQuotes()
{
    int largest = 1;
    bool unnumbered = false;
    for (CItem* item : m_SECURITIES) {
        auto* row = static_cast<CLSecurity*>(item);
        if (!row->PersonalExport)
            continue;
        if (row->PersonalRow > 0) {
            ExportQuoteRow(*row, row->PersonalRow);
            largest = std::max(largest, row->PersonalRow);
        } else {
            unnumbered = true;
        }
    }
    if (unnumbered) {
        for (CItem* item : m_SECURITIES) {
            auto* row = static_cast<CLSecurity*>(item);
            // Past the largest number there is no row to take.
            if (row->PersonalExport && row->PersonalRow <= 0 && largest < INT32_MAX)
                ExportQuoteRow(*row, ++largest);
        }
    }
    if (!m_bExportDirty || m_nMetastock == 0)
        return;
    const QString path = QuoteExportPath();
    if (path.isEmpty())
        return;
    try {
        WriteWorkbook(path, m_exportCells, m_nExcelUpperRow, m_nExcelLeftColumn);
        m_bExportDirty = 0;
    } catch (...) {
        // The next block tries again; a failed write leaves the old file whole.
    }
}

void CRequestSocket::ExportQuoteRow(CLSecurity& security, int n)
{
    ExportMemory& memory = m_exportMemory[security.SECBOARD + security.SECCODE];
    if (security.NUMTRADES <= memory.numTrades)
        return;
    memory.numTrades = security.NUMTRADES;
    if (security.VOLTODAY == memory.volToday)
        return;
    memory.volToday = security.VOLTODAY;

    const int c = m_nExcelLeftColumn;
    const int r = CellPast(m_nExcelUpperRow, n);
    QString symbol = security.PersonalSymbol;
    qsizetype lead = 0;
    while (lead < symbol.size() && symbol.at(lead).isSpace())
        ++lead;
    symbol.remove(0, lead);
    if (symbol.isEmpty())
        symbol = security.GetDisplayName();
    WriteExcelCell(c, r, symbol, 0, 0xFF0000);
    if (security.LAST <= 0)
        return;
    if (m_bUseRange) {
        WriteQuoteCells(security, n);
        return;
    }
    const int colour = security.LAST > security.PREVPRICE ? 0x6000 : security.LAST < security.PREVPRICE ? 0xFF : 0;
    QString first, second;
    switch (m_nVolumeType) {
    case 0:
        // A lot size of 0 has no volume in lots: the cell stays blank.
        if (security.LOTSIZE != 0)
            first = FormatScaled(security.VOLTODAY / security.LOTSIZE * security.LOTDIVIDER, 0, false, false);
        second = FormatScaled(security.QTY, 0, false, false);
        break;
    case 1:
        first = FormatScaled(security.VOLTODAY, 0, false, false);
        if (security.LOTDIVIDER != 0)
            second = FormatScaled(int64_t(security.LOTSIZE) * security.QTY / security.LOTDIVIDER, 0, false, false);
        break;
    case 2:
        first = FormatScaled(security.VALTODAY, security.DECIMALS, false, false);
        second = FormatScaled(security.VALUE, security.DECIMALS, false, false);
        break;
    default:
        first = second = QStringLiteral("0");
        break;
    }
    WriteExcelCell(CellPast(c, 1), r, FormatScaledInt(security.LAST, security.DECIMALS, false, false), 0, colour);
    WriteExcelCell(CellPast(c, 2), r, first, 0, 0);
    WriteExcelCell(CellPast(c, 3), r, second, 0, 0);
    // The last trade's time as the slot's tables show it.
    WriteExcelCell(CellPast(c, 4), r, ShownTimeText(TimeSettings(), security.TIME), 0, 0);
}

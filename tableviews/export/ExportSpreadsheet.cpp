// The workbook of a table window: a bold header row, then each exported
// list item in the sheet row of its list index, cell by cell, in the
// columns the text formats have.
#include "tableviews/export/ExportWorkbook.h"
#include "tableviews/export/TableExport.h"

#include "core/iface/MicexIface.h"
#include "tablemodel/Columns.h"

namespace {

// A number keeps at most this many digits in a workbook cell; a longer one
// (a 19-digit trade number) stays text, so that no digit is lost.
constexpr int kMaxNumberDigits = 15;

// A column of numbers: one the window right-aligns, or a field the exchange
// describes as a number (digits as text or a binary value), however the
// window aligns it: a count of decimals is centred, a float left-aligned,
// and a sum over either counts every cell. A text field the window does
// not right-align stays text whatever it holds ("+7" is a reference).
bool HoldsNumbers(const BASEFIELD& field)
{
    if ((field.format & HDF_JUSTIFYMASK) == HDF_RIGHT)
        return true;
    const int32_t type = field.fieldType;
    if (type == FieldType::IntegerText || type == FieldType::FixedPointText || type == FieldType::DecimalText)
        return true;
    return type >= FieldType::FirstBinary && type != FieldType::ZeroTerminatedText;
}

} // namespace

bool ParseShownNumber(const QString& text, ShownNumber& out)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    // A currency sign ("$", "HK$", "Fr") stands before the number and its sign.
    // It goes into the number format, the workbook's own markup: only
    // printable characters do, a control character (a gateway's stray
    // U+0001) or one XML cannot hold keeps the cell text.
    while (i < n && i < 4 && !text[i].isDigit() && text[i] != u'+' && text[i] != u'-') {
        const QChar c = text[i];
        if (c.isSpace() || c == u'.' || c == u'"' || c == u'\\' || c == u';' || !c.isPrint())
            return false;
        ++i;
    }
    if (i > 3)
        return false;
    const QString prefix = text.left(i);
    QChar sign;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        sign = text[i++];
    const qsizetype intStart = i;
    while (i < n && text[i].isDigit() && text[i].unicode() < 0x80)
        ++i;
    const qsizetype intDigits = i - intStart;
    if (intDigits == 0 || (intDigits > 1 && text[intStart] == u'0'))
        return false;
    qsizetype decimals = 0;
    if (i < n && text[i] == u'.') {
        const qsizetype fracStart = ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 0x80)
            ++i;
        decimals = i - fracStart;
        if (decimals == 0)
            return false;
    }
    if (i != n || intDigits + decimals > kMaxNumberDigits)
        return false;

    bool ok = false;
    const double value = text.mid(intStart - (sign.isNull() ? 0 : 1)).toDouble(&ok);
    if (!ok)
        return false;
    out.value = value;
    // The format shows the value as the window does: its decimals, the
    // currency sign before the number, and "+" where the window writes one.
    const QString digits = decimals > 0 ? QStringLiteral("0.") + QString(decimals, u'0') : QStringLiteral("0");
    const QString literal = prefix.isEmpty() ? QString() : u'"' + prefix + u'"';
    if (sign == u'+')
        out.format = literal + u'+' + digits + u';' + literal + u'-' + digits + u';' + literal + digits;
    else if (!literal.isEmpty())
        out.format = literal + digits + u';' + literal + u'-' + digits;
    else
        out.format = digits;
    return true;
}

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
        // The columns of the text formats, side by side: the check-mark
        // column is none of them.
        std::vector<ExportColumn> columns;
        for (const ExportColumn& c : ExportColumns())
            if (!c.checkMark)
                columns.push_back(c);
        // Headings and the texts of text columns stay as the window shows
        // them: "1.50" or a broker reference "+7" is no number.
        for (size_t k = 0; k < columns.size(); ++k)
            wb.sheet.SetCellText(int(k), 0, HeaderText(columns[k]), 1, 0);
        if (progress)
            progress->StepIt();

        // The sheet row of an item is its list index + 2, so items left out
        // leave their rows empty.
        const bool selectedOnly = (options & kSaveSelection) != 0;
        QString text;
        ShownNumber number;
        for (int i = 0; i < m_view.ItemCount(); ++i) {
            if (selectedOnly && !m_view.IsItemSelected(i))
                continue;
            CItem* row = m_view.ItemRow(i);
            if (!row)
                continue;
            if (i + 1 >= kSheetRows)
                break;
            for (size_t k = 0; k < columns.size(); ++k) {
                const BASEFIELD* field = columns[k].field;
                if (!field)
                    continue;
                text.clear();
                if (!table->GetCellText(row, field, text))
                    continue;
                // A number column's cells are numbers, "+0.58" too; a time
                // or a name in one stays the text it is.
                if (HoldsNumbers(*field) && ParseShownNumber(text, number))
                    wb.sheet.SetCellNumber(int(k), i + 1, number.value, number.format, 0, 0);
                else
                    wb.sheet.SetCellText(int(k), i + 1, text, 0, 0);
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

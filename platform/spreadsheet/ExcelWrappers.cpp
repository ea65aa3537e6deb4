/*
 * Turns spreadsheet operations into late-bound calls by member number. Simple members make one
 * call through InvokeHelper, or through InvokeObject when the answer is a further object to attach
 * to a wrapper. The cell writers chain several such calls: they address a single cell, attach its
 * range, put format and value, then fetch the font and set bold and colour. An exception from one
 * of these calls leaves the writer at once, and the puts already made are not undone.
 */
#include "platform/spreadsheet/ExcelWrappers.h"

#include "platform/automation/OleDate.h"

#include <QDateTime>

using namespace ExcelDispId;

namespace {

using K = DispatchKind;

// A result of another kind reads as a null string, so callers cannot tell it from a null text.
QString TextOf(const Variant& v)
{
    const QString* text = v.If<QString>();
    return text ? *text : QString();
}

} // namespace

QString CellAddress(int column, int row)
{
    if (column < 0 || row < 0)
        return QString();
    QString letters;
    // Column letters have no zero digit, so each round takes one off before dividing. Column 27
    // starts as 28: 27 % 26 = 1 gives B, 27 / 26 = 1 goes round again and gives A, so the result
    // is "AB". The 64-bit type keeps the + 1 from overflowing at the largest int.
    int64_t i = int64_t(column) + 1;
    while (i > 0) {
        --i;
        letters.prepend(QChar(char16_t(u'A' + i % 26)));
        i /= 26;
    }
    return letters + QString::number(int64_t(row) + 1);
}

// --- Application ---------------------------------------------------------------

ObjectRef<CDispatchObject> CExcelApplication::GetWorkbooks() { return InvokeObject(Workbooks, K::PropertyGet); }
// The qualifier is needed because inside the class the plain name Quit means this method, not the
// member number; Add, Open and SaveCopyAs need it for the same reason.
void CExcelApplication::Quit() { InvokeHelper(ExcelDispId::Quit, K::Method); }
void CExcelApplication::SetScreenUpdating(bool on) { InvokeHelper(ScreenUpdating, K::PropertyPut, {Variant::Bool(on)}); }

bool CExcelApplication::GetVisible()
{
    const Variant v = InvokeHelper(Visible, K::PropertyGet);
    // Only a Bool counts: a number such as I2 -1 would read as false.
    const bool* b = v.If<bool>();
    return b && *b;
}

void CExcelApplication::SetVisible(bool on) { InvokeHelper(Visible, K::PropertyPut, {Variant::Bool(on)}); }
QString CExcelApplication::GetDefaultFilePath() { return TextOf(InvokeHelper(DefaultFilePath, K::PropertyGet)); }

// --- Workbooks -----------------------------------------------------------------------

ObjectRef<CDispatchObject> CExcelWorkbooks::Add(const Variant& templ) { return InvokeObject(ExcelDispId::Add, K::Method, {templ}); }

int32_t CExcelWorkbooks::GetCount()
{
    const Variant v = InvokeHelper(Count, K::PropertyGet);
    // Only an I4 result is taken as the count; any other kind gives 0.
    const int32_t* n = v.If<int32_t>();
    return n ? *n : 0;
}

ObjectRef<CDispatchObject> CExcelWorkbooks::GetItem(const Variant& index) { return InvokeObject(Item, K::PropertyGet, {index}); }

ObjectRef<CDispatchObject> CExcelWorkbooks::Open(const QString& fileName)
{
    std::vector<Variant> args{Variant::Text(fileName)};
    // The new elements are default variants, so an omitted argument travels as Empty. The file
    // name plus twelve of them makes 13.
    args.resize(13);  // the twelve optional arguments, omitted
    return InvokeObject(ExcelDispId::Open, K::Method, args);
}

// --- Workbook ----------------------------------------------------------------------------

void CExcelWorkbook::SaveCopyAs(const Variant& fileName) { InvokeHelper(ExcelDispId::SaveCopyAs, K::Method, {fileName}); }
void CExcelWorkbook::SetSaved(bool saved) { InvokeHelper(Saved, K::PropertyPut, {Variant::Bool(saved)}); }
ObjectRef<CDispatchObject> CExcelWorkbook::GetSheets() { return InvokeObject(Sheets, K::PropertyGet); }
QString CExcelWorkbook::GetName() { return TextOf(InvokeHelper(Name, K::PropertyGet)); }

ObjectRef<CDispatchObject> CExcelSheets::GetItem(const Variant& index) { return InvokeObject(Item, K::PropertyGet, {index}); }

// --- Worksheet ------------------------------------------------------------------------------

ObjectRef<CDispatchObject> CExcelWorksheet::GetRange(const Variant& cell1, const Variant& cell2)
{
    return InvokeObject(Range, K::PropertyGet, {cell1, cell2});
}

QString CExcelWorksheet::GetName() { return TextOf(InvokeHelper(Name, K::PropertyGet)); }

void CExcelWorksheet::SetCellAt(int column, int row, const QString& text, const QString& numberFormat, int bold,
                                uint32_t colour, const QString& name)
{
    SetCell(CellAddress(column, row), text, numberFormat, bold, colour, name);
}

void CExcelWorksheet::SetCell(const QString& address, const QString& text, const QString& numberFormat, int bold,
                              uint32_t colour, const QString& name)
{
    const Variant cell = Variant::Text(address);
    CExcelRange range;
    // The same address as both corners makes the range this one cell.
    range.AttachDispatch(GetRange(cell, cell));
    // The format first, so that the value is read under it.
    range.SetNumberFormat(Variant::Text(numberFormat));
    range.SetValue(Variant::Text(text));
    // With an empty name no call is made, so a name the cell already has is not touched by this
    // method.
    if (!name.isEmpty())
        range.SetName(Variant::Text(name));
    CExcelFont font;
    font.AttachDispatch(range.GetFont());
    // Bold travels as a 16-bit number and not as a Bool, so the called object sees the caller's
    // int narrowed to int16_t.
    font.SetBold(Variant::I2(int16_t(bold)));
    // The colour keeps its bits and only changes to a signed type: pure red, 0x000000FF, is sent
    // as 255.
    font.SetColor(Variant::I4(int32_t(colour)));
}

void CExcelWorksheet::SetCellText(int column, int row, const QString& text, int bold, uint32_t colour)
{
    // The empty last argument makes SetCell skip the naming step.
    SetCell(CellAddress(column, row), text, QString::fromLatin1(kTextFormat), bold, colour, QString());
}

void CExcelWorksheet::SetCellDouble(int column, int row, double value, int bold, uint32_t colour)
{
    // Unlike the text writers, this one puts no number format, so whatever format the cell has
    // stays in force.
    const Variant cell = Variant::Text(CellAddress(column, row));
    CExcelRange range;
    range.AttachDispatch(GetRange(cell, cell));
    range.SetValue(Variant::R8(value));
    CExcelFont font;
    font.AttachDispatch(range.GetFont());
    font.SetBold(Variant::I2(int16_t(bold)));
    font.SetColor(Variant::I4(int32_t(colour)));
}

void CExcelWorksheet::SetCellNumber(int column, int row, double value, const QString& numberFormat, int bold,
                                    uint32_t colour)
{
    const Variant cell = Variant::Text(CellAddress(column, row));
    CExcelRange range;
    range.AttachDispatch(GetRange(cell, cell));
    // Put before the value, in the same order as SetCell; the value itself goes as R8, so no text
    // has to be parsed.
    range.SetNumberFormat(Variant::Text(numberFormat));
    range.SetValue(Variant::R8(value));
    CExcelFont font;
    font.AttachDispatch(range.GetFont());
    font.SetBold(Variant::I2(int16_t(bold)));
    font.SetColor(Variant::I4(int32_t(colour)));
}

void CExcelWorksheet::SetCellDate(int column, int row, int64_t time, int bold, uint32_t colour)
{
    // The conversion uses the local time zone, so the same time value can fall on different days
    // on machines in different zones. In UTC, 946728000 is 1 January 2000, 12:00, and the day kept
    // is 1 January.
    const QDate day = QDateTime::fromSecsSinceEpoch(time).date();
    // Hour, minute and second keep their zero defaults, so the day count comes out whole: 36526
    // for 1 January 2000.
    DateParts parts;
    parts.year = day.year();
    parts.month = day.month();
    parts.day = day.day();
    double days = 0;
    // Checked before the first call on the worksheet, so a year outside 100..9999 raises the
    // exception with the cell unchanged.
    if (!OleDateFromParts(parts, days))
        throw COleDispatchException(QStringLiteral("Date out of range"), 0, kDispTypeMismatch);
    const Variant cell = Variant::Text(CellAddress(column, row));
    CExcelRange range;
    range.AttachDispatch(GetRange(cell, cell));
    // Sent as the Date kind and not as a plain R8, so the called object can tell a date from a
    // number; no number format is put here.
    range.SetValue(Variant::Date(days));
    CExcelFont font;
    font.AttachDispatch(range.GetFont());
    font.SetBold(Variant::I2(int16_t(bold)));
    font.SetColor(Variant::I4(int32_t(colour)));
}

// --- Range and font ------------------------------------------------------------------------------

void CExcelRange::SetValue(const Variant& value) { InvokeHelper(Value, K::PropertyPut, {value}); }
void CExcelRange::SetNumberFormat(const Variant& format) { InvokeHelper(NumberFormat, K::PropertyPut, {format}); }
void CExcelRange::SetName(const Variant& name) { InvokeHelper(Name, K::PropertyPut, {name}); }
ObjectRef<CDispatchObject> CExcelRange::GetFont() { return InvokeObject(Font, K::PropertyGet); }

ObjectRef<CDispatchObject> CExcelRange::GetResize(const Variant& rows, const Variant& columns)
{
    // Rows come first here, the reverse of the column and row order of the cell writers.
    return InvokeObject(Resize, K::PropertyGet, {rows, columns});
}

// The variant is passed on as it is, so the caller picks its kind; the cell writers above use I2
// for bold and I4 for colour.
void CExcelFont::SetBold(const Variant& bold) { InvokeHelper(Bold, K::PropertyPut, {bold}); }
void CExcelFont::SetColor(const Variant& colour) { InvokeHelper(Color, K::PropertyPut, {colour}); }

#pragma once
// The spreadsheet's objects as the export code uses them: application,
// workbook list, workbook, sheet list, worksheet, range and font. Each
// wrapper holds one object and turns every member into one late-bound call
// by the member number spreadsheet clients know, so a recording object can
// stand in for the real one. A failing call raises COleException or
// COleDispatchException.
//
// On this system no spreadsheet application runs: the application object is
// the workbook writer of XlsxWriter.h, which keeps no window (Visible,
// Saved and Quit do nothing) and answers the members that need a running
// application (Workbooks.Open, DefaultFilePath) with "Not supported".
#include "platform/spreadsheet/Dispatch.h"
#include "platform/spreadsheet/OleExceptions.h"

#include <QString>

#include <cstdint>

// Member numbers.
namespace ExcelDispId {
inline constexpr int32_t Workbooks = 0x23C;
inline constexpr int32_t Quit = 0x12E;
inline constexpr int32_t ScreenUpdating = 0x17E;
inline constexpr int32_t Visible = 0x22E;
inline constexpr int32_t DefaultFilePath = 0x40E;
inline constexpr int32_t Add = 0xB5;
inline constexpr int32_t Count = 0x76;
inline constexpr int32_t Item = 0xAA;
inline constexpr int32_t Open = 0x2AA;
inline constexpr int32_t SaveCopyAs = 0xAF;
inline constexpr int32_t Saved = 0x12A;
inline constexpr int32_t Sheets = 0x1E5;
inline constexpr int32_t Name = 0x6E;
inline constexpr int32_t Range = 0xC5;
inline constexpr int32_t Value = 6;
inline constexpr int32_t NumberFormat = 0xC1;
inline constexpr int32_t Font = 0x92;
inline constexpr int32_t Resize = 0x100;
inline constexpr int32_t Bold = 0x60;
inline constexpr int32_t Color = 0x63;
} // namespace ExcelDispId

class CExcelApplication : public CDispatchDriver {
public:
    // Creates "Excel.Application"; false when it cannot be created.
    bool Create() { return CreateDispatch(QStringLiteral("Excel.Application")); }
    ObjectRef<CDispatchObject> GetWorkbooks();
    void Quit();
    void SetScreenUpdating(bool on);
    bool GetVisible();
    void SetVisible(bool on);
    QString GetDefaultFilePath();
};

class CExcelWorkbooks : public CDispatchDriver {
public:
    // A new workbook; an empty template means none.
    ObjectRef<CDispatchObject> Add(const Variant& templ = Variant());
    int32_t GetCount();
    ObjectRef<CDispatchObject> GetItem(const Variant& index);
    // The file name, then the twelve optional arguments of the call (all
    // omitted here).
    ObjectRef<CDispatchObject> Open(const QString& fileName);
};

class CExcelWorkbook : public CDispatchDriver {
public:
    void SaveCopyAs(const Variant& fileName);
    void SetSaved(bool saved);
    ObjectRef<CDispatchObject> GetSheets();
    QString GetName();
};

class CExcelSheets : public CDispatchDriver {
public:
    ObjectRef<CDispatchObject> GetItem(const Variant& index);
};

class CExcelWorksheet : public CDispatchDriver {
public:
    ObjectRef<CDispatchObject> GetRange(const Variant& cell1, const Variant& cell2 = Variant());
    QString GetName();

    // Cell writers over a zero-based column and row (B3 is column 1, row 2).
    // The text as a string value; the number format goes first, then the
    // name when not empty, then bold and colour (0x00BBGGRR).
    void SetCellAt(int column, int row, const QString& text, const QString& numberFormat, int bold, uint32_t colour,
                   const QString& name);
    // The same at a cell address ("B3").
    void SetCell(const QString& address, const QString& text, const QString& numberFormat, int bold, uint32_t colour,
                 const QString& name);
    // A text that stays text ("+7", "1.50" as they stand): the text number
    // format ("@") first, so that the spreadsheet reads no number into it.
    void SetCellText(int column, int row, const QString& text, int bold, uint32_t colour);
    // A number.
    void SetCellDouble(int column, int row, double value, int bold, uint32_t colour);
    // A number shown in the number format (the format first, as with text).
    void SetCellNumber(int column, int row, double value, const QString& numberFormat, int bold, uint32_t colour);
    // A date: the local calendar day of the time value (seconds since 1970
    // UTC), at 00:00:00.
    void SetCellDate(int column, int row, int64_t time, int bold, uint32_t colour);
};

class CExcelRange : public CDispatchDriver {
public:
    void SetValue(const Variant& value);
    void SetNumberFormat(const Variant& format);
    void SetName(const Variant& name);
    ObjectRef<CDispatchObject> GetFont();
    ObjectRef<CDispatchObject> GetResize(const Variant& rows, const Variant& columns);
};

class CExcelFont : public CDispatchDriver {
public:
    void SetBold(const Variant& bold);
    void SetColor(const Variant& colour);
};

// Rows and columns of a worksheet.
inline constexpr int kSheetRows = 1048576;
inline constexpr int kSheetColumns = 16384;
// The number format of text.
inline constexpr char kTextFormat[] = "@";

// The address text of a zero-based column and row ("B3"); "" for a negative one.
QString CellAddress(int column, int row);

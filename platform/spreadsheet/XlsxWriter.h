#pragma once
// The spreadsheet application of this system: a workbook writer over
// libxlsxwriter behind the objects the export code drives (ExcelWrappers.h).
// Nothing is shown and nothing runs besides the program: Visible, Saved,
// ScreenUpdating and Quit change nothing; members that need a running
// application (Workbooks.Open, DefaultFilePath) raise "Not supported".
//
// A workbook has one worksheet, "Sheet1". Rows go out in order: a row is
// handed to the library as soon as a later row is touched, so memory stays
// bounded however long the sheet; touching a row that went out already
// raises COleException. A value put as text becomes a number cell when it
// is a plain decimal ("-12.5", "+0.58", "0.25"; at most 15 digits, so that
// no digit is lost) and a string cell otherwise ("007", "10:30:00", "1e5");
// in a cell of the text format ("@") it stays a string cell whatever it
// looks like. A string cell holds the text as WorkbookCellText writes it. A
// number format or a name holding a character XML does not allow is refused
// (COleDispatchException), for it would make the workbook unreadable. A date
// value becomes a date cell shown in the reader's short date format unless
// the cell has a number format. Font colours are 0x00BBGGRR.
//
// SaveCopyAs writes the .xlsx file atomically: the workbook is finished in a
// temporary file and the target replaced by it only when complete. The
// workbook cannot be written to after that. Any failure of the library or
// of the file raises COleException with the status 0x80004005 and the
// reason in words (the library's own text, or the file's).
#include "platform/spreadsheet/Dispatch.h"

ObjectRef<CDispatchObject> CreateXlsxApplication();

// Whether a text becomes a number cell, and its value.
bool IsPlainDecimal(const QString& text, double* value = nullptr);

// The characters a cell holds.
inline constexpr int kMaxCellText = 32767;

// A cell text as the workbook holds it: the text itself, which its readers
// read back as it was put, except that U+0000 is dropped (as in the text
// exports) and a text longer than a cell holds is cut to kMaxCellText
// characters, the last of them "…". U+FFFE, U+FFFF and a text that reads as
// an escape of the format ("_x0041_") come out as escapes, so that they
// read back as they were; a lone surrogate becomes U+FFFD.
QString WorkbookCellText(const QString& text);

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
// no digit is lost) and a string cell otherwise ("007", "10:30:00", "1e5"). A date
// value becomes a date cell shown in the reader's short date format unless
// the cell has a number format. Font colours are 0x00BBGGRR.
//
// SaveCopyAs writes the .xlsx file atomically: the workbook is finished in a
// temporary file and the target replaced by it only when complete. The
// workbook cannot be written to after that. Any failure of the library or
// of the file raises COleException with the status 0x80004005.
#include "platform/spreadsheet/Dispatch.h"

ObjectRef<CDispatchObject> CreateXlsxApplication();

// Whether a text becomes a number cell, and its value.
bool IsPlainDecimal(const QString& text, double* value = nullptr);

#pragma once
// The steps every workbook writer takes: start the spreadsheet application,
// open a new workbook on its first sheet with no window, save a copy under
// the chosen name, and quit without being asked to save, after a failure as
// well.
#include "core/Separators.h"
#include "platform/spreadsheet/ExcelWrappers.h"

struct ExportWorkbook {
    // False when the application cannot be created.
    bool Create() { return app.Create(); }
    void Open()
    {
        app.SetVisible(false);
        books.AttachDispatch(app.GetWorkbooks());
        book.AttachDispatch(books.Add());
        sheets.AttachDispatch(book.GetSheets());
        sheet.AttachDispatch(sheets.GetItem(Variant::I4(1)));
    }
    // Only the copy is written; the workbook itself is never saved.
    void SaveCopyAs(const QString& path)
    {
        book.SaveCopyAs(Variant::Text(path));
        book.SetSaved(true);
        sheet.ReleaseDispatch();
        app.Quit();
    }
    // After a failure: nothing may ask to save, and the application goes.
    void Abandon() noexcept
    {
        try {
            book.SetSaved(true);
        } catch (...) {
        }
        try {
            app.Quit();
        } catch (...) {
        }
    }

    CExcelApplication app;
    CExcelWorkbooks books;
    CExcelWorkbook book;
    CExcelSheets sheets;
    CExcelWorksheet sheet;
};

// The cell texts carry "." as decimal point while a workbook is written,
// so the spreadsheet reads numbers whatever the user's locale.
class DecimalPointScope {
public:
    DecimalPointScope() : m_saved(DecimalSeparator()) { SetDecimalSeparator(QStringLiteral(".")); }
    ~DecimalPointScope() { SetDecimalSeparator(m_saved); }
    DecimalPointScope(const DecimalPointScope&) = delete;
    DecimalPointScope& operator=(const DecimalPointScope&) = delete;

private:
    QString m_saved;
};

inline const char* const kNoSpreadsheetText = "Couldn't CreateDispatch() for Excel";

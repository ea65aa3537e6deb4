#pragma once
// The export settings of a table window, kept in the profile section
// "AutoExport\<slot>\<table>" (order books add "_" and the security key),
// the HTML page options among them, and the file choices of the trade
// report ("Reports\TRADES") and the MetaExport workbook ("Metastock\" +
// table).
#include "tablemodel/CellColors.h"

#include <QString>

#include <cstdint>

// Bits of the options word every writer gets.
enum ExportOption : int { kSaveSelection = 1, kSaveChecked = 2, kSaveMarked = 4 };

// File types of the Save Table dialog.
enum ExportFileType : int { kFileWorkbook = 1, kFileText = 2, kFileHtml = 3, kFileCsv = 4 };

struct HTML_OPTIONS {
    int HtmlStandardPage = 1;
    int HtmlHeading1 = 1;
    QString HtmlHeading1Text;  // empty: the table name
    COLORREF HtmlPageBkg = 0xFFFFFF;
    int HtmlAutoRefresh = 0;   // seconds; 0 none
    int HtmlBorder = 1;
    int HtmlEvenRow = 0;
    // Header texts are captions instead of field names, in every format.
    int FieldCaption = 1;
    COLORREF HtmlBorderColor = 0xC0C0C0;
    COLORREF HtmlHeaderText = 0;
    COLORREF HtmlHeaderBkg = 0xE0E0E0;
    int HtmlHeaderSize = 2;
    COLORREF HtmlContentText = 0;
    COLORREF HtmlContentBkg = 0xFFFFFF;
    COLORREF HtmlEvenRowBkg = 0xF0F0F0;
    int HtmlContentSize = 2;
    bool operator==(const HTML_OPTIONS&) const = default;
};

struct ExportSettings {
    QString PathName;
    QString FileName;
    // Workbooks are .xlsx files; a stored "xls" still picks the workbook.
    QString FileExt = QStringLiteral("xlsx");
    int FilterIndex = kFileWorkbook;
    QString InitialDir = QStringLiteral(".");
    int SaveSelection = 0;
    int SaveChecked = 0;
    int SaveMarked = 0;
    int AutoExport = 0;
    int AutoExportPeriod = 60;  // seconds
    HTML_OPTIONS Html;

    int OptionsWord() const { return 4 * SaveMarked + 2 * SaveChecked + SaveSelection; }
    bool operator==(const ExportSettings&) const = default;
};

// "AutoExport\03\SECURITIES", "AutoExport\03\ORDERBOOK_TQBRSBER".
QString AutoExportSection(int slot, const QString& tableName, const QString& securityKey = QString());
// The proposed file name: the table name, for order books "_" and the
// security key after it, in lower case.
QString DefaultExportFileName(const QString& tableName, const QString& securityKey = QString());
// Every key of the section into the settings, defaults where missing; the
// file name defaults to defaultFileName.
void LoadExportSettings(const QString& section, const QString& defaultFileName, ExportSettings& settings);
// All 26 keys.
void SaveExportSettings(const QString& section, const ExportSettings& settings);

// "#rrggbb" of a 0x00BBGGRR colour; the top byte is dropped.
QString ColorToHtml(COLORREF colour);

// The folder part of a path, up to and including its last "/"; "" without one.
QString InitialDirOf(const QString& path);
// The folder a save dialog opens in: the stored one of the last file when it
// is a whole path to a folder that is there, else the program's data folder,
// else home. The stored default "." and any other relative name would be the
// folder the program happened to be started from.
QString SaveDialogFolder(const QString& stored);
// The extension of a path's file name, without the dot ("" without one).
QString ExtensionOf(const QString& path);

// The file choice of a report's save dialog.
struct ReportFileChoice {
    QString FileExt = QStringLiteral("xlsx");
    int FilterIndex = 1;
    QString InitialDir = QStringLiteral(".");
};
ReportFileChoice LoadReportFileChoice(const QString& section);
void SaveReportFileChoice(const QString& section, const ReportFileChoice& choice);
// After a save dialog's OK: the chosen path's extension and folder, the file
// type last selected.
ReportFileChoice ChoiceAfterSave(const QString& path, int filterIndex);

// Report writers by extension, without regard to case.
enum class ReportFormat { None, Csv, Workbook };
ReportFormat ReportFormatOf(const QString& path);

#pragma once
// The export half of a table window: its export settings, the dispatcher
// that writes the shown rows in the chosen format (workbook, tab text, HTML
// page, list-separator text), the automatic export after each refresh, and
// the two reports of TRADES and ALL_TRADES windows (the trade report, the
// MetaExport bars). The window owns one and hands it its IExportView and
// IExportHost; its dialogs read and write the settings members.
//
// Files hold exactly what was written, replaced whole: text files in the
// system's encoding (ExportTextEncoding) with CR LF line ends. A manual export
// that cannot write its file says so in a message box; an automatic one
// shows none, reports the failure to the main window and logs the reason.
#include "core/DataArray.h"
#include "core/TimeValue.h"
#include "tablemodel/TableSession.h"
#include "tableviews/export/ExportHost.h"
#include "tableviews/export/ExportSettings.h"
#include "tableviews/export/ExportView.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CExcelWorksheet;
class QStringEncoder;
class CLSecurity;

// One column as the writers see it: its header position, its descriptor
// (null when the header names none) and whether it is the check-mark
// column, which no format exports.
struct ExportColumn {
    int position = 0;
    const BASEFIELD* field = nullptr;
    bool checkMark = false;
};

// Rows a writer buffers before they go to the file: memory stays bounded
// however long the table, and the file is replaced only when complete.
inline constexpr int kExportFlushRows = 10000;

// The encoding of the text exports (tab text, CSV, HTML, the trade report):
// the system's, the character set of the locale's LC_CTYPE, in which the
// desktop's programs read plain text. UTF-8 on every current system; the C
// locale's ASCII counts as UTF-8, as Qt takes it, and so does a set that no
// converter knows.
class ExportTextEncoding {
public:
    // The locale's.
    ExportTextEncoding();
    // A character set by the name the C library gives it ("UTF-8", "CP1251").
    explicit ExportTextEncoding(const QByteArray& codeset);
    ~ExportTextEncoding();
    ExportTextEncoding(const ExportTextEncoding&) = delete;
    ExportTextEncoding& operator=(const ExportTextEncoding&) = delete;

    // The bytes of the text, without a byte-order mark; a character the set
    // lacks becomes "?" (in code page 1251) or the converter's substitute;
    // U+0000 is left out.
    QByteArray Encode(const QString& text);
    // The name a page declares ("utf-8", "windows-1251").
    const QByteArray& Charset() const { return m_charset; }

private:
    enum class Kind { Utf8, Cp1251, Other };
    Kind m_kind = Kind::Utf8;
    std::unique_ptr<QStringEncoder> m_encoder;
    QByteArray m_charset;
};

// A cell text of a number column as a workbook number: its value and the
// number format that shows it as the window does ("+0.58" is 0.58 under
// "+0.00;-0.00;0.00", "$-1.50" is -1.5 under "\"$\"0.00;\"$\"-0.00"). False for a
// text that is no number, or one of more digits than a cell keeps exactly.
struct ShownNumber {
    double value = 0;
    QString format;
};
bool ParseShownNumber(const QString& text, ShownNumber& out);

// The list separator of CSV files: the locale's when it is one character,
// else ";".
QChar ExportListSeparator();

class CTableExport : public ExportSettings {
public:
    CTableExport(IExportView& view, IExportHost& host) : m_view(view), m_host(host) {}
    CTableExport(const CTableExport&) = delete;
    CTableExport& operator=(const CTableExport&) = delete;

    // --- Settings -----------------------------------------------------------
    // The window's profile section ("AutoExport\03\SECURITIES").
    QString SettingsSection() const;
    // Reads every key; copies AutoExport and its period into the replica.
    void LoadExportSettings();
    void SaveExportSettings() const;
    // What the Save Table dialog's OK does with its choices: takes them
    // (AutoExport and its period also into the replica), writes the file
    // now unless automatic export was on when the dialog opened, makes the
    // chosen folder the next initial one, stores the settings and starts the
    // period anew. False when a file was due and could not be written.
    bool ApplySaveTable(const ExportSettings& chosen, bool autoExportWasOn);

    // --- Table export ------------------------------------------------------------
    // Writes the file in the format of FilterIndex (any other value: tab
    // text), with digit grouping off meanwhile. True when it was written.
    bool ExportTable(const QString& path, int options);
    bool ExportText(const QString& path, int options);
    bool ExportCsv(const QString& path, int options);
    bool ExportHtml(const QString& path, int options);
    bool ExportSpreadsheet(const QString& path, int options);
    // Selected items with kSaveSelection, else all items.
    int GetRowCount(int options) const;
    // After a refresh: exports when AutoExport is on and its period has
    // passed since the last export ended. 1 when it exported;
    // kAutoExportEnded when its window ended after the export was reported
    // running and before it ran: the caller reports it.
    static constexpr int kAutoExportEnded = -1;
    int RunAutoExport();

    // --- Trade report (TRADES windows) ---------------------------------------------
    // Picks the writer by the name's extension ("csv", or "xls"/"xlsx"; case
    // does not matter); nothing for another one or while an export runs.
    bool WriteTradeReport(const QString& path, bool filtered);
    // The same, then stores the dialog's choice in "Reports\TRADES".
    bool SaveTradeReportTo(const QString& path, int filterIndex, bool filtered);
    bool WriteTradeReportCsv(const QString& path, bool filtered);
    bool WriteTradeReportSpreadsheet(const QString& path, bool filtered);

    // --- MetaExport (ALL_TRADES windows) ------------------------------------------------
    // The security the window filters on, or null.
    CLSecurity* FindFilterSecurity() const;
    // Writes the workbook when the name is a workbook's (".xlsx" or ".xls")
    // with the slot's ConvertSelection, then stores the dialog's choice in
    // "Metastock\ALL_TRADES".
    bool SaveMetaExportTo(const QString& ticker, const QString& path, int filterIndex);
    bool WriteMetaExport(const QString& ticker, const QString& path, bool selection);
    // One bar at a zero-based sheet row; prices scaled by 10^decimals, the
    // volume too when the volume type is 2 (money); the date cell is the day
    // `today`, the bar's start time as the slot's tables show a trade's time.
    static void WriteMetaExportBar(CExcelWorksheet& sheet, int row, const QString& ticker, TimeValue start, int32_t open,
                                   int32_t high, int32_t low, int32_t close, int64_t volume, int decimals,
                                   int volumeType, const QDate& today, const TableTimeSettings& clock);

    // --- State ------------------------------------------------------------------------------
    bool IsExportBusy() const { return m_nBusy != 0; }
    // The table the window shows ("TRADES").
    QString TableName() const { return m_view.TableName(); }
    uint32_t m_nLastExportTime = 0;  // tick count when the last export ended

    // The columns of the list in display order.
    std::vector<ExportColumn> ExportColumns() const;
    // A column's header text: caption with FieldCaption ("???" without a
    // descriptor), else the field name.
    QString HeaderText(const ExportColumn& column) const;

private:
    // The busy flag for the life of a writer.
    class BusyScope {
    public:
        explicit BusyScope(CTableExport& owner) : m_owner(owner) { ++m_owner.m_nBusy; }
        ~BusyScope() { --m_owner.m_nBusy; }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        CTableExport& m_owner;
    };

    // A failure: a message box for a manual export, for an automatic one a
    // log line and the failed report.
    void Fail(const QString& text, const QString& caption, const QString& reason = QString());
    void Log(const QString& text) const;
    std::unique_ptr<IExportProgress> Progress(int stringId, const QString& subject, int range) const;
    bool WriteDelimited(const QString& path, int options, bool csv);
    // Reports a spreadsheet failure the way the workbook writers do.
    void ReportSpreadsheetFailure();

    IExportView& m_view;
    // Expires with this export, for what pumps messages under it.
    IExportHost& m_host;
    int m_nBusy = 0;
    bool m_bAutomatic = false;
    bool m_bFailed = false;
    // Reused by every export of the window; bytes in the export's encoding.
    CDataArray m_buffer;
};

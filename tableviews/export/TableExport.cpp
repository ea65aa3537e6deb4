/*
 * Writes the shown rows as tab or list-separated text and holds what the other writers share:
 * settings, text encoding, columns, header texts, progress and failure reporting. ExportTable
 * picks a writer by FilterIndex; it is reached from ApplySaveTable for a manual export and from
 * RunAutoExport once the period has passed. The text writers gather encoded lines in the shared
 * m_buffer and pass them in blocks to a file that is committed at the end. Failures go through
 * Fail, where m_bAutomatic, set only while RunAutoExport writes, chooses between a message box and
 * a log line plus m_bFailed.
 */
#include "tableviews/export/TableExport.h"

#include "core/Cp1251.h"
#include "core/Separators.h"
#include "core/TextHelpers.h"
#include "platform/Exceptions.h"
#include "platform/spreadsheet/OleExceptions.h"
#include "resources/strings/StringTable.h"
#include "tablemodel/Columns.h"

#include <QSaveFile>
#include <QStringEncoder>

#include <langinfo.h>

namespace {

constexpr int kSavingText = 2340;

// Thousands separators stay out of every exported number.
class GroupingOff {
public:
    // The previous grouping is kept and put back by the destructor, so it returns on every way out
    // of the scope, an exception included. Nested scopes work too: the inner one saves 0 and
    // restores 0.
    GroupingOff() : m_saved(DigitGrouping()) { SetDigitGrouping(0); }
    ~GroupingOff() { SetDigitGrouping(m_saved); }
    GroupingOff(const GroupingOff&) = delete;
    GroupingOff& operator=(const GroupingOff&) = delete;

private:
    int m_saved;
};

class WaitCursor {
public:
    // Begin and end calls stay paired even when the export between them returns early or throws.
    explicit WaitCursor(IExportHost& host) : m_host(host) { m_host.BeginWaitCursor(); }
    ~WaitCursor() { m_host.EndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    IExportHost& m_host;
};

// A cell of tab text: the characters that end a cell or a line become
// blanks, so every line keeps its columns.
QString TextCell(QString text)
{
    // Each character is replaced one for one, so a CR LF pair inside a cell becomes two blanks.
    for (QChar& c : text)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return text;
}

// A cell of list-separator text: quoted only when it holds the separator,
// a double quote or a line break, its quotes doubled.
QString CsvCell(const QString& text, QChar separator)
{
    if (!text.contains(separator) && !text.contains(u'"') && !text.contains(u'\r') && !text.contains(u'\n'))
        return text;
    // With ";" as separator, the text a;b"c comes out as "a;b""c". Quotes are doubled before the
    // outer pair is added; the other order would double the outer pair as well.
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

// --- Encoding ----------------------------------------------------------------------

ExportTextEncoding::ExportTextEncoding() : ExportTextEncoding(QByteArray(nl_langinfo(CODESET))) {}

ExportTextEncoding::ExportTextEncoding(const QByteArray& codeset)
{
    // The key serves only the comparisons below: upper case without "-" and "_", so "utf-8" and
    // "UTF8" both become "UTF8", and "ANSI_X3.4-1968" becomes "ANSIX3.41968".
    QByteArray key = codeset.toUpper();
    key.replace('-', QByteArray()).replace('_', QByteArray());
    if (key == "CP1251" || key == "WINDOWS1251") {
        m_kind = Kind::Cp1251;
        m_charset = "windows-1251";
        return;
    }
    const bool utf8OrAscii = key.isEmpty() || key == "UTF8" || key == "ANSIX3.41968" || key == "ASCII"
                             || key == "USASCII" || key == "646";
    if (!utf8OrAscii) {
        // The converter is looked up by the name as given, not by the stripped key. Kind::Other is
        // set only together with m_encoder, which Encode relies on when it dereferences the
        // pointer; an invalid or nameless converter falls through to UTF-8.
        auto encoder = std::make_unique<QStringEncoder>(codeset.constData());
        if (encoder->isValid() && encoder->name()) {
            m_kind = Kind::Other;
            m_charset = QByteArray(encoder->name()).toLower();
            m_encoder = std::move(encoder);
            return;
        }
    }
    m_kind = Kind::Utf8;
    m_charset = "utf-8";
}

// Defined here because the header only forward-declares QStringEncoder, and the unique_ptr needs
// the complete type to delete it.
ExportTextEncoding::~ExportTextEncoding() = default;

QByteArray ExportTextEncoding::Encode(const QString& text)
{
    // U+0000 is dropped: the window shows nothing for it, and a reader that
    // takes a line as a C string would end the line there. The workbook
    // drops it too (WorkbookCellText).
    if (text.contains(QChar(u'\0'))) {
        // The copy holds no U+0000 any more, so the call to itself goes one level deep.
        QString kept = text;
        kept.remove(QChar(u'\0'));
        return Encode(kept);
    }
    switch (m_kind) {
    case Kind::Cp1251:
        return WideToCp1251(text);
    case Kind::Other:
        return m_encoder->encode(text);
    case Kind::Utf8:
    default:
        return text.toUtf8();
    }
}

QChar ExportListSeparator()
{
    const QString list = ListSeparator();
    return list.size() == 1 ? list.at(0) : QChar(u';');
}

// --- Settings --------------------------------------------------------------------

QString CTableExport::SettingsSection() const
{
    // Slot, table name and the table's parameters without their trailing padding choose the
    // section, so load and save meet in the same place only while these three are unchanged.
    // Without a table the key is empty.
    const CTableBase* table = m_view.Table();
    const QString key = table ? table->m_strParams.left(TrimmedLength(table->m_strParams)) : QString();
    return AutoExportSection(m_view.SlotIndex(), m_view.TableName(), key);
}

void CTableExport::LoadExportSettings()
{
    const CTableBase* table = m_view.Table();
    const QString key = table ? table->m_strParams.left(TrimmedLength(table->m_strParams)) : QString();
    ::LoadExportSettings(SettingsSection(), DefaultExportFileName(m_view.TableName(), key), *this);
    if (CTableBase* t = m_view.Table()) {
        t->AutoExport = AutoExport;
        t->AutoExportPeriod = AutoExportPeriod;
    }
}

// The leading :: reaches the free function; the plain name would find this member instead.
void CTableExport::SaveExportSettings() const
{
    ::SaveExportSettings(SettingsSection(), *this);
}

bool CTableExport::ApplySaveTable(const ExportSettings& chosen, bool autoExportWasOn)
{
    // The members must be set before the export below: ExportTable reads FilterIndex, and the path
    // comes from PathName.
    Html = chosen.Html;
    AutoExport = chosen.AutoExport;
    AutoExportPeriod = chosen.AutoExportPeriod;
    FilterIndex = chosen.FilterIndex;
    SaveSelection = chosen.SaveSelection;
    SaveChecked = chosen.SaveChecked;
    SaveMarked = chosen.SaveMarked;
    FileExt = chosen.FileExt;
    PathName = chosen.PathName;
    FileName = chosen.FileName;
    if (CTableBase* t = m_view.Table()) {
        t->AutoExport = AutoExport;
        t->AutoExportPeriod = AutoExportPeriod;
    }
    bool written = true;
    if (!autoExportWasOn) {
        WaitCursor wait(m_host);
        written = ExportTable(PathName, OptionsWord());
    }
    // From here on the steps run whether or not the file was written: a failed export still stores
    // the choices and restarts the period.
    InitialDir = InitialDirOf(PathName);
    SaveExportSettings();
    m_nLastExportTime = m_host.TickCount();
    return written;
}

// --- Dispatcher ----------------------------------------------------------------------

bool CTableExport::ExportTable(const QString& path, int options)
{
    // The guard lives until the chosen writer returns. Calling ExportText or ExportCsv directly
    // leaves the grouping as it is.
    GroupingOff grouping;
    switch (FilterIndex) {
    case kFileWorkbook:
        return ExportSpreadsheet(path, options);
    case kFileHtml:
        return ExportHtml(path, options);
    case kFileCsv:
        return ExportCsv(path, options);
    case kFileText:
    default:
        return ExportText(path, options);
    }
}

int CTableExport::GetRowCount(int options) const
{
    return (options & kSaveSelection) ? m_view.SelectedCount() : m_view.ItemCount();
}

int CTableExport::RunAutoExport()
{
    if (!AutoExport)
        return 0;
    // The signed difference keeps working when the tick count wraps.
    const int32_t elapsed = int32_t(m_host.TickCount() - m_nLastExportTime);
    // The period is in seconds, the tick count in milliseconds: with a period of 60, an elapsed
    // 59999 returns and 60000 exports. The product is taken in 64 bits so that a long period can't
    // overflow.
    if (int64_t(elapsed) < int64_t(AutoExportPeriod) * 1000)
        return 0;
    // Read before messages are pumped, so both reports name the same slot.
    const int slot = m_view.SlotIndex();
    // The messages let through below may end the window (a new session
    // closes the slot's windows): nothing more of the export runs then.
    m_host.PostAutoExport(kAutoExportRunning, slot);
    m_host.PumpMessages();
    if (m_host.WindowEnded())
        return kAutoExportEnded;
    bool written = false;
    {
        WaitCursor wait(m_host);
        // While this is set, Fail logs instead of opening a box. It is cleared right after the
        // export so that the next manual one shows its failures again.
        m_bAutomatic = true;
        m_bFailed = false;
        written = ExportTable(PathName, OptionsWord());
        m_bAutomatic = false;
    }
    // Success needs both signals: the writer returned true and nothing called Fail on the way.
    m_host.PostAutoExport(written && !m_bFailed ? kAutoExportDone : kAutoExportFailed, slot);
    m_host.PumpMessages();
    if (m_host.WindowEnded())
        return 1;
    // The period counts from the end of the export.
    m_nLastExportTime = m_host.TickCount();
    return 1;
}

// --- Columns ----------------------------------------------------------------------------------

std::vector<ExportColumn> CTableExport::ExportColumns() const
{
    std::vector<ExportColumn> columns;
    const CTableBase* table = m_view.Table();
    if (!table)
        return columns;
    for (int position : m_view.ColumnsInDisplayOrder()) {
        ExportColumn c;
        c.position = position;
        c.field = table->GetColumnField(position);
        // A column without a descriptor is never the check-mark column, so it stays in the list
        // and is exported with empty cells by WriteDelimited.
        c.checkMark = c.field && c.field->FieldId() == OwnColumn::CHECKED;
        columns.push_back(c);
    }
    return columns;
}

QString CTableExport::HeaderText(const ExportColumn& column) const
{
    // The choice sits among the Html settings, yet the tab text and CSV headers follow it too.
    if (Html.FieldCaption)
        return column.field ? column.field->caption : QStringLiteral("???");
    return column.field ? column.field->fieldName : QString();
}

// --- Failures and files ---------------------------------------------------------------------

void CTableExport::Log(const QString& text) const
{
    if (const CTableBase* table = m_view.Table())
        if (ITableSession* session = table->Session())
            session->Log(text);
}

void CTableExport::Fail(const QString& text, const QString& caption, const QString& reason)
{
    // The reason reaches only the log line; a manual export shows text and caption alone. Line
    // breaks become blanks to keep the entry on one line. Both values go into a single arg call,
    // so a "%2" inside the table name is not substituted again.
    if (m_bAutomatic) {
        m_bFailed = true;
        QString line = QStringLiteral("Auto export of %1 failed: %2").arg(m_view.TableName(), QString(text).replace(u'\n', u' ').trimmed());
        if (!reason.isEmpty())
            line += QStringLiteral(" (") + reason + u')';
        Log(line);
        return;
    }
    m_host.MessageBox(text, caption);
}

std::unique_ptr<IExportProgress> CTableExport::Progress(int stringId, const QString& subject, int range) const
{
    // A null subject adds nothing, while an empty but non-null one still adds the blank.
    QString text = LoadResString(stringId);
    if (!subject.isNull())
        text += u' ' + subject;
    return m_host.CreateProgress(text + QStringLiteral(": "), range);
}

// --- Tab text and CSV -----------------------------------------------------------------------------

bool CTableExport::ExportText(const QString& path, int options)
{
    return WriteDelimited(path, options, false);
}

bool CTableExport::ExportCsv(const QString& path, int options)
{
    return WriteDelimited(path, options, true);
}

bool CTableExport::WriteDelimited(const QString& path, int options, bool csv)
{
    const int count = GetRowCount(options);
    // The extra step is the header line.
    std::unique_ptr<IExportProgress> progress = Progress(kSavingText, m_view.TableName(), count + 1);
    BusyScope busy(*this);
    const QString cannotCreate = QStringLiteral("Cannot create file:\n%1").arg(path);
    CTableBase* table = m_view.Table();

    QSaveFile file(path);
    // QSaveFile normally writes a temporary file and renames it on commit. With the fallback, a
    // folder that allows no temporary file has the target itself opened and written in place.
    file.setDirectWriteFallback(true);
    if (path.isEmpty() || !table || !file.open(QIODevice::WriteOnly)) {
        Fail(cannotCreate, QStringLiteral("Error"), path.isEmpty() ? QStringLiteral("no file name") : file.errorString());
        return false;
    }
    const QChar separator = csv ? ExportListSeparator() : QChar(u'\t');
    auto cell = [&](const QString& text) { return csv ? CsvCell(text, separator) : TextCell(text); };
    // A short write throws, which the handlers below turn into a Fail and a false result. After a
    // normal return the buffer is empty.
    auto flush = [&] {
        if (m_buffer.GetSize() > 0 && file.write(m_buffer.GetData(), m_buffer.GetSize()) != m_buffer.GetSize())
            throw CFileException(file.errorString(), path);
        m_buffer.RemoveAll();
    };
    try {
        // The check-mark column is dropped before the last index is taken. Filtering inside the
        // loops instead would lose the line end whenever that column stood last.
        std::vector<ExportColumn> columns;
        for (const ExportColumn& c : ExportColumns())
            if (!c.checkMark)
                columns.push_back(c);
        // With no columns this wraps to the largest size_t, but the loops over the columns then
        // don't run, so the value is never used and the lines stay empty.
        const size_t last = columns.size() - 1;
        ExportTextEncoding encoding;
        QString line;

        // The buffer is a member reused between exports, so it starts out cleared.
        m_buffer.RemoveAll();
        for (size_t k = 0; k < columns.size(); ++k)
            line += cell(HeaderText(columns[k])) + (k == last ? QStringLiteral("\r\n") : QString(separator));
        m_buffer.Append(encoding.Encode(line));
        if (progress)
            progress->StepIt();
        flush();

        const bool selectedOnly = (options & kSaveSelection) != 0;
        int buffered = 0;
        QString text;
        for (int i = 0; i < m_view.ItemCount(); ++i) {
            if (selectedOnly && !m_view.IsItemSelected(i))
                continue;
            CItem* row = m_view.ItemRow(i);
            if (!row)
                continue;
            line.clear();
            for (size_t k = 0; k < columns.size(); ++k) {
                text.clear();
                // A missing descriptor or a failed read gives an empty cell, dropping anything the
                // call left in text; the separator still follows, so later cells keep their
                // columns.
                if (!columns[k].field || !table->GetCellText(row, columns[k].field, text))
                    text.clear();
                line += cell(text);
                line += k == last ? QStringLiteral("\r\n") : QString(separator);
            }
            m_buffer.Append(encoding.Encode(line));
            if (progress)
                progress->StepIt();
            // For 25000 rows this flushes after 10000 and 20000; the remaining 5000 go out with
            // the flush after the loop.
            if (++buffered == kExportFlushRows) {
                flush();
                buffered = 0;
            }
        }
        flush();
        // The commit puts the finished file in place of the old one. It also reports a write error
        // QSaveFile met earlier, so its result decides whether the export succeeded.
        if (!file.commit())
            throw CFileException(file.errorString(), path);
    } catch (const CException& e) {
        m_buffer.RemoveAll();
        Fail(cannotCreate, QStringLiteral("Error"), e.GetErrorMessage());
        return false;
    } catch (const std::exception& e) {
        m_buffer.RemoveAll();
        Fail(cannotCreate, QStringLiteral("Error"), QString::fromLocal8Bit(e.what()));
        return false;
    } catch (...) {
        m_buffer.RemoveAll();
        Fail(cannotCreate, QStringLiteral("Error"), UnknownExceptionText());
        return false;
    }
    return true;
}

// --- Workbook failures ---------------------------------------------------------------------------------

void CTableExport::ReportSpreadsheetFailure()
{
    // Rethrows the exception being handled to sort it by type, so this may be called only from
    // inside a catch block, as WriteMetaExport does; with no exception in flight, the bare throw
    // ends the program.
    try {
        throw;
    } catch (const COleException& e) {
        // The box says why: the library's reason, or the file's.
        Fail(OleStatusText(e), QStringLiteral("COleException"));
    } catch (const COleDispatchException& e) {
        // The code is shown as eight hex digits, padded with zeros on the left: 1004 reads
        // 000003ec.
        Fail(QStringLiteral("COleDispatchException. SCODE: %1, Description: \"%2\".")
                 .arg(QString::number(uint32_t(e.m_wCode), 16).rightJustified(8, u'0'), e.m_strDescription),
             QStringLiteral("COleDispatchException"));
    } catch (const CException& e) {
        Fail(QStringLiteral("General Exception caught.\n") + e.GetErrorMessage(), QStringLiteral("Catch-All"));
    } catch (...) {
        Fail(QStringLiteral("General Exception caught.\n") + UnknownExceptionText(), QStringLiteral("Catch-All"));
    }
}

/*
 * Turns the update rows of the slots into a list of offers, joins a chosen offer's chunks into a
 * file in the data folder, and prepares the backup, note and script that install it.
 * CheckForUpdates drives the sequence: copies of the offering rows go to the host's dialog, and
 * Install runs only when that dialog reports success. Assemble has to come before Install, because
 * Install looks for the installer in m_written, the list to which Assemble appends. Failures to
 * write are logged and come back as return values; no exception from the file writing leaves
 * Assemble.
 */
#include "connection/update/UpdateCheck.h"

#include "connection/ConnectionLog.h"
#include "core/Cp1251.h"
#include "core/LeadingDecimal.h"
#include "platform/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

// Two state bits, 0x10 and 0x01: a row with either one set counts neither as an offer nor as a
// chunk.
constexpr uint8_t kRemovedOrHidden = 0x11;
constexpr qsizetype kMaxReasonLength = 255;

const QString kInstaller = QStringLiteral("update.exe");
const QString kScript = QStringLiteral("update.cmd");
const QString kNote = QStringLiteral("update.txt");

// The files of the program folder that a backup keeps, besides the program.
const char* const kBackedUpFiles[] = {"vml40api_rus.dll", "vormlink.chm", "Vormlink.tlb"};

QString Reason(const QString& text)
{
    return text.left(kMaxReasonLength);
}

} // namespace

// "1.234 beta" becomes "1234 beta", is cut to "1234" and gives 1234. A text that starts with a
// blank is cut to nothing and gives 0, so it is never newer than a build number of 0 or more.
int ReleaseNumber(const QString& release)
{
    QString digits = release;
    digits.remove(u'.');
    const qsizetype blank = digits.indexOf(u' ');
    if (blank >= 0)
        digits.truncate(blank);
    const LeadingDecimal d = ReadLeadingDecimal(digits, DecimalSign::NotAllowed);
    // Releases are build numbers: one too large for an int cannot be newer
    // than anything sensible, but it must not wrap to a small one either.
    if (d.overflow || d.value > uint64_t(INT32_MAX))
        return INT32_MAX;
    return int(d.value);
}

bool IsUpdateOffer(const CLUpdateInfo& row, int buildNumber)
{
    // The running build itself is no offer, as the release must be strictly greater. The name is
    // compared with case, exactly as Install later searches for it.
    return (row.m_nState & kRemovedOrHidden) == 0 && row.FILENAME == kInstaller
           && ReleaseNumber(row.RELEASE) > buildNumber;
}

QString UpdateScriptText(const QString& programFileName)
{
    // Started as "My.exe", the program gets "copy Vormlink.exe My.exe" and "del Vormlink.exe"
    // after the installer's line. Under its own name those lines must not appear: the file would
    // be copied onto itself and then deleted. Windows ignores case in file names, so the
    // comparison does too. The ping only passes time, so that the killed process can let go of its
    // file.
    const QString program = QStringLiteral("Vormlink.exe");
    if (programFileName.compare(program, Qt::CaseInsensitive) == 0)
        return QStringLiteral("@echo off\r\ntaskkill /f /im %1\r\nping 127.0.0.1\r\n%2\r\n"
                              "if exist changereg.cmd call changereg.cmd\r\n%1\r\n")
            .arg(programFileName, kInstaller);
    return QStringLiteral("@echo off\r\ntaskkill /f /im %1\r\nping 127.0.0.1\r\n%2\r\n"
                          "if exist changereg.cmd call changereg.cmd\r\ncopy %3 %1\r\ndel %3\r\n%1\r\n")
        .arg(programFileName, kInstaller, program);
}

void CopyProgramFiles(const QString& programPath, const QStringList& companions, const QString& folder)
{
    const QFileInfo program(programPath);
    const QDir programFolder = program.absoluteDir();
    QStringList names;
    // An empty path has no file name; the empty name would resolve to the folder itself instead of
    // a file.
    if (!programPath.isEmpty())
        names.append(program.fileName());
    names += companions;
    for (const QString& name : names) {
        const QString source = programFolder.filePath(name);
        const QString target = QDir(folder).filePath(name);
        if (!QFileInfo::exists(source))
            continue;
        // QFile::copy does not overwrite, so an older copy has to go first.
        QFile::remove(target);
        QFile::copy(source, target);
    }
}

QString UpdateNoteText(const QString& versionCaption, const CLUpdateInfo& entry, const QString& channel)
{
    // Name "A", version "4", release "120" and platform "Win64" give "A 4.120 x64"; with another
    // platform the text ends in the blank.
    const QString platform = entry.PLATFORM == QLatin1String("Win64") ? QStringLiteral("x64") : QString();
    const QString newVersion = entry.NAME + u' ' + entry.VERSION + u'.' + entry.RELEASE + u' ' + platform;
    return QStringLiteral("Backed up version: ") + versionCaption + QStringLiteral("\r\nNew version:       ")
           + newVersion + QStringLiteral("\r\nChannel:           ") + channel + QStringLiteral("\r\n");
}

CUpdateCheck::CUpdateCheck(UpdateEnvironment environment, UpdateEntries& written)
    : m_env(std::move(environment)), m_written(written)
{
    // Install calls the clock without testing it, and calling an empty std::function throws.
    if (!m_env.now)
        m_env.now = [] { return QDateTime::currentDateTime(); };
}

int CUpdateCheck::LogSlot() const
{
    return m_env.currentSlot ? m_env.currentSlot() : 0;
}

QString CUpdateCheck::Channel(int slot) const
{
    if (!m_env.updateSlots || !m_env.updateSlots->SlotExists(slot))
        return QString();
    // Slot 3 gives "03: " and then its server; a slot that no longer exists gives an empty channel
    // in the note.
    return QString::asprintf("%02d: ", slot) + m_env.updateSlots->RemoteServer(slot);
}

void CUpdateCheck::CheckForUpdates(IUpdateHost& host)
{
    UpdateEntries offers = CollectOffers();
    if (offers.empty()) {
        host.ShowNoUpdates(m_env.versionCaption);
        return;
    }
    if (!host.RunUpdateDialog(std::move(offers)))
        return;
    // The host hears of the update only once the script is on disk. The backup folder passed along
    // can still be empty, since a failed backup does not stop Install.
    if (Install())
        host.UpdatePrepared(m_scriptPath, m_backupFolder);
}

UpdateEntries CUpdateCheck::CollectOffers() const
{
    UpdateEntries offers;
    if (!m_env.updateSlots)
        return offers;
    for (int slot = 0; slot < m_env.updateSlots->SlotCount(); ++slot) {
        const CObListEx* rows = m_env.updateSlots->UpdateInfoRows(slot);
        if (!rows)
            continue;
        for (qsizetype i = 0; i < rows->GetCount(); ++i) {
            // The cast gives null for a row of another type, which is then skipped.
            const auto* row = dynamic_cast<const CLUpdateInfo*>(rows->GetAt(i));
            if (!row || !IsUpdateOffer(*row, m_env.buildNumber))
                continue;
            // The offers outlive this walk and stay in the dialog while the slot's own rows may
            // change, so they are copies. The slot stamped here tells Assemble whose UPDATE_DATA
            // to read.
            auto copy = std::make_unique<CLUpdateInfo>(*row);
            copy->SlotIndex = slot;
            offers.push_back(std::move(copy));
        }
    }
    return offers;
}

AssemblyResult CUpdateCheck::Assemble(CLUpdateInfo& entry)
{
    const CObListEx* rows = m_env.updateSlots ? m_env.updateSlots->UpdateDataRows(entry.SlotIndex) : nullptr;
    if (!rows || entry.SIZE < 0)
        return AssemblyResult::Incomplete;

    // These point into the slot's rows without owning them. That holds for this call because the
    // rows change only on the user-interface thread, which is busy here.
    std::vector<const CLUpdateData*> chunks;
    for (qsizetype i = 0; i < rows->GetCount(); ++i) {
        const auto* row = dynamic_cast<const CLUpdateData*>(rows->GetAt(i));
        if (row && (row->m_nState & kRemovedOrHidden) == 0 && row->UPDATEID == entry.UPDATEID)
            chunks.push_back(row);
    }
    // The server may send the rows in any order; the block ids give the
    // file's order, and a block id twice leaves the file in doubt.
    std::stable_sort(chunks.begin(), chunks.end(),
                     [](const CLUpdateData* a, const CLUpdateData* b) { return a->BLOCKID < b->BLOCKID; });
    QByteArray file;
    for (size_t i = 0; i < chunks.size(); ++i) {
        if (i > 0 && chunks[i]->BLOCKID == chunks[i - 1]->BLOCKID)
            return AssemblyResult::Incomplete;
        QByteArray bytes;
        // The size is tested before the bytes are added, so the buffer never outgrows the entry's
        // size: with 900 of 1000 bytes gathered, a chunk of 101 ends the assembly.
        if (!chunks[i]->IsIntact(&bytes) || bytes.size() > qsizetype(entry.SIZE) - file.size())
            return AssemblyResult::Incomplete;
        file += bytes;
    }
    // Gaps in the block ids are not looked for; a missing chunk shows here as a shortfall. Chunks
    // of 400, 400 and 200 bytes without the middle one give 600 instead of 1000.
    if (file.size() != entry.SIZE)
        return AssemblyResult::Incomplete;

    const int slot = LogSlot();
    try {
        // The name comes with the row and is joined to the data folder; one that carried a path
        // could put the file elsewhere.
        if (!CLUpdateInfo::IsPlainFileName(entry.FILENAME))
            throw CFileException(QStringLiteral("Not a plain file name"), entry.FILENAME);
        QDir().mkpath(m_env.dataFolder);
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves an earlier file of that name as it was.
        QSaveFile out(QDir(m_env.dataFolder).filePath(entry.FILENAME));
        if (!out.open(QIODevice::WriteOnly))
            throw CFileException(out.errorString(), entry.FILENAME);
        if (out.write(file) != file.size() || !out.commit())
            throw CFileException(out.errorString(), entry.FILENAME);
    } catch (const CException& e) {
        UpdateLog("%d: **Error** Open File Error (%s): %s", slot, entry.FILENAME, Reason(e.GetErrorMessage()));
        return AssemblyResult::WriteFailed;
    } catch (...) {
        UpdateLog("%d: **Error** Open File Error (%s): Unknown Exeption", slot, entry.FILENAME);
        return AssemblyResult::WriteFailed;
    }
    // Emptied first, so that assembling the same entry again does not append the bytes a second
    // time. The copy for the written list is made afterwards and therefore holds them too.
    entry.FileData = CDataArray();
    entry.FileData.Append(file);
    m_written.push_back(std::make_unique<CLUpdateInfo>(entry));
    return AssemblyResult::Written;
}

bool CUpdateCheck::Install()
{
    // Cleared before the first exit, so that a failed run does not show the paths of an earlier
    // one.
    m_scriptPath.clear();
    m_backupFolder.clear();
    const int slot = LogSlot();
    // The match shows that an installer was written; its fields are used only for the note.
    const auto installer = std::find_if(m_written.begin(), m_written.end(),
                                        [](const auto& e) { return e->FILENAME == kInstaller; });
    if (installer == m_written.end()) {
        UpdateLog("%d: **Error** update.exe not found", slot);
        return false;
    }
    const CLUpdateInfo& entry = **installer;
    const QFileInfo program(m_env.programPath);
    const QDir data(m_env.dataFolder);
    QDir().mkpath(m_env.dataFolder);

    // The backup: a failure to make the folders skips the copies and the
    // note, never the script.
    const QDateTime now = m_env.now();
    // 7 March 2025, 09:05 gives "20250307_0905". A second run within the same minute uses the same
    // folder and replaces its files.
    const QString dated = QString::asprintf("%04d%02d%02d_%02d%02d", now.date().year(), now.date().month(),
                                            now.date().day(), now.time().hour(), now.time().minute());
    const QString backup = data.filePath(QStringLiteral("backup"));
    const QString folder = QDir(backup).filePath(dated);
    if (QDir().mkpath(folder)) {
        m_backupFolder = folder;
        QStringList companions;
        for (const char* name : kBackedUpFiles)
            companions.append(QString::fromLatin1(name));
        CopyProgramFiles(m_env.programPath, companions, folder);
        QFile note(QDir(folder).filePath(kNote));
        if (note.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            const QByteArray text =
                WideToCp1251(UpdateNoteText(m_env.versionCaption, entry, Channel(entry.SlotIndex)));
            // QFile buffers what it writes, so a full disk may show only at the flush. A failed
            // note is logged and the installation goes on.
            if (note.write(text) != text.size() || !note.flush())
                UpdateLog("%d: **Error** Could not create %s file: %s", slot, note.fileName(),
                          Reason(note.errorString()));
        }
    }

    QSaveFile script(data.filePath(kScript));
    const QByteArray text = WideToCp1251(UpdateScriptText(program.fileName()));
    if (!script.open(QIODevice::WriteOnly) || script.write(text) != text.size() || !script.commit()) {
        UpdateLog("%d: **Error** Could not create %s file", slot, kScript);
        return false;
    }
    // Set only after the commit, so a path here means a complete script; fileName gives the
    // target's name, not the temporary one.
    m_scriptPath = script.fileName();
    return true;
}

#pragma once
// The update check: which files the slots' UPDATE_INFO tables offer, the
// assembly of a picked file from its UPDATE_DATA chunks, and the
// installation steps that follow (backup of the program files, the note
// "update.txt", the script "update.cmd").
//
// On this platform nothing runs the script: the installer the server offers
// is a program for another system. Everything up to the written script is
// done, and the application tells the user where the files are.
#include "tables/rows/Updates.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class CObListEx;

// What the update check and the update dialog use of the application's slots. The rows are
// walked on the user-interface thread, which is the one that changes them.
class IUpdateSlots {
public:
    virtual ~IUpdateSlots() = default;
    // The size of the slot array.
    virtual int SlotCount() const = 0;
    virtual bool SlotExists(int index) const = 0;
    // The rows of the slot's UPDATE_INFO and UPDATE_DATA replicas in list
    // order; null when the slot has no such replica.
    virtual const CObListEx* UpdateInfoRows(int index) const = 0;
    virtual const CObListEx* UpdateDataRows(int index) const = 0;
    // The slot's RemoteServer setting.
    virtual QString RemoteServer(int index) const = 0;

    // The update-download mode of every slot: their workers poll nothing
    // until a download is requested. Off also clears every slot's request.
    virtual void SetUpdateDownloadMode(bool on) = 0;
    // The slot's worker polls only UPDATE_INFO and UPDATE_DATA from now on,
    // and the main window is asked to open the slot's UPDATE_DATA. False
    // when the slot does not exist.
    virtual bool RequestUpdateData(int index) = 0;
};

// Offered files, or files written: heap copies of update rows.
using UpdateEntries = std::vector<std::unique_ptr<CLUpdateInfo>>;

// What the application does for the check: the no-updates notice, the
// update dialog, and the end of a prepared installation.
class IUpdateHost {
public:
    virtual ~IUpdateHost() = default;
    // The modal "Check for Updates" notice with the version caption.
    virtual void ShowNoUpdates(const QString& versionCaption) = 0;
    // Runs the update dialog over the offers (ownership passes); true when
    // it ended with OK, that is after the picked file went to Assemble.
    virtual bool RunUpdateDialog(UpdateEntries offers) = 0;
    // The script is written: close the slots' windows, mark the update as
    // pending and tell the user where the installer and the backup are.
    virtual void UpdatePrepared(const QString& scriptPath, const QString& backupFolder) = 0;
};

struct UpdateEnvironment {
    const IUpdateSlots* updateSlots = nullptr;
    // The running program file; its folder holds the files that are backed up.
    QString programPath;
    // Where the program's own files go: the installer, "backup", "update.cmd".
    QString dataFolder;
    // Local time, for the backup folder's name.
    std::function<QDateTime()> now;
    // The application's title with version and build.
    QString versionCaption;
    // The application's current slot number, for log lines.
    std::function<int()> currentSlot;
    // Offers must have a newer release than this build.
    int buildNumber = 0;
};

// The build number of a release text: every "." removed, cut before the
// first blank, the leading decimal digits (none gives 0).
int ReleaseNumber(const QString& release);

// A row that offers a newer update installer: not removed or hidden, file
// name exactly "update.exe", release newer than the build.
bool IsUpdateOffer(const CLUpdateInfo& row, int buildNumber);

enum class AssemblyResult {
    Written,     // the file is written and listed
    Incomplete,  // chunks missing, repeated, damaged or of the wrong size: nothing written
    WriteFailed, // the file could not be written (logged)
};

class CUpdateCheck {
public:
    // `written` is the application's list of written update files: it only
    // grows, and outlives the check.
    CUpdateCheck(UpdateEnvironment environment, UpdateEntries& written);

    // The whole check: offers, the dialog, the installation.
    void CheckForUpdates(IUpdateHost& host);

    // Copies of the offering rows of every slot, in slot order and then row
    // order, each stamped with its slot.
    UpdateEntries CollectOffers() const;

    // Builds the entry's file from its slot's UPDATE_DATA rows: the rows of
    // its update id that are neither removed nor hidden, in BLOCKID order,
    // each chunk checked against its check value; the bytes must come to the
    // entry's size. A complete file is written under its file name in the
    // data folder, stored in the entry and a copy appended to the written
    // list.
    AssemblyResult Assemble(CLUpdateInfo& entry);

    // The installation of the written "update.exe": backup folder, note and
    // script. True when "update.cmd" was written.
    bool Install();

    // After Install: the script written and the dated backup folder (empty
    // when the backup could not be made).
    QString ScriptPath() const { return m_scriptPath; }
    QString BackupFolder() const { return m_backupFolder; }

private:
    int LogSlot() const;
    QString Channel(int slot) const;

    UpdateEnvironment m_env;
    UpdateEntries& m_written;
    QString m_scriptPath;
    QString m_backupFolder;
};

// The script that replaces the program with the installer's result and
// starts it again, for the program file's name.
QString UpdateScriptText(const QString& programFileName);
// The backup of the program: the running program file, then the named
// files of its folder, copied into `folder` over older copies; a file that
// is not there is skipped, and a failed copy is not an error.
void CopyProgramFiles(const QString& programPath, const QStringList& companions, const QString& folder);
// The note written into the backup folder.
QString UpdateNoteText(const QString& versionCaption, const CLUpdateInfo& entry, const QString& channel);

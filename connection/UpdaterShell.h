#pragma once
// What the update check, the upgrade download and the feedback form need of
// the application beyond the session's host: the main window as parent, the
// program's identity, the list of written update files, the no-updates
// notice, the request that opens a slot's table, and the modal run of a
// dialog. The shell implements it at start-up; before one is set
// CUpdaterShellDefaults answers from the session's host, the slot array and
// the process. User-interface thread only.
#include "connection/update/UpdateCheck.h"

#include <QDateTime>
#include <QString>

class QDialog;
class QWidget;

class IUpdaterShell {
public:
    virtual ~IUpdaterShell() = default;

    // Parent of the dialogs (null while there is none).
    virtual QWidget* MainWindow() const = 0;
    // The application's title with version and build.
    virtual QString VersionCaption() const = 0;
    // The build the offers must be newer than ("150427").
    virtual QString BuildText() const = 0;
    // The application's current slot number.
    virtual int CurrentSlot() const = 0;
    // The interface language ("ENU", "RUS").
    virtual QString Language() const = 0;
    // The running program file, whose folder the backup copies from.
    virtual QString ProgramPath() const = 0;
    // Where the program's own files are written: installers, "backup", scripts.
    virtual QString DataFolder() const = 0;
    virtual QDateTime Now() const = 0;

    // The files the update dialog wrote during this run; only grows.
    virtual UpdateEntries& WrittenUpdateFiles() = 0;
    // The modal "Check for Updates" notice with the version caption.
    virtual void ShowNoUpdates(const QString& versionCaption) = 0;
    // The installer and its script are in place. Nothing on this system runs
    // them: the user is told where they are and the terminal keeps running.
    virtual void UpdatePrepared(const QString& scriptPath, const QString& backupFolder) = 0;
    // Asks the main window to open the slot's table (WM_SLOT_ACTIVATETABLE).
    virtual void ActivateTable(int slot, int tableCode) = 0;
    // Runs a modal dialog; its result code.
    virtual int RunModal(QDialog& dialog) = 0;
};

// What answers while no shell is set: no main window, the session host's
// title and current slot, the program's own build, English, the process's
// file and data folder, the wall clock, a list of its own, plain message
// boxes, the message to the session host's target and the platform's modal
// loop.
class CUpdaterShellDefaults : public IUpdaterShell {
public:
    QWidget* MainWindow() const override { return nullptr; }
    QString VersionCaption() const override;
    QString BuildText() const override;
    int CurrentSlot() const override;
    QString Language() const override { return QStringLiteral("ENU"); }
    QString ProgramPath() const override;
    QString DataFolder() const override;
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
    UpdateEntries& WrittenUpdateFiles() override { return m_writtenUpdateFiles; }
    void ShowNoUpdates(const QString& versionCaption) override;
    void UpdatePrepared(const QString& scriptPath, const QString& backupFolder) override;
    void ActivateTable(int slot, int tableCode) override;
    int RunModal(QDialog& dialog) override;

    UpdateEntries m_writtenUpdateFiles;
};

// The process's shell: the one set, else the default. Never null.
IUpdaterShell& UpdaterShell();
// Not owned; null restores the default.
void SetUpdaterShell(IUpdaterShell* shell);

// The command "Check for Updates" (37300) and WM_SLOT_CHECKUPDATES: collects
// the slots' offers, lets the user pick and load one in the update dialog and
// prepares its installation.
void CheckForUpdates(IUpdaterShell& shell = UpdaterShell());

// WM_SLOT_CHECKUPDATES (lParam the slot): the check, when that slot exists.
void CheckForUpdatesFromSlot(int slot, IUpdaterShell& shell = UpdaterShell());

// The command "&Feedback..." (34120): the feedback dialog, modal, without a
// parent; the dialog's result.
int RunFeedbackDialog(IUpdaterShell& shell = UpdaterShell());

// The text that tells the user where a prepared update is.
QString UpdatePreparedText(const QString& scriptPath, const QString& backupFolder);

/*
 * Connects the update check and the feedback form to the application through a replaceable shell.
 * A check builds its view of the slots, fills an environment from the shell, and hands both to the
 * check object, which reports back through a small dialog host. That host turns the check's calls
 * into shell notices or a modal update dialog. While no shell is set, a default one answers, and
 * it copes with a missing session host.
 */
#include "connection/UpdaterShell.h"

#include "connection/update/SessionUpdateSlots.h"
#include "connection/update/UpdateInfoDlg.h"
#include "connection/web/FeedbackDlg.h"
#include "controls/MessageBox.h"
#include "core/Version.h"
#include "platform/DataFolder.h"
#include "session/SessionHost.h"
#include "session/SlotArray.h"
#include "session/SlotMessages.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>

namespace {

// Not owned: a shell has to be unset with null before it is destroyed, or later calls reach a dead
// object.
IUpdaterShell* g_shell = nullptr;

IUpdaterShell& DefaultShell()
{
    // One instance for the whole process, so its list of written update files carries over from
    // one check to the next.
    static CUpdaterShellDefaults shell;
    return shell;
}

// The update check's host: the update dialog over the shell's slots.
class CDialogUpdateHost : public IUpdateHost {
public:
    CDialogUpdateHost(IUpdaterShell& shell, IUpdateSlots& updateSlots, CUpdateCheck& check)
        : m_shell(shell), m_slots(updateSlots), m_check(check)
    {
    }

    void ShowNoUpdates(const QString& versionCaption) override { m_shell.ShowNoUpdates(versionCaption); }

    bool RunUpdateDialog(UpdateEntries offers) override
    {
        // The dialog calls back into the check to assemble the chosen entry. The callback holds
        // this host, which outlives the local dialog.
        CUpdateInfoDlg dialog(m_slots, [this](CLUpdateInfo& entry) { return m_check.Assemble(entry); },
                              m_shell.MainWindow());
        // The entries are moved into the dialog, and all of them are added before it is run.
        for (auto& offer : offers)
            dialog.AddEntry(std::move(offer));
        // Any result other than Accepted counts as no update chosen.
        return m_shell.RunModal(dialog) == QDialog::Accepted;
    }

    void UpdatePrepared(const QString& scriptPath, const QString& backupFolder) override
    {
        m_shell.UpdatePrepared(scriptPath, backupFolder);
    }

private:
    // References only; the caller keeps all three objects alive for as long as the host exists.
    IUpdaterShell& m_shell;
    IUpdateSlots& m_slots;
    CUpdateCheck& m_check;
};

} // namespace

QString CUpdaterShellDefaults::VersionCaption() const
{
    const ISessionHost* host = GetSessionHost();
    return host ? host->VersionTitle() : ISessionHost::DefaultVersionTitle();
}

QString CUpdaterShellDefaults::BuildText() const
{
    // The global qualifier is needed because the member function of the same name hides the
    // program's build text here.
    return QString::fromLatin1(::BuildText);
}

int CUpdaterShellDefaults::CurrentSlot() const
{
    const ISessionHost* host = GetSessionHost();
    return host ? host->CurrentSlot() : 0;
}

QString CUpdaterShellDefaults::ProgramPath() const
{
    // Qt can name the program file only once an application object exists; before that the path is
    // empty.
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

QString CUpdaterShellDefaults::DataFolder() const
{
    return AppDataFolder();
}

void CUpdaterShellDefaults::ShowNoUpdates(const QString& versionCaption)
{
    // MainWindow is virtual, so a derived shell that overrides only that function still gets its
    // window as the parent.
    MessageBoxOk(MainWindow(), QStringLiteral("No updates are available at this time.\nYou are using the latest "
                                              "version of the terminal:\n")
                                   + versionCaption);
}

void CUpdaterShellDefaults::UpdatePrepared(const QString& scriptPath, const QString& backupFolder)
{
    MessageBoxOk(MainWindow(), UpdatePreparedText(scriptPath, backupFolder));
}

void CUpdaterShellDefaults::ActivateTable(int slot, int tableCode)
{
    // Without a session host there is no target for the message, and the request is dropped.
    if (ISessionHost* host = GetSessionHost())
        PostSlotMessage(host->MessageTarget(), WM_SLOT_ACTIVATETABLE, slot, tableCode);
}

int CUpdaterShellDefaults::RunModal(QDialog& dialog)
{
    return dialog.exec();
}

IUpdaterShell& UpdaterShell()
{
    return g_shell ? *g_shell : DefaultShell();
}

void SetUpdaterShell(IUpdaterShell* shell)
{
    g_shell = shell;
}

QString UpdatePreparedText(const QString& scriptPath, const QString& backupFolder)
{
    // A script path of "/data/upd/run.sh" gives the folder "/data/upd" and the file name "run.sh".
    // A relative path is resolved against the current directory.
    const QString folder = QDir::toNativeSeparators(QFileInfo(scriptPath).absolutePath());
    // Both values go into one arg call, so a "%2" inside the folder name is not taken for a
    // placeholder.
    QString text = QStringLiteral("The update has been loaded into the folder\n%1\ntogether with its script \"%2\".")
                       .arg(folder, QFileInfo(scriptPath).fileName());
    if (!backupFolder.isEmpty())
        text += QStringLiteral("\nThe current program files are backed up in\n%1").arg(QDir::toNativeSeparators(backupFolder));
    text += QStringLiteral("\nThe installer cannot run on this system; the terminal keeps running.");
    return text;
}

void CheckForUpdates(IUpdaterShell& shell)
{
    // Declared first because the environment points to it and the host refers to it; locals are
    // destroyed in reverse order, so it goes last.
    CSessionUpdateSlots sessionSlots([&shell](int slot, int tableCode) { shell.ActivateTable(slot, tableCode); });
    UpdateEnvironment environment;
    environment.updateSlots = &sessionSlots;
    environment.programPath = shell.ProgramPath();
    environment.dataFolder = shell.DataFolder();
    // The time and the current slot are passed as functions and read when asked for, while the
    // paths and the caption are fixed here.
    environment.now = [&shell] { return shell.Now(); };
    environment.versionCaption = shell.VersionCaption();
    environment.currentSlot = [&shell] { return shell.CurrentSlot(); };
    environment.buildNumber = ReleaseNumber(shell.BuildText());
    CUpdateCheck check(std::move(environment), shell.WrittenUpdateFiles());
    CDialogUpdateHost host(shell, sessionSlots, check);
    check.CheckForUpdates(host);
}

void CheckForUpdatesFromSlot(int slot, IUpdaterShell& shell)
{
    // The slot only decides whether the check runs; its number is not passed on, and the check
    // sees the whole slot array.
    if (GetSlot(slot))
        CheckForUpdates(shell);
}

int RunFeedbackDialog(IUpdaterShell& shell)
{
    CFeedbackDlg dialog;
    return shell.RunModal(dialog);
}

/*
 * Builds the surroundings that the connection tests run in: an application object, slots on a
 * hand-driven clock, a profile in a temporary folder, and hosts that record or forward what they
 * are asked. CConnectionEnv installs all of these as the globals that the tested code looks up,
 * and withdraws them in its destructor. Session messages arrive as events at the test UI host, so
 * a test has to pump events for them to take effect. Dialogs are answered by a replaced runner
 * instead of a user.
 */
#include "controls/LoopGuard.h"
#include "support/ConnectionEnv.h"

#include "connection/ConnStatsDlg.h"
#include "connection/ConnectionDialogs.h"
#include "platform/DataFolder.h"
#include "session/RequestSocket.h"
#include "session/SlotMessageHandler.h"
#include "session/SlotMessages.h"

#include <QApplication>

void EnsureWidgetApplication()
{
    if (QApplication::instance())
        return;
    // A platform already chosen in the environment wins. Qt reads the variable while the
    // application is constructed, so it has to be set before that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "connection_test";
    static char* argv[] = {name, nullptr};
    // Never deleted: later calls find it through instance(), and all tests in the process share
    // it.
    new CGuardedApplication(argc, argv);
}

void ProcessEvents()
{
    testwait::RunPending();
}

bool WaitUntil(const std::function<bool()>& condition, int realTimeoutMs)
{
    return testwait::Until(condition, realTimeoutMs);
}

// --- the session host ----------------------------------------------------------------------

bool CTestUiHost::event(QEvent* e)
{
    SlotMessageEvent* message = SlotMessageEvent::From(this, e);
    if (!message)
        return QObject::event(e);
    // The session's own side, as the main window's relay runs it; the rest
    // (the relay's dialogs and windows) is not what these suites look at.
    HandleSessionMessage(*message);
    return true;
}

bool CTestUiHost::ShowConnectDialog(int slot, ConnectDialogValues& values)
{
    // Counted before the dialog runs, so a cancelled dialog counts too.
    ++m_nConnectDialogs;
    return RunConnectDialog(nullptr, slot, values);
}

bool CTestUiHost::ShowNewPasswordDialog(int slot, bool withKey, QString& oldPassword, QString& newPassword)
{
    ++m_nPasswordDialogs;
    return RunNewPasswordDialog(nullptr, slot, withKey, oldPassword, newPassword);
}

void CTestUiHost::ShowMessageBox(const QString& caption, const QString& text, HostIcon icon)
{
    (void)icon;
    // No box opens. A test finds caption and text joined by a bar, as in "Error|Rejected".
    m_messageBoxes.append(caption + QLatin1Char('|') + text);
}

void CTestUiHost::RedrawAllConnectionRows()
{
    // The manager window is optional; without one the repaint requests are dropped.
    if (m_pManager)
        m_pManager->RedrawAllRows();
}

void CTestUiHost::RedrawConnectionRow(int slot)
{
    if (m_pManager)
        m_pManager->RedrawSlotRow(slot);
}

void CTestUiHost::UpdateConnectionStateColumns(int slot)
{
    if (m_pManager)
        m_pManager->UpdateStateColumns(slot);
}

void CTestUiHost::UpdateConnectionTrafficColumns(int slot)
{
    if (m_pManager)
        m_pManager->UpdateTrafficColumns(slot);
}

// --- the connection host -------------------------------------------------------------------

bool CTestConnectionHost::RunOptionsSheet(int slot, int captionId, int startPage)
{
    // Records the request and answers as if the sheet had been accepted.
    m_optionSheets.push_back({slot, captionId, startPage});
    return true;
}

void CTestConnectionHost::ApplyRefreshTimer(CRequestSocket& slot)
{
    m_timerApplied.push_back(slot.m_nSlot);
    CConnectionHostDefaults::ApplyRefreshTimer(slot);
}

// --- slots and the environment -------------------------------------------------------------

CRequestSocket* CTestSlotArray::GetSlot(int slot) const
{
    // Any number outside the array gives null: with 4 slots, both -1 and 4 do.
    return slot >= 0 && size_t(slot) < m_slots.size() ? m_slots[size_t(slot)].get() : nullptr;
}

CConnectionEnv::CConnectionEnv(int slotCount)
{
    EnsureWidgetApplication();
    m_oldDataDir = qgetenv(kDataDirEnv);
    qputenv(kDataDirEnv, m_dir.path().toLocal8Bit());
    m_profile = std::make_unique<CProfile>(m_dir.filePath(QStringLiteral("profile.ini")));
    SetAppProfile(m_profile.get());
    // All slots share the one test clock, and the array is filled before SetSlotArray publishes
    // it.
    for (int i = 0; i < slotCount; ++i) {
        auto slot = std::make_unique<CRequestSocket>();
        slot->m_nSlot = i;
        slot->SetClock(&m_clock);
        m_slots.m_slots.push_back(std::move(slot));
    }
    SetSlotArray(&m_slots);
    SetSessionHost(&m_ui);
    SetConnectionHost(&m_host);
}

CConnectionEnv::~CConnectionEnv()
{
    // Sessions are closed and their last messages delivered while the hosts and the slot array are
    // still installed. Only then are the globals withdrawn and the slots destroyed, so no handler
    // meets a missing host.
    for (auto& slot : m_slots.m_slots)
        if (slot->Worker())
            slot->CloseSession(0);
    ProcessEvents();
    SetConnectionHost(nullptr);
    SetSessionHost(nullptr);
    SetSlotArray(nullptr);
    m_slots.m_slots.clear();
    SetAppProfile(nullptr);
    if (m_oldDataDir.isEmpty())
        qunsetenv(kDataDirEnv);
    else
        qputenv(kDataDirEnv, m_oldDataDir);
}

CRequestSocket& CConnectionEnv::Slot(int number) const
{
    // Unlike GetSlot, a number out of range throws here.
    return *m_slots.m_slots.at(size_t(number));
}

QString CConnectionEnv::DataPath(const QString& relative) const
{
    return m_dir.filePath(relative);
}

bool CConnectionEnv::DriveUntil(const std::function<bool()>& condition, int64_t stepMs, int realTimeoutMs)
{
    return WaitUntil(
        [&] {
            if (condition())
                return true;
            // Time moves only while something waits on the clock, by one step per poll, after the
            // condition was checked. With a step of 1000, a wait of 2500 is passed on the third
            // advance. The timeout is in real time.
            if (m_clock.TimedWaiters() > 0)
                m_clock.Advance(stepMs);
            return false;
        },
        realTimeoutMs);
}

// --- dialogs -------------------------------------------------------------------------------

CScopedDialogAnswer::CScopedDialogAnswer(std::function<void(QDialog& dialog)> answer)
{
    m_previous = SetDialogRunner([this, answer](QDialog& dialog) {
        ++m_nCount;
        // Set before the answer runs, so an answer that does nothing counts as Cancel. The dialog
        // is only shown, never executed, so no nested loop can block the test.
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        ProcessEvents();
        answer(dialog);
        const int result = dialog.result();
        dialog.hide();
        return result;
    });
}

CScopedDialogAnswer::~CScopedDialogAnswer()
{
    // The runner above captures this object, so it must not outlive it. Nested answers have to end
    // in reverse order for the right one to return.
    SetDialogRunner(std::move(m_previous));
}

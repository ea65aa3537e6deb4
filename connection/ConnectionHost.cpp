#include "connection/ConnectionHost.h"

#include "controls/ControlSettings.h"
#include "core/LogTrace.h"
#include "session/RequestSocket.h"
#include "session/SessionHost.h"
#include "session/SlotArray.h"
#include "session/SocketThread.h"

#include <QApplication>
#include <QDialog>
#include <QDesktopServices>
#include <QUrl>

namespace {
IConnectionHost g_default;
IConnectionHost* g_host = nullptr;
DialogRunner g_dialogRunner;
} // namespace

DialogRunner SetDialogRunner(DialogRunner runner)
{
    DialogRunner previous = std::move(g_dialogRunner);
    g_dialogRunner = std::move(runner);
    return previous;
}

int RunDialog(QDialog& dialog)
{
    if (g_dialogRunner)
        return g_dialogRunner(dialog);
    return dialog.exec();
}

IConnectionHost& ConnectionHost()
{
    return g_host ? *g_host : g_default;
}

void SetConnectionHost(IConnectionHost* host)
{
    g_host = host;
}

int IConnectionHost::MaxSlots() const
{
    const ISlotArray* slotNumbers = GetSlotArray();
    return slotNumbers ? slotNumbers->SlotCount() : 0;
}

int IConnectionHost::CurrentSlot() const
{
    const ISessionHost* host = GetSessionHost();
    return host ? host->CurrentSlot() : 0;
}

void IConnectionHost::SetCurrentSlot(int slot)
{
    if (ISessionHost* host = GetSessionHost())
        host->SetCurrentSlot(slot);
}

void IConnectionHost::RefillSlotCombo()
{
    if (ISessionHost* host = GetSessionHost())
        host->RefillSlotCombo();
}

void IConnectionHost::FillSlotCombo()
{
    RefillSlotCombo();
}

bool IConnectionHost::TerminalLocked() const
{
    return ::TerminalLocked();
}

void IConnectionHost::ShellOpen(const QString& target)
{
    // Only web addresses are handed on: a reply text is no place to start
    // programs or open local files from.
    const QUrl url(target.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        LogTrace(QStringLiteral("ShellOpen: not a web address: %1").arg(target));
        return;
    }
    QDesktopServices::openUrl(url);
}

void IConnectionHost::MessageBeep(int iconType)
{
    (void)iconType;
    QApplication::beep();
}

bool IConnectionHost::RunOptionsSheet(int slot, int captionId, int startPage)
{
    (void)slot;
    (void)captionId;
    (void)startPage;
    return false;
}

void IConnectionHost::ApplyRefreshTimer(CRequestSocket& slot)
{
    // Timer 2 wins over Timer 1; neither is the off-line mode.
    const int interval = slot.m_bSlowRefresh ? slot.m_nPeriod2 : slot.m_bFastRefresh ? slot.m_nPeriod1 : -1;
    if (interval < 0)
        slot.SetRefreshState(0);
    if (CSocketThread* worker = slot.Worker()) {
        worker->m_nPollInterval = interval;
        worker->Event(CSocketThread::kIntervalChanged).Set();
    }
}

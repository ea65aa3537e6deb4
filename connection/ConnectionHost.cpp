/*
 * Holds the process-wide host pointer and dialog runner, and implements the answers given while no
 * host is set. ConnectionHost() reads the pointer on each call, so a newly set host serves the
 * next call, while a reference taken earlier stays with the old one. The default answers forward
 * to the slot array, the session host or the slot, and give 0 or do nothing when the object they
 * need is null.
 */
#include "connection/ConnectionHost.h"

#include "controls/ControlSettings.h"
#include "core/LogTrace.h"
#include "session/RequestSocket.h"
#include "session/SessionHost.h"
#include "session/SlotArray.h"

#include <QApplication>
#include <QDialog>
#include <QDesktopServices>
#include <QUrl>

namespace {
CConnectionHostDefaults g_default;
IConnectionHost* g_host = nullptr;
DialogRunner g_dialogRunner;
} // namespace

DialogRunner SetDialogRunner(DialogRunner runner)
{
    DialogRunner previous = std::move(g_dialogRunner);
    // The move above leaves g_dialogRunner in an unspecified state, so it has to be assigned here
    // in any case.
    g_dialogRunner = std::move(runner);
    return previous;
}

int RunDialog(QDialog& dialog)
{
    // An empty std::function converts to false; calling it would throw std::bad_function_call.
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

int CConnectionHostDefaults::MaxSlots() const
{
    const ISlotArray* slotNumbers = GetSlotArray();
    return slotNumbers ? slotNumbers->SlotCount() : 0;
}

int CConnectionHostDefaults::CurrentSlot() const
{
    const ISessionHost* host = GetSessionHost();
    return host ? host->CurrentSlot() : 0;
}

void CConnectionHostDefaults::SetCurrentSlot(int slot)
{
    if (ISessionHost* host = GetSessionHost())
        host->SetCurrentSlot(slot);
}

void CConnectionHostDefaults::RefillSlotCombo()
{
    if (ISessionHost* host = GetSessionHost())
        host->RefillSlotCombo();
}

bool CConnectionHostDefaults::TerminalLocked() const
{
    // The leading `::` picks the free function; the bare name would call this member again without
    // end.
    return ::TerminalLocked();
}

void CConnectionHostDefaults::ShowHelpTopic(const QString& topic)
{
    // The help window belongs to the shell; without it there is none.
    LogTrace(QStringLiteral("No help window for %1").arg(topic));
}

void CConnectionHostDefaults::ShellOpen(const QString& target)
{
    // Only web addresses are handed on: a reply text is no place to start
    // programs or open local files from.
    const QUrl url(target.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A text without a scheme, such as a bare host name, is refused too, because its scheme is
    // empty.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        LogTrace(QStringLiteral("ShellOpen: not a web address: %1").arg(target));
        return;
    }
    QDesktopServices::openUrl(url);
}

void CConnectionHostDefaults::MessageBeep(int iconType)
{
    (void)iconType;
    QApplication::beep();
}

bool CConnectionHostDefaults::RunOptionsSheet(int slot, int captionId, int startPage)
{
    // The options sheet belongs to the shell.
    (void)slot;
    (void)captionId;
    (void)startPage;
    // The same answer as a cancelled sheet, so callers need no extra case.
    return false;
}

void CConnectionHostDefaults::ApplyRefreshTimer(CRequestSocket& slot)
{
    slot.UpdateTimer();
}

void CConnectionHostDefaults::UpdateWindowTitles(int slot)
{
    if (CRequestSocket* s = GetSlot(slot))
        s->UpdateWindowTitles();
}

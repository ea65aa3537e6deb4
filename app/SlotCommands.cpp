// The slot selector of the Standard toolbar and the commands that connect,
// disconnect and switch the refresh mode of slots.
#include "app/ChildFrames.h"
#include "app/MainFrame.h"
#include "app/VormlinkApp.h"
#include "controls/ComboBoxAuto.h"
#include "controls/CommandIds.h"
#include "core/LogSettings.h"
#include "core/LogTrace.h"
#include "core/ScaledDecimal.h"
#include "session/RequestSocket.h"

#include <QLineEdit>
#include <QTimer>

namespace {

// The table commands a disconnection greys, in their order.
constexpr int kTableCommands[] = {33909, 34099, 33906, 33907, 33911, 33900, 33908, 33934, 33936, 33935, 34304,
                                  33929, 34300, 33916, 33901, 33918, 33917, 33925, 34311, 33902, 33903, 33904,
                                  33905, 34244, 34116, 34117, 33910, 33912, 33913, 33914, 33924, 33915, 33953};

// The connection light of a ready slot whose tables are open and polled.
constexpr int kReadyIcon = 3;

void Trace(const QString& text)
{
    if (MainAllEvents2() || MainTrans())
        LogTrace(text);
}

} // namespace

void CMainFrame::AddSlotCommands()
{
    CCommandTable& c = m_app.Commands();
    c.Add(cmd::Connect, [this] { OnConnect(); }, [this](CmdState& s) {
        // A slot a client connected stays the client's: the command would
        // open nothing there, so it is grey until the connection manager
        // hands the slot back to the trader.
        const CRequestSocket* slot = m_app.CurrentSession();
        s.Enable(slot && slot->GetState() == SS_DISCONNECTED && !slot->m_bAutomationConnect.load()
                 && !m_app.IsConnectionLocked());
    });
    c.Add(cmd::Disconnect, [this] { OnDisconnect(); }, [this](CmdState& s) {
        const CRequestSocket* slot = m_app.CurrentSession();
        s.Enable(slot && slot->GetState() != SS_DISCONNECTED && !m_app.IsConnectionLocked());
    });
    c.Add(cmd::DisconnectAndExit, [this] { OnDisconnectAndExit(); });
    c.Add(cmd::Options, [this] {
        if (m_app.IsLocked())
            return;
        if (const CommandHook hook = FindCommandHook(cmd::Options))
            hook(this, m_app.CurrentSlot());
        m_app.m_pOptionsWindow = nullptr;
    }, [this](CmdState& s) { s.Enable(!m_app.IsLocked() && FindCommandHook(cmd::Options) != nullptr); });
    auto refreshRule = [this](bool fast) {
        return [this, fast](CmdState& s) {
            const CRequestSocket* slot = m_app.CurrentSession();
            s.Enable(slot && slot->m_bClosed.load() == 0);
            s.SetCheck(slot && (fast ? slot->m_bFastRefresh : slot->m_bSlowRefresh));
        };
    };
    c.Add(cmd::Refresh, [this] { ToggleRefreshMode(cmd::Refresh); }, refreshRule(false));
    c.Add(cmd::FastRefresh, [this] { ToggleRefreshMode(cmd::FastRefresh); }, refreshRule(true));
    c.Add(cmd::FastRefresh2, [this] { ToggleRefreshMode(cmd::FastRefresh2); }, refreshRule(true));
}

// --- Selector -------------------------------------------------------------------------------------

QString CMainFrame::SlotLabel(int slot) const
{
    const CRequestSocket* s = m_app.GetSlot(slot);
    if (!s)
        return QString();
    const QString number = FormatUInt02(uint32_t(s->m_nSlot));
    const QString caption = s->m_strCaption.trimmed();
    if (!caption.isEmpty())
        return number + QLatin1Char(' ') + caption;
    if (!s->m_strServer.isEmpty())
        return QStringLiteral("%1 [%2:%3]").arg(number, s->m_strServer).arg(s->m_nRemotePort);
    return number;
}

void CMainFrame::FillSlotCombo()
{
    if (!m_pSlotCombo || m_bFilling)
        return;
    m_bFilling = true;
    const QSignalBlocker quiet(m_pSlotCombo);
    m_pSlotCombo->clear();
    m_pSlotCombo->setCurrentIndex(-1);
    int selected = -1;
    for (int i = 0; i < m_app.SlotCount(); ++i) {
        const QString label = SlotLabel(i);
        // The list keeps itself sorted by label.
        int at = 0;
        while (at < m_pSlotCombo->count() && m_pSlotCombo->itemText(at) <= label)
            ++at;
        m_pSlotCombo->insertItem(at, label, i);
        if (selected >= at)
            ++selected;
        if (i == m_app.CurrentSlot())
            selected = at;
    }
    m_pSlotCombo->setCurrentIndex(selected);
    // A label longer than the box shows its start: the slot's number.
    if (QLineEdit* edit = m_pSlotCombo->lineEdit())
        edit->setCursorPosition(0);
    m_bFilling = false;
}

void CMainFrame::ChooseSlot(int slot)
{
    CRequestSocket* chosen = m_app.GetSlot(slot);
    if (!chosen)
        return;
    RedrawConnectionRow(m_app.CurrentSlot());
    chosen->m_bWindowsShown = 1;
    chosen->Activate();
    m_app.SetCurrentSlot(slot);
    chosen->ShowWindows(true);
    FillSlotCombo();
    RedrawConnectionRow(slot);
    UpdateFrameTitle(ActiveChildFrame());
    if (m_pSlotCombo)
        m_pSlotCombo->setFocus();
}

void CMainFrame::OnSlotChosen()
{
    if (!m_pSlotCombo || m_pSlotCombo->currentIndex() < 0)
        return;
    ChooseSlot(m_pSlotCombo->currentData().toInt());
}

void CMainFrame::OnSlotTyped(const QString& text)
{
    if (!m_pSlotCombo)
        return;
    for (int i = 0; i < m_app.SlotCount(); ++i) {
        if (SlotLabel(i) != text)
            continue;
        QLineEdit* edit = m_pSlotCombo->lineEdit();
        const int cursor = edit->cursorPosition();
        const int start = edit->selectionStart();
        const int length = edit->selectedText().size();
        ChooseSlot(i);
        if (start >= 0)
            edit->setSelection(start, length);
        else
            edit->setCursorPosition(cursor);
        return;
    }
}

// --- Connect and disconnect -----------------------------------------------------------------------------

void CMainFrame::GreyConnectCommands()
{
    SetCommandEnabled(cmd::Connect, false);
    SetCommandEnabled(cmd::Disconnect, false);
}

void CMainFrame::GreyTableCommands()
{
    SetCommandEnabled(cmd::Disconnect, false);
    for (int id : kTableCommands)
        SetCommandEnabled(id, false);
}

void CMainFrame::OnConnect()
{
    GreyConnectCommands();
    CRequestSocket* slot = m_app.CurrentSession();
    if (slot && !slot->m_bAutomationConnect.load() && slot->GetState() == SS_DISCONNECTED)
        slot->OpenSession(0);
}

void CMainFrame::OnDisconnect()
{
    PumpMessages();
    BeginWaitCursor();
    GreyTableCommands();
    CRequestSocket* slot = m_app.CurrentSession();
    if (slot && !slot->m_bClosing.load() && slot->GetState() != SS_DISCONNECTED)
        slot->CloseSession(0);
    UpdateFrameTitle(nullptr);
    EndWaitCursor();
}

void CMainFrame::DisconnectAll()
{
    // A pump below may run another disconnect-all; one walk is enough.
    if (m_bDisconnecting)
        return;
    m_bDisconnecting = true;
    BeginWaitCursor();
    GreyTableCommands();
    for (int i = 0; i < m_app.SlotCount(); ++i) {   // the count is read again after each close
        CRequestSocket* slot = m_app.GetSlot(i);
        if (!slot || slot->m_bClosing.load() || slot->GetState() == SS_DISCONNECTED)
            continue;
        PumpMessages();
        RestoreWaitCursor();
        // The pump may have closed it meanwhile.
        if (!slot->m_bClosing.load() && slot->GetState() != SS_DISCONNECTED)
            slot->CloseSession(0);
    }
    EndWaitCursor();
    m_bDisconnecting = false;
}

void CMainFrame::OnDisconnectAndExit()
{
    DisconnectAll();
    if (m_app.CountDisconnectedSlots() == m_app.MaxSlots()) {
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    // A slot was being closed elsewhere: the frame closes once it is down.
    m_pCloseTimer->start();
}

void CMainFrame::ToggleRefreshMode(int commandId)
{
    CRequestSocket* slot = m_app.CurrentSession();
    if (!slot || slot->m_bClosed.load())
        return;
    int* toggled = nullptr;
    if (commandId == cmd::Refresh) {
        slot->m_bSlowRefresh = !slot->m_bSlowRefresh;
        slot->m_bFastRefresh = 0;
        toggled = &slot->m_bSlowRefresh;
    } else {
        slot->m_bFastRefresh = !slot->m_bFastRefresh;
        slot->m_bSlowRefresh = 0;
        toggled = &slot->m_bFastRefresh;
    }
    // The worker polls by the interval the slot hands it, not by the flags:
    // each change hands it the new one (a period, or none off-line), or the
    // worker would go on polling by the old one under a slot shown off-line.
    if (*toggled) {
        slot->UpdateTimer();
        // A ready slot polls again from now on: its light says so at once,
        // not only after the first pass.
        if (slot->GetState() == SS_READY)
            slot->SetRefreshState(kReadyIcon);
        Trace(commandId == cmd::Refresh ? QStringLiteral("%1: Slow Refresh (Timer 2) mode selected.").arg(slot->m_nSlot)
                                        : QStringLiteral("%1: Fast Refresh (Timer 1) mode selected.").arg(slot->m_nSlot));
    } else {
        slot->UpdateConnectionRow();
        slot->SelectTimer();
        Trace(QStringLiteral("%1: Slot in Off-line mode.").arg(slot->m_nSlot));
    }
    slot->UpdateConnectionCounters();
}

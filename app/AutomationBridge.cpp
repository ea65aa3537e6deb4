/*
 * Lets automation clients drive the terminal's sessions and main window. CAutomationBridge looks
 * up a slot's session and wraps it in a CAutomationSlotAdapter, which forwards calls to that
 * session and adds a few rules of its own. Table activation, the table-ready notice and session
 * closing are posted to the main window's relay, and ending the application is put off to the
 * event loop; the slot titles, the slot selector and the window's visibility are changed directly.
 * Window requests do nothing while there is no main window.
 */
#include "app/AutomationBridge.h"

#include "app/ChildFrames.h"
#include "app/MainFrame.h"
#include "app/VormlinkApp.h"
#include "controls/LoopGuard.h"
#include "session/RequestSocket.h"
#include "session/SlotMessages.h"

#include <QCoreApplication>
#include <QTimer>

int CAutomationSlotAdapter::SlotNumber() const
{
    return m_s.m_nSlot;
}

int CAutomationSlotAdapter::SessionState() const
{
    return m_s.GetState();
}

bool CAutomationSlotAdapter::IsConnected() const
{
    return m_s.IsConnected();
}

CTableList* CAutomationSlotAdapter::GetTableById(int32_t tableCode, const QString& params)
{
    return m_s.GetTableById(tableCode, params);
}

bool CAutomationSlotAdapter::IsTableOpened(const CTableList& replica) const
{
    return m_s.IsTableOpened(int32_t(replica.m_nListId));
}

uint32_t CAutomationSlotAdapter::ReplicaTableId(const CTableList& replica) const
{
    return replica.m_nListId;
}

void CAutomationSlotAdapter::SetOpenRequestOptions(CTableList& replica, const OpenRequestOptions& options)
{
    // Entries of the open-table list change on the worker only; until the
    // session queues these options, a client's table opens with the slot's
    // own filter settings.
    (void)replica;
    (void)options;
}

const CLSecurity* CAutomationSlotAdapter::FindSecurity(const QString& board, const QString& code)
{
    // Just the first four characters of the board take part in the lookup, so a longer board name
    // is cut before the search.
    return m_s.FindSecurity(board.left(4), code, false);
}

const CMicexIface* CAutomationSlotAdapter::BrokerIface() const
{
    // An interface description without tables is reported as null, so callers must test the result
    // before using it.
    return m_s.m_brokerIface.GetTables().GetCount() > 0 ? &m_s.m_brokerIface : nullptr;
}

int64_t CAutomationSlotAdapter::OrdersOffset() const
{
    return m_s.m_nOrdersOffset;
}

bool CAutomationSlotAdapter::PrecisePositions() const
{
    return m_s.m_bPrecisePositions != 0;
}

// Stores the three parts as given, without checking that such a security exists.
void CAutomationSlotAdapter::SetCurrentSecurity(const QString& market, const QString& board, const QString& code)
{
    m_s.m_strMarketID = market;
    m_s.m_strCurrentBoardID = board;
    m_s.m_strCurrentSecCode = code;
}

// Ends at most one window and returns how many were ended, 0 or 1. The params matter for
// "ORDERBOOK" alone, where they name the security; for other tables, or with blank params, the
// first window found is ended.
int CAutomationSlotAdapter::CloseTableWindows(const QString& tableName, const QString& params)
{
    const QString security = tableName == QLatin1String("ORDERBOOK") ? params.trimmed() : QString();
    // What a dialog over the window drops is said to be the client's doing.
    const loopguard::EndedBy client(QStringLiteral("an automation client"));
    // Both keys are trimmed before they are compared, so padding spaces do not hide a match.
    for (CChildFrameBase* frame : FindTableFrames(m_s.m_nSlot, tableName)) {
        if (!security.isEmpty() && frame->SecurityKey().trimmed() != security)
            continue;
        // Ended, not closed: only the trader's own close is recorded for
        // the slot's next start.
        frame->EndWindow();
        // Returning here also means that neither the frame nor the rest of the list is touched
        // after the window has ended.
        return 1;
    }
    return 0;
}

int CAutomationBridge::MaxSlots() const
{
    return int(m_app.MaxSlots());
}

// Returns null for a slot without a session. Otherwise the adapter is made on the first request
// and reused while the slot keeps the same session, so repeated calls give the same pointer. The
// index also selects a place in two arrays of 100, the most slots that ClampMaxSlots allows.
IAutomationSlot* CAutomationBridge::GetSlot(int index)
{
    CRequestSocket* session = m_app.GetSlot(index);
    if (!session)
        return nullptr;
    auto& adapter = m_adapters[size_t(index)];
    // A slot destroyed and made again (the slot count changed) gets a new adapter.
    if (!adapter || m_adapted[size_t(index)] != session) {
        if (adapter)
            m_retired.push_back(std::move(adapter));
        adapter = std::make_unique<CAutomationSlotAdapter>(*session);
        m_adapted[size_t(index)] = session;
    }
    return adapter.get();
}

void CAutomationBridge::PostActivateTable(int32_t tableCode, int slotIndex)
{
    if (CMainFrame* frame = m_app.MainFrame())
        PostSlotMessage(frame->Relay(), WM_SLOT_ACTIVATETABLE, slotIndex, tableCode);
}

// Tries the cheapest way first: if the session can activate the order book by its handle, nothing
// more is needed. Otherwise an existing replica is looked up, one is created if there is none, and
// it is queued with the requested depth.
void CAutomationBridge::ActivateOrderbook(const OrderbookActivation& request, int slotIndex)
{
    CRequestSocket* s = m_app.GetSlot(slotIndex);
    if (!s)
        return;
    constexpr int32_t kOrderbookId = 7;
    if (s->ActivateHandle(kOrderbookId, request.params, request.depth, 1))
        return;
    CTableBase* book = s->FindOrderbookTable(request.params);
    if (!book)
        book = s->CreateOrderbookReplica(CParams(request.params, request.board, request.secCode, request.depth));
    if (book)
        s->QueueOrderbookEntry(*book, request.depth, 1);
}

void CAutomationBridge::PostComTableReady(int slotIndex, uint32_t replicaTableId)
{
    // The id is widened from unsigned, so a value above 2147483647 stays positive in the message.
    if (CMainFrame* frame = m_app.MainFrame())
        PostSlotMessage(frame->Relay(), WM_COMTABLE_READY, slotIndex, int64_t(replicaTableId));
}

void CAutomationBridge::PostCloseSession(int slotIndex)
{
    if (CMainFrame* frame = m_app.MainFrame())
        PostSlotMessage(frame->Relay(), WM_SLOT_CLOSESESSION, slotIndex, 0);
}

void CAutomationBridge::UpdateSlotTitles(int slotIndex)
{
    if (CMainFrame* frame = m_app.MainFrame()) {
        frame->UpdateFrameTitle();
        frame->RedrawConnectionRow(slotIndex);
    }
}

void CAutomationBridge::RefillSlotCombo()
{
    if (CMainFrame* frame = m_app.MainFrame())
        frame->FillSlotCombo();
}

// Both tests are needed, because Qt counts a minimised window as visible.
bool CAutomationBridge::IsAppVisible() const
{
    const CMainFrame* frame = m_app.MainFrame();
    return frame && frame->isVisible() && !frame->isMinimized();
}

void CAutomationBridge::SetAppVisible(bool visible)
{
    CMainFrame* frame = m_app.MainFrame();
    if (!frame)
        return;
    if (visible) {
        // Showing maximises the window whatever its size was before it was hidden.
        frame->showMaximized();
        frame->update();
    } else {
        frame->showMinimized();
        frame->hide();
    }
}

// The zero timer closes the window from the event loop, after the current call has unwound. The
// frame is the timer's context object, so the close is dropped if the frame is destroyed first.
void CAutomationBridge::PostCloseApp()
{
    if (CMainFrame* frame = m_app.MainFrame())
        QTimer::singleShot(0, frame, [frame] { frame->close(); });
}

void CAutomationBridge::PostQuitApp()
{
    // The loop ends directly: quit() would first ask every window to close.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
}

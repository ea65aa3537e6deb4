/*
 * Receives slot messages as Qt events and runs their handlers one after another instead of inside
 * each other. event() picks the slot messages out, Handle() decides whether one runs now or waits,
 * and Dispatch() offers it to HandleSessionMessage first and acts only on what that leaves over.
 * Messages of the whole terminal are served before the slot is looked up; the rest are dropped
 * when their slot is gone. The depth counter and the two queues carry this order and have no lock,
 * so everything here must run on the relay's own thread.
 */
#include "app/Relay.h"

#include "app/AppMessageBox.h"
#include "app/ShellMessages.h"
#include "core/EventList.h"
#include "core/LogSettings.h"
#include "core/LogTrace.h"
#include "core/TextHelpers.h"
#include "resources/strings/StringTable.h"
#include "session/RequestSocket.h"
#include "session/SlotArray.h"
#include "session/SlotMessageHandler.h"
#include "session/SocketThread.h"
#include "tables/rows/Security.h"

#include <QCoreApplication>

CRelay::CRelay(IRelayUi& ui, QObject* parent) : QObject(parent), m_ui(ui)
{
}

void CRelay::Trace(const QString& text)
{
    if (MainAllEvents2() || MainTrans())
        LogTrace(text);
}

bool CRelay::event(QEvent* event)
{
    // Null means an ordinary Qt event, which QObject must still get or its own handling of timers
    // and deferred deletion would stop.
    SlotMessageEvent* message = SlotMessageEvent::From(this, event);
    if (!message)
        return QObject::event(event);
    Handle(*message);
    return true;
}

void CRelay::Handle(SlotMessageEvent& message)
{
    // Such a message overtakes whatever already waits in m_deferred, and the depth is left as it
    // is.
    if (m_nDepth > 0 && AppliesValuesOnly(message.Message())) {
        // Only stores values in the slot: a blocking call of the same worker
        // that the pump runs may already need them.
        Dispatch(message);
        return;
    }
    // Qt deletes a posted event once it is delivered, so a new one is queued that takes over the
    // payload.
    if (m_nDepth > 0) {
        // A handler pumps the queue (a close, a cache load): this message
        // waits until it has returned, so no handler runs inside another.
        m_deferred.push_back(std::make_unique<SlotMessageEvent>(message.Message(), message.Slot(), message.Value(),
                                                                message.TakePayload()));
        return;
    }
    // The depth stays raised until the queue is empty, so a message that arrives during a deferred
    // one joins the back of the same queue. If A pumps in B and C, and B then pumps in D, the
    // order is A, B, C, D.
    ++m_nDepth;
    Dispatch(message);
    while (!m_deferred.empty()) {
        std::unique_ptr<SlotMessageEvent> next = std::move(m_deferred.front());
        m_deferred.pop_front();
        Dispatch(*next);
    }
    // Lowered before the tasks run, so that messages a task lets through are handled at once and
    // not queued behind it.
    --m_nDepth;
    while (m_nDepth == 0 && !m_atRest.empty()) {
        // Taken off the queue before it is called: a message handled inside the task reaches this
        // same loop and would otherwise meet the same entry again. That inner loop may also run
        // the remaining tasks, and the outer one then finds the queue empty.
        const std::function<void()> task = std::move(m_atRest.front());
        m_atRest.pop_front();
        task();
    }
}

void CRelay::WhenAtRest(std::function<void()> task)
{
    // Calling an empty std::function throws, so one is never queued or run.
    if (!task)
        return;
    if (m_nDepth > 0) {
        m_atRest.push_back(std::move(task));
        return;
    }
    task();
}

void CRelay::Dispatch(SlotMessageEvent& m)
{
    // What the protocol needs (blocks, handshakes, counters, the status
    // line and icons) is the session's; the screen's part follows here.
    const int message = m.Message();
    // The wait cursor spans only the session's part and is ended before `handled` is looked at, so
    // both ways out of this function leave it balanced.
    if (message == WM_SLOT_TABLEPREPARE)
        m_ui.BeginWaitCursor();
    const bool handled = HandleSessionMessage(m);
    if (message == WM_SLOT_TABLEPREPARE)
        m_ui.EndWaitCursor();
    if (handled) {
        // Of the messages the session deals with, only these three also refresh the titles.
        if (message == WM_SLOT_TABLEDATA || message == WM_SLOT_TABLESOPENED || message == WM_SLOT_PROGRESS)
            m_ui.UpdateTitles();
        return;
    }

    // The payload is the handler's from here on, whatever it finds: freed
    // when this function returns.
    const std::unique_ptr<CSlotPayload> payload = m.TakePayload();
    const int slot = m.Slot();
    const int value = int(m.Value());

    // Messages of the whole terminal.
    switch (message) {
    case WM_AUTOCONNECT:
        OnAutoConnect();
        return;
    case WM_DISCONNECTALL:
        m_ui.DisconnectAll();
        return;
    case WM_SLOT_FTPPROGRESS:
    // Both messages carry the stage in their value, and one table serves the two.
    case WM_SLOT_AUTOEXPORT:
        OnTransferReport(message, value, slot);
        return;
    case WM_OPEN_METASTOCK_CHART:
        m_ui.OpenHistoryChartForMetaStock();
        return;
    case WM_RESTORE_CHARTS:
        m_ui.RestoreChartWindows();
        return;
    case WM_SLOT_LISTCHANGED:
        m_ui.FillSlotCombo();
        return;
    case WM_METASTOCK_SECURITYADDED:
        // The views only borrow the payload, which is freed when this function returns.
        m_ui.SendToAllViews(message, slot, value, payload.get());
        return;
    // The message's own slot number is not used here; the handler asks the screen for the current
    // slot.
    case WM_CURSLOT_ORDERBOOK:
    case WM_CURSLOT_PLOT:
        OnCurrentSlotSecurity(message, payload.get());
        return;
    default:
        break;
    }

    // Messages of one slot: nothing but freeing the payload when it is gone.
    CRequestSocket* s = GetSlot(slot);
    if (!s)
        return;

    switch (message) {
    case WM_SLOT_LOGINPANE:
        OnLoginPane(*s);
        break;
    case WM_SLOT_ACCESSDENIED:
        OnAccessDenied(*s, value);
        break;
    case WM_SLOT_SECURITYERROR:
        // The cast gives null for a missing payload as well as for one of another type, and the
        // message then does nothing.
        if (const auto* text = dynamic_cast<const CTextPayload*>(payload.get()))
            OnSecurityError(*s, text->m_text);
        break;
    case WM_SLOT_CLOSEWINDOWS:
        m_ui.CloseSlotWindows(slot);
        break;
    case WM_SLOT_OPENSESSION:
        s->OpenSession(value);
        break;
    case WM_SLOT_CLOSESESSION:
        s->CloseSession(value);
        break;
    case WM_SLOT_NEWVERSION:
        m_ui.OfferUpgrade(slot);
        break;
    case WM_SLOT_PINGINFO:
        if (const auto* record = dynamic_cast<const CObjectPayload<CLEventEx>*>(payload.get()); record && record->m_object)
            OnPingInfo(*s, record->m_object->SOURCE);
        break;
    case WM_SLOT_CHECKUPDATES:
        m_ui.CheckForUpdatesFromSlot(slot);
        break;
    case WM_SLOT_RESTORELAYOUT:
        // An automation client asks for the window of a table: the table is
        // wanted again and its window opened, or its windows shown or
        // hidden as the table commands do.
        if (CTableBase* replica = s->FindReplicaByReference(value))
            s->ToggleReplicaWindow(*replica);
        // Set whether or not the table was found, and only after the window work, so a waiting
        // worker is always released and never too early. Handshakes 4 and 5 below follow the same
        // rule.
        s->m_handshake[3].Set();
        break;
    case WM_SLOT_CLOSETABLEWINDOWS:
        if (const CTableBase* replica = s->FindReplicaByReference(value))
            s->CloseTableWindows(replica->m_strTableName, replica->m_strParams);
        s->m_handshake[4].Set();
        break;
    case WM_SLOT_SHOWORDERBOOK:
        if (const auto* text = dynamic_cast<const CTextPayload*>(payload.get()))
            s->ShowOrderbook(text->m_text, -1, 0, 0, 0, 1, -1);
        s->m_handshake[5].Set();
        break;
    case WM_SLOT_NEWMESSAGES:
        s->CheckNewMessages();
        break;
    case WM_SLOT_PASSWORDEXPIRY:
        OnPasswordExpiry(*s, value);
        break;
    case WM_SLOT_OWNORDERS:
        // The session names the replica by its table code (a slot has one
        // ORDERS and one STOPORDERS replica).
        if (CTableBase* replica = s->GetTableById(int32_t(value), QString()))
            replica->RefreshView(false, true);
        break;
    case WM_TABLE_REFRESHVIEW:
        if (CTableBase* replica = s->FindReplicaByReference(value))
            replica->RefreshView(false, true);
        break;
    default:
        break;
    }
}

void CRelay::OnCurrentSlotSecurity(int message, const CSlotPayload* payload)
{
    const auto* request = dynamic_cast<const COrderbookPayload*>(payload);
    CRequestSocket* s = GetSlot(m_ui.CurrentSlot());
    if (!request || !request->m_object || !s)
        return;
    // Board and code are looked up in the current slot's session, so a security that session does
    // not know opens no window.
    CLSecurity* security = s->FindSecurity(request->m_object->m_sBoard, request->m_object->m_sCode, false);
    if (!security)
        return;
    if (message == WM_CURSLOT_PLOT) {
        s->OpenPlotWindow(security, 1, -1);
        return;
    }
    // An order book is opened by its parameter text, a plot by the security itself; with an empty
    // text nothing opens.
    const QString params = s->SecurityVariant(*security);
    if (!params.isEmpty())
        s->ShowOrderbook(params, -1, 0, 0, 0, 1, -1);
}

void CRelay::OnLoginPane(CRequestSocket& s)
{
    // Stays empty when not logged in, which clears the pane and leaves its width alone. Without a
    // broker reference a login of U1 shows as [U1].
    QString text;
    if (s.m_bLoggedIn.load()) {
        text = s.m_strBrokerRef.isEmpty() ? QStringLiteral("[%1]").arg(s.m_strLogin) : TextBeforeSlash(s.m_strBrokerRef);
        m_ui.FitLoginPane(text);
    }
    m_ui.SetStatusText(kPaneLogin, text);
}

void CRelay::OnAccessDenied(CRequestSocket& s, int reason)
{
    QString text;
    QString line;
    const int slot = s.m_nSlot;
    // `text` is for the user and comes from the string table, `line` is for the log. The resource
    // strings of the numbered reasons serve as printf formats, so their conversion must match the
    // one number passed.
    switch (reason) {
    case 119:
        text = QString::asprintf(LoadResString(2365).toUtf8().constData(), s.m_nMaxStdConnections);
        line = QStringLiteral("%1: Access Denied. The maximum number (%2) of concurrent connections has been exceeded.")
                   .arg(slot).arg(s.m_nMaxStdConnections);
        break;
    case 120:
        text = QString::asprintf(LoadResString(2902).toUtf8().constData(), s.m_nMaxInvalidPasswords);
        line = QStringLiteral("%1: Account Temporarily Disabled. The maximum number (%2) of invalid passwords has been exceeded.")
                   .arg(slot).arg(s.m_nMaxInvalidPasswords);
        break;
    case 121:
        text = QString::asprintf(LoadResString(2903).toUtf8().constData(), s.m_nMaxInvalidPasswordsToDisable);
        line = QStringLiteral("%1: Account Disabled. The maximum number (%2) of invalid passwords has been exceeded.")
                   .arg(slot).arg(s.m_nMaxInvalidPasswordsToDisable);
        break;
    default:
        text = LoadResString(2285);
        line = QStringLiteral("%1: Access Denied.").arg(slot);
        break;
    }
    const QString caption = QStringLiteral("%1: %2").arg(s.GetCaption(), LoadResString(2219));
    // The status line gets the short text; the refusal message is added further down, for the box
    // alone.
    s.SetStatusText(text);
    s.SetStatusPane(kPaneLogin, QString());
    s.SetStatusPane(kPaneServerDate, QString());
    s.SetStatusPane(kPaneServerTime, QString());
    s.SetRefreshState(0);
    // The session object is still read after this call, so closing must not destroy it.
    s.CloseSession(0);
    Trace(line);
    // A connection made by automation gets the status line and the log entry but no box.
    if (s.m_bAutomationConnect.load())
        return;
    if (!s.m_strRefusalMessage.trimmed().isEmpty())
        text += QStringLiteral("\r\n\r\n") + s.m_strRefusalMessage;
    m_ui.ShowBox(caption, text, false, HostIcon::Error);
}

void CRelay::OnSecurityError(CRequestSocket& s, const QString& text)
{
    const QString title = LoadResString(2239);
    // Only the title goes to the status line; the error text itself appears in the box, and so not
    // at all for an automation connection.
    s.SetStatusText(title);
    const QString caption = QStringLiteral("%1: %2").arg(s.GetCaption(), title);
    s.SetStatusPane(kPaneLogin, QString());
    s.SetStatusPane(kPaneServerDate, QString());
    s.SetStatusPane(kPaneServerTime, QString());
    s.SetRefreshState(0);
    s.CloseSession(0);
    if (!s.m_bAutomationConnect.load())
        m_ui.ShowBox(caption, text, false, HostIcon::Error);
}

void CRelay::OnPasswordExpiry(CRequestSocket& s, int days)
{
    QString text;
    // -1 and 1 have texts of their own; any other number, 0 included, is put into the format of
    // string 4525.
    if (days == -1)
        text = LoadResString(4526);
    else if (days == 1)
        text = LoadResString(4524);
    else
        text = QString::asprintf(LoadResString(4525).toUtf8().constData(), days);
    const QString caption = QString::asprintf(LoadResString(4528).toUtf8().constData(), s.GetCaption().toUtf8().constData());
    // Only the number goes into the lambda: ShowBox returns at once, and the reference `s` might
    // no longer be valid when the answer comes.
    const int slot = s.m_nSlot;
    m_ui.ShowBox(caption, text, true, HostIcon::Warning, [slot](int answer) {
        // The slot is looked up again: the answer may come much later.
        CRequestSocket* session = GetSlot(slot);
        // A yes counts only if the slot still exists and its session is ready at that moment,
        // whatever its state was when the box opened.
        if (answer != kAnswerYes || !session || session->GetState() != SS_READY)
            return;
        if (!session->m_bSecureConnection && !session->m_bFreePassword)
            return;
        // The change is not made here: setting the event hands it to the worker, if there is one.
        if (CSocketThread* worker = session->Worker())
            worker->Event(CSocketThread::kChangePassword).Set();
    });
}

void CRelay::OnPingInfo(CRequestSocket& s, const QString& name)
{
    // The session has taken the value (ApplyServerInfo, the one writer of
    // these fields); what the screen shows of it follows here.
    if (name == QLatin1String("Description")) {
        m_ui.RedrawDescriptionColumn(s.m_nSlot);
    } else if (name == QLatin1String("WebResources")) {
        // Only starts the fetch: the menu comes back as a message of its
        // own, so a slow or silent server never holds up the window.
        s.LoadWebResources(true);
    } else if (name == QLatin1String("UsdRate")) {
        m_ui.RedrawAllViews();
    }
}

void CRelay::OnAutoConnect()
{
    m_ui.GreyConnectCommands();
    // The loop has no fixed end, because the array and its count are fetched anew on each pass.
    for (int i = 0;; ++i) {
        const ISlotArray* array = GetSlotArray();
        // The count is read again after each opening: a dialog may change it.
        if (!array || i >= array->SlotCount())
            break;
        CRequestSocket* s = array->GetSlot(i);
        // Opens just the disconnected slots that are marked for start-up and have a login, leaving
        // out those automation is connecting.
        if (!s || s->GetState() != SS_DISCONNECTED || !s->m_bConnectAtStart || s->m_strLogin.isEmpty()
            || s->m_bAutomationConnect.load())
            continue;
        s->OpenSession(0);
    }
}

void CRelay::OnTransferReport(int message, int stage, int slot)
{
    // The message pane and icon show the current slot, so reports of other slots are dropped.
    if (slot != m_ui.CurrentSlot())
        return;
    struct Report {
        int message;
        int stage;
        int text;
        int icon;   // -1: unchanged
    };
    // Looked up by message and stage together, as a stage number alone is ambiguous: stage 1 gives
    // icon 1 for WM_SLOT_FTPPROGRESS but icon 2 for WM_SLOT_AUTOEXPORT. WM_SLOT_FTPPROGRESS stage
    // 6 shows string 2233 and keeps the icon. A pair that is not listed, such as
    // WM_SLOT_AUTOEXPORT stage 2, changes nothing.
    static constexpr Report kReports[] = {
        {WM_SLOT_FTPPROGRESS, 0, 2234, 3}, {WM_SLOT_FTPPROGRESS, 1, 2228, 1}, {WM_SLOT_FTPPROGRESS, 2, 2229, 2},
        {WM_SLOT_FTPPROGRESS, 3, 2230, 1}, {WM_SLOT_FTPPROGRESS, 4, 2231, 2}, {WM_SLOT_FTPPROGRESS, 5, 2232, 1},
        {WM_SLOT_FTPPROGRESS, 6, 2233, -1}, {WM_SLOT_AUTOEXPORT, 1, 2235, 2}, {WM_SLOT_AUTOEXPORT, 0, 2234, 3},
        {WM_SLOT_AUTOEXPORT, 3, 2236, 1},
    };
    for (const Report& report : kReports) {
        if (report.message != message || report.stage != stage)
            continue;
        m_ui.SetMessagePaneText(LoadResString(report.text));
        if (report.icon >= 0)
            m_ui.SetTransferIcon(report.icon);
        return;
    }
}

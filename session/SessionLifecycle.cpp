// Opening and closing a slot's session on the user interface thread: the
// settings and connect dialog, the worker's start, and a close that stops
// the worker, saves the gateway bookmarks and resets the session.
#include "session/RequestSocket.h"

#include "core/LogSettings.h"
#include "core/LogTrace.h"
#include "platform/Clock.h"
#include "platform/Profile.h"
#include "resources/strings/StringTable.h"
#include "session/PasswordDigest.h"
#include "session/PreparedOrdersNotice.h"
#include "session/SessionAutomation.h"
#include "session/SessionHost.h"
#include "session/SessionTrace.h"
#include "session/SlotMessages.h"
#include "session/SocketThread.h"

#include <QElapsedTimer>

namespace {

// How long a close waits for the worker: short while the application ends
// to install an update, longer when a silent gateway may hold a receive.
constexpr int kStopLimitUpdateMs = 3000;
constexpr int kStopLimitMs = 30000;
constexpr int kStopLimitNoResponseMs = 60000;

void Trace(int slot, const QString& text)
{
    if (TraceTrans())
        LogSlot(slot, text);
}


// The host when the caller is on its thread; windows and cursors are touched
// only from there.
ISessionHost* UiHost()
{
    ISessionHost* host = GetSessionHost();
    return host && host->IsUiThread() ? host : nullptr;
}

} // namespace

QString BookmarkSection(int64_t serverIdentity)
{
    const auto address = static_cast<uint32_t>(static_cast<uint64_t>(serverIdentity) >> 32);
    const auto port = static_cast<uint32_t>(serverIdentity & 0xFFFFFFFF);
    return QStringLiteral("Messages\\%1-%2").arg(address).arg(port);
}

void CRequestSocket::OpenSession(int openedBy)
{
    m_nOpenedBy = openedBy;
    if (m_bStarting)
        return;
    ISessionHost* host = UiHost();
    if (host)
        host->BeginWaitCursor();
    if (!m_bFastRefresh && !m_bSlowRefresh)
        m_bFastRefresh = 1;
    if (!InitSession()) {
        m_bLoggedIn = 0;
        m_bStarting = 0;
        if (host)
            host->SetConnectionIcon(0);
    }
    ++m_nChangeCount;
    ++m_nOpenCount;
    if (host)
        host->EndWaitCursor();
}

bool CRequestSocket::InitSession()
{
    m_loginValues.clear();
    m_loginValues.reserve(4096);
    LoadSettings();
    if (ISessionAutomation* automation = GetSessionAutomation())
        automation->NotifyClearTables(m_nSlot);

    if (m_nOpenedBy == 0 && m_bAutomationConnect == 0) {
        ISessionHost* host = UiHost();
        if (host && host->HasConnectionManager())
            host->RedrawAllConnectionRows();
        ConnectDialogValues values;
        values.login = m_strLogin;
        values.publicKeyName = m_strPublicKeyName;
        values.server = m_strServer;
        values.port = QString::number(m_nRemotePort);
        values.secureConnection = m_bSecureConnection != 0;
        if (!host || !host->ShowConnectDialog(m_nSlot, values)) {
            SetStatusText(LoadResString(2217));
            SetStatusPane(kPaneLogin, QString());
            SetStatusPane(kPaneServerDate, QString());
            SetStatusPane(kPaneServerTime, QString());
            if (host && host->HasConnectionManager())
                host->RedrawAllConnectionRows();
            Trace(m_nSlot, QStringLiteral("InitSession: Cancelled by user."));
            return false;
        }
        m_strLogin = values.login;
        if (CProfile* profile = AppProfile())
            profile->WriteProfileString(SlotSection("Initialization\\"), QStringLiteral("Login"), m_strLogin);
        m_strPassword = values.password;
        m_bSavePassword = values.savePassword ? 1 : 0;
        m_bSecureConnection = values.secureConnection ? 1 : 0;
        m_strPublicKeyName = values.publicKeyName;
        m_strServer = values.server;
        m_nRemotePort = values.port.trimmed().toInt();
        QByteArray digest;
        if (!HashString(values.password, digest) || digest.size() != 16) {
            SetStatusText(LoadResString(2218));
            SetStatusPane(kPaneLogin, QString());
            SetStatusPane(kPaneServerDate, QString());
            SetStatusPane(kPaneServerTime, QString());
            Trace(m_nSlot, QStringLiteral("InitSession: Internal error."));
            return false;
        }
        m_passwordDigest = digest;
    }

    // Windows still open from a session that ended without being closed
    // (the trader cancelled the new-session notice) show that session's
    // tables. The session starting now makes order books of its own and
    // frees the old ones under them, so they close now, as a disconnection
    // closes them (not as the trader's closing, which the next start would
    // leave closed), and this session restores them from the workspace.
    if (m_bClosed.load())
        if (ISessionHost* host = UiHost()) {
            m_bClosing = 1;
            host->CloseSlotTableWindows(m_nSlot);
            m_bClosing = 0;
        }

    m_bStarting = 1;
    SetStatusText(LoadResString(2208));
    SetState(SS_CONNECTING);
    m_bPasswordChangePending = 0;

    if (Connect() != 0) {
        Trace(m_nSlot, QStringLiteral("InitSession: Connection error."));
        CloseSession(0);
        SetStatusText(LoadResString(2219));
        return false;
    }
    UpdateStatusBar();
    Trace(m_nSlot, QStringLiteral("InitSession: OK."));
    return true;
}

int CRequestSocket::Connect()
{
    m_bLoggedIn = 0;
    SetStatusText(LoadResString(2208));
    if (ISessionHost* host = UiHost())
        host->SetConnectionIcon(1);
    return StartSocketThread() ? 0 : -99;
}

bool CRequestSocket::StartSocketThread()
{
    m_bLoggedIn = 0;
    // One worker per slot: one left from an earlier start (it ended on a
    // refusal, say) is stopped and freed before another begins.
    if (m_pThread)
        StopWorker(kStopLimitUpdateMs);

    auto worker = std::make_unique<CSocketThread>();
    worker->m_pSession = this;
    worker->m_strServer = m_strServer;
    worker->m_nRemotePort = m_nRemotePort;
    worker->m_nBasePort = m_nCurrentPort;
    worker->m_nGiveUpSeconds = 300000;
    worker->m_strLogin = m_strLogin;
    worker->m_strPassword = m_strPassword;
    worker->m_bUseKey = m_bSecureConnection;
    worker->m_strKeyFile = m_strPublicKeyName;
    worker->m_nPollInterval = 1000;
    worker->m_strDescription = QString();
    // Messages of an earlier worker that arrive from now on are its own run's.
    worker->m_client.SetRun(++m_nRun);
    // Written before the worker starts; later changes reach it as published.
    worker->m_client.m_tableSettings = TableSettings();
    {
        std::lock_guard guard(m_tableChangesLock);
        m_tableChanges.clear();
        m_pendingTableSettings.reset();
    }
    if (!worker->Start()) {
        Trace(m_nSlot, QStringLiteral("**Error** Cannot create socket thread."));
        return false;
    }
    std::lock_guard guard(m_transactionLock);
    m_pThread = worker.release();
    return true;
}

void CRequestSocket::StopWorker(int limitMs)
{
    CSocketThread* worker = m_pThread;
    if (!worker)
        return;
    // What the worker posted and is still on its way is dropped when it
    // arrives; nothing it queued for the user interface acts on the session.
    ++m_nRun;
    worker->RequestStop();
    const bool ended = worker->WaitForEnd(Clock(), limitMs);
    // A transaction's caller looks at the worker while it holds the
    // transaction lock: the worker goes only when no caller does.
    std::lock_guard guard(m_transactionLock);
    m_pThread = nullptr;
    if (ended) {
        if (m_nTransactionWaits > 0)
            m_retiredWorkers.emplace_back(worker);
        else
            delete worker;
        return;
    }
    // No thread is killed: it is told to stop, left to end on its own, and
    // keeps what it owns.
    Trace(m_nSlot, QStringLiteral("CloseSession: Socket thread %1 terminated by timeout (%2 ms).")
                       .arg(static_cast<uint32_t>(worker->ThreadId()), 8, 16, QLatin1Char('0'))
                       .arg(limitMs));
    CSocketThread::Abandon(worker);
}

void CRequestSocket::WriteBookmarks()
{
    CProfile* profile = AppProfile();
    if (!profile)
        return;
    const QString section = BookmarkSection(m_nServerIdentity);
    profile->WriteProfileInt(section, QStringLiteral("LastMessageNo"), m_nLastMessageNo);
    profile->WriteProfileInt(section, QStringLiteral("LastSessionID"), m_nSessionID);
    profile->WriteProfileString(section, QStringLiteral("Address"),
                                m_strPeerAddress + QLatin1Char(':') + QString::number(m_nPeerPort));
}

void CRequestSocket::CloseSession(int openedBy)
{
    QElapsedTimer total;
    total.start();
    QElapsedTimer phase;
    phase.start();
    double phases[4] = {0, 0, 0, 0};
    ISessionHost* host = UiHost();

    // Phase one: windows, settings, bookmarks.
    if (host)
        host->BeginWaitCursor();
    m_nOpenedBy = openedBy;
    CloseWindows();
    CloseDialogs();
    m_bClosing = 1;
    const int remembered = m_nState.load();
    if (host) {
        host->ForgetFocusedFrame();
        if (host->AreSlotWindowsHidden(m_nSlot))
            ShowWindows(true);
    }
    if (m_bRestored)
        SaveSettings();
    if (remembered == SS_READY && m_nServerIdentity != 0) {
        WriteBookmarks();
        Trace(m_nSlot, QStringLiteral("CloseSession: Disconnecting from %1:%2...").arg(m_strPeerAddress).arg(m_nPeerPort));
    }
    SetStatusText(LoadResString(2216));
    if (host) {
        host->SetConnectionIcon(1);
        host->RestoreWaitCursor();
    }
    phases[0] = double(phase.nsecsElapsed()) / 1e6;
    phase.restart();

    // Phase two: the slot's table windows.
    if (host)
        host->CloseSlotTableWindows(m_nSlot);
    phases[1] = double(phase.nsecsElapsed()) / 1e6;
    phase.restart();

    // Phase three: the worker.
    if (host)
        host->DetachFieldChooser();
    SetState(SS_TRANSACTING);
    if (m_pThread) {
        Trace(m_nSlot, QStringLiteral("CloseSession: Closing socket thread..."));
        if (host)
            host->RestoreWaitCursor();
        const int limit = host && host->IsClosingForUpdate() ? kStopLimitUpdateMs
                          : m_bNoResponseReconnect.load()    ? kStopLimitNoResponseMs
                                                             : kStopLimitMs;
        StopWorker(limit);
    }
    m_bStarting = 0;
    SetState(SS_DISCONNECTED);
    phases[2] = double(phase.nsecsElapsed()) / 1e6;
    phase.restart();

    // Phase four: reset.
    m_bConnected = 0;
    m_bLoggedIn = 0;
    m_bClosing = 0;
    m_bStarting = 0;
    // Its windows are gone: the next session restores them afresh.
    m_bRestored = 0;
    m_bClosed = 1;
    if (m_nConnection >= 0)
        m_nConnection = -1;
    SetState(SS_DISCONNECTED);
    FireDisconnected(1);
    NotifyPreparedOrdersFreeing(*this);
    m_preparedOrders.clear();
    ClearAllReplicas();
    {
        CReadWriteLockGuard guard(m_openTablesLock, CReadWriteLockGuard::Write);
        m_openTables.clear();
    }
    {
        std::lock_guard guard(m_tableChangesLock);
        m_tableChanges.clear();
    }
    phases[3] = double(phase.nsecsElapsed()) / 1e6;

    QString status;
    if (m_nConnections > 0) {
        status = LoadResString(2210);
        if (remembered != SS_DISCONNECTED)
            Trace(m_nSlot, QStringLiteral("CloseSession: OK."));
    } else if (!m_strLogin.isEmpty() || !m_strServer.isEmpty()) {
        status = LoadResString(2309);
    }
    SetStatusText(status);
    if (host && host->HasConnectionManager())
        host->RedrawConnectionRow(m_nSlot);
    if (host && host->CurrentSlot() == m_nSlot) {
        SetStatusPane(kPaneLogin, QString());
        SetStatusPane(kPaneServerDate, QString());
        SetStatusPane(kPaneServerTime, QString());
        host->SetConnectionIcon(0);
        SetRequestIcon(0);
        SetTransferIcon(0);
    }
    // The quote export ends with the session.
    m_nMetastock = 0;
    ExportQuotesToExcel();
    if (host)
        host->UpdateTableStats(1);
    ++m_nChangeCount;
    if (host)
        host->EndWaitCursor();
    if (TraceLock())
        LogTrace("%d: Session closed in %.1f ms (%.1f, %.1f, %.1f, %.1f)", m_nSlot, double(total.nsecsElapsed()) / 1e6,
                 phases[0], phases[1], phases[2], phases[3]);
}

int CRequestSocket::Activate()
{
    ISessionHost* host = UiHost();
    if (!host)
        return 0;
    host->SetCurrentSlot(m_nSlot);
    host->UpdateFrameTitle();
    RefreshMainLayout();
    SetTransferIcon(0);
    const int result = host->RaiseSlotWindows(m_nSlot);
    host->SetCurrentSlot(m_nSlot);
    UpdateStatusBar();
    host->UpdateTableStats(1);
    return result;
}

void CRequestSocket::ClearLogin()
{
    ISessionHost* host = UiHost();
    if (host)
        host->BeginWaitCursor();
    m_bSavePassword = 0;
    m_strLogin.clear();
    CloseSession(0);
    DeleteEmptyOrderbookKeys();
    m_strCaption.clear();
    m_strServer.clear();
    m_nMarketId = 0;
    m_strServerName.clear();
    m_strVersion.clear();
    m_strProtocol.clear();
    m_strDescription.clear();
    m_strSysPublicKey.clear();
    m_strUnusedKeyText.clear();
    m_strPublicKey.clear();
    m_strPublicKeyName.clear();
    m_sessionKey.fill('\0');
    m_sessionKey.clear();
    m_passwordDigest.fill('\0', 16);
    {
        std::lock_guard guard(m_statusLock);
        m_strStatus.clear();
    }
    ResetTrafficCounters();
    PostMessage(WM_SLOT_LISTCHANGED);
    SaveSettings();
    if (host)
        host->EndWaitCursor();
}

/*
 * Runs one slot's connection on a thread of its own. Start launches Run, which calls Work:
 * connect, log in, load the descriptions, then alternate between polling and handling events until
 * the stop flag is seen. Other threads reach the worker through atomics and numbered events, with
 * the value written before its event is set; answers go back as events or posted messages. A
 * QuietEnd thrown inside Work skips Stop(), the step that sends the close list. To end a worker,
 * call RequestStop and then WaitForEnd; one that misses the limit goes to Abandon and must not be
 * deleted.
 */
#include "session/SocketThread.h"

#include "core/LogTrace.h"
#include "core/EventList.h"
#include "core/SystemInfo.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/ThreadId.h"
#include "session/RequestSocket.h"
#include "session/ServerAddress.h"
#include "session/SessionTrace.h"
#include "session/SlotMessages.h"
#include "session/WireFormat.h"

#include <algorithm>
#include <system_error>

namespace {

// Pause between attempts to connect, log in, load or reopen, and the length of one idle wait after
// the gateway has started a new session.
constexpr int kRetryMs = 500;
constexpr int64_t kKeepAliveMs = 30000;
// Longest single wait of the main loop. A longer or endless (-1) polling wait is cut to this, so
// the keep-alive check still gets its turn.
constexpr int64_t kLongestWaitMs = 30000;
constexpr int64_t kAfterTransactionMs = 200;
// Wait before the next pass when polling was held back or a big update has arrived.
constexpr int64_t kBusyRetryMs = 30;
// Time the worker gives the gateway to take its close list when it stops.
constexpr int kStopExchangeMs = 500;
// TableCode of the keep-alive transaction.
constexpr int kPingTransaction = 200;

// Workers that missed their stop limit. They keep running on their own and
// own their objects; the list is never freed, so nothing they use goes away.
std::mutex g_abandonedLock;
std::vector<CSocketThread*>* g_abandoned = new std::vector<CSocketThread*>();

// Each thread has its own copy. Run sets the worker's, so Current() gives null on a thread that is
// not a worker.
thread_local CSocketThread* t_current = nullptr;

} // namespace

CSocketThread::CSocketThread() = default;

// Destroying a std::thread that is still joinable ends the process, so a worker nobody has joined
// or detached is stopped and joined here. This join has no time limit; call WaitForEnd first where
// blocking matters.
CSocketThread::~CSocketThread()
{
    if (m_thread.joinable()) {
        RequestStop();
        m_thread.join();
    }
}

bool CSocketThread::Start()
{
    // A thread already started and not yet joined makes a second Start fail without touching it.
    if (!m_pSession || m_thread.joinable())
        return false;
    // Set before the thread exists, because the worker uses the clock without a lock.
    m_pClock = &m_pSession->Clock();
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void CSocketThread::RequestStop()
{
    // The flag goes first: a wait woken by the event then finds Stopping() true instead of
    // starting another round.
    m_bStop = 1;
    m_events[kStop].Set();
    // A blocking connect, send or receive ends at once.
    m_client.Socket().Cancel();
}

bool CSocketThread::WaitForEnd(IClock& clock, int64_t limitMs)
{
    // A true result means the object may be deleted. On false the thread is still using it, so the
    // caller must keep it alive.
    CEvent* ended = &m_ended;
    if (clock.Wait(&ended, 1, limitMs) != 0)
        return false;
    if (m_thread.joinable())
        m_thread.join();
    return true;
}

void CSocketThread::Abandon(CSocketThread* worker)
{
    if (!worker)
        return;
    // Set before the stop request, so that by the time Stop() runs it sees the flag and leaves out
    // the closing exchange with the gateway.
    worker->m_bTerminated = 1;
    worker->RequestStop();
    // Once detached, the thread is no longer joinable, and the object passes to the list, which
    // keeps it for the life of the process.
    if (worker->m_thread.joinable())
        worker->m_thread.detach();
    std::lock_guard guard(g_abandonedLock);
    g_abandoned->push_back(worker);
}

// The flag is tested before and after the sleep, because ConnectLoop can set it without signalling
// the stop event.
bool CSocketThread::Pause(int64_t milliseconds)
{
    if (Stopping())
        return false;
    const bool whole = m_pClock->Sleep(milliseconds, &m_events[kStop]);
    return whole && !Stopping();
}

namespace {

void Trace(const CRequestSocket* s, const QString& text)
{
    if (TraceTrans())
        LogSlot(s ? s->m_nSlot : 0, text);
}

// Eight hex digits with leading zeros: 4660 gives 00001234. The unsigned cast keeps negative
// values to eight digits too, so -1 gives ffffffff.
QString Hex8(int value)
{
    return QStringLiteral("%1").arg(static_cast<uint32_t>(value), 8, 16, QLatin1Char('0'));
}

} // namespace

CSocketThread* CSocketThread::Current()
{
    return t_current;
}

// No exception may leave a thread function, or the process ends, so everything Work throws stops
// here. Each handler signals kTransactionFailed, which releases a caller waiting for a transaction
// the worker will no longer carry out.
void CSocketThread::Run()
{
    t_current = this;
    m_nThreadId = CurrentThreadId32();
    CRequestSocket* s = m_pSession;
    try {
        Work();
    } catch (const QuietEnd&) {
        m_events[kTransactionFailed].Set();
    } catch (const CException& e) {
        Trace(s, QStringLiteral("Error occurred: %1").arg(e.GetErrorMessage().left(255)));
        m_events[kTransactionFailed].Set();
    } catch (const std::exception& e) {
        Trace(s, QStringLiteral("Error occurred: %1").arg(QString::fromLocal8Bit(e.what()).left(255)));
        m_events[kTransactionFailed].Set();
    } catch (...) {
        Trace(s, QStringLiteral("Error occurred: %1").arg(UnknownExceptionText()));
        m_events[kTransactionFailed].Set();
    }
    // The socket is closed while this object is certain to exist; after m_ended is set below, no
    // member may be touched.
    m_client.Socket().Close();
    Trace(s, QStringLiteral("Socket thread %1 has been closed").arg(Hex8(m_nThreadId)));
    // The last thing the thread does: once set, the session may delete this.
    m_ended.Set();
}

// Prepares the client, resets the session's counters and goes through the stages in order. The
// clock, stop event and stop flag are handed over before the first connect, so that a stop can
// interrupt that as well.
void CSocketThread::Work()
{
    CRequestSocket* s = m_pSession;
    m_client.SetSession(s);
    m_client.m_nBasePort = m_nBasePort;
    m_client.SetWaitClock(m_pClock, &m_events[kStop]);
    if (m_pClock != &SystemClock())
        m_client.Socket().SetClock(m_pClock);
    m_client.SetFailurePause(s->ClientFailurePause());
    m_client.SetStopFlag(&m_bStop);
    s->m_nBigUpdate = 0;
    s->m_nOpenBlocksInFlight = 0;
    s->m_nRefreshInFlight = 0;
    s->m_nTransactions = 0;
    s->m_nThreadId = m_nThreadId.load();
    Trace(s, QStringLiteral("Socket thread %1 has been created").arg(Hex8(m_nThreadId)));

    int32_t port = m_nRemotePort;
    QString keyFile;
    // The parsed host and port serve the trace texts; Connect is given m_strServer and
    // m_nRemotePort as they were filled in.
    ParseServerAddress(m_strServer, m_strHost, port, keyFile);
    m_nHostPort = port;
    Trace(s, QStringLiteral("Connecting to %1:%2...").arg(m_strHost).arg(m_nHostPort));

    ConnectLoop();
    LoginLoop();
    // Both loops above also return when stopped, and ConnectLoop sets the flag itself when it
    // gives up. Without this test the loading steps would follow a login that never happened.
    if (Stopping()) {
        Trace(s, QStringLiteral("Connect command cancelled"));
        throw QuietEnd();
    }
    Trace(s, QStringLiteral("Login to %1:%2 is succeeded (Base Session ID: %3, Session ID: %4, Terminal ID: %5, "
                            "Protocol: %6)")
                 .arg(m_strHost)
                 .arg(m_nHostPort)
                 .arg(m_client.m_login.m_nBaseSessionID)
                 .arg(m_client.m_login.m_nSessionID)
                 .arg(m_client.m_login.m_nTerminalID)
                 .arg(m_client.m_login.m_strProtocol));

    LoadingStep(&CGatewayClient::MteConnect);
    LoadingStep(&CGatewayClient::LoadMteStructure);
    LoadingStep(&CGatewayClient::LoadClientStructure);

    // Looks in the description the loading steps have just fetched, so it cannot move above them.
    m_bHasPing = s->m_brokerIface.FindTransactionById(kPingTransaction) != nullptr;
    m_client.InitAllTables();
    Trace(s, QStringLiteral("All tables have been initialized"));

    m_bFirstPass = true;
    // The gateway's refresh delay is a lower bound for the polling interval: an interval of 0 with
    // a delay of 1000 gives a first wait of 1000 ms.
    m_nCurrentWait = std::max<int64_t>(m_nPollInterval.load(), m_client.m_login.m_nRefreshDelay);
    m_nLastKeepAlive = m_pClock->NowMs();
    m_bNewSession = false;
    MainLoop();
}

// Tries until connected, stopped or out of time. A success reports the peer address to the slot;
// giving up sets the stop flag, which Work then treats like a cancelled connect.
void CSocketThread::ConnectLoop()
{
    CRequestSocket* s = m_pSession;
    const uint64_t start = m_pClock->NowMs();
    while (!Stopping()) {
        m_client.m_bUseKey = m_bUseKey;
        m_client.m_sKeyFile = m_strKeyFile;
        s->PostMessage(WM_SLOT_CONNECTING);
        if (m_client.Connect(m_strServer, m_nRemotePort, m_strLogin, m_strPassword, m_nGiveUpSeconds, m_nPassThrough,
                             m_strDescription) == 0) {
            Trace(s, QStringLiteral("Connection to %1:%2 is established").arg(m_strHost).arg(m_nHostPort));
            QString address;
            int peerPort = 0;
            m_client.GetPeerAddress(address, peerPort);
            s->PostMessage(WM_SLOT_PEERADDRESS, 0, std::make_unique<CPeerPayload>(m_client.Run(), address, peerPort));
            return;
        }
        // Tested after a failed attempt, so one long attempt can overrun the limit. With 10
        // seconds set, the first failure more than 10000 ms after the start is the last; 0 or less
        // retries without end.
        if (m_nGiveUpSeconds > 0 &&
            m_pClock->NowMs() - start > static_cast<uint64_t>(m_nGiveUpSeconds) * 1000) {
            Trace(s, QStringLiteral("**Error** Connecting to %1:%2 failed").arg(m_strHost).arg(m_nHostPort));
            m_bStop = 1;
            return;
        }
        Pause(kRetryMs);
    }
}

void CSocketThread::ReopenUntilConnected()
{
    while (!Stopping() && m_client.OpenSocket() != 0)
        Pause(kRetryMs);
}

// A result of 0 goes on, -99 reopens the socket and tries again, and -706 holds the thread until
// the slot is stopped. Other results end the thread quietly.
void CSocketThread::LoginLoop()
{
    CRequestSocket* s = m_pSession;
    while (!Stopping()) {
        const int result = m_client.Login();
        if (result == 0)
            return;
        if (result == -706) {
            // Nothing more to do until the slot is closed.
            CEvent* stop = &m_events[kStop];
            // An endless wait is enough here, because a stop request signals this event; the loop
            // guards against waking without the flag.
            while (!Stopping())
                m_pClock->Wait(&stop, 1, -1);
            Trace(s, QStringLiteral("<<New version of terminal is available now>>"));
            throw QuietEnd();
        }
        if (result != -99)
            throw QuietEnd();   // the login has told the user why
        Pause(kRetryMs);
        ReopenUntilConnected();
    }
}

// Repeats one loading call until it succeeds. These steps return nonzero for success, the opposite
// of Login and OpenSocket, where 0 is success.
void CSocketThread::LoadingStep(int (CGatewayClient::*step)())
{
    for (;;) {
        // Throws rather than returns, so that Work cannot go on to the next step with this one
        // undone.
        if (Stopping())
            throw QuietEnd();
        if ((m_client.*step)())
            return;
        Pause(kRetryMs);
        ReopenUntilConnected();
    }
}

// Each round waits for an event or for the polling wait to run out. An event is handled and the
// loop starts over; a timeout leads to the keep-alive and the polling pass. m_nCurrentWait carries
// the length of the next wait from one round to the next.
void CSocketThread::MainLoop()
{
    CRequestSocket* s = m_pSession;
    // The events the loop waits for, in their priority.
    static constexpr int kWaitOrder[] = {kTransaction, kChangePassword, kIntervalChanged, kPause,
                                         kResume,      kPollNow,        kStop,            kOrderbooksRequested};
    // After them, the session's notice that a refresh reply with a big
    // update has been applied: the next pass comes sooner.
    constexpr int kBigUpdateNotice = int(std::size(kWaitOrder));
    // Wait reports a position in this array, not an EventId: position 1 is kChangePassword, whose
    // id is 3. The big update notice takes the position after the last entry of kWaitOrder.
    CEvent* waits[std::size(kWaitOrder) + 1];
    for (size_t i = 0; i < std::size(kWaitOrder); ++i)
        waits[i] = &m_events[kWaitOrder[i]];
    waits[kBigUpdateNotice] = &s->m_bigUpdateNotice;

    for (;;) {
        if (Stopping()) {
            Stop();
            return;
        }
        if (m_bNewSession) {
            // The gateway started a new session: the worker only waits to be
            // stopped, and a transaction handed to it fails at once.
            CEvent* idle[2] = {&m_events[kStop], &m_events[kTransaction]};
            if (m_pClock->Wait(idle, 2, kRetryMs) == 1) {
                // The request is cleared from the slot and the count lowered before the failure is
                // signalled, so the caller finds both settled.
                m_pRequest.exchange(nullptr);
                --s->m_nTransactions;
                m_events[kTransactionFailed].Set();
            }
            continue;
        }
        // The cut applies to this wait alone; m_nCurrentWait keeps its value, and the keep-alive
        // code below still sees -1 or a long interval.
        const int64_t timeout = (m_nCurrentWait < 0 || m_nCurrentWait > kLongestWaitMs) ? kLongestWaitMs : m_nCurrentWait;
        const uint64_t waitStart = m_pClock->NowMs();
        const int index = m_pClock->Wait(waits, int(std::size(waits)), timeout);
        const uint64_t passStart = m_pClock->NowMs();
        if (index == kBigUpdateNotice) {
            // A positive count shortens the next wait to 30 ms. At zero the notice has already
            // been dealt with, and the old wait resumes where it was: 400 ms into a wait of 1000
            // leaves 600. An endless wait stays -1.
            if (s->m_nBigUpdate.load() > 0) {
                s->m_nBigUpdate = 0;
                m_nCurrentWait = kBusyRetryMs;
            } else if (m_nCurrentWait >= 0) {
                // The rest of the wait that was under way.
                m_nCurrentWait = std::max<int64_t>(0, timeout - static_cast<int64_t>(passStart - waitStart));
            }
            continue;
        }
        if (index != kWaitTimeout) {
            switch (kWaitOrder[index]) {
            case kTransaction: {
                // Taken out of the slot: a caller that gives up can tell
                // whether the worker has its request.
                CRequest* request = m_pRequest.exchange(nullptr);
                CReply* reply = m_pReply.load();
                // A request the caller has already taken back leaves null here and counts as
                // failed, without anything being sent.
                const int result = request && reply ? m_client.Execute(*request, *reply) : -1;
                --s->m_nTransactions;
                m_events[result == 0 ? kTransactionDone : kTransactionFailed].Set();
                if (request)
                    m_nCurrentWait = kAfterTransactionMs;
                break;
            }
            case kChangePassword:
                m_client.OnChangePassword();
                break;
            case kIntervalChanged:
                // A changed interval takes effect with the next wait, not after the old one has
                // run out.
                m_nCurrentWait = m_nPollInterval.load();
                break;
            case kPause:
                m_bPause = 1;
                break;
            case kResume:
                m_bPause = 0;
                break;
            case kPollNow:
                // A zero wait times out at once unless another event is set, and so leads straight
                // to the polling pass.
                m_nCurrentWait = 0;
                break;
            case kStop:
                m_bStop = 1;
                break;
            case kOrderbooksRequested:
                m_client.OpenPendingOrderbooks();
                m_events[kOrderbooksOpened].Set();
                break;
            default:
                break;
            }
            continue;
        }

        // Keep-alive, only to a ready gateway that describes it.
        if (m_bHasPing && s->GetState() == SS_READY) {
            const int64_t elapsed = static_cast<int64_t>(m_pClock->NowMs() - m_nLastKeepAlive);
            // A ping is due when 30 s have passed since the last one, or when the polling wait is
            // endless or longer than 30 s.
            const bool regular = m_nCurrentWait != -1 && m_nCurrentWait <= kLongestWaitMs;
            if (!(regular && elapsed <= kKeepAliveMs)) {
                KeepAlive();
                m_nLastKeepAlive = m_pClock->NowMs();
                // With an endless wait the ping replaces the pass. Otherwise polling goes on only
                // when the ping was due by time; a ping sent merely because the wait is long
                // leaves the loop here.
                if (!(m_nCurrentWait != -1 && elapsed > kKeepAliveMs))
                    continue;
            }
        }

        // Polling pass.
        if (m_bPause || s->m_nRefreshInFlight.load() > 0 || (s->m_bDownloadMode && !s->m_bDownloadRequested)) {
            // Paused, a refresh still in flight, or download mode with nothing requested: look
            // again shortly without sending anything.
            m_nCurrentWait = kBusyRetryMs;
            continue;
        }
        // While the slot is reconnecting no refresh is sent, and this value stands, so the pass
        // goes straight to Reconnect() for another attempt.
        int result = -99;
        if (s->GetState() != SS_CONNECTING) {
            s->FireRequested();
            result = m_client.RefreshAllTables(m_bFirstPass ? 1 : 0);
            s->FireReplied();
        }
        if (Stopping())
            continue;
        // Differing ids mean the gateway has started a new session since the login. The worker
        // then stays in the idle branch at the top of the loop.
        if (m_client.m_nLoginSessionID != m_client.m_nSessionID) {
            Trace(s, QStringLiteral(">>>> Starting a new session..."));
            m_bNewSession = true;
            s->PostMessage(WM_SLOT_NEWSESSION, m_client.m_nSessionID);
        } else if (result == 0 && m_bFirstPass) {
            Trace(s, QStringLiteral("All tables have been opened"));
            s->SetState(SS_READY);
            s->FireSynchronized();
            s->PostMessage(WM_SLOT_TABLESOPENED);
            // The main frame restores the slot's windows, then signals.
            CEvent* handshake[2] = {&s->m_handshake[0], &m_events[kStop]};
            // Waits without a limit, but a stop ends it too. m_bFirstPass is still true at this
            // point and is cleared only after the handshake.
            if (m_pClock->Wait(handshake, 2, -1) != 0)
                continue;
            s->m_bConnected = 1;
            m_bFirstPass = false;
        } else if (result == -99) {
            Reconnect();
        }

        const int interval = m_nPollInterval.load();
        if (interval == -1) {
            m_nCurrentWait = -1;
        } else {
            const int64_t base = std::max<int64_t>(interval, m_client.m_login.m_nRefreshDelay);
            const int64_t spent = static_cast<int64_t>(m_pClock->NowMs() - passStart);
            // The time the pass took is taken off the wait, but at least a quarter of the base
            // remains: with a base of 1000, a pass of 300 ms leaves 700, and one of 900 leaves
            // 250, not 100.
            m_nCurrentWait = std::max(base - spent, base / 4);
        }
        // fetch_sub returns the count before the subtraction, so a value of 1 or more means a big
        // update was noted. The count is then zeroed, and several updates cause one early pass.
        if (s->m_nBigUpdate.fetch_sub(1) >= 1)
            m_nCurrentWait = kBusyRetryMs;
        s->m_nBigUpdate = 0;
    }
}

// Sends a PING transaction with the memory text and passes on what the reply's headers bring.
// Texts are posted when they differ from the last ones told; the rate is posted whenever its
// header is present.
void CSocketThread::KeepAlive()
{
    CRequestSocket* s = m_pSession;
    CRequest request(m_client.m_login);
    request.m_nCode = Wire::kTransaction;
    request.m_sName = QStringLiteral("PING");
    request.AddHeader(QStringLiteral("RAM"), GetMemoryText());
    CReply reply;
    if (m_client.Execute(request, reply) != 0)
        return;   // a failed keep-alive changes nothing
    auto post = [s](const QString& key, const QString& value) {
        auto record = std::make_unique<CLEventEx>();
        record->m_nSlot = s->m_nSlot;
        record->SOURCE = key;
        record->EVENT = value;
        s->PostMessage(WM_SLOT_PINGINFO, s->m_nSlot, std::make_unique<CObjectPayload<CLEventEx>>(std::move(record)));
    };
    // Stands for a header that is absent. An empty value is therefore a real change and is posted,
    // clearing the earlier text.
    const QString noValue = QStringLiteral("#");
    // Compared with what this worker last told the slot: the slot's own
    // texts are the user interface thread's.
    LoginValues& told = m_client.m_login;
    const std::pair<const char*, QString*> keys[] = {
        {"Description", &told.m_strDescription},   {"HomePage", &told.m_strHomePage},
        {"Feedback", &told.m_strFeedback},         {"WebResources", &told.m_strWebResources},
        {"CategorizationUrl", &told.m_strCategorizationUrl},
    };
    for (const auto& [key, current] : keys) {
        const QString value = reply.GetHeaderOr(QString::fromLatin1(key), noValue);
        if (value != noValue && value != *current) {
            *current = value;
            post(QString::fromLatin1(key), value);
        }
    }
    const QString usdRate = QStringLiteral("UsdRate");
    if (reply.m_headers.contains(usdRate))
        post(usdRate, reply.GetHeader(usdRate));
}

// Makes one attempt per polling pass. If the socket does not open or the client's reconnect fails,
// the state stays SS_CONNECTING, and the next pass comes straight back here. The trace line is
// written on the first attempt alone, since the later ones find that state already set.
void CSocketThread::Reconnect()
{
    CRequestSocket* s = m_pSession;
    if (s->GetState() != SS_CONNECTING)
        Trace(s, QStringLiteral("Reconnecting to %1:%2...").arg(m_strHost).arg(m_nHostPort));
    s->SetState(SS_CONNECTING);
    s->PostMessage(WM_SLOT_RECONNECTING);
    if (m_client.OpenSocket() != 0)
        return;
    const int result = m_client.Reconnect();
    if (result == 0) {
        s->SetState(SS_READY);
        Trace(s, QStringLiteral("Connection to %1:%2 is re-established (Session ID: %3, Terminal ID: %4)")
                     .arg(m_strHost)
                     .arg(m_nHostPort)
                     .arg(m_client.m_nSessionID)
                     .arg(m_client.m_nTerminalID));
    } else if (result == Wire::kNewGatewaySession) {
        Trace(s, QStringLiteral(">>>> Starting a new session..."));
        m_bNewSession = true;
        s->PostMessage(WM_SLOT_NEWSESSION, m_client.m_nSessionID);
    }
}

// The orderly end of the main loop. An abandoned worker skips the exchange with the gateway and
// goes on to the state change.
void CSocketThread::Stop()
{
    CRequestSocket* s = m_pSession;
    if (!m_bTerminated) {
        // The stop cancelled the socket; the close list still goes out, but
        // with a short limit and no pause after a failure.
        m_client.Socket().ResetCancel();
        m_client.Socket().SetStopDeadline(kStopExchangeMs);
        m_client.SetFailurePause(0);
        // The tables are closed at the gateway before their local side is released.
        m_client.CloseAllTables();
        Trace(s, QStringLiteral("All tables have been closed"));
        m_client.ReleaseAllTables();
        Trace(s, QStringLiteral("All tables have been released"));
    }
    s->SetState(SS_DISCONNECTED);
    s->UpdateStatusBar();
}

/*
 * Starts a local gateway, records the requests it receives and drives the slots of m_env against
 * it in simulated time. The gateway's sink appends to m_requests under m_lock; the refresh
 * requests counted there tell Rounds and Settle how far the polling has come and when it is at
 * rest. Differences then compares a replica with the gateway's rows, which is meaningful once
 * things have settled. Transact hands a request to a slot's worker through events, so the slot
 * needs an open session first.
 */
#include "support/PollingHarness.h"

#include "core/iface/MicexIface.h"
#include "session/Request.h"
#include "session/SocketThread.h"
#include "session/WireFormat.h"
#include "tables/TableList.h"

#include <map>

CPollingRig::CPollingRig(gateway::Scenario scenario)
    : m_gateway(std::move(scenario))
{
    // Set before Start, so that no early request goes unrecorded. The lock is needed because the
    // gateway's connection threads record while the test reads.
    m_gateway.SetRequestSink([this](const gateway::Request& request) {
        std::lock_guard guard(m_lock);
        m_requests.push_back(request);
    });
    m_gateway.Start(0);
    m_env.m_host.m_connect.login = QStringLiteral("demo");
    m_env.m_host.m_connect.password = QStringLiteral("demo");
    m_env.m_host.m_connect.server = QStringLiteral("127.0.0.1:%1").arg(m_gateway.Port());
    m_env.m_host.m_connect.port = QStringLiteral("7800");
}

CPollingRig::~CPollingRig()
{
    // The sessions end before the gateway they talk to.
    for (auto& session : m_env.m_sessions)
        if (session)
            session->CloseSession(0);
    PumpEvents();
    // The relay joins its threads here, while the gateway they are connected to still runs.
    m_proxy.reset();
    m_gateway.SetRequestSink(nullptr);
    // Its connection threads end before the requests they recorded go.
    m_gateway.Stop();
}

gateway::Scenario CPollingRig::Deterministic()
{
    gateway::Scenario scenario;
    scenario.stepsPerRefresh = 3;
    return scenario;
}

CLossyProxy& CPollingRig::RouteThroughProxy()
{
    // A later call returns the same relay, so the loss count that Settle subtracts carries on.
    if (!m_proxy) {
        m_proxy = std::make_unique<CLossyProxy>(m_gateway.Port());
        m_env.m_host.m_connect.server = QStringLiteral("127.0.0.1:%1").arg(m_proxy->Port());
    }
    return *m_proxy;
}

bool CPollingRig::Ready(CRequestSocket& s)
{
    return m_env.DriveUntil([&] {
        return s.GetState() == SS_READY && s.m_bConnected.load() == 1 && m_env.Quiet();
    });
}

bool CPollingRig::OpenReady(int slot)
{
    CRequestSocket& s = m_env.Slot(slot);
    s.OpenSession(0);
    return Ready(s);
}

bool CPollingRig::Rounds(int rounds)
{
    // The goal is a total over the slots, with both kinds of refresh counted: 10 requests so far,
    // two open slots and rounds = 3 give 10 + 3 * 2 = 16.
    const size_t target = RequestsOf(Wire::kRefreshTables3).size() + RequestsOf(Wire::kChainedRefresh).size();
    int open = 0;
    for (const auto& session : m_env.m_sessions)
        open += session && session->Worker() ? 1 : 0;
    // With no slot open the factor is still 1, so a positive number of rounds is not met by the
    // present count.
    const size_t wanted = target + size_t(rounds) * size_t(std::max(open, 1));
    const bool driven = m_env.DriveUntil([&] {
        return RequestsOf(Wire::kRefreshTables3).size() + RequestsOf(Wire::kChainedRefresh).size() >= wanted
               && m_env.Quiet();
    });
    // The last requests counted may still await their replies, hence the wait for rest.
    return driven && Settle();
}

bool CPollingRig::Settle()
{
    // The clock stands still: once every worker waits for its next pass,
    // every refresh it sent has come back and been applied, nothing moves.
    int open = 0;
    for (const auto& session : m_env.m_sessions)
        open += session && session->Worker() ? 1 : 0;
    // One WM_SLOT_REFRESHDATA is expected for each refresh sent, less the replies dropped by the
    // gateway or lost in the relay. The sink's count isn't reset by ClearRequests, so the cleared
    // refreshes are added back: 12 cleared, 5 sent since, 1 dropped and 1 lost make 15.
    return PumpUntil([&] {
        const size_t sent = RequestsOf(Wire::kRefreshTables3).size() + RequestsOf(Wire::kChainedRefresh).size();
        return m_env.m_clock.TimedWaiters() >= open && m_env.Quiet()
               && size_t(m_env.m_host.m_sink.Count(WM_SLOT_REFRESHDATA))
                      == sent + m_nRefreshesBefore - size_t(m_gateway.DroppedRefreshReplies())
                             - size_t(m_proxy ? m_proxy->Lost() : 0);
    });
}

std::vector<gateway::Request> CPollingRig::Requests() const
{
    // The caller gets a copy, which it can walk without the lock while the gateway goes on
    // recording.
    std::lock_guard guard(m_lock);
    return m_requests;
}

std::vector<gateway::Request> CPollingRig::RequestsOf(uint16_t code) const
{
    std::lock_guard guard(m_lock);
    std::vector<gateway::Request> out;
    for (const gateway::Request& r : m_requests)
        if (r.code == code)
            out.push_back(r);
    return out;
}

void CPollingRig::ClearRequests()
{
    // Counting and clearing happen under one lock; a refresh recorded between them would otherwise
    // vanish from the sum that Settle relies on.
    std::lock_guard guard(m_lock);
    size_t refreshes = 0;
    for (const gateway::Request& r : m_requests)
        refreshes += r.code == Wire::kRefreshTables3 || r.code == Wire::kChainedRefresh ? 1 : 0;
    m_nRefreshesBefore += refreshes;
    m_requests.clear();
}

std::vector<CPollingRig::Entry> CPollingRig::Entries(CRequestSocket& s) const
{
    std::vector<Entry> out;
    // The values are copied under the read lock, so the result stays usable after the entries
    // change.
    CReadWriteLockGuard guard(s.m_openTablesLock, CReadWriteLockGuard::Read);
    for (const auto& e : s.m_openTables)
        out.push_back(Entry{e->tableName, e->params, e->tableId, e->reference, e->active, e->opened, e->refresh,
                            e->serverHandle, e->lastOpenOk.load()});
    return out;
}

QStringList CPollingRig::Differences(CRequestSocket& s, CTableBase& replica)
{
    QStringList out;
    const QString name = replica.m_strTableName;
    // The fields to compare come from the bound description, so without one there is nothing to go
    // by.
    if (!replica.m_pTable) {
        out << name + QStringLiteral(": no description bound");
        return out;
    }
    const auto rows = m_gateway.Market().Rows(name, s.m_nClientID);
    // For a positional replica a different row count is not reported. Its rows are still compared
    // in order, up to the end of the shorter side.
    if (!replica.m_bPositional && replica.GetCount() != rows.size())
        out << QStringLiteral("%1: %2 rows, the gateway has %3").arg(name).arg(replica.GetCount()).arg(rows.size());
    const CMicexFields& fields = replica.m_pTable->GetOutFields();
    qsizetype index = 0;
    for (CItem* row : replica) {
        if (index >= rows.size())
            break;
        for (qsizetype i = 0; i < fields.GetCount(); ++i) {
            const CMicexField& f = *fields.GetAt(i);
            if (f.m_nType == 0x22)
                continue;   // fixed point: the gateway's text is mantissa and decimals
            int64_t number = 0;
            QString text;
            const QString expected = rows[index].value(f.m_strName);
            QString got;
            // Type 0x21 is compared as text even if it reads as an integer. A field that neither
            // reader accepts is skipped, not reported.
            if (CTableList::ReadInt64Member(*row, int(f.m_nCode), number) && f.m_nType != 0x21)
                got = QString::number(number);
            else if (CTableList::ReadTextMember(*row, int(f.m_nCode), text))
                got = text.trimmed();
            else
                continue;
            if (got != expected)
                out << QStringLiteral("%1 row %2 %3: %4, the gateway has %5")
                           .arg(name).arg(index).arg(f.m_strName, got, expected);
        }
        ++index;
    }
    return out;
}

// Returns -1000 when the slot has no worker and -1001 when the transaction fails or no answer
// comes in time; otherwise the reply's own result.
int64_t CPollingRig::Transact(CRequestSocket& s, const QString& name, const QString& params)
{
    CSocketThread* worker = s.Worker();
    if (!worker)
        return -1000;
    CRequest request(s);
    request.m_nCode = Wire::kTransaction;
    request.m_nConnection = -1;
    request.m_sName = name;
    request.m_sParams = params;
    request.AddHeader(QStringLiteral("MarketID"), s.m_strMarketID);
    request.AddHeaderInt(QStringLiteral("X"), 1);
    CReply reply;
    // Both pointers must be in place before the event is set, since the worker may act on it at
    // once.
    worker->m_pRequest = &request;
    worker->m_pReply = &reply;
    ++s.m_nTransactions;
    worker->Event(CSocketThread::kTransaction).Set();
    CEvent& done = worker->Event(CSocketThread::kTransactionDone);
    CEvent& failed = worker->Event(CSocketThread::kTransactionFailed);
    const bool answered = PumpUntil([&] { return done.IsSet() || failed.IsSet(); });
    const bool ok = answered && done.TryConsume();
    // A failure signal is used up as well, so that it can't end the wait of the next transaction.
    failed.TryConsume();
    worker->m_pRequest = nullptr;
    worker->m_pReply = nullptr;
    return ok ? reply.m_nResult : -1001;
}

QString CPollingRig::Params(const CMicexIface& iface, const QString& transaction,
                            const std::vector<std::pair<QString, QString>>& values)
{
    const CMicexMessage* t = iface.FindTransaction(transaction);
    QString text;
    // An unknown transaction ends the loop before its first pass and gives an empty text.
    for (qsizetype i = 0; t && i < t->GetInFields().GetCount(); ++i) {
        const CMicexField* f = t->GetInFields().GetAt(i);
        QString v;
        // If a key is given twice the last value wins; a field without a value becomes all blanks.
        for (const auto& [key, value] : values)
            if (key == f->m_strName)
                v = value;
        // Each field fills exactly m_nSize characters, and true cuts longer values. At size 4,
        // type 0 turns AB into AB and two blanks, another type turns 12 into two blanks and 12,
        // and ABCDE becomes ABCD in both.
        text += f->m_nType == 0 ? v.leftJustified(f->m_nSize, QLatin1Char(' '), true)
                                : v.rightJustified(f->m_nSize, QLatin1Char(' '), true);
    }
    return text;
}

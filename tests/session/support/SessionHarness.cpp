#include "support/SessionHarness.h"

#include "core/EventList.h"
#include "platform/DataFolder.h"
#include "session/SlotMessageHandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdlib>

void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    // QCoreApplication keeps referring to argc and argv for its whole life, so they are static
    // like the application itself, which is never deleted.
    static int argc = 1;
    static char name[] = "session_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
}

void PumpEvents()
{
    testwait::RunPending();
}

bool PumpUntil(const std::function<bool()>& condition, int realTimeoutMs)
{
    return testwait::Until(condition, realTimeoutMs);
}

// --- CMessageSink ---------------------------------------------------------------

bool CMessageSink::event(QEvent* e)
{
    SlotMessageEvent* message = SlotMessageEvent::From(this, e);
    if (!message)
        return QObject::event(e);
    PostedMessage record;
    record.message = message->Message();
    record.slot = message->Slot();
    record.value = message->Value();
    if (auto* text = message->PayloadAs<CTextPayload>())
        record.text = text->m_text;
    if (auto* status = message->PayloadAs<CStatusTextPayload>())
        record.text = status->m_text;
    if (auto* event = message->PayloadAs<CObjectPayload<CLEventEx>>())
        record.text = event->m_object->SOURCE + QLatin1Char('=') + event->m_object->EVENT;
    // WM_SLOT_PINGINFO carries the slot number in its value, not in its slot field. The state is
    // read before the session handles the message, so the record shows the state the message
    // found; without a session it stays -1.
    CRequestSocket* session = GetSlot(message->Message() == WM_SLOT_PINGINFO ? int(message->Value()) : message->Slot());
    if (session)
        record.state = session->GetState();
    {
        // The lock is released before the hook and the handler run, because either may lead to
        // Messages, Count or Of, which take the same non-recursive mutex.
        std::lock_guard guard(m_lock);
        m_messages.push_back(record);
    }
    // With the answer switched off the message is recorded and goes no further; the hook below
    // does not see it either.
    if (record.message == WM_SLOT_TABLESOPENED && !m_bAnswerTablesOpened)
        return true;
    if (m_onMessage && !m_onMessage(*message))
        return true;
    HandleSessionMessage(*message);
    return true;
}

std::vector<PostedMessage> CMessageSink::Messages() const
{
    std::lock_guard guard(m_lock);
    return m_messages;
}

int CMessageSink::Count(int message) const
{
    // Of takes the lock, so it must not be held here.
    return int(Of(message).size());
}

std::vector<PostedMessage> CMessageSink::Of(int message) const
{
    std::lock_guard guard(m_lock);
    std::vector<PostedMessage> out;
    for (const PostedMessage& m : m_messages)
        if (m.message == message)
            out.push_back(m);
    return out;
}

void CMessageSink::Clear()
{
    std::lock_guard guard(m_lock);
    m_messages.clear();
}

// --- CFakeHost ------------------------------------------------------------------

CFakeHost::CFakeHost()
{
    EnsureApplication();
}

bool CFakeHost::ShowConnectDialog(int slot, ConnectDialogValues& values)
{
    // Counted before the answer is chosen, so a cancelled dialog counts too.
    ++m_nConnectDialogs;
    if (!m_bConnectOk)
        return false;
    values = m_connect;
    // As the connection dialog does: the server it connected to becomes the
    // slot's setting, which a later start without the dialog reads.
    if (CProfile* profile = AppProfile()) {
        // Two digits, padded with zero: slot 3 uses the section Initialization\03.
        const QString section = QStringLiteral("Initialization\\%1").arg(uint32_t(slot), 2, 10, QLatin1Char('0'));
        profile->WriteProfileString(section, QStringLiteral("RemoteServer"), values.server);
        profile->WriteProfileInt(section, QStringLiteral("RemotePort"), values.port.trimmed().toInt());
    }
    return true;
}

void CFakeHost::ShowMessageBox(const QString& caption, const QString& text, HostIcon icon)
{
    (void)icon;
    m_messageBoxes.append(caption + QLatin1Char('|') + text);
}

void CFakeHost::SetStatusPaneText(int paneId, const QString& text)
{
    m_panes[paneId] = text;
    // Only this pane keeps a history; for the others just the last text remains.
    if (paneId == kPaneStatus)
        m_statusPane.push_back(text);
}

// --- CRecordingAutomation ---------------------------------------------------------

void CRecordingAutomation::Note(const QString& text)
{
    std::lock_guard guard(m_lock);
    m_notices.append(text);
}

QStringList CRecordingAutomation::Notices() const
{
    std::lock_guard guard(m_lock);
    return m_notices;
}

void CRecordingAutomation::ClearNotices()
{
    std::lock_guard guard(m_lock);
    m_notices.clear();
}

void CRecordingAutomation::FireConnected(int slot, int success)
{
    Note(QStringLiteral("Connected %1:%2").arg(slot).arg(success));
}

void CRecordingAutomation::FireParsed(int slot, double seconds)
{
    (void)slot;
    (void)seconds;
    ++m_nParsed;
}

void CRecordingAutomation::FireAddRow(int slot, int tableCode, const QString& params, CItem* row)
{
    (void)params;
    (void)row;
    (void)slot;
    (void)tableCode;
    ++m_nAddRows;
}

void CRecordingAutomation::FireUpdateRow(int slot, int tableCode, const QString& params, CItem* row)
{
    (void)params;
    (void)row;
    (void)slot;
    (void)tableCode;
    ++m_nUpdateRows;
}

void CRecordingAutomation::FireDeleteRow(int slot, int tableCode, const QString& params, CItem* row)
{
    (void)params;
    (void)row;
    (void)slot;
    (void)tableCode;
    ++m_nDeleteRows;
}

void CRecordingAutomation::NotifyTableOpened(int slot, CTableBase& replica)
{
    Note(QStringLiteral("TableOpened %1:%2").arg(slot).arg(replica.m_nTableCode));
}

void CRecordingAutomation::FireDisconnected(int slot, int failed)
{
    (void)slot;
    // Counts failures only: a disconnection reported with failed = 0 leaves Disconnected() as it
    // was.
    if (failed)
        ++m_nDisconnected;
}

void CRecordingAutomation::FireSynchronized(int slot)
{
    (void)slot;
    ++m_nSynchronized;
}

void CRecordingAutomation::NotifyClearTables(int slot)
{
    (void)slot;
    ++m_nCleared;
}

// --- CSessionEnvironment ------------------------------------------------------------

CSessionEnvironment::CSessionEnvironment()
{
    EnsureApplication();
    m_oldDataDir = qgetenv(kDataDirEnv);
    qputenv(kDataDirEnv, m_dir.path().toLocal8Bit());
    m_profile = std::make_unique<CProfile>(m_dir.filePath(QStringLiteral("profile.ini")));
    // This and the setters below hand out plain pointers to members, so the destructor has to
    // reset them before the members go.
    SetAppProfile(m_profile.get());
    SetSessionHost(&m_host);
    SetSessionAutomation(&m_automation);
    SetSlotArray(&m_slots);
    g_bUpgradeOffered = 0;
}

CSessionEnvironment::~CSessionEnvironment()
{
    for (auto& session : m_sessions)
        if (session)
            session->CloseSession(0);
    // Delivers what is still queued while the sessions, the host and the slot array are in place,
    // since the sink looks sessions up through GetSlot.
    PumpEvents();
    m_sessions.clear();
    SetSlotArray(nullptr);
    SetSessionAutomation(nullptr);
    SetSessionHost(nullptr);
    SetAppProfile(nullptr);
    // qgetenv gives an empty array for an unset variable and for an empty one, so both are
    // restored as unset.
    if (m_oldDataDir.isEmpty())
        qunsetenv(kDataDirEnv);
    else
        qputenv(kDataDirEnv, m_oldDataDir);
}

QString CSessionEnvironment::DataPath(const QString& relative) const
{
    return m_dir.filePath(relative);
}

void CSessionEnvironment::WriteKeyFile(const QString& relative, const QString& publicKeyHex) const
{
    const QString path = DataPath(relative);
    // Opening a file for writing does not create missing folders, so the key file's folder is made
    // first.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(publicKeyHex.toLatin1());
}

CRequestSocket& CSessionEnvironment::Slot(int number)
{
    // Asking for slot 2 first gives three entries with 0 and 1 null, which is why the loops over
    // m_sessions test each pointer. The sessions are held by pointer, so references returned
    // earlier stay valid when the vector grows.
    if (int(m_sessions.size()) <= number)
        m_sessions.resize(size_t(number) + 1);
    if (!m_sessions[size_t(number)]) {
        auto session = std::make_unique<CRequestSocket>();
        session->m_nSlot = number;
        session->SetClock(&m_clock);
        session->SetClientFailurePause(0);
        session->SetStateObserver([this](int slot, int state) {
            // Every report is kept, repeats included; States folds them when it reads.
            std::lock_guard guard(m_stateLock);
            m_states.emplace_back(slot, state);
        });
        m_sessions[size_t(number)] = std::move(session);
    }
    if (int(m_slots.m_slots.size()) <= number)
        m_slots.m_slots.resize(size_t(number) + 1, nullptr);
    m_slots.m_slots[size_t(number)] = m_sessions[size_t(number)].get();
    return *m_sessions[size_t(number)];
}

bool CSessionEnvironment::DriveUntil(const std::function<bool()>& condition, int64_t stepMs, int realTimeoutMs)
{
    return PumpUntil(
        [&] {
            // Tested before the clock moves, so no further simulated time passes once the
            // condition holds.
            if (condition())
                return true;
            // While no worker waits, simulated time stands still and only events are processed.
            if (m_clock.TimedWaiters() > 0)
                m_clock.Advance(stepMs);
            return false;
        },
        realTimeoutMs);
}

bool CSessionEnvironment::Quiet() const
{
    for (const auto& session : m_sessions)
        if (session && (session->m_nRefreshInFlight.load() > 0 || session->m_nOpenBlocksInFlight.load() > 0))
            return false;
    return true;
}

bool CSessionEnvironment::RefreshNoticePending() const
{
    for (const auto& session : m_sessions)
        if (session && session->m_bigUpdateNotice.IsSet())
            return true;
    return false;
}

bool CSessionEnvironment::Step(int64_t ms, bool settle)
{
    // The worker may be waiting for this thread to apply what it posted.
    if (!PumpUntil([&] { return m_clock.TimedWaiters() > 0; }))
        return false;
    // The number of recorded wait limits serves as a count of waits begun. It is read before the
    // clock moves, so its growth tells a new wait from the old one, which TimedWaiters alone could
    // not do.
    const size_t before = m_clock.WaitLimits().size();
    m_clock.Advance(ms);
    if (!PumpUntil([&] { return m_clock.WaitLimits().size() >= before + 1; }))
        return false;
    // Settled: what the worker posted is applied and the worker has seen
    // that (it is waiting again).
    return !settle || PumpUntil([&] { return Quiet() && m_clock.TimedWaiters() > 0 && !RefreshNoticePending(); });
}

std::vector<int> CSessionEnvironment::States(int slot) const
{
    std::lock_guard guard(m_stateLock);
    std::vector<int> out;
    // Only neighbouring repeats within one slot are folded: 1, 1, 2, 1 gives 1, 2, 1, and reports
    // of other slots in between do not break a run.
    for (const auto& [s, state] : m_states)
        if (s == slot && (out.empty() || out.back() != state))
            out.push_back(state);
    return out;
}

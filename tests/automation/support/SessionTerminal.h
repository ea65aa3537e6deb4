#pragma once
// A terminal of real sessions as the automation objects see it, for tests:
// the session suites' environment (profile, data folder, session host, slot
// array, clock), a recording automation host whose slots are the sessions'
// adapters, the automation notices installed, and replicas of the sessions
// bound to a small description and filled from written blocks.
//
// Also the recording sinks: each event becomes one line, "Opened(1,0)", with
// its arguments in order (texts quoted, arrays in brackets, record objects
// by class), and the thread it arrived on.
#include "automation/AutomationHost.h"
#include "automation/AutomationNotices.h"
#include "automation/SessionSlot.h"
#include "automation/SlotEvents.h"
#include "core/iface/MicexIface.h"
#include "tests/session/support/SessionHarness.h"
#include "tools/testkit/BlockWriter.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <memory>
#include <mutex>
#include <vector>

namespace fake {

// Texts of values as the recording sinks write them.
QString VariantText(const Variant& value);

class EventLines {
public:
    void Add(const QString& line);
    QStringList Lines() const;
    // The lines that begin with one of the names ("AddRow", ...).
    QStringList Only(const QStringList& names) const;
    // The event names only, in order.
    QStringList Names() const;
    // Whether every event arrived on that thread.
    bool AllOn(const QThread* thread) const;
    void Clear();

private:
    mutable std::mutex m_lock;
    QStringList m_lines;
    std::vector<const QThread*> m_threads;
};

class FaceSink : public ISlotFaceEvents, public EventLines {
public:
    void Opened(int32_t OpenID, int32_t SlotID) override;
    void Closed(int32_t OpenID, int32_t SlotID) override;
    void PropertyChanged(int32_t OpenID, int32_t SlotID, const QString& PropertyName, const Variant& NewValue) override;
    void Connected(int32_t OpenID, int32_t SlotID, int32_t ResultCode, const QString& ResultMsg) override;
    void Disconnected(int32_t OpenID, int32_t SlotID, int32_t ResultCode, const QString& ResultMsg) override;
    void Synchronized(int32_t OpenID, int32_t SlotID) override;
    void Format(int32_t OpenID, int32_t SlotID, const Variant& Fields) override;
    void Update(int32_t OpenID, int32_t SlotID, const Variant& Fields) override;
    void TableOpened(int32_t OpenID, int32_t SlotID, int32_t TableID) override;
    void TableClosed(int32_t OpenID, int32_t SlotID, int32_t TableID) override;
    void TablePropertyChanged(int32_t OpenID, int32_t SlotID, int32_t TableID, const QString& PropertyName,
                              const Variant& NewValue) override;
    void TableFormat(int32_t OpenID, int32_t SlotID, int32_t TableID, const Variant& Names,
                     const Variant& Formats) override;
    void ClearTable(int32_t OpenID, int32_t SlotID, int32_t TableID) override;
    // Records every row it is given: it has no client that could refuse one.
    bool TakesRows() override { return true; }
    void AddRow(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID, const Variant& Fields) override;
    void UpdateRow(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID, const Variant& Fields) override;
    void DeleteRow(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID) override;
    void ReplBegin(int32_t OpenID, int32_t SlotID, int32_t TableID) override;
    void ReplEnd(int32_t OpenID, int32_t SlotID, int32_t TableID) override;
    void TableError(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t Code, const QString& Description) override;

    // Runs after each recorded row event (AddRow, UpdateRow), with its TableID.
    std::function<void(int32_t TableID)> onRow;
};

class SlotSink : public ISlotEvents, public EventLines {
public:
    void Opened(int32_t SlotID, int32_t OpenID) override;
    void Closed(int32_t SlotID, int32_t OpenID) override;
    void PropertyChanged(int32_t SlotID, const QString& PropertyName, const Variant& NewValue) override;
    void Format(int32_t SlotID, int32_t OpenID, const Variant& Fields) override;
    void Error(int32_t SlotID, int32_t Code, const QString& Description) override;
    void Connected(int32_t SlotID, int32_t ConnectID) override;
    void Disconnected(int32_t SlotID, int32_t ConnectID) override;
    void Synchronized(int32_t SlotID) override;
    void Update(int32_t SlotID, const Variant& Fields) override;
    void Requested(int32_t SlotID, double TimeStamp) override;
    void Replied(int32_t SlotID, double TimeStamp) override;
    void Parsed(int32_t SlotID, double TimeStamp) override;

    std::vector<double> stamps;   // of Requested, Replied and Parsed, in order
};

class TableSink : public ISlotTableEvents, public EventLines {
public:
    void Opened(int32_t OpenID) override;
    void Closed(int32_t OpenID) override;
    void PropertyChanged(int32_t OpenID, const QString& PropertyName, const Variant& NewValue) override;
    void Format(int32_t OpenID, const Variant& Names, const Variant& Formats) override;
    void Clear(int32_t OpenID) override;
    bool TakesRows() override { return true; }
    void AddRow(int32_t OpenID, int32_t RowID, const Variant& Fields) override;
    void UpdateRow(int32_t OpenID, int32_t RowID, const Variant& Fields) override;
    void DeleteRow(int32_t OpenID, int32_t RowID) override;
    void ReplBegin(int32_t OpenID) override;
    void ReplEnd(int32_t OpenID) override;
    void Error(int32_t OpenID, int32_t Code, const QString& Description) override;

    // The event Clear above hides the recorder's Clear: both stay reachable.
    using EventLines::Clear;

    // Runs after each recorded AddRow.
    std::function<void()> onRow;
};

// An automation host over real sessions: slots are the adapters of the
// environment's sessions; posts and window requests are recorded as in
// FakeTerminal's host.
class SessionHost : public IAutomationHost {
public:
    SessionHost(int maxSlots, ISlotArray& array) : m_max(maxSlots), m_adapters(&array) {}

    int MaxSlots() const override { return m_max; }
    IAutomationSlot* GetSlot(int index) override;
    void PostActivateTable(int32_t tableCode, int slotIndex) override;
    void ActivateOrderbook(const OrderbookActivation& request, int slotIndex) override;
    void PostComTableReady(int slotIndex, uint32_t replicaTableId) override;
    void PostCloseSession(int slotIndex) override;
    int CloseTableWindows(int slotIndex, const QString& tableName, const QString& params) override;
    void UpdateSlotTitles(int slotIndex) override;
    void RefillSlotCombo() override;
    bool IsAppVisible() const override { return m_visible; }
    void SetAppVisible(bool visible) override;
    void PostCloseApp() override;
    void PostQuitApp() override;

    QStringList Calls() const;
    void ClearCalls();
    // Where table-ready requests go: the session's own handler (1626) unless a
    // test takes them.
    std::function<void(int slot, uint32_t replicaTableId)> onTableReady;

private:
    void Record(const QString& call);

    int m_max;
    CSessionSlots m_adapters;
    bool m_visible = true;
    mutable std::mutex m_lock;
    QStringList m_calls;
};

// The environment with `maxSlots` slots, the host and the notices installed.
class SessionTerminal {
public:
    explicit SessionTerminal(int maxSlots = 4);
    ~SessionTerminal();

    // The session of a slot: made on first use, its exchange description the
    // one below, disconnected.
    CRequestSocket& Session(int slot);
    // The replica of that table in the slot's session bound to the
    // description; `open` gives it an open-table entry marked open.
    CTableBase& Bind(int slot, const char* tableName, bool open = true);
    // An order book of the slot's session for that security key.
    CTableBase& AddOrderbook(int slot, const QString& params, bool open = true);
    // Applies a block of rows to the replica as the session would (a full
    // replacement with `clear`, else an update).
    void Apply(CTableBase& replica, const std::vector<testkit::RowValues>& rows, bool clear);
    // The SECURITIES row with that code in the replica.
    CItem* Row(CTableBase& replica, int position);
    void MarkOpened(int slot, CTableBase& replica, bool opened);

    CSessionEnvironment env;
    SessionHost host;
    CAutomationNotices notices;
    std::unique_ptr<CMicexIface> iface;
};

// SECURITIES rows: board, code, short name, last price, decimals.
testkit::RowValues Security(const char* board, const char* code, const char* name, int last, int decimals = 2,
                            int state = 0);

} // namespace fake

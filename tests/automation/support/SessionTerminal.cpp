/*
 * Drives real sessions through the automation layer without a server and turns what comes out into
 * text that tests can compare. SessionTerminal builds a small exchange description, installs the
 * recording host and the notices, ties session replicas to that description, and feeds them blocks
 * in the same binary form that ParseData reads. The sinks format events into lines kept by
 * EventLines, while SessionHost keeps a separate list of the requests made to it. A table-ready
 * request also loops back through the Qt event queue to NotifyTableOpened, so it takes effect only
 * once events are pumped. A replica has to be bound before Apply, because the block is written
 * from its table description.
 */
#include "support/SessionTerminal.h"

#include "core/ReadWriteLock.h"
#include "session/OpenTables.h"
#include "session/RequestSocket.h"
#include "tools/testkit/IfaceWriter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace fake {

using testkit::F;

// Tags the less common integer widths so that a test can tell them apart: an int32_t 5 becomes 5,
// an int16_t 5 becomes I2 5 and an int64_t 5 becomes I8 5. Types with no branch of their own fall
// through to their numeric kind.
QString VariantText(const Variant& value)
{
    if (const auto* items = value.Items()) {
        QStringList parts;
        // Recursion handles arrays within arrays: an array holding 1 and an array of 2 and 3 gives
        // [1,[2,3]]. An empty array gives [].
        for (const Variant& v : *items)
            parts.append(VariantText(v));
        return u'[' + parts.join(u',') + u']';
    }
    if (const auto* text = value.If<QString>())
        return u'"' + *text + u'"';
    if (const auto* v = value.If<int16_t>())
        return QStringLiteral("I2 %1").arg(*v);
    if (const auto* v = value.If<int32_t>())
        return QString::number(*v);
    if (const auto* v = value.If<int64_t>())
        return QStringLiteral("I8 %1").arg(*v);
    // QString::number keeps six significant digits by default, so 1234567.0 reads 1.23457e+06 and
    // 5.0 reads 5, the same text as an int32_t 5. Expected lines must be written in that form.
    if (const auto* v = value.If<double>())
        return QString::number(*v);
    // A reference can be present and still hold no object, hence the inner test before ClassName
    // is called.
    if (const auto* v = value.If<ObjectRef<AutomationObject>>())
        return *v ? QString::fromLatin1((*v)->ClassName()) : QStringLiteral("null");
    if (value.IsEmpty())
        return QStringLiteral("Empty");
    return QStringLiteral("kind %1").arg(int(value.Type()));
}

// --- Recording -------------------------------------------------------------------------------

void EventLines::Add(const QString& line)
{
    // The line and its thread go in under one lock, which keeps both lists the same length and in
    // the same order. The thread is taken here, so Add has to be called directly from the event
    // handler, not handed on to another thread.
    std::lock_guard guard(m_lock);
    m_lines.append(line);
    m_threads.push_back(QThread::currentThread());
}

QStringList EventLines::Lines() const
{
    // Returns a copy made under the lock, so callers can walk it while further events arrive.
    std::lock_guard guard(m_lock);
    return m_lines;
}

// Compares the whole text before the first bracket, not a prefix: asking for Update does not bring
// in UpdateRow(1,0,...). It works on the copy from Lines, so the lock is not held while filtering.
QStringList EventLines::Only(const QStringList& names) const
{
    QStringList out;
    for (const QString& line : Lines()) {
        if (names.contains(line.section(u'(', 0, 0)))
            out.append(line);
    }
    return out;
}

QStringList EventLines::Names() const
{
    QStringList out;
    for (const QString& line : Lines())
        out.append(line.section(u'(', 0, 0));
    return out;
}

// Also true when nothing has been recorded, so a test that depends on it should check as well that
// events did arrive.
bool EventLines::AllOn(const QThread* thread) const
{
    std::lock_guard guard(m_lock);
    for (const QThread* t : m_threads) {
        if (t != thread)
            return false;
    }
    return true;
}

void EventLines::Clear()
{
    std::lock_guard guard(m_lock);
    m_lines.clear();
    m_threads.clear();
}

namespace {

// Joins ready-made texts and adds no quotes itself; texts have to go through Q and values through
// VariantText first. N(1) and N(0) give (1,0).
QString Args(std::initializer_list<QString> parts)
{
    return u'(' + QStringList(parts).join(u',') + u')';
}

QString N(int64_t v)
{
    return QString::number(v);
}

QString Q(const QString& text)
{
    return u'"' + text + u'"';
}

} // namespace

void FaceSink::Opened(int32_t OpenID, int32_t SlotID) { Add("Opened" + Args({N(OpenID), N(SlotID)})); }
void FaceSink::Closed(int32_t OpenID, int32_t SlotID) { Add("Closed" + Args({N(OpenID), N(SlotID)})); }
void FaceSink::PropertyChanged(int32_t OpenID, int32_t SlotID, const QString& PropertyName, const Variant& NewValue)
{
    Add("PropertyChanged" + Args({N(OpenID), N(SlotID), Q(PropertyName), VariantText(NewValue)}));
}
void FaceSink::Connected(int32_t OpenID, int32_t SlotID, int32_t ResultCode, const QString& ResultMsg)
{
    Add("Connected" + Args({N(OpenID), N(SlotID), N(ResultCode), Q(ResultMsg)}));
}
void FaceSink::Disconnected(int32_t OpenID, int32_t SlotID, int32_t ResultCode, const QString& ResultMsg)
{
    Add("Disconnected" + Args({N(OpenID), N(SlotID), N(ResultCode), Q(ResultMsg)}));
}
void FaceSink::Synchronized(int32_t OpenID, int32_t SlotID) { Add("Synchronized" + Args({N(OpenID), N(SlotID)})); }
void FaceSink::Format(int32_t OpenID, int32_t SlotID, const Variant& Fields)
{
    Add("Format" + Args({N(OpenID), N(SlotID), VariantText(Fields)}));
}
void FaceSink::Update(int32_t OpenID, int32_t SlotID, const Variant& Fields)
{
    Add("Update" + Args({N(OpenID), N(SlotID), VariantText(Fields)}));
}
void FaceSink::TableOpened(int32_t OpenID, int32_t SlotID, int32_t TableID)
{
    Add("TableOpened" + Args({N(OpenID), N(SlotID), N(TableID)}));
}
void FaceSink::TableClosed(int32_t OpenID, int32_t SlotID, int32_t TableID)
{
    Add("TableClosed" + Args({N(OpenID), N(SlotID), N(TableID)}));
}
void FaceSink::TablePropertyChanged(int32_t OpenID, int32_t SlotID, int32_t TableID, const QString& PropertyName,
                                    const Variant& NewValue)
{
    Add("TablePropertyChanged" + Args({N(OpenID), N(SlotID), N(TableID), Q(PropertyName), VariantText(NewValue)}));
}
void FaceSink::TableFormat(int32_t OpenID, int32_t SlotID, int32_t TableID, const Variant& Names, const Variant& Formats)
{
    Add("TableFormat" + Args({N(OpenID), N(SlotID), N(TableID), VariantText(Names), VariantText(Formats)}));
}
void FaceSink::ClearTable(int32_t OpenID, int32_t SlotID, int32_t TableID)
{
    Add("ClearTable" + Args({N(OpenID), N(SlotID), N(TableID)}));
}
void FaceSink::AddRow(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID, const Variant& Fields)
{
    Add("AddRow" + Args({N(OpenID), N(SlotID), N(TableID), N(RowID), VariantText(Fields)}));
    // Called after Add has released its lock, so the callback may read Lines or call Clear on this
    // sink without deadlock. It runs on the thread that delivered the row, before the handler
    // returns to its caller.
    if (onRow)
        onRow(TableID);
}
void FaceSink::UpdateRow(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID, const Variant& Fields)
{
    Add("UpdateRow" + Args({N(OpenID), N(SlotID), N(TableID), N(RowID), VariantText(Fields)}));
    if (onRow)
        onRow(TableID);
}
void FaceSink::DeleteRow(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID)
{
    Add("DeleteRow" + Args({N(OpenID), N(SlotID), N(TableID), N(RowID)}));
}
void FaceSink::ReplBegin(int32_t OpenID, int32_t SlotID, int32_t TableID)
{
    Add("ReplBegin" + Args({N(OpenID), N(SlotID), N(TableID)}));
}
void FaceSink::ReplEnd(int32_t OpenID, int32_t SlotID, int32_t TableID)
{
    Add("ReplEnd" + Args({N(OpenID), N(SlotID), N(TableID)}));
}
void FaceSink::TableError(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t Code, const QString& Description)
{
    Add("TableError" + Args({N(OpenID), N(SlotID), N(TableID), N(Code), Q(Description)}));
}

void TableSink::Opened(int32_t OpenID) { Add("Opened" + Args({N(OpenID)})); }
void TableSink::Closed(int32_t OpenID) { Add("Closed" + Args({N(OpenID)})); }
void TableSink::PropertyChanged(int32_t OpenID, const QString& PropertyName, const Variant& NewValue)
{
    Add("PropertyChanged" + Args({N(OpenID), Q(PropertyName), VariantText(NewValue)}));
}
void TableSink::Format(int32_t OpenID, const Variant& Names, const Variant& Formats)
{
    Add("Format" + Args({N(OpenID), VariantText(Names), VariantText(Formats)}));
}
void TableSink::Clear(int32_t OpenID) { Add("Clear" + Args({N(OpenID)})); }
void TableSink::AddRow(int32_t OpenID, int32_t RowID, const Variant& Fields)
{
    Add("AddRow" + Args({N(OpenID), N(RowID), VariantText(Fields)}));
    if (onRow)
        onRow();
}
void TableSink::UpdateRow(int32_t OpenID, int32_t RowID, const Variant& Fields)
{
    Add("UpdateRow" + Args({N(OpenID), N(RowID), VariantText(Fields)}));
}
void TableSink::DeleteRow(int32_t OpenID, int32_t RowID) { Add("DeleteRow" + Args({N(OpenID), N(RowID)})); }
void TableSink::ReplBegin(int32_t OpenID) { Add("ReplBegin" + Args({N(OpenID)})); }
void TableSink::ReplEnd(int32_t OpenID) { Add("ReplEnd" + Args({N(OpenID)})); }
void TableSink::Error(int32_t OpenID, int32_t Code, const QString& Description)
{
    Add("Error" + Args({N(OpenID), N(Code), Q(Description)}));
}

// The slot comes first here and the open id second, the reverse of FaceSink: slot 0 with open id 1
// is Opened(0,1) in this sink and Opened(1,0) in that one.
void SlotSink::Opened(int32_t SlotID, int32_t OpenID) { Add("Opened" + Args({N(SlotID), N(OpenID)})); }
void SlotSink::Closed(int32_t SlotID, int32_t OpenID) { Add("Closed" + Args({N(SlotID), N(OpenID)})); }
void SlotSink::PropertyChanged(int32_t SlotID, const QString& PropertyName, const Variant& NewValue)
{
    Add("PropertyChanged" + Args({N(SlotID), Q(PropertyName), VariantText(NewValue)}));
}
void SlotSink::Format(int32_t SlotID, int32_t OpenID, const Variant& Fields)
{
    Add("Format" + Args({N(SlotID), N(OpenID), VariantText(Fields)}));
}
void SlotSink::Error(int32_t SlotID, int32_t Code, const QString& Description)
{
    Add("Error" + Args({N(SlotID), N(Code), Q(Description)}));
}

void SlotSink::Connected(int32_t SlotID, int32_t ConnectID) { Add("Connected" + Args({N(SlotID), N(ConnectID)})); }
void SlotSink::Disconnected(int32_t SlotID, int32_t ConnectID)
{
    Add("Disconnected" + Args({N(SlotID), N(ConnectID)}));
}
void SlotSink::Synchronized(int32_t SlotID) { Add("Synchronized" + Args({N(SlotID)})); }
void SlotSink::Update(int32_t SlotID, const Variant& Fields) { Add("Update" + Args({N(SlotID), VariantText(Fields)})); }
void SlotSink::Requested(int32_t SlotID, double TimeStamp)
{
    // The time goes to stamps and stays out of the line, which keeps the recorded text the same
    // from run to run. The three timed events share the one list, so their relative order can be
    // checked.
    stamps.push_back(TimeStamp);
    Add("Requested" + Args({N(SlotID)}));
}
void SlotSink::Replied(int32_t SlotID, double TimeStamp)
{
    stamps.push_back(TimeStamp);
    Add("Replied" + Args({N(SlotID)}));
}
void SlotSink::Parsed(int32_t SlotID, double TimeStamp)
{
    stamps.push_back(TimeStamp);
    Add("Parsed" + Args({N(SlotID)}));
}

// --- Host ------------------------------------------------------------------------------------

IAutomationSlot* SessionHost::GetSlot(int index)
{
    // The limit is the host's own m_max, tested before the adapters are asked: with 4 slots,
    // indexes 0 to 3 pass and -1 or 4 give null.
    if (index < 0 || index >= m_max)
        return nullptr;
    return m_adapters.GetSlot(index);
}

void SessionHost::Record(const QString& call)
{
    std::lock_guard guard(m_lock);
    m_calls.append(call);
}

QStringList SessionHost::Calls() const
{
    std::lock_guard guard(m_lock);
    return m_calls;
}

void SessionHost::ClearCalls()
{
    std::lock_guard guard(m_lock);
    m_calls.clear();
}

void SessionHost::PostActivateTable(int32_t tableCode, int slotIndex)
{
    Record(QStringLiteral("activate table %1 slot %2").arg(tableCode).arg(slotIndex));
}

void SessionHost::ActivateOrderbook(const OrderbookActivation& request, int slotIndex)
{
    Record(QStringLiteral("orderbook %1|%2|%3 slot %4").arg(request.params, request.board, request.secCode).arg(slotIndex));
}

void SessionHost::PostComTableReady(int slotIndex, uint32_t replicaTableId)
{
    // The replica id is left out of the line, so expected call lists do not depend on how ids were
    // handed out.
    Record(QStringLiteral("ready slot %1").arg(slotIndex));
    // As the main window does: later, on the user-interface thread, the
    // session announces the replica with that id.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, slotIndex, replicaTableId] {
            // A handler set by a test replaces the lookup and the notice below entirely. It is
            // read when the queued call runs, not when it was posted, so it can still be set in
            // between.
            if (onTableReady) {
                onTableReady(slotIndex, replicaTableId);
                return;
            }
            // Slot, session and replica are looked up afresh from their numbers, since any of them
            // may have gone between the post and this call. If one is missing, the request ends
            // without a notice.
            IAutomationSlot* slot = GetSlot(slotIndex);
            CRequestSocket* session = slot ? slot->Session() : nullptr;
            if (!session)
                return;
            CTableBase* found = nullptr;
            for (const auto& [replica, code] : session->StandardReplicas()) {
                (void)code;
                if (replica->m_nListId == replicaTableId)
                    found = replica;
            }
            // Order books are kept apart from the standard replicas, so both collections have to
            // be searched for the id.
            for (const auto& book : session->m_orderbooks) {
                if (book->m_nListId == replicaTableId)
                    found = book.get();
            }
            // The automation object is fetched only when a replica was found, and may itself be
            // null once SessionTerminal has taken it down.
            if (ISessionAutomation* automation = found ? GetSessionAutomation() : nullptr)
                automation->NotifyTableOpened(slotIndex, *found);
        },
        Qt::QueuedConnection);
}

void SessionHost::PostCloseSession(int slotIndex)
{
    Record(QStringLiteral("close session %1").arg(slotIndex));
}

int SessionHost::CloseTableWindows(int slotIndex, const QString& tableName, const QString& params)
{
    Record(QStringLiteral("close windows %1|%2 slot %3").arg(tableName, params).arg(slotIndex));
    // Reports one closed window whatever the arguments, as no real windows exist here.
    return 1;
}

void SessionHost::UpdateSlotTitles(int slotIndex)
{
    Record(QStringLiteral("titles %1").arg(slotIndex));
}

void SessionHost::RefillSlotCombo()
{
    Record(QStringLiteral("slot combo"));
}

void SessionHost::SetAppVisible(bool visible)
{
    m_visible = visible;
    Record(visible ? QStringLiteral("show app") : QStringLiteral("hide app"));
}

void SessionHost::PostCloseApp()
{
    Record(QStringLiteral("close app"));
}

void SessionHost::PostQuitApp()
{
    Record(QStringLiteral("quit app"));
}

// --- Terminal ---------------------------------------------------------------------------------

namespace {

// Written to bytes and loaded back, so the tests use a description that went through the real
// loader. Rows passed to Apply name their fields as given here; a field used by Security must
// therefore exist in SECURITIES.
std::unique_ptr<CMicexIface> Description()
{
    testkit::IfaceDescription d;
    d.name = QStringLiteral("Exchange");
    d.tables = {
        testkit::TableDescription{QStringLiteral("SECURITIES"), {}, testkit::TableClearable,
            {F("MARKETID", 4, 0), F("BOARDID", 4, 0)},
            {F("SECBOARD", 4, 26, true), F("SECCODE", 12, 26, true), F("SHORTNAME", 10, 26), F("LAST", 4, 18),
             F("DECIMALS", 4, 18), F("ROWSTATE", 1, 16)}},
        testkit::TableDescription{QStringLiteral("MARKETS"), {}, 0, {},
            {F("MARKETID", 4, 26, true), F("MARKETNAME", 30, 26)}},
        testkit::TableDescription{QStringLiteral("BOARDS"), {}, 0, {},
            {F("BOARDID", 4, 26, true), F("BOARDNAME", 30, 26), F("MARKETID", 4, 26), F("ROWSTATE", 1, 16)}},
        testkit::TableDescription{QStringLiteral("ORDERBOOK"), {}, 0,
            {F("SECBOARD", 4, 0), F("SECCODE", 12, 0)},
            {F("BUYSELL", 1, 26), F("PRICE", 4, 18), F("QUANTITY", 8, 19)}},
    };
    const QByteArray bytes = testkit::WriteIfaceDescription(d);
    auto iface = std::make_unique<CMicexIface>();
    iface->Load(bytes.constData(), bytes.constData() + bytes.size());
    return iface;
}

// Stores plain pointers to the session and the description, so both must stay alive, and the
// description must not be replaced, while the replica is in use. The table code comes from the
// description, or is 0 if it has no such table, which also fails the test.
void BindReplica(CTableBase& replica, CRequestSocket& session, const CMicexIface& iface, const QString& name)
{
    replica.SetSession(&session);
    replica.m_pIface = &iface;
    replica.m_pTable = iface.FindTable(name);
    EXPECT_NE(replica.m_pTable, nullptr) << name.toStdString();
    replica.m_nTableCode = replica.m_pTable ? replica.m_pTable->m_nTableCode : 0;
    replica.m_strTableName = name;
    replica.m_nIfaceMode = 2;
    replica.m_bClearAllowed = 1;
}

} // namespace

// Members are built in declaration order: env comes before host because the host is given the
// environment's slot array. The host is in place before the notices are installed.
SessionTerminal::SessionTerminal(int maxSlots) : host(maxSlots, env.m_slots), iface(Description())
{
    SetAutomationHost(&host);
    notices.Install();
}

SessionTerminal::~SessionTerminal()
{
    for (auto& session : env.m_sessions) {
        // Sessions are made on first use, so slots that a test never touched may be empty.
        if (session)
            session->CloseSession(0);
    }
    // Runs what is still queued while the host and notices are installed. The queued table-ready
    // calls hold a pointer to the host, so they must not outlive it; only then are the two global
    // pointers cleared, in the reverse of the order they were set.
    PumpEvents();
    SetSessionAutomation(nullptr);
    SetAutomationHost(nullptr);
}

CRequestSocket& SessionTerminal::Session(int slot)
{
    return env.Slot(slot);
}

CTableBase& SessionTerminal::Bind(int slot, const char* tableName, bool open)
{
    CRequestSocket& s = Session(slot);
    const QString name = QString::fromLatin1(tableName);
    const CMicexMessage* table = iface->FindTable(name);
    CTableBase* replica = nullptr;
    // The session's replicas are known by table code, so the name is first turned into a code
    // through the description. A name the description lacks matches nothing and is reported by the
    // check below.
    for (const auto& [r, code] : s.StandardReplicas()) {
        if (table && code == table->m_nTableCode)
            replica = r;
    }
    EXPECT_NE(replica, nullptr) << tableName;
    BindReplica(*replica, s, *iface, name);
    MarkOpened(slot, *replica, open);
    return *replica;
}

CTableBase& SessionTerminal::AddOrderbook(int slot, const QString& params, bool open)
{
    CRequestSocket& s = Session(slot);
    auto book = std::make_unique<CTableBase>();
    BindReplica(*book, s, *iface, QStringLiteral("ORDERBOOK"));
    // Set before MarkOpened, which passes the parameters on to the new open-table entry.
    book->m_strParams = params;
    s.m_orderbooks.push_back(std::move(book));
    // The book was moved into the session, so from here it is reached through the list. The
    // returned reference stays good when more books are added, because the list holds pointers and
    // the book itself does not move. Calling twice with the same parameters makes two books.
    MarkOpened(slot, *s.m_orderbooks.back(), open);
    return *s.m_orderbooks.back();
}

void SessionTerminal::MarkOpened(int slot, CTableBase& replica, bool opened)
{
    CRequestSocket& s = Session(slot);
    // The open-table list belongs to the session and has its own lock; the write side is taken
    // because an entry may be changed or added.
    CReadWriteLockGuard guard(s.m_openTablesLock, CReadWriteLockGuard::Write);
    // Keeps one entry per replica, matched by address. After Bind with open false the entry exists
    // with opened 0, and a later call with true changes that same entry to 1 instead of adding a
    // second one. The slot must be the one that owns the replica.
    for (const auto& entry : s.m_openTables) {
        if (entry->replica == &replica) {
            entry->opened = opened ? 1 : 0;
            return;
        }
    }
    auto entry = std::make_unique<TABLEHANDLE>(0, &replica, replica.m_nTableCode, replica.m_strTableName,
                                               replica.m_strParams, kNoTableLimit, 1, 1, 0, 1);
    entry->opened = opened ? 1 : 0;
    s.m_openTables.push_back(std::move(entry));
}

void SessionTerminal::Apply(CTableBase& replica, const std::vector<testkit::RowValues>& rows, bool clear)
{
    // The writer lays out fields by the replica's own table description, the same one ParseData
    // reads them with.
    testkit::BlockWriter writer(*replica.m_pTable, false);
    for (const testkit::RowValues& r : rows)
        writer.FullRow(r);
    const QByteArray block = writer.Block(clear);
    const char* cursor = block.constData();
    // The cursor points into block, which therefore has to live until parsing is done. A result
    // other than 1 fails the test with the replica's error text and leaves Apply at once, so the
    // mapping below is skipped.
    ASSERT_EQ(replica.ParseData(cursor, block.constData() + block.size(), 0), 1) << replica.m_strError.toStdString();
    // Securities need a further step after parsing: MapRow is run over the whole list, so after an
    // update without clear it also sees rows from earlier blocks. Replicas of other types skip
    // this.
    if (auto* securities = dynamic_cast<CSecuritiesList*>(&replica)) {
        for (CItem* row : *securities)
            securities->MapRow(static_cast<CLSecurity*>(row));
    }
}

CItem* SessionTerminal::Row(CTableBase& replica, int position)
{
    return replica.GetAt(position);
}

// Gives a value for all six fields of SECURITIES. With the defaults left alone, DECIMALS is
// written as 2 and ROWSTATE as 0, so an update made this way overwrites those two as well.
testkit::RowValues Security(const char* board, const char* code, const char* name, int last, int decimals, int state)
{
    return {{QStringLiteral("SECBOARD"), board}, {QStringLiteral("SECCODE"), code}, {QStringLiteral("SHORTNAME"), name},
            {QStringLiteral("LAST"), last},      {QStringLiteral("DECIMALS"), decimals},
            {QStringLiteral("ROWSTATE"), state}};
}

} // namespace fake

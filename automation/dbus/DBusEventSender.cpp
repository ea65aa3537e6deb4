/*
 * Turns queued event rows into targeted D-Bus signals on one thread of its own. Post and PostRow
 * put a row into its client's queue under m_lock; Run takes up to kTurn rows from the client at
 * the front of m_ready, then builds and sends them with the lock released. FlushTo, Flush and a
 * post beyond the limit sleep on m_sent, which Run notifies after each turn. A client is idle only
 * with nothing waiting and nothing in sending, so a flush also covers rows Run holds outside the
 * queue.
 */
#include "automation/dbus/DBusEventSender.h"

#include "automation/RowArrays.h"

#include <QDBusVariant>

#include <algorithm>
#include <vector>

namespace {

// Rows of one client made into messages per turn; a flush waits for at most
// one such turn of another client beyond its own rows.
constexpr size_t kTurn = 64;
// The room a client's queue keeps between bursts, in rows.
constexpr size_t kKeptRoom = 4096;

} // namespace

bool IsPlainDBusValue(const Variant& value)
{
    // Asked of every value of every row: the kind's index, not its type number.
    if (value.If<ObjectRef<AutomationObject>>())
        return false;
    if (const Variant::Array* items = value.Items())
        return std::all_of(items->begin(), items->end(), [](const Variant& item) { return IsPlainDBusValue(item); });
    return true;
}

// The value must have passed IsPlainDBusValue: an object would share the branch of an empty value
// and come out as an empty list.
QVariant PlainDBusValue(const Variant& value)
{
    switch (value.Type()) {
    case VarType::I2:
        return QVariant::fromValue(short(*value.If<int16_t>()));
    case VarType::I4:
        return QVariant::fromValue(int(*value.If<int32_t>()));
    case VarType::I8:
        return QVariant::fromValue(qlonglong(*value.If<int64_t>()));
    case VarType::R8:
        return QVariant::fromValue(*value.If<double>());
    case VarType::Date:
        return QVariant::fromValue(value.If<Variant::DateValue>()->days);
    case VarType::BStr: {
        const QString& text = *value.If<QString>();
        return QVariant::fromValue(text.isNull() ? QString(QLatin1String("")) : text);
    }
    case VarType::Bool:
        return QVariant::fromValue(*value.If<bool>());
    case VarType::UI1:
        return QVariant::fromValue(uchar(*value.If<uint8_t>()));
    case VarType::ArrayOfVariant: {
        QVariantList items;
        const Variant::Array& array = *value.Items();
        items.reserve(qsizetype(array.size()));
        // Each item is wrapped on its own, so a mixed array keeps its types: an I4 of 5 beside a
        // text becomes two variants, one holding an int and one a string.
        for (const Variant& item : array)
            items.push_back(QVariant::fromValue(QDBusVariant(PlainDBusValue(item))));
        return items;
    }
    case VarType::Empty:
    case VarType::Dispatch:
    case VarType::Unknown:
        break;
    }
    return QVariantList();
}

// Overwrites and does not insert: args must already hold a placeholder at each index named in
// later, since indexing does not lengthen the list.
void PutLater(QVariantList& args, const DBusLater& later)
{
    for (const auto& [at, value] : later)
        args[at] = QVariant::fromValue(QDBusVariant(PlainDBusValue(value)));
}

CDBusEventSender::CDBusEventSender(const QDBusConnection& connection, Admit admit)
    : CDBusEventSender([connection](const QDBusMessage& message) { connection.send(message); }, std::move(admit))
{
}

// m_thread is declared last in the class, so the lock, the conditions and the queues are built
// before Run starts using them.
CDBusEventSender::CDBusEventSender(std::function<void(const QDBusMessage&)> send, Admit admit)
    : m_send(std::move(send)), m_admit(std::move(admit)), m_thread([this] { Run(); })
{
}

CDBusEventSender::~CDBusEventSender()
{
    {
        // m_stop changes under the lock so that Run cannot check it, miss the change and then
        // sleep through the notification.
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
    }
    m_work.notify_one();
    m_thread.join();
}

void CDBusEventSender::Post(const QString& client, const QString& path, const QString& interface, const QString& name,
                            QVariantList args, DBusLater later)
{
    Row row;
    row.args = std::move(args);
    row.later = std::move(later);
    Queue(client, path, interface, name, std::move(row));
}

// count must be from 1 to 4: numbers has four places, and Run tells a row's event from a posted
// one by count being above zero.
void CDBusEventSender::PostRow(const QString& client, const QString& path, const QString& interface,
                               const QString& name, const RowNumbers& numbers, int count, Variant fields)
{
    Row row;
    row.numbers = numbers;
    row.count = count;
    row.fields = std::move(fields);
    Queue(client, path, interface, name, std::move(row));
}

QVariantList CDBusEventSender::RowArguments(const RowNumbers& numbers, int count, const Variant& fields)
{
    QVariantList args;
    args.reserve(count + 1);
    for (int i = 0; i < count; ++i)
        args.push_back(QVariant(int(numbers[size_t(i)])));
    args.push_back(QVariant::fromValue(QDBusVariant(PlainDBusValue(fields))));
    return args;
}

void CDBusEventSender::Queue(const QString& client, const QString& path, const QString& interface,
                             const QString& name, Row&& row)
{
    bool wake = false;
    {
        std::unique_lock<std::mutex> hold(m_lock);
        Client* c = &m_clients[client];
        if (c->Waiting() + c->sending >= kMaxQueued) {
            m_sent.wait(hold, [&] {
                // The lock is free during the wait and the table may change, so the entry is
                // looked up again at each check and c does not keep pointing to an old place.
                c = &m_clients[client];
                return c->Waiting() + c->sending < kMaxQueued;
            });
        }
        // A new row cancels an earlier Forget that was still waiting for the queue to drain.
        c->gone = false;
        // Run takes rows in this same order and tracks the target in taken, so a row marked
        // sameTarget gets its texts back there.
        if (c->queued.Is(path, interface, name)) {
            row.sameTarget = true;
        } else {
            row.path = path;
            row.interface = interface;
            row.name = name;
            c->queued = Target{path, interface, name};
        }
        c->rows.push_back(std::move(row));
        if (!c->ready) {
            c->ready = true;
            m_ready.push_back(client);
        }
        // The sender sleeps only when nothing is queued: one wake-up per burst.
        wake = m_queued++ == 0;
    }
    if (wake)
        m_work.notify_one();
}

void CDBusEventSender::FlushTo(const QString& client)
{
    std::unique_lock<std::mutex> hold(m_lock);
    auto it = m_clients.find(client);
    if (it == m_clients.end() || Idle(*it))
        return;
    // Its rows go next.
    if (it->ready) {
        const auto at = std::find(m_ready.begin(), m_ready.end(), client);
        if (at != m_ready.end() && at != m_ready.begin()) {
            m_ready.erase(at);
            m_ready.push_front(client);
        }
    }
    // Looked up by name at each check, because Run may erase a forgotten client meanwhile; a
    // missing entry counts as flushed.
    m_sent.wait(hold, [&] {
        const auto c = m_clients.constFind(client);
        return c == m_clients.constEnd() || Idle(*c);
    });
}

void CDBusEventSender::Flush()
{
    std::unique_lock<std::mutex> hold(m_lock);
    m_sent.wait(hold, [&] {
        return std::all_of(m_clients.cbegin(), m_clients.cend(), [&](const Client& c) { return Idle(c); });
    });
}

void CDBusEventSender::Forget(const QString& client)
{
    std::lock_guard<std::mutex> hold(m_lock);
    const auto it = m_clients.find(client);
    if (it == m_clients.end())
        return;
    if (Idle(*it))
        m_clients.erase(it);
    else
        it->gone = true;
}

// Rows Run has taken for its current turn are no longer counted, so zero does not mean that the
// last signal has been sent.
int CDBusEventSender::Queued() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_queued;
}

void CDBusEventSender::Run()
{
    std::vector<Row> turn;
    turn.reserve(kTurn);
    std::vector<Variant::Array> spent;
    spent.reserve(kTurn);
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        m_work.wait(hold, [&] { return m_stop || !m_ready.empty(); });
        if (m_ready.empty())
            return;  // stopped, and every row is out
        const QString client = m_ready.front();
        m_ready.pop_front();
        // This reference is not used past the unlock below, since a post may then move the table's
        // entries.
        Client& c = m_clients[client];
        const size_t taken = std::min(kTurn, size_t(c.Waiting()));
        for (size_t i = c.next; i < c.next + taken; ++i) {
            Row& row = c.rows[i];
            if (row.sameTarget) {
                row.path = c.taken.path;
                row.interface = c.taken.interface;
                row.name = c.taken.name;
            } else {
                c.taken = Target{row.path, row.interface, row.name};
            }
            turn.push_back(std::move(row));
        }
        c.next += taken;
        if (c.Waiting() == 0) {
            // The rows left are moved out and own nothing; the room stays
            // for the next burst, unless a flood made it large.
            c.rows.clear();
            c.next = 0;
            if (c.rows.capacity() > kKeptRoom)
                c.rows.shrink_to_fit();
        } else if (c.next >= kTurn * 16 && c.next * 2 >= c.rows.size()) {
            // Moved-out rows at the front are cut off only when they number at least 1024 and make
            // up half the vector, which keeps the shifting rare: with 3000 rows and no new ones
            // the cut comes after 1536.
            c.rows.erase(c.rows.begin(), c.rows.begin() + ptrdiff_t(c.next));
            c.next = 0;
        }
        // Set before the lock is released: the rows are in no queue now, and without it a flush
        // would return before they are sent.
        c.sending = int(turn.size());
        m_queued -= int(turn.size());
        // A client with more rows waits for its next turn behind the others.
        c.ready = c.Waiting() > 0;
        if (c.ready)
            m_ready.push_back(client);
        hold.unlock();
        for (Row& row : turn) {
            // Asked for each row, so a refusal during the turn can stop the rest of it; a dropped
            // row still counts as done for those waiting.
            if (!m_admit || m_admit(client)) {
                if (row.count > 0)
                    row.args = RowArguments(row.numbers, row.count, row.fields);
                else
                    PutLater(row.args, row.later);
                QDBusMessage signal = QDBusMessage::createTargetedSignal(client, row.path, row.interface, row.name);
                signal.setArguments(row.args);
                m_send(signal);
            }
            if (Variant::Array* array = row.fields.If<Variant::Array>())
                spent.push_back(std::move(*array));
        }
        // The rows die outside the lock: their values may be large.
        turn.clear();
        row_arrays::GiveBack(spent);
        hold.lock();
        const auto it = m_clients.find(client);
        if (it != m_clients.end()) {
            it->sending = 0;
            if (it->gone && Idle(*it))
                m_clients.erase(it);
        }
        hold.unlock();
        m_sent.notify_all();
        hold.lock();
    }
}

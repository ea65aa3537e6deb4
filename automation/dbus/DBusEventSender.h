#pragma once
// Events leave the user-interface thread as rows handed to a queue; a thread
// of the sender's own makes the bus messages of them and hands them to the
// connection. Making a message of a row and posting it to the connection's
// thread cost the user-interface thread a wake-up of that thread per event:
// on a busy machine a burst of trades kept it from its windows for hundreds
// of milliseconds. Handing a row over costs a lock and a move.
//
// Each client has a queue of its own, so that its events go out in the order
// they were fired, as before, and the clients take turns: rows piling up for
// one client do not hold back another's. A reply must not overtake the
// events fired before it to the same client: before the server replies to a
// client it waits (FlushTo) until that client's rows have been handed to the
// connection; that client goes next, and a client with nothing queued costs
// the wait nothing.
//
// Rows to a client the gate holds back (DBusEventGate.h) are dropped by the
// sender rather than sent to be refused: the replies the user-interface
// thread sends queue behind what the connection holds, and a flood of
// events the bus refuses one by one would hold them there for a long while.
//
// The values of an event that hold no object (the fields of a row as an
// array, a number, a text) go to the sender as they are and are made into
// bus values there, on its thread: for a table of many rows that making was
// most of what each row cost the user-interface thread. A value holding an
// object is made on the user-interface thread, where its object lives.
//
// A row's event (AddRow, UpdateRow: numbers, then the row's values) is the
// bulk of what goes out, and comes in bursts: its numbers stay plain numbers
// and its values one array until the sender makes them into bus values, so
// that handing a row over allocates nothing on the user-interface thread. The
// array goes back to be filled again (RowArrays.h) rather than being freed
// on the sender's thread, and a client's queue keeps its room between
// bursts: freeing on one thread what the other allocated made each free wait
// for the other thread's allocator lock.
//
// Each client may have at most kMaxQueued rows waiting. A client the bus
// refuses has its rows dropped (above), so its queue empties at once; a
// client that reads gets every row: a post beyond its limit waits until the
// sender has handed some of its rows to the connection, as every post did
// before the sender had a thread of its own.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QString>
#include <QVariantList>

#include "platform/automation/Variant.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// Arguments of an event left to the sender: the place of each among the
// event's arguments, and its value.
using DBusLater = std::vector<std::pair<int, Variant>>;
// Whether the value holds no object (may be made into a bus value on any thread).
bool IsPlainDBusValue(const Variant& value);
// A value without objects as an event carries it (nothing is an empty array).
QVariant PlainDBusValue(const Variant& value);
// Puts each value left for later in its place, as an event's value (wrapped
// as a variant).
void PutLater(QVariantList& args, const DBusLater& later);

class CDBusEventSender {
public:
    static constexpr int kMaxQueued = 1 << 15;

    // Whether a row to the client goes out now (any thread).
    using Admit = std::function<bool(const QString& client)>;
    // Sends through the connection (QDBusConnection::send may be called
    // from any thread).
    CDBusEventSender(const QDBusConnection& connection, Admit admit);
    // Sends through `send`, on the sender's thread (tests).
    explicit CDBusEventSender(std::function<void(const QDBusMessage&)> send, Admit admit = {});
    // Hands every row still queued to the connection, then ends the thread.
    ~CDBusEventSender();
    CDBusEventSender(const CDBusEventSender&) = delete;
    CDBusEventSender& operator=(const CDBusEventSender&) = delete;

    // Queues a signal to the client (a unique bus name); returns at once
    // unless the client already has kMaxQueued rows waiting. The values in
    // `later` take their places among `args` on the sender's thread.
    void Post(const QString& client, const QString& path, const QString& interface, const QString& name,
              QVariantList args, DBusLater later = {});
    // The numbers of a row's event; the event's arguments are these (as
    // ints), then `fields`.
    using RowNumbers = std::array<int32_t, 4>;
    // Queues a row's event as Post does: its arguments are the first `count`
    // numbers, then `fields` as a bus value (made by the sender; it must hold
    // no object).
    void PostRow(const QString& client, const QString& path, const QString& interface, const QString& name,
                 const RowNumbers& numbers, int count, Variant fields);
    // The arguments of a row's event as PostRow makes them.
    static QVariantList RowArguments(const RowNumbers& numbers, int count, const Variant& fields);
    // Returns once every row queued so far for the client has been handed to
    // the connection; at once when there is none.
    void FlushTo(const QString& client);
    // Returns once every row queued so far has been handed to the connection.
    void Flush();

    // The client left the bus: its queue goes once its rows are out.
    void Forget(const QString& client);

    // Rows waiting now, for all clients.
    int Queued() const;

private:
    struct Row {
        QString path;
        QString interface;
        QString name;
        QVariantList args;
        DBusLater later;
        // A row's event (count > 0): the arguments are made of these.
        RowNumbers numbers{};
        int count = 0;
        Variant fields;
        // Sent to the path, interface and name of the row before it in its
        // client's queue (and left empty here).
        bool sameTarget = false;
    };
    // Where a client's latest row went: rows of a burst all go to the same
    // object's signal, and a row that names it again copies no text. Both
    // threads would count references on the node's texts otherwise, taking
    // the count from each other at every row.
    struct Target {
        QString path;
        QString interface;
        QString name;
        bool Is(const QString& p, const QString& i, const QString& n) const
        {
            return !path.isNull() && name == n && path == p && interface == i;
        }
    };
    struct Client {
        // rows[next...] are not yet taken by the sender; the rows before are
        // moved out (empty), and go when the sender has taken them all.
        std::vector<Row> rows;
        size_t next = 0;
        int sending = 0;     // taken, not yet handed to the connection
        bool ready = false;  // in m_ready
        bool gone = false;   // left the bus (Forget)
        Target queued;       // of the latest row queued
        Target taken;        // of the latest row the sender took
        int Waiting() const { return int(rows.size() - next); }
    };
    void Queue(const QString& client, const QString& path, const QString& interface, const QString& name, Row&& row);
    void Run();
    bool Idle(const Client& c) const { return c.Waiting() == 0 && c.sending == 0; }

    std::function<void(const QDBusMessage&)> m_send;
    Admit m_admit;
    mutable std::mutex m_lock;
    std::condition_variable m_work;  // rows queued, or the end
    std::condition_variable m_sent;  // rows handed to the connection
    QHash<QString, Client> m_clients;
    std::deque<QString> m_ready;  // clients with rows, in turn
    int m_queued = 0;
    bool m_stop = false;
    std::thread m_thread;
};

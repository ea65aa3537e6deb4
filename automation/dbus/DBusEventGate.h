#pragma once
// Events to a client that does not read. The bus daemon keeps a queue of
// bounded size for each client and refuses what a client that stopped
// reading leaves no room for, answering each refused signal with an error.
// Sending such a client event after event kept the daemon refusing, logging
// and answering every one of them, and the terminal's replies to its other
// clients waited behind that work: a stopped script froze the others' calls
// for a hundred milliseconds and more.
//
// The gate watches the bus's refusals (a filter on the connection, which
// runs on the connection's own thread) and holds a refused client's events
// back for a short while; then they flow again, and the next refusal holds
// them again. A client that reads is never refused and never held back:
// its events go out as before, in the same order. What the bus refused and
// what was held back is counted per client and summed up once a second.
#include <QDBusConnection>
#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

class CDBusEventGate {
public:
    // How long a refused client's events are held back.
    static constexpr std::chrono::milliseconds kHold{250};

    // Watches the connection's refusals, when the bus library can be
    // reached (see Watching).
    explicit CDBusEventGate(const QDBusConnection& connection);
    ~CDBusEventGate();
    CDBusEventGate(const CDBusEventGate&) = delete;
    CDBusEventGate& operator=(const CDBusEventGate&) = delete;

    // Whether the bus's refusals reach the gate.
    bool Watching() const { return m_watch != nullptr; }

    // Whether an event to the owner goes out now; one held back is counted
    // unless `count` is false (a row its sink was asked about is counted then).
    bool Admit(const QString& owner, bool count = true);
    // The bus refused a signal to the owner. Any thread.
    void Refused(const QString& owner);
    // The owner left the bus: its counts go.
    void Forget(const QString& owner);
    // One line per client with refusals or held-back events since the last
    // call (the counts start again from zero).
    QStringList TakeSummary();

    // The client a refusal names: the bus's LimitsExceeded error for a
    // signal, whose text says `destination=":1.5"`; empty for anything else.
    static QString RefusedDestination(const char* errorName, const char* text);

private:
    struct Counts {
        std::chrono::steady_clock::time_point heldUntil{};
        int64_t refused = 0;
        int64_t heldBack = 0;
    };
    struct State {
        std::mutex lock;
        QHash<QString, Counts> clients;
    };
    struct Watch;
    static void Count(State& state, const QString& owner);

    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::unique_ptr<Watch> m_watch;
};

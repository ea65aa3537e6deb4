#include "automation/dbus/DBusEventGate.h"

#include <cstring>
#include <unordered_map>

#include <dlfcn.h>

namespace {

// The few entry points of the bus library the filter needs. The library is
// the one Qt's bus module already loaded; it is looked up rather than
// linked, as its development files are not part of the build.
extern "C" {
struct DBusConnection;
struct DBusMessage;
using DBusHandleMessageFunction = int (*)(DBusConnection*, DBusMessage*, void*);
using DBusFreeFunction = void (*)(void*);
}
constexpr int kHandlerNotYetHandled = 1;  // DBUS_HANDLER_RESULT_NOT_YET_HANDLED
constexpr int kMessageTypeError = 3;      // DBUS_MESSAGE_TYPE_ERROR
constexpr int kTypeString = 's';          // DBUS_TYPE_STRING

struct BusLibrary {
    uint32_t (*addFilter)(DBusConnection*, DBusHandleMessageFunction, void*, DBusFreeFunction) = nullptr;
    void (*removeFilter)(DBusConnection*, DBusHandleMessageFunction, void*) = nullptr;
    int (*type)(DBusMessage*) = nullptr;
    const char* (*errorName)(DBusMessage*) = nullptr;
    const char* (*sender)(DBusMessage*) = nullptr;
    uint32_t (*iterInit)(DBusMessage*, void*) = nullptr;
    int (*iterArgType)(void*) = nullptr;
    void (*iterGetBasic)(void*, void*) = nullptr;

    bool Complete() const
    {
        return addFilter && removeFilter && type && errorName && sender && iterInit && iterArgType && iterGetBasic;
    }
};

template <class F>
void Find(F& f, const char* name)
{
    f = reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

const BusLibrary* Library()
{
    static const BusLibrary library = [] {
        BusLibrary l;
        Find(l.addFilter, "dbus_connection_add_filter");
        Find(l.removeFilter, "dbus_connection_remove_filter");
        Find(l.type, "dbus_message_get_type");
        Find(l.errorName, "dbus_message_get_error_name");
        Find(l.sender, "dbus_message_get_sender");
        Find(l.iterInit, "dbus_message_iter_init");
        Find(l.iterArgType, "dbus_message_iter_get_arg_type");
        Find(l.iterGetBasic, "dbus_message_iter_get_basic");
        return l;
    }();
    return library.Complete() ? &library : nullptr;
}

} // namespace

struct CDBusEventGate::Watch {
    const BusLibrary* library = nullptr;
    DBusConnection* connection = nullptr;
    QDBusConnection keep;  // the connection outlives the filter
    // What the filter is given: the gate's key among the watched gates, not
    // its state. The library frees the filter's data (Free) on the thread
    // that removes it, while a call of the filter that had already begun on
    // the connection's thread may still run; and it hands the data over
    // under a lock of its own, which orders nothing of ours. A call that
    // finds the key gone counts nothing; one that finds it keeps the state
    // alive until it returns.
    uintptr_t key = 0;

    explicit Watch(const QDBusConnection& c) : keep(c) {}

    static int Filter(DBusConnection*, DBusMessage* message, void* data)
    {
        const BusLibrary* l = Library();
        if (!l || l->type(message) != kMessageTypeError)
            return kHandlerNotYetHandled;
        const char* name = l->errorName(message);
        const char* from = l->sender(message);
        if (!name || !from || std::strcmp(from, "org.freedesktop.DBus") != 0)
            return kHandlerNotYetHandled;
        // DBusMessageIter is a public structure of fixed size, well below this.
        alignas(16) unsigned char iter[256];
        const char* text = nullptr;
        if (l->iterInit(message, iter) && l->iterArgType(iter) == kTypeString)
            l->iterGetBasic(iter, &text);
        const QString client = RefusedDestination(name, text);
        if (client.isEmpty())
            return kHandlerNotYetHandled;
        if (const std::shared_ptr<State> state = Watched(reinterpret_cast<uintptr_t>(data)))
            Count(*state, client);
        // Nobody waits for the answer to a signal: the library drops it.
        return kHandlerNotYetHandled;
    }
    static void Free(void* data)
    {
        std::lock_guard<std::mutex> hold(Gates().lock);
        Gates().states.erase(reinterpret_cast<uintptr_t>(data));
    }

    struct Registry {
        std::mutex lock;
        std::unordered_map<uintptr_t, std::weak_ptr<State>> states;
        uintptr_t next = 0;
    };
    static Registry& Gates()
    {
        static Registry* registry = new Registry;  // filters may run while the program ends
        return *registry;
    }
    static uintptr_t Enter(const std::shared_ptr<State>& state)
    {
        std::lock_guard<std::mutex> hold(Gates().lock);
        const uintptr_t key = ++Gates().next;
        Gates().states.emplace(key, state);
        return key;
    }
    static std::shared_ptr<State> Watched(uintptr_t key)
    {
        std::lock_guard<std::mutex> hold(Gates().lock);
        const auto it = Gates().states.find(key);
        return it == Gates().states.end() ? nullptr : it->second.lock();
    }
};

CDBusEventGate::CDBusEventGate(const QDBusConnection& connection)
{
    const BusLibrary* library = Library();
    auto* raw = static_cast<DBusConnection*>(connection.internalPointer());
    if (!library || !raw || !connection.isConnected())
        return;
    auto watch = std::make_unique<Watch>(connection);
    watch->library = library;
    watch->connection = raw;
    watch->key = Watch::Enter(m_state);
    void* data = reinterpret_cast<void*>(watch->key);
    if (!library->addFilter(raw, &Watch::Filter, data, &Watch::Free)) {
        Watch::Free(data);
        return;
    }
    m_watch = std::move(watch);
}

CDBusEventGate::~CDBusEventGate()
{
    // The library forgets the key (Watch::Free); a call of the filter still
    // running holds the state until it returns.
    if (m_watch)
        m_watch->library->removeFilter(m_watch->connection, &Watch::Filter, reinterpret_cast<void*>(m_watch->key));
}

QString CDBusEventGate::RefusedDestination(const char* errorName, const char* text)
{
    if (!errorName || !text || std::strcmp(errorName, "org.freedesktop.DBus.Error.LimitsExceeded") != 0)
        return QString();
    const QLatin1String all(text);
    if (!all.contains(QLatin1String("type=\"signal\"")))
        return QString();
    const QLatin1String key("destination=\"");
    const qsizetype at = all.indexOf(key);
    if (at < 0)
        return QString();
    const qsizetype from = at + key.size();
    const qsizetype to = all.indexOf(QLatin1Char('"'), from);
    if (to <= from)
        return QString();
    // Only a unique name: the bus names the connection it refused for.
    const QString name = QString(all.sliced(from, to - from));
    return name.startsWith(QLatin1Char(':')) ? name : QString();
}

bool CDBusEventGate::Admit(const QString& owner, bool count)
{
    std::lock_guard<std::mutex> hold(m_state->lock);
    const auto it = m_state->clients.find(owner);
    if (it == m_state->clients.end() || std::chrono::steady_clock::now() >= it->heldUntil)
        return true;
    if (count)
        ++it->heldBack;
    return false;
}

void CDBusEventGate::Count(State& state, const QString& owner)
{
    std::lock_guard<std::mutex> hold(state.lock);
    Counts& counts = state.clients[owner];
    ++counts.refused;
    counts.heldUntil = std::chrono::steady_clock::now() + kHold;
}

void CDBusEventGate::Refused(const QString& owner)
{
    Count(*m_state, owner);
}

void CDBusEventGate::Forget(const QString& owner)
{
    std::lock_guard<std::mutex> hold(m_state->lock);
    m_state->clients.remove(owner);
}

QStringList CDBusEventGate::TakeSummary()
{
    QStringList lines;
    std::lock_guard<std::mutex> hold(m_state->lock);
    const auto now = std::chrono::steady_clock::now();
    for (auto it = m_state->clients.begin(); it != m_state->clients.end();) {
        Counts& c = it.value();
        const bool quiet = c.refused == 0 && c.heldBack == 0;
        if (!quiet)
            lines.push_back(QStringLiteral("Automation: client %1 reads no events: the bus refused %2 and %3 more "
                                           "were held back")
                                .arg(it.key())
                                .arg(c.refused)
                                .arg(c.heldBack));
        c.refused = 0;
        c.heldBack = 0;
        // A client that has started reading again is forgotten.
        if (quiet && now >= c.heldUntil) {
            it = m_state->clients.erase(it);
            continue;
        }
        ++it;
    }
    return lines;
}

#pragma once
// The connection list of one event interface of one object: the sinks that
// clients advised, each known to its client by a cookie.
//
// The list keeps the numbering clients rely on: a sink's cookie is its 1-based
// position; the list starts with room for 4 and doubles when full; Unadvise
// empties a position without moving the others, and the next Advise takes
// the first empty position, so cookies are reused.
//
// Firing calls every connected sink in position order. It first takes a
// snapshot of the list under the lock and calls the sinks outside it, so a
// sink may advise, unadvise or fire again from inside its handler. The
// snapshot shares ownership of its sinks: a sink unadvised during a firing
// stays alive until the firing is done, and a sink advised during a firing is
// first called for the next event. What a sink returns is not looked at: a
// sink that fails keeps its connection and receives the next event.
#include "platform/automation/HResult.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

template <class Sink>
class EventSource {
public:
    struct Connection {
        uint32_t cookie = 0;
        std::shared_ptr<Sink> sink;
    };

    EventSource() = default;
    EventSource(const EventSource&) = delete;
    EventSource& operator=(const EventSource&) = delete;

    // A null sink or a null cookie pointer gives E_POINTER; a list that
    // cannot grow gives CONNECT_E_ADVISELIMIT. The cookie is 0 on failure.
    HResult Advise(std::shared_ptr<Sink> sink, uint32_t* cookie)
    {
        if (!cookie)
            return E_POINTER;
        *cookie = 0;
        if (!sink)
            return E_POINTER;
        std::lock_guard lock(m_lock);
        try {
            if (m_sinks.empty())
                m_sinks.resize(kInitialRoom);
            size_t i = 0;
            while (i < m_sinks.size() && m_sinks[i])
                ++i;
            if (i == m_sinks.size())
                m_sinks.resize(m_sinks.size() * 2);
            m_sinks[i] = std::move(sink);
            *cookie = uint32_t(i + 1);
        } catch (const std::bad_alloc&) {
            return CONNECT_E_ADVISELIMIT;
        }
        return S_OK;
    }

    // A cookie of 0, beyond the list or naming an empty position gives
    // CONNECT_E_NOCONNECTION.
    HResult Unadvise(uint32_t cookie)
    {
        std::shared_ptr<Sink> dropped;  // released outside the lock
        std::lock_guard lock(m_lock);
        if (cookie == 0 || cookie > m_sinks.size() || !m_sinks[cookie - 1])
            return CONNECT_E_NOCONNECTION;
        dropped = std::exchange(m_sinks[cookie - 1], nullptr);
        return S_OK;
    }

    // The connected sinks with their cookies, in position order.
    std::vector<Connection> Connections() const
    {
        std::vector<Connection> out;
        std::lock_guard lock(m_lock);
        for (size_t i = 0; i < m_sinks.size(); ++i) {
            if (m_sinks[i])
                out.push_back(Connection{uint32_t(i + 1), m_sinks[i]});
        }
        return out;
    }

    // Calls call(sink) for every sink connected when the firing starts.
    template <class Call>
    void Fire(Call&& call) const
    {
        std::vector<std::shared_ptr<Sink>> snapshot;
        {
            std::lock_guard lock(m_lock);
            snapshot.reserve(m_sinks.size());
            for (const auto& s : m_sinks) {
                if (s)
                    snapshot.push_back(s);
            }
        }
        for (const auto& s : snapshot)
            call(*s);
    }

    // Positions of the list, empty ones included.
    size_t Room() const
    {
        std::lock_guard lock(m_lock);
        return m_sinks.size();
    }
    bool HasConnections() const
    {
        std::lock_guard lock(m_lock);
        for (const auto& s : m_sinks) {
            if (s)
                return true;
        }
        return false;
    }

    // Drops every connection (the owning object goes away).
    void Clear()
    {
        std::vector<std::shared_ptr<Sink>> dropped;
        std::lock_guard lock(m_lock);
        dropped.swap(m_sinks);
    }

private:
    static constexpr size_t kInitialRoom = 4;

    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<Sink>> m_sinks;
};

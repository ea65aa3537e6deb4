#pragma once
// The session of one slot. This holds what the wire client reads and writes
// of its owning session: the slot number, the ids and wire switches the login
// granted, the no-response settings and the traffic counters. The rest of the
// session (settings, replicas, worker, login values) joins it later.
#include <cstdint>

class CRequestSocket {
public:
    CRequestSocket() = default;
    CRequestSocket(const CRequestSocket&) = delete;
    CRequestSocket& operator=(const CRequestSocket&) = delete;

    int m_nSlot = 0;

    // Ids from the login reply.
    int m_nBaseSessionID = 0;
    int m_nSessionID = 0;
    int m_nTerminalID = 0;
    int m_nFirmID = -1;
    int m_nClientID = -1;

    // Transactions carry this connection word; nothing gives it another value.
    int m_nConnection = -1;

    // Wire switches granted by the login's option bits: bit 11 lets replies be
    // compressed (request bit 31), bit 10 lets requests be compressed (bit 24),
    // bits 13 and 12 are copied into request bits 1 and 0.
    int m_bRight11 = 0;
    int m_bRight10 = 0;
    int m_bRight13 = 0;
    int m_bRight12 = 0;

    // No-response settings: warning enabled, reconnect enabled, their seconds.
    int m_bNoResponseWarning = 1;
    int m_bNoResponseReconnect = 0;
    int m_nNoResponseWarning = 10;
    int m_nNoResponseReconnect = 60;

    // Traffic counters. The worker adds to them; the user interface reads and
    // zeroes them without a lock (a mixed reading is accepted).
    int64_t m_nRecvBytes = 0;       // received, after inflation
    int64_t m_nSentBytes = 0;       // sent, before compression
    int64_t m_nRecvWireBytes = 0;   // received on the wire
    int64_t m_nSentWireBytes = 0;   // sent on the wire
    int m_nConnections = 0;
    double m_dRecvRate = 0.0;       // bytes per millisecond

    void ResetTrafficCounters()
    {
        m_nRecvBytes = m_nSentBytes = m_nRecvWireBytes = m_nSentWireBytes = 0;
        m_nConnections = 0;
        m_dRecvRate = 0.0;
    }
};

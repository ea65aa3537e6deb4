#pragma once
// Blocking socket steps for the responders' threads. Each waits in short
// slices so that a stop request or a client that went away ends it promptly,
// and none waits longer than its limit.
#include <QAbstractSocket>
#include <QByteArray>
#include <QElapsedTimer>

#include <atomic>

namespace responders {

inline constexpr int kSliceMs = 20;

// True while the socket may still deliver or take bytes.
inline bool Alive(const QAbstractSocket& s)
{
    return s.state() == QAbstractSocket::ConnectedState;
}

// Waits until the socket has bytes to read (true), or the limit passes, the
// stop is requested or the peer leaves (false).
inline bool WaitReadable(QAbstractSocket& s, const std::atomic<bool>& stop, int limitMs)
{
    QElapsedTimer t;
    t.start();
    while (!stop.load() && t.elapsed() < limitMs) {
        if (s.bytesAvailable() > 0)
            return true;
        if (!Alive(s))
            return false;
        s.waitForReadyRead(kSliceMs);
    }
    return s.bytesAvailable() > 0;
}

// One line ending in LF (the CR LF kept) into `line`.
inline bool ReadLine(QAbstractSocket& s, QByteArray& line, const std::atomic<bool>& stop, int limitMs)
{
    QElapsedTimer t;
    t.start();
    while (!s.canReadLine()) {
        if (stop.load() || t.elapsed() >= limitMs || !Alive(s))
            return false;
        s.waitForReadyRead(kSliceMs);
    }
    line = s.readLine();
    return true;
}

// Writes every byte and waits until they left (false when the peer went
// away, the stop was requested or the limit passed).
inline bool WriteAll(QAbstractSocket& s, const QByteArray& bytes, const std::atomic<bool>& stop, int limitMs)
{
    if (!bytes.isEmpty() && s.write(bytes) != bytes.size())
        return false;
    QElapsedTimer t;
    t.start();
    while (s.bytesToWrite() > 0) {
        if (stop.load() || t.elapsed() >= limitMs || !Alive(s))
            return false;
        s.waitForBytesWritten(kSliceMs);
    }
    return true;
}

// Closes gracefully and waits a little for the peer to see it.
inline void CloseGracefully(QAbstractSocket& s)
{
    s.disconnectFromHost();
    if (s.state() != QAbstractSocket::UnconnectedState)
        s.waitForDisconnected(200);
    s.abort();
}

} // namespace responders

/*
 * Exchanges framed requests and replies with a gateway over one socket. Connect stores the address
 * and opens the socket; Execute then lays a request out in m_send, frames and sends it, reads one
 * whole message into m_recv and parses it into a CReply. The read methods share the position
 * m_nReadPos and the limit m_nMessageEnd, which ReceiveMessage sets for each message. Framing and
 * receiving report trouble by throwing, and SendAll, ReceiveAll and ReceiveReply turn that into a
 * logged text and a 0. When the stream is out of step the socket is closed, so it must be opened
 * again before the next exchange.
 */
#include "session/GatewayClient.h"

#include "core/Cp1251.h"
#include "core/LogTrace.h"
#include "platform/Clock.h"
#include "platform/TickCount.h"
#include "session/RequestSocket.h"
#include "session/ServerAddress.h"
#include "session/SessionTrace.h"
#include "session/SocketError.h"
#include "session/WireFormat.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>
#include <zlib.h>

namespace {

constexpr qsizetype kInitialBuffer = 4096;
// The most one read asks for while the announced length is still unknown, and the smallest receive
// buffer ReceiveMessage works with.
constexpr qsizetype kReceiveChunk = 0x8000;
constexpr int kConnectTimeoutMs = 5000;
constexpr int kCreateAttempts = 4;

// The steady clock keeps the measured time right when the system time is changed.
double ElapsedMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

CGatewayClient::CGatewayClient()
{
    // Made here, once every member it copies has its value.
    m_pTableRequest = std::make_unique<CRequest>(*this);
    // Selects the table-list branch in BuildRequest.
    m_pTableRequest->m_nFlags = Wire::kTableListRequest;
    // The receive buffer is written through its data pointer and so needs a real size; the send
    // buffer is filled by appending and needs only capacity.
    m_recv.resize(kInitialBuffer);
    m_send.reserve(kInitialBuffer);
}

CGatewayClient::~CGatewayClient() = default;

// The parameters are kept in members so that OpenSocket can connect again without them. Returns 0
// when connected and -1 otherwise.
int CGatewayClient::Connect(const QString& server, int remotePort, const QString& login, const QString& password,
                            int giveUpSeconds, int passThrough, const QString& description)
{
    m_sServer = server;
    m_nRemotePort = remotePort;
    m_sLogin = login;
    m_sPassword = password;
    m_nGiveUp = giveUpSeconds;
    m_nPassThrough = passThrough;
    m_sDescription = description;
    return OpenSocket();
}

int CGatewayClient::OpenSocket()
{
    m_socket.Close();
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        if (m_socket.Create(m_nBasePort))
            break;
        // Only a busy fixed port is worth another try. From base port 4000 the attempts use 4000,
        // 4001, 4002 and 4003, and m_nBasePort keeps the number reached, so the next opening
        // starts there. A base port of 0 names no fixed port to step on from.
        if (m_socket.LastError() != EADDRINUSE || m_nBasePort == 0)
            return -1;
        ++m_nBasePort;
        if (!m_socket.Sleep(50))
            return -1;
    }

    QString host;
    int32_t port = m_nRemotePort;
    QString keyFileUnused;
    ParseServerAddress(m_sServer, host, port, keyFileUnused);

    m_socket.SetTimeout(kConnectTimeoutMs);
    const bool connected = m_socket.Connect(host, port);
    // Removed whether or not the connection succeeded, so that the limit for connecting does not
    // cut off later transfers.
    m_socket.KillTimeout();
    if (connected) {
        if (m_pSession) {
            ++m_pSession->m_nConnections;
            m_pSession->FireConnected(1);
        }
        return 0;
    }
    // Connecting can also fail because the local address is in use. Moving the port on here lets
    // the next OpenSocket start with another one.
    if (m_socket.LastError() == EADDRINUSE && m_nBasePort != 0)
        ++m_nBasePort;
    m_socket.Close();
    if (m_pSession)
        m_pSession->FireConnected(0);
    return -1;
}

int64_t CGatewayClient::GetPeerAddress(QString& address, int& port) const
{
    uint32_t number = 0;
    if (!m_socket.GetPeerName(address, port, &number))
        return 0;
    // The address number fills the upper 32 bits and the port the lower: number 1 and port 80 give
    // 4294967376. The shift is done unsigned, so an address with its top bit set does not overflow
    // a signed value. A result of 0 means that there is no peer.
    return static_cast<int64_t>((static_cast<uint64_t>(number) << 32) | static_cast<uint32_t>(port));
}

// --- writers ---

void CGatewayClient::WriteBytes(const void* data, qsizetype count)
{
    if (count > 0)
        m_send.append(static_cast<const char*>(data), count);
}

void CGatewayClient::WriteInt16(uint16_t value)
{
    Wire::AppendInt16(m_send, value);
}

void CGatewayClient::WriteInt32(int32_t value)
{
    Wire::AppendInt32(m_send, value);
}

void CGatewayClient::WriteBlob(const CDataArray& block)
{
    Wire::AppendBlock(m_send, block.GetData(), block.GetSize());
}

void CGatewayClient::WriteString(const QString& text)
{
    Wire::AppendString(m_send, text);
}

// --- readers ---

qsizetype CGatewayClient::ReadBytes(void* buffer, qsizetype count)
{
    const qsizetype available = std::max<qsizetype>(0, m_nMessageEnd - m_nReadPos);
    // A short message gives fewer bytes rather than an error: asked for 16 with 10 left, it
    // returns 10. Callers that need a fixed size must compare the result. A negative count reads
    // nothing.
    const qsizetype n = std::clamp<qsizetype>(count, 0, available);
    if (n > 0)
        std::memcpy(buffer, m_recv.constData() + m_nReadPos, static_cast<size_t>(n));
    m_nReadPos += n;
    return n;
}

// On failure neither the value nor the read position changes.
int CGatewayClient::ReadInt32(int64_t& value)
{
    if (m_nMessageEnd - m_nReadPos < 4)
        return 0;
    value = Wire::LoadInt32(m_recv.constData() + m_nReadPos);
    m_nReadPos += 4;
    return 1;
}

int CGatewayClient::ReadLength(int& length)
{
    Wire::CCursor cursor(m_recv.constData() + m_nReadPos, m_recv.constData() + m_nMessageEnd);
    if (!cursor.ReadLength(length))
        return 0;
    // The cursor works on raw pointers, so its end is turned back into an offset. A failed read
    // returns earlier and leaves the position where it was.
    m_nReadPos = cursor.Position() - m_recv.constData();
    return 1;
}

int CGatewayClient::ReadBlob(CDataArray& block, qsizetype count)
{
    // All or nothing, unlike ReadBytes: a count beyond the message leaves the block untouched.
    // Comparing with the bytes left, rather than adding count to the position, cannot overflow.
    if (count < 0 || count > m_nMessageEnd - m_nReadPos)
        return 0;
    block.RemoveAll();
    block.Append(m_recv.constData() + m_nReadPos, count);
    m_nReadPos += count;
    return 1;
}

int CGatewayClient::ReadString(QString& text)
{
    Wire::CCursor cursor(m_recv.constData() + m_nReadPos, m_recv.constData() + m_nMessageEnd);
    if (!cursor.ReadString(text))
        return 0;
    m_nReadPos = cursor.Position() - m_recv.constData();
    return 1;
}

// --- building and sending ---

int CGatewayClient::BuildRequest(const CRequest& request)
{
    // Starts afresh, which also drops what a failed send left behind. The order of the writes
    // below is the wire layout, so a field moved here would be misread by the peer.
    m_send.clear();
    m_nSent = 0;
    WriteInt32(0);   // the length word is fixed when the message is finished
    WriteInt32(static_cast<int32_t>(request.m_nFlags));
    WriteInt16(request.m_nCode);

    // A layout that is neither of the two below goes out with only the length, flags and code.
    const uint32_t layout = request.m_nFlags & Wire::kLayoutMask;
    if (layout == Wire::kSessionRequest) {
        WriteInt32(request.m_nClientID);
        WriteInt32(request.m_nConnection);
        WriteInt32(request.m_nTerminalID);
        WriteInt32(request.m_nWord4);
        WriteInt32(request.m_nCapabilities);
        WriteString(request.m_sName);
        WriteString(request.m_sParams);
        // The code decides which credentials follow: login and password as strings, or the login
        // with key blocks. Other codes put nothing between the parameters and the header.
        switch (request.m_nCode) {
        case Wire::kLogin:
        case Wire::kLoginNewPassword:
        case Wire::kChangePassword:
            WriteString(request.m_sLogin);
            WriteString(request.m_sPassword);
            break;
        case Wire::kLoginWithKey:
        case Wire::kLoginWithKeyNewPassword:
            WriteString(request.m_sLogin);
            WriteBlob(request.m_keyBlock);
            WriteBlob(request.m_keyBlock2);
            break;
        case Wire::kChangePasswordWithKey:
            WriteString(request.m_sLogin);
            WriteBlob(request.m_keyBlock);
            WriteBlob(request.m_newPasswordBlock);
            break;
        default:
            break;
        }
        WriteString(request.m_sHeader);
        // The signature comes last and only when the code carries the signed bit.
        if (request.m_nCode & Wire::kSignedFlag) {
            WriteInt32(request.m_nSignatureWord);
            WriteBlob(request.m_signature);
        }
    } else if (layout == Wire::kTableListRequest) {
        switch (request.m_nCode) {
        case Wire::kRefreshTables:
        case Wire::kRefreshTables2:
        case Wire::kRefreshTables3:
        case Wire::kCloseTables:
        case Wire::kCloseTables2:
        case Wire::kCloseTables3:
            WriteInt32(request.m_nClientID);
            // The connection number is the client's own here, while the session layout above takes
            // it from the request.
            WriteInt32(m_nConnection);
            WriteInt32(request.m_nTerminalID);
            WriteBlob(request.m_tableBlock);
            break;
        case Wire::kChainedRefresh:
            WriteInt32(m_nUpdateRef);
            break;
        default:
            break;
        }
    }
    return 1;
}

// Completes the message in m_send: compresses the body where allowed and worthwhile, then fills in
// the length and flags words. Throws when the message is too short or too long.
void CGatewayClient::FinishFrame()
{
    // Must come before the flags are read at offset 4. It also stops a second send without a new
    // BuildRequest, since SendAll empties the buffer after success.
    if (m_send.size() < Wire::kFrameHeaderSize)
        throw CSocketError(QStringLiteral("Request not built"));
    if (static_cast<quint64>(m_send.size()) > Wire::kMaxMessageSize)
        throw CSocketError(QStringLiteral("Request too long: %1 bytes").arg(m_send.size()));
    m_nUncompressedLength = m_send.size();
    uint32_t flags = Wire::LoadUInt32(m_send.constData() + 4);

    bool compressed = false;
    // Compression needs the client's setting, the request's own flag and a message above the size
    // limit, all three.
    if (m_bCompressedRequests && (flags & Wire::kFlagCompressedRequest) &&
        m_nUncompressedLength > Wire::kMaxUncompressedOnly) {
        // The length and flags words stay readable, so only what follows the first 8 bytes is
        // packed: 4992 bytes of a 5000-byte request.
        const uLong sourceLength = static_cast<uLong>(m_nUncompressedLength - 8);
        // compressBound, not a fixed 110 %: a small body that does not shrink
        // must fall back to plain sending, never fail the request.
        uLongf packedLength = compressBound(sourceLength);
        m_compress.resize(Wire::kCompressedHeaderSize + static_cast<qsizetype>(packedLength));
        const int rc = compress2(reinterpret_cast<Bytef*>(m_compress.data() + Wire::kCompressedHeaderSize),
                                 &packedLength, reinterpret_cast<const Bytef*>(m_send.constData() + 8),
                                 sourceLength, Z_DEFAULT_COMPRESSION);
        if (rc != Z_OK)
            throw CSocketError(QStringLiteral("Compress Failed: %1").arg(ZlibErrorText(rc)));
        const qsizetype packedTotal = Wire::kCompressedHeaderSize + static_cast<qsizetype>(packedLength);
        // The packed form is used only if it is no longer than the plain one, its larger header
        // included.
        if (packedTotal <= m_nUncompressedLength) {
            m_compress.resize(packedTotal);
            // The receiver needs the full plain length to unpack; it stands right after the flags.
            Wire::StoreInt32(m_compress.data() + 8, static_cast<int32_t>(m_nUncompressedLength));
            // From here m_send holds the wire form. Swapping keeps the memory of both buffers for
            // later requests.
            std::swap(m_send, m_compress);
            compressed = true;
        }
    }
    // A plain body must not carry the flag, or the peer would try to unpack it.
    if (!compressed)
        flags &= ~Wire::kFlagCompressedRequest;
    // Written last, because the length word counts the bytes that really go out, header included.
    // After the swap the first 8 bytes of m_send are still unset, so both words are needed.
    Wire::StoreUInt32(m_send.data(), static_cast<uint32_t>(m_send.size()));
    Wire::StoreUInt32(m_send.data() + 4, flags);
}

int CGatewayClient::SendAll()
{
    try {
        m_sLastError.clear();
        FinishFrame();
        if (m_pSession) {
            // Counted before the first byte leaves, so a send that fails midway is still counted
            // in full.
            m_pSession->m_nSentBytes += m_nUncompressedLength;
            m_pSession->m_nSentWireBytes += m_send.size();
        }
        const bool trace = TraceSend();
        m_nSent = 0;
        // Each pass sends at least one byte or fails, so the loop ends.
        while (m_nSent < m_send.size()) {
            const auto start = std::chrono::steady_clock::now();
            const int64_t sent = m_socket.Send(m_send.constData() + m_nSent, m_send.size() - m_nSent);
            if (sent < 0)
                throw CSocketError(QStringLiteral("Send Failed: %1").arg(m_socket.LastError()));
            if (trace && m_pSession)
                LogTrace("%d: >-> %d bytes sent in %.2f ms", m_pSession->m_nSlot, static_cast<int>(sent),
                         ElapsedMs(start));
            m_nSent += sent;
        }
        m_send.clear();
        return 1;
    } catch (const CSocketError& e) {
        LogError("SendAll", e.GetErrorMessage());
    } catch (const CException& e) {
        LogError("SendAll", e.GetErrorMessage().left(255));
    } catch (...) {
        LogError("SendAll", QStringLiteral("Unknown Error"));
    }
    // Slows down a caller that tries again at once after a failure.
    FailurePause();
    return 0;
}

// --- receiving ---

void CGatewayClient::ReceiveMessage(bool logReceive)
{
    // Stays false until a whole message has been read. If an exception leaves this method earlier,
    // ReceiveReply sees the false value and closes the socket.
    m_bAtBoundary = false;
    m_nReadPos = 0;
    m_nMessageEnd = 0;
    if (m_recv.size() < kReceiveChunk)
        m_recv.resize(kReceiveChunk);

    // The user interface thread may change the time-out meanwhile (atomics).
    const bool timed = m_pSession && m_pSession->m_bNoResponseReconnect.load() != 0;
    // The setting is in seconds and at least one second is used: 0 gives 1000 ms, 30 gives 30000
    // ms.
    const int timeoutMs = timed ? std::max(1, m_pSession->m_nNoResponseReconnect.load()) * 1000 : 0;

    qsizetype target = 0;   // the length word, once the header has arrived
    // Each pass either adds at least one byte or throws, and never reads past
    // the announced length, so the loop is bounded by the message size.
    for (;;) {
        // The buffer grows only as the bytes arrive, doubling up to the
        // announced length: a peer that announces 256 MiB and sends ten bytes
        // costs ten bytes, and a large reply is still a few allocations.
        if (target && m_nReadPos == m_recv.size())
            m_recv.resize(std::min<qsizetype>(2 * m_recv.size(), target));
        // With a buffer of 32768 bytes and an announced length of 100000, the buffer grows to
        // 65536 and then to 100000. Once the length is known, a read asks for no more than the
        // bytes still missing.
        const qsizetype room = m_recv.size() - m_nReadPos;
        const qsizetype want = target ? std::min(room, target - m_nReadPos) : std::min(kReceiveChunk, room);
        // Armed anew for each read, so it limits the silence between pieces and not the time of
        // the whole reply. A slow reply that keeps coming is not cut off.
        if (timed)
            m_socket.SetTimeout(timeoutMs);
        const auto start = std::chrono::steady_clock::now();
        const int64_t got = m_socket.Receive(m_recv.data() + m_nReadPos, want);
        m_socket.KillTimeout();
        if (logReceive && m_pSession)
            LogTrace("%d: <-< %d bytes received in %.2f ms", m_pSession->m_nSlot, static_cast<int>(got),
                     ElapsedMs(start));
        if (got < 0)
            throw CSocketError(QStringLiteral("Socket Error %1").arg(m_socket.LastError()));
        if (got == 0)
            throw CSocketError(QStringLiteral("Connection has been closed"));
        m_nReadPos += got;

        // The header may arrive in pieces, say 3 bytes and then 5, so the length is looked at only
        // when 8 bytes are there. Lengths below the header size are refused, which leaves 0 free
        // to mean that the length is not yet known.
        if (!target && m_nReadPos >= 8) {
            const uint32_t length = Wire::LoadUInt32(m_recv.constData());
            if (length < static_cast<uint32_t>(Wire::kFrameHeaderSize))
                throw CSocketError(QStringLiteral("Improper header size"));
            if (length > Wire::kMaxMessageSize)
                throw CSocketError(QStringLiteral("Reply too long: %1 bytes").arg(length));
            target = static_cast<qsizetype>(length);
            // The first read may ask for more than a short message holds, so surplus bytes can
            // already be in the buffer.
            if (m_nReadPos > target)
                throw CSocketError(QStringLiteral("Reply longer than announced"));
        }
        if (target && m_nReadPos == target)
            break;
    }
    if (m_socket.HasPendingData())
        throw CSocketError(QStringLiteral("Reply longer than announced"));
    // The message has been taken off the stream whole. A failure after this point, such as a bad
    // compressed body, spoils only this reply and the connection can stay open.
    m_bAtBoundary = true;

    // While receiving, m_nReadPos was the fill level; from here on it is the parse position. The
    // wire length is kept aside because Inflate changes m_nMessageEnd.
    const qsizetype wireLength = m_nReadPos;
    m_nMessageEnd = m_nReadPos;
    m_nReadPos = 0;
    m_nReplyLength = static_cast<uint32_t>(wireLength);

    const uint32_t flags = Wire::LoadUInt32(m_recv.constData() + 4);
    if (flags & Wire::kFlagEncrypted)
        throw CSocketError(QStringLiteral("Crypto Unsupported"));
    if (flags & Wire::kFlagCompressedReply)
        Inflate();

    if (m_pSession) {
        // Runs after inflating, so the first counter holds the unpacked size and the second what
        // crossed the network.
        m_pSession->m_nRecvBytes += m_nMessageEnd;
        m_pSession->m_nRecvWireBytes += wireLength;
    }
}

void CGatewayClient::Inflate()
{
    if (m_nMessageEnd < Wire::kCompressedHeaderSize)
        throw CSocketError(QStringLiteral("Uncompress Failed: %1").arg(QStringLiteral("truncated header")));
    // The announced length covers the whole plain message, its first 8 bytes included. It is
    // checked before use, because the subtraction of 8 below relies on it.
    const uint32_t total = Wire::LoadUInt32(m_recv.constData() + 8);
    if (total < static_cast<uint32_t>(Wire::kFrameHeaderSize) || total > Wire::kMaxMessageSize)
        throw CSocketError(QStringLiteral("Uncompress Failed: %1").arg(QStringLiteral("bad length %1").arg(total)));

    // The inflated message grows with what the body gives: a body that
    // announces more than it holds never costs the announced length.
    // resize, not clear: the buffer keeps its memory from message to message,
    // where a fresh one of a few megabytes is new pages to fault in each time.
    m_inflate.resize(0);
    // The length and flags words were never packed and are copied over, then the length is
    // replaced by the unpacked one. The readers thus find the same layout as in a plain reply. For
    // a length of 10000 the body must yield 9992 bytes.
    m_inflate.append(m_recv.constData(), 8);
    Wire::StoreUInt32(m_inflate.data(), total);
    QString error;
    if (!Wire::InflateAppend(m_recv.constData() + Wire::kCompressedHeaderSize,
                             m_nMessageEnd - Wire::kCompressedHeaderSize, qsizetype(total) - 8, m_inflate, error))
        throw CSocketError(QStringLiteral("Uncompress Failed: %1").arg(error));
    // The inflated message becomes the receive buffer; the old one is kept
    // for the next compressed reply.
    std::swap(m_recv, m_inflate);
    m_nMessageEnd = static_cast<qsizetype>(total);
}

int CGatewayClient::ReceiveAll()
{
    const uint32_t startTick = GetTickCount();
    try {
        m_sLastError.clear();
        ReceiveMessage(TraceReceive());
        const int64_t elapsed = static_cast<int64_t>(GetTickCount() - startTick);
        // A moving average in bytes per millisecond that gives the newest message one fifth of the
        // weight: an old rate of 100 and 3000 bytes in 10 ms make (400 + 300) / 5 = 140. A reply
        // within the same tick is left out, which also avoids dividing by zero.
        if (m_pSession && elapsed > 0)
            m_pSession->m_dRecvRate = (4.0 * m_pSession->m_dRecvRate + double(m_nMessageEnd) / double(elapsed)) / 5.0;
        return 1;
    } catch (const CSocketError& e) {
        LogError("ReceiveAll", e.GetErrorMessage());
    } catch (const CException& e) {
        LogError("ReceiveAll", e.GetErrorMessage().left(255));
    } catch (const std::bad_alloc&) {
        LogError("ReceiveAll", QStringLiteral("Out of memory"));
    } catch (...) {
        LogError("ReceiveAll", QStringLiteral("Unknown Error"));
    }
    // Leaves an empty message, so that the read methods find nothing of a half-received one.
    m_nMessageEnd = 0;
    m_nReadPos = 0;
    FailurePause();
    return 0;
}

// Reads the fields in wire order and returns 0 as soon as one runs past the message end. The reply
// may then be partly filled and must not be used.
int CGatewayClient::ParseReplyHeader(CReply& reply)
{
    m_nReadPos = 0;
    int64_t value;
    if (!ReadInt32(value))
        return 0;
    // Replaces the wire length set by ReceiveMessage; for a compressed reply this is the unpacked
    // length.
    m_nReplyLength = static_cast<uint32_t>(value);
    if (!ReadInt32(value))
        return 0;
    const uint32_t flags = static_cast<uint32_t>(value);
    uint16_t code;
    if (ReadBytes(&code, 2) != 2)
        return 0;
    // The two bytes are copied raw and decoded by the wire helper, so the byte order is settled in
    // one place.
    reply.m_nCode = Wire::LoadUInt16(reinterpret_cast<const char*>(&code));

    if (Wire::IsWideResult(flags)) {
        char wide[8];
        if (ReadBytes(wide, 8) != 8)
            return 0;
        Wire::CCursor cursor(wide, wide + 8);
        // The result needs no check, since exactly 8 bytes have been read into the buffer.
        cursor.ReadInt64(reply.m_nResult);
    } else {
        if (!ReadInt32(value))
            return 0;
        reply.m_nResult = value;
    }
    // Refresh replies are shorter: they carry no text, reserved word or time. The text is cleared,
    // but m_nReserved and m_tTime keep what the caller's object held before.
    const bool refresh = Wire::IsRefreshCode(reply.m_nCode);
    if (refresh) {
        reply.m_sText.clear();
    } else {
        if (!ReadString(reply.m_sText))
            return 0;
        if (!ReadInt32(value))
            return 0;
        reply.m_nReserved = static_cast<int32_t>(value);
    }
    if (!ReadInt32(value))
        return 0;
    reply.m_nSessionID = static_cast<int32_t>(value);
    if (!refresh) {
        if (!ReadInt32(value))
            return 0;
        reply.m_tTime = value;
    }
    if (!ReadInt32(value))
        return 0;
    reply.m_nUpdateRef = static_cast<int32_t>(value);
    if (!ReadInt32(value))
        return 0;
    // A zero or negative length means no data, and data from an earlier use of the object is
    // removed.
    if (value <= 0)
        reply.m_data.RemoveAll();
    else if (!ReadBlob(reply.m_data, static_cast<qsizetype>(value)))
        return 0;
    reply.ParseHeaders();
    return 1;
}

namespace {

// Replies to these requests carry the outcome in place of the code, so ReceiveReply does not
// compare them.
bool IsLoginCode(uint16_t code)
{
    return code == Wire::kLogin || code == Wire::kLoginWithKey || code == Wire::kLoginWithKeyNewPassword
           || code == Wire::kLoginNewPassword;
}

} // namespace

int CGatewayClient::SendRequest(const CRequest& request)
{
    try {
        BuildRequest(request);
    } catch (const CException& e) {
        LogError("SendAll", e.GetErrorMessage().left(255));
        FailurePause();
        return 0;
    } catch (...) {
        LogError("SendAll", QStringLiteral("Unknown Error"));
        FailurePause();
        return 0;
    }
    // Remembered for ReceiveReply, which checks the next reply against it.
    m_nExpectedReplyCode = request.m_nCode;
    return SendAll();
}

int CGatewayClient::ReceiveReply(CReply& reply)
{
    try {
        if (!ReceiveAll()) {
            // A read that failed inside a message (a timeout, surplus bytes)
            // leaves the stream where no later reply can be trusted: only a
            // new connection is in step again.
            m_nExpectedReplyCode = 0;
            if (!m_bAtBoundary)
                m_socket.Close();
            return 0;
        }
        if (m_nMessageEnd < Wire::kFrameHeaderSize) {
            m_sLastError = QStringLiteral("Improper header size");
            return 0;
        }
        if (!ParseReplyHeader(reply)) {
            m_sLastError = QStringLiteral("Malformed reply: a field runs past the message end");
            return 0;
        }
        // A reply repeats its request's code (a login reply carries the
        // outcome there instead). Any other is a reply to an earlier request
        // - one a peer should not have answered - and every later reply
        // would be one behind: only a new connection puts the stream right.
        const uint16_t expected = m_nExpectedReplyCode;
        // Cleared before the comparison, so that one request vouches for one reply only. With 0, a
        // reply received without a request before it is accepted whatever its code.
        m_nExpectedReplyCode = 0;
        if (expected != 0 && !IsLoginCode(expected) && reply.m_nCode != expected) {
            LogError("ReceiveReply", QStringLiteral("Reply 0x%1 to request 0x%2; connection closed")
                                         .arg(reply.m_nCode, 0, 16)
                                         .arg(expected, 0, 16));
            m_socket.Close();
            return 0;
        }
        return 1;
    } catch (const CException& e) {
        LogError("ReceiveReply", e.GetErrorMessage().left(255));
        return 0;
    } catch (...) {
        LogError("ReceiveReply", QStringLiteral("Unknown Exception occurred"));
        return 0;
    }
}

// Sends and then waits for the answer on the calling thread. Returns 0 on success and -99 when
// either half fails; LogError or ReceiveReply has then put the reason in m_sLastError.
int CGatewayClient::Execute(const CRequest& request, CReply& reply)
{
    if (!SendRequest(request))
        return -99;
    if (!ReceiveReply(reply))
        return -99;
    return 0;
}

void CGatewayClient::FailurePause()
{
    // With a clock the pause can be ended early through m_pInterrupt; without one the socket does
    // the waiting.
    if (m_pClock) {
        // A stop request that ends the pause is signalled again for the
        // worker's own waits.
        if (!m_pClock->Sleep(m_nFailurePauseMs, m_pInterrupt) && m_pInterrupt)
            m_pInterrupt->Set();
        return;
    }
    m_socket.Sleep(m_nFailurePauseMs);
}

void CGatewayClient::LogError(const char* where, const QString& text)
{
    // Stored before the cancel test, so the caller can read the reason even when nothing is
    // logged.
    m_sLastError = text;
    // A call the terminal cancelled itself (a disconnect, the program's
    // exit) fails as it should: no fault for the log.
    if (m_socket.IsCancelled())
        return;
    if (TraceTrans())
        LogSlot(m_pSession ? m_pSession->m_nSlot : 0,
                QStringLiteral("[%1] %2").arg(QString::fromLatin1(where), text));
}

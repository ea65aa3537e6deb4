/*
 * Fetches price candles from a history server, one connection per call. LoadHistory picks the
 * address, connects, sends one compressed request and passes the socket to ReadHistoryReply, which
 * receives a size and a body, inflates the body and gives the stream to DecodeHistoryStream. The
 * stream readers share a buffer and a position that moves on with each read, so the order of the
 * reads is the format itself. Running out of bytes throws CFormatException, which LoadHistory
 * turns into an error code. The time limits are process-wide atomics.
 */
#include "charts/HistoryClient.h"

#include "core/DateTimeText.h"

#include "app/AppSettings.h"
#include "app/VormlinkApp.h"
#include "charts/HistoryLoader.h"
#include "core/Cp1251.h"
#include "core/Gzip.h"
#include "core/LogSettings.h"
#include "core/LogTrace.h"
#include "platform/Exceptions.h"
#include "session/ServerAddress.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

// The start values come from a default-made HistoryTimings. Of the three, the code here waits only
// by the idle limit, in ReceiveSome and ConnectBounded.
std::atomic<int> g_pauseMs{HistoryTimings().pauseMs};
std::atomic<int> g_stopWaitMs{HistoryTimings().stopWaitMs};
std::atomic<int> g_idleTimeoutMs{HistoryTimings().idleTimeoutMs};

// The lines of a call go to the log only while "MainHistory" or
// "MainAllEvents2" is on.
bool Tracing()
{
    return MainHistory() || MainAllEvents2();
}

template <typename... Args>
void HistoryTrace(const char* format, const Args&... args)
{
    // The arguments are evaluated before this test, so conversions such as Text(board) run even
    // when tracing is off.
    if (Tracing())
        LogTrace(format, args...);
}

// Texts of the stream are code page 1251 bytes; the log takes them as text.
QString Text(const QByteArray& bytes)
{
    return Cp1251BytesToString(bytes.constData(), bytes.size());
}

// 100-nanosecond intervals from 0001-01-01 to 1970-01-01.
constexpr int64_t kUnixEpochTicks = 621355968000000000ll;
constexpr int64_t kTicksPerSecond = 10000000ll;
constexpr uint64_t kKindBits = 0xC000000000000000ull;

int64_t FloorDiv(int64_t a, int64_t b)
{
    // C++ division rounds toward zero, so a quotient with a remainder and differing signs is
    // lowered by one: -1 by 86400 gives 0, then -1. Times before 1970 thus fall on the right day.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Seconds to add to a wall-clock time (as if UTC) to get the instant, for
// the local time zone at that time; 0 where the C library cannot tell.
int64_t LocalOffsetAt(int64_t wall)
{
    const int64_t days = FloorDiv(wall, 86400);
    // Thanks to the floor this lies between 0 and 86399 for times before 1970 too: wall -1 is day
    // -1, second 86399.
    const int64_t seconds = wall - days * 86400;
    int64_t year = 0;
    int month = 0, day = 0;
    CivilFromDays(days, year, month, day);
    std::tm t{};
    t.tm_year = int(year - 1900);
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = int(seconds / 3600);
    t.tm_min = int(seconds / 60 % 60);
    t.tm_sec = int(seconds % 60);
    // A negative value makes mktime work out itself whether daylight saving time applies on that
    // date.
    t.tm_isdst = -1;
    const std::time_t instant = std::mktime(&t);
    if (instant == std::time_t(-1) && !(t.tm_year == 69 && t.tm_mon == 11 && t.tm_mday == 31))
        return 0;
    // In a zone three hours ahead of UTC, noon on the wall is 09:00 UTC, so the result is -10800
    // and adding it to the wall time gives the instant.
    return int64_t(instant) - wall;
}

// Local offsets change on quarter hours at the finest: one look-up per
// quarter hour of wall-clock time is enough.
class CLocalTimeCache {
public:
    int64_t ToInstant(int64_t wall)
    {
        const int64_t quarter = FloorDiv(wall, 900);
        if (quarter != m_nQuarter) {
            m_nQuarter = quarter;
            m_nOffset = LocalOffsetAt(wall);
        }
        return wall + m_nOffset;
    }

private:
    // No quotient by 900 can reach this value, so the first call always does a look-up.
    int64_t m_nQuarter = INT64_MIN;
    int64_t m_nOffset = 0;
};

int64_t WallSeconds(int64_t ticks)
{
    // The two highest bits are not part of the tick count and would spoil the subtraction below.
    // For example, 621355968010000000 ticks give second 1.
    const int64_t plain = int64_t(uint64_t(ticks) & ~kKindBits);
    return (plain - kUnixEpochTicks) / kTicksPerSecond;
}

void Need(const QByteArray& buffer, int32_t position, int64_t count)
{
    // The sum is made in 64 bits, so a large count from the stream cannot wrap around and pass the
    // test. A negative count is refused as well.
    if (position < 0 || count < 0 || int64_t(position) + count > buffer.size())
        throw CFormatException(QStringLiteral("The history stream ends at byte %1").arg(buffer.size()));
}

uint64_t ReadLittleEndian(const QByteArray& buffer, int32_t& position, int width)
{
    // The check comes before any byte is read, so a failed read leaves the position where it was.
    Need(buffer, position, width);
    uint64_t value = 0;
    // Runs from the last byte, the most significant one, down to the first: the bytes 10 27 00 00
    // (hexadecimal) give 0x2710, which is 10000.
    for (int i = width; i-- > 0;)
        value = (value << 8) | uint8_t(buffer[position + i]);
    position += width;
    return value;
}

// Waits until the socket has bytes (or its peer left), then receives at
// most `size` bytes. -1 with errno set when the receive fails, ETIMEDOUT
// when nothing came within the idle limit.
ssize_t ReceiveSome(int socket, char* data, size_t size)
{
    // poll also reports a closed or broken connection as ready; the receive below then returns 0
    // or the error.
    pollfd p{socket, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&p, 1, g_idleTimeoutMs.load());
        if (ready > 0)
            break;
        if (ready == 0) {
            errno = ETIMEDOUT;
            return -1;
        }
        // A signal only restarts the wait, and with it the full idle limit.
        if (errno != EINTR)
            return -1;
    }
    for (;;) {
        const ssize_t got = ::recv(socket, data, size, 0);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

// The connection of one call: recorded in the loader while open, released
// from it before it is closed, closed exactly once.
class CHistoryConnection {
public:
    // The loader may be null, in which case nothing is recorded or released; it is not owned.
    explicit CHistoryConnection(CHistoryLoaderState* loader) : m_pLoader(loader) {}
    ~CHistoryConnection() { Close(); }
    CHistoryConnection(const CHistoryConnection&) = delete;
    CHistoryConnection& operator=(const CHistoryConnection&) = delete;

    // False when the loader was stopped before the connection could be
    // recorded: the connection is closed then.
    bool Take(int socket)
    {
        // Stored before the loader is asked, so that Close finds the socket when the loader
        // refuses it. ReleaseSocket is therefore also called for a socket that was not recorded.
        m_nSocket = socket;
        if (m_pLoader && !m_pLoader->RecordSocket(socket)) {
            Close();
            return false;
        }
        return true;
    }
    int Socket() const { return m_nSocket; }
    void Close()
    {
        // Makes repeated calls harmless, as when Take has closed the socket and the destructor
        // runs later.
        if (m_nSocket < 0)
            return;
        // The release must come first: once closed, the number can be given to another file or
        // socket in the process, and the loader would still hold it as this connection.
        if (m_pLoader)
            m_pLoader->ReleaseSocket(m_nSocket);
        ::close(m_nSocket);
        m_nSocket = -1;
    }

private:
    CHistoryLoaderState* m_pLoader;
    int m_nSocket = -1;
};

// Connects with the idle limit: 0, or the error code.
int ConnectBounded(int socket, const sockaddr_in& address)
{
    // A blocking connect would wait as long as the system likes, so the socket is made
    // non-blocking for the attempt and poll applies the limit.
    const int flags = ::fcntl(socket, F_GETFL, 0);
    if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0)
        return errno;
    int error = 0;
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            // A socket whose connect is under way becomes writable when the attempt ends, whether
            // it succeeded or not; SO_ERROR below tells which and replaces EINPROGRESS, with 0 for
            // success.
            pollfd p{socket, POLLOUT, 0};
            int ready = 0;
            do
                ready = ::poll(&p, 1, g_idleTimeoutMs.load());
            while (ready < 0 && errno == EINTR);
            socklen_t length = sizeof error;
            if (ready == 0)
                error = ETIMEDOUT;
            else if (ready < 0)
                error = errno;
            else if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
        }
    }
    // The old flags return only after success; after a failure HistoryConnect closes the socket
    // anyway.
    if (error == 0 && ::fcntl(socket, F_SETFL, flags) < 0)
        error = errno;
    return error;
}

} // namespace

HistoryTimings GetHistoryTimings()
{
    HistoryTimings t;
    t.pauseMs = g_pauseMs.load();
    t.stopWaitMs = g_stopWaitMs.load();
    t.idleTimeoutMs = g_idleTimeoutMs.load();
    return t;
}

void SetHistoryTimings(const HistoryTimings& timings)
{
    // The three values are stored one by one, so a reader on another thread may briefly see new
    // ones beside old ones.
    g_pauseMs = timings.pauseMs;
    g_stopWaitMs = timings.stopWaitMs;
    g_idleTimeoutMs = timings.idleTimeoutMs;
}

void HistoryServerAddress(const QString& appText, const QString& graphText, QByteArray& host, uint16_t& port)
{
    QString defaultHost;
    int32_t defaultPort = kHistoryPort;
    QString unused;
    // Only the host of the built-in address is used further on; the port falls back to
    // kHistoryPort.
    ParseServerAddress(QString::fromLatin1(kDefaultHistoryServer), defaultHost, defaultPort, unused);

    // The graph's own server goes before the application's; a text of nothing but blanks counts as
    // empty.
    const QString text = (graphText.trimmed().isEmpty() ? appText : graphText).trimmed();
    QString name = defaultHost;
    port = kHistoryPort;
    if (!text.isEmpty()) {
        int32_t given = 0;
        ParseServerAddress(text, name, given, unused);
        // A port outside 1 to 65535 is ignored and the standard one stays: 70000 would otherwise
        // be cut to 4464 by the conversion.
        if (given > 0 && given <= 65535)
            port = uint16_t(given);
    }
    host = WideToCp1251(name.trimmed());
}

std::optional<uint32_t> LastIPv4Address(const addrinfo* list)
{
    std::optional<uint32_t> last;
    // Entries of other families are passed over, and so are those too short to hold an IPv4
    // address. Each match replaces the one before, so the last one wins; the value stays in
    // network byte order.
    for (const addrinfo* entry = list; entry; entry = entry->ai_next)
        if (entry->ai_family == AF_INET && entry->ai_addr && entry->ai_addrlen >= socklen_t(sizeof(sockaddr_in)))
            last = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
    return last;
}

std::optional<uint32_t> ResolveIPv4Address(const QByteArray& host, const char* service)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    // On failure there is no list to free.
    if (::getaddrinfo(host.constData(), service, &hints, &list) != 0)
        return std::nullopt;
    // The address is copied out by value before the list is freed.
    const std::optional<uint32_t> address = LastIPv4Address(list);
    ::freeaddrinfo(list);
    return address;
}

// The caller owns the returned socket and must close it. Failures after its creation close it here
// and give -1.
int HistoryConnect(const QByteArray& host, uint16_t port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (socket < 0) {
        LogTrace("Connecting failed with error %d", errno);
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // A host written as four numbers is used directly; only other texts go to the resolver.
    if (::inet_pton(AF_INET, host.constData(), &address.sin_addr) != 1) {
        // The service text has no effect on the connection: only the address is taken from the
        // answer, and the port was set above.
        const std::optional<uint32_t> resolved = ResolveIPv4Address(host, "4003");
        if (!resolved) {
            ::close(socket);
            errno = EINVAL;
            return -1;
        }
        address.sin_addr.s_addr = *resolved;
    }
    if (const int error = ConnectBounded(socket, address); error != 0) {
        LogTrace("Connecting failed with error %d", error);
        ::close(socket);
        // Set after the close, which may itself change errno.
        errno = error;
        return -1;
    }
    return socket;
}

uint8_t NrbfReadByte(const QByteArray& buffer, int32_t& position)
{
    return uint8_t(ReadLittleEndian(buffer, position, 1));
}

int32_t NrbfReadInt32(const QByteArray& buffer, int32_t& position)
{
    return int32_t(uint32_t(ReadLittleEndian(buffer, position, 4)));
}

int64_t NrbfReadInt64(const QByteArray& buffer, int32_t& position)
{
    return int64_t(ReadLittleEndian(buffer, position, 8));
}

double NrbfReadDouble(const QByteArray& buffer, int32_t& position)
{
    const uint64_t bits = ReadLittleEndian(buffer, position, 8);
    double value = 0;
    // Copies the bit pattern, since a cast would convert the integer's numeric value instead.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

int32_t NrbfReadVarInt(const QByteArray& buffer, int32_t& position)
{
    uint32_t value = 0;
    // Seven bits per byte, lowest first, and the high bit says that more follow: AC 02 gives 44 +
    // 2 * 128 = 300. Five bytes cover 32 bits, so the loop stops there even if the high bit is
    // still set.
    for (int i = 0; i < 5; ++i) {
        const uint8_t byte = NrbfReadByte(buffer, position);
        value |= uint32_t(byte & 0x7F) << (7 * i);
        if (!(byte & 0x80))
            break;
    }
    return int32_t(value);
}

QByteArray ReadNrbfString(const QByteArray& buffer, int32_t& position)
{
    const int32_t length = NrbfReadVarInt(buffer, position);
    // A fifth byte can set the sign bit; such a negative length is read as an empty text, with the
    // position just after the length.
    if (length <= 0)
        return {};
    Need(buffer, position, length);
    const QByteArray text = buffer.mid(position, length);
    position += length;
    return text;
}

QByteArray HistoryDateText(int64_t time)
{
    const std::time_t instant = std::time_t(time);
    std::tm local{};
    char text[64] = {};
    // The format holds the midnight as fixed text, so whatever the time of day, only the local
    // date counts. A time that cannot be converted gives an empty text.
    if (!::localtime_r(&instant, &local) || std::strftime(text, sizeof text, "%d.%m.%Y 00:00:00", &local) == 0)
        return {};
    return QByteArray(text);
}

QByteArray HistoryRequestText(const QByteArray& market, const QByteArray& board, const QByteArray& ticker,
                              int32_t period, int64_t day)
{
    // The range runs from the date of the day to the date 86400 seconds later. Period 5 on 1
    // February 2024 usually gives "market|board:ticker|5|01.02.2024 00:00:00|02.02.2024 00:00:00|"
    // and the fixed ending.
    return market + '|' + board + ':' + ticker + '|' + QByteArray::number(period) + '|' + HistoryDateText(day) + '|'
           + HistoryDateText(day + 86400) + "|True|False|Korvane-Express";
}

int64_t CandleTime(int64_t ticks)
{
    // The same conversion as for decoded candles, but with a fresh look-up on each call instead of
    // the cache.
    const int64_t wall = WallSeconds(ticks);
    return wall + LocalOffsetAt(wall);
}

int32_t DecodeHistoryStream(const QByteArray& s, std::vector<CANDLE>& candles, int socket)
{
    // Nothing realigns this position later on: one read too many or of the wrong width shifts all
    // that follow.
    int32_t at = 0;
    // The stream header and the library record: read past.
    NrbfReadByte(s, at);
    for (int i = 0; i < 4; ++i)
        NrbfReadInt32(s, at);
    NrbfReadByte(s, at);
    NrbfReadInt32(s, at);
    ReadNrbfString(s, at);

    // The result object's class: its members' names and binary types.
    NrbfReadByte(s, at);
    NrbfReadInt32(s, at);
    ReadNrbfString(s, at);
    const int32_t members = NrbfReadInt32(s, at);
    // A count of zero or less skips the loops. One that is too large ends in CFormatException, as
    // each pass takes at least one byte.
    for (int32_t i = 0; i < members; ++i)
        ReadNrbfString(s, at);
    std::vector<uint8_t> binaryTypes;
    // The types of all members come first and their extra data after them, so the two need
    // separate loops.
    for (int32_t i = 0; i < members; ++i)
        binaryTypes.push_back(NrbfReadByte(s, at));
    std::vector<uint8_t> primitiveTypes(binaryTypes.size(), 0);
    for (size_t i = 0; i < binaryTypes.size(); ++i) {
        // Type 0 is followed by one byte naming the primitive type, type 4 by a text and a number.
        // Other types stop the decoding, because the length of their data is not known here.
        if (binaryTypes[i] == 0) {
            primitiveTypes[i] = NrbfReadByte(s, at);
        } else if (binaryTypes[i] == 4) {
            ReadNrbfString(s, at);
            NrbfReadInt32(s, at);
        } else {
            HistoryTrace("[%d] **Error** Binary Type %d is unsupported", socket, int(binaryTypes[i]));
            return kHistoryUnsupported;
        }
    }

    // Its values: a reference to the candle array is followed by the
    // number of candles.
    int32_t count = 0;
    for (size_t i = 0; i < binaryTypes.size(); ++i) {
        if (binaryTypes[i] == 0) {
            // Only the width matters, as the values are dropped: four bytes for type 8, eight for
            // type 9.
            if (primitiveTypes[i] == 8) {
                NrbfReadInt32(s, at);
            } else if (primitiveTypes[i] == 9) {
                NrbfReadInt64(s, at);
            } else {
                HistoryTrace("[%d] **Error** Primitive Type %d is unsupported", socket, int(primitiveTypes[i]));
                return kHistoryUnsupported;
            }
        } else {
            if (NrbfReadByte(s, at) != 9) {
                HistoryTrace("[%d] **Error** Must be MemberReference (9) enumeration value", socket);
                return kHistoryUnsupported;
            }
            NrbfReadInt32(s, at);
            // Should there be several references, the number after the last one counts. Without
            // any, the count stays 0 and no candle is read.
            count = NrbfReadInt32(s, at);
        }
    }

    // The array header, up to its element type.
    NrbfReadByte(s, at);
    NrbfReadByte(s, at);
    NrbfReadInt32(s, at);
    NrbfReadInt32(s, at);
    if (NrbfReadByte(s, at) == 4) {
        ReadNrbfString(s, at);
        NrbfReadInt32(s, at);
    }

    // Records up to the candle class.
    int32_t objectId = 0;
    // Each pass takes at least one byte, so a stream without a class record ends in
    // CFormatException rather than looping on.
    for (bool classMet = false; !classMet;) {
        const uint8_t record = NrbfReadByte(s, at);
        switch (record) {
        case 1:
            NrbfReadInt32(s, at);
            NrbfReadInt32(s, at);
            break;
        case 5: {
            objectId = NrbfReadInt32(s, at);
            ReadNrbfString(s, at);
            const int32_t fields = NrbfReadInt32(s, at);
            for (int32_t i = 0; i < fields; ++i)
                ReadNrbfString(s, at);
            // A binary type and a primitive type per field: the layout is fixed.
            if (fields > 0) {
                // Checked in 64 bits before the 32-bit step below: six fields skip 12 bytes.
                Need(s, at, 2 * int64_t(fields));
                at += 2 * fields;
            }
            NrbfReadInt32(s, at);
            classMet = true;
            break;
        }
        case 9:
            NrbfReadInt32(s, at);
            break;
        case 10:
            break;
        case 11:
            // The stream ends before any candle class: an empty result, not an error.
            return 0;
        case 13:
            NrbfReadByte(s, at);
            break;
        case 14:
            NrbfReadInt32(s, at);
            break;
        default:
            HistoryTrace("[%d] **Error** Class Info %d is unsupported", socket, int(record));
            return kHistoryUnsupported;
        }
    }

    // The candles: a DateTime and five doubles each, the first under the
    // class record, every further one under a record naming its ids.
    CLocalTimeCache local;
    // The first candle sits in the class record itself, so its own id also serves as the id of its
    // class.
    int32_t metadataId = objectId;
    for (int32_t read = 0; read < count; ++read) {
        CANDLE candle;
        candle.m_nObjectId = objectId;
        candle.m_nMetadataId = metadataId;
        candle.m_nTicks = NrbfReadInt64(s, at);
        // The cache is shared by the whole loop, so neighbouring candles within one quarter hour
        // cost a single look-up.
        candle.m_nTime = local.ToInstant(WallSeconds(candle.m_nTicks));
        candle.m_dOpen = NrbfReadDouble(s, at);
        candle.m_dHigh = NrbfReadDouble(s, at);
        candle.m_dLow = NrbfReadDouble(s, at);
        candle.m_dClose = NrbfReadDouble(s, at);
        candle.m_dVolume = NrbfReadDouble(s, at);
        // Stored before the next record is read, so an unexpected record ends the loop but keeps
        // the candles so far. If the stream breaks off, the candles already added also stay in the
        // vector.
        candles.push_back(candle);
        const uint8_t record = NrbfReadByte(s, at);
        if (record == 1) {
            objectId = NrbfReadInt32(s, at);
            metadataId = NrbfReadInt32(s, at);
            continue;
        }
        if (record != 11)
            HistoryTrace("[%d] **Error** Unexpected RecordTypeEnum = %d during candle array receiving in LoadHistory",
                         socket, int(record));
        break;
    }
    // Counts the whole vector, which is not cleared here, so the caller should pass an empty one
    // to get the number of bars read.
    return int32_t(candles.size());
}

int32_t ReadHistoryReply(int socket, std::vector<CANDLE>& candles, const QByteArray& board,
                         const QByteArray& ticker, const QByteArray& dateText)
{
    char header[1024];
    const ssize_t got = ReceiveSome(socket, header, sizeof header);
    if (got == 0) {
        HistoryTrace("[%d] **Error** Socket closed during header receiving", socket);
        return kHistoryClosed;
    }
    if (got < 0) {
        HistoryTrace("[%d] **Error** Header receiving function failed with error %d", socket, errno);
        return kHistoryFailed;
    }
    // The first four bytes are the size; a first receive that brings nothing beyond them is
    // refused.
    if (got <= 4) {
        HistoryTrace("[%d] **Error** Header receiving function failed with wrong size: %d", socket, int(got));
        return kHistoryFailed;
    }
    int32_t at = 0;
    // fromRawData wraps the array without copying it, which is enough because the view is gone
    // after this statement.
    const int32_t size = NrbfReadInt32(QByteArray::fromRawData(header, 4), at);
    HistoryTrace("[%d] Header receiving function succeeded (%d bytes received). Declared raw data size: %d bytes",
                 socket, int(got), size);
    // Tested before any memory is taken for the body; the exception ends in LoadHistory as
    // kHistoryFailed.
    if (size < 0 || size > kHistoryMaxBody)
        throw CFormatException(QStringLiteral("A history reply declares %1 bytes").arg(size));

    // The body grows as it arrives: a header alone never makes the client
    // hold its declared size.
    QByteArray body;
    while (body.size() < size) {
        const qsizetype missing = size - body.size();
        const qsizetype before = body.size();
        // Makes room for at most 1024 bytes more: a size of 2500 takes steps of 1024, 1024 and 452
        // when each receive is full.
        body.resize(before + std::min<qsizetype>(missing, 1024));
        const ssize_t part = ReceiveSome(socket, body.data() + before, size_t(body.size() - before));
        if (part == 0) {
            HistoryTrace("[%d] **Error** Socket closed during data receiving", socket);
            return kHistoryClosed;
        }
        if (part < 0) {
            HistoryTrace("[%d] **Error** Data receiving failed with error %d", socket, errno);
            return kHistoryBodyFailed;
        }
        // Cut back to what really came, so that the size of the body is the number of received
        // bytes and the loop asks for the right remainder.
        body.resize(before + part);
    }
    HistoryTrace("[%d] Raw data received. Total raw data size: %d bytes", socket, int(body.size()));

    CGzipInflater inflater(kHistoryMaxStream);
    // Any state other than Done counts as a broken reply, so a body that stops halfway is never
    // decoded.
    if (inflater.Feed(body.constData(), body.size()) != CGzipInflater::Done)
        throw CFormatException(QStringLiteral("A history reply's body is not one whole gzip member"));
    const QByteArray& stream = inflater.Output();
    if (stream.isEmpty()) {
        HistoryTrace("[%d] **Error** Uncompressing of %d bytes of raw data failed with error %d", socket, size, 0);
        return kHistoryEmptyBody;
    }
    HistoryTrace("[%d] Uncompressing of %d bytes of raw data succeeded. Total uncompressed data size: %d bytes",
                 socket, size, int(stream.size()));

    const int32_t result = DecodeHistoryStream(stream, candles, socket);
    if (result >= 0)
        HistoryTrace("[%d] Result for %s:%s as of %s: %d bars", socket, Text(board), Text(ticker), Text(dateText),
                     result);
    return result;
}

int32_t LoadHistory(const QByteArray& market, const QByteArray& board, const QByteArray& ticker, int32_t period,
                    int64_t day, std::vector<CANDLE>& candles, CHistoryLoaderState* loader)
{
    // Stands outside the try block, so its destructor closes the socket on the early returns and
    // after an exception alike.
    CHistoryConnection connection(loader);
    try {
        QString appText, graphText;
        {
            // The lock covers only the copying of the two texts; resolving, connecting and
            // receiving can take long and run without it.
            std::lock_guard guard(HistoryLock());
            if (const CVormlinkApp* app = CVormlinkApp::Instance())
                appText = app->m_settings.historyServer;
            if (loader)
                graphText = loader->GraphServerTextLocked();
        }
        QByteArray host;
        uint16_t port = kHistoryPort;
        HistoryServerAddress(appText, graphText, host, port);

        const int socket = HistoryConnect(host, port);
        // When Take refuses, it has already closed the socket, and a failed connect leaves none to
        // close.
        if (socket < 0 || !connection.Take(socket))
            return kHistoryFailed;

        const QByteArray request = GzipCompress(HistoryRequestText(market, board, ticker, period, day), 1);
        // Without MSG_NOSIGNAL, sending to a peer that has closed the connection could raise
        // SIGPIPE and end the process; now it comes back as an error.
        const ssize_t sent = ::send(socket, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
        if (sent == 0) {
            HistoryTrace("[%d] **Error** Socket closed by history server during request sending", socket);
            return kHistoryFailed;
        }
        if (sent < 0) {
            HistoryTrace("[%d] **Error** Request sending function failed with error %d", socket, errno);
            return kHistoryFailed;
        }
        HistoryTrace("[%d] Request sending function succeeded (%d bytes sent)", socket, int(sent));
        return ReadHistoryReply(socket, candles, board, ticker, HistoryDateText(day));
    } catch (...) {
        // Exceptions stop here, those from broken streams included, so callers get a code only.
        // The vector may then hold some candles and should be used only when the result is not an
        // error.
        HistoryTrace("**Error** LoadHistory failed");
        return kHistoryFailed;
    }
}

#pragma once
// The history-data client: one call of LoadHistory fetches the one-minute
// candles of one security for one calendar day from the history-data server
// and appends them to the caller's array. A call opens one TCP connection,
// sends one gzip request, reads one size-prefixed gzip reply holding a .NET
// binary serialization stream, decodes it and closes the connection. It runs
// on the calling thread (a graph's loader thread), and none of its waits
// lasts longer than the idle limit of HistoryTimings.
#include "charts/ChartRecords.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct addrinfo;
class CHistoryLoaderState;

// How long the history code waits. The product runs with the defaults;
// suites shorten them.
struct HistoryTimings {
    int pauseMs = 5000;          // a loader's pause after a failed day
    int stopWaitMs = 100;        // how long StopHistoryLoader waits for the thread
    int idleTimeoutMs = 30000;   // a connect or receive that makes no progress
};
HistoryTimings GetHistoryTimings();
void SetHistoryTimings(const HistoryTimings& timings);

// The service's port, used when an address names none.
inline constexpr uint16_t kHistoryPort = 4003;

// Results of LoadHistory below zero (there is no -5).
inline constexpr int32_t kHistoryFailed = -1;        // no connection, send or header failed, or an error raised
inline constexpr int32_t kHistoryEmptyBody = -2;     // the body inflated to nothing
inline constexpr int32_t kHistoryClosed = -3;        // the server closed before the header or the whole body
inline constexpr int32_t kHistoryBodyFailed = -4;    // a receive of the body failed or timed out
inline constexpr int32_t kHistoryUnsupported = -6;   // a stream the decoder does not take

// Bounds on what a reply may make the client hold.
inline constexpr int64_t kHistoryMaxBody = 256ll << 20;
inline constexpr int64_t kHistoryMaxStream = 1ll << 30;

// Where the history-data server is: the graph's own text when it is not
// blank, else the application's "HistoryServer" text; "host[:port][,name]"
// with blanks around it ignored. An empty text gives the default server;
// the port stays 4003 unless the text gives one (the name is not used).
void HistoryServerAddress(const QString& appText, const QString& graphText, QByteArray& host, uint16_t& port);

// The name resolved as a TCP address of any family: the last IPv4 address
// of the answer (network byte order), none when resolution fails or gives
// no IPv4 address.
std::optional<uint32_t> ResolveIPv4Address(const QByteArray& host, const char* service);
// The last IPv4 entry of a resolver's answer list.
std::optional<uint32_t> LastIPv4Address(const addrinfo* list);

// A connected TCP socket to the host (dotted IPv4 taken as it is, any other
// name resolved) and port, or -1: with errno EINVAL and no log line when the
// name does not resolve, with "Connecting failed with error %d" logged when
// the connection fails or does not complete within the idle limit.
int HistoryConnect(const QByteArray& host, uint16_t port);

// Readers of the inflated stream. Each reads at the position and advances
// it; a read past the end throws CFormatException.
uint8_t NrbfReadByte(const QByteArray& buffer, int32_t& position);
int32_t NrbfReadInt32(const QByteArray& buffer, int32_t& position);
int64_t NrbfReadInt64(const QByteArray& buffer, int32_t& position);
double NrbfReadDouble(const QByteArray& buffer, int32_t& position);
// A string's length: 7-bit groups, lowest first, at most five bytes.
int32_t NrbfReadVarInt(const QByteArray& buffer, int32_t& position);
// A length-prefixed string, its bytes as they are (a negative length reads
// nothing).
QByteArray ReadNrbfString(const QByteArray& buffer, int32_t& position);

// "%d.%m.%Y 00:00:00" of the local date of the instant (seconds since 1970).
QByteArray HistoryDateText(int64_t time);
// The request: "market|board:ticker|period|from|to|True|False|Korvane-Express",
// from the local date of the day to the next one.
QByteArray HistoryRequestText(const QByteArray& market, const QByteArray& board, const QByteArray& ticker,
                              int32_t period, int64_t day);

// A candle's start in seconds since 1970 UTC: its DateTime (the two kind
// bits ignored) is the wall-clock time of the candle, read as local time at
// that instant, daylight saving included.
int64_t CandleTime(int64_t ticks);

// Decodes an inflated reply stream, appending its candles: the number of
// candles in the array, 0 when the stream ends before its candle records,
// or -6 for what the decoder does not take. Log lines name the socket.
// Throws CFormatException for a stream that ends too soon.
int32_t DecodeHistoryStream(const QByteArray& stream, std::vector<CANDLE>& candles, int socket);

// Reads a reply from the connection after the request was sent: the header
// block (the first receive), the body, its inflation and decoding, and the
// result line naming the board, ticker and date text. The result as for
// LoadHistory; throws CFormatException for a body size outside 0 to 256 MiB,
// a body that is not one whole gzip member or inflates past 1 GiB, and a
// stream that ends too soon.
int32_t ReadHistoryReply(int socket, std::vector<CANDLE>& candles, const QByteArray& board,
                         const QByteArray& ticker, const QByteArray& dateText);

// Fetches the candles of the day (its local date) and appends them to the
// array: the number of candles then in the array (0 when the reply holds
// none), or a negative result above. With a loader, the graph's history
// server text wins over the application's, and the open connection is
// recorded in the loader so that a stop shuts it down. Never throws.
int32_t LoadHistory(const QByteArray& market, const QByteArray& board, const QByteArray& ticker, int32_t period,
                    int64_t day, std::vector<CANDLE>& candles, CHistoryLoaderState* loader = nullptr);

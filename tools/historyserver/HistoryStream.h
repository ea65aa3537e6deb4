#pragma once
// The history server's replies: a .NET binary serialization stream (the
// records the terminal's history client reads) holding a reply object with
// the number of candles and an array of candle objects, each a DateTime and
// five doubles. A shape lets the server send what a faulty or different
// server would.
#include <QByteArray>
#include <QDate>

#include <cstdint>
#include <vector>

namespace historyserver {

struct StreamCandle {
    int64_t ticks = 0;      // DateTime value, kind bits included
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
    double volume = 0;
};

struct StreamShape {
    int32_t countShift = 0;          // added to the candle count the reply object names
    bool objectMember = false;       // the count member declared of binary type 2 (Object)
    bool endAfterArray = false;      // MessageEnd follows the array header: no candle records
    int32_t libraryNameLength = 0;   // the library name padded to this many bytes (0: as it is)
};

// .NET DateTime ticks of a wall-clock time (kind unspecified): 100-ns
// intervals since 0001-01-01 00:00.
int64_t WallClockTicks(const QDate& day, int minuteOfDay);

// The MS-NRBF stream: header (0), library (12), the reply class with its
// values (4), the candle array (7), the first candle with its class (5),
// each further candle by id (1), MessageEnd (11).
QByteArray WriteHistoryStream(const std::vector<StreamCandle>& candles, const StreamShape& shape = StreamShape());

// A length-prefixed string of the stream: the length in 7-bit groups,
// lowest first, then the bytes.
void AppendNrbfString(QByteArray& out, const QByteArray& text);

} // namespace historyserver

/*
 * Writes candles as one message of the .NET binary serialization format (NRBF), front to back into
 * a byte array. Small helpers append little-endian values, and WriteHistoryStream strings them
 * into records: header, library, reply object, array, candles, end. Records refer to one another
 * by id, so an id must match wherever it is used. The shape bends single fields and leaves the
 * rest as in a good stream.
 */
#include "tools/historyserver/HistoryStream.h"

#include <cstring>

namespace historyserver {

namespace {

constexpr int32_t kLibraryId = 2;
constexpr int32_t kReplyId = 1;
constexpr int32_t kArrayId = 3;
// Candles take ids 4, 5, 6 and so on, so the fixed ids stay below.
constexpr int32_t kFirstCandleId = 4;
const QByteArray kLibraryName = "Korvane.History.Contracts, Version=2.4.0.0, Culture=neutral, PublicKeyToken=null";
const QByteArray kCandleClass = "Korvane.History.Contracts.Candle";

void Byte(QByteArray& out, int value)
{
    out.append(char(uint8_t(value)));
}

void Int32(QByteArray& out, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((uint32_t(value) >> (8 * i)) & 0xFF));
}

void Int64(QByteArray& out, int64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.append(char((uint64_t(value) >> (8 * i)) & 0xFF));
}

void Double(QByteArray& out, double value)
{
    int64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Int64(out, bits);
}

// Adds 48 bytes, in the order of the member names declared with the first candle.
void CandleValues(QByteArray& out, const StreamCandle& c)
{
    Int64(out, c.ticks);
    for (double v : {c.open, c.high, c.low, c.close, c.volume})
        Double(out, v);
}

} // namespace

// The length comes first, seven bits at a time from the low end, with the top bit set while more
// follow: 200 gives C8 01, 20000 gives A0 9C 01. An empty text still gets one zero byte.
void AppendNrbfString(QByteArray& out, const QByteArray& text)
{
    uint32_t length = uint32_t(text.size());
    do {
        const uint8_t group = length & 0x7F;
        length >>= 7;
        Byte(out, length ? group | 0x80 : group);
    } while (length);
    out.append(text);
}

// Counts 100-nanosecond ticks from 1 January of year 1: minute 1 of the next day gives 86460
// seconds, or 864600000000. The kind bits stay zero, so the time has no zone.
int64_t WallClockTicks(const QDate& day, int minuteOfDay)
{
    const int64_t days = day.toJulianDay() - QDate(1, 1, 1).toJulianDay();
    return (days * 86400 + int64_t(minuteOfDay) * 60) * 10000000ll;
}

QByteArray WriteHistoryStream(const std::vector<StreamCandle>& candles, const StreamShape& shape)
{
    QByteArray out;
    // Header: root object 1, header -1, version 1.0.
    Byte(out, 0);
    Int32(out, kReplyId);
    Int32(out, -1);
    Int32(out, 1);
    Int32(out, 0);

    Byte(out, 12);
    Int32(out, kLibraryId);
    QByteArray library = kLibraryName;
    // The name is only ever lengthened; a smaller length, zero included, leaves it whole.
    if (shape.libraryNameLength > library.size())
        library += QByteArray(shape.libraryNameLength - library.size(), 'x');
    AppendNrbfString(out, library);

    // The reply: the candle array, the number of candles, the period.
    Byte(out, 4);
    Int32(out, kReplyId);
    AppendNrbfString(out, "Korvane.History.Contracts.CandleReply");
    Int32(out, 3);
    for (const char* name : {"Candles", "Count", "Period"})
        AppendNrbfString(out, name);
    Byte(out, 4);
    // Type 2 (object) has no extra type byte, so one of the two Int32 marks below is left out with
    // it.
    Byte(out, shape.objectMember ? 2 : 0);
    Byte(out, 0);
    AppendNrbfString(out, kCandleClass + "[]");
    Int32(out, kLibraryId);
    if (!shape.objectMember)
        Byte(out, 8);
    Byte(out, 8);
    // The member holds only a reference; the array itself follows under this id.
    Byte(out, 9);
    Int32(out, kArrayId);
    Int32(out, int32_t(candles.size()) + shape.countShift);
    Int32(out, 1);

    // The array: one dimension of class elements.
    Byte(out, 7);
    Int32(out, kArrayId);
    Byte(out, 0);
    Int32(out, 1);
    // The true number of candles, even where the count above is shifted.
    Int32(out, int32_t(candles.size()));
    Byte(out, 4);
    AppendNrbfString(out, kCandleClass);
    Int32(out, kLibraryId);

    if (!shape.endAfterArray) {
        for (size_t i = 0; i < candles.size(); ++i) {
            const int32_t id = kFirstCandleId + int32_t(i);
            if (i == 0) {
                Byte(out, 5);
                Int32(out, id);
                AppendNrbfString(out, kCandleClass);
                Int32(out, 6);
                for (const char* name : {"Time", "Open", "High", "Low", "Close", "Volume"})
                    AppendNrbfString(out, name);
                for (int k = 0; k < 6; ++k)
                    Byte(out, 0);
                Byte(out, 13);   // DateTime
                for (int k = 0; k < 5; ++k)
                    Byte(out, 6);   // Double
                Int32(out, kLibraryId);
            } else {
                // Later candles name the first one's id instead of repeating its class
                // description.
                Byte(out, 1);
                Int32(out, id);
                Int32(out, kFirstCandleId);
            }
            CandleValues(out, candles[i]);
        }
    }
    Byte(out, 11);
    return out;
}

} // namespace historyserver

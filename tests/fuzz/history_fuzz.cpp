// History-data replies as the history client reads them: the header block
// (its first receive), the body up to its declared size, the gzip member and
// the .NET binary stream of candles in it. The server is the other end of a
// socket pair that sends the input and hangs up; or the input is the
// inflated stream itself, handed to the decoder.
//
// Input: a first byte choosing the form (even: the whole reply over the
// socket pair; odd: the inflated stream), then the bytes. Beyond the
// sanitizers, a reply costs about what its bytes give (no allocation near a
// declared body size before its bytes arrived), every candle must have come
// from its own 49 bytes of the stream, the result must count the candles,
// and each candle's time must be its DateTime's wall clock (the zone is
// pinned to UTC).
#include "support/AllocationBound.h"
#include "support/FuzzInput.h"
#include "support/PeerReply.h"

#include "charts/HistoryClient.h"
#include "platform/Exceptions.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>

namespace {

// Checks what every result must satisfy; `streamBound` is an upper bound
// of the stream's size.
void CheckCandles(int32_t result, const std::vector<CANDLE>& candles, int64_t streamBound)
{
    FUZZ_CHECK(result >= 0 || result == -1 || result == -2 || result == -3 || result == -4 || result == -6);
    if (result >= 0)
        FUZZ_CHECK(size_t(result) == candles.size());
    FUZZ_CHECK(int64_t(candles.size()) * 49 <= streamBound);
    for (size_t i = 0; i < candles.size(); ++i) {
        FUZZ_CHECK(candles[i].m_nTime == CandleTime(candles[i].m_nTicks));
        if (i == 0)
            FUZZ_CHECK(candles[i].m_nObjectId == candles[i].m_nMetadataId);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("TZ", "UTC", 1);
    tzset();
    // The peer always hangs up after its bytes: no wait ever runs out, but
    // none may hang a run either.
    HistoryTimings timings;
    timings.idleTimeoutMs = 2000;
    SetHistoryTimings(timings);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const bool wholeReply = in.Byte() % 2 == 0;
    const QByteArray bytes = in.Rest();
    std::vector<CANDLE> candles;

    if (!wholeReply) {
        int32_t result = 0;
        try {
            result = DecodeHistoryStream(bytes, candles, 3);
        } catch (const CFormatException&) {
            result = -1;
        }
        CheckCandles(result, candles, bytes.size());
        return 0;
    }

    const int socket = fuzz::SendingPeer(bytes);
    if (socket < 0)
        return 0;
    // Deflate makes at most 1,032 bytes of one: the stream is bounded by
    // the input.
    const int64_t streamBound = int64_t(bytes.size()) * 1032 + 64;
    int32_t result = 0;
    {
        testsupport::LargestAllocation watch;
        try {
            result = ReadHistoryReply(socket, candles, "TQBR", "BRVK", "12.01.2024 00:00:00");
        } catch (const CFormatException&) {
            result = -1;
        }
        if (testsupport::LargestAllocation::Available())
            FUZZ_CHECK(watch.Bytes() <= fuzz::AllocationBound(qsizetype(streamBound)));
    }
    ::close(socket);
    CheckCandles(result, candles, streamBound);
    return 0;
}

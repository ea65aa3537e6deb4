// The gateway's clock as a slot reads it: system times of any 64 bits in
// the TESYSTIME row, each applied after a pass of any age, the way the slot
// takes the difference between the server's clock and its own.
//
// Input: readings until the input ends, each the server's time (a 64-bit
// word) and the age of the pass that fetched it in milliseconds (a 16-bit
// word). Beyond the sanitizers: a reading either leaves the kept difference
// as it was or is kept as measured, within the second both clocks are read
// to; never a difference cut to fit. The clock the slot shows stays in the
// calendar.
#include "support/FuzzInput.h"

#include "core/CalendarTime.h"
#include "platform/Clock.h"
#include "session/RequestSocket.h"
#include "tables/rows/Settlement.h"

#include <QDateTime>

#include <cstdlib>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    static CRequestSocket* session = [] {
        auto* s = new CRequestSocket;
        s->m_TESYSTIME.AddTail(new CLSysTime);
        return s;
    }();
    auto* row = dynamic_cast<CLSysTime*>(session->m_TESYSTIME.GetHead());
    FUZZ_CHECK(row);
    session->m_nServerTimeOffset = 0;
    for (int readings = 0; !in.Empty() && readings < 64; ++readings) {
        row->TIME = int64_t(in.Word64());
        const uint32_t age = in.Word16();
        const int before = session->m_nServerTimeOffset;
        const int64_t earliest = QDateTime::currentSecsSinceEpoch();
        session->m_appliedPassTick = uint32_t(session->Clock().NowMs()) - age;
        session->UpdateServerTimeOffset();
        const int64_t latest = QDateTime::currentSecsSinceEpoch();
        session->m_appliedPassTick.reset();
        const int after = session->m_nServerTimeOffset;
        if (after != before) {
            // Measured between the two readings of the terminal's clock.
            const int64_t server = row->TIME + age / 1000;
            FUZZ_CHECK(IsCalendarTime(row->TIME));
            FUZZ_CHECK(int64_t(after) >= server - latest - 1 && int64_t(after) <= server - earliest + 1);
        }
        session->UpdateServerTime();
        FUZZ_CHECK(IsCalendarTime(session->m_nServerTimeValue));
    }
    return 0;
}

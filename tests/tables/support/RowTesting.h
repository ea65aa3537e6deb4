#pragma once
// Helpers every table-engine suite shares: value bytes, one field decoded as
// the replica decodes it, replicas bound to a loaded description the way the
// session binds them, blocks applied to them, and a pinned zone and day.
#include "core/iface/MicexIface.h"
#include "tables/TableList.h"
#include "tests/core/support/PinnedTimeZone.h"
#include "tests/core/support/PinnedWallClock.h"
#include "tools/testkit/IfaceWriter.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstdint>
#include <cstring>
#include <memory>

namespace rowtest {

// --- Values ------------------------------------------------------------------

template <class T>
QByteArray LE(T value)
{
    QByteArray bytes(int(sizeof(T)), '\0');
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

// A fixed-point value as sent: mantissa, then the decimals byte.
QByteArray Fixed(int64_t mantissa, uint8_t decimals);

// Text of exactly `width` bytes: the text then blanks (or cut).
QByteArray Padded(const char* text, int width);

// The FieldCode a field of that name gets in the table (through the
// dictionary the description loader uses); a name the table does not know
// fails the test.
int32_t Code(int32_t tableCode, const char* name);

// --- One field ----------------------------------------------------------------

// Decodes one value of exactly its size into the row and checks the decoder
// took exactly that width; the decoder's result.
int Apply(CTableList& list, CItem& row, int32_t code, const QByteArray& value, int32_t type = 0);

// A replica in text mode (0) or the binary mode the session sets (2), which
// deletes its rows.
struct ModeList : CTableList {
    explicit ModeList(bool textMode) { m_nIfaceMode = textMode ? 0 : 2; }
    ~ModeList() override { RemoveAllRows(); }
};

// A replica of one mode and the fields decoded through it.
struct Decoder {
    ModeList list;
    explicit Decoder(bool textMode) : list(textMode) {}
    int Apply(CItem& row, int32_t code, const QByteArray& value, int32_t type = 0)
    {
        return rowtest::Apply(list, row, code, value, type);
    }
};

// --- Descriptions, replicas and blocks -------------------------------------------

using testkit::F;

// The description loaded the way the session loads it.
std::unique_ptr<CMicexIface> Load(const testkit::IfaceDescription& description);

// Binds `list` as the session does: description, table, code, attribute bits
// and mode (2: binary values, 0: text).
void Bind(CTableList& list, const CMicexIface& iface, const char* table, int mode = 2);

// Applies a block; a block read whole leaves the cursor at its end, a refused
// one leaves it where it was.
int ApplyBlock(CTableList& list, const QByteArray& block, int reset = 0);

// A replica that deletes its rows; bound to a table when one is named.
struct Replica : CTableList {
    Replica() = default;
    Replica(const CMicexIface& iface, const char* table, int mode = 2) { Bind(*this, iface, table, mode); }
    ~Replica() override { RemoveAllRows(); }
    int Apply(const QByteArray& block, int reset = 0) { return ApplyBlock(*this, block, reset); }
};

// --- Local time -----------------------------------------------------------------

// The zone and day the row suites read times in: Moscow time (UTC+3, no
// daylight saving) on 2024-01-31, the wall clock standing at 12:00 local
// (1706691600). Expectations are literal epoch seconds of that day.
class PinnedDay {
public:
    PinnedDay() : m_zone("MSK-3"), m_clock(1706691600) {}

private:
    PinnedTimeZone m_zone;
    PinnedWallClock m_clock;
};

} // namespace rowtest

/*
 * Decodes board, market and index rows: static trees, built once on first call, pair field codes
 * with members or, where a plain store is not enough, with a reader function. A reader casts the
 * row to its class, stores the value and returns whether it changed. Both readers of an index's
 * CURRENTVALUE end in IndexSteps, which updates the tick and the change in the same row. The steps
 * use what the row holds at that moment, so LASTVALUE and DECIMALS must be stored before the
 * fields that depend on them.
 */
#include "tables/rows/BoardRows.h"

#include "core/ProtocolValues.h"
#include "core/iface/MicexCodes.h"
#include "tables/RowFactory.h"
#include "tables/rows/Security.h"

#include <cstring>
#include <limits>

VL_DEFINE_ROW_CLASS(CLBoard)
VL_DEFINE_ROW_CLASS(CLMarket)
VL_DEFINE_ROW_CLASS(CLIndex)

namespace FC = FieldCode;
using S = StampRule;
using R = ParseRule;

namespace {

// Assembles a little-endian value independently of the machine's byte order. Missing high bytes
// are zero, not sign-extended: a single byte FF gives 255, and four of them give -1. Past four
// bytes the rest is ignored.
int32_t LoadInt32(const char* value, int width)
{
    unsigned char bytes[4] = {};
    // A width of zero or less skips the copy, so the result is 0 and `value` is not touched.
    if (width > 0)
        std::memcpy(bytes, value, size_t(width < 4 ? width : 4));
    return int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
}

// DAYVOLUME: a 32-bit value sign-extended into the 64-bit member; only the
// low 32 bits count for the change.
bool ReadDayVolume(CItem& row, const FieldInput& in)
{
    int64_t& m = static_cast<CLBoard&>(row).DAYVOLUME;
    const int32_t v = LoadInt32(in.value, in.width);
    const bool changed = v != int32_t(m);
    // Stored even when the low halves match, so the upper half always becomes the sign extension
    // of `v`.
    m = v;
    return changed;
}

// After CURRENTVALUE is stored: the tick, then the change against LASTVALUE.
// The index counts its tick down on every read of an unchanged value.
void IndexSteps(CLIndex& x)
{
    // A new row has no earlier value to tick from: taking the base from the value itself keeps its
    // first read from counting as a move away from 0.
    if (x.m_bNew)
        x.TickBase = x.CURRENTVALUE;
    if (x.TickBase != x.CURRENTVALUE) {
        // Base 100 and value 103 give TickDelta 3 and a countdown of 5. Five unchanged reads take
        // the countdown to 0 with the delta kept; the sixth takes it below 0 and clears the delta.
        x.TickCountdown = 5;
        // Subtracted as unsigned because the distance between two int32_t values can overflow,
        // which is undefined for signed types; here it wraps.
        x.TickDelta = int32_t(uint32_t(x.CURRENTVALUE) - uint32_t(x.TickBase));
        x.TickBase = x.CURRENTVALUE;
    } else if (--x.TickCountdown < 0) {
        // Held at 0 so that a long run of unchanged reads does not carry the countdown ever
        // further below zero.
        x.TickCountdown = 0;
        x.TickDelta = 0;
    }
    // Guards the division below. With a previous value of zero or less, CHANGE and ChangeRatio
    // keep what they held.
    if (x.LASTVALUE > 0) {
        const int64_t difference = int64_t(x.CURRENTVALUE) - x.LASTVALUE;
        // Both fit 32 bits as long as the value has not more than doubled
        // past the 32-bit range; beyond that they wrap as the values do.
        x.CHANGE = int32_t(uint32_t(uint64_t(difference)));
        // With LASTVALUE 2000 and CURRENTVALUE 2050 the difference 50 gives 25000 millionths, or
        // 2.5 percent. The product is formed in 64 bits before the division, which truncates
        // toward zero.
        x.ChangeRatio = int32_t(uint32_t(uint64_t(difference * 1000000 / x.LASTVALUE)));
    }
}

bool ReadCurrentValueText(CItem& row, const FieldInput& in)
{
    CLIndex& x = static_cast<CLIndex&>(row);
    // Nine digits reach at most 999999999, which fits int32_t. Wider text can exceed it, so it is
    // parsed in 64 bits and then cut to the low 32.
    const int32_t v = in.width <= 9 ? ParseFixedInt(in.value, 0, in.width)
                                    : int32_t(ParseFixedInt64Value(in.value, 0, in.width));
    const bool changed = v != x.CURRENTVALUE;
    x.CURRENTVALUE = v;
    // Runs for an unchanged value too, since the tick countdown counts reads. The returned flag
    // speaks of CURRENTVALUE only.
    IndexSteps(x);
    return changed;
}

bool ReadCurrentValueBinary(CItem& row, const FieldInput& in)
{
    CLIndex& x = static_cast<CLIndex&>(row);
    const int32_t v = LoadInt32(in.value, in.width);
    const bool changed = v != x.CURRENTVALUE;
    x.CURRENTVALUE = v;
    IndexSteps(x);
    return changed;
}

// VALTODAY in text mode: int64 text scaled by the row's current DECIMALS;
// a product beyond 64 bits saturates.
bool ReadValToDayText(CItem& row, const FieldInput& in)
{
    CLIndex& x = static_cast<CLIndex&>(row);
    int64_t v = ParseFixedInt64Value(in.value, 0, in.width);
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    // With DECIMALS 2 the text value 1234 becomes 123400. Zero or negative DECIMALS leave the
    // value as sent, and a zero value ends the loop at once.
    for (int32_t i = 0; i < x.DECIMALS && v != 0; ++i) {
        // Tested before multiplying, because a signed overflow could not be detected reliably
        // afterwards.
        if (v > kMax / 10 || v < -(kMax / 10)) {
            v = v > 0 ? kMax : -kMax;
            break;
        }
        v *= 10;
    }
    const bool changed = v != x.VALTODAY;
    x.VALTODAY = v;
    return changed;
}

} // namespace

// Covers only the identifying fields and the status; DAYCURRENCY, DAYVOLUME and the trading
// parameters are filled by BinaryTree alone.
const DecodeTree& CLBoard::TextTree()
{
    static const DecodeTree tree{
        DecodeText<&CLBoard::BOARDID>(FC::BOARDID, S::Row),
        DecodeTrimmedText<&CLBoard::BOARDNAME>(FC::BOARDNAME, S::Row),
        DecodeTrimmedText<&CLBoard::LATNAME>(FC::LATNAME, S::Row),
        DecodeText<&CLBoard::STATUS>(FC::STATUS, S::Field),
        DecodeText<&CLBoard::MARKETID>(FC::MARKETID, S::Row),
    };
    return tree;
}

const DecodeTree& CLBoard::BinaryTree()
{
    static const DecodeTree tree{
        DecodeText<&CLBoard::BOARDID>(FC::BOARDID, S::Row),
        DecodeTrimmedText<&CLBoard::BOARDNAME>(FC::BOARDNAME, S::Row),
        DecodeTrimmedText<&CLBoard::LATNAME>(FC::LATNAME, S::Row),
        DecodeText<&CLBoard::STATUS>(FC::STATUS, S::Field),
        DecodeText<&CLBoard::MARKETID>(FC::MARKETID, S::Row),
        DecodeText<&CLBoard::DAYCURRENCY>(FC::DAYCURRENCY, S::Field),
        DecodeCustom(FC::DAYVOLUME, &ReadDayVolume, S::Field),
        DecodeText<&CLBoard::RANGE>(FC::RANGE, S::Field),
        DecodeText<&CLBoard::SPREAD>(FC::SPREAD, S::Field),
        DecodeText<&CLBoard::LIMITS>(FC::LIMITS, S::Field),
        DecodeText<&CLBoard::QUOTE>(FC::QUOTE, S::Field),
        DecodeText<&CLBoard::TAUCTION>(FC::TAUCTION, S::Field),
        DecodeText<&CLBoard::TBQ>(FC::TBQ, S::Field),
        DecodeText<&CLBoard::TQUOTE>(FC::TQUOTE, S::Field),
        DecodeText<&CLBoard::TRULES>(FC::TRULES, S::Field),
        DecodeText<&CLBoard::TTRADE>(FC::TTRADE, S::Field),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

const DecodeTree& CLMarket::BinaryTree()
{
    static const DecodeTree tree{
        DecodeText<&CLMarket::MARKETID>(FC::MARKETID, S::Row),
        DecodeTrimmedText<&CLMarket::MARKETNAME>(FC::MARKETNAME, S::Row),
        DecodeText<&CLMarket::STATUS>(FC::STATUS, S::Row),
        DecodeTrimmedText<&CLMarket::LATNAME>(FC::LATNAME, S::Row),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

// CHANGE has no entry because IndexSteps derives it when CURRENTVALUE is read.
const DecodeTree& CLIndex::TextTree()
{
    static const DecodeTree tree{
        DecodeText<&CLIndex::INDEXBOARD>(FC::INDEXBOARD, S::None),
        DecodeText<&CLIndex::INDEXCODE>(FC::INDEXCODE, S::None),
        DecodeText<&CLIndex::NAME>(FC::NAME, S::None),
        DecodeTrimmedText<&CLIndex::SHORTNAME>(FC::SHORTNAME, S::None),
        DecodeField<R::IntegerText, &CLIndex::DECIMALS>(FC::DECIMALS, S::None),
        DecodeField<R::DecimalText, &CLIndex::LASTVALUE>(FC::LASTVALUE, S::AlwaysField),
        DecodeCustom(FC::CURRENTVALUE, &ReadCurrentValueText, S::AlwaysField),
        DecodeField<R::DecimalText, &CLIndex::LOW>(FC::LOW, S::AlwaysField),
        DecodeField<R::DecimalText, &CLIndex::HIGH>(FC::HIGH, S::AlwaysField),
        DecodeCustom(FC::VALTODAY, &ReadValToDayText, S::AlwaysField),
        DecodeField<R::TimeText, &CLIndex::TIME>(FC::TIME, S::None),
        DecodeField<R::Int64Text, &CLIndex::CAPITALIZATION>(FC::CAPITALIZATION, S::AlwaysField),
        DecodeField<R::IntegerText, &CLIndex::INDEXCROSSRATE>(FC::INDEXCROSSRATE, S::AlwaysField),
    };
    return tree;
}

// CHANGE is also a field of its own here, sharing its member with IndexSteps: whichever writes
// last stands. VALTODAY goes through DecodeInt64, without the DECIMALS scaling of the text reader.
const DecodeTree& CLIndex::BinaryTree()
{
    static const DecodeTree tree{
        DecodeText<&CLIndex::INDEXBOARD>(FC::INDEXBOARD, S::Row),
        DecodeText<&CLIndex::INDEXCODE>(FC::INDEXCODE, S::Row),
        DecodeText<&CLIndex::NAME>(FC::NAME, S::Row),
        DecodeTrimmedText<&CLIndex::SHORTNAME>(FC::SHORTNAME, S::Row),
        DecodeField<R::Byte, &CLIndex::DECIMALS>(FC::DECIMALS, S::Row),
        DecodeInt32<&CLIndex::LASTVALUE>(FC::LASTVALUE, S::Field),
        DecodeCustom(FC::CURRENTVALUE, &ReadCurrentValueBinary, S::Field),
        DecodeInt32<&CLIndex::LOW>(FC::LOW, S::Field),
        DecodeInt32<&CLIndex::HIGH>(FC::HIGH, S::Field),
        DecodeInt64<&CLIndex::VALTODAY>(FC::VALTODAY, S::Field),
        DecodeField<R::IntegerByType, &CLIndex::TIME>(FC::TIME, S::Field),
        DecodeInt64<&CLIndex::CAPITALIZATION>(FC::CAPITALIZATION, S::Field),
        DecodeInt32<&CLIndex::INDEXCROSSRATE>(FC::INDEXCROSSRATE, S::Field),
        DecodeInt32<&CLIndex::CHANGE>(FC::CHANGE, S::Field),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

void CXIndex::CopyFromRow(const CLIndex& row)
{
    // A double factor keeps the divisions below from being integer ones: 123456 with DECIMALS 2
    // gives 1234.56.
    const double factor = double(PowerOfTen(row.DECIMALS));
    CurrentValueD = row.CURRENTVALUE / factor;
    PrevCloseD = row.LASTVALUE / factor;
    // Assigns the CLIndex part only, leaving the two doubles just computed. The qualified name is
    // needed because CXIndex's implicit assignment hides the base one.
    CLIndex::operator=(row);
}

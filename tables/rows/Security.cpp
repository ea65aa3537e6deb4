/*
 * Decodes records of the securities table into CLSecurity rows and derives further values from
 * them. Text and binary input each have a static tree of field codes; most entries store straight
 * into a member, while custom readers handle fields with side effects, such as LAST starting a
 * price tick, SECCODE running it down and MARKETCODE setting bits of FLAGS. Some readers scale by
 * the DECIMALS already in the row, so the order in which fields are decoded matters.
 * SecurityChangeMap stands for a fixed group of codes with one flag and a shared sorted table in
 * place of separate entries. The rest builds keys and display names, loads per-security settings
 * from the profile and values an option from the row's futures price, strike and user volatility.
 */
#include "tables/rows/Security.h"

#include "core/Cp1251.h"
#include "core/ProtocolValues.h"
#include "core/iface/MicexCodes.h"
#include "core/iface/MicexIface.h"
#include "platform/Profile.h"
#include "tables/RowFactory.h"
#include "tables/rows/FieldRules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

VL_DEFINE_ROW_CLASS(CLSecurity)

namespace FC = FieldCode;
using S = StampRule;
using R = ParseRule;

// --- Change map --------------------------------------------------------------

namespace {

// Gives the sorted field codes that a seeded change map holds without storing them. The array is
// built once, on first use, and is shared by all maps.
const std::array<int32_t, SecurityChangeMap::kSeededCount>& SeededTable()
{
    static const std::array<int32_t, SecurityChangeMap::kSeededCount> codes = [] {
        // The list and kSeededCount must change together: a longer list does not compile, and a
        // shorter one leaves zeros at the end that would be sorted in as codes. Each code may
        // stand here once, because Count() takes kSeededCount as the number of distinct codes.
        std::array<int32_t, SecurityChangeMap::kSeededCount> c{
        FC::STATUS, FC::TRADINGSTATUS, FC::BID, FC::BIDDEPTH, FC::BIDDEPTHT, FC::NUMBIDS, FC::HIGHBID, FC::OFFER,
        FC::OFFERDEPTH, FC::OFFERDEPTHT, FC::NUMOFFERS, FC::LOWOFFER, FC::OPEN, FC::HIGH, FC::LOW, FC::LAST,
        FC::CHANGE, FC::QTY, FC::TIME, FC::VOLTODAY, FC::VALTODAY, FC::VALUE, FC::NUMTRADES, FC::SETTLEPRICE,
        FC::NEGVALTODAY, FC::NEGNUMTRADES, FC::PRICEMAX, FC::PRICEMIN, FC::PRICEVALUE, FC::STRIKE,
        FC::OPENPOSCHANGE, FC::WAPRICE, FC::CLOSEPRICE, FC::CONTRACTS, FC::NUMCONTRACTS, FC::MODTIME,
        FC::COVDEPOSIT, FC::BUYDEPOSIT, FC::SELLDEPOSIT, FC::FUTPRICE, FC::FUTPRICEREAL, FC::OPTPRICE,
        FC::VOLATILITY, FC::STEPPRICE, FC::YIELD, FC::YIELDATWAPRICE, FC::CLOSEYIELD, FC::BASEPRICE,
        FC::MARKETPRICETODAY, FC::MARKETPRICE2, FC::ADMITTEDQUOTE, FC::LPREVPRICE, FC::LOPENPRICE,
        FC::LCURRENTPRICE, FC::LCLOSEPRICE, FC::MARGINSTATUS, FC::DISABLESHORTING, FC::SHORTINGLIMIT,
        FC::CLOSINGAUCTIONPRICE, FC::CLOSINGAUCTIONVOLUME, FC::CLEARINGPRICE, FC::INTERCLEARINGPRICE, FC::VOLATA,
        FC::VOLATB, FC::VOLATC, FC::VOLATD, FC::VOLATE, FC::VOLATS, FC::SETTLECODE, FC::SETTLEDATE, FC::SETTLEDATE2,
        FC::MIN_CURR_LAST, FC::MIN_CURR_LAST_TIME, FC::BPRICEFACTOR, FC::SPRICEFACTOR, FC::SESSIONID,
        FC::ERRORCOUNT, FC::DIVIDENDVALUE,
        };
        // The codes are listed by meaning, not by number, and the binary search in IsSeededCode
        // needs them in ascending order.
        std::sort(c.begin(), c.end());
        return c;
    }();
    return codes;
}

} // namespace

// Tells whether a code belongs to the fixed group, whatever the state of a particular map.
// Contains() and Count() therefore test m_seeded themselves before they ask.
bool SecurityChangeMap::IsSeededCode(int fieldCode)
{
    const auto& codes = SeededTable();
    return std::binary_search(codes.begin(), codes.end(), fieldCode);
}

// The pointer leads to a static array of kSeededCount codes in ascending order. It stays valid for
// the life of the program, must not be freed, and has no end marker.
const int32_t* SecurityChangeMap::SeededCodes()
{
    return SeededTable().data();
}

bool SecurityChangeMap::Contains(int fieldCode) const
{
    // A code is present when it has an entry of its own, or when the map is seeded and the code is
    // in the shared table. The flag is tested first, so an unseeded map skips the search.
    return ChangeMap::Contains(fieldCode) || (m_seeded && IsSeededCode(fieldCode));
}

// Counts the union of stored entries and seeded codes. A seeded code that also has an entry of its
// own would be counted twice, so the loop takes one off for each such code. With three entries,
// two of them seeded codes, the result is 3 + kSeededCount - 2.
qsizetype SecurityChangeMap::Count() const
{
    qsizetype count = ChangeMap::Count();
    if (m_seeded) {
        count += kSeededCount;
        for (auto it = Entries().keyBegin(); it != Entries().keyEnd(); ++it)
            if (IsSeededCode(*it))
                --count;
    }
    return count;
}

// Both halves have to go: if m_seeded stayed set, Contains() and Count() would still report the
// seeded codes after the entries were gone.
void SecurityChangeMap::Clear()
{
    ChangeMap::Clear();
    m_seeded = false;
}

// --- Field rules of the securities row -----------------------------------------

namespace {

// Unchecked cast used by the custom readers below. It holds because they are listed in the two
// trees of CLSecurity and nowhere else.
CLSecurity& Sec(CItem& row)
{
    return static_cast<CLSecurity&>(row);
}

using field_values::LoadDouble;
using field_values::LoadLittleEndian;
using field_values::ParseFloatText;
using field_values::TextLength;

// The text rule of the decoder: the bytes up to the first zero byte, through
// the program's code page table; a change when the stored text differs from
// the bytes (bytes 0x80-0x9F, stored as "?", always differ).
bool ReadText(QString& member, const FieldInput& in)
{
    // The length is bounded by the field width, so a value that fills its field without a zero
    // byte is read whole.
    const qsizetype n = TextLength(in.value, in.width);
    // Unchanged text returns here, before any conversion, and the member is not touched. As the
    // same fields keep arriving, this is the path that avoids a new string each time.
    if (field_values::SameText(member, in.value, n))
        return false;
    field_values::StoreText(member, in.value, n);
    return true;
}

// The decimal text rule into a 32-bit member.
int32_t DecimalText32(const FieldInput& in)
{
    return field_rules::DecimalText32(in.value, in.width);
}

// Differences of prices wrap around in 32 bits, as the prices themselves do.
int32_t WrappedDifference(int32_t a, int32_t b)
{
    // The subtraction is done unsigned because signed overflow is undefined in C++. For example,
    // 2147483647 minus -1 gives -2147483648 here.
    return int32_t(uint32_t(a) - uint32_t(b));
}

using field_rules::TruncateToInt64;

// After LAST is stored: a new row starts its tick at the price; a move of the
// price starts a tick of five reads.
void TickStep(CLSecurity& s)
{
    // Without this, the first price of a new row would be compared with the default TickBase and
    // show up as a move.
    if (s.m_bNew)
        s.TickBase = s.LAST;
    // With TickBase at 1000 and LAST now 1005, the countdown becomes 5, TickDelta 5 and TickBase
    // 1005. A repeat of 1005 leaves all three alone. A further move to 1003 restarts the countdown
    // with a delta of -2, measured from the last price and not from where the tick began.
    if (s.TickBase != s.LAST) {
        s.TickCountdown = 5;
        // Has to be taken before TickBase is moved up to the new price, otherwise the difference
        // would be 0.
        s.TickDelta = WrappedDifference(s.LAST, s.TickBase);
        s.TickBase = s.LAST;
    }
}

// Stores the code and also serves as the clock of the price tick that TickStep starts. The result
// speaks for the code alone: a tick that runs out here is not reported as a change.
bool ReadSecCode(CItem& row, const FieldInput& in)
{
    CLSecurity& s = Sec(row);
    const bool changed = ReadText(s.SECCODE, in);
    // Every read of the row carries its code: one read of the tick gone.
    if (--s.TickCountdown < 0) {
        // After a move sets the countdown to 5, the next five passes take it through 4, 3, 2, 1
        // and 0 with TickDelta kept, and the sixth falls below zero and ends the tick. Putting it
        // back to 0 keeps a row without moves from counting down without end.
        s.TickCountdown = 0;
        s.TickDelta = 0;
    }
    return changed;
}

// Text mode mirrors the market code in bits 0x10 and 0x20 of FLAGS. The binary tree stores
// MARKETCODE as plain text and takes FLAGS just as it is sent.
bool ReadMarketCodeText(CItem& row, const FieldInput& in)
{
    CLSecurity& s = Sec(row);
    const bool changed = ReadText(s.MARKETCODE, in);
    // The blank is part of the comparison: the code is stored with its padding, so "RPS" without
    // it would fall through to the last branch.
    if (s.MARKETCODE == QLatin1String("RPS ")) {
        // One bit is cleared as the other is set, so the two are not both on after this reader.
        // FLAGS of 0x11 becomes 0x21 here, and the branch for "FOND" turns 0x21 back into 0x11.
        s.FLAGS = (s.FLAGS & ~0x10) | 0x20;
    } else if (s.MARKETCODE == QLatin1String("FOND")) {
        s.FLAGS = (s.FLAGS & ~0x20) | 0x10;
    } else {
        // Any other code clears both bits and leaves the rest of FLAGS as it was: 0x31 becomes
        // 0x01.
        s.FLAGS &= ~0x30;
    }
    // Speaks for the text alone. The bits are set again on each read, even when the code is the
    // same as before.
    return changed;
}

// Stores the number of decimals and then works out FACEVALUE, because in text mode the face value
// arrives as a scaled integer that means nothing until the decimals are known.
bool ReadDecimalsText(CItem& row, const FieldInput& in)
{
    CLSecurity& s = Sec(row);
    const int32_t v = ParseFixedInt(in.value, 0, in.width);
    const bool changed = v != s.DECIMALS;
    s.DECIMALS = v;
    // The text tree puts the FACEVALUE field into FaceValueScaled, so that field has to be decoded
    // before this one. With 100000 and two decimals the face value is 1000. This runs even when
    // DECIMALS is unchanged, which is how a new scaled value gets through.
    s.FACEVALUE = double(s.FaceValueScaled) / DecimalScale(s.DECIMALS);
    return changed;
}

// Text reader of the last price. It keeps two differences: LastDelta, set on each read, and the
// longer-lived tick of TickStep.
bool ReadLastText(CItem& row, const FieldInput& in)
{
    CLSecurity& s = Sec(row);
    const int32_t v = DecimalText32(in);
    // Must come before LAST is overwritten. When the same price is sent again this becomes 0,
    // whereas TickDelta lasts until its countdown ends.
    s.LastDelta = WrappedDifference(v, s.LAST);
    const bool changed = v != s.LAST;
    s.LAST = v;
    // TickStep reads LAST, so it has to follow the store.
    TickStep(s);
    return changed;
}

// Binary counterpart of ReadLastText. It drives the tick in the same way but does not set
// LastDelta, which keeps whatever value it had.
bool ReadLastBinary(CItem& row, const FieldInput& in)
{
    CLSecurity& s = Sec(row);
    const int32_t v = LoadLittleEndian<int32_t>(in.value, in.width);
    const bool changed = v != s.LAST;
    s.LAST = v;
    TickStep(s);
    return changed;
}

// Stores the accrued interest as an integer scaled by the row's decimals, whichever of two text
// forms the field comes in.
bool ReadAccruedText(CItem& row, const FieldInput& in)
{
    CLSecurity& s = Sec(row);
    int64_t v;
    // Fields of type 3 already hold the scaled integer. The others hold a decimal number, which is
    // scaled here, with 0.5 added so that the cut to an integer rounds: at two decimals "12.346"
    // gives 1234.6, then 1235.1, then 1235. This uses the DECIMALS now in the row, so that field
    // has to be decoded first.
    if (in.fieldType == 3)
        v = ParseFixedInt64Value(in.value, 0, in.width);
    else
        v = TruncateToInt64(DecimalScale(s.DECIMALS) * ParseFloatText(in.value, TextLength(in.value, in.width)) + 0.5);
    const bool changed = v != s.ACCRUEDINT;
    s.ACCRUEDINT = v;
    return changed;
}

bool ReadAccruedBinary(CItem& row, const FieldInput& in)
{
    CLSecurity& s = Sec(row);
    // An eight-byte field is read and compared as a full 64-bit value; other widths take the
    // 32-bit path below.
    if (in.width == 8) {
        const int64_t v = LoadLittleEndian<int64_t>(in.value, in.width);
        const bool changed = v != s.ACCRUEDINT;
        s.ACCRUEDINT = v;
        return changed;
    }
    const int32_t v = LoadLittleEndian<int32_t>(in.value, in.width);
    // Compares the low 32 bits of the stored value, as ReadInt32Widened does, while the store
    // after it replaces all 64 with the sign-extended value.
    const bool changed = v != int32_t(s.ACCRUEDINT);
    s.ACCRUEDINT = v;
    return changed;
}

// Binary mode stores the unscaled face value straight away and leaves FaceValueScaled alone,
// unlike text mode, where ReadDecimalsText derives it later.
bool ReadFaceValueBinary(CItem& row, const FieldInput& in)
{
    CLSecurity& s = Sec(row);
    // Type 0x21 carries a floating-point number that is used as it is. Other types carry an
    // integer scaled by the decimals, so 100000 with DECIMALS at 2 becomes 1000; DECIMALS must
    // already be in the row by then.
    const double v = in.fieldType == 0x21 ? LoadDouble(in.value, in.width)
                                          : double(LoadLittleEndian<int64_t>(in.value, in.width)) / DecimalScale(s.DECIMALS);
    // A NaN counts as a change on each read, even when the stored value is a NaN too.
    const bool changed = std::isnan(v) || v != s.FACEVALUE;
    s.FACEVALUE = v;
    return changed;
}

bool ReadComplexProductText(CItem& row, const FieldInput& in)
{
    CLSecurity& s = Sec(row);
    const bool changed = ReadText(s.COMPLEXPRODUCT, in);
    // Keeps a second copy of the text as received and refreshes it even when nothing changed. The
    // binary tree has no such step and fills COMPLEXPRODUCT alone.
    s.ComplexProductReceived = s.COMPLEXPRODUCT;
    return changed;
}

bool ReadStyleText(CItem& row, const FieldInput& in)
{
    CLSecurity& s = Sec(row);
    // Keeps the low byte, which matches the single byte that binary mode reads: 257 becomes 1 and
    // -1 becomes 255. The step through an unsigned type makes the mask well defined for negative
    // numbers.
    const uint8_t v = uint8_t(uint32_t(ParseFixedInt(in.value, 0, in.width)) & 0xFFu);
    const bool changed = v != s.STYLE;
    s.STYLE = v;
    return changed;
}

// A 32-bit value sign-extended into a 64-bit member; only the low 32 bits
// count for the change.
template <int64_t CLSecurity::*M>
bool ReadInt32Widened(CItem& row, const FieldInput& in)
{
    // The member is a template argument, so each 64-bit field in the binary tree gets a plain
    // function of its own that fits the custom-reader signature.
    int64_t& m = Sec(row).*M;
    const int32_t v = LoadLittleEndian<int32_t>(in.value, in.width);
    // A stored 4294967297 has 1 in its low 32 bits, so an incoming 1 reports no change, although
    // the member does become 1.
    const bool changed = v != int32_t(m);
    m = v;
    return changed;
}

// Integer text sign-extended into a 64-bit member; the whole value counts.
template <int64_t CLSecurity::*M>
bool ReadIntegerTextWidened(CItem& row, const FieldInput& in)
{
    // Used in text mode for CONTRACTS and NUMCONTRACTS, whose binary fields go through
    // ReadInt32Widened.
    int64_t& m = Sec(row).*M;
    const int64_t v = ParseFixedInt(in.value, 0, in.width);
    // Here the upper half counts as well: a stored 4294967297 and an incoming "1" are a change,
    // which they are not in the 32-bit reader above.
    const bool changed = v != m;
    m = v;
    return changed;
}

} // namespace

// Gives the factor between a scaled integer and its real value, for example 100 for two decimals.
// Zero or a negative count gives 1, since the loop does not run.
double DecimalScale(int32_t decimals)
{
    // Exact powers of ten up to 10^22; past 10^308 the scale is infinite and
    // every value scaled by it is 0.
    double scale = 1.0;
    // The limit of 400 lies beyond the point where the scale has become infinite, so it does not
    // alter the result; it keeps a huge count from spinning the loop.
    for (int32_t i = 0; i < decimals && i < 400; ++i)
        scale *= 10.0;
    return scale;
}

// Integer counterpart of DecimalScale, exact where a double would round.
int64_t PowerOfTen(int32_t decimals)
{
    int64_t power = 1;
    // Stops at 18 because 10 to the 19th does not fit in a signed 64-bit integer. A count of 20
    // therefore gives the same power as 18, and a negative count gives 1.
    for (int32_t i = 0; i < decimals && i < 18; ++i)
        power *= 10;
    return power;
}

// Tells by what a raw amount must be divided, depending on the type of server that sent it. Types
// 20 and 21 send hundredths, so 12345 is 123.45; for 22 and 23 the caller's own scale applies; for
// the others the amount is used as it stands.
double AmountDivisor(int32_t serverType, double scale)
{
    switch (serverType) {
    case 20:
    case 21:
        return 100.0;
    case 22:
    case 23:
        return scale;
    default:
        return 1.0;
    }
}

// Tree for text records. Prices go through the decimal text rule into 32-bit scaled members, names
// are trimmed, and dates and times are parsed from their text form.
const DecodeTree& CLSecurity::TextTree()
{
    // Values that move during trading mostly use S::Field and descriptive ones S::Row. Two codes,
    // WAPRICE and SETTLEPRICE, write the same member, so if a record carries both, the one decoded
    // later stays. FACEVALUE goes to FaceValueScaled and becomes the real face value once DECIMALS
    // is read.
    static const DecodeTree tree{
        DecodeText<&CLSecurity::SECBOARD>(FC::SECBOARD, S::Row),
        DecodeCustom(FC::SECCODE, &ReadSecCode, S::Row),
        DecodeTrimmedText<&CLSecurity::SECNAME>(FC::SECNAME, S::Row),
        DecodeTrimmedText<&CLSecurity::REMARKS>(FC::REMARKS, S::Row),
        DecodeTrimmedText<&CLSecurity::SHORTNAME>(FC::SHORTNAME, S::Row),
        DecodeText<&CLSecurity::STATUS>(FC::STATUS, S::Field),
        DecodeText<&CLSecurity::TRADINGSTATUS>(FC::TRADINGSTATUS, S::Field),
        DecodeCustom(FC::MARKETCODE, &ReadMarketCodeText, S::Row),
        DecodeField<R::IntegerText, &CLSecurity::LOTSIZE>(FC::LOTSIZE, S::Row),
        DecodeField<R::DecimalText, &CLSecurity::MINSTEP>(FC::MINSTEP, S::Row),
        DecodeField<R::Int64Text, &CLSecurity::FaceValueScaled>(FC::FACEVALUE, S::Row),
        DecodeText<&CLSecurity::FACEUNIT>(FC::FACEUNIT, S::Row),
        DecodeCustom(FC::DECIMALS, &ReadDecimalsText, S::Row),
        DecodeField<R::DecimalText, &CLSecurity::BID>(FC::BID, S::Field),
        DecodeField<R::DecimalText, &CLSecurity::OFFER>(FC::OFFER, S::Field),
        DecodeField<R::DecimalText, &CLSecurity::OPEN>(FC::OPEN, S::Field),
        DecodeField<R::DecimalText, &CLSecurity::HIGH>(FC::HIGH, S::Field),
        DecodeField<R::DecimalText, &CLSecurity::LOW>(FC::LOW, S::Field),
        DecodeCustom(FC::LAST, &ReadLastText, S::Field),
        DecodeField<R::WideIntegerText, &CLSecurity::QTY>(FC::QTY, S::Field),
        DecodeField<R::Int64Text, &CLSecurity::VOLTODAY>(FC::VOLTODAY, S::Field),
        DecodeField<R::Int64Text, &CLSecurity::VALTODAY>(FC::VALTODAY, S::Field),
        DecodeField<R::Int64Text, &CLSecurity::VALUE>(FC::VALUE, S::Field),
        DecodeField<R::DecimalText, &CLSecurity::CLOSEPRICE>(FC::CLOSEPRICE, S::Field),
        DecodeField<R::DecimalText, &CLSecurity::WAPRICE>(FC::WAPRICE, S::Field),
        DecodeField<R::DecimalText, &CLSecurity::PREVWAPRICE>(FC::PREVWAPRICE, S::Field),
        DecodeField<R::IntegerText, &CLSecurity::NUMTRADES>(FC::NUMTRADES, S::Field),
        DecodeCustom(FC::ACCRUEDINT, &ReadAccruedText, S::Row),
        DecodeField<R::IntegerText, &CLSecurity::YIELD>(FC::YIELD, S::Field),
        DecodeTrimmedText<&CLSecurity::DESCRIPTION>(FC::DESCRIPTION, S::Row),
        DecodeText<&CLSecurity::TYPE>(FC::TYPE, S::Field),
        DecodeField<R::IntegerText, &CLSecurity::LOTDIVIDER>(FC::LOTDIVIDER, S::Row),
        DecodeCustom(FC::COMPLEXPRODUCT, &ReadComplexProductText, S::Row),
        DecodeField<R::IntegerText, &CLSecurity::SESSIONID>(FC::SESSIONID, S::Field),
        DecodeField<R::DecimalText, &CLSecurity::PREVPRICE>(FC::PREVPRICE, S::Row),
        DecodeField<R::TimeText, &CLSecurity::TIME>(FC::TIME, S::Field),
        DecodeField<R::WideIntegerText, &CLSecurity::BIDDEPTH>(FC::BIDDEPTH, S::Field),
        DecodeField<R::WideIntegerText, &CLSecurity::BIDDEPTHT>(FC::BIDDEPTHT, S::Field),
        DecodeField<R::WideIntegerText, &CLSecurity::OFFERDEPTH>(FC::OFFERDEPTH, S::Field),
        DecodeField<R::WideIntegerText, &CLSecurity::OFFERDEPTHT>(FC::OFFERDEPTHT, S::Field),
        DecodeField<R::DecimalText, &CLSecurity::CHANGE>(FC::CHANGE, S::Field),
        DecodeField<R::IntegerText, &CLSecurity::LOTDECIMALS>(FC::LOTDECIMALS, S::Row),
        DecodeField<R::DateText, &CLSecurity::PREVDATE>(FC::PREVDATE, S::Field),
        DecodeField<R::IntegerText, &CLSecurity::NUMBIDS>(FC::NUMBIDS, S::Field),
        DecodeField<R::IntegerText, &CLSecurity::NUMOFFERS>(FC::NUMOFFERS, S::Field),
        DecodeText<&CLSecurity::SETTLECODE>(FC::SETTLECODE, S::Row),
        DecodeField<R::DecimalText, &CLSecurity::HIGHBID>(FC::HIGHBID, S::Field),
        DecodeField<R::DecimalText, &CLSecurity::LOWOFFER>(FC::LOWOFFER, S::Field),
        DecodeField<R::DateText, &CLSecurity::SETTLEDATE>(FC::SETTLEDATE, S::Row),
        DecodeField<R::IntegerText, &CLSecurity::YIELDATPREVWAPRICE>(FC::YIELDATPREVWAPRICE, S::Row),
        DecodeField<R::IntegerText, &CLSecurity::YIELDATWAPRICE>(FC::YIELDATWAPRICE, S::Field),
        DecodeField<R::IntegerText, &CLSecurity::CLOSEYIELD>(FC::CLOSEYIELD, S::Field),
        DecodeField<R::IntegerText, &CLSecurity::COUPONVALUE>(FC::COUPONVALUE, S::Row),
        DecodeField<R::IntegerText, &CLSecurity::COUPONPERIOD>(FC::COUPONPERIOD, S::Row),
        DecodeField<R::DateText, &CLSecurity::NEXTCOUPON>(FC::NEXTCOUPON, S::Row),
        DecodeField<R::IntegerText, &CLSecurity::PRECISION>(FC::PRECISION, S::Row),
        DecodeField<R::IntegerText, &CLSecurity::LOTSTEP>(FC::LOTSTEP, S::Row),
        DecodeField<R::DecimalText, &CLSecurity::LOPENPRICE>(FC::LOPENPRICE, S::Field),
        DecodeField<R::DecimalText, &CLSecurity::LCURRENTPRICE>(FC::LCURRENTPRICE, S::Field),
        DecodeField<R::DecimalText, &CLSecurity::LCLOSEPRICE>(FC::LCLOSEPRICE, S::Field),
        DecodeField<R::DecimalText, &CLSecurity::LPREVPRICE>(FC::LPREVPRICE, S::Row),
        DecodeField<R::DecimalText, &CLSecurity::MARKETPRICE>(FC::MARKETPRICE, S::Row),
        DecodeField<R::DecimalText, &CLSecurity::REPO2PRICE>(FC::REPO2PRICE, S::Row),
        DecodeText<&CLSecurity::PRIMARYDIST>(FC::PRIMARYDIST, S::Row),
        DecodeField<R::DateText, &CLSecurity::MATDATE>(FC::MATDATE, S::Row),
        DecodeField<R::Int64Text, &CLSecurity::ISSUESIZE>(FC::ISSUESIZE, S::Row),
        DecodeText<&CLSecurity::CURRENCYID>(FC::CURRENCYID, S::Row),
        DecodeField<R::DecimalText, &CLSecurity::BUYBACKPRICE>(FC::BUYBACKPRICE, S::Row),
        DecodeField<R::DateText, &CLSecurity::BUYBACKDATE>(FC::BUYBACKDATE, S::Row),
        DecodeText<&CLSecurity::AGENTID>(FC::AGENTID, S::Row),
        DecodeText<&CLSecurity::QUOTEBASIS>(FC::QUOTEBASIS, S::Row),
        DecodeText<&CLSecurity::ISIN>(FC::ISIN, S::Row),
        DecodeText<&CLSecurity::REGNUMBER>(FC::REGNUMBER, S::Row),
        DecodeField<R::DecimalText, &CLSecurity::MARKETPRICETODAY>(FC::MARKETPRICETODAY, S::Field),
        DecodeField<R::DecimalText, &CLSecurity::MARKETPRICE2>(FC::MARKETPRICE2, S::Field),
        DecodeField<R::DecimalText, &CLSecurity::ADMITTEDQUOTE>(FC::ADMITTEDQUOTE, S::Field),
        DecodeTrimmedText<&CLSecurity::LATNAME>(FC::LATNAME, S::Row),
        DecodeField<R::IntegerText, &CLSecurity::FLAGS>(FC::FLAGS, S::Row),
        DecodeField<R::DecimalText, &CLSecurity::MIN_CURR_LAST>(FC::MIN_CURR_LAST, S::Field),
        DecodeField<R::DecimalText, &CLSecurity::CLOSINGAUCTIONPRICE>(FC::CLOSINGAUCTIONPRICE, S::Field),
        DecodeField<R::Int64Text, &CLSecurity::CLOSINGAUCTIONVOLUME>(FC::CLOSINGAUCTIONVOLUME, S::Field),
        DecodeField<R::IntegerText, &CLSecurity::FUTID>(FC::FUTID, S::Row),
        DecodeField<R::IntegerText, &CLSecurity::BASEFUTID>(FC::BASEFUTID, S::Row),
        DecodeField<R::DateText, &CLSecurity::SETTLEDATE2>(FC::SETTLEDATE2, S::Row),
        DecodeField<R::TimeText, &CLSecurity::MIN_CURR_LAST_TIME>(FC::MIN_CURR_LAST_TIME, S::Field),
        DecodeText<&CLSecurity::LISTLEVEL>(FC::LISTLEVEL, S::Row),
        DecodeField<R::DecimalText, &CLSecurity::CLEARINGPRICE>(FC::CLEARINGPRICE, S::Field),
        DecodeField<R::DecimalText, &CLSecurity::INTERCLEARINGPRICE>(FC::INTERCLEARINGPRICE, S::Field),
        DecodeText<&CLSecurity::CONCODE>(FC::CONCODE, S::Row),
        DecodeField<R::FloatText, &CLSecurity::STEPPRICE>(FC::STEPPRICE, S::Field),
        DecodeField<R::DateText, &CLSecurity::EXECTERM>(FC::EXECTERM, S::Row),
        DecodeCustom(FC::CONTRACTS, &ReadIntegerTextWidened<&CLSecurity::CONTRACTS>, S::Field),
        DecodeCustom(FC::NUMCONTRACTS, &ReadIntegerTextWidened<&CLSecurity::NUMCONTRACTS>, S::Field),
        DecodeField<R::TimeText, &CLSecurity::MODTIME>(FC::MODTIME, S::Field),
        DecodeText<&CLSecurity::FOSECTYPEID>(FC::FOSECTYPEID, S::Row),
        DecodeField<R::DateText, &CLSecurity::FIRSTTRADEDATE>(FC::FIRSTTRADEDATE, S::Row),
        DecodeField<R::DateText, &CLSecurity::LASTTRADEDATE>(FC::LASTTRADEDATE, S::Row),
        DecodeField<R::DecimalText, &CLSecurity::PRICEMVTLIMIT>(FC::PRICEMVTLIMIT, S::Row),
        DecodeField<R::DecimalText, &CLSecurity::PRICEMVTLIMITT1>(FC::PRICEMVTLIMITT1, S::Row),
        DecodeField<R::Int64Text, &CLSecurity::MAXOUTVOLUME>(FC::MAXOUTVOLUME, S::Row),
        DecodeField<R::DecimalText, &CLSecurity::WAPRICE>(FC::SETTLEPRICE, S::Field),
        DecodeField<R::Int64Text, &CLSecurity::NEGVALTODAY>(FC::NEGVALTODAY, S::Field),
        DecodeField<R::IntegerText, &CLSecurity::NEGNUMTRADES>(FC::NEGNUMTRADES, S::Field),
        DecodeField<R::DecimalText, &CLSecurity::PRICEMAX>(FC::PRICEMAX, S::Field),
        DecodeField<R::DecimalText, &CLSecurity::PRICEMIN>(FC::PRICEMIN, S::Field),
        DecodeField<R::IntegerText, &CLSecurity::BUYDEPOSIT>(FC::BUYDEPOSIT, S::Field),
        DecodeField<R::IntegerText, &CLSecurity::SELLDEPOSIT>(FC::SELLDEPOSIT, S::Field),
        DecodeCustom(FC::STYLE, &ReadStyleText, S::Row),
        DecodeField<R::Byte, &CLSecurity::CALLPUT>(FC::CALLPUT, S::Row),
        DecodeField<R::DecimalText, &CLSecurity::STRIKE>(FC::STRIKE, S::Field),
        DecodeText<&CLSecurity::FUTCODE>(FC::FUTCODE, S::Row),
        DecodeField<R::DecimalText, &CLSecurity::FUTPRICE>(FC::FUTPRICE, S::Field),
        DecodeField<R::DecimalText, &CLSecurity::OPTPRICE>(FC::OPTPRICE, S::Field),
        DecodeField<R::IntegerText, &CLSecurity::VOLATILITY>(FC::VOLATILITY, S::Field),
        DecodeField<R::IntegerText, &CLSecurity::OPENPOSCHANGE>(FC::OPENPOSCHANGE, S::Field),
        DecodeText<&CLSecurity::UNDERLYINGSECID>(FC::UNDERLYINGSECID, S::Row),
        DecodeField<R::IntegerText, &CLSecurity::PRICEVALUE>(FC::PRICEVALUE, S::Field),
        DecodeField<R::IntegerText, &CLSecurity::DAYSTOMATURITY>(FC::DAYSTOMATURITY, S::Row),
        DecodeField<R::DateText, &CLSecurity::CANCELLATION>(FC::CANCELLATION, S::Row),
        DecodeField<R::DateText, &CLSecurity::EXECBEGIN>(FC::EXECBEGIN, S::Row),
        DecodeField<R::DateText, &CLSecurity::EXECEND>(FC::EXECEND, S::Row),
        DecodeText<&CLSecurity::TICKER>(FC::TICKER, S::Row),
        DecodeField<R::IntegerText, &CLSecurity::COVDEPOSIT>(FC::COVDEPOSIT, S::Field),
        DecodeField<R::DecimalText, &CLSecurity::FUTPRICEREAL>(FC::FUTPRICEREAL, S::Field),
        DecodeField<R::DecimalText, &CLSecurity::BASEPRICE>(FC::BASEPRICE, S::Field),
        DecodeField<R::Int64Text, &CLSecurity::DIVIDENDVALUE>(FC::DIVIDENDVALUE, S::Field),
        DecodeField<R::DateText, &CLSecurity::DIVIDENDDATE>(FC::DIVIDENDDATE, S::Row),
        DecodeField<R::IntegerText, &CLSecurity::SECID>(FC::SECID, S::Row),
        DecodeField<R::IntegerText, &CLSecurity::ISINID>(FC::ISINID, S::Row),
        DecodeText<&CLSecurity::DEPOCODE>(FC::DEPOCODE, S::Row),
    };
    return tree;
}

// Tree for binary records. Prices are taken as scaled 32-bit integers, and dates and times as
// integers whose reading depends on the field type.
const DecodeTree& CLSecurity::BinaryTree()
{
    // Not a plain mirror of the text tree. Row state, revision ids, shorting and margin fields,
    // the VOLAT coefficients, the price factors and ERRORCOUNT have entries here alone. The stamp
    // rules of COMPLEXPRODUCT and PREVDATE are also swapped: S::Field and S::Row here, S::Row and
    // S::Field in text mode. Quantities, depths and contract counts arrive as 32 bits but live in
    // 64-bit members, hence the widening readers.
    static const DecodeTree tree{
        DecodeText<&CLSecurity::SECBOARD>(FC::SECBOARD, S::Row),
        DecodeCustom(FC::SECCODE, &ReadSecCode, S::Row),
        DecodeText<&CLSecurity::SECNAME>(FC::SECNAME, S::Row),
        DecodeText<&CLSecurity::REMARKS>(FC::REMARKS, S::Row),
        DecodeText<&CLSecurity::SHORTNAME>(FC::SHORTNAME, S::Row),
        DecodeText<&CLSecurity::STATUS>(FC::STATUS, S::Field),
        DecodeText<&CLSecurity::TRADINGSTATUS>(FC::TRADINGSTATUS, S::Field),
        DecodeText<&CLSecurity::MARKETCODE>(FC::MARKETCODE, S::Row),
        DecodeField<R::Int32, &CLSecurity::LOTSIZE>(FC::LOTSIZE, S::Row),
        DecodeField<R::Int32, &CLSecurity::MINSTEP>(FC::MINSTEP, S::Row),
        DecodeCustom(FC::FACEVALUE, &ReadFaceValueBinary, S::Row),
        DecodeText<&CLSecurity::FACEUNIT>(FC::FACEUNIT, S::Row),
        DecodeField<R::Byte, &CLSecurity::DECIMALS>(FC::DECIMALS, S::Row),
        DecodeField<R::Int32, &CLSecurity::BID>(FC::BID, S::Field),
        DecodeField<R::Int32, &CLSecurity::OFFER>(FC::OFFER, S::Field),
        DecodeField<R::Int32, &CLSecurity::OPEN>(FC::OPEN, S::Field),
        DecodeField<R::Int32, &CLSecurity::HIGH>(FC::HIGH, S::Field),
        DecodeField<R::Int32, &CLSecurity::LOW>(FC::LOW, S::Field),
        DecodeCustom(FC::LAST, &ReadLastBinary, S::Field),
        DecodeCustom(FC::QTY, &ReadInt32Widened<&CLSecurity::QTY>, S::Field),
        DecodeField<R::Int64, &CLSecurity::VOLTODAY>(FC::VOLTODAY, S::Field),
        DecodeField<R::Int64, &CLSecurity::VALTODAY>(FC::VALTODAY, S::Field),
        DecodeField<R::Int64, &CLSecurity::VALUE>(FC::VALUE, S::Field),
        DecodeField<R::Int32, &CLSecurity::CLOSEPRICE>(FC::CLOSEPRICE, S::Field),
        DecodeField<R::Int32, &CLSecurity::WAPRICE>(FC::WAPRICE, S::Field),
        DecodeField<R::Int32, &CLSecurity::PREVWAPRICE>(FC::PREVWAPRICE, S::Field),
        DecodeField<R::Int32, &CLSecurity::NUMTRADES>(FC::NUMTRADES, S::Field),
        DecodeCustom(FC::ACCRUEDINT, &ReadAccruedBinary, S::Row),
        DecodeField<R::Int32, &CLSecurity::YIELD>(FC::YIELD, S::Field),
        DecodeText<&CLSecurity::DESCRIPTION>(FC::DESCRIPTION, S::Row),
        DecodeText<&CLSecurity::TYPE>(FC::TYPE, S::Field),
        DecodeField<R::Int32, &CLSecurity::LOTDIVIDER>(FC::LOTDIVIDER, S::Row),
        DecodeText<&CLSecurity::COMPLEXPRODUCT>(FC::COMPLEXPRODUCT, S::Field),
        DecodeField<R::Int32, &CLSecurity::SESSIONID>(FC::SESSIONID, S::Field),
        DecodeField<R::Int32, &CLSecurity::PREVPRICE>(FC::PREVPRICE, S::Row),
        DecodeField<R::IntegerByType, &CLSecurity::TIME>(FC::TIME, S::Field),
        DecodeCustom(FC::BIDDEPTH, &ReadInt32Widened<&CLSecurity::BIDDEPTH>, S::Field),
        DecodeCustom(FC::BIDDEPTHT, &ReadInt32Widened<&CLSecurity::BIDDEPTHT>, S::Field),
        DecodeCustom(FC::OFFERDEPTH, &ReadInt32Widened<&CLSecurity::OFFERDEPTH>, S::Field),
        DecodeCustom(FC::OFFERDEPTHT, &ReadInt32Widened<&CLSecurity::OFFERDEPTHT>, S::Field),
        DecodeField<R::Int32, &CLSecurity::CHANGE>(FC::CHANGE, S::Field),
        DecodeField<R::Byte, &CLSecurity::LOTDECIMALS>(FC::LOTDECIMALS, S::Row),
        DecodeField<R::IntegerByType, &CLSecurity::PREVDATE>(FC::PREVDATE, S::Row),
        DecodeField<R::Int32, &CLSecurity::NUMBIDS>(FC::NUMBIDS, S::Field),
        DecodeField<R::Int32, &CLSecurity::NUMOFFERS>(FC::NUMOFFERS, S::Field),
        DecodeText<&CLSecurity::SETTLECODE>(FC::SETTLECODE, S::Row),
        DecodeField<R::Int32, &CLSecurity::HIGHBID>(FC::HIGHBID, S::Field),
        DecodeField<R::Int32, &CLSecurity::LOWOFFER>(FC::LOWOFFER, S::Field),
        DecodeField<R::IntegerByType, &CLSecurity::SETTLEDATE>(FC::SETTLEDATE, S::Row),
        DecodeField<R::Int32, &CLSecurity::YIELDATPREVWAPRICE>(FC::YIELDATPREVWAPRICE, S::Row),
        DecodeField<R::Int32, &CLSecurity::YIELDATWAPRICE>(FC::YIELDATWAPRICE, S::Field),
        DecodeField<R::Int32, &CLSecurity::CLOSEYIELD>(FC::CLOSEYIELD, S::Field),
        DecodeField<R::Int32, &CLSecurity::COUPONVALUE>(FC::COUPONVALUE, S::Row),
        DecodeField<R::Int32, &CLSecurity::COUPONPERIOD>(FC::COUPONPERIOD, S::Row),
        DecodeField<R::IntegerByType, &CLSecurity::NEXTCOUPON>(FC::NEXTCOUPON, S::Row),
        DecodeField<R::Byte, &CLSecurity::PRECISION>(FC::PRECISION, S::Row),
        DecodeField<R::Int32, &CLSecurity::LOTSTEP>(FC::LOTSTEP, S::Row),
        DecodeField<R::Int32, &CLSecurity::LOPENPRICE>(FC::LOPENPRICE, S::Field),
        DecodeField<R::Int32, &CLSecurity::LCURRENTPRICE>(FC::LCURRENTPRICE, S::Field),
        DecodeField<R::Int32, &CLSecurity::LCLOSEPRICE>(FC::LCLOSEPRICE, S::Field),
        DecodeField<R::Int32, &CLSecurity::LPREVPRICE>(FC::LPREVPRICE, S::Row),
        DecodeField<R::Int32, &CLSecurity::MARKETPRICE>(FC::MARKETPRICE, S::Row),
        DecodeField<R::Int32, &CLSecurity::REPO2PRICE>(FC::REPO2PRICE, S::Row),
        DecodeText<&CLSecurity::PRIMARYDIST>(FC::PRIMARYDIST, S::Row),
        DecodeField<R::IntegerByType, &CLSecurity::MATDATE>(FC::MATDATE, S::Row),
        DecodeField<R::Int64, &CLSecurity::ISSUESIZE>(FC::ISSUESIZE, S::Row),
        DecodeText<&CLSecurity::CURRENCYID>(FC::CURRENCYID, S::Row),
        DecodeField<R::Int32, &CLSecurity::BUYBACKPRICE>(FC::BUYBACKPRICE, S::Row),
        DecodeField<R::IntegerByType, &CLSecurity::BUYBACKDATE>(FC::BUYBACKDATE, S::Row),
        DecodeText<&CLSecurity::AGENTID>(FC::AGENTID, S::Row),
        DecodeText<&CLSecurity::QUOTEBASIS>(FC::QUOTEBASIS, S::Row),
        DecodeText<&CLSecurity::ISIN>(FC::ISIN, S::Row),
        DecodeText<&CLSecurity::REGNUMBER>(FC::REGNUMBER, S::Row),
        DecodeField<R::Int32, &CLSecurity::MARKETPRICETODAY>(FC::MARKETPRICETODAY, S::Field),
        DecodeField<R::Int32, &CLSecurity::MARKETPRICE2>(FC::MARKETPRICE2, S::Field),
        DecodeField<R::Int32, &CLSecurity::ADMITTEDQUOTE>(FC::ADMITTEDQUOTE, S::Field),
        DecodeText<&CLSecurity::LATNAME>(FC::LATNAME, S::Row),
        DecodeField<R::Byte, &CLSecurity::DISABLESHORTING>(FC::DISABLESHORTING, S::Field),
        DecodeField<R::Int32, &CLSecurity::FLAGS>(FC::FLAGS, S::Row),
        DecodeField<R::Int32, &CLSecurity::MIN_CURR_LAST>(FC::MIN_CURR_LAST, S::Field),
        DecodeField<R::Int32, &CLSecurity::SHORTINGLIMIT>(FC::SHORTINGLIMIT, S::Field),
        DecodeText<&CLSecurity::MARGINSTATUS>(FC::MARGINSTATUS, S::Field),
        DecodeField<R::Double, &CLSecurity::VOLATA>(FC::VOLATA, S::Field),
        DecodeField<R::Double, &CLSecurity::VOLATB>(FC::VOLATB, S::Field),
        DecodeField<R::Double, &CLSecurity::VOLATC>(FC::VOLATC, S::Field),
        DecodeField<R::Double, &CLSecurity::VOLATD>(FC::VOLATD, S::Field),
        DecodeField<R::Double, &CLSecurity::VOLATE>(FC::VOLATE, S::Field),
        DecodeField<R::Double, &CLSecurity::VOLATS>(FC::VOLATS, S::Field),
        DecodeField<R::Int32, &CLSecurity::CLOSINGAUCTIONPRICE>(FC::CLOSINGAUCTIONPRICE, S::Field),
        DecodeField<R::Int64, &CLSecurity::CLOSINGAUCTIONVOLUME>(FC::CLOSINGAUCTIONVOLUME, S::Field),
        DecodeField<R::Int32, &CLSecurity::FUTID>(FC::FUTID, S::Row),
        DecodeField<R::Int32, &CLSecurity::BASEFUTID>(FC::BASEFUTID, S::Row),
        DecodeField<R::IntegerByType, &CLSecurity::SETTLEDATE2>(FC::SETTLEDATE2, S::Row),
        DecodeField<R::IntegerByType, &CLSecurity::MIN_CURR_LAST_TIME>(FC::MIN_CURR_LAST_TIME, S::Field),
        DecodeText<&CLSecurity::LISTLEVEL>(FC::LISTLEVEL, S::Row),
        DecodeField<R::Int32, &CLSecurity::CLEARINGPRICE>(FC::CLEARINGPRICE, S::Field),
        DecodeField<R::Int32, &CLSecurity::INTERCLEARINGPRICE>(FC::INTERCLEARINGPRICE, S::Field),
        DecodeText<&CLSecurity::CONCODE>(FC::CONCODE, S::Row),
        DecodeField<R::Double, &CLSecurity::STEPPRICE>(FC::STEPPRICE, S::Field),
        DecodeField<R::IntegerByType, &CLSecurity::EXECTERM>(FC::EXECTERM, S::Row),
        DecodeCustom(FC::CONTRACTS, &ReadInt32Widened<&CLSecurity::CONTRACTS>, S::Field),
        DecodeCustom(FC::NUMCONTRACTS, &ReadInt32Widened<&CLSecurity::NUMCONTRACTS>, S::Field),
        DecodeField<R::IntegerByType, &CLSecurity::MODTIME>(FC::MODTIME, S::Field),
        DecodeText<&CLSecurity::FOSECTYPEID>(FC::FOSECTYPEID, S::Row),
        DecodeField<R::IntegerByType, &CLSecurity::FIRSTTRADEDATE>(FC::FIRSTTRADEDATE, S::Row),
        DecodeField<R::IntegerByType, &CLSecurity::LASTTRADEDATE>(FC::LASTTRADEDATE, S::Row),
        DecodeField<R::Int32, &CLSecurity::PRICEMVTLIMIT>(FC::PRICEMVTLIMIT, S::Row),
        DecodeField<R::Int32, &CLSecurity::PRICEMVTLIMITT1>(FC::PRICEMVTLIMITT1, S::Row),
        DecodeField<R::Int64, &CLSecurity::MAXOUTVOLUME>(FC::MAXOUTVOLUME, S::Row),
        DecodeField<R::Int32, &CLSecurity::WAPRICE>(FC::SETTLEPRICE, S::Field),
        DecodeField<R::Int64, &CLSecurity::NEGVALTODAY>(FC::NEGVALTODAY, S::Field),
        DecodeField<R::Int32, &CLSecurity::NEGNUMTRADES>(FC::NEGNUMTRADES, S::Field),
        DecodeField<R::Int32, &CLSecurity::PRICEMAX>(FC::PRICEMAX, S::Field),
        DecodeField<R::Int32, &CLSecurity::PRICEMIN>(FC::PRICEMIN, S::Field),
        DecodeField<R::Int32, &CLSecurity::BUYDEPOSIT>(FC::BUYDEPOSIT, S::Field),
        DecodeField<R::Int32, &CLSecurity::SELLDEPOSIT>(FC::SELLDEPOSIT, S::Field),
        DecodeField<R::Byte, &CLSecurity::STYLE>(FC::STYLE, S::Row),
        DecodeField<R::Byte, &CLSecurity::CALLPUT>(FC::CALLPUT, S::Row),
        DecodeField<R::Int32, &CLSecurity::STRIKE>(FC::STRIKE, S::Field),
        DecodeText<&CLSecurity::FUTCODE>(FC::FUTCODE, S::Row),
        DecodeField<R::Int32, &CLSecurity::FUTPRICE>(FC::FUTPRICE, S::Field),
        DecodeField<R::Int32, &CLSecurity::OPTPRICE>(FC::OPTPRICE, S::Field),
        DecodeField<R::Int32, &CLSecurity::VOLATILITY>(FC::VOLATILITY, S::Field),
        DecodeField<R::Int32, &CLSecurity::OPENPOSCHANGE>(FC::OPENPOSCHANGE, S::Field),
        DecodeText<&CLSecurity::UNDERLYINGSECID>(FC::UNDERLYINGSECID, S::Row),
        DecodeField<R::Int32, &CLSecurity::PRICEVALUE>(FC::PRICEVALUE, S::Field),
        DecodeField<R::Int32, &CLSecurity::DAYSTOMATURITY>(FC::DAYSTOMATURITY, S::Row),
        DecodeField<R::IntegerByType, &CLSecurity::CANCELLATION>(FC::CANCELLATION, S::Row),
        DecodeField<R::IntegerByType, &CLSecurity::EXECBEGIN>(FC::EXECBEGIN, S::Row),
        DecodeField<R::IntegerByType, &CLSecurity::EXECEND>(FC::EXECEND, S::Row),
        DecodeText<&CLSecurity::TICKER>(FC::TICKER, S::Row),
        DecodeField<R::Int32, &CLSecurity::COVDEPOSIT>(FC::COVDEPOSIT, S::Field),
        DecodeField<R::Int32, &CLSecurity::FUTPRICEREAL>(FC::FUTPRICEREAL, S::Field),
        DecodeField<R::Int32, &CLSecurity::ERRORCOUNT>(FC::ERRORCOUNT, S::Field),
        DecodeField<R::Double, &CLSecurity::BPRICEFACTOR>(FC::BPRICEFACTOR, S::Field),
        DecodeField<R::Double, &CLSecurity::SPRICEFACTOR>(FC::SPRICEFACTOR, S::Field),
        DecodeField<R::Int32, &CLSecurity::BASEPRICE>(FC::BASEPRICE, S::Field),
        DecodeField<R::Int64, &CLSecurity::DIVIDENDVALUE>(FC::DIVIDENDVALUE, S::Field),
        DecodeField<R::IntegerByType, &CLSecurity::DIVIDENDDATE>(FC::DIVIDENDDATE, S::Row),
        DecodeRowState(),
        DecodeField<R::Int32, &CLSecurity::SECID>(FC::SECID, S::Row),
        DecodeField<R::Int32, &CLSecurity::ISINID>(FC::ISINID, S::Row),
        DecodeText<&CLSecurity::DEPOCODE>(FC::DEPOCODE, S::Row),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

// --- Construction, keys and names ----------------------------------------------

CLSecurity::~CLSecurity()
{
    // The fourth sub-list owns its objects; the others only link theirs.
    while (!SubList4.IsEmpty())
        delete SubList4.RemoveTail();
}

// Passes the code with its padding, not the trimmed form of GetCode(), so a lookup by this key
// must start from the same untrimmed text.
QString CLSecurity::GetKey() const
{
    return MakeSecurityKey(SECBOARD, SECCODE);
}

// Gives the code without trailing spaces and tabs: "ABC  " becomes "ABC". Leading blanks stay, and
// a code made up of blanks gives an empty string.
QString CLSecurity::GetCode() const
{
    qsizetype n = SECCODE.size();
    while (n > 0 && (SECCODE.at(n - 1) == u' ' || SECCODE.at(n - 1) == u'\t'))
        --n;
    return SECCODE.left(n);
}

QString CLSecurity::GetDisplayName() const
{
    // The short name is returned as stored. The bracketed code below is the fallback, and the
    // brackets let a user tell a code from a name.
    if (!SHORTNAME.isEmpty())
        return SHORTNAME;
    qsizetype n = SECCODE.size();
    // Cuts any kind of trailing white space, a wider set than the space and tab of GetCode(). "AB
    // " is shown as "[AB]", and an empty code as "[]".
    while (n > 0 && SECCODE.at(n - 1).isSpace())
        --n;
    return QLatin1Char('[') + SECCODE.left(n) + QLatin1Char(']');
}

// Same name as GetDisplayName(), with underscores shown as spaces.
QString CLSecurity::GetDisplayNameSpaced() const
{
    // The bracketed code is returned unaltered, since an underscore in a code is part of the code.
    if (SHORTNAME.isEmpty())
        return GetDisplayName();
    QString name = SHORTNAME;
    // Works on a copy, so SHORTNAME keeps its underscores: "A_B" is shown as "A B" and stays "A_B"
    // in the row.
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    return name;
}

// Loads the user's settings for this security from the profile. Returns 1 when they were read, and
// 0 when there is no profile, in which case the members keep their values.
int CLSecurity::LoadPersonalList()
{
    const CProfile* profile = AppProfile();
    if (!profile)
        return 0;
    const QString section = ProfileSection();
    const QString key = ProfileKey();
    // The three settings share one section and differ in the suffix put after the security's key,
    // so several securities can be kept side by side.
    PersonalSymbol = profile->GetProfileString(section, key + QLatin1String("_Symbol"), QString());
    PersonalRow = profile->GetProfileInt(section, key + QLatin1String("_Row"), -1);
    // Has to follow the read of PersonalSymbol, because that decides the default: with no export
    // setting of its own, a security that has a symbol is exported and one without is not.
    PersonalExport = profile->GetProfileInt(section, key + QLatin1String("_Export"), PersonalSymbol.isEmpty() ? 0 : 1);
    return 1;
}

// Loads the user's own volatility for this security, with the same return values as
// LoadPersonalList(). CalcOptionPrice() uses UserVolatility without looking at UserVolatilityOn,
// so the choice whether to apply it lies with the caller.
int CLSecurity::LoadUserVolatility()
{
    const CProfile* profile = AppProfile();
    if (!profile)
        return 0;
    const QString section = ProfileSection();
    const QString key = ProfileKey();
    UserVolatilityOn = profile->GetProfileInt(section, key + QLatin1String("_UserVolatility"), 0);
    UserVolatility = profile->GetProfileInt(section, key + QLatin1String("_UserVolatilityValue"), 0);
    return 1;
}

// --- Option value --------------------------------------------------------------

int32_t CLSecurity::CalcOptionPrice() const
{
    // Values an option on a future by Black's formula with a zero interest rate: f * N(d1) - k *
    // N(d2) for a call. Futures price and strike are brought to real units with the row's
    // decimals, but the result is in hundredths whatever DECIMALS is.
    const double scale = DecimalScale(DECIMALS);
    // The formula needs time in years, since the volatility is a yearly figure; 73 days give 0.2.
    const double t = DaysToExpiry / 365.0;
    // The setting is in hundredths of a percent: 2550 means 25.5 percent and gives 0.255.
    const double sigma = UserVolatility / 100.0 / 100.0;
    const double f = FUTPRICE / scale;
    const double k = STRIKE / scale;
    // With no time or no volatility left this is 0, and the division below gives an infinity.
    // NormalCdf then returns 1 or 0, so a call comes out as f - k when f is above k and as 0 when
    // it is below. With f equal to k, d1 is a NaN, for which NormalCdf returns 0, and the value is
    // again 0.
    const double s = std::sqrt(t) * sigma;
    const double d1 = (std::log(f / k) + (sigma * sigma * 0.5 + 0.0) * t) / s;
    const double d2 = d1 - s;
    // The zero in the exponent is the interest rate, as is the 0.0 in d1, so the discount factor
    // is 1. A non-zero rate would have to go into both places.
    double v = f * NormalCdf(d1) - k * NormalCdf(d2) * std::exp(-0.0 * t);
    // A put follows from the call by put-call parity: with a call worth 5, a strike of 100 and a
    // future at 98, the put is worth 7. Any letter other than 'P' is valued as a call.
    if (CALLPUT == 'P')
        v = v + k - f;
    // A value of 1.237 becomes 123.7, then 124.2, and is cut to 124; -1.237 becomes -124 in the
    // same way. Adding 0.5 to a negative value would round it the wrong way, hence the two cases.
    const double hundredths = v >= 0 ? v * 100 + 0.5 : v * 100 - 0.5;
    // Rounded half away from zero; a value beyond 32 bits saturates.
    if (std::isnan(hundredths))
        return 0;
    // The limits are tested while the value is still a double, because converting one that does
    // not fit into an int32_t is undefined in C++. The NaN test above is there for the same
    // reason.
    if (hundredths >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (hundredths <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return int32_t(hundredths);
}

// Gives the probability that a standard normal variable lies below x. It works out the tail beyond
// the absolute value of x with a rational approximation and then uses the symmetry of the curve.
double NormalCdf(double x)
{
    // Dividing by the square root of two turns the normal tail into half the complementary error
    // function of a, which is what the two polynomials approximate.
    const double a = std::fabs(x) / 1.4142135623730951;
    double b = 0.0;
    // From 45 on, exp(-a * a) is far below the smallest double, so the tail is 0 anyway. The test
    // also keeps infinity out of the polynomials, where zero times infinity would give a NaN; a
    // NaN itself fails the test and leaves b at 0.
    if (a < 45) {
        // Numerator and denominator are polynomials of degree 6 and 7, nested so that no powers
        // are computed. Both end in the same constant, so at x = 0 their quotient is 1 and the
        // tail is exactly 0.5.
        const double p = ((((((0.56418976853 * a + 6.80289887975) * a + 38.7114283284) * a + 131.126592722) * a
                             + 278.597756334) * a + 355.969003302) * a + 224.182771538);
        const double q = (((((((a + 12.0578408552) * a + 69.1138352376) * a + 238.450272778) * a + 527.553795978) * a
                              + 741.521361689) * a + 608.932172346) * a + 224.182771538);
        // For large a the quotient tends to 0.5642 / a, one over a times the square root of pi,
        // which is how the complementary error function itself behaves.
        b = 0.5 * std::exp(-a * a) * p / q;
    }
    // The value b is the tail beyond the absolute value of x. For x = 1.96 it is about 0.025, so
    // the result is 0.975; for x = -1.96 the tail itself is the answer. Zero and NaN take the
    // second branch and give 0.5 and 0.
    return x > 0 ? 1.0 - b : b;
}

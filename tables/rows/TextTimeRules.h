#pragma once
// Time rules the row classes share beyond the engine's own `date text` /
// `time text`: the local time of separate parts, and `int32` widened.
#include "core/TimeValue.h"
#include "tables/DecodeRules.h"

#include <algorithm>
#include <type_traits>

namespace rowtime {

// Local time from a date and a time of day, daylight saving chosen by the
// run-time library; 0 when the parts cannot make a time.
TimeValue CombineLocal(int year, int month, int day, int hour, int minute, int second);

template <auto M>
int64_t& Member(CItem& row)
{
    using Traits = decode_detail::MemberPointerTraits<decltype(M)>;
    static_assert(std::is_same_v<typename Traits::Type, int64_t>, "a time member");
    return static_cast<typename Traits::Class&>(row).*M;
}

// A 32-bit little-endian value widened to the 64-bit member; the old value is
// compared on its low 32 bits (it always holds a widened 32-bit value).
template <auto M>
bool Int32WidenedRule(CItem& row, const FieldInput& in)
{
    int64_t& m = Member<M>(row);
    uint32_t u = 0;
    for (int i = std::min(in.width, 4); i-- > 0;)
        u = (u << 8) | uint8_t(in.value[i]);
    const int32_t v = int32_t(u);
    const bool changed = int32_t(uint32_t(uint64_t(m))) != v;
    m = v;
    return changed;
}

} // namespace rowtime

// `int32` widened to a 64-bit member (a time or an amount).
template <auto M>
FieldDecoder DecodeInt32Widened(int32_t code, StampRule stamp, uint8_t flags = 0)
{ return DecodeCustom(code, &rowtime::Int32WidenedRule<M>, stamp, flags); }

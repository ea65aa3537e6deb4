#pragma once
// A decimal value as the binary protocol sends it: a 64-bit mantissa and the
// number of decimals, plus the scale 10^decimals that the views divide by.
#include <cstdint>

struct FixedPoint {
    int64_t mantissa = 0;
    uint8_t decimals = 0;
    // 10^decimals; 0 when that does not fit 32 bits (more than 9 decimals).
    int32_t scale = 1;

    static constexpr int32_t ScaleOf(uint8_t decimals)
    {
        int32_t scale = 1;
        for (uint8_t i = 0; i < decimals; ++i) {
            if (scale > 214748364)
                return 0;
            scale *= 10;
        }
        return scale;
    }
    static constexpr FixedPoint Make(int64_t mantissa, uint8_t decimals)
    {
        return FixedPoint{mantissa, decimals, ScaleOf(decimals)};
    }
    friend bool operator==(const FixedPoint&, const FixedPoint&) = default;
};

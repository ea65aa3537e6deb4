#include "core/RoundScaled.h"

#include <cmath>
#include <limits>

namespace {

template <class T>
T RoundTo(double value, int32_t scale)
{
    const double p = value * double(scale);
    const double r = std::trunc(value < 0 ? p - 0.5 : p + 0.5);
    // The bounds as doubles: the upper one is exactly 2^(bits-1), which
    // itself no longer fits.
    constexpr double low = double(std::numeric_limits<T>::min());
    constexpr double high = -low;
    if (!(r >= low && r < high))
        return std::numeric_limits<T>::min();
    return T(r);
}

} // namespace

int32_t RoundScaled(double value, int32_t scale)
{
    return RoundTo<int32_t>(value, scale);
}

int64_t RoundScaled64(double value, int32_t scale)
{
    return RoundTo<int64_t>(value, scale);
}

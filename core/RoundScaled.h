#pragma once
// Client-given decimals into scaled integers: the value times an integer
// scale, rounded half away from zero. The product is taken in double
// precision and 0.5 added (subtracted for a value below 0) before the cut
// toward zero, so 12.125 at scale 100 gives 1213 and -12.125 gives -1213.
// A product outside the target width, and a value that is not a number,
// give the smallest integer of that width: never undefined behaviour.
#include <cstdint>

int32_t RoundScaled(double value, int32_t scale);
int64_t RoundScaled64(double value, int32_t scale);

// Client decimals into scaled integers: halves go away from zero in both
// widths, and what does not fit (or is not a number) gives the width's
// smallest integer rather than undefined behaviour.
#include "core/RoundScaled.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(RoundScaled, HalvesRoundAwayFromZero)
{
    struct Case {
        double value;
        int32_t scale;
        int64_t expected;
    };
    const Case cases[] = {
        {12.125, 100, 1213}, {-12.125, 100, -1213}, {0.125, 100, 13},  {7.29, 100, 729},
        {12.0625, 1000, 12063}, {2.5, 1, 3},         {-2.5, 1, -3},    {2.4999, 1, 2},
        {-0.4, 1, 0},          {0.0, 100, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoundScaled(c.value, c.scale), c.expected) << c.value << " x " << c.scale;
        EXPECT_EQ(RoundScaled64(c.value, c.scale), c.expected) << c.value << " x " << c.scale;
    }
}

TEST(RoundScaled, WhatDoesNotFitGivesTheSmallestInteger)
{
    constexpr int32_t min32 = std::numeric_limits<int32_t>::min();
    constexpr int64_t min64 = std::numeric_limits<int64_t>::min();
    EXPECT_EQ(RoundScaled(2147483647.0, 1), 2147483647);
    EXPECT_EQ(RoundScaled(21474836.48, 100), min32);
    EXPECT_EQ(RoundScaled(-2147483648.0, 1), min32);
    EXPECT_EQ(RoundScaled(std::nan(""), 100), min32);
    EXPECT_EQ(RoundScaled(INFINITY, 1), min32);
    // Wider values fit 64 bits.
    EXPECT_EQ(RoundScaled64(21474836.48, 100), 2147483648LL);
    EXPECT_EQ(RoundScaled64(1e19, 1), min64);
    EXPECT_EQ(RoundScaled64(-std::nan(""), 1), min64);
}

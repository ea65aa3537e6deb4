// Rectangles as edges whose right and bottom lie outside.
#include "platform/Edges.h"

#include <gtest/gtest.h>

namespace {

TEST(EdgesTest, PixelsAndEdgesConvertBothWays)
{
    const QRect pixels(3, 4, 10, 20);
    const Edges e = Edges::FromPixels(pixels);
    // The outer edge is start plus size: 3 + 10 = 13 and 4 + 20 = 24. Of takes the last pixel
    // instead, so the same rectangle gives 12 and 23.
    EXPECT_EQ(e, Edges(3, 4, 13, 24));
    EXPECT_EQ(e.Width(), 10);
    EXPECT_EQ(e.Height(), 20);
    EXPECT_EQ(e.Pixels(), pixels);
    // A grid rectangle's last pixel becomes the edge.
    EXPECT_EQ(Edges::Of(pixels), Edges(3, 4, 12, 23));
    // Zero or negative width is enough to be empty, even with a height of 4.
    EXPECT_TRUE(Edges(5, 5, 5, 9).IsEmpty());
    EXPECT_TRUE(Edges(5, 5, 4, 9).IsEmpty());
}

TEST(EdgesTest, MovingGrowingAndOrdering)
{
    Edges e(10, 10, 20, 30);
    e.Inflate(2, 1);
    EXPECT_EQ(e, Edges(8, 9, 22, 31));
    e.Deflate(3, 3);
    EXPECT_EQ(e, Edges(11, 12, 19, 28));
    e.Offset(-11, 2);
    EXPECT_EQ(e, Edges(0, 14, 8, 30));
    Edges mirrored(30, 9, 5, 2);
    mirrored.Normalize();
    // Each axis is put in order separately: 30 and 5 swap, and so do 9 and 2.
    EXPECT_EQ(mirrored, Edges(5, 2, 30, 9));
    mirrored.SetEmpty();
    EXPECT_EQ(mirrored, Edges());
}

} // namespace

#include "resources/ResourceImages.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

namespace {

class ResourceImages : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QGuiApplication::instance()) {
            static int argc = 1;
            static char name[] = "resources_resource_images_test";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);
        }
    }
};

TEST_F(ResourceImages, DividerCursorsPointBetweenTheirBars)
{
    // Black bars in a white outline, so the cursors show on any background;
    // the hot spot sits in the light gap between the bars: two upright bars
    // for the column divider, two lying ones for the row divider.
    struct Case {
        int id;
        QPoint bar, gap;
    };
    const Case cases[] = {{5022, {14, 10}, {16, 10}}, {5020, {10, 14}, {10, 16}}};
    for (const Case& c : cases) {
        ASSERT_TRUE(HasResCursor(c.id)) << c.id;
        const QCursor cursor = LoadResCursor(c.id);
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
        EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32));
        EXPECT_EQ(cursor.hotSpot(), QPoint(16, 16)) << c.id;
        const QImage picture = cursor.pixmap().toImage();
        EXPECT_EQ(qAlpha(picture.pixel(c.bar)), 255) << c.id;
        EXPECT_LT(qGray(picture.pixel(c.bar)), 50) << c.id;
        EXPECT_EQ(qAlpha(picture.pixel(c.gap)), 255) << c.id;
        EXPECT_GT(qGray(picture.pixel(c.gap)), 200) << c.id;
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
    }
}

TEST_F(ResourceImages, UnknownIdsGiveNothingOrTheFallback)
{
    EXPECT_FALSE(HasResCursor(1));
    EXPECT_EQ(LoadResCursor(1).shape(), Qt::ArrowCursor);
    EXPECT_EQ(LoadResCursor(1, Qt::SplitHCursor).shape(), Qt::SplitHCursor);
    EXPECT_TRUE(LoadResBitmap(5022).isNull());
    EXPECT_TRUE(LoadResIcon(-3).isNull());
}

} // namespace

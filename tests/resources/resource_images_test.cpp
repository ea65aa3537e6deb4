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

TEST_F(ResourceImages, DividerCursorPointsBetweenItsBars)
{
    ASSERT_TRUE(HasResCursor(5022));
    const QCursor cursor = LoadResCursor(5022);
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32));
    EXPECT_EQ(cursor.hotSpot(), QPoint(16, 16));
    // Black bars in a white outline, so the cursor shows on any background;
    // the hot spot sits in the light gap between the bars.
    const QImage picture = cursor.pixmap().toImage();
    EXPECT_EQ(qAlpha(picture.pixel(14, 10)), 255);
    EXPECT_LT(qGray(picture.pixel(14, 10)), 50);
    EXPECT_EQ(qAlpha(picture.pixel(16, 10)), 255);
    EXPECT_GT(qGray(picture.pixel(16, 10)), 200);
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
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

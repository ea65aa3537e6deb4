#include "controls/MemDC2.h"

#include "support/RecordingPaintDevice.h"
#include "support/WidgetTest.h"

#include <QImage>
#include <QPicture>

namespace {

class MemDCTest : public WidgetTest {};

TEST_F(MemDCTest, OnlyTheClipBoxReachesThePixelsInOneCopy)
{
    QImage target(40, 40, QImage::Format_ARGB32);
    target.fill(Qt::white);
    {
        QPainter painter(&target);
        CMemDC2 dc(&painter, QRect(10, 10, 20, 20));
        ASSERT_TRUE(dc.IsOffScreen());
        dc->fillRect(QRect(0, 0, 40, 40), Qt::red);    // beyond the box too
        dc->fillRect(QRect(12, 12, 2, 2), Qt::blue);   // in the target's coordinates
        EXPECT_EQ(target.pixelColor(15, 15), QColor(Qt::white));   // nothing until the end
    }
    EXPECT_EQ(target.pixelColor(15, 15), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(12, 12), QColor(Qt::blue));
    EXPECT_EQ(target.pixelColor(9, 15), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(30, 30), QColor(Qt::white));
}

TEST_F(MemDCTest, AnEmptyBoxCopiesNothing)
{
    QImage target(10, 10, QImage::Format_ARGB32);
    target.fill(Qt::white);
    {
        QPainter painter(&target);
        CMemDC2 dc(&painter, QRect());
        dc->fillRect(QRect(0, 0, 10, 10), Qt::red);
    }
    EXPECT_EQ(target.pixelColor(0, 0), QColor(Qt::white));
}

TEST_F(MemDCTest, DevicesThatKeepDrawingCommandsGetThemDirectly)
{
    // A printer, a picture or a recorder would get a bitmap instead of text.
    RecordingPaintDevice recorder(QSize(100, 40));
    {
        QPainter painter(&recorder);
        CMemDC2 dc(&painter, QRect(0, 0, 100, 40));
        EXPECT_FALSE(dc.IsOffScreen());
        dc->drawText(QPointF(5, 20), QStringLiteral("direct"));
    }
    EXPECT_EQ(recorder.TextList(), QStringList{QStringLiteral("direct")});
    EXPECT_EQ(recorder.Pixmaps(), 0);

    QPicture picture;
    QPainter painter(&picture);
    CMemDC2 dc(&painter, QRect(0, 0, 10, 10));
    EXPECT_FALSE(dc.IsOffScreen());
}

} // namespace

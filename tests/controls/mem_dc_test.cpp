#include "controls/MemDC2.h"

#include "support/RecordingPaintDevice.h"
#include "support/WidgetTest.h"

#include <QImage>
#include <QPicture>

namespace {

class MemDCTest : public WidgetTest {
protected:
    // Each case starts with no buffer kept from the paints before it.
    void SetUp() override { CMemDC2::ReleaseKeptBuffers(); }
};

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

// The paints of a window reuse one buffer, and a smaller paint takes a
// larger buffer: the last picture must not show through, and nothing drawn
// beyond the area may reach the target.
TEST_F(MemDCTest, AKeptBufferStartsClearAndStopsAtTheArea)
{
    QImage target(60, 60, QImage::Format_ARGB32);
    target.fill(Qt::white);
    {
        QPainter painter(&target);
        CMemDC2 dc(&painter, QRect(0, 0, 60, 60));
        dc->fillRect(QRect(0, 0, 60, 60), Qt::red);
    }
    ASSERT_EQ(target.pixelColor(30, 30), QColor(Qt::red));
    target.fill(Qt::white);
    {
        QPainter painter(&target);
        CMemDC2 dc(&painter, QRect(10, 10, 20, 20));
        EXPECT_EQ(dc.Bitmap().size(), QSize(60, 60));   // the first paint's
        EXPECT_EQ(dc.BitmapPixels(), QSize(20, 20));
        dc->fillRect(QRect(12, 12, 2, 2), Qt::blue);
        dc->fillRect(QRect(35, 35, 20, 20), Qt::green);   // inside the buffer, beyond the area
    }
    EXPECT_EQ(target.pixelColor(12, 12), QColor(Qt::blue));
    EXPECT_EQ(target.pixelColor(20, 20), QColor(Qt::white));   // not the red of before
    EXPECT_EQ(target.pixelColor(29, 29), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(30, 30), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(40, 40), QColor(Qt::white));
}

// A widget painted while another paints (a child rendered into its
// parent's picture) must not draw into the buffer in use.
TEST_F(MemDCTest, APaintInsideAnotherHasABufferOfItsOwn)
{
    QImage outer(40, 40, QImage::Format_ARGB32);
    QImage inner(40, 40, QImage::Format_ARGB32);
    outer.fill(Qt::white);
    inner.fill(Qt::white);
    {
        QPainter outerPainter(&outer);
        CMemDC2 a(&outerPainter, QRect(0, 0, 40, 40));
        a->fillRect(QRect(0, 0, 40, 40), Qt::red);
        {
            QPainter innerPainter(&inner);
            CMemDC2 b(&innerPainter, QRect(0, 0, 40, 40));
            b->fillRect(QRect(0, 0, 40, 40), Qt::blue);
        }
        a->fillRect(QRect(0, 0, 10, 10), Qt::green);
    }
    EXPECT_EQ(outer.pixelColor(20, 20), QColor(Qt::red));
    EXPECT_EQ(outer.pixelColor(5, 5), QColor(Qt::green));
    EXPECT_EQ(inner.pixelColor(20, 20), QColor(Qt::blue));
    EXPECT_EQ(inner.pixelColor(5, 5), QColor(Qt::blue));
}

// A buffer made for a high-density screen serves a plain one next (a window
// moved between screens), and the other way round.
TEST_F(MemDCTest, AKeptBufferServesEitherPixelRatio)
{
    QImage dense(80, 80, QImage::Format_ARGB32);
    dense.setDevicePixelRatio(2);
    dense.fill(Qt::white);
    {
        QPainter painter(&dense);
        CMemDC2 dc(&painter, QRect(0, 0, 40, 40));
        EXPECT_EQ(dc.BitmapPixels(), QSize(80, 80));
        dc->fillRect(QRect(10, 10, 10, 10), Qt::red);
    }
    EXPECT_EQ(dense.pixelColor(20, 20), QColor(Qt::red));
    EXPECT_EQ(dense.pixelColor(39, 39), QColor(Qt::red));
    EXPECT_EQ(dense.pixelColor(19, 19), QColor(Qt::white));
    EXPECT_EQ(dense.pixelColor(40, 40), QColor(Qt::white));

    QImage plain(40, 40, QImage::Format_ARGB32);
    plain.fill(Qt::white);
    {
        QPainter painter(&plain);
        CMemDC2 dc(&painter, QRect(5, 5, 30, 30));
        EXPECT_EQ(dc.Bitmap().size(), QSize(80, 80));
        dc->fillRect(QRect(10, 10, 10, 10), Qt::blue);
    }
    EXPECT_EQ(plain.pixelColor(10, 10), QColor(Qt::blue));
    EXPECT_EQ(plain.pixelColor(19, 19), QColor(Qt::blue));
    EXPECT_EQ(plain.pixelColor(20, 20), QColor(Qt::white));
    EXPECT_EQ(plain.pixelColor(9, 9), QColor(Qt::white));

    dense.fill(Qt::white);
    {
        QPainter painter(&dense);
        CMemDC2 dc(&painter, QRect(20, 20, 20, 20));
        dc->fillRect(QRect(0, 0, 40, 40), Qt::green);
    }
    EXPECT_EQ(dense.pixelColor(40, 40), QColor(Qt::green));
    EXPECT_EQ(dense.pixelColor(79, 79), QColor(Qt::green));
    EXPECT_EQ(dense.pixelColor(39, 39), QColor(Qt::white));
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

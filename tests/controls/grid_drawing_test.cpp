// The device primitives the grids and plots draw with: pens as settings make
// them, lines without their end pixel, dotted lines, inversion, the focus
// frame, the sunken well, rounding of scaled integers and text extents.
#include "controls/Edge3D.h"
#include "controls/GridDrawing.h"

#include "support/WidgetTest.h"

#include <QImage>
#include <QPainter>

#include <climits>

namespace {

class GridDrawingTest : public WidgetTest {
protected:
    // A new QImage of a given size holds undefined pixels, so it must be filled before a test may
    // count on white. RGB32 carries no alpha, which lets two images be compared whole by colour.
    QImage Blank(int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    }
    static QColor At(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }
    // The row's pixels as '#' for black, '.' for white, 'o' for others.
    static std::string Row(const QImage& image, int y, int from, int to)
    {
        std::string s;
        // The range is half open: from 3 to 6 reads x = 3, 4 and 5.
        for (int x = from; x < to; ++x) {
            const QColor c = At(image, x, y);
            s += c == QColor(Qt::black) ? '#' : c == QColor(Qt::white) ? '.' : 'o';
        }
        return s;
    }
};

// One request for a pen and the pen expected back. An empty dashes list means the pattern is not
// compared.
struct PenCase {
    int style, width;
    Qt::PenStyle qt;
    QList<qreal> dashes;
    bool cosmetic;
    int qtWidth;
};

TEST_F(GridDrawingTest, PensOfStyleAndWidth)
{
    // Thin pens are expected as cosmetic with width 0, which Qt paints one pixel wide whatever the
    // scale. Dash lengths count in pen widths, so for these pens they are pixels: {18, 6} is 18 on
    // and 6 off.
    const PenCase cases[] = {
        {griddraw::PS_SOLID, 0, Qt::SolidLine, {}, true, 0},
        {griddraw::PS_SOLID, 1, Qt::SolidLine, {}, true, 0},
        {griddraw::PS_DASH, 1, Qt::CustomDashLine, {18, 6}, true, 0},
        {griddraw::PS_DOT, 0, Qt::CustomDashLine, {3, 3}, true, 0},
        {griddraw::PS_DASHDOT, 1, Qt::CustomDashLine, {9, 6, 3, 6}, true, 0},
        {griddraw::PS_DASHDOTDOT, 1, Qt::CustomDashLine, {9, 3, 3, 3, 3, 3}, true, 0},
        {griddraw::PS_DOT, 3, Qt::SolidLine, {}, false, 3},   // patterns are for thin pens
        {griddraw::PS_INSIDEFRAME, 1, Qt::SolidLine, {}, true, 0},
        {griddraw::PS_NULL, 1, Qt::NoPen, {}, false, 1},
        {42, 1, Qt::SolidLine, {}, true, 0},
    };
    for (const PenCase& c : cases) {
        const QPen pen = griddraw::GdiPen(c.style, c.width, Qt::red);
        EXPECT_EQ(pen.style(), c.qt) << c.style << "/" << c.width;
        // A pen that draws nothing is judged by its style alone; the last two values of its row
        // are not checked.
        if (c.qt == Qt::NoPen)
            continue;
        EXPECT_EQ(pen.isCosmetic(), c.cosmetic) << c.style << "/" << c.width;
        EXPECT_EQ(pen.width(), c.qtWidth) << c.style << "/" << c.width;
        EXPECT_EQ(pen.color(), QColor(Qt::red));
        if (!c.dashes.isEmpty()) {
            EXPECT_EQ(pen.dashPattern(), c.dashes) << c.style;
        }
    }
}

TEST_F(GridDrawingTest, LinesLeaveOutTheirEndAndDotsAlternateThreeAndThree)
{
    QImage image = Blank(20, 6);
    {
        // The painter gets its own block so that it has finished with the image before the pixels
        // are read.
        QPainter p(&image);
        p.setPen(griddraw::GdiPen(griddraw::PS_SOLID, 1, Qt::black));
        // From x = 1 to 6 this paints 1 to 5, five pixels.
        griddraw::Line(&p, 1, 0, 6, 0);
        // The corner (4, 2) is still painted, because the second segment starts there; just the
        // end of the whole polyline, (4, 4), stays white.
        const QPoint frame[] = {{1, 2}, {4, 2}, {4, 4}};
        griddraw::Polyline(&p, frame, 3);
        p.setPen(griddraw::GdiPen(griddraw::PS_DOT, 0, Qt::black));
        p.setBackgroundMode(Qt::TransparentMode);
        // From x = 6 the dots cover 6 to 8, 12 to 14 and 18, where the line stops before 19.
        griddraw::Line(&p, 6, 2, 19, 2);
        // In opaque mode the gaps take the background colour.
        p.setBackgroundMode(Qt::OpaqueMode);
        p.setBackground(QColor(Qt::red));
        griddraw::Line(&p, 6, 4, 19, 4);
    }
    EXPECT_EQ(Row(image, 0, 0, 8), ".#####..");
    EXPECT_EQ(Row(image, 2, 0, 20), ".####.###...###...#.");
    EXPECT_EQ(Row(image, 3, 3, 6), ".#.");
    EXPECT_EQ(Row(image, 4, 3, 20), "...###ooo###ooo#.") << "the polyline ends above (4, 4)";
}

TEST_F(GridDrawingTest, InversionAndTheFocusFrameUndoThemselves)
{
    QImage image = Blank(12, 8);
    image.setPixelColor(3, 3, QColor(10, 200, 30));
    // The copy shares its pixels with the image until the painter writes, and then Qt separates
    // them, so it keeps the state before the inversion.
    const QImage before = image;
    {
        QPainter p(&image);
        // Right and bottom are exclusive: pixels 2 to 4 are inverted and (5, 5) stays white.
        griddraw::InvertRect(&p, Edges(2, 2, 5, 5));
    }
    EXPECT_EQ(At(image, 2, 2), QColor(Qt::black));
    // Each channel becomes 255 minus itself: 10, 200, 30 turn into 245, 55, 225.
    EXPECT_EQ(At(image, 3, 3), QColor(245, 55, 225));
    EXPECT_EQ(At(image, 5, 5), QColor(Qt::white));
    {
        QPainter p(&image);
        griddraw::InvertRect(&p, Edges(2, 2, 5, 5));
    }
    EXPECT_EQ(image, before);

    QImage focus = Blank(12, 8);
    {
        QPainter p(&focus);
        // The frame runs along columns 1 and 7 and rows 1 and 5, with a dot where x + y is even.
        // That is why row 2 shows nothing: 1 + 2 and 7 + 2 are odd.
        griddraw::DrawFocusRect(&p, Edges(1, 1, 8, 6));
    }
    EXPECT_EQ(Row(focus, 1, 0, 9), ".#.#.#.#.");
    EXPECT_EQ(Row(focus, 2, 0, 9), ".........");
    EXPECT_EQ(Row(focus, 3, 0, 9), ".#.....#.");
    EXPECT_EQ(Row(focus, 5, 0, 9), ".#.#.#.#.");
    {
        QPainter p(&focus);
        griddraw::DrawFocusRect(&p, Edges(1, 1, 8, 6));
    }
    EXPECT_EQ(focus, Blank(12, 8));
}

TEST_F(GridDrawingTest, ASunkenWellIsShadedTopLeftAndLitBottomRight)
{
    QPalette palette;
    // Four different red values mark which palette role painted a pixel.
    palette.setColor(QPalette::Dark, QColor(1, 0, 0));
    palette.setColor(QPalette::Light, QColor(2, 0, 0));
    palette.setColor(QPalette::Shadow, QColor(3, 0, 0));
    palette.setColor(QPalette::Midlight, QColor(4, 0, 0));
    QImage image = Blank(10, 10);
    {
        QPainter p(&image);
        // This QRect takes a width and a height, so the outer ring lies at 1 and 8 and the inner
        // one at 2 and 7. The checks read the middle of the sides, away from the corners.
        DrawEdge3D(p, QRect(1, 1, 8, 8), Edge3D::Sunken, palette);
    }
    EXPECT_EQ(At(image, 4, 1).red(), 1);   // outer: shadow on top and left
    EXPECT_EQ(At(image, 1, 4).red(), 1);
    EXPECT_EQ(At(image, 4, 8).red(), 2);   // highlight at the bottom and right
    EXPECT_EQ(At(image, 8, 4).red(), 2);
    EXPECT_EQ(At(image, 4, 2).red(), 3);   // inner: dark shadow, then light
    EXPECT_EQ(At(image, 7, 4).red(), 4);
    EXPECT_EQ(At(image, 4, 4), QColor(Qt::white));
}

struct MulDivCase {
    int a, b, c, result;
};

TEST_F(GridDrawingTest, MulDivRoundsHalfAwayFromZero)
{
    // For example 49 * 64 / 51 = 61.49 gives 61, and 3 / 2 gives 2 but -3 / 2 gives -2. A zero
    // divisor or a result too large for an int gives -1. The last row needs a product wider than
    // 32 bits although its result fits.
    const MulDivCase cases[] = {
        {1, 64, 51, 1},   {49, 64, 51, 61},  {51, 64, 51, 64}, {3, 1, 2, 2},   {-3, 1, 2, -2}, {3, -1, 2, -2},
        {-3, -1, 2, 2},   {1, 1, 3, 0},      {2, 1, 3, 1},     {5, 5, 0, -1},  {INT_MAX, 2, 1, -1},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
    };
    for (const MulDivCase& c : cases)
        EXPECT_EQ(griddraw::MulDiv(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
}

TEST_F(GridDrawingTest, ValueAxisStepsKeepLabelsTwentyToFortyPixelsApart)
{
    struct Case {
        int height;
        double range;
        int fontHeight;
        double major;
    };
    // Pixels per label are height / range * major. With 300 pixels for 7000, a step of 500 gives
    // 21.4, while 200 would give 8.6.
    const Case cases[] = {
        {100, 1.0, 13, 0.2},        // 20 pixels a label
        {100, 1.0, 26, 0.5},        // a font twice as tall: 50 pixels
        {400, 3.0, 13, 0.2},        // 26.7 pixels
        {300, 7000.0, 13, 500.0},   // 21.4 pixels
        {50, 0.004, 13, 0.002},     // 25 pixels
    };
    for (const Case& c : cases) {
        double minor = 0, major = 0;
        ASSERT_TRUE(griddraw::ValueAxisSteps(c.height, c.range, c.fontHeight, minor, major)) << c.height;
        // The tolerance scales with the step, since the steps run from 0.002 to 500.
        EXPECT_NEAR(major, c.major, c.major * 1e-9) << c.height << " " << c.range;
        // Five minor steps make one major step: 0.04 for 0.2.
        EXPECT_NEAR(minor, c.major / 5, c.major * 1e-9) << c.height << " " << c.range;
    }
    double minor = 1, major = 1;
    EXPECT_FALSE(griddraw::ValueAxisSteps(100, 0.0, 13, minor, major)) << "a scale of no size";
}

TEST_F(GridDrawingTest, TextExtentsAreMeasuredForTheDevice)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the resolution of the image out of the measurement.
    font.setPixelSize(13);
    QImage image = Blank(10, 10);
    QPainter p(&image);
    p.setFont(font);
    const QFontMetrics fm(font);
    EXPECT_EQ(griddraw::TextExtent(&p, QStringLiteral("Volume")), QSize(fm.horizontalAdvance(QStringLiteral("Volume")), fm.height()));
    EXPECT_EQ(griddraw::TextExtent(&p, QString()).width(), 0);
    // An empty text has no width but keeps the height of a line.
    EXPECT_EQ(griddraw::TextExtent(&p, QString()).height(), fm.height());
}

} // namespace

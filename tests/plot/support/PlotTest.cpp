/*
 * Gives the plot suites a fixed setting and ways to measure a picture. The application is made
 * once per process before a suite's first fixture, and the colours are pinned again before each
 * test body. Render draws a plot into a white image, whose pixels Count and Dark then tally.
 */
#include "controls/LoopGuard.h"
#include "support/PlotTest.h"

#include <QApplication>
#include <QPainter>

void EnsurePlotApplication()
{
    if (QApplication::instance())
        return;
    // QApplication keeps references to argc and argv, so they must live as long as it does, and it
    // is never deleted here.
    static int argc = 1;
    static char name[] = "plot_test";
    static char* argv[] = {name, nullptr};
    new CGuardedApplication(argc, argv);
}

SystemColours PinnedColours()
{
    SystemColours c;
    c.window = RGB(255, 255, 255);
    c.windowText = RGB(0, 0, 0);
    c.grayText = RGB(109, 109, 109);
    c.buttonText = RGB(0, 0, 0);
    c.buttonFace = RGB(240, 240, 240);
    c.light3D = RGB(227, 227, 227);
    c.shadow3D = RGB(160, 160, 160);
    return c;
}

void PlotTest::SetUpTestSuite()
{
    EnsurePlotApplication();
}

void PlotTest::SetUp()
{
    // GoogleTest runs this after constructing the fixture, so a plot that is a fixture member
    // already exists by now.
    SetSystemColours(PinnedColours());
}

void PlotTest::UsePane(CPlot& plot, int pane, float lo, float hi)
{
    CPlotPane& p = plot.m_panes[pane];
    p.m_bInUse = true;
    p.m_bAutoMin = p.m_bAutoMax = false;
    p.m_fFixedMin = lo;
    p.m_fFixedMax = hi;
}

QImage PlotTest::Render(CPlot& plot, const QSize& size, bool printing)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Sets the area and font directly, so a plot can be drawn without Create.
    plot.m_rcDraw = Edges(0, 0, size.width(), size.height());
    plot.m_font = CPlot::PaintFont();
    plot.m_nFontHeight = 13;
    QPainter painter(&image);
    plot.Draw(&painter, printing);
    return image;
}

int PlotTest::Count(const QImage& image, const Edges& box, const QColor& color)
{
    int n = 0;
    // The box is clipped to the image, so it may reach past the edges.
    for (int y = std::max(box.top, 0); y < std::min(box.bottom, image.height()); ++y)
        for (int x = std::max(box.left, 0); x < std::min(box.right, image.width()); ++x)
            n += QColor(image.pixel(x, y)) == color ? 1 : 0;
    return n;
}

int PlotTest::Dark(const QImage& image, const Edges& box)
{
    int n = 0;
    for (int y = std::max(box.top, 0); y < std::min(box.bottom, image.height()); ++y)
        for (int x = std::max(box.left, 0); x < std::min(box.right, image.width()); ++x)
            n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return n;
}

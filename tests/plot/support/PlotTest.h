#pragma once
// What the plot suites share: one offscreen application, the system colours
// pinned to fixed values (the plot takes its defaults from them), a plot
// with panes in use, and renders into images and recordings.
#include "plot/Plot.h"
#include "tablemodel/CellColors.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QString>

void EnsurePlotApplication();
// The colours the suites pin.
SystemColours PinnedColours();

class PlotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;

    // Pane `pane` in use with fixed limits lo..hi.
    static void UsePane(CPlot& plot, int pane, float lo, float hi);
    // The whole plot drawn into an image of that size (white before).
    static QImage Render(CPlot& plot, const QSize& size, bool printing = false);
    static QColor At(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }
    // Pixels of the colour in the rectangle (right and bottom exclusive).
    static int Count(const QImage& image, const Edges& box, const QColor& color);
    // Pixels darker than mid-grey in the rectangle.
    static int Dark(const QImage& image, const Edges& box);
    // Where the suites leave their pictures: the screenshot folder's plot/ area.
    static QString ScreenshotPath(const QString& name)
    {
        const QString dir = QStringLiteral(VL_SCREENSHOT_DIR "/plot");
        QDir().mkpath(dir);
        return dir + QLatin1Char('/') + name;
    }
    static void Save(const QImage& image, const QString& name) { image.save(ScreenshotPath(name)); }
};

// Indicators in a "CHART" window over the suite's 300 daily bars, written
// as a MetaStock file: the price pane with MA, BB, SAR and IKH, and the
// Volume, MACD, RSI, STOCH and ADX panes, rendered and looked at; where the
// RSI's fixed scale puts its level lines, and the colour of the SAR dots.
#include "support/ChartFixture.h"
#include "support/DailyBars.h"

#include "tests/metastock/support/MsFixtures.h"

#include <QImage>
#include <QPainter>

namespace {

using namespace chartfix;

constexpr uint8_t kDailyMask = 0x3F;   // date, open, high, low, close, volume

class IndicatorRender : public CChartFixture {
protected:
    void SetUp() override
    {
        CChartFixture::SetUp();
        ASSERT_TRUE(Start());
        m_security.fileNumber = 1;
        m_security.symbol = "BRVK";
        m_security.name = "Brenvik Shipyards";
        m_security.interval = 'D';
        m_security.timeBase = 0;
        m_security.mask = kDailyMask;
        m_folder.Write(QStringLiteral("EMASTER"),
                       msfix::DirectoryFile(192, {msfix::EMasterRecord(m_security, m_security.name)}));
        std::vector<Row> rows;
        for (const DailyBar& d : LoadDailyBars())
            rows.push_back(DailyRow(d.date, d.bar.open, d.bar.high, d.bar.low, d.bar.close, d.bar.weightSum));
        m_folder.Write(QStringLiteral("F1.DAT"), DataFile(kDailyMask, rows));
        m_store.m_bNewChartSettings = true;
    }
    CHistoryChartFrame* Open()
    {
        CHistoryChartFrame* frame =
            OpenMetaStock(m_folder.Path(), NormalizeEMasterRecord(0, msfix::EMasterRecord(m_security, m_security.name)));
        if (frame) {
            // As a trader sizes a window of six panes: most of the screen.
            frame->show();
            frame->resize(1260, 820);
            PumpEvents();
        }
        return frame;
    }
    // The plot as the window paints it.
    static QImage Paint(CPlot& plot)
    {
        QImage image(plot.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        plot.Draw(&painter);
        return image;
    }

    msfix::Security m_security;
    Folder m_folder;
};

bool IsColour(const QImage& image, int x, int y, QRgb colour)
{
    return x >= 0 && y >= 0 && x < image.width() && y < image.height() && (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
}

} // namespace

TEST_F(IndicatorRender, ThePricePaneWithMovingAverageBandsStopAndIchimoku)
{
    CHistoryChartFrame* frame = Open();
    ASSERT_NE(frame, nullptr);
    CChartView& view = *frame->View();
    ASSERT_EQ(view.m_plot.m_series[0].m_nBarCount, 300);
    for (int id : {IND_MA, IND_BB, IND_SAR, IND_IKH})
        ASSERT_NE(view.AddIndicator(0, id, false), nullptr) << id;
    view.RecalcAllPanes();
    view.m_plot.update();
    PumpEvents();
    Shot(frame, QStringLiteral("indicators-price-pane"));

    // The SAR's dots are red where they are drawn.
    const CPlotIndicator* sar = view.m_plot.m_panes[0].m_indicators[2];
    ASSERT_EQ(sar->m_nIndicatorId, IND_SAR);
    const QImage image = Paint(view.m_plot);
    int32_t start = 0, end = 0;
    view.m_plot.GetTimeRange(start, end);
    int shown = 0, red = 0;
    const CPlotSeries& dots = *sar->m_lines[0];
    for (int32_t i = 0; i < dots.m_nEnd; ++i) {
        const _VALUE& p = dots.m_points[i];
        if (p.time < start || p.time > end)
            continue;
        const QPoint at = view.m_plot.ValueToPoint(0, p.time, p.value);
        ++shown;
        bool found = false;
        for (int dx = -1; dx <= 2 && !found; ++dx)
            for (int dy = -1; dy <= 1 && !found; ++dy)
                found = IsColour(image, at.x() + dx, at.y() + dy, qRgb(255, 0, 0));
        red += found ? 1 : 0;
    }
    ASSERT_GT(shown, 50);
    EXPECT_GT(red, shown * 9 / 10) << red << " of " << shown;
}

TEST_F(IndicatorRender, PanesOfVolumeMacdRsiStochasticAndAdx)
{
    CHistoryChartFrame* frame = Open();
    ASSERT_NE(frame, nullptr);
    CChartView& view = *frame->View();
    int rsiPane = -1;
    for (int id : {IND_V, IND_MACD, IND_RSI, IND_STOCH, IND_ADX}) {
        CPlotIndicator* indicator = view.AddIndicator(-1, id, false);
        ASSERT_NE(indicator, nullptr) << id;
        view.m_plot.m_panes[indicator->m_nPane].m_bAutoScaleY = false;
        view.ApplyIndicatorPaneSettings(indicator->m_nPane);
        if (id == IND_RSI)
            rsiPane = indicator->m_nPane;
    }
    view.NormalisePaneHeights();
    view.RecalcAllPanes();
    view.m_plot.update();
    PumpEvents();
    Shot(frame, QStringLiteral("indicators-panes"));

    // The RSI pane's fixed scale of -5 to 105 places its dotted blue level
    // lines at 30 and 70 on the rows that scale gives.
    const QImage image = Paint(view.m_plot);
    const CPlotPane& pane = view.m_plot.m_panes[rsiPane];
    EXPECT_EQ(pane.m_fDispMin, -5);
    EXPECT_EQ(pane.m_fDispMax, 105);
    const int32_t t = view.m_plot.m_series[0].m_points[150].time;
    const int height = pane.m_rcPlot.bottom - pane.m_rcPlot.top;
    for (float level : {30.0f, 70.0f}) {
        const int y = view.m_plot.ValueToPoint(rsiPane, t, level).y();
        EXPECT_NEAR(y, pane.m_rcPlot.bottom - (level + 5) * height / 110.0, 1.0) << level;
        int blue = 0, width = 0;
        for (int x = pane.m_rcPlot.left + 2; x < pane.m_rcPlot.right - 2; ++x, ++width)
            blue += IsColour(image, x, y, qRgb(0, 0, 255)) ? 1 : 0;
        // Dotted: about every other pixel, less where the RSI line crosses.
        EXPECT_GT(blue, width / 3) << level;
        EXPECT_LT(blue, width * 2 / 3) << level;
        int above = 0;
        for (int x = pane.m_rcPlot.left + 2; x < pane.m_rcPlot.right - 2; ++x)
            above += IsColour(image, x, y - 2, qRgb(0, 0, 255)) ? 1 : 0;
        EXPECT_LT(above, width / 10) << "one pixel wide";
    }
}

// How every indicator kind looks over the fixture's bars, drawn through the
// plot engine (test infrastructure, not a chart pane): the candles with the
// indicators placed on the price scale over them, the others in a pane below
// with their guide levels. One picture per kind under the screenshot
// folder's indicators/ area.
#include "support/ChartTest.h"
#include "support/IndicatorTest.h"
#include "support/PlotPicture.h"

#include "charts/IndicatorTables.h"
#include "plot/Plot.h"

#include <QDir>
#include <QImage>

#include <memory>

namespace {

// The bars before the two zero-price bars: a zero price would squash the
// candles into a line along the top of the price pane.
constexpr size_t kShownBars = 266;

class IndicatorLooks : public ChartTest {
protected:
    static void SetUpTestSuite() { EnsureChartApplication(); }

    static QString Path(const QString& name)
    {
        const QString dir = QStringLiteral(VL_SCREENSHOT_DIR "/indicators");
        QDir().mkpath(dir);
        return dir + QLatin1Char('/') + name + QStringLiteral(".png");
    }
};

// Line colours of lines without a look of their own.
constexpr COLORREF kDefaultLines[3] = {RGB(0, 0, 160), RGB(200, 110, 0), RGB(0, 130, 130)};

TEST_F(IndicatorLooks, EveryKindOverTheFixture)
{
    const std::vector<CBar>& bars = FixtureBars();
    ASSERT_GE(bars.size(), kShownBars);
    for (IndicatorKind kind = 0; kind < kIndicatorKindCount; ++kind) {
        IndicatorOnGraph on(kind, bars);
        on.Run();
        const CGraphIndicator& indicator = *on.indicator;
        const INDPREF& pref = indicator.m_pref;
        const QString abbreviation = indicator.GetAbbreviation();
        SCOPED_TRACE(abbreviation.toStdString());

        CPlot plot;
        PlotCandles(plot, bars, 2, QStringLiteral("VLTR  Voltera Energy, 1 min"));

        // Price-placed lines over the candles; the others in a pane below.
        const bool onPrice = pref.Placement == 1;
        const int pane = onPrice ? 0 : 1;
        for (int p = 0; p < (onPrice ? 1 : 2); ++p) {
            CPlotPane& plotPane = plot.m_panes[p];
            plotPane.m_bInUse = true;
            plotPane.m_nHeightWeight = p == 0 ? 2600 : 1400;
            plotPane.m_bAutoScaleY = true;
            plotPane.m_nDecimals = 2;
            plotPane.m_crTitle = RGB(0, 0, 128);
            plotPane.m_legend.m_rect = Edges(6, 22, 24, 32);
        }
        plot.m_panes[0].m_legend.m_bVisible = onPrice;
        if (!onPrice) {
            CPlotPane& below = plot.m_panes[1];
            below.m_strTitle = QString::fromUtf16(pref.FullName);
            if (pref.Decimals <= -6)
                below.m_nDecimals = 0;
            // A bound that does not follow the data is the row's fixed one
            // (-1 leaves it to the pane, which follows the data here).
            below.m_bAutoMin = pref.AutoMin != 0;
            below.m_bAutoMax = pref.AutoMax != 0;
            below.m_fFixedMin = pref.FixedMin;
            below.m_fFixedMax = pref.FixedMax;
        }

        auto plotted = std::make_unique<CPlotIndicator>(&plot);
        plotted->m_nPane = pane;
        plotted->m_strShortName = indicator.GetText();
        plotted->m_nFlags = CPlotIndicator::kFocusFlag;
        plot.m_panes[pane].m_legend.m_bLinePattern = true;
        plot.m_panes[pane].m_indicators.append(plotted.get());
        std::vector<COLORREF> colours;
        for (int k = 0; k < 3; ++k) {
            const CDoubleArray& output = indicator.m_output[k];
            if (output.empty())
                continue;
            const INDLINE* look = pref.Lines && k < pref.LineCount ? &pref.Lines[k] : nullptr;
            const COLORREF colour = look ? look->LineColor : kDefaultLines[k];
            CPlotSeries* line = plotted->AddLine(colour, look ? look->LineStyle : 0, look ? look->LineWidth : 1);
            ASSERT_NE(line, nullptr);
            line->m_nBarStyle = look ? look->BarStyle : 0;
            if (look && look->Name && *look->Name)
                line->m_strName = QString::fromLatin1(look->Name);
            line->SetTimeframe(3);
            if (line->m_nBarStyle == 4) {
                line->m_crUp = kCandleUp;
                line->m_crDown = kCandleDown;
                line->m_crEmpty = RGB(120, 120, 120);
            }
            for (size_t i = 0; i < output.size(); ++i) {
                const double v = output[i];
                const float direction = float(bars[i].m_dClose - bars[i].m_dOpen);
                line->AddValue(int32_t(bars[i].m_nStart), IsEmptyValue(v) ? kPlotEmptyValue : float(v),
                               line->m_nBarStyle == 4 ? direction : 0);
            }
            // Histograms colour their bars by the bar's direction.
            colours.push_back(line->m_nBarStyle == 4 ? line->m_crUp : colour);
        }
        for (int l = 0; l < pref.LevelCount && !onPrice; ++l)
            plotted->AddLevel(float(pref.Levels[l].Value), pref.Levels[l].Color, pref.Levels[l].Style,
                              pref.Levels[l].Width);

        const int32_t first = int32_t(bars.front().m_nStart);
        const int32_t last = int32_t(bars[kShownBars - 1].m_nStart);
        plot.SetTimeRange(first - 120, last + 120, false);

        QImage image(QSize(1200, 720), QImage::Format_RGB32);
        image.fill(Qt::white);
        DrawPlot(plot, image, Edges(0, 0, image.width(), image.height()));
        ASSERT_TRUE(image.save(Path(abbreviation))) << Path(abbreviation).toStdString();

        // Every line shows in its pane, and the candles in theirs.
        EXPECT_GT(CountColour(image, plot.m_panes[0].m_rcPlot, kCandleUp), 200) << "candles";
        for (COLORREF colour : colours)
            EXPECT_GT(CountColour(image, plot.m_panes[pane].m_rcPlot, colour), 60) << std::hex << colour;
        plot.m_panes[pane].m_indicators.clear();
    }
}

} // namespace

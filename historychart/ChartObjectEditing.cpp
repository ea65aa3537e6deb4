// The chart objects of the history chart view: regression trend lines
// fitted to the bars of the price pane or to an indicator's values.
#include "historychart/ChartView.h"

#include <algorithm>

void CChartView::RecalcTrendline(int pane, int t)
{
    CPlotPane* p = m_plot.GetPane(pane);
    if (!p || t < 0 || t >= 16)
        return;
    CPlotTrendline& line = p->m_trendlines[t];
    if (!line.m_bInUse)
        return;

    // The values fitted: the price bars, or the first line of the pane's
    // first indicator (one value per bar).
    CPlotSeries& price = m_plot.m_series[0];
    CPlotSeries* source = &price;
    int32_t n = price.m_nBarCount;
    if (pane != 0) {
        if (p->m_indicators.isEmpty())
            return;
        source = p->m_indicators.front()->GetLine(0);
        if (!source)
            return;
        n = source->PointCount();
    }
    line.m_nOrder = std::clamp(line.m_nOrder, 0, int32_t(CPlotTrendline::kMaxOrder));

    if (line.m_bFullRange) {
        if (!source->HasPoints())
            return;
        line.m_v1.time = source->m_points[source->m_nFirst].time;
        line.m_v2.time = source->m_points[source->m_nEnd - 1].time;
    }
    if (!line.m_bAutoTrend)
        return;
    const int64_t c = source->m_nBarInterval;
    if (c <= 0)
        return;
    const int64_t time1 = line.m_v1.time;
    const int64_t lo = c * (time1 / c);
    const int64_t hi = c * (line.m_v2.time / c + 1);

    int64_t from = 0, to = n;
    if (m_plot.GetCompression() != 'X') {
        from = std::max<int64_t>(lo, 0);
        to = std::min<int64_t>(hi, n);
    }
    to = std::min<int64_t>(to, price.m_nBarCount);
    // Any other field than the six prices reads the close.
    const int field = line.m_nTrendField >= 0 && line.m_nTrendField <= 5 ? line.m_nTrendField : 3;
    m_fitX.clear();
    m_fitY.clear();
    float lastClose = 0;
    for (int64_t i = from; i < to; ++i) {
        const BAR& bar = price.m_bars[int32_t(i)];
        lastClose = bar.close;
        if (bar.start < lo || bar.start > hi)
            continue;
        const float y = pane == 0 ? GetPriceField(bar, field) : source->m_points[int32_t(i)].value;
        m_fitX.push_back(float(bar.start - time1));
        m_fitY.push_back(y);
    }

    const int k = int(m_fitX.size());
    if (k >= 2) {
        const int m = std::min(line.m_nOrder, k - 1) + 1;
        double coef[8];
        if (FitPolynomial(m_fitX.data(), m_fitY.data(), k, m, coef)) {
            for (int i = 0; i < 8; ++i)
                line.m_coef[i] = i < m ? coef[i] : 0;
            line.m_v1.value = float(line.Evaluate(0));
            line.m_v2.value = float(line.Evaluate(double(line.m_v2.time) - time1));
        }
        if (line.m_bAutoChannel)
            ComputeChannelWidths(*source, line);
        return;
    }
    // Too few points for a line: flat at the last close (0 in an indicator's pane).
    const float y0 = pane == 0 ? lastClose : 0.0f;
    std::fill(std::begin(line.m_coef), std::end(line.m_coef), 0.0);
    line.m_coef[0] = y0;
    line.m_v1.value = line.m_v2.value = y0;
    line.m_dChannelUp = 0;
}

void CChartView::ComputeChannelWidths(CPlotSeries& source, CPlotTrendline& line)
{
    const int64_t c = source.m_nBarInterval;
    if (c <= 0)
        return;
    line.m_dChannelUp = line.m_dChannelDown = 0;
    // An indicator line's bars are made from its points when it has none.
    if (&source != &m_plot.m_series[0] && source.m_nBarCount == 0)
        source.RebuildBars(true);
    const int64_t time1 = line.m_v1.time;
    const int64_t lo = c * (time1 / c);
    const int64_t hi = c * (line.m_v2.time / c + 1);
    const int64_t n = source.m_nBarCount;
    int64_t from = 0, to = n;
    if (m_plot.GetCompression() != 'X') {
        from = std::max<int64_t>(lo, 0);
        to = std::min<int64_t>(hi, n);
    }
    for (int64_t i = from; i < to; ++i) {
        const BAR& bar = source.m_bars[int32_t(i)];
        if (bar.start < lo || bar.start > hi)
            continue;
        const double y = line.Evaluate(double(bar.start) - time1);
        line.m_dChannelUp = std::max(line.m_dChannelUp, bar.high - y);
        line.m_dChannelDown = std::max(line.m_dChannelDown, y - bar.low);
    }
}

/*
 * Builds a repeatable one-graph chart page and, as a second step, the orders and the trade marked
 * on it. A seeded generator produces one-minute rows that go through the page's own
 * AddGraphBarRow, and the indicators are added once the bars are in. AddFixtureMarks derives its
 * prices and times from those finished bars, so it has to follow FillFixturePage, and that with at
 * least one bar.
 */
#include "support/PageFixture.h"

#include "tables/rows/Quote.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// An indicator of the kind on the page's current graph, placed as asked
// (-1: as its kind places it), in the colour (automatic: the graph's).
void AddIndicator(CChartPage& page, IndicatorKind kind, int placement, COLORREF colour)
{
    CGraphIndicator prototype;
    prototype.SetKind(kind);
    // Zero is a real placement, so only a negative value leaves the prototype's own.
    if (placement >= 0)
        prototype.m_params.Placement = placement;
    prototype.m_crUp = colour;
    // Selected as a trader leaves the lines he reads; the volume stays dimmed.
    prototype.m_bSelected = kind != IK_V;
    page.AddIndicatorFromPrototype(prototype, QString());
}

} // namespace

CGraph* FillFixturePage(CChartPage& page, int bars, uint32_t seed)
{
    CGraph* graph = page.NewGraph(-1, QStringLiteral("TQBRSBER"), 0, QStringLiteral("SBER"), QString());
    graph->m_nDecimals = 2;
    graph->m_dPriceStep = 0.01;
    // One generator serves both moves and volumes, so an added or reordered draw changes the later
    // bars for the same seed.
    std::mt19937 random(seed);
    std::normal_distribution<double> move(0.0, 0.35);
    std::uniform_int_distribution<int> volume(50, 2000);
    double price = 250.0;
    for (int i = 0; i < bars; ++i) {
        CLBar row;
        row.TIME = kFixtureStart + int64_t(i) * 60;
        row.OPEN = price;
        const double close = std::max(1.0, price + move(random));
        row.CLOSE = close;
        // Absolute moves can only widen the span, so HIGH and LOW enclose open and close.
        row.HIGH = std::max(price, close) + std::fabs(move(random)) / 2;
        row.LOW = std::min(price, close) - std::fabs(move(random)) / 2;
        row.VOLUME = volume(random);
        page.AddGraphBarRow(graph, row);
        price = close;
    }
    AddIndicator(page, IK_MA, -1, RGB(0, 112, 208));
    AddIndicator(page, IK_BB, -1, RGB(230, 140, 0));
    AddIndicator(page, IK_V, 2, RGB(110, 130, 160));
    AddIndicator(page, IK_RSI, 0, RGB(150, 60, 170));
    return graph;
}

void AddFixtureMarks(CChartPage& page, CGraph& graph)
{
    const CBar& last = graph.m_bars.back();
    // Orders inside the last half hour's range: the buy near its low, the sell near its high.
    double low = last.m_dLow, high = last.m_dHigh;
    // Sizes are unsigned: without the guard, fewer than 30 bars would wrap the start index.
    for (size_t i = graph.m_bars.size() > 30 ? graph.m_bars.size() - 30 : 0; i < graph.m_bars.size(); ++i) {
        low = std::min(low, graph.m_bars[i].m_dLow);
        high = std::max(high, graph.m_bars[i].m_dHigh);
    }
    COrder buy;
    buy.m_strKey = graph.m_strKey;
    buy.m_nTime = last.m_nStart;
    buy.m_nOrderNo = 1001;
    buy.m_dPrice = std::round((low + 0.15) * 100) / 100;
    buy.m_nQuantity = 10;
    buy.m_nBalance = 10;
    buy.m_nDecimals = 2;
    graph.AddOrderMark(buy);
    COrder sell = buy;
    sell.m_nOrderNo = 1002;
    sell.m_bSell = 1;
    sell.m_dPrice = std::round((high - 0.15) * 100) / 100;
    sell.m_nQuantity = sell.m_nBalance = 5;
    graph.AddOrderMark(sell);
    // With 300 bars this is index 279, 20 before the last at 299; 20 bars or fewer fall back to
    // the first.
    const CBar& earlier = graph.m_bars[graph.m_bars.size() > 20 ? graph.m_bars.size() - 21 : 0];
    CTrade trade;
    trade.m_strKey = graph.m_strKey;
    trade.m_nTime = earlier.m_nStart + 30;
    trade.m_dPrice = earlier.m_dClose;
    trade.m_nQuantity = 3;
    trade.m_nDecimals = 2;
    graph.m_trades.push_back(trade);
    page.m_bShowOrders = 1;
    page.m_bShowOrderLabels = 1;
    page.m_bShowTrades = 1;
    page.m_bShowTradeLabels = 1;
}

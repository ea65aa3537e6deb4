// The chart pane over a real slot of the local gateway: after the market
// has traded for four hours (thousands of trades of the security), a page
// of it in one-minute candles with its volume, a moving average and
// Bollinger bands on the prices and RSI below, two own orders (a buy the
// market fills in part, a sell resting above) with the fills marked, and
// the order book shown. Painted on a light and on a dark page into the
// screenshots' charts/ area.
#include "support/ChartTest.h"

#include "charts/Chart.h"
#include "charts/ChartLayout.h"
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"
#include "charts/LiveData.h"
#include "controls/ColorRef.h"
#include "tables/rows/Order.h"
#include "tables/rows/Security.h"
#include "tests/charts/support/LiveDataTest.h"
#include "tests/session/support/PollingHarness.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

using ChartPaneGateway = GatewayChartTest;

const CLOrder* OrderRow(const CRequestSocket& s, int64_t number)
{
    for (const CItem* item : s.m_ORDERS)
        if (const auto* o = dynamic_cast<const CLOrder*>(item); o && o->ORDERNO == number)
            return o;
    return nullptr;
}

int CountColour(const QImage& image, const Edges& area, COLORREF colour)
{
    const QRgb want = ColorFromRef(colour).rgb() & 0xFFFFFF;
    int n = 0;
    for (int y = std::max(0, area.top); y < std::min(image.height(), area.bottom); ++y)
        for (int x = std::max(0, area.left); x < std::min(image.width(), area.right); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == want;
    return n;
}

void AddIndicator(CChartPage& page, IndicatorKind kind, int placement, COLORREF colour, bool selected)
{
    CGraphIndicator prototype;
    prototype.SetKind(kind);
    if (placement >= 0)
        prototype.m_params.Placement = placement;
    prototype.m_crUp = colour;
    prototype.m_bSelected = selected;
    page.AddIndicatorFromPrototype(prototype, QString());
}

} // namespace

TEST_F(ChartPaneGateway, ASecurityAfterHoursOfTradingWithOrdersBookAndIndicators)
{
    CPollingRig rig;
    rig.m_gateway.Market().Step(4 * 60 * 60);
    ASSERT_TRUE(rig.OpenReady(0));
    CRequestSocket& s = rig.m_env.Slot(0);
    ASSERT_TRUE(s.ActivateHandle(TableCode::TRADES, QString(), kNoTableLimit, 1));
    ASSERT_TRUE(rig.Rounds(1));
    CLSecurity* brvk = s.FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false);
    ASSERT_NE(brvk, nullptr);

    CChart chart;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    chart.m_fontChart = font;
    CChartPage* page = chart.AddNewPage();
    chart.m_nCurrentPage = 0;
    chart.m_nPaneMode = 0;
    page->m_bShowOrders = page->m_bShowOrderLabels = 1;
    page->m_bShowTrades = 1;
    page->m_bUseOrderMinMax = 1;
    page->m_Orderbook.SetVisible(true);
    page->m_Orderbook.m_bOwnOrders = 1;
    // As the host view puts a security on a page: the palette's third look.
    CGraph* graph = page->NewGraph(0, brvk->GetKey(), 2, QString(), QString());

    RefreshLiveData(chart);
    chart.PostOrderbookRefresh(0);
    chart.RequestOrderbooks(0);
    ASSERT_TRUE(rig.m_env.DriveUntil([&] {
        CTableBase* book = s.FindOrderbookTable(brvk->GetKey());
        return book && book->GetCount() > 0 && !s.m_ALL_TRADES.m_bFirstBlock && !s.m_ORDERS.m_bFirstBlock &&
               rig.m_env.Quiet();
    }));
    ASSERT_TRUE(rig.Rounds(2));
    RefreshLiveData(chart);
    int64_t ticks = 0;
    for (const CBar& bar : graph->m_bars)
        ticks += bar.m_nCount;
    EXPECT_GT(ticks, 1000) << "hours of the market's trades";
    EXPECT_GT(graph->m_bars.size(), 30u);

    // A buy a step above the best bid, which the sellers fill bit by bit,
    // and a sell well above the offer, which rests.
    const double scale = std::pow(10.0, brvk->DECIMALS);
    ASSERT_GT(brvk->BID, 0);
    auto enter = [&](bool sell, int32_t units, int64_t quantity) {
        const QString params = CPollingRig::Params(
            s.m_exchangeIface, QStringLiteral("ORDER"),
            {{QStringLiteral("BUYSELL"), sell ? QStringLiteral("S") : QStringLiteral("B")},
             {QStringLiteral("MKTLIMIT"), QStringLiteral("L")}, {QStringLiteral("SECBOARD"), QStringLiteral("TQBR")},
             {QStringLiteral("SECCODE"), QStringLiteral("BRVK")},
             {QStringLiteral("PRICE"), QString::number(units / scale, 'f', brvk->DECIMALS)},
             {QStringLiteral("QUANTITY"), QString::number(quantity)}, {QStringLiteral("BROKERREF"), s.BrokerRef()}});
        return rig.Transact(s, QStringLiteral("ORDER"), params);
    };
    const int32_t bid = brvk->BID + brvk->MINSTEP < brvk->OFFER ? brvk->BID + brvk->MINSTEP : brvk->BID;
    const int64_t buy = enter(false, bid, 200);
    ASSERT_GT(buy, 0);
    for (int round = 0; round < 200 && graph->m_trades.empty(); ++round) {
        ASSERT_TRUE(rig.Rounds(1));
        RefreshLiveData(chart);
    }
    ASSERT_FALSE(graph->m_trades.empty()) << "the buy was filled in part";
    const int64_t sell = enter(true, brvk->OFFER + 8 * brvk->MINSTEP, 10);
    ASSERT_GT(sell, 0);
    ASSERT_TRUE(rig.m_env.DriveUntil([&] {
        RefreshLiveData(chart);
        return OrderRow(s, sell) && graph->FindOrderMark(sell);
    }));
    ASSERT_NE(graph->FindOrderMark(buy), nullptr);

    AddIndicator(*page, IK_MA, -1, RGB(0, 112, 208), true);
    AddIndicator(*page, IK_BB, -1, RGB(230, 140, 0), true);
    AddIndicator(*page, IK_V, 2, RGB(110, 130, 160), false);
    AddIndicator(*page, IK_RSI, 0, RGB(150, 60, 170), true);
    RefreshLiveData(chart);

    struct Case {
        const char* name;
        COLORREF background;
    };
    for (const Case& c : {Case{"chart_pane_gateway_light", kAutomaticColour},
                          Case{"chart_pane_gateway_dark", RGB(22, 26, 33)}}) {
        page->m_crBackground = c.background;
        page->UpdateGraphStyles();
        QImage image(1400, 820, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        {
            QPainter dc(&image);
            chart.m_rcClient = Edges(0, 0, image.width(), image.height());
            chart.Draw(dc);
        }
        const CPageLayout& l = page->m_layout;
        EXPECT_EQ(l.shownBars, int64_t(page->m_bars.size())) << c.name;
        EXPECT_GT(CountColour(image, l.pricePane, graph->m_crEffective[0]), 300) << c.name << ": candles";
        ASSERT_EQ(l.indicatorPanes.size(), 1u);
        EXPECT_GT(CountColour(image, l.indicatorPanes[0], graph->m_indicators[3]->m_crEffective[0]), 50)
            << c.name << ": RSI";
        EXPECT_FALSE(page->m_Orderbook.m_rcBook.IsEmpty());
        EXPECT_GT(page->m_Orderbook.m_nTotalRows, 0) << c.name << ": the book's rows";
        // Both orders and the fills are laid out on the price pane.
        for (int64_t number : {buy, sell}) {
            const COrder* mark = graph->FindOrderMark(number);
            ASSERT_NE(mark, nullptr);
            EXPECT_TRUE(PtInRect(l.pricePane, mark->m_ptMark.x(), mark->m_ptMark.y())) << c.name << " " << number;
            EXPECT_FALSE(mark->m_rcLabel.IsEmpty()) << c.name;
        }
        EXPECT_FALSE(graph->m_trades.back().m_rcMark.IsEmpty()) << c.name;
        EXPECT_TRUE(image.save(ChartScreenshotPath(QString::fromLatin1(c.name))));
    }
}

// Live data through the real classes: a slot logged in to the local gateway
// whose market trades on with every refresh, and a chart page with graphs
// of two of its securities. The page fills from ALL_TRADES and TRADES; an
// order entered through the gateway becomes a mark whose balance follows
// its fills; the order book the chart asks for is opened at the gateway and
// carries the own order. The page's bars and marks are drawn into a picture
// under the screenshot folder's charts/ area.
#include "support/ChartTest.h"
#include "support/LiveDataTest.h"

#include "charts/Chart.h"
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "charts/LiveData.h"
#include "core/TextHelpers.h"
#include "core/iface/MicexCodes.h"
#include "plot/Plot.h"
#include "session/WireFormat.h"
#include "tables/rows/Order.h"
#include "tables/rows/Quote.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"
#include "tests/session/support/PollingHarness.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

// The security's market trades in the replica: count and quantity.
std::pair<int64_t, double> MarketTrades(const CRequestSocket& s, const CLSecurity& security)
{
    int64_t count = 0;
    double quantity = 0;
    for (const CItem* item : s.m_ALL_TRADES) {
        const auto* t = static_cast<const CLBaseTrade*>(item);
        if (t->SecurityRow == &security && (t->TRADETYPE == 'T' || t->TRADETYPE == 't' || t->TRADETYPE == 0)) {
            ++count;
            quantity += double(t->QUANTITY);
        }
    }
    return {count, quantity};
}

int OwnTradesOf(const CRequestSocket& s, const CLSecurity& security)
{
    int n = 0;
    for (const CItem* item : s.m_TRADES)
        n += static_cast<const CLTrade*>(item)->SecurityRow == &security ? 1 : 0;
    return n;
}

const CLOrder* OrderRow(const CRequestSocket& s, int64_t number)
{
    for (const CItem* item : s.m_ORDERS)
        if (const auto* o = dynamic_cast<const CLOrder*>(item); o && o->ORDERNO == number)
            return o;
    return nullptr;
}

// The page's graphs as candles, one pane each, their own orders as price
// lines and their own trades as time lines with the side and size.
QImage DrawPage(const CChartPage& page)
{
    CPlot plot;
    plot.SetCompression('X', 0);
    plot.SetTimeframe(3);   // one minute
    int32_t first = INT32_MAX, last = 0;
    int timeMarkers = 0;
    for (size_t g = 0; g < page.m_graphs.size() && g < 2; ++g) {
        const CGraph& graph = *page.m_graphs[g];
        CPlotSeries& series = plot.m_series[g];
        series.m_bInUse = true;
        series.m_nPane = int32_t(g);
        series.m_nBarStyle = 3;
        series.m_crLine = RGB(0, 0, 0);
        series.m_crUp = RGB(0, 150, 0);
        series.m_crDown = RGB(210, 0, 0);
        series.m_bLastValueLabel = true;
        for (const CBar& b : graph.m_bars) {
            const double prices[4] = {b.m_dOpen, b.m_dHigh, b.m_dLow, b.m_dClose};
            for (int k = 0; k < 4; ++k) {
                _VALUE point;
                point.time = int32_t(b.m_nStart) + 10 * k;
                point.value = float(prices[k]);
                point.weight = k == 3 ? float(b.m_dVolume) : 0;
                plot.AppendValue(int(g), point);
                series.AddToBars(point);
            }
            first = std::min(first, int32_t(b.m_nStart));
            last = std::max(last, int32_t(b.m_nStart));
        }
        CPlotPane& pane = plot.m_panes[g];
        pane.m_bInUse = true;
        pane.m_nHeightWeight = 2000;
        pane.m_bAutoScaleY = true;
        pane.m_nDecimals = graph.m_nDecimals;
        pane.m_crTitle = RGB(0, 0, 128);
        pane.m_strTitle = QStringLiteral("%1  %2, 1 min").arg(graph.m_strKey.mid(4).trimmed(), graph.GetText());
        int marker = 0;
        for (const COrder& order : graph.m_orders) {
            if (marker >= 16)
                break;
            CPlotMarker& m = pane.m_markers[marker++];
            m.m_bInUse = true;
            m.m_bUserMarker = true;
            m.m_crColor = order.m_bSell ? RGB(200, 0, 0) : RGB(0, 90, 200);
            m.m_nPenStyle = 2;
            m.m_fValue = float(order.m_dPrice);
            m.m_bShowValue = true;
            m.m_bShowCaption = true;
            m.m_strCaption = QStringLiteral("%1 order %2: %3 of %4 left")
                                 .arg(order.m_bSell ? QStringLiteral("Sell") : QStringLiteral("Buy"))
                                 .arg(order.m_nOrderNo)
                                 .arg(order.m_nBalance)
                                 .arg(order.m_nQuantity);
        }
        for (const CTrade& trade : graph.m_trades) {
            if (timeMarkers >= 16)
                break;
            CPlotTimeMarker& t = plot.m_timeMarkers[timeMarkers++];
            t.m_bInUse = true;
            t.m_bVisible = true;
            t.m_crColor = trade.m_bSell ? RGB(200, 0, 0) : RGB(0, 90, 200);
            t.m_nTime = int32_t(trade.m_nTime);
            t.m_bShowCaption = true;
            t.m_strCaption = QStringLiteral("%1 %2").arg(trade.m_bSell ? u'S' : u'B').arg(trade.m_nQuantity);
        }
    }
    plot.SetTimeRange(first - 120, last + 180, false);
    QImage image(QSize(1400, 800), QImage::Format_RGB32);
    image.fill(Qt::white);
    plot.m_rcDraw = Edges(0, 0, image.width(), image.height());
    plot.m_font = CPlot::PaintFont();
    plot.m_nFontHeight = 13;
    QPainter painter(&image);
    plot.Draw(&painter, false);
    return image;
}

class LiveGateway : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureChartApplication(); }
    void SetUp() override { SetSystemColours(PinnedColours()); }
    void TearDown() override { SetSystemColours(SystemColours()); }
};

} // namespace

TEST_F(LiveGateway, APageFillsFromTheSlotAndFollowsAnOwnOrderAndItsBook)
{
    CPollingRig rig;
    // The market has traded for an hour before the slot logs in.
    rig.m_gateway.Market().Step(60 * 60);
    ASSERT_TRUE(rig.OpenReady(0));
    CRequestSocket& s = rig.m_env.Slot(0);
    s.m_bCurrentDateOnly = 0;
    for (int32_t table : {TableCode::ALL_TRADES, TableCode::TRADES, TableCode::ORDERS})
        ASSERT_TRUE(s.ActivateHandle(table, QString(), kNoTableLimit, 1)) << table;
    ASSERT_TRUE(rig.Rounds(3));
    CLSecurity* brvk = s.FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false);
    CLSecurity* krln = s.FindSecurity(QStringLiteral("TQBR"), QStringLiteral("KRLN"), false);
    ASSERT_TRUE(brvk && krln);

    CChart chart;
    CChartPage* page = chart.AddNewPage();
    page->m_bShowOrders = 1;
    page->m_bShowTrades = 1;
    CGraph* first = AddLiveGraph(*page, 0, brvk->GetKey());
    CGraph* second = AddLiveGraph(*page, 0, krln->GetKey());
    RefreshLiveData(chart);
    auto pageHoldsTheReplica = [&] {
        for (auto [graph, security] : {std::pair{first, brvk}, std::pair{second, krln}}) {
            const auto [count, quantity] = MarketTrades(s, *security);
            int64_t ticks = 0;
            double volume = 0;
            for (const CBar& b : graph->m_bars) {
                ticks += b.m_nCount;
                volume += b.m_dVolume;
            }
            EXPECT_GT(count, 0);
            EXPECT_EQ(ticks, count) << security->SECCODE.toStdString();
            EXPECT_DOUBLE_EQ(volume, quantity) << security->SECCODE.toStdString();
        }
        EXPECT_TRUE(AxisHolds(*page));
    };
    pageHoldsTheReplica();
    EXPECT_EQ(first->m_nDecimals, brvk->DECIMALS);

    // The market goes on trading: the new rows come, once.
    ASSERT_TRUE(rig.Rounds(2));
    RefreshLiveData(chart);
    pageHoldsTheReplica();

    // A buy a step above the best bid rests at the top of the book, where
    // the market's sellers fill it bit by bit.
    const double scale = std::pow(10.0, brvk->DECIMALS);
    ASSERT_GT(brvk->BID, 0);
    const int32_t units = brvk->BID + brvk->MINSTEP < brvk->OFFER ? brvk->BID + brvk->MINSTEP : brvk->BID;
    const double price = units / scale;
    const int64_t quantity = 200;   // lots of ten: what the demo account can pay
    const QString params = CPollingRig::Params(s.m_exchangeIface, QStringLiteral("ORDER"),
        {{QStringLiteral("BUYSELL"), QStringLiteral("B")}, {QStringLiteral("MKTLIMIT"), QStringLiteral("L")},
         {QStringLiteral("SECBOARD"), QStringLiteral("TQBR")}, {QStringLiteral("SECCODE"), QStringLiteral("BRVK")},
         {QStringLiteral("PRICE"), QString::number(price, 'f', brvk->DECIMALS)},
         {QStringLiteral("QUANTITY"), QString::number(quantity)}});
    const int64_t number = rig.Transact(s, QStringLiteral("ORDER"), params);
    ASSERT_GT(number, 0) << (rig.m_gateway.Journal().isEmpty() ? QString() : rig.m_gateway.Journal().back().ToText()).toStdString();
    std::vector<int64_t> balances;
    for (int round = 0; round < 200; ++round) {
        ASSERT_TRUE(rig.Rounds(1));
        RefreshLiveData(chart);
        const CLOrder* row = OrderRow(s, number);
        if (!row)
            continue;
        const COrder* mark = first->FindOrderMark(number);
        ASSERT_NE(mark, nullptr) << "round " << round;
        EXPECT_EQ(mark->m_nBalance, row->BALANCE);
        EXPECT_EQ(mark->m_nQuantity, quantity);
        EXPECT_NEAR(mark->m_dPrice, price, 1e-9);
        if (balances.empty() || balances.back() != row->BALANCE)
            balances.push_back(row->BALANCE);
        if (balances.size() >= 3 || row->BALANCE == 0 || row->STATUS != QLatin1String("O"))
            break;
    }
    ASSERT_GE(balances.size(), 2u) << "the order was filled while the page looked";
    EXPECT_EQ(balances.front(), quantity) << "it rested whole first";
    EXPECT_LT(balances.back(), quantity);
    EXPECT_EQ(second->FindOrderMark(number), nullptr);
    EXPECT_GT(first->m_trades.size(), 0u);
    EXPECT_EQ(int(first->m_trades.size()), OwnTradesOf(s, *brvk)) << "each own trade marked once";
    EXPECT_TRUE(second->m_trades.empty());
    pageHoldsTheReplica();

    // The page shows the order book with the own orders: the chart asks the
    // slot for it, and for the ORDERS table.
    page->m_Orderbook.SetVisible(true);
    page->m_Orderbook.m_bOwnOrders = 1;
    rig.ClearRequests();
    chart.PostOrderbookRefresh(0);
    chart.RequestOrderbooks(0);
    CTableBase* book = nullptr;
    ASSERT_TRUE(rig.m_env.DriveUntil([&] {
        book = s.FindOrderbookTable(brvk->GetKey());
        return book && book->GetCount() > 0 && rig.m_env.Quiet();
    }));
    bool opened = false;
    for (const gateway::Request& r : rig.RequestsOf(Wire::kOpenTable3))
        opened = opened || (r.name == QLatin1String("ORDERBOOK") && r.params.startsWith(QLatin1String("TQBRBRVK")));
    EXPECT_TRUE(opened) << "the gateway was asked for the book";
    EXPECT_EQ(rig.m_env.m_host.m_sink.Of(WM_SLOT_ACTIVATETABLE).size(), 1u);

    // With the book's own-order marking on, the order is merged into it.
    book->Extended = 1;
    ASSERT_TRUE(rig.Rounds(1));
    const CLOrder* row = OrderRow(s, number);
    ASSERT_NE(row, nullptr);
    if (row->BALANCE > 0 && row->STATUS == QLatin1String("O")) {
        int64_t own = 0;
        for (const CItem* item : *book) {
            const auto* q = static_cast<const CLQuotation*>(item);
            if (q->PRICE == row->PRICE && q->BUYSELL == QLatin1String("B"))
                own += q->OwnBalance;
        }
        EXPECT_EQ(own, row->BALANCE);
    }
    page->m_nCurrentGraph = 0;
    EXPECT_TRUE(page->EvaluateOrderbook());
    EXPECT_EQ(book->m_bOwnOrdersMerged, 1);
    EXPECT_GT(page->m_Orderbook.m_dMidPrice, 0.0);
    EXPECT_GT(first->m_nMaxBookQuantity, 0);

    const QImage image = DrawPage(*page);
    const QString path = ChartScreenshotPath(QStringLiteral("live_page"));
    ASSERT_TRUE(image.save(path)) << path.toStdString();
}

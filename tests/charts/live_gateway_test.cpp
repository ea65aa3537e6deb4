// Live data through the real classes: a slot logged in to the local gateway
// whose market trades on with every refresh, and a chart page with graphs
// of two of its securities. The chart asks the main window for the slot's
// ALL_TRADES and ORDERS tables, which the session's message handler opens,
// and the slot for the order book. The page fills from ALL_TRADES and
// TRADES; an order entered through the gateway becomes a mark whose balance
// follows its fills and is merged into the book. The page's bars and marks
// are drawn into a picture under the screenshot folder's charts/ area.
#include "support/ChartTest.h"
#include "support/LiveDataTest.h"
#include "support/PlotPicture.h"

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

#include <cmath>
#include <iterator>
#include <map>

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

// Colours of the own marks: buys blue, sells red.
constexpr COLORREF kOwnBuy = RGB(0, 90, 200);
constexpr COLORREF kOwnSell = RGB(200, 0, 0);

// One graph of the page as candles, its own orders as price lines and its
// own trades, summed by order, as time lines with the side and size.
void PlotGraph(CPlot& plot, const CGraph& graph)
{
    PlotCandles(plot, graph.m_bars, graph.m_nDecimals,
                QStringLiteral("%1  %2, 1 min").arg(graph.m_strKey.mid(4).trimmed(), graph.GetText()));
    plot.m_series[0].m_bLastValueLabel = true;
    CPlotPane& pane = plot.m_panes[0];
    int marker = 0;
    for (const COrder& order : graph.m_orders) {
        if (marker >= int(std::size(pane.m_markers)))
            break;
        CPlotMarker& m = pane.m_markers[marker++];
        m.m_bInUse = true;
        m.m_bUserMarker = true;
        m.m_crColor = order.m_bSell ? kOwnSell : kOwnBuy;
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
    // Fills of one order come a few at a time: one line per order, at its
    // last fill, with what it bought or sold.
    std::map<int64_t, CTrade> fills;
    for (const CTrade& trade : graph.m_trades) {
        auto [it, fresh] = fills.try_emplace(trade.m_nRef2, trade);
        if (!fresh) {
            it->second.m_nQuantity += trade.m_nQuantity;
            it->second.m_nTime = std::max(it->second.m_nTime, trade.m_nTime);
        }
    }
    int timeMarker = 0;
    for (const auto& [order, fill] : fills) {
        if (timeMarker >= int(std::size(plot.m_timeMarkers)))
            break;
        CPlotTimeMarker& t = plot.m_timeMarkers[timeMarker++];
        t.m_bInUse = true;
        t.m_bVisible = true;
        t.m_crColor = fill.m_bSell ? kOwnSell : kOwnBuy;
        t.m_nTime = int32_t(fill.m_nTime);
        t.m_bShowCaption = true;
        t.m_strCaption = QStringLiteral("%1 %2").arg(fill.m_bSell ? QStringLiteral("Sold") : QStringLiteral("Bought")).arg(fill.m_nQuantity);
    }
}

// The page's first two graphs, one plot above the other, on a common time
// range with room on the right for the last values.
QImage DrawPage(const CChartPage& page, std::vector<Edges>& candleAreas)
{
    int32_t first = INT32_MAX, last = 0;
    for (size_t g = 0; g < page.m_graphs.size() && g < 2; ++g)
        for (const CBar& b : page.m_graphs[g]->m_bars) {
            first = std::min(first, int32_t(b.m_nStart));
            last = std::max(last, int32_t(b.m_nStart));
        }
    QImage image(QSize(1400, 840), QImage::Format_RGB32);
    image.fill(Qt::white);
    const int height = image.height() / 2;
    for (size_t g = 0; g < page.m_graphs.size() && g < 2; ++g) {
        CPlot plot;
        PlotGraph(plot, *page.m_graphs[g]);
        plot.SetTimeRange(first - 120, last + 600, false);
        DrawPlot(plot, image, Edges(0, int(g) * height, image.width(), (int(g) + 1) * height));
        candleAreas.push_back(plot.m_panes[0].m_rcPlot);
    }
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
    // The own trades are the trading windows' table; the chart asks for
    // what else it reads itself.
    ASSERT_TRUE(s.ActivateHandle(TableCode::TRADES, QString(), kNoTableLimit, 1));
    ASSERT_TRUE(rig.Rounds(1));
    CLSecurity* brvk = s.FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false);
    CLSecurity* krln = s.FindSecurity(QStringLiteral("TQBR"), QStringLiteral("KRLN"), false);
    ASSERT_TRUE(brvk && krln);

    // A page of two graphs that shows the order book with the own orders.
    CChart chart;
    CChartPage* page = chart.AddNewPage();
    page->m_bShowOrders = 1;
    page->m_bShowTrades = 1;
    page->m_Orderbook.SetVisible(true);
    page->m_Orderbook.m_bOwnOrders = 1;
    CGraph* first = AddLiveGraph(*page, 0, brvk->GetKey());
    CGraph* second = AddLiveGraph(*page, 0, krln->GetKey());

    // The chart asks the main window for the slot's ALL_TRADES and ORDERS,
    // which the session opens, and the slot for the book.
    CMessageSink& main = rig.m_env.m_host.m_sink;
    ASSERT_TRUE(main.Of(WM_SLOT_ACTIVATETABLE).empty());
    rig.ClearRequests();
    RefreshLiveData(chart);
    chart.PostOrderbookRefresh(0);
    chart.RequestOrderbooks(0);
    CTableBase* book = nullptr;
    ASSERT_TRUE(rig.m_env.DriveUntil([&] {
        book = s.FindOrderbookTable(brvk->GetKey());
        return book && book->GetCount() > 0 && !s.m_ALL_TRADES.m_bFirstBlock && !s.m_ORDERS.m_bFirstBlock
            && rig.m_env.Quiet();
    }));
    std::vector<int64_t> asked;
    for (const PostedMessage& m : main.Of(WM_SLOT_ACTIVATETABLE))
        asked.push_back(m.value);
    EXPECT_EQ(asked, (std::vector<int64_t>{TableCode::ALL_TRADES, TableCode::ORDERS}));
    bool opened = false;
    for (const gateway::Request& r : rig.RequestsOf(Wire::kOpenTable3))
        opened = opened || (r.name == QLatin1String("ORDERBOOK") && r.params.startsWith(QLatin1String("TQBRBRVK")));
    EXPECT_TRUE(opened) << "the gateway was asked for the book";

    ASSERT_TRUE(rig.Rounds(1));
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
         {QStringLiteral("QUANTITY"), QString::number(quantity)},
         // The user's reference, as the order dialogs fill it: the books
         // count an order as one's own by it.
         {QStringLiteral("BROKERREF"), s.BrokerRef()}});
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

    EXPECT_EQ(main.Of(WM_SLOT_ACTIVATETABLE).size(), 2u) << "ALL_TRADES is asked for until it comes";

    // With the book's own-order marking on, the chart's first look at the
    // book merges the order into its level.
    book->Extended = 1;
    page->m_nCurrentGraph = 0;
    EXPECT_TRUE(page->EvaluateOrderbook());
    EXPECT_EQ(book->m_bOwnOrdersMerged, 1);
    const CLOrder* row = OrderRow(s, number);
    ASSERT_NE(row, nullptr);
    ASSERT_GT(row->BALANCE, 0) << "the order still rests in the book";
    int64_t own = 0;
    for (const CItem* item : *book) {
        const auto* q = static_cast<const CLQuotation*>(item);
        if (q->PRICE == row->PRICE && q->BUYSELL == QLatin1String("B"))
            own += q->OwnBalance;
    }
    EXPECT_EQ(own, row->BALANCE);
    EXPECT_GE(first->m_nMaxBookQuantity, own);
    EXPECT_GT(page->m_Orderbook.m_dMidPrice, 0.0);
    EXPECT_GT(first->m_nMaxBookQuantity, 0);

    std::vector<Edges> areas;
    const QImage image = DrawPage(*page, areas);
    const QString path = ChartScreenshotPath(QStringLiteral("live_page"));
    ASSERT_TRUE(image.save(path)) << path.toStdString();
    ASSERT_EQ(areas.size(), 2u);
    for (const Edges& area : areas)
        EXPECT_GT(CountColour(image, area, kCandleUp) + CountColour(image, area, kCandleDown), 100) << "candles";
    EXPECT_GT(CountColour(image, areas[0], kOwnBuy), 100) << "the order's line and the fills";
}

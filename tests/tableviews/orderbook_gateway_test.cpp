// Order-book windows against the local gateway: opened from a SECURITIES row,
// placed at the origin, switched to extended data (the gateway sees the book
// opened again), their rows opening the order dialog only on a double click;
// windows of tables no window shows, and books of unknown securities, never
// appear; the last window of a table closes the table at the gateway.
#include "support/TableFixture.h"

#include "session/RequestSocket.h"
#include "tablemodel/TableBase.h"
#include "tables/rows/Security.h"
#include "tests/support/Screenshot.h"
#include "controls/FlatHeaderCtrl.h"
#include "controls/ListCtrlEx.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/Orderbooks.h"
#include "tableviews/TableListModel.h"

#include <QMdiArea>
#include <QStyle>
#include <QTableView>
#include <QTest>

namespace {

using OrderbookWindows = CTableFixture;

TEST_F(OrderbookWindows, EnterOpensTheBookAtTheOriginWithItsBarHidden)
{
    ASSERT_TRUE(StartReady());
    CChildFrame* book = OpenBookByEnter(QStringLiteral("BRVK"));
    ASSERT_NE(book, nullptr);
    CMteView* view = book->View();
    ASSERT_NE(view, nullptr);
    const QFontMetrics metrics(book->font());
    EXPECT_EQ(book->geometry(),
              QRect(0, 0, 21 * metrics.horizontalAdvance(QLatin1Char('0')), 26 * metrics.height()));
    EXPECT_FALSE(book->BarShown());
    EXPECT_EQ(view->Options().MaxSize, 20);
    ASSERT_TRUE(PumpUntil([&] { return view->List()->model()->rowCount() > 0; }, 15000));
    // A book's title names the security and counts nothing.
    ASSERT_TRUE(PumpUntil([&] { return !view->Title().contains(QStringLiteral("Loading")); }));
    EXPECT_EQ(view->Title(), QStringLiteral("Demo: ") + book->SecurityDisplayName());
    // Enter on the same security raises the window it has.
    EXPECT_EQ(OpenBookByEnter(QStringLiteral("BRVK")), book);
    EXPECT_EQ(FindTableFrames(m_nSlot, QStringLiteral("ORDERBOOK")).size(), 1);
    book->resize(360, 420);
    PumpEvents(100);
    SaveScreenshot(book, QStringLiteral("tableviews_orderbook_window"));
    // Columns are made as wide as their texts: no price is cut short.
    QTableView* list = view->List();
    // The view keeps a margin on either side of a cell's text, and a grid line;
    // advances are rounded, so a text fits only with room to spare.
    const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1)
                        + (list->showGrid() ? 1 : 0);
    const QFontMetrics cells(list->font());
    for (int r = 0; r < list->model()->rowCount(); ++r)
        for (int c = 0; c < list->model()->columnCount(); ++c) {
            const QString text = list->model()->index(r, c).data().toString();
            EXPECT_LT(cells.horizontalAdvance(text) + margins, list->columnWidth(c)) << text.toStdString();
        }

    // X switches Extended Data and asks the gateway for the book again; Ctrl+X does not.
    const int closesBefore = CloseRequests();
    QTest::keyClick(view->List(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_FALSE(view->Replica()->Extended);
    QTest::keyClick(view->List(), Qt::Key_X);
    EXPECT_TRUE(view->Replica()->Extended);
    EXPECT_TRUE(PumpUntil([&] { return CloseRequests() > closesBefore; }, 15000)) << "the book was not reopened";
    EXPECT_TRUE(PumpUntil([&] { return view->List()->model()->rowCount() > 0; }, 15000));
}

TEST_F(OrderbookWindows, OnlyADoubleClickOpensTheOrderDialog)
{
    int addOrders = 0;
    RegisterCommandHook(36000, [&addOrders](QWidget*, int) { ++addOrders; });
    ASSERT_TRUE(StartReady());
    CChildFrame* book = OpenBookByEnter(QStringLiteral("KRLN"));
    ASSERT_NE(book, nullptr);
    CMteView* view = book->View();
    ASSERT_TRUE(PumpUntil([&] { return view->List()->model()->rowCount() > 2; }, 15000));
    view->Model()->SelectItem(1);
    QTest::keyClick(view->List(), Qt::Key_Return);
    EXPECT_EQ(addOrders, 0);
    const QRect cell = view->List()->visualRect(view->List()->model()->index(1, 1));
    QTest::mouseDClick(view->List()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(addOrders, 1);
    RegisterCommandHook(36000, {});
}

TEST_F(OrderbookWindows, UnboundTablesAndUnknownSecuritiesOpenNothing)
{
    ASSERT_TRUE(StartReady());
    const int before = ChildFrames().size();
    App().SetCurrentSlot(m_nSlot);
    App().OpenTableWindow(QStringLiteral("NEGDEALS"), 0, 0, 0, 1);
    PumpEvents(20);
    EXPECT_EQ(TableFrame(QStringLiteral("NEGDEALS")), nullptr);

    CLSecurity unknown;
    unknown.SECBOARD = QStringLiteral("TQBR");
    unknown.SECCODE = QStringLiteral("NOSUCH");
    EXPECT_FALSE(OpenOrderbookWindow(m_nSlot, unknown, 20, false, QPoint(), 0));
    EXPECT_EQ(ChildFrames().size(), before);
}

TEST_F(OrderbookWindows, ClosingTheLastWindowOfATableClosesItAtTheGateway)
{
    ASSERT_TRUE(StartReady());
    CChildFrame* orders = OpenTable(QStringLiteral("ORDERS"));
    ASSERT_NE(orders, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Slot0().IsTableOpened(int32_t(Slot0().m_ORDERS.m_nListId)); }, 15000));
    ASSERT_TRUE(PumpUntil([&] { return orders->View()->Title().endsWith(u')'); }));
    SaveScreenshot(orders, QStringLiteral("tableviews_orders_window"));
    // Columns that show a picture in place of a caption (the order state, buy
    // or sell) get one from the header's strip, so their headers are not blank.
    auto* list = qobject_cast<CListCtrlEx*>(orders->View()->List());
    ASSERT_NE(list, nullptr);
    CFlatHeaderCtrl* header = list->GetFlatHeader();
    int pictured = 0;
    for (int c = 0; c < header->count(); ++c) {
        FlatHeaderItem item = header->GetItem(c);
        if (!(item.format & HeaderFmtImage) || (item.format & HeaderFmtString))
            continue;
        ++pictured;
        const int withImage = header->GetItemWidth(item, false);
        item.image = -1;
        EXPECT_GT(withImage, header->GetItemWidth(item, false)) << "column " << c << " draws no picture";
    }
    EXPECT_GE(pictured, 2);

    // A second window of the table (as a restore may make) keeps it open when one closes.
    App().SetCurrentSlot(m_nSlot);
    App().OpenTableWindow(QStringLiteral("ORDERS"), 0, 0, 0, 1);
    ASSERT_EQ(FindTableFrames(m_nSlot, QStringLiteral("ORDERS")).size(), 2);
    const int closesBefore = CloseRequests();
    FindTableFrames(m_nSlot, QStringLiteral("ORDERS")).last()->close();
    PumpEvents(300);
    ASSERT_NE(Slot0().FindTableHandle(4, QString()), nullptr);
    EXPECT_EQ(Slot0().FindTableHandle(4, QString())->active, 1);
    EXPECT_EQ(CloseRequests(), closesBefore);

    FindTableFrames(m_nSlot, QStringLiteral("ORDERS")).first()->close();
    EXPECT_TRUE(PumpUntil([&] { return CloseRequests() > closesBefore; }, 15000));
    EXPECT_TRUE(PumpUntil([&] { return Slot0().FindTableHandle(4, QString())->active == 0; }, 5000));
}

} // namespace

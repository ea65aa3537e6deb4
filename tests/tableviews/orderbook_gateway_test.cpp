// Order-book windows against the local gateway: opened from a SECURITIES row,
// placed at the origin, switched to extended data (the gateway sees the book
// opened again), their rows opening the order dialog only on a double click;
// windows of tables no window shows, and books of unknown securities, never
// appear; the last window of a table closes the table at the gateway; a
// book opened from a SECURITIES window follows the gateway's book.
#include "support/TableFixture.h"

#include "session/RequestSocket.h"
#include "tablemodel/TableBase.h"
#include "tables/rows/Quote.h"
#include "tables/rows/Security.h"
#include "tests/support/RealInput.h"
#include "tests/support/Screenshot.h"
#include "controls/FlatHeaderCtrl.h"
#include "controls/ListCtrlEx.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/Orderbooks.h"
#include "tableviews/TableListModel.h"

#include <QAction>
#include <QHeaderView>
#include <QMdiArea>
#include <QPointer>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QtEndian>

#include <set>
#include <tuple>

namespace {

using OrderbookWindows = CTableFixture;

TEST_F(OrderbookWindows, EnterOpensTheBookAtTheOriginWithItsBarHidden)
{
    ASSERT_TRUE(StartReady());
    CChildFrame* book = OpenBookByEnter(QStringLiteral("BRVK"));
    ASSERT_NE(book, nullptr);
    CMteView* view = book->View();
    ASSERT_NE(view, nullptr);
    // At the origin, as wide as its three columns and tall enough for ten
    // quotes on either side.
    EXPECT_EQ(book->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(view->Model()->HeaderColumnCount(), 3);
    EXPECT_LE(view->List()->horizontalHeader()->length(), view->List()->viewport()->width());
    EXPECT_GE(view->List()->viewport()->height(), 20 * view->List()->verticalHeader()->defaultSectionSize());
    EXPECT_FALSE(book->BarShown());
    EXPECT_EQ(view->Options().MaxSize, 20);
    ASSERT_TRUE(PumpUntil([&] { return view->List()->model()->rowCount() > 0; }));
    // A book's title names the security and counts nothing.
    ASSERT_TRUE(PumpUntil([&] { return !view->Title().contains(QStringLiteral("Loading")); }));
    EXPECT_EQ(view->Title(), QStringLiteral("Demo: ") + book->SecurityDisplayName());
    // Enter on the same security raises the window it has.
    EXPECT_EQ(OpenBookByEnter(QStringLiteral("BRVK")), book);
    EXPECT_EQ(FindTableFrames(m_nSlot, QStringLiteral("ORDERBOOK")).size(), 1);
    book->resize(360, 420);
    PumpEvents();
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
    EXPECT_TRUE(PumpUntil([&] { return CloseRequests() > closesBefore; })) << "the book was not reopened";
    EXPECT_TRUE(PumpUntil([&] { return view->List()->model()->rowCount() > 0; }));
}

TEST_F(OrderbookWindows, OnlyADoubleClickOpensTheOrderDialog)
{
    int addOrders = 0;
    RegisterCommandHook(36000, [&addOrders](QWidget*, int) { ++addOrders; });
    ASSERT_TRUE(StartReady());
    CChildFrame* book = OpenBookByEnter(QStringLiteral("KRLN"));
    ASSERT_NE(book, nullptr);
    CMteView* view = book->View();
    ASSERT_TRUE(PumpUntil([&] { return view->List()->model()->rowCount() > 2; }));
    view->Model()->SelectItem(1);
    QTest::keyClick(view->List(), Qt::Key_Return);
    EXPECT_EQ(addOrders, 0);
    const QRect cell = view->List()->visualRect(view->List()->model()->index(1, 1));
    QTest::mouseDClick(view->List()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(addOrders, 1);
    RegisterCommandHook(36000, {});
}

// The order box a double click opens runs a loop of its own, in which the
// window may be ended (a new session closes the slot's windows): it is
// gone once the click's handler has returned, and nothing touched it after.
TEST_F(OrderbookWindows, AWindowGoneUnderTheOrderDialogOfItsDoubleClickIsLeftAlone)
{
    ASSERT_TRUE(StartReady());
    CChildFrame* book = OpenBookByEnter(QStringLiteral("KRLN"));
    ASSERT_NE(book, nullptr);
    CMteView* view = book->View();
    ASSERT_TRUE(PumpUntil([&] { return view->List()->model()->rowCount() > 2; }));
    QPointer<CChildFrame> frame(book);
    int addOrders = 0;
    RegisterCommandHook(36000, [&](QWidget*, int) {
        ++addOrders;
        frame->EndWindow();
    });
    const QRect cell = view->List()->visualRect(view->List()->model()->index(1, 1));
    QString why;
    EXPECT_TRUE(realinput::DoubleClick(view->List()->viewport(), cell.center(), &why)) << why.toStdString();
    RegisterCommandHook(36000, {});
    EXPECT_EQ(addOrders, 1);
    EXPECT_TRUE(PumpUntil([&] { return frame.isNull(); }));
}

TEST_F(OrderbookWindows, UnboundTablesAndUnknownSecuritiesOpenNothing)
{
    ASSERT_TRUE(StartReady());
    const int before = ChildFrames().size();
    App().SetCurrentSlot(m_nSlot);
    App().OpenTableWindow(QStringLiteral("NEGDEALS"), 0, 0, 0, 1);
    PumpEvents();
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
    ASSERT_TRUE(PumpUntil([&] { return Slot0().IsTableOpened(int32_t(Slot0().m_ORDERS.m_nListId)); }));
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
    // A close would go out in the worker's next pass.
    ASSERT_TRUE(AwaitPollingPass());
    ASSERT_NE(Slot0().FindTableHandle(4, QString()), nullptr);
    EXPECT_EQ(Slot0().FindTableHandle(4, QString())->active, 1);
    EXPECT_EQ(CloseRequests(), closesBefore);

    FindTableFrames(m_nSlot, QStringLiteral("ORDERS")).first()->close();
    EXPECT_TRUE(PumpUntil([&] { return CloseRequests() > closesBefore; }));
    EXPECT_TRUE(PumpUntil([&] { return Slot0().FindTableHandle(4, QString())->active == 0; }));
}

// The gateway's market stands still but for the steps the test makes.
class LiveOrderbook : public OrderbookWindows {
protected:
    using Level = std::tuple<QString, int32_t, int64_t>;   // side, price, quantity

    void SetUp() override
    {
        gateway::Scenario still = gateway::Scenario::Demo();
        still.speed = 0;
        m_gate.ChangeScenario(std::move(still));
        OrderbookWindows::SetUp();
    }
    // The book as the gateway sends it now: rows of side, price, quantity.
    std::set<Level> GatewayBook(const QString& params)
    {
        QByteArray block;
        uint64_t version = 0;
        QString error;
        std::set<Level> levels;
        if (!m_gate.Market().OpenTable(QStringLiteral("ORDERBOOK"), params, 1, 0, block, version, error)
            || block.size() < 8)
            return levels;
        const uint32_t rows = qFromLittleEndian<uint32_t>(block.constData() + 4) & 0x3FFFFFFFu;
        qsizetype at = 8;
        for (uint32_t r = 0; r < rows && at + 5 <= block.size(); ++r) {
            const auto length = qsizetype(qFromLittleEndian<uint32_t>(block.constData() + at + 1));
            const char* record = block.constData() + at + 5;
            if (length == 13)   // an empty book sends one row without values
                levels.emplace(QString(QLatin1Char(record[0])), qFromLittleEndian<int32_t>(record + 1),
                               qFromLittleEndian<int64_t>(record + 5));
            at += 5 + length;
        }
        return levels;
    }
    // The book as the window's replica holds it.
    static std::set<Level> ShownBook(const CMteView& view)
    {
        std::set<Level> levels;
        for (CItem* item : *view.Replica())
            if (auto* q = dynamic_cast<CLQuotation*>(item); q && q->IsVisible() && q->QUANTITY >= 0)
                levels.emplace(q->BUYSELL.trimmed(), q->PRICE, q->QUANTITY);
        return levels;
    }
    // Clicks the SECURITIES row of a code, then double-clicks it.
    CChildFrame* OpenBookByDoubleClick(const QString& code)
    {
        const int row = SecurityRow(code);
        if (row < 0)
            return nullptr;
        CMteView* view = TableFrame(QStringLiteral("SECURITIES"))->View();
        // A cell away from the check boxes.
        const QModelIndex index = view->Model()->index(row, view->Model()->columnCount() / 2);
        view->List()->scrollTo(index);
        const QRect cell = view->List()->visualRect(index);
        QTest::mouseClick(view->List()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(view->List()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        PumpUntil([&] { return BookWindow(code) != nullptr; });
        return BookWindow(code);
    }
};

TEST_F(LiveOrderbook, ABookOpenedFromTheSecuritiesFollowsTheGateway)
{
    ASSERT_TRUE(StartReady());
    CChildFrame* book = OpenBookByDoubleClick(QStringLiteral("KRLN"));
    ASSERT_NE(book, nullptr);
    CMteView* view = book->View();
    const QString params = book->SecurityKey();
    const std::set<Level> first = GatewayBook(params);
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(PumpUntil([&] { return ShownBook(*view) == first; })) << "the book's first levels never came";
    // Wide enough for all three columns.
    book->resize(300, 420);
    PumpEvents();
    SaveScreenshot(book, QStringLiteral("tableviews_orderbook_live_1"));

    // The market moves on until the book is another one.
    std::set<Level> moved = first;
    for (int step = 0; step < 500 && moved == first; ++step) {
        m_gate.Market().Step();
        moved = GatewayBook(params);
    }
    ASSERT_NE(moved, first) << "the market's book did not change";
    // A while longer, so that the two pictures differ at a glance.
    m_gate.Market().Step(30);
    moved = GatewayBook(params);
    EXPECT_TRUE(PumpUntil([&] { return ShownBook(*view) == moved; })) << "the window keeps the old book";
    PumpEvents();
    SaveScreenshot(book, QStringLiteral("tableviews_orderbook_live_2"));
}

// Ctrl+2 is greyed until a book of the slot has its levels; then, pressed
// in any table window, it hides and shows the slot's books. It opens no
// book: a security's book opens from its row (Enter, double click, "Open
// Orderbook").
TEST_F(LiveOrderbook, CtrlTwoHidesAndShowsTheSlotsBooksOnceOneHasItsLevels)
{
    constexpr int kOrderbookCommand = 33906;
    ASSERT_TRUE(StartReady());
    QAction* command = Frame().CommandAction(kOrderbookCommand);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_2));
    CMteView* securities = TableFrame(QStringLiteral("SECURITIES"))->View();
    securities->Model()->SelectItem(0);
    Frame().UpdateCommandUI();
    EXPECT_FALSE(command->isEnabled()) << "no book yet";
    const int windows = int(Frame().MdiArea()->subWindowList().size());
    QTest::keySequence(securities->List(), QKeySequence(Qt::CTRL | Qt::Key_2));
    PumpEvents();
    EXPECT_EQ(int(Frame().MdiArea()->subWindowList().size()), windows) << "the command opens no book";

    CChildFrame* book = OpenBookByDoubleClick(QStringLiteral("BRVK"));
    ASSERT_NE(book, nullptr);
    // The main window's commands follow on its update timer.
    ASSERT_TRUE(PumpUntil([&] { return command->isEnabled(); }));
    EXPECT_TRUE(command->isChecked());
    QTest::keySequence(book->View()->List(), QKeySequence(Qt::CTRL | Qt::Key_2));
    EXPECT_TRUE(PumpUntil([&] { return !book->isVisible(); }));
    EXPECT_TRUE(PumpUntil([&] { return !command->isChecked(); }));
    QTest::keySequence(securities->List(), QKeySequence(Qt::CTRL | Qt::Key_2));
    EXPECT_TRUE(PumpUntil([&] { return book->isVisible(); }));
    EXPECT_EQ(Frame().MdiArea()->activeSubWindow(), book);
    EXPECT_EQ(int(Frame().MdiArea()->subWindowList().size()), windows + 1);
}

} // namespace

// Trading from table windows against the local gateway: the context menus
// of each table with their defaults, the order window opened on an order
// book's quote, an order entered from the ORDERS window and withdrawn from
// it, stop orders removed and activated with their reports, the volatility
// of a mixed selection, and the chart command reaching its host.
#include "support/TableFixture.h"

#include "app/MainFrame.h"
#include "app/Options.h"
#include "app/ShellRegistry.h"
#include "app/VormlinkApp.h"
#include "controls/NumEdit.h"
#include "core/ScaledDecimal.h"
#include "core/Separators.h"
#include "core/iface/MicexCodes.h"
#include "core/iface/MicexIface.h"
#include "orders/CalcWindow.h"
#include "orders/OrderWindow.h"
#include "orders/VolatilityDlg.h"
#include "session/RequestSocket.h"
#include "tablemodel/TableBase.h"
#include "tables/rows/Holding.h"
#include "tables/rows/Order.h"
#include "tables/rows/Quote.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"
#include "tests/support/Screenshot.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/OrderCommands.h"
#include "tableviews/TableListModel.h"
#include "tableviews/ViewCommands.h"
#include "tableviews/ViewContextMenu.h"
#include "tests/support/ModalDialog.h"

#include <QComboBox>
#include <QMdiArea>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QFontMetrics>
#include <QTest>
#include <QTimer>

#include <map>
#include <set>

namespace {

// Runs trading commands from table windows of a slot connected to the local gateway and follows
// each to its end: the dialog that opens, the transaction in the gateway's journal, the box that
// reports it and the row that changes. OrderCommands puts recorders in place of message boxes and
// lets a test supply the code that works an order dialog, so nothing waits for a user. Rows are
// found again by order number after each change, once PumpUntil has let the update arrive.
// Controls are looked up by the object name "ctl" and their number, null when absent.
// FakeChartHost takes the place of the chart and property windows.
template <class W>
W* Ctl(QWidget* window, int id)
{
    return window->findChild<W*>(QStringLiteral("ctl%1").arg(id));
}

// Replaces the selection with whole rows. The rows must exist in the list's model at the time of
// the call, so tests wait for them first.
void SelectRows(CMteView* view, const std::set<int>& rows)
{
    QItemSelectionModel* selection = view->List()->selectionModel();
    selection->clearSelection();
    for (int row : rows)
        selection->select(view->List()->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The current row moves to the lowest selected one, the set being ordered, and NoUpdate keeps
    // that from changing the selection just made. An empty set leaves the current row where it
    // was.
    if (!rows.empty())
        selection->setCurrentIndex(view->List()->model()->index(*rows.begin(), 0), QItemSelectionModel::NoUpdate);
}

// Both flags start false, so a command that the view does not set reads as greyed.
bool Enabled(CMteView* view, int id)
{
    bool enabled = false, checked = false;
    ViewCommandState(*view, id, enabled, checked);
    return enabled;
}

// Separators are left out, so a position in the result counts only the items that can be chosen.
QStringList MenuTexts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* a : menu.actions())
        if (!a->isSeparator())
            texts << a->text();
    return texts;
}

// One message box as a command asked for it; the icon is kept as a plain number to compare with
// QMessageBox's values.
struct Box {
    QString caption;
    QString text;
    int icon;
};

// Records boxes instead of showing them and holds what the order tests share: the current
// security, stop orders, and rows and states by order number.
class OrderCommands : public CTableFixture {
protected:
    void SetUp() override
    {
        CTableFixture::SetUp();
        // The handler is shared by the program, so the one it replaces is kept for TearDown.
        m_previousBoxes = SetCommandBoxHandler([this](QWidget*, const QString& caption, const QString& text, int icon,
                                                      int buttons) {
            m_commandBoxes.push_back({caption, text, icon});
            // A box that offers Yes is a question and gets the test's answer; any other is only
            // acknowledged with Ok.
            return (buttons & QMessageBox::Yes) ? m_answer : int(QMessageBox::Ok);
        });
        m_previousOrderBoxes = SetOrderBoxHandler([this](QWidget*, const QString& caption, const QString& text,
                                                         OrderBoxIcon) { m_orderBoxes << caption + u'|' + text; });
    }
    // The handlers hold this fixture, so they are taken out before the base class tears down. The
    // dialog runner goes too, as it refers to locals of a test that has ended.
    void TearDown() override
    {
        SetOrderDialogRunner({});
        SetCommandBoxHandler(m_previousBoxes);
        SetOrderBoxHandler(m_previousOrderBoxes);
        CTableFixture::TearDown();
    }

    CLSecurity* Security(const QString& board, const QString& code)
    {
        return Slot0().FindSecurity(board, code, false);
    }

    // Prices are whole numbers in units of the last decimal: 12345 with two decimals stands for
    // 123.45. The same value therefore reads differently for a security with other DECIMALS.
    QString PriceText(const CLSecurity& s, int64_t value) { return FormatScaled(value, s.DECIMALS, false, false); }

    // The ORDERS window, with BRVK the slot's current security (the order
    // window opens on it); null when no window opened.
    CChildFrame* OrdersOnBrvk()
    {
        // The slot's current security is set after the window has opened and even when it has not,
        // so the caller must check the result.
        CChildFrame* frame = OpenTable(QStringLiteral("ORDERS"));
        Slot0().m_strCurrentBoardID = QStringLiteral("TQBR");
        Slot0().m_strCurrentSecCode = QStringLiteral("BRVK");
        return frame;
    }

    // A stop order far from the market, entered through the slot; its number.
    int64_t PlaceStopOrder()
    {
        // Returns -1 when the security is unknown; otherwise the transaction's result, which is
        // the new order's number when positive. Callers therefore test for more than 0.
        CRequestSocket& s = Slot0();
        const CLSecurity* security = Security(QStringLiteral("TQBR"), QStringLiteral("BRVK"));
        if (!security)
            return -1;
        // Three times the last price, multiplied as a 64-bit number. With the alert at that price
        // a buy stop stays waiting for as long as a test needs it.
        const QString far = PriceText(*security, int64_t(security->LAST) * 3);
        QString reply, numbers;
        return s.ExecuteTransaction(QStringLiteral("STOPORDER"),
                                    TransactionParams(s.m_brokerIface, QStringLiteral("STOPORDER"),
                                           {{"ACCOUNT", "L01-00000F00"}, {"BUYSELL", "B"}, {"MKTLIMIT", "L"},
                                            {"SECBOARD", "TQBR"}, {"SECCODE", "BRVK"}, {"PRICE", far},
                                            {"QUANTITY", "1"}, {"ALERTPRICE", far}, {"BROKERREF", "demo"}}),
                                    reply, numbers);
    }

    // The row of the view whose ORDERNO is the number; -1 when none.
    static int RowOfOrder(CMteView* view, int64_t number)
    {
        // Rows that are not orders fail the cast and are passed over. Row numbers may shift as
        // orders arrive, so the result is meant for use at once.
        for (int i = 0; i < view->Model()->rowCount(); ++i)
            if (auto* o = dynamic_cast<CLOrder*>(view->Model()->RowAt(i)); o && o->ORDERNO == number)
                return i;
        return -1;
    }
    // Empty text when the order has no row. Waiting for a given state thus also waits for the row
    // to appear, while waiting for a state to be left also ends if the row is gone.
    static QString StatusOf(CMteView* view, int64_t number)
    {
        const int row = RowOfOrder(view, number);
        auto* o = row >= 0 ? dynamic_cast<CLOrder*>(view->Model()->RowAt(row)) : nullptr;
        return o ? o->STATUS.Text() : QString();
    }

    // The ORDERS window with BRVK the slot's current security, whose best
    // offer leaves room below it; null (and a failure) otherwise.
    CMteView* OrdersOnBrvk(const CLSecurity*& security)
    {
        CChildFrame* frame = OpenTable(QStringLiteral("ORDERS"));
        security = Security(QStringLiteral("TQBR"), QStringLiteral("BRVK"));
        // The tests price their orders 100 units below the best offer, so an offer of 100 or less
        // would leave no positive price. ADD_FAILURE is used because an ASSERT cannot stand in a
        // function that returns a value.
        if (!frame || !security || security->OFFER <= 100) {
            ADD_FAILURE() << "no ORDERS window or no BRVK with an offer";
            return nullptr;
        }
        Slot0().m_strCurrentBoardID = QStringLiteral("TQBR");
        Slot0().m_strCurrentSecCode = QStringLiteral("BRVK");
        return frame->View();
    }

    std::vector<Box> m_commandBoxes;
    QStringList m_orderBoxes;
    // What a question is answered with; a test may change it between two commands.
    int m_answer = QMessageBox::Yes;
    CommandBoxHandler m_previousBoxes;
    OrderBoxHandler m_previousOrderBoxes;
};

// Builds the menus without showing them and reads their texts, so no menu loop is involved.
// Covered are a securities row of each of two boards, the orders window with nothing selected, and
// an order book on a bid and on its header.
TEST_F(OrderCommands, MenusOfferEachTablesItemsAndTheirDefaults)
{
    ASSERT_TRUE(StartReady());
    CMteView* securities = TableFrame(QStringLiteral("SECURITIES"))->View();
    CTableListModel* model = securities->Model();
    int ccpRow = -1, shareRow = -1;
    // Finds the first row of each of the two boards in one pass; the checks against 0 keep later
    // rows from replacing it.
    for (int i = 0; i < model->rowCount(); ++i) {
        auto* s = dynamic_cast<CLSecurity*>(model->RowAt(i));
        if (s && s->SECBOARD == QLatin1String("EQRP") && ccpRow < 0)
            ccpRow = i;
        if (s && s->SECBOARD == QLatin1String("TQBR") && shareRow < 0)
            shareRow = i;
    }
    ASSERT_GE(ccpRow, 0);
    ASSERT_GE(shareRow, 0);
    SelectRows(securities, {ccpRow});
    EXPECT_FALSE(Enabled(securities, 36000)) << "a CCP order board takes only CCP repo orders";
    EXPECT_TRUE(Enabled(securities, 36023));
    SelectRows(securities, {shareRow});
    EXPECT_TRUE(Enabled(securities, 36000));
    EXPECT_FALSE(Enabled(securities, 36023));
    EXPECT_FALSE(Enabled(securities, 36022)) << "Move Orders stands greyed";
    {
        QMenu menu;
        // The last argument is the header column under the pointer; -1 means the click was not on
        // the header.
        BuildViewContextMenu(*securities, menu, -1);
        const QStringList texts = MenuTexts(menu);
        // The texts are compared whole, including the blanks at the end of the first one.
        for (const char* item : {"Open Orderbook    ", "Add Buy Order", "Add Sell Order", "Open Chart", "Security Properties..."})
            EXPECT_TRUE(texts.contains(QLatin1String(item))) << item;
        ASSERT_NE(menu.defaultAction(), nullptr);
        EXPECT_EQ(menu.defaultAction()->text(), QStringLiteral("Open Orderbook    "));
        EXPECT_FALSE(texts.contains(QStringLiteral("Volatility..."))) << "only on the options market";
    }

    CChildFrame* orders = OpenTable(QStringLiteral("ORDERS"));
    ASSERT_NE(orders, nullptr);
    {
        QMenu menu;
        BuildViewContextMenu(*orders->View(), menu, -1);
        const QStringList texts = MenuTexts(menu);
        // The first five items are compared as a list, so their order counts as well as their
        // presence.
        EXPECT_EQ(texts.mid(0, 5), QStringList({QStringLiteral("Add Buy Order"), QStringLiteral("Add Sell Order"),
                                               QStringLiteral("Change Order    "), QStringLiteral("Remove One Order"),
                                               QStringLiteral("Remove Orders...")}));
        ASSERT_NE(menu.defaultAction(), nullptr);
        EXPECT_EQ(menu.defaultAction()->text(), QStringLiteral("Change Order    "));
        EXPECT_FALSE(menu.defaultAction()->isEnabled()) << "no order selected";
    }

    CChildFrame* book = OpenBookByEnter(QStringLiteral("BRVK"));
    ASSERT_NE(book, nullptr);
    CMteView* view = book->View();
    ASSERT_TRUE(PumpUntil([&] { return view->Model()->rowCount() > 2; }));
    int bid = -1;
    // The cast drops rows that are not quotes, and the condition on bid ends the loop at the first
    // buy.
    for (int i = 0; i < view->Model()->rowCount() && bid < 0; ++i)
        if (auto* q = dynamic_cast<CLQuotation*>(view->Model()->RowAt(i)); q && q->BUYSELL == QLatin1String("B"))
            bid = i;
    ASSERT_GE(bid, 0);
    SelectRows(view, {bid});
    {
        QMenu menu;
        BuildViewContextMenu(*view, menu, -1);
        ASSERT_NE(menu.defaultAction(), nullptr);
        EXPECT_EQ(menu.defaultAction()->text(), QStringLiteral("Add Sell Order")) << "a bid is met by a sell";
    }
    {
        // A right click on the book's header: no sorting, but the hide item.
        QMenu menu;
        BuildViewContextMenu(*view, menu, 1);
        const QStringList texts = MenuTexts(menu);
        EXPECT_TRUE(texts.filter(QStringLiteral("Sort by")).isEmpty());
        EXPECT_EQ(texts.filter(QStringLiteral("Hide \"")).size(), 1);
    }
}

// Opens the order window twice on the same offer: Add Order takes the side that meets it, Add Sell
// Order its own. Both dialogs are rejected, so the journal must stay empty.
TEST_F(OrderCommands, AddOrderOnAnOfferOpensABuyAtItsPriceAndQuantity)
{
    ASSERT_TRUE(StartReady());
    CChildFrame* book = OpenBookByEnter(QStringLiteral("KRLN"));
    ASSERT_NE(book, nullptr);
    CMteView* view = book->View();
    ASSERT_TRUE(PumpUntil([&] { return view->Model()->rowCount() > 2; }));
    int offer = -1;
    // An offer without a quantity is passed over, since the amount in the dialog is compared with
    // it.
    for (int i = 0; i < view->Model()->rowCount() && offer < 0; ++i)
        if (auto* q = dynamic_cast<CLQuotation*>(view->Model()->RowAt(i)); q && q->BUYSELL == QLatin1String("S") && q->QUANTITY > 0)
            offer = i;
    ASSERT_GE(offer, 0);
    // A copy, because the book goes on changing while the dialogs are worked and the row may by
    // then hold another quote.
    const CLQuotation quote = *dynamic_cast<CLQuotation*>(view->Model()->RowAt(offer));
    SelectRows(view, {offer});

    QString title, amount, price;
    // Runs in place of the dialog's modal loop and must return its result. It stays set for both
    // commands, so title, amount and price hold the values of the latest dialog.
    SetOrderDialogRunner([&](QDialog& dialog) {
        dialog.show();
        title = dialog.windowTitle();
        amount = Ctl<CNumEdit>(&dialog, 1113)->text();
        price = Ctl<CNumEdit>(&dialog, 1115)->text();
        // Puts the side into the picture's name, or the second dialog would overwrite the picture
        // of the first.
        const QString side = title.contains(QStringLiteral("Buy")) ? QStringLiteral("buy") : QStringLiteral("sell");
        EXPECT_FALSE(SaveScreenshot(&dialog, QStringLiteral("order_commands_add_on_offer_") + side).isEmpty());
        dialog.reject();
        return dialog.result();
    });
    RunViewCommand(*view, 36000);
    EXPECT_EQ(title, QStringLiteral("Demo: Add Order (Buy)"));
    EXPECT_EQ(amount, QString::number(quote.QUANTITY));
    const CLSecurity* security = Security(QStringLiteral("TQBR"), QStringLiteral("KRLN"));
    ASSERT_NE(security, nullptr);
    EXPECT_EQ(price, FormatScaled(quote.PRICE, security->DECIMALS, true, true));

    RunViewCommand(*view, 36006);
    EXPECT_EQ(title, QStringLiteral("Demo: Add Order (Sell)")) << "Add Sell Order keeps its own side";
    EXPECT_TRUE(m_gate.Journal().isEmpty()) << "nothing was sent";
}

// The main menu's Add Order... opens its dialog whichever window is in
// front: one whose rows give no order (trades) leaves it to the slot's
// current security, as with no window at all, instead of doing nothing.
TEST_F(OrderCommands, AddOrderFromTheMainMenuOverATradesWindowOpensTheDialog)
{
    ASSERT_TRUE(StartReady());
    CChildFrame* trades = OpenTable(QStringLiteral("TRADES"));
    ASSERT_NE(trades, nullptr);
    Frame().MdiArea()->setActiveSubWindow(trades);
    trades->View()->List()->setFocus();
    // Lets the activation and the focus change take effect before the command looks for the window
    // in front.
    PumpEvents();
    bool enabled = true, checked = false;
    ViewCommandState(*trades->View(), 36000, enabled, checked);
    // The test depends on this: were the command enabled here, the dialog could come from the
    // window itself and show nothing about the main menu.
    ASSERT_FALSE(enabled) << "the trades window gives no order of its own";
    QString title;
    SetOrderDialogRunner([&](QDialog& dialog) {
        title = dialog.windowTitle();
        dialog.reject();
        return dialog.result();
    });
    // This is the handler the main menu uses, called directly; going through the view instead
    // would meet the greyed command.
    const CommandHook hook = FindCommandHook(36000);
    ASSERT_TRUE(hook);
    hook(&Frame(), 0);
    // Kept before the title is cleared, for comparison with the dialog opened when no table window
    // is active.
    const QString overTrades = title;
    EXPECT_FALSE(overTrades.isEmpty()) << "a dialog opened";

    // The same dialog as with no table window in front.
    title.clear();
    Frame().MdiArea()->setActiveSubWindow(nullptr);
    Frame().setFocus();
    PumpEvents();
    hook(&Frame(), 0);
    EXPECT_EQ(title, overTrades);
    EXPECT_TRUE(m_gate.Journal().isEmpty()) << "nothing was sent";
}

// Over a window that has its say but gives no order now (a holdings window
// with no row chosen), the main menu's Add Order... and Add Address Order...
// open their dialogs as with no window in front, instead of doing nothing.
TEST_F(OrderCommands, MainMenuOrdersOverAWindowThatGivesNoOrderNowOpenTheirDialogs)
{
    ASSERT_TRUE(StartReady());
    CChildFrame* holdings = OpenTable(QStringLiteral("FIRM_HOLDING_TOTAL"));
    ASSERT_NE(holdings, nullptr);
    Frame().MdiArea()->setActiveSubWindow(holdings);
    holdings->View()->List()->setFocus();
    PumpEvents();
    QString title;
    SetOrderDialogRunner([&](QDialog& dialog) {
        title = dialog.windowTitle();
        dialog.reject();
        return dialog.result();
    });
    // Counts the commands really tried. Those the window can carry out itself are skipped, and the
    // count at the end shows that the loop did not skip them all.
    int withoutOrder = 0;
    for (int id : {36000, 36003}) {
        SCOPED_TRACE(id);
        bool enabled = true, checked = false;
        ViewCommandState(*holdings->View(), id, enabled, checked);
        if (enabled)
            continue;   // this window gives an order: its own command runs
        ++withoutOrder;
        // Cleared for each command, so a title left by the previous one cannot pass for a new
        // dialog.
        title.clear();
        const CommandHook hook = FindCommandHook(id);
        ASSERT_TRUE(hook);
        hook(&Frame(), 0);
        EXPECT_FALSE(title.isEmpty()) << "a dialog opened";
    }
    EXPECT_GE(withoutOrder, 1) << "Add Address Order gives no order over holdings without a chosen row";
    EXPECT_TRUE(m_gate.Journal().isEmpty()) << "nothing was sent";
}

// A number cell read back: its digits as one scaled integer and the number
// of its decimals (-1 when the text is no number).
struct CellNumber {
    int64_t scaled = 0;
    // Doubles as the failure mark, so a comparison with a security's decimals fails for text that
    // is no number.
    int decimals = -1;
};

// Undoes the formatting of a cell. With a blank for thousands and a point for decimals, "1 234.50"
// becomes "1234.50"; two characters follow the point, so the result is 123450 with 2 decimals.
CellNumber ReadNumber(QString text)
{
    text.remove(ThousandsSeparator());
    text.remove(QChar(0xA0));
    text.remove(QLatin1Char(' '));
    CellNumber n;
    const QString point = DecimalSeparator();
    const qsizetype at = text.indexOf(point);
    // Counted while the separator is still in the text, as its removal on the next line loses the
    // position. Text without a separator has 0 decimals.
    const int decimals = at < 0 ? 0 : int(text.size() - at - point.size());
    text.remove(point);
    bool ok = false;
    n.scaled = text.toLongLong(&ok);
    // toLongLong fails on empty or other text; the decimals then become -1 whatever was counted.
    n.decimals = ok ? decimals : -1;
    return n;
}

// The text of a row's cell in the view's column of the field.
QString CellOf(CMteView* view, int row, int32_t fieldId)
{
    CTableListModel* model = view->Model();
    // Looks the column up by field id, so the result does not depend on which columns stand where.
    for (int c = 0; c < model->columnCount(); ++c)
        if (const BASEFIELD* f = model->FieldAt(c); f && f->FieldId() == fieldId)
            return model->index(row, c).data().toString();
    // This text is no number, so ReadNumber turns it into -1 decimals and the check fails with the
    // text in its message.
    return QStringLiteral("<no column>");
}

// The value fields the gateway sends in the security's price units are
// shown with the security's decimals, and are price x quantity x lot; the
// value of the day is shown in whole units.
TEST_F(OrderCommands, ValuesArePriceTimesQuantityTimesLotAtThePricePrecision)
{
    ASSERT_TRUE(StartReady());
    CChildFrame* orders = OpenTable(QStringLiteral("ORDERS"));
    CChildFrame* trades = OpenTable(QStringLiteral("TRADES"));
    CChildFrame* all = OpenTable(QStringLiteral("ALL_TRADES"));
    ASSERT_TRUE(orders && trades && all);
    CRequestSocket& s = Slot0();
    const CLSecurity* brvk = Security(QStringLiteral("TQBR"), QStringLiteral("BRVK"));
    ASSERT_NE(brvk, nullptr);
    ASSERT_GT(brvk->LOTSIZE, 1) << "a lot of one share would hide the lot";
    // Three lots bought across the best offer.
    QString reply, numbers;
    // Priced 500 units above the best offer, so it trades at once and gives both an order row and
    // a trade row to compare. The result is the order's number, which links the two.
    const int64_t number = s.ExecuteTransaction(
        QStringLiteral("ORDER"),
        TransactionParams(s.m_exchangeIface, QStringLiteral("ORDER"),
               {{"ACCOUNT", "L01-00000F00"}, {"BUYSELL", "B"}, {"MKTLIMIT", "L"}, {"IMMCANCEL", "W"},
                {"SECBOARD", "TQBR"}, {"SECCODE", "BRVK"}, {"PRICE", PriceText(*brvk, brvk->OFFER + 500)},
                {"QUANTITY", "3"}, {"BROKERREF", "demo"}}),
        reply, numbers);
    ASSERT_GT(number, 0) << reply.toStdString();
    // The first trade of our order, or -1 while none has arrived; other rows in the window belong
    // to other orders.
    auto tradeOf = [&] {
        for (int i = 0; i < trades->View()->Model()->rowCount(); ++i)
            if (auto* t = dynamic_cast<CLTrade*>(trades->View()->Model()->RowAt(i)); t && t->ORDERNO == number)
                return i;
        return -1;
    };
    // The order and its trade come as separate table updates, so both are waited for.
    ASSERT_TRUE(PumpUntil([&] { return RowOfOrder(orders->View(), number) >= 0 && tradeOf() >= 0; }));

    // Compares whole numbers, so no rounding enters: a price of 12345 with two decimals, 3 lots of
    // 10, gives 370350, which the cell must show as 3703.50 with its two decimals.
    auto expectValue = [&](CMteView* view, int row, const QString& board, const QString& code, int64_t price,
                           int64_t quantity) {
        const CLSecurity* security = Security(board, code);
        ASSERT_NE(security, nullptr);
        const QString text = CellOf(view, row, FieldCode::VALUE);
        const CellNumber shown = ReadNumber(text);
        EXPECT_EQ(shown.decimals, security->DECIMALS) << view->TableName().toStdString() << ' ' << text.toStdString();
        EXPECT_EQ(shown.scaled, price * quantity * security->LOTSIZE)
            << view->TableName().toStdString() << ' ' << text.toStdString();
    };
    // The cast to the common base lets one loop serve both the slot's own trades and those of the
    // whole market.
    for (CMteView* view : {trades->View(), all->View()})
        for (int i = 0; i < view->Model()->rowCount(); ++i)
            if (auto* t = dynamic_cast<CLBaseTrade*>(view->Model()->RowAt(i)))
                expectValue(view, i, t->SECBOARD, t->SECCODE, t->PRICE, t->QUANTITY);
    const int orderRow = RowOfOrder(orders->View(), number);
    auto* order = dynamic_cast<CLOrder*>(orders->View()->Model()->RowAt(orderRow));
    ASSERT_NE(order, nullptr);
    expectValue(orders->View(), orderRow, order->SECBOARD, order->SECCODE, order->PRICE, order->QUANTITY);

    // SECURITIES: the last trade's value, and the day's value in whole units
    // (the average price is the day's value over the day's volume).
    CMteView* securities = TableFrame(QStringLiteral("SECURITIES"))->View();
    int traded = 0;
    for (int i = 0; i < securities->Model()->rowCount(); ++i) {
        auto* row = dynamic_cast<CLSecurity*>(securities->Model()->RowAt(i));
        // Rows without trades today have no last trade or average price to compute from. They are
        // left out, and the counter below makes sure some row remained.
        if (!row || row->NUMTRADES == 0 || row->VOLTODAY == 0)
            continue;
        ++traded;
        expectValue(securities, i, row->SECBOARD, row->SECCODE, row->LAST, row->QTY);
        const CellNumber day = ReadNumber(CellOf(securities, i, FieldCode::VALTODAY));
        EXPECT_EQ(day.decimals, 0);
        // Ten to the power of the security's decimals, which brings the day's value from whole
        // units to the units of the price.
        int64_t scale = 1;
        for (int d = 0; d < row->DECIMALS; ++d)
            scale *= 10;
        // Two roundings are allowed for: half a whole unit in the value shown and less than one
        // price unit per piece in the average. With 2 decimals and a volume of 200 the difference
        // must stay under 50 + 200 = 250.
        EXPECT_LT(std::llabs(day.scaled * scale - int64_t(row->WAPRICE) * row->VOLTODAY), scale / 2 + row->VOLTODAY)
            << row->SECCODE.toStdString();
    }
    EXPECT_GT(traded, 0);
}

// A new order starts with the condition the slot's order settings name
// ("Add To Queue", "Execute Now", "Withdraw Rest" by their index), and the
// gateway treats the order as that condition says.
TEST_F(OrderCommands, ANewOrdersConditionComesFromTheSlotsOrderSettings)
{
    ASSERT_TRUE(StartReady());
    const CLSecurity* security = nullptr;
    CMteView* view = OrdersOnBrvk(security);
    ASSERT_NE(view, nullptr);
    CRequestSocket& s = Slot0();
    struct Case {
        int initialOrderType;
        const char* shown;
        const char* sent;     // IMMCANCEL as the gateway read it (trimmed)
        const char* status;   // of a buy below the best offer
    };
    // Each row follows one setting through: the text in the dialog, the code the gateway reads and
    // the state the order ends in. As the buy is below the best offer, only the first can wait;
    // the other two end as withdrawn.
    const Case cases[] = {
        {0, "Put in queue", "", "O"},
        {1, "Fill or kill", "N", "W"},
        {2, "Cancel the balance", "W", "W"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // As the Orders page applies it.
        s.m_nInitialMktLimit = 2;
        // Set before the command runs, since the dialog takes its starting condition from the slot
        // when it opens.
        s.m_nInitialOrderType = c.initialOrderType;
        QString shown;
        SetOrderDialogRunner([&](QDialog& dialog) {
            dialog.show();
            // Read before any control is touched, so it is the dialog's own starting choice.
            shown = Ctl<QComboBox>(&dialog, 1031)->currentText();
            auto* edit = Ctl<CNumEdit>(&dialog, 1115);
            // With everything selected the typed price replaces the one offered; otherwise the
            // digits would be added to it.
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, PriceText(*security, security->OFFER - 100));
            QTest::mouseClick(Ctl<QPushButton>(&dialog, 1), Qt::LeftButton);
            return dialog.result();
        });
        // The journal keeps the orders of earlier rounds, so only its growth by one shows that
        // this round sent a single order.
        const int before = int(m_gate.Journal().size());
        RunViewCommand(*view, 36007);
        EXPECT_EQ(shown.toStdString(), c.shown);
        const QList<gateway::JournalEntry> journal = m_gate.Journal();
        ASSERT_EQ(journal.size(), before + 1);
        // A reference into the local copy of the journal, which therefore has to live to the end
        // of the round.
        const gateway::JournalEntry& order = journal.back();
        EXPECT_EQ(order.Field(QStringLiteral("IMMCANCEL")).toStdString(), c.sent);
        // A positive result is the number of the new order, by which its row is found below.
        ASSERT_GT(order.result, 0) << order.replyText.toStdString();
        EXPECT_TRUE(PumpUntil([&] { return StatusOf(view, order.result) == QLatin1String(c.status); }))
            << StatusOf(view, order.result).toStdString();
    }
}

// Enters two buys through the dialog. The one below the best offer waits and is withdrawn by its
// row; the one above it trades at once and must then refuse both ways of removal.
TEST_F(OrderCommands, AnOrderEnteredFromOrdersRestsAndRemoveOneOrderWithdrawsIt)
{
    ASSERT_TRUE(StartReady());
    const CLSecurity* security = nullptr;
    CMteView* view = OrdersOnBrvk(security);
    ASSERT_NE(view, nullptr);
    CChildFrame* frame = TableFrame(QStringLiteral("ORDERS"));
    CRequestSocket& s = Slot0();

    // A limited buy below the best offer waits in the queue.
    auto enter = [&](int64_t price) {
        // The price is captured by value: the runner stays installed after enter has returned,
        // when a reference to its parameter would point to nothing.
        SetOrderDialogRunner([&, price](QDialog& dialog) {
            dialog.show();
            auto* edit = Ctl<CNumEdit>(&dialog, 1115);
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, PriceText(*security, price));
            auto* condition = Ctl<QComboBox>(&dialog, 1031);
            const int queue = condition->findText(QStringLiteral("Put in queue"));
            // Chosen explicitly, so the order waits in the queue whatever condition the slot's
            // settings start with.
            PickChoice(condition, condition->itemText(queue));
            QTest::mouseClick(Ctl<QPushButton>(&dialog, 1), Qt::LeftButton);
            return dialog.result();
        });
        const int before = int(m_gate.Journal().size());
        RunViewCommand(*view, 36007);
        const QList<gateway::JournalEntry> journal = m_gate.Journal();
        // Exactly one new entry counts as success. Otherwise an empty entry is returned, and the
        // caller fails on its name or result.
        return journal.size() == before + 1 ? journal.back() : gateway::JournalEntry();
    };
    const gateway::JournalEntry resting = enter(security->OFFER - 100);
    ASSERT_EQ(resting.name, QStringLiteral("ORDER"));
    EXPECT_EQ(resting.iface, QStringLiteral("exchange"));
    EXPECT_EQ(resting.Field(QStringLiteral("ACCOUNT")), QStringLiteral("L01-00000F00"));
    ASSERT_GT(resting.result, 0) << resting.replyText.toStdString();
    EXPECT_TRUE(PumpUntil([&] { return StatusOf(view, resting.result) == QLatin1String("O"); }))
        << "the ORDERS window shows the order after a refresh";
    // The row is looked up by number at this point, after the update that brought it in.
    SelectRows(view, {RowOfOrder(view, resting.result)});
    ASSERT_TRUE(Enabled(view, 36002));
    ASSERT_TRUE(Enabled(view, 36001));
    // Asks for a box after a removal; the check of the recorded boxes below relies on it.
    s.m_bNotifyWhenRemoved = 1;
    RunViewCommand(*view, 36002);
    const gateway::JournalEntry withdrawal = m_gate.Journal().back();
    EXPECT_EQ(withdrawal.name, QStringLiteral("WD_ORDER_BY_NUMBER"));
    // The order itself went through the exchange description, as checked above, but its withdrawal
    // goes through the broker's, so the two entries differ in their iface.
    EXPECT_EQ(withdrawal.iface, QStringLiteral("broker")) << "withdrawn through the broker-server description";
    EXPECT_EQ(withdrawal.Field(QStringLiteral("ORDERNO")).toLongLong(), resting.result);
    ASSERT_FALSE(m_commandBoxes.empty());
    EXPECT_EQ(m_commandBoxes.back().caption, QStringLiteral("Information"));
    EXPECT_TRUE(PumpUntil([&] { return StatusOf(view, resting.result) == QLatin1String("W"); }));

    // A crossing buy trades at once: its row is matched and cannot be removed.
    const gateway::JournalEntry crossing = enter(security->OFFER + 500);
    ASSERT_GT(crossing.result, 0);
    // Matched comes as a table update after the reply, so the commands are checked only once the
    // row shows it.
    ASSERT_TRUE(PumpUntil([&] { return StatusOf(view, crossing.result) == QLatin1String("M"); }));
    SelectRows(view, {RowOfOrder(view, crossing.result)});
    SaveScreenshot(frame, QStringLiteral("tableviews_orders_window_with_orders"));
    // Default widths leave every text whole (a time, a price), beside the
    // 6 pixels the list keeps on either side of a cell's text.
    const QFontMetrics cells(view->List()->font());
    for (int r = 0; r < view->List()->model()->rowCount(); ++r)
        for (int c = 0; c < view->List()->model()->columnCount(); ++c) {
            const QString text = view->List()->model()->index(r, c).data().toString();
            EXPECT_LE(cells.horizontalAdvance(text) + 12, view->List()->columnWidth(c)) << text.toStdString();
        }
    EXPECT_FALSE(Enabled(view, 36002));
    EXPECT_FALSE(Enabled(view, 36001));
}

// Three stop orders, one of them already activated, are removed together, first answered with No
// and then with Yes. Two further ones are activated with one unusual reply, to check how the
// report marks it.
TEST_F(OrderCommands, StopOrdersAreRemovedAndActivatedWithANumberedReport)
{
    ASSERT_TRUE(StartReady());
    CChildFrame* frame = OpenTable(QStringLiteral("STOPORDERS"));
    ASSERT_NE(frame, nullptr);
    CMteView* view = frame->View();
    CRequestSocket& s = Slot0();
    const int64_t a = PlaceStopOrder(), b = PlaceStopOrder(), c = PlaceStopOrder();
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    ASSERT_GT(c, 0);
    QString reply, numbers;
    // Activates the middle one through the slot, so the selection holds an order that can no
    // longer be removed between two that can.
    ASSERT_GE(s.ExecuteTransaction(QStringLiteral("STOPORDER_ACTIVATE"),
                                   TransactionParams(s.m_brokerIface, QStringLiteral("STOPORDER_ACTIVATE"), {{"ORDERNO", QString::number(b)}}),
                                   reply, numbers),
              0);
    ASSERT_TRUE(PumpUntil([&] {
        return StatusOf(view, a) == QLatin1String("O") && StatusOf(view, b) == QLatin1String("M")
               && StatusOf(view, c) == QLatin1String("O");
    }));

    // Three rows are selected, but the question below speaks of 2: only the orders still waiting
    // are counted.
    SelectRows(view, {RowOfOrder(view, a), RowOfOrder(view, b), RowOfOrder(view, c)});
    ASSERT_TRUE(Enabled(view, 36013));
    const int before = int(m_gate.Journal().size());
    m_answer = QMessageBox::No;
    RunViewCommand(*view, 36013);
    // The size is compared and not an empty journal, as the placed orders and the activation are
    // already in it.
    EXPECT_EQ(int(m_gate.Journal().size()), before) << "No sends nothing";
    ASSERT_EQ(m_commandBoxes.size(), 1u);
    EXPECT_EQ(m_commandBoxes[0].text, QStringLiteral("Selected for removing: 2. Continue?"));

    m_answer = QMessageBox::Yes;
    RunViewCommand(*view, 36013);
    QList<gateway::JournalEntry> journal = m_gate.Journal();
    ASSERT_EQ(int(journal.size()), before + 2);
    EXPECT_EQ(journal[before].name, QStringLiteral("WD_STOPORDER_BY_NUMBER"));
    EXPECT_EQ(journal[before].iface, QStringLiteral("broker"));
    // A copy, since later commands add boxes to the vector and may move its elements.
    const Box removal = m_commandBoxes.back();
    EXPECT_EQ(removal.caption, QStringLiteral("Removing Result"));
    EXPECT_EQ(removal.icon, int(QMessageBox::Information));
    // The report numbers the orders it dealt with, not the selected rows: the first is 1, the
    // third is 2, and the matched one between them leaves no gap.
    EXPECT_TRUE(removal.text.startsWith(QStringLiteral("1. Stop-order #%1: ").arg(a))) << removal.text.toStdString();
    EXPECT_TRUE(removal.text.contains(QStringLiteral("\r\n2. Stop-order #%1: ").arg(c))) << removal.text.toStdString();
    // One break parts the two lines and one follows the last, so two lines have two breaks.
    EXPECT_EQ(removal.text.count(QStringLiteral("\r\n")), 2);

    // Two more, activated; the gateway answers the second with a positive code.
    const int64_t d = PlaceStopOrder(), e = PlaceStopOrder();
    ASSERT_TRUE(PumpUntil([&] { return StatusOf(view, d) == QLatin1String("O") && StatusOf(view, e) == QLatin1String("O"); }));
    SelectRows(view, {RowOfOrder(view, d), RowOfOrder(view, e)});
    // Set only after the two stop orders are placed, which would otherwise use the fault up. One
    // transaction passes, the next is answered with code 3, and the one after that would pass
    // again.
    m_gate.GetFaults().refuseTransactionCode = 3;
    m_gate.GetFaults().refuseTransactionsAfter = 1;
    m_gate.GetFaults().refuseTransactions = 1;
    RunViewCommand(*view, 36016);
    journal = m_gate.Journal();
    EXPECT_EQ(journal.back().name, QStringLiteral("STOPORDER_ACTIVATE"));
    const Box activation = m_commandBoxes.back();
    EXPECT_EQ(activation.caption, QStringLiteral("Activation Result"));
    EXPECT_EQ(activation.icon, int(QMessageBox::Information)) << "a positive answer is no refusal";
    // The break after the last line would give an empty third part, which is skipped.
    const QStringList lines = activation.text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << activation.text.toStdString();
    EXPECT_FALSE(lines[0].contains(QStringLiteral("***")));
    // The asterisks mark a line whose answer was not a plain success, although the icon of the
    // whole report stays Information.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("2. Stop-order #%1: ***").arg(e))) << lines[1].toStdString();
}

// Works one order dialog from a purchase to a sale, reads both lists on the way and sends the
// order, so that what was picked can be compared with the fields the gateway received.
TEST_F(OrderCommands, TheOrderWindowOffersTheIssuesOfASaleAndTheDepositoryAccounts)
{
    ASSERT_TRUE(StartReady());
    CChildFrame* frame = OrdersOnBrvk();
    ASSERT_NE(frame, nullptr);
    CRequestSocket& s = Slot0();
    const CLSecurity* security = Security(QStringLiteral("TQBR"), QStringLiteral("BRVK"));
    ASSERT_NE(security, nullptr);
    // The two tables may arrive after the slot is ready. The dialog is opened only when they have
    // rows, as its lists are checked against them.
    ASSERT_TRUE(PumpUntil([&] { return s.m_DEPOACCOUNTS.GetCount() > 0 && s.m_ISSUES.GetCount() > 0; }, 15000));

    QStringList issues, depots;
    // Each starts at the opposite of the expected value, so a dialog that was rejected early fails
    // the checks below.
    bool issueShownForBuy = true, issueShownForSell = false, depotShown = false, tradeAccountShown = true;
    SetOrderDialogRunner([&](QDialog& dialog) {
        dialog.show();
        auto* issue = Ctl<QComboBox>(&dialog, 1531);
        auto* depot = Ctl<QComboBox>(&dialog, 1650);
        if (!issue || !depot) {
            dialog.reject();
            return dialog.result();
        }
        issueShownForBuy = issue->isVisible();
        // Turns the purchase into a sale; the visibility of the issue list is read on both sides
        // of the click.
        QTest::mouseClick(Ctl<QPushButton>(&dialog, 1112), Qt::LeftButton);
        issueShownForSell = issue->isVisible();
        for (int i = 0; i < issue->count(); ++i)
            issues << issue->itemText(i);
        // The last entry is the named issue, as the first is "*". It is expected in the ISSUECODE
        // field of the order sent.
        issue->setCurrentIndex(issue->count() - 1);
        depotShown = depot->isVisible();
        tradeAccountShown = Ctl<QComboBox>(&dialog, 1496)->isVisible();
        for (int i = 0; i < depot->count(); ++i)
            depots << depot->itemText(i);
        depot->setCurrentIndex(depot->findText(QStringLiteral("D01-00000F00")));
        auto* price = Ctl<CNumEdit>(&dialog, 1115);
        price->setFocus();
        price->selectAll();
        // Twice the last price, far above the market for a sale.
        QTest::keyClicks(price, PriceText(*security, int64_t(security->LAST) * 2));
        PumpEvents();
        SaveScreenshot(&dialog, QStringLiteral("order_window_issue_and_depository_lists"));
        QTest::mouseClick(Ctl<QPushButton>(&dialog, 1), Qt::LeftButton);
        return dialog.result();
    });
    const int before = int(m_gate.Journal().size());
    RunViewCommand(*frame->View(), 36007);
    EXPECT_FALSE(issueShownForBuy) << "a purchase names no issue";
    EXPECT_TRUE(issueShownForSell);
    ASSERT_EQ(issues.size(), 2) << issues.join(u'|').toStdString();
    EXPECT_EQ(issues[0], QStringLiteral("*"));
    EXPECT_TRUE(depotShown);
    EXPECT_FALSE(tradeAccountShown) << "the depository account stands where the trade account was";
    EXPECT_EQ(depots, QStringList{QStringLiteral("D01-00000F00")});
    const QList<gateway::JournalEntry> journal = m_gate.Journal();
    ASSERT_EQ(int(journal.size()), before + 1);
    EXPECT_EQ(journal.back().name, QStringLiteral("ORDER"));
    EXPECT_EQ(journal.back().Field(QStringLiteral("ISSUECODE")), QStringLiteral("BRVK-01"));
    // The depository account travels in the broker reference, behind the client code and a slash.
    EXPECT_EQ(journal.back().Field(QStringLiteral("BROKERREF")), QStringLiteral("DEMO/D01-00000F00"));
}

// Restarts the gateway with another client code, then follows the calculator from its request for
// holdings to the figures it shows, and compares the open balance with the slot's own holding.
TEST_F(OrderCommands, TheOrderWindowOffersItsCalculatorWhichLoadsTheHoldingsAndShowsTheClientsFigures)
{
    // Client codes are upper case on an exchange; the calculator looks its
    // client up by the code so written.
    m_gate.Stop();
    // The scenario is changed while the gateway is stopped, so the login that follows already
    // carries the new reference.
    gateway::Scenario scenario = gateway::Scenario::Demo();
    scenario.loginHeaders[QStringLiteral("BrokerRef")] = QStringLiteral("DEMO/LOCAL");
    m_gate.ChangeScenario(scenario);
    // Port 0 leaves the choice to the system, so the port can differ from the earlier one. It is
    // read back and written into the profile before the slot starts.
    ASSERT_TRUE(m_gate.Start(0));
    const int port = m_gate.Port();
    Prepare([port](CProfile& p) { p.WriteProfileInt(QStringLiteral("Initialization\\00"), QStringLiteral("RemotePort"), port); });
    ASSERT_TRUE(StartReady());
    CChildFrame* frame = OrdersOnBrvk();
    ASSERT_NE(frame, nullptr);
    CRequestSocket& s = Slot0();
    ASSERT_TRUE(PumpUntil([&] { return s.m_POSITIONS.GetCount() > 0; }, 15000));

    bool offered = false, mustLoad = false, loaded = false;
    QString openShares, maxAmount, openMoney;
    SetOrderDialogRunner([&](QDialog& dialog) {
        dialog.show();
        auto* button = Ctl<QPushButton>(&dialog, 1592);
        offered = button && button->isVisible();
        // The calculator is reached through the order window's own class, so the cast must succeed
        // before the button is worked.
        auto* order = dynamic_cast<COrderDlg1*>(&dialog);
        if (!offered || !order) {
            dialog.reject();
            return dialog.result();
        }
        QTest::mouseClick(button, Qt::LeftButton);
        CCalcDlg* calc = order->Calculator();
        auto* loadNow = Ctl<QPushButton>(calc, 1607);
        // Read before the click, because loading the holdings ends the need for the button.
        mustLoad = loadNow && loadNow->isVisible();
        if (loadNow)
            QTest::mouseClick(loadNow, Qt::LeftButton);
        // The holdings arrive; the window hears of it and fills the figures.
        loaded = PumpUntil([&] { return Ctl<QLineEdit>(calc, 1599)->isVisible()
                                        && !Ctl<QLineEdit>(calc, 1599)->text().isEmpty(); }, 15000);
        // The texts are taken while the windows still exist; the checks come after the dialog has
        // been closed.
        openShares = Ctl<QLineEdit>(calc, 1599)->text();
        maxAmount = Ctl<QLineEdit>(calc, 1593)->text();
        openMoney = Ctl<QLineEdit>(calc, 1602)->text();
        PumpEvents();
        const QPixmap left = dialog.grab();
        const QPixmap right = calc->grab();
        // Wide enough for both windows side by side and as high as the taller; the rest is filled
        // with the dialog's background.
        QPixmap both(left.width() + right.width(), qMax(left.height(), right.height()));
        both.fill(dialog.palette().window().color());
        {
            // The painter has a scope of its own because it must have finished with the pixmap
            // before that is saved.
            QPainter painter(&both);
            painter.drawPixmap(0, 0, left);
            painter.drawPixmap(left.width(), 0, right);
        }
        both.save(QStringLiteral(VL_SCREENSHOT_DIR) + QStringLiteral("/order_window_calculator_of_the_slot.png"));
        dialog.reject();
        return dialog.result();
    });
    RunViewCommand(*frame->View(), 36007);
    EXPECT_TRUE(offered) << "the demo server offers the calculator";
    EXPECT_TRUE(mustLoad) << "until the holdings are loaded the calculator asks for them";
    EXPECT_TRUE(loaded);
    EXPECT_NE(TableFrame(QStringLiteral("FIRM_HOLDING_TOTAL")), nullptr) << "Load Now shows the holdings";
    // Looked up under the upper-case code that the changed scenario gives the client.
    const CLHolding* holding = s.FindHolding(QStringLiteral("DEMO"), QStringLiteral("BRVK"));
    ASSERT_NE(holding, nullptr);
    EXPECT_EQ(openShares, QString::number(holding->OPENBAL));
    EXPECT_FALSE(maxAmount.isEmpty());
    EXPECT_FALSE(openMoney.isEmpty());
}

// Presses the key in the list itself. The question that comes up is answered by the fixture with
// its starting answer, Yes.
TEST_F(OrderCommands, DeleteInAStopOrdersWindowRemovesTheSelectedStopOrder)
{
    ASSERT_TRUE(StartReady());
    CChildFrame* frame = OpenTable(QStringLiteral("STOPORDERS"));
    ASSERT_NE(frame, nullptr);
    CMteView* view = frame->View();
    const int64_t number = PlaceStopOrder();
    ASSERT_GT(number, 0);
    ASSERT_TRUE(PumpUntil([&] { return StatusOf(view, number) == QLatin1String("O"); }, 15000));
    SelectRows(view, {RowOfOrder(view, number)});
    // The key is handled by the widget that receives it, so the list gets the focus as it would
    // have for a user.
    view->List()->setFocus();
    const int before = int(m_gate.Journal().size());
    QTest::keyClick(view->List(), Qt::Key_Delete);
    const QList<gateway::JournalEntry> journal = m_gate.Journal();
    ASSERT_EQ(int(journal.size()), before + 1);
    EXPECT_EQ(journal.back().name, QStringLiteral("WD_STOPORDER_BY_NUMBER"));
    ASSERT_FALSE(m_commandBoxes.empty());
    EXPECT_TRUE(m_commandBoxes.back().text.startsWith(QStringLiteral("1. Stop-order #%1: ").arg(number)))
        << m_commandBoxes.back().text.toStdString();
    // The order has left its waiting state; StatusOf also gives empty text if the row itself has
    // gone, which ends the wait too.
    ASSERT_TRUE(PumpUntil([&] { return StatusOf(view, number) != QLatin1String("O"); }, 15000));

    // Delete is the stop-order window's key only.
    CChildFrame* orders = OpenTable(QStringLiteral("ORDERS"));
    ASSERT_NE(orders, nullptr);
    // Both counts are taken again here, so what the first half sent and reported does not enter
    // the comparison.
    const int sent = int(m_gate.Journal().size());
    const size_t boxes = m_commandBoxes.size();
    QTest::keyClick(orders->View()->List(), Qt::Key_Delete);
    EXPECT_EQ(int(m_gate.Journal().size()), sent);
    EXPECT_EQ(m_commandBoxes.size(), boxes);
}

// Gives three securities different settings, checks that the dialog shows none of them as common,
// and then that one choice is written to the rows and to the profile for each of them.
TEST_F(OrderCommands, VolatilityOfAMixedSelectionIsWrittenForEachSecurity)
{
    ASSERT_TRUE(StartReady());
    CMteView* view = TableFrame(QStringLiteral("SECURITIES"))->View();
    ASSERT_TRUE(PumpUntil([&] { return view->Model()->rowCount() >= 3; }));
    std::vector<CLSecurity*> rows;
    for (int i = 0; i < 3; ++i)
        rows.push_back(dynamic_cast<CLSecurity*>(view->Model()->RowAt(i)));
    ASSERT_TRUE(rows[0] && rows[1] && rows[2]);
    // Volatility is kept in hundredths: 1250 is 12.50, and the 3.5 typed below is stored as 350.
    // The third row has its own value switched off, which makes the selection mixed.
    rows[0]->UserVolatilityOn = 1;
    rows[0]->UserVolatility = 1250;
    rows[1]->UserVolatilityOn = 1;
    rows[1]->UserVolatility = 800;
    rows[2]->UserVolatilityOn = 0;
    SelectRows(view, {0, 1, 2});
    ASSERT_TRUE(Enabled(view, 32790));

    int source = -1;
    QString shown;
    SetOrderDialogRunner([&](QDialog& dialog) {
        auto* dlg = dynamic_cast<CVolatilityDlg*>(&dialog);
        // Checked with EXPECT and an explicit return, because the runner returns a value and an
        // ASSERT needs a function without one.
        EXPECT_NE(dlg, nullptr);
        if (!dlg)
            return int(QDialog::Rejected);
        dialog.show();
        source = dlg->m_nSource;
        shown = Ctl<QLineEdit>(&dialog, 1641)->text();
        // With a mixed selection neither choice is preset, so one has to be clicked before the
        // dialog is accepted.
        EXPECT_FALSE(Ctl<QRadioButton>(&dialog, 1639)->isChecked());
        EXPECT_FALSE(Ctl<QRadioButton>(&dialog, 1640)->isChecked());
        QTest::mouseClick(Ctl<QRadioButton>(&dialog, 1640), Qt::LeftButton);
        auto* edit = Ctl<QLineEdit>(&dialog, 1641);
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("3.5"));
        dialog.accept();
        return dialog.result();
    });
    RunViewCommand(*view, 32790);
    EXPECT_EQ(source, 2) << "some use their own volatility, some do not";
    EXPECT_EQ(shown, QString()) << "their values differ";
    const QString section = QStringLiteral("PersonalLists\\SECURITIES\\00");
    CProfile* profile = AppProfile();
    ASSERT_NE(profile, nullptr);
    for (CLSecurity* row : rows) {
        EXPECT_EQ(row->UserVolatilityOn, 1);
        EXPECT_EQ(row->UserVolatility, 350);
        // Profile keys are the board and the code run together, followed by a suffix: one entry
        // for the switch and one for the value.
        const QString key = row->SECBOARD + row->SECCODE;
        EXPECT_EQ(profile->GetProfileInt(section, key + QStringLiteral("_UserVolatility"), -1), 1);
        EXPECT_EQ(profile->GetProfileInt(section, key + QStringLiteral("_UserVolatilityValue"), -1), 350);
    }
}

// Takes the place of the windows that open charts and edit securities. It notes what it was asked
// for, so the tests can check the call without such a window.
class FakeChartHost : public ISecurityCommandsHost {
public:
    // Joins the arguments into one text, "slot|board|code|space", so a call can be compared as a
    // whole.
    void OpenPlotWindow(int slot, const CLSecurity& security, int space) override
    {
        opened << QStringLiteral("%1|%2|%3|%4").arg(slot).arg(security.SECBOARD, security.SECCODE).arg(space);
    }
    // The editor takes the first security out of the personal list.
    bool EditSecurities(QWidget*, int, std::vector<CLSecurity*>& copies) override
    {
        // Flips the personal mark of the first copy and leaves the others alone, so a test can
        // tell changed from unchanged. Returning true accepts the edit.
        edited = int(copies.size());
        if (!copies.empty())
            copies.front()->m_bPersonal = copies.front()->m_bPersonal ? 0 : 1;
        return true;
    }
    bool IsOnChartPane(CMteView&, const CLSecurity&) override { return false; }
    QStringList opened;
    // Stays -1 until the editor is called, which tells no call from a call with no securities.
    int edited = -1;
};

// The chart command depends on a host being set and on a single selected row, so both are varied.
// The properties command is then run on two rows, of which the host changes one.
TEST_F(OrderCommands, ChartAndPropertiesCommandsReachTheirHost)
{
    ASSERT_TRUE(StartReady());
    CMteView* view = TableFrame(QStringLiteral("SECURITIES"))->View();
    ASSERT_TRUE(PumpUntil([&] { return view->Model()->rowCount() >= 1; }));
    SelectRows(view, {0});
    EXPECT_FALSE(Enabled(view, 34025)) << "no chart windows to open";
    FakeChartHost host;
    // The host is a local of this test, so the one it replaces is kept and put back at the end.
    ISecurityCommandsHost* previous = SetSecurityCommandsHost(&host);
    ASSERT_TRUE(Enabled(view, 34025));
    RunViewCommand(*view, 34025);
    auto* s = dynamic_cast<CLSecurity*>(view->Model()->RowAt(0));
    ASSERT_EQ(host.opened.size(), 1);
    // The fourth part is copied from the result itself, so only slot, board and code are compared.
    EXPECT_EQ(host.opened[0], QStringLiteral("0|%1|%2|").arg(s->SECBOARD, s->SECCODE) + host.opened[0].section(u'|', 3));
    SelectRows(view, {0, 1});
    EXPECT_FALSE(Enabled(view, 34025)) << "one security at a time";

    // Security Properties edits copies; only what changed is stored.
    const int before = s->m_bPersonal;
    ASSERT_TRUE(Enabled(view, 34119));
    RunViewCommand(*view, 34119);
    EXPECT_EQ(host.edited, 2);
    // The host changed only its copy; that the row now differs shows that the command carried the
    // change back. The next check finds the same value in the profile under board and code.
    EXPECT_EQ(s->m_bPersonal, before ? 0 : 1);
    EXPECT_EQ(AppProfile()->GetProfileInt(QStringLiteral("PersonalLists\\SECURITIES\\00"), s->SECBOARD + s->SECCODE, -1),
              s->m_bPersonal);
    SetSecurityCommandsHost(previous);
}

// Runs the export command on a selected row and rejects the sheet at once. The security's names
// and the page are expected in the slot and the settings all the same.
TEST_F(OrderCommands, ExportSettingsNameTheSelectedSecurityAndOpenTheSheetOnItsExportPage)
{
    ASSERT_TRUE(StartReady());
    CMteView* view = TableFrame(QStringLiteral("SECURITIES"))->View();
    ASSERT_TRUE(PumpUntil([&] { return view->Model()->rowCount() >= 2; }));
    // The second row is used, so a command that took the first one instead of the selected one
    // would be noticed.
    SelectRows(view, {1});
    const auto* chosen = dynamic_cast<CLSecurity*>(view->Model()->RowAt(1));
    ASSERT_NE(chosen, nullptr);
    ASSERT_TRUE(Enabled(view, 32876));

    int page = -1, slot = -1;
    bool sawSheet = false;
    // Fires inside the sheet's modal loop. If some other window is active, the flag stays false
    // and the two numbers stay -1.
    QTimer::singleShot(0, [&] {
        if (auto* sheet = dynamic_cast<COptions*>(QApplication::activeModalWidget())) {
            sawSheet = true;
            page = sheet->ActiveIndex();
            slot = sheet->Slot();
            sheet->reject();
        }
    });
    RunViewCommand(*view, 32876);
    EXPECT_TRUE(sawSheet);
    EXPECT_EQ(page, 4);
    EXPECT_EQ(slot, view->SlotIndex());
    // The sheet was rejected, so these names do not depend on OK being pressed; the same goes for
    // the page number below.
    EXPECT_EQ(view->Slot()->m_strSecBoard, chosen->SECBOARD);
    EXPECT_EQ(view->Slot()->m_strSecCode, chosen->SECCODE);
    EXPECT_EQ(App().m_settings.optionsPage, 4);
}

} // namespace

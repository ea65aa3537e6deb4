// The commands of a table window's context menu that act on "the selected
// row", as a trader meets them in the demo terminal: the selection stands
// on another row, the trader right-clicks a row and clicks the command in
// the menu that opens; what the command opens (the order window, the chart,
// the order book, the security editor) is for that row's security, never
// for another row's nor for the security the trader used last (Karelin
// here). Pictures land under the screenshot folder's tableviews/rows/.
#include "tests/support/DemoTerminal.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/OwnOrder.h"
#include "tests/support/RealInput.h"

#include "charteditors/SecurityCollection.h"
#include "controls/ComboBoxAuto.h"
#include "controls/NumEdit.h"
#include "core/iface/MicexCodes.h"
#include "core/iface/MicexIface.h"
#include "historychart/ChartView.h"
#include "historychart/HistoryChartFrame.h"
#include "orders/OrderWindow.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "tables/rows/Holding.h"
#include "tables/rows/Order.h"
#include "tables/rows/Quote.h"
#include "tables/rows/Security.h"
#include "tables/rows/TransactionParams.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"
#include "tools/testkit/TransactionText.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTableView>
#include <QTimer>

#include <cmath>
#include <functional>
#include <optional>

namespace {

using demo::CDemoTerminal;

constexpr int kChangeOrder = 36001, kChangeStopOrder = 36012, kAddSellOrder = 36006, kAddBuyOrder = 36007, kAddStopSell = 36014, kAddStopBuy = 36015,
              kOpenChart = 34025, kSecurityProperties = 34119;

// What a command opens for the row's security.
enum class Opens { OrderWindow, StopOrderWindow, Chart, Orderbook, Properties };

struct RowCommandCase {
    const char* name;
    const char* table;   // the window the trader right-clicks in
    int command;         // the item clicked in its menu
    const char* board;   // the security of the row clicked
    const char* code;
    Opens opens;
};

void PrintTo(const RowCommandCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each row is the trader's own: the security he used last (Karelin) is
// none of them, and the selection stands on another row before the click.
const RowCommandCase kCases[] = {
    {"SecuritiesAddBuyOrder", "SECURITIES", kAddBuyOrder, "TQBR", "NRDS", Opens::OrderWindow},
    {"SecuritiesAddSellOrder", "SECURITIES", kAddSellOrder, "TQOB", "GVB26011", Opens::OrderWindow},
    {"SecuritiesOpenChart", "SECURITIES", kOpenChart, "TQBR", "NRDS", Opens::Chart},
    {"SecuritiesOpenOrderbook", "SECURITIES", viewcmd::Select, "TQBR", "NRDS", Opens::Orderbook},
    {"SecuritiesSecurityProperties", "SECURITIES", kSecurityProperties, "TQOB", "GVB26011", Opens::Properties},
    {"HoldingAddSellOrder", "FIRM_HOLDING_TOTAL", kAddSellOrder, "TQBR", "BRVK", Opens::OrderWindow},
    {"HoldingAddBuyOrder", "FIRM_HOLDING_TOTAL", kAddBuyOrder, "TQOB", "GVB26011", Opens::OrderWindow},
    {"HoldingOpenChart", "FIRM_HOLDING_TOTAL", kOpenChart, "TQBR", "BRVK", Opens::Chart},
    {"HoldingOpenOrderbook", "FIRM_HOLDING_TOTAL", viewcmd::Select, "TQBR", "NRDS", Opens::Orderbook},
    {"OrderbookAddBuyOrder", "ORDERBOOK", kAddBuyOrder, "TQBR", "NRDS", Opens::OrderWindow},
    {"OrderbookAddSellOrder", "ORDERBOOK", kAddSellOrder, "TQBR", "NRDS", Opens::OrderWindow},
    {"OrderbookSecurityProperties", "ORDERBOOK", kSecurityProperties, "TQBR", "NRDS", Opens::Properties},
    {"OrdersAddBuyOrder", "ORDERS", kAddBuyOrder, "TQBR", "NRDS", Opens::OrderWindow},
    {"OrdersAddSellOrder", "ORDERS", kAddSellOrder, "TQBR", "MRDN", Opens::OrderWindow},
    {"OrdersChangeOrder", "ORDERS", kChangeOrder, "TQBR", "NRDS", Opens::OrderWindow},
    {"StopOrdersChangeStopOrder", "STOPORDERS", kChangeStopOrder, "TQBR", "MRDN", Opens::StopOrderWindow},
    {"StopOrdersAddBuyStopOrder", "STOPORDERS", kAddStopBuy, "TQBR", "NRDS", Opens::StopOrderWindow},
    {"StopOrdersAddSellStopOrder", "STOPORDERS", kAddStopSell, "TQBR", "MRDN", Opens::StopOrderWindow},
};

// The menu texts of the windows, as the Tables menu names them.
QString MenuTextOf(const QString& table)
{
    if (table == QLatin1String("FIRM_HOLDING_TOTAL"))
        return QStringLiteral("Firm Holding");
    if (table == QLatin1String("ORDERS"))
        return QStringLiteral("Orders");
    if (table == QLatin1String("STOPORDERS"))
        return QStringLiteral("Stop Orders");
    return QString();
}

QAction* ItemOf(QMenu& menu, int command)
{
    for (QAction* a : menu.actions())
        if (!a->isSeparator() && !a->menu() && a->data().toInt() == command)
            return a;
    return nullptr;
}

// What the command opened, as its window shows it.
struct Opened {
    QString kind;        // "order window", "chart", ...
    QString board, code; // the security it shows
    int64_t price = 0;   // the order window's price
    bool stop = false;   // the order window's Stop box
    QString issue;       // the order window's issue
    QString box;         // a message box that came instead
};

// Answers the modal windows that come up while it lives: an order window
// or the security editor is read and left by Escape, a message box is
// read and closed.
class ModalReader {
public:
    // `name` names the pictures of what it reads.
    ModalReader(Opened& into, const QString& name) : m_into(into), m_name(name)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
        m_timer.start(10);
    }

private:
    // A window is read once and left from a timer of its own: leaving it
    // may run a loop (a change window left re-enters its order and says
    // so), in which this timer, not running then, answers the next window.
    void Look()
    {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal || !modal->isVisible())
            return;
        for (const QPointer<QDialog>& seen : m_seen)
            if (seen == modal)
                return;
        m_seen.append(modal);
        const QPointer<QDialog> alive(modal);
        if (auto* order = dynamic_cast<COrderDlg1*>(modal)) {
            m_into.kind = QStringLiteral("order window");
            auto* board = DialogCtl<QComboBox>(*order, 1228);
            auto* security = DialogCtl<QComboBox>(*order, 1030);
            if (board)
                m_into.board = board->currentText();
            if (const auto* row = security ? static_cast<const CLSecurity*>(security->currentData().value<void*>()) : nullptr) {
                m_into.board = row->SECBOARD;
                m_into.code = row->SECCODE.trimmed();
            }
            if (auto* price = DialogCtl<CNumEdit>(*order, 1115))
                m_into.price = price->m_nValue;
            if (auto* stop = DialogCtl<QCheckBox>(*order, 1440))
                m_into.stop = stop->isChecked();
            if (auto* issue = DialogCtl<QComboBox>(*order, 1531))
                m_into.issue = issue->currentText();
            CDemoTerminal::Shot(order, QStringLiteral("tableviews/rows/") + m_name + QStringLiteral("_order_window"));
            Leave(order);
            return;
        } else if (auto* editor = qobject_cast<CSecurityCollection*>(modal)) {
            m_into.kind = QStringLiteral("security properties");
            if (editor->Securities().size() == 1) {
                m_into.board = editor->Securities().front()->m_strBoard.trimmed();
                m_into.code = editor->Securities().front()->m_strCode.trimmed();
            }
            CDemoTerminal::Shot(editor, QStringLiteral("tableviews/rows/") + m_name + QStringLiteral("_properties"));
            Leave(editor);
            return;
        } else if (m_into.kind.isEmpty()) {
            // A box instead of what the command opens.
            auto* box = qobject_cast<QMessageBox*>(modal);
            m_into.box = box ? box->text() : modal->windowTitle();
            CDemoTerminal::Shot(modal, QStringLiteral("tableviews/rows/") + m_name + QStringLiteral("_box"));
            if (box)
                ClickControl(box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok) : box->buttons().value(0));
        }
        // What came after the window read (its own boxes) is not the
        // command's: it is let go.
        if (alive && alive->isVisible())
            alive->reject();
    }

    static void Leave(QDialog* dialog)
    {
        QTimer::singleShot(0, dialog, [dialog] { EscapeFrom(*dialog); });
    }

    Opened& m_into;
    const QString m_name;
    QTimer m_timer;
    QList<QPointer<QDialog>> m_seen;
};

class DemoRows : public ::testing::Test {
protected:
    // What a suite sets in the profile before the terminal starts.
    virtual void Prepare(CProfile& profile) { (void)profile; }

    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_demo.StartServers(demo::DemoTerminalOptions(), &error) && m_demo.WriteProfile(&error))
            << error.toStdString();
        m_demo.EditProfile([this](CProfile& profile) { Prepare(profile); });
        ASSERT_TRUE(m_demo.StartTerminal(&error)) << error.toStdString();
        m_demo.Frame().showMaximized();
        CRequestSocket& slot = m_demo.Slot();
        ASSERT_TRUE(CDemoTerminal::PumpUntil([&] {
            return slot.GetState() == SS_READY && m_demo.TableWindow(QStringLiteral("SECURITIES")) != nullptr
                   && m_demo.TableWindow(QStringLiteral("SECURITIES"))->View()->Model()->rowCount() > 0;
        }));
    }

    CRequestSocket& Slot() { return m_demo.Slot(); }

    // The slot's security with a market on both sides.
    const CLSecurity* Traded(const QString& board, const QString& code)
    {
        const CLSecurity* security = nullptr;
        CDemoTerminal::PumpUntil([&] {
            security = Slot().FindSecurity(board, code, false);
            return security && security->BID > 0 && security->OFFER > 0 && security->LAST > 0;
        });
        return security;
    }

    // A buy of one lot at the best bid: it rests in the Orders window.
    ::testing::AssertionResult PlaceOrder(const QString& board, const QString& code)
    {
        const CLSecurity* security = Traded(board, code);
        if (!security)
            return ::testing::AssertionFailure() << "no market in " << code.toStdString();
        const CLOrder order = OwnOneLotBuy(Slot(), *security, int32_t(security->BID));
        QString reply, numbers;
        const int64_t result = Slot().ExecuteTransaction(
            QStringLiteral("ORDER"),
            BuildTransactionParams(Slot().m_exchangeIface, TableCode::ORDER, order, order.PriceDecimals), reply,
            numbers);
        if (result < 0)
            return ::testing::AssertionFailure() << "order in " << code.toStdString() << ": " << reply.toStdString();
        return ::testing::AssertionSuccess();
    }

    // A stop buy far above the market: it waits in the Stop Orders window.
    ::testing::AssertionResult PlaceStopOrder(const QString& board, const QString& code)
    {
        const CLSecurity* security = Traded(board, code);
        if (!security)
            return ::testing::AssertionFailure() << "no market in " << code.toStdString();
        const QString far = QString::number(double(security->LAST) * 3 / std::pow(10.0, security->DECIMALS), 'f',
                                            security->DECIMALS);
        const CLOrder order = OwnOneLotBuy(Slot(), *security, int32_t(security->LAST * 3));
        QString reply, numbers;
        const int64_t result = Slot().ExecuteTransaction(
            QStringLiteral("STOPORDER"),
            testkit::TransactionParams(Slot().m_brokerIface, QStringLiteral("STOPORDER"),
                                       {{"ACCOUNT", order.ACCOUNT}, {"BUYSELL", "B"}, {"MKTLIMIT", "L"},
                                        {"SECBOARD", board}, {"SECCODE", code}, {"PRICE", far}, {"QUANTITY", "1"},
                                        {"ALERTPRICE", far}, {"BROKERREF", order.BROKERREF}}),
            reply, numbers);
        if (result < 0)
            return ::testing::AssertionFailure() << "stop order in " << code.toStdString() << ": "
                                                 << reply.toStdString();
        return ::testing::AssertionSuccess();
    }

    // A list's cell a trader clicks, past a check-box column.
    static QPoint CellOf(QTableView* list, int row)
    {
        const int column = std::min(2, list->model()->columnCount() - 1);
        const QModelIndex index = list->model()->index(row, column);
        list->scrollTo(index);
        return list->visualRect(index).center();
    }

    // The row of the case's security in the window; -1 when not listed.
    static int RowOf(CMteView& view, const QString& board, const QString& code)
    {
        for (int row = 0; row < view.Model()->rowCount(); ++row) {
            const CItem* item = view.Model()->RowAt(row);
            if (const auto* s = dynamic_cast<const CLSecurity*>(item)) {
                if (s->SECBOARD == board && s->SECCODE.trimmed() == code)
                    return row;
            } else if (const auto* h = dynamic_cast<const CLHolding*>(item)) {
                if (h->SECCODE.trimmed() == code && h->ISSUECODE.trimmed().isEmpty())
                    return row;
            } else if (const auto* o = dynamic_cast<const CLOrder*>(item)) {
                if (o->SECBOARD == board && o->SECCODE.trimmed() == code)
                    return row;
            }
        }
        return -1;
    }

    // The order book window of the security; null when none is open.
    CChildFrame* OrderbookOf(const QString& board, const QString& code) const
    {
        for (QMdiSubWindow* w : m_demo.Windows())
            if (auto* frame = qobject_cast<CChildFrame*>(w); frame && frame->View() && !frame->IsClosing()
                                                           && frame->View()->TableName() == QLatin1String("ORDERBOOK")
                                                           && frame->Board() == board
                                                           && frame->SecCode().trimmed() == code)
                return frame;
        return nullptr;
    }

    // The selection put on another row by a left click, as the trader left
    // it; then a right click on the row and the command's item clicked in
    // the menu that opens, whose picture is kept under the name (`look`
    // sees the menu first). What kept the command from running; "" once it
    // ran.
    static QString RightClickCommand(CMteView& view, int row, int command, const QString& name,
                                     const std::function<void(QMenu&)>& look = {})
    {
        QTableView* list = view.List();
        QString why;
        if (!realinput::Click(list->viewport(), CellOf(list, row == 0 ? 1 : 0), Qt::LeftButton, Qt::NoModifier, &why))
            return why;
        QString failed;
        const bool opened = realinput::PressRight(list->viewport(), CellOf(list, row), [&](QMenu& menu) {
            CDemoTerminal::Shot(&menu, QStringLiteral("tableviews/rows/") + name + QStringLiteral("_menu"));
            if (look)
                look(menu);
            QAction* item = ItemOf(menu, command);
            if (!item || !item->isEnabled()) {
                failed = item ? item->text() + QStringLiteral(" is greyed: ") + item->toolTip()
                              : QStringLiteral("the menu has no item %1: ").arg(command)
                                    + realinput::Texts(menu).join(u'|');
                menu.close();
                return;
            }
            if (!realinput::ChooseInOpenMenu(&menu, realinput::PathTo(&menu, item), realinput::By::Mouse, &failed)
                && failed.isEmpty())
                failed = QStringLiteral("the item was not chosen");
        }, &why);
        if (!opened)
            return why;
        if (failed.isEmpty() && view.GetSelectedCount() != 1)
            failed = QStringLiteral("the right click left %1 rows selected").arg(view.GetSelectedCount());
        return failed;
    }

    // The window of the case's table, open with the case's row in it and
    // another row to stand on first.
    CChildFrame* OpenWindow(const RowCommandCase& c)
    {
        const QString table = QLatin1String(c.table), board = QLatin1String(c.board), code = QLatin1String(c.code);
        if (table == QLatin1String("ORDERS")) {
            // Another security's order listed before the row's.
            EXPECT_TRUE(PlaceOrder(QStringLiteral("TQBR"), QStringLiteral("BRVK")));
            EXPECT_TRUE(PlaceOrder(board, code));
        } else if (table == QLatin1String("STOPORDERS")) {
            EXPECT_TRUE(PlaceStopOrder(QStringLiteral("TQBR"), QStringLiteral("BRVK")));
            EXPECT_TRUE(PlaceStopOrder(board, code));
        }
        CChildFrame* frame = nullptr;
        if (table == QLatin1String("ORDERBOOK")) {
            // The book the trader opens by a double click on the security.
            CChildFrame* securities = m_demo.TableWindow(QStringLiteral("SECURITIES"));
            CMteView& view = *securities->View();
            int row = -1;
            CDemoTerminal::PumpUntil([&] { return (row = RowOf(view, board, code)) >= 0; });
            QString why;
            EXPECT_TRUE(realinput::DoubleClick(view.List()->viewport(), CellOf(view.List(), row), &why))
                << why.toStdString();
            CDemoTerminal::PumpUntil([&] {
                frame = OrderbookOf(board, code);
                return frame && frame->View()->Model()->rowCount() > 3;
            });
        } else {
            if (const QString menu = MenuTextOf(table); !menu.isEmpty()) {
                EXPECT_TRUE(m_demo.Choose({QStringLiteral("Tables"), menu}));
            }
            CDemoTerminal::PumpUntil([&] {
                frame = m_demo.TableWindow(table);
                return frame && RowOf(*frame->View(), board, code) >= 0 && frame->View()->Model()->rowCount() > 1;
            });
        }
        if (frame) {
            m_demo.Frame().MdiArea()->setActiveSubWindow(frame);
            QCoreApplication::processEvents();
        }
        return frame;
    }

    CDemoTerminal m_demo;
};

class RowCommands : public DemoRows, public ::testing::WithParamInterface<RowCommandCase> {};

TEST_P(RowCommands, TheCommandOpensWhatTheRowClickedHolds)
{
    const RowCommandCase& c = GetParam();
    const QString name = QString::fromLatin1(c.name);
    const QString board = QLatin1String(c.board), code = QLatin1String(c.code);
    CChildFrame* frame = OpenWindow(c);
    ASSERT_NE(frame, nullptr) << "no " << c.table << " window with " << c.code;
    CMteView& view = *frame->View();

    // The row pressed on: the case's security, or in an order book a quote
    // past the first.
    const bool book = view.TableName() == QLatin1String("ORDERBOOK");
    const int row = book ? view.Model()->rowCount() / 2 : RowOf(view, board, code);
    ASSERT_GE(row, 0);
    // The security the trader used last, which no row here holds.
    Slot().m_strCurrentBoardID = QStringLiteral("TQBR");
    Slot().m_strCurrentSecCode = QStringLiteral("KRLN");
    const int chartsBefore = [&] {
        int n = 0;
        for (QMdiSubWindow* w : m_demo.Windows())
            n += qobject_cast<CHistoryChartFrame*>(w) ? 1 : 0;
        return n;
    }();

    Opened opened;
    const ModalReader reader(opened, name);
    std::optional<CLQuotation> quote;
    const QString failed = RightClickCommand(view, row, c.command, name, [&](QMenu&) {
        if (book)
            if (const auto* q = dynamic_cast<const CLQuotation*>(view.Model()->RowAt(row)))
                quote = *q;
    });
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();

    switch (c.opens) {
    case Opens::OrderWindow:
    case Opens::StopOrderWindow: {
        ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return !opened.kind.isEmpty() || !opened.box.isEmpty(); }))
            << "nothing opened";
        ASSERT_EQ(opened.kind.toStdString(), "order window") << opened.box.toStdString();
        EXPECT_EQ(opened.board.toStdString(), c.board);
        EXPECT_EQ(opened.code.toStdString(), c.code) << "the order window is for another security";
        EXPECT_EQ(opened.stop, c.opens == Opens::StopOrderWindow);
        if (quote) {
            EXPECT_EQ(opened.price, quote->PRICE) << "the price of the quote pressed on";
        } else if (view.TableName() != QLatin1String("ORDERS") && c.opens == Opens::OrderWindow) {
            EXPECT_NE(opened.price, 0) << "the price of the row's security";
        }
        break;
    }
    case Opens::Chart: {
        CHistoryChartFrame* chart = nullptr;
        ASSERT_TRUE(CDemoTerminal::PumpUntil([&] {
            int n = 0;
            for (QMdiSubWindow* w : m_demo.Windows())
                if (auto* f = qobject_cast<CHistoryChartFrame*>(w); f && f->IsPlot()) {
                    ++n;
                    chart = f;
                }
            return n > chartsBefore || !opened.box.isEmpty();
        })) << "no chart opened";
        ASSERT_TRUE(opened.box.isEmpty()) << opened.box.toStdString();
        ASSERT_NE(chart, nullptr);
        const CLSecurity* security = Slot().FindSecurity(board, code, false);
        ASSERT_NE(security, nullptr);
        EXPECT_EQ(chart->BoardsCombo()->currentText().toStdString(), c.board);
        EXPECT_TRUE(chart->windowTitle().contains(security->GetDisplayNameSpaced()))
            << chart->windowTitle().toStdString();
        EXPECT_TRUE(Slot().HasTableWindow(QStringLiteral("PLOT"), security->SECCODE));
        // The picture once the bars are drawn.
        CDemoTerminal::PumpUntil([&] { return chart->View()->m_plot.m_series[0].m_nBarCount > 0; }, 10000);
        CDemoTerminal::PumpFor(300);
        CDemoTerminal::Shot(chart, QStringLiteral("tableviews/rows/") + name + QStringLiteral("_chart"));
        break;
    }
    case Opens::Orderbook: {
        CChildFrame* bookWindow = nullptr;
        EXPECT_TRUE(CDemoTerminal::PumpUntil([&] { return (bookWindow = OrderbookOf(board, code)) != nullptr; }))
            << "no order book of " << c.code;
        if (bookWindow) {
            // The picture once the quotes are in.
            CDemoTerminal::PumpUntil([&] { return bookWindow->View()->Model()->rowCount() > 0; }, 10000);
            CDemoTerminal::Shot(bookWindow, QStringLiteral("tableviews/rows/") + name + QStringLiteral("_orderbook"));
        }
        break;
    }
    case Opens::Properties:
        ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return !opened.kind.isEmpty() || !opened.box.isEmpty(); }))
            << "nothing opened";
        ASSERT_EQ(opened.kind.toStdString(), "security properties") << opened.box.toStdString();
        EXPECT_EQ(opened.code.toStdString(), c.code);
        break;
    }
    EXPECT_TRUE(m_demo.Exit());
}

// A holding of a security the exchange has since withdrawn from the list:
// its order commands are greyed and say why, it offers no order book, and
// Open Chart says the code is invalid; nothing opens on another security.
TEST_F(DemoRows, AHoldingOfAWithdrawnSecurityOpensNothingElse)
{
    const RowCommandCase holding{"HoldingOfAWithdrawnSecurity", "FIRM_HOLDING_TOTAL", kOpenChart, "TQOB", "GVB26011",
                                 Opens::Chart};
    CChildFrame* frame = OpenWindow(holding);
    ASSERT_NE(frame, nullptr);
    CMteView& view = *frame->View();
    CLSecurity* security = Slot().FindSecurity(QStringLiteral("TQOB"), QStringLiteral("GVB26011"), true);
    ASSERT_NE(security, nullptr);
    // As the replica marks a row the exchange deleted.
    security->m_nState |= kStateDeleted;
    Slot().m_strCurrentBoardID = QStringLiteral("TQBR");
    Slot().m_strCurrentSecCode = QStringLiteral("KRLN");

    Opened opened;
    const ModalReader reader(opened, QString::fromLatin1(holding.name));
    QStringList greyed, offered;
    bool bookOffered = true;
    const QString failed = RightClickCommand(view, RowOf(view, QStringLiteral("TQOB"), QStringLiteral("GVB26011")),
                                             kOpenChart, QString::fromLatin1(holding.name), [&](QMenu& menu) {
        offered = realinput::Texts(menu);
        bookOffered = ItemOf(menu, viewcmd::Select) != nullptr;
        for (int id : {kAddBuyOrder, kAddSellOrder})
            if (QAction* item = ItemOf(menu, id); item && !item->isEnabled())
                greyed << item->toolTip();
    });
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    EXPECT_EQ(greyed.join(u'|').toStdString(),
              "The security of the selected holding is not listed in this session|"
              "The security of the selected holding is not listed in this session")
        << offered.join(u'|').toStdString();
    EXPECT_FALSE(bookOffered) << offered.join(u'|').toStdString();
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return !opened.box.isEmpty() || !opened.kind.isEmpty(); }));
    EXPECT_EQ(opened.box.toStdString(), "Security code is invalid");
    EXPECT_TRUE(opened.kind.isEmpty()) << "a " << opened.kind.toStdString() << " opened on " << opened.code.toStdString();
    security->m_nState &= uint8_t(~kStateDeleted);
    EXPECT_TRUE(m_demo.Exit());
}

// The holdings window by issue: Add Sell Order on a holding of an issue
// opens the order window on that issue of the security.
class DemoRowsByIssue : public DemoRows {
protected:
    void Prepare(CProfile& profile) override
    {
        profile.WriteProfileInt(QStringLiteral("Documents\\00\\FIRM_HOLDING_TOTAL"), QStringLiteral("Extended"), 1);
    }
};

TEST_F(DemoRowsByIssue, AddSellOrderOnAHoldingOfAnIssueOpensTheOrderWindowOnThatIssue)
{
    const RowCommandCase holding{"HoldingOfAnIssueAddSellOrder", "FIRM_HOLDING_TOTAL", kAddSellOrder, "TQBR", "BRVK",
                                 Opens::OrderWindow};
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return Slot().IssuesInUse(); }, 15000));
    ASSERT_TRUE(m_demo.Choose({QStringLiteral("Tables"), QStringLiteral("Firm Holding")}));
    CChildFrame* frame = nullptr;
    int row = -1;
    QString issueNumber;
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] {
        frame = m_demo.TableWindow(QStringLiteral("FIRM_HOLDING_TOTAL"));
        if (!frame || frame->View()->Model()->rowCount() < 2)
            return false;
        for (int i = 0; i < frame->View()->Model()->rowCount(); ++i)
            if (const auto* h = dynamic_cast<const CLHolding*>(frame->View()->Model()->RowAt(i));
                h && h->SECCODE.trimmed() == QLatin1String("BRVK") && !h->ISSUENUMBER.isEmpty()) {
                row = i;
                issueNumber = h->ISSUENUMBER;
            }
        return row >= 0;
    })) << "no holding of a Brenvik issue";
    Slot().m_strCurrentBoardID = QStringLiteral("TQBR");
    Slot().m_strCurrentSecCode = QStringLiteral("KRLN");

    Opened opened;
    const ModalReader reader(opened, QString::fromLatin1(holding.name));
    const QString failed = RightClickCommand(*frame->View(), row, kAddSellOrder, QString::fromLatin1(holding.name));
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return !opened.kind.isEmpty() || !opened.box.isEmpty(); }));
    ASSERT_EQ(opened.kind.toStdString(), "order window") << opened.box.toStdString();
    EXPECT_EQ(opened.code.toStdString(), "BRVK");
    EXPECT_EQ(opened.issue.toStdString(), issueNumber.toStdString()) << "the order window is for another issue";
    EXPECT_TRUE(m_demo.Exit());
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, RowCommands, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RowCommandCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

// What the running session answers its table models, seen in the real
// windows of a terminal logged in to the local gateway: the user's own order
// as an own level of its order book until it is withdrawn, the time-zone
// settings moving trade times and the trade report, other clients' orders
// shown only with the all-clients right, issue numbers of orders, trades and
// holdings, Russian board and market names under the Russian language, and
// the beep of a new own trade.
#include "support/TableFixture.h"

#include "app/MainFrame.h"
#include "app/Options.h"
#include "app/OptionsPages.h"
#include "controls/NumEdit.h"
#include "controls/StatusBarPanes.h"
#include "core/ScaledDecimal.h"
#include "core/iface/MicexCodes.h"
#include "core/iface/MicexIface.h"
#include "orders/OrderWindow.h"
#include "session/RequestSocket.h"
#include "tablemodel/Columns.h"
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
#include "tableviews/ViewExport.h"
#include "tableviews/export/TableExport.h"
#include "tools/gateway/Market.h"
#include "tests/support/ModalDialog.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimeZone>

#include <functional>
#include <vector>

namespace {

// Finds a control by its numeric id, which the windows carry as an object name: id 1113 is looked
// up as "ctl1113", at any depth below the window. The result is null when there is no such child
// or it is not a W, so a caller that uses it directly relies on the control being there.
template <class W>
W* Ctl(QWidget* window, int id)
{
    return window->findChild<W*>(QStringLiteral("ctl%1").arg(id));
}

// The demo market standing still (prices move only with the test's orders)
// on yesterday's clock, so that the server's clock always differs from the
// terminal's, with two dealing-desk logins that the gateway sends every
// client's rows: one with the all-clients right (bit 15), one without.
gateway::Scenario StillMarket()
{
    gateway::Scenario s = gateway::Scenario::Demo();
    s.speed = 0;
    s.stepsPerRefresh = 0;
    // One day back gives a clock difference of about -86400 seconds, which the time-zone test
    // waits for before it computes its expected times.
    s.date = QDate::currentDate().addDays(-1);
    gateway::User desk;
    desk.login = desk.password = QStringLiteral("desk");
    desk.clientId = 3;
    desk.account = QStringLiteral("L01-00000F03");
    desk.depoAccount = QStringLiteral("D01-00000F03");
    desk.allClients = true;
    // The rights are given by bit number, and this one arrives in the session as m_bRight15.
    desk.rights = {15};
    // A copy of the desk, so that it keeps allClients and the gateway sends it the same foreign
    // rows. Only the identity and the cleared rights differ, which leaves the right as the one
    // reason for a different window.
    gateway::User watcher = desk;
    watcher.login = watcher.password = QStringLiteral("watcher");
    watcher.clientId = 4;
    watcher.account = QStringLiteral("L01-00000F04");
    watcher.depoAccount = QStringLiteral("D01-00000F04");
    watcher.rights.clear();
    // Appended behind the demo's users, whose positions must stay as they are: the rights test
    // takes trader2 from index 1.
    s.users << desk << watcher;
    return s;
}

// Runs each test against the still market with message boxes answered by handlers instead of a
// person. The helpers send orders through the session and read the windows through their models,
// so that a test can compare what was sent with what is shown.
class SessionAnswers : public CTableFixture {
protected:
    void SetUp() override
    {
        // The scenario is set before the base class does its own set-up, so that everything
        // started from there on meets the still market and the two added logins.
        m_gate.ChangeScenario(StillMarket());
        CTableFixture::SetUp();
        // Answers Yes where the box offers it and Ok otherwise, so a confirmation lets the command
        // go on and no box waits for a click. The text is kept as "caption|text".
        m_previousBoxes = SetCommandBoxHandler([this](QWidget*, const QString& caption, const QString& text, int,
                                                      int buttons) {
            m_commandBoxes << caption + u'|' + text;
            return (buttons & QMessageBox::Yes) ? int(QMessageBox::Yes) : int(QMessageBox::Ok);
        });
        m_previousOrderBoxes = SetOrderBoxHandler([this](QWidget*, const QString& caption, const QString& text,
                                                         OrderBoxIcon) { m_commandBoxes << caption + u'|' + text; });
    }
    void TearDown() override
    {
        // Only a test that swapped the beeper has filled the pointer. The replacement is a local
        // object of that test's body, so the default must point back to the lasting one before
        // anything else sounds it.
        if (m_pInstalledBeeper)
            SetDefaultBeeper(m_pInstalledBeeper);
        // The runner's lambda holds references to locals of the test that set it, which no longer
        // exist here. It is therefore dropped before the base class closes down.
        SetOrderDialogRunner({});
        SetCommandBoxHandler(m_previousBoxes);
        SetOrderBoxHandler(m_previousOrderBoxes);
        CTableFixture::TearDown();
    }

    // Writes the login into the profile section of slot 00. It has to come before StartReady,
    // because the session logs in with what the profile holds by then.
    void LogInAs(const QString& login)
    {
        Prepare([&login](CProfile& p) {
            p.WriteProfileString(QStringLiteral("Initialization\\00"), QStringLiteral("Login"), login);
        });
    }

    // Gives the TQBR row itself, not a copy. An unknown code marks the test as failed and yields a
    // shared empty record, so the caller runs on without a null reference, and its own checks on
    // prices above zero then stop it.
    const CLSecurity& Security(const QString& code)
    {
        const CLSecurity* s = Slot0().FindSecurity(QStringLiteral("TQBR"), code, false);
        EXPECT_NE(s, nullptr) << code.toStdString();
        static const CLSecurity none;
        return s ? *s : none;
    }
    // Prices are held as integers, and the transaction and the dialog's price field take text. The
    // text has to follow the instrument's own DECIMALS or it would name another price.
    QString Price(const CLSecurity& s, int64_t value) { return FormatScaled(value, s.DECIMALS, false, false); }

    // A limit order of the logged-in user sent through the session: its
    // number, or the gateway's refusal.
    int64_t SendOrder(const QString& code, const QString& side, int64_t price, int64_t lots)
    {
        CRequestSocket& s = Slot0();
        const CLSecurity& security = Security(code);
        QString reply, numbers;
        // The number comes straight from the transaction's result. Callers take a value above zero
        // as accepted and use it as ORDERNO to find the order's row.
        return s.ExecuteTransaction(
            QStringLiteral("ORDER"),
            TransactionParams(s.m_exchangeIface, QStringLiteral("ORDER"),
                              {{"ACCOUNT", s.m_strDefTrdAccID}, {"BUYSELL", side}, {"MKTLIMIT", "L"}, {"SPLITFLAG", "S"},
                               {"IMMCANCEL", " "}, {"SECBOARD", "TQBR"}, {"SECCODE", code},
                               {"PRICE", Price(security, price)}, {"QUANTITY", QString::number(lots)},
                               {"BROKERREF", TextBeforeSlashOf(s.m_strBrokerRef)}}),
            reply, numbers);
    }
    // "trader2/desk" gives "trader2"; a reference without a slash is returned whole.
    static QString TextBeforeSlashOf(const QString& ref) { return ref.section(QLatin1Char('/'), 0, 0); }


    // The first view row whose table row satisfies the test, or -1.
    template <class Row>
    static int RowWhere(CMteView* view, const std::function<bool(const Row&)>& test)
    {
        // Rows of another type are skipped by the cast, not treated as an error. The index holds
        // only until the table changes, so the tests wrap this search in lambdas and repeat it at
        // each look instead of keeping the number.
        for (int i = 0; i < view->Model()->rowCount(); ++i)
            if (auto* r = dynamic_cast<Row*>(view->Model()->RowAt(i)); r && test(*r))
                return i;
        return -1;
    }
    // The text of a view row's cell of the field; a null text when the
    // window has no such column.
    static QString Cell(CMteView* view, int row, int64_t field)
    {
        // A row of -1 from RowWhere is accepted and gives a null text, so both calls can be
        // chained inside a wait while the row is still on its way. For the same reason an empty
        // text does not tell an empty cell from a missing row or column.
        const int column = view->Model()->ColumnOfField(field);
        if (row < 0 || column < 0)
            return QString();
        return view->Model()->index(row, column).data().toString();
    }
    static void SelectRow(CMteView* view, int row)
    {
        QItemSelectionModel* selection = view->List()->selectionModel();
        // The old selection goes first so that a command acts on this row alone. The current index
        // is then moved with NoUpdate, which leaves the selection just made untouched.
        selection->clearSelection();
        const QModelIndex index = view->List()->model()->index(row, 0);
        selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }

    CommandBoxHandler m_previousBoxes;
    OrderBoxHandler m_previousOrderBoxes;
    QStringList m_commandBoxes;
    // Null means that the test left the default beeper alone, and TearDown then restores nothing.
    IBeeper* m_pInstalledBeeper = nullptr;
};

// Follows one order through two windows: sent from the book by the order dialog, found there as an
// own level, then withdrawn from ORDERS by the number the gateway gave it.
TEST_F(SessionAnswers, AnOwnOrderShowsAsAnOwnLevelOfItsBookUntilItIsWithdrawn)
{
    ASSERT_TRUE(StartReady());
    CChildFrame* frame = OpenBookByEnter(QStringLiteral("BRVK"));
    ASSERT_NE(frame, nullptr);
    CMteView* book = frame->View();
    ASSERT_TRUE(PumpUntil([&] { return book->Model()->rowCount() > 2; }, 15000));
    // Own orders are merged into a book that shows extended data.
    RunViewCommand(*book, viewcmd::ExtendedData);
    ASSERT_TRUE(book->Replica()->Extended);
    ASSERT_TRUE(PumpUntil([&] { return book->Model()->rowCount() > 2; }, 15000));
    ASSERT_GE(book->Model()->ColumnOfField(OwnColumn::MYORDERS), 0);
    ASSERT_GE(book->Model()->ColumnOfField(OwnColumn::MYVOLUME), 0);

    const CLSecurity& security = Security(QStringLiteral("BRVK"));
    int32_t bestBid = 0;
    // The best bid is taken from the replica's rows, so it does not depend on how the window sorts
    // them. Rows without a quantity are passed over, since nobody bids there.
    for (const CItem* r : *book->Replica())
        if (auto* q = dynamic_cast<const CLQuotation*>(r); q && q->BUYSELL == QLatin1String("B") && q->QUANTITY > 0)
            bestBid = std::max(bestBid, q->PRICE);
    ASSERT_GT(bestBid, 0);
    // Two price steps under the best bid keep the buy resting in the queue. With a best bid of
    // 10000 and a MINSTEP of 5 the order goes in at 9990; a MINSTEP of 0 counts as 1 and gives
    // 9998.
    const int32_t own = bestBid - 2 * std::max<int32_t>(1, int32_t(security.MINSTEP));
    const int offer = RowWhere<CLQuotation>(book, [](const CLQuotation& q) { return q.BUYSELL == QLatin1String("S"); });
    ASSERT_GE(offer, 0);

    // The order dialog opened on an offer buys; it is sent below the best bid.
    SelectRow(book, offer);
    // Stands in for the dialog's modal run: it fills the fields with real key strokes, presses the
    // button and hands back the result. Each field is selected whole first, so that the typed text
    // replaces whatever the dialog had prefilled.
    SetOrderDialogRunner([&](QDialog& dialog) {
        dialog.show();
        auto* amount = Ctl<CNumEdit>(&dialog, 1113);
        amount->setFocus();
        amount->selectAll();
        QTest::keyClicks(amount, QStringLiteral("3"));
        auto* price = Ctl<CNumEdit>(&dialog, 1115);
        price->setFocus();
        price->selectAll();
        QTest::keyClicks(price, Price(security, own));
        auto* condition = Ctl<QComboBox>(&dialog, 1031);
        // The item is sought by its text, so the test does not depend on its position in the list.
        const int queue = condition->findText(QStringLiteral("Put in queue"));
        PickChoice(condition, condition->itemText(queue));
        SaveScreenshot(&dialog, QStringLiteral("tableviews_order_dialog_below_the_best_bid"));
        // The click ends the dialog, and the result read on the next line is what the command goes
        // on with.
        QTest::mouseClick(Ctl<QPushButton>(&dialog, 1), Qt::LeftButton);
        return dialog.result();
    });
    // The journal's length before the command shows afterwards that exactly one transaction
    // reached the gateway, and makes the last entry surely this order.
    const qsizetype sent = m_gate.Journal().size();
    RunViewCommand(*book, 36000);
    ASSERT_EQ(m_gate.Journal().size(), sent + 1);
    const gateway::JournalEntry order = m_gate.Journal().back();
    ASSERT_GT(order.result, 0) << order.replyText.toStdString();
    EXPECT_EQ(order.Field(QStringLiteral("BUYSELL")), QStringLiteral("B"));

    // Looked up anew at each use, because the level's row number moves when levels come or go.
    // Price and side together identify it.
    auto ownLevel = [&] {
        return RowWhere<CLQuotation>(book, [&](const CLQuotation& q) {
            return q.PRICE == own && q.BUYSELL == QLatin1String("B");
        });
    };
    // The session learns of the order by a later refresh, not by the reply, hence the wait.
    // MYORDERS counts orders and so reads 1, while MYVOLUME below reads the 3 lots typed into the
    // dialog.
    ASSERT_TRUE(PumpUntil([&] { return Cell(book, ownLevel(), OwnColumn::MYORDERS) == QLatin1String("1"); }, 15000))
        << Cell(book, ownLevel(), OwnColumn::MYORDERS).toStdString();
    EXPECT_EQ(Cell(book, ownLevel(), OwnColumn::MYVOLUME), QStringLiteral("3"));
    // No other level holds an own order.
    for (int i = 0; i < book->Model()->rowCount(); ++i)
        if (i != ownLevel()) {
            EXPECT_TRUE(Cell(book, i, OwnColumn::MYORDERS).isEmpty()) << i;
        }
    frame->resize(420, 520);
    PumpEvents();
    SaveScreenshot(frame, QStringLiteral("tableviews_orderbook_own_level"));

    // Withdrawn from the ORDERS window, it leaves the book.
    CChildFrame* ordersFrame = OpenTable(QStringLiteral("ORDERS"));
    ASSERT_NE(ordersFrame, nullptr);
    CMteView* orders = ordersFrame->View();
    auto orderRow = [&] {
        // The transaction's result is the order number, which ties this row to the order sent from
        // the book and not to some other order of the user.
        return RowWhere<CLOrder>(orders, [&](const CLOrder& o) { return o.ORDERNO == order.result; });
    };
    ASSERT_TRUE(PumpUntil([&] { return orderRow() >= 0; }, 15000));
    SelectRow(orders, orderRow());
    SaveScreenshot(ordersFrame, QStringLiteral("tableviews_orders_own_order_to_withdraw"));
    RunViewCommand(*orders, 36002);
    // The journal shows that the command withdrew this one order by its number, before the windows
    // are asked about the effect.
    EXPECT_EQ(m_gate.Journal().back().name, QStringLiteral("WD_ORDER_BY_NUMBER"));
    // Satisfied both when the level stays with an empty cell and when the whole level vanishes,
    // since Cell gives a null text for a row that is not found.
    EXPECT_TRUE(PumpUntil([&] { return Cell(book, ownLevel(), OwnColumn::MYORDERS).isEmpty(); }, 15000));
    EXPECT_TRUE(Cell(book, ownLevel(), OwnColumn::MYVOLUME).isEmpty());
}

// Makes one trade, then applies each setting through the options sheet and compares the same trade
// in three places: the TRADES window, the ALL_TRADES window and the written report.
TEST_F(SessionAnswers, TimeZoneSettingsMoveTradeTimesAndTheTradeReportByTheirRule)
{
    ASSERT_TRUE(StartReady());
    CChildFrame* tradesFrame = OpenTable(QStringLiteral("TRADES"));
    CChildFrame* allFrame = OpenTable(QStringLiteral("ALL_TRADES"));
    ASSERT_NE(tradesFrame, nullptr);
    ASSERT_NE(allFrame, nullptr);
    CMteView* trades = tradesFrame->View();
    CMteView* all = allFrame->View();
    const CLSecurity& security = Security(QStringLiteral("BRVK"));
    ASSERT_GT(security.OFFER, 0);
    // Buying at the offer price meets a waiting seller, so the order trades at once and fills both
    // trade windows.
    ASSERT_GT(SendOrder(QStringLiteral("BRVK"), QStringLiteral("B"), security.OFFER, 1), 0);
    ASSERT_TRUE(PumpUntil([&] { return trades->Model()->rowCount() > 0 && all->Model()->rowCount() > 0; }, 15000));
    const auto* trade = dynamic_cast<const CLTrade*>(trades->Model()->RowAt(0));
    ASSERT_NE(trade, nullptr);
    const int64_t t = trade->TRADETIME;
    // The same trade is found by its number in the market-wide table, where it need not be the
    // first row.
    const int allRow = RowWhere<CLBaseTrade>(all, [&](const CLBaseTrade& r) { return r.TRADENO == trade->TRADENO; });
    ASSERT_GE(allRow, 0);
    // The difference has to be in place before it is read below. The gateway's day-old clock puts
    // it near -86400, far beyond this limit of one hour, while a difference not yet measured would
    // not pass.
    ASSERT_TRUE(PumpUntil([&] { return Slot0().m_nServerTimeOffset < -3600; }, 15000))
        << "the gateway's clock runs on yesterday";

    auto local = [](int64_t seconds) { return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("HH:mm:ss")); };
    auto utc = [](int64_t seconds) {
        return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()).toString(QStringLiteral("HH:mm:ss"));
    };
    // Negative here, so taking it off moves a time forward: a trade stamped yesterday lands about
    // a day later, near the terminal's own clock.
    const int64_t difference = Slot0().m_nServerTimeOffset;
    struct Case {
        int mode;
        int offsetHours;
        QString expected;
    };
    // A trade made at 10:00:00 UTC is expected as 13:00:00 with offset 3 and as 03:00:00 with
    // offset -7. The last case leaves a 5 in the offset field under the automatic mode to show
    // that it is ignored there.
    const Case cases[] = {
        {0, 0, local(t - difference)},   // automatic: the server's clock difference taken off
        {1, 0, local(t)},                // local time as it stands
        {2, 0, utc(t)},                  // the offset from UTC
        {2, 3, utc(t + 3 * 3600)},
        {2, -7, utc(t - 7 * 3600)},
        {0, 5, local(t - difference)},   // the offset counts only in its own mode
    };
    const QString report = m_dir.filePath(QStringLiteral("report.csv"));
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("mode %1, offset %2").arg(c.mode).arg(c.offsetHours).toStdString());
        {
            // The sheet lives in a block of its own, so it is gone before the windows are checked.
            // What they show then comes from the applied settings alone.
            COptions sheet(m_nSlot, 2008, &Frame(), 1);
            sheet.show();
            auto* zone = Ctl<QComboBox>(&sheet.MonitorPage(), COptionsPage2::IDC_TIME_ZONE);
            auto* offset = Ctl<QLineEdit>(&sheet.MonitorPage(), COptionsPage2::IDC_TIME_ZONE_OFFSET);
            ASSERT_NE(zone, nullptr);
            ASSERT_NE(offset, nullptr);
            // The mode number doubles as the item's position in the list, and the check of
            // m_nTimeZoneMode below holds the two together.
            PickChoice(zone, zone->itemText(c.mode));
            offset->selectAll();
            QTest::keyClicks(offset, QString::number(c.offsetHours));
            SaveScreenshot(&sheet, QStringLiteral("tableviews_monitor_time_zone_%1_%2").arg(c.mode).arg(c.offsetHours));
            QTest::mouseClick(sheet.ApplyButton(), Qt::LeftButton);
        }
        EXPECT_EQ(Slot0().m_nTimeZoneMode, c.mode);
        EXPECT_EQ(Slot0().m_nTimeZoneOffset, c.offsetHours);
        // The open windows are read without a wait: applying the setting must already have changed
        // what their cells answer.
        EXPECT_EQ(Cell(trades, 0, FieldCode::TRADETIME), c.expected);
        EXPECT_EQ(Cell(all, allRow, FieldCode::TRADETIME), c.expected);
        // All cases write to the same path, so the previous report is removed first; otherwise a
        // report that was not written could be mistaken for a new one.
        QFile::remove(report);
        ASSERT_TRUE(ViewExporter(*trades)->WriteTradeReport(report, false));
        QFile file(report);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The second line is the one compared, and it has to begin with the trade's time.
        // Splitting also yields an empty last piece when the text ends with a line break.
        const QList<QByteArray> lines = file.readAll().split('\n');
        ASSERT_GE(lines.size(), 2);
        EXPECT_TRUE(lines[1].startsWith(c.expected.toLatin1())) << lines[1].toStdString();
    }
    SaveScreenshot(tradesFrame, QStringLiteral("tableviews_trades_time_zone"));
    SaveScreenshot(allFrame, QStringLiteral("tableviews_all_trades_time_zone"));
}

// Who the terminal logs in as, and whether the other client's order shows.
struct RightsCase {
    const char* login;
    bool seesOthers;
};

class OtherClientsOrders : public SessionAnswers, public ::testing::WithParamInterface<RightsCase> {};

// Places one order as the logged-in user and one as another client, both in the same instrument at
// the same price, so that only their owner can make the window treat them differently.
TEST_P(OtherClientsOrders, ShowOnlyWithTheAllClientsRight)
{
    const RightsCase c = GetParam();
    LogInAs(QString::fromLatin1(c.login));
    ASSERT_TRUE(StartReady());
    EXPECT_EQ(Slot0().m_bRight15 != 0, c.seesOthers);
    CChildFrame* frame = OpenTable(QStringLiteral("ORDERS"));
    ASSERT_NE(frame, nullptr);
    CMteView* view = frame->View();
    const CLSecurity& security = Security(QStringLiteral("KRLN"));
    // Half the bid is far below the market, so both buys stay in the queue and remain active
    // orders. A bid of 13000 gives 6500; a missing bid gives 0 and stops the test on the next
    // line.
    const int64_t far = int64_t(security.BID) / 2;
    ASSERT_GT(far, 0);
    // The desk's own order, and one of another client placed at the gateway.
    const int64_t mine = SendOrder(QStringLiteral("KRLN"), QStringLiteral("B"), far, 1);
    ASSERT_GT(mine, 0);
    // Taken by position, so the login is checked at once: a changed demo user list fails here and
    // not in some later comparison.
    gateway::User other = m_gate.GetScenario().users.at(1);
    ASSERT_EQ(other.login, QStringLiteral("trader2"));
    // Goes directly to the market in the other user's name, past the terminal's session. The
    // terminal can learn of this order only from the rows the gateway sends it.
    const gateway::TransactionOutcome theirs = m_gate.Market().Execute(
        QStringLiteral("ORDER"),
        TransactionParams(Slot0().m_exchangeIface, QStringLiteral("ORDER"),
                          {{"ACCOUNT", other.account}, {"BUYSELL", "B"}, {"MKTLIMIT", "L"}, {"SPLITFLAG", "S"},
                           {"SECBOARD", "TQBR"}, {"SECCODE", "KRLN"}, {"PRICE", Price(security, far)},
                           {"QUANTITY", "2"}, {"BROKERREF", "trader2/desk"}}),
        other);
    ASSERT_GT(theirs.result, 0) << theirs.message.toStdString();
    auto rowOf = [&](int64_t number) {
        return RowWhere<CLOrder>(view, [number](const CLOrder& o) { return o.ORDERNO == number; });
    };
    ASSERT_TRUE(PumpUntil([&] { return rowOf(mine) >= 0; }, 15000));
    // Both rows reached the replica; the window decides by the right.
    ASSERT_TRUE(PumpUntil([&] { return Slot0().FindOrderByNumber(theirs.result) != nullptr; }, 15000));
    if (c.seesOthers) {
        EXPECT_TRUE(PumpUntil([&] { return rowOf(theirs.result) >= 0; }));
    }
    // The row is already in the replica, so its absence from the window now means it was held back
    // and not merely late. Without that earlier wait the watcher's case could pass before the row
    // had arrived.
    PumpEvents();
    EXPECT_EQ(rowOf(theirs.result) >= 0, c.seesOthers);
    SaveScreenshot(frame, QStringLiteral("tableviews_orders_as_") + QString::fromLatin1(c.login));
}

// The generator names the runs after their logins, so a failure reads as desk or watcher instead
// of an index.
INSTANTIATE_TEST_SUITE_P(Logins, OtherClientsOrders,
                         ::testing::Values(RightsCase{"desk", true}, RightsCase{"watcher", false}),
                         [](const ::testing::TestParamInfo<RightsCase>& info) { return std::string(info.param.login); });

TEST_F(SessionAnswers, IssueNumbersAreOfferedAndFilledOnOrdersTradesAndHoldings)
{
    // The holdings window shows the rows by issue.
    Prepare([](CProfile& p) {
        p.WriteProfileInt(QStringLiteral("Documents\\00\\FIRM_HOLDING_TOTAL"), QStringLiteral("Extended"), 1);
    });
    ASSERT_TRUE(StartReady());
    QString issueNumber;
    // The expected number is read from the gateway's own ISSUES rows, so the terminal's answer is
    // compared with its source and not with itself.
    for (const auto& row : m_gate.Market().Rows(QStringLiteral("ISSUES")))
        if (row.value(QStringLiteral("SECCODE")) == QLatin1String("BRVK"))
            issueNumber = row.value(QStringLiteral("ISSUENUMBER"));
    ASSERT_FALSE(issueNumber.isEmpty());
    ASSERT_TRUE(PumpUntil([&] { return Slot0().IssuesInUse(); }, 15000));

    CChildFrame* ordersFrame = OpenTable(QStringLiteral("ORDERS"));
    CChildFrame* tradesFrame = OpenTable(QStringLiteral("TRADES"));
    CChildFrame* holdingsFrame = OpenTable(QStringLiteral("FIRM_HOLDING_TOTAL"));
    ASSERT_NE(ordersFrame, nullptr);
    ASSERT_NE(tradesFrame, nullptr);
    ASSERT_NE(holdingsFrame, nullptr);
    const CLSecurity& security = Security(QStringLiteral("BRVK"));
    // One buy at the offer price serves all three windows: it leaves an order, trades at once and
    // so brings a trade and a holding in the instrument.
    const int64_t order = SendOrder(QStringLiteral("BRVK"), QStringLiteral("B"), security.OFFER, 1);
    ASSERT_GT(order, 0);

    // Pairs a window with its own way of finding the row, because an order, a trade and a holding
    // are recognised by different fields. The finders refer to the order number above by reference
    // and are used only while it exists.
    struct Window {
        const char* table;
        CMteView* view;
        std::function<int(CMteView*)> row;
    };
    const Window windows[] = {
        {"ORDERS", ordersFrame->View(),
         [&](CMteView* v) { return RowWhere<CLOrder>(v, [&](const CLOrder& o) { return o.ORDERNO == order; }); }},
        {"TRADES", tradesFrame->View(),
         [&](CMteView* v) { return RowWhere<CLTrade>(v, [&](const CLTrade& t) { return t.ORDERNO == order; }); }},
        {"FIRM_HOLDING_TOTAL", holdingsFrame->View(), [&](CMteView* v) {
             return RowWhere<CLHolding>(v, [&](const CLHolding& h) { return h.SECCODE.trimmed() == QLatin1String("BRVK"); });
         }},
    };
    for (const Window& w : windows) {
        SCOPED_TRACE(w.table);
        // Two separate things are checked: the field is in the table's field list, and the window
        // also has a column for it. Cell would give a null text without the column, so that is
        // required before the wait.
        const bool offered = std::any_of(w.view->Replica()->m_fields.begin(), w.view->Replica()->m_fields.end(),
                                         [](const BASEFIELD& f) { return f.id == OwnColumn::ISSUENUMBER; });
        EXPECT_TRUE(offered);
        ASSERT_GE(w.view->Model()->ColumnOfField(OwnColumn::ISSUENUMBER), 0) << "the column is in the window";
        EXPECT_TRUE(PumpUntil([&] { return Cell(w.view, w.row(w.view), OwnColumn::ISSUENUMBER) == issueNumber; }, 15000))
            << Cell(w.view, w.row(w.view), OwnColumn::ISSUENUMBER).toStdString();
    }
    // By issue, every holding shown has one.
    CMteView* holdings = holdingsFrame->View();
    // The cast here is unchecked, unlike the one in RowWhere, and relies on this window holding
    // nothing but CLHolding rows. The wait above has already found the BRVK row, so the loop does
    // not run over an empty table.
    for (int i = 0; i < holdings->Model()->rowCount(); ++i)
        EXPECT_FALSE(static_cast<CLHolding*>(holdings->Model()->RowAt(i))->ISSUECODE.isEmpty()) << i;
    SaveScreenshot(holdingsFrame, QStringLiteral("tableviews_holdings_by_issue"));
    SaveScreenshot(ordersFrame, QStringLiteral("tableviews_orders_with_issue_numbers"));
    SaveScreenshot(tradesFrame, QStringLiteral("tableviews_trades_with_issue_numbers"));
}

TEST_F(SessionAnswers, UnderTheRussianLanguageBoardsAndMarketsShowTheirRussianNames)
{
    // Language and column are written before the start, so the session logs in under Russian and
    // the BOARDS window opens with the name column. Without that column Cell would give null texts
    // for its rows.
    Prepare([](CProfile& p) {
        p.WriteProfileString(QStringLiteral("Initialization"), QStringLiteral("Language"), QStringLiteral("RUS"));
        // The boards' names are not among the default columns: the user
        // has shown them.
        p.WriteProfileInt(QStringLiteral("Documents\\00\\BOARDS\\Columns\\BOARDNAME"), QStringLiteral("Visible"), 1);
    });
    ASSERT_TRUE(StartReady());
    EXPECT_EQ(Slot0().Language(), QStringLiteral("RUS"));
    struct Names {
        const char* table;
        int64_t field;
        QString russian;   // of TQBR and of FOND
        QString latin;
    };
    const Names names[] = {
        {"BOARDS", FieldCode::BOARDNAME, QStringLiteral("Акции"), QStringLiteral("Shares")},
        {"MARKETS", FieldCode::MARKETNAME, QStringLiteral("Фондовый рынок"), QStringLiteral("Shares and bonds")},
    };
    for (const Names& n : names) {
        SCOPED_TRACE(n.table);
        CChildFrame* frame = OpenTable(QString::fromLatin1(n.table));
        ASSERT_NE(frame, nullptr);
        CMteView* view = frame->View();
        ASSERT_TRUE(PumpUntil([&] { return view->Model()->rowCount() > 0; }, 15000));
        // Names of all rows are collected first, because the order of boards and markets is not
        // assumed. The Russian name must be among them and the Latin one must not, which also
        // catches a table showing both.
        QStringList shown;
        for (int i = 0; i < view->Model()->rowCount(); ++i)
            shown << Cell(view, i, n.field);
        EXPECT_TRUE(shown.contains(n.russian)) << shown.join(QLatin1Char(',')).toStdString();
        EXPECT_FALSE(shown.contains(n.latin));
        SaveScreenshot(frame, QStringLiteral("tableviews_%1_in_russian").arg(QString::fromLatin1(n.table).toLower()));
    }
}

TEST_F(SessionAnswers, ANewOwnTradeSoundsTheInstalledBeeperAtTheTradesFrequency)
{
    ASSERT_TRUE(StartReady());
    // Notes the frequency of each tone instead of sounding it, and does not wait in Pause, so the
    // test neither makes noise nor loses time.
    struct Counting : IBeeper {
        void Beep(int frequency, int) override { tones.push_back(frequency); }
        void Pause(int) override {}
        std::vector<int> tones;
    } counting;
    // Kept in the fixture and not in a local, so TearDown can put it back even when a failed
    // assertion leaves the test early.
    m_pInstalledBeeper = DefaultBeeper();
    ASSERT_NE(m_pInstalledBeeper, nullptr);
    SetDefaultBeeper(&counting);
    CChildFrame* tradesFrame = OpenTable(QStringLiteral("TRADES"));
    ASSERT_NE(tradesFrame, nullptr);
    {
        COptions sheet(m_nSlot, 2008, &Frame(), 1);
        sheet.show();
        auto* beep = Ctl<QAbstractButton>(&sheet.MonitorPage(), COptionsPage2::IDC_BEEP_TRADES);
        ASSERT_NE(beep, nullptr);
        // A click toggles the box, so it is made only when the box is off; clicking one already on
        // would switch the beep off.
        if (!beep->isChecked())
            QTest::mouseClick(beep, Qt::LeftButton);
        SaveScreenshot(&sheet, QStringLiteral("tableviews_monitor_beep_on_trades"));
        QTest::mouseClick(sheet.ApplyButton(), Qt::LeftButton);
    }
    ASSERT_EQ(Slot0().m_bBeepOnTrades, 1);
    // Opening the window and applying the options must have been silent, so that the tones counted
    // below belong to the new trade.
    ASSERT_TRUE(counting.tones.empty());
    const CLSecurity& security = Security(QStringLiteral("BRVK"));
    ASSERT_GT(SendOrder(QStringLiteral("BRVK"), QStringLiteral("B"), security.OFFER, 1), 0);
    ASSERT_TRUE(PumpUntil([&] { return tradesFrame->View()->Model()->rowCount() > 0; }, 15000));
    // The whole sequence is compared, so a missing tone, an additional one or another frequency
    // fails alike.
    EXPECT_EQ(counting.tones, (std::vector<int>{440, 440})) << "two tones for a block with new trades";
    SaveScreenshot(tradesFrame, QStringLiteral("tableviews_trades_new_own_trade"));
}

// The indicator exists only while the export runs inside its call, so it is caught by an event
// filter on the status bar and its absence is checked afterwards.
TEST_F(SessionAnswers, AWindowsExportShowsItsProgressInTheStatusBarWhileItRuns)
{
    ASSERT_TRUE(StartReady());
    CMteView* view = TableFrame(QStringLiteral("SECURITIES"))->View();
    CPaneStatusBar* bar = Frame().PaneBar();
    ASSERT_NE(bar, nullptr);
    // Every indicator the bar is given while the export writes.
    struct Watch : QObject {
        bool eventFilter(QObject*, QEvent* e) override
        {
            // ChildPolished is used because at ChildAdded the child may still be under
            // construction, and the cast to CProgressBar would then miss it. The same bar reported
            // twice is counted once.
            if (e->type() == QEvent::ChildPolished)
                if (auto* p = qobject_cast<CProgressBar*>(static_cast<QChildEvent*>(e)->child()); p && !seen.contains(p))
                    seen << p;
            // False lets each event go on to the status bar, which works as it would without the
            // watch.
            return false;
        }
        // Serves for counting and comparing addresses only. The indicators are gone once the
        // export ends, so the entries must not be dereferenced after that.
        QList<QObject*> seen;
    } watch;
    bar->installEventFilter(&watch);
    const QString path = m_dir.filePath(QStringLiteral("securities.txt"));
    ASSERT_TRUE(ViewExporter(*view)->ExportText(path, 0));
    bar->removeEventFilter(&watch);
    EXPECT_EQ(watch.seen.size(), 1) << "one indicator for the one export";
    EXPECT_TRUE(bar->findChildren<CProgressBar*>().isEmpty()) << "gone with the export";
    EXPECT_EQ(bar->GetPaneText(0), CPaneStatusBar::IdleMessage());
    // A file that does not exist also has size 0 here, so this covers both a missing and an empty
    // export.
    EXPECT_GT(QFileInfo(path).size(), 0);
}

} // namespace

// The order window driven through its controls against the local gateway:
// what OK sends and how the market takes it, market and stop orders, a
// refused order, and changing an order (withdrawn at opening, re-entered by
// Esc, left withdrawn by Delete, not withdrawable once filled).
#include "controls/LoopGuard.h"
#include "support/GatewaySender.h"
#include "support/OrderFixture.h"
#include "tests/core/support/QStringPrinter.h"
#include "tests/support/RealInput.h"
#include "tests/support/Screenshot.h"

#include "controls/NumEdit.h"
#include "core/ScaledDecimal.h"
#include "core/TextHelpers.h"
#include "orders/EnumValues.h"
#include "orders/CalcWindow.h"
#include "orders/OrderWindow.h"
#include "platform/Profile.h"
#include "session/SlotMessages.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Holding.h"
#include "tables/rows/Positions.h"
#include "tables/rows/Quote.h"
#include "tables/rows/Reference.h"
#include "tools/gateway/LocalGateway.h"

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <memory>

namespace {

using namespace orderfixture;

// Creates the one Qt application the process may have, unless one exists already. It must run
// before the first widget is built, so the fixture calls it from its suite setup.
void EnsureWidgetApplication()
{
    if (!QApplication::instance()) {
        // Static, because Qt's application object keeps referring to argc and argv for as long as
        // it lives; plain locals would be gone once this function returns.
        static int argc = 1;
        static char name[] = "orders_order_window_test";
        static char* argv[] = {name, nullptr};
        // Held by no variable and deleted nowhere: the application lasts until the process ends,
        // so suites that run later find it through instance().
        new CGuardedApplication(argc, argv);
    }
}

// Finds a control by number through its object name: 1113 becomes "ctl1113". The search goes
// through nested children too. The result is null when no such child exists or it is not a W, and
// most callers use it unchecked, so W must fit the control; QWidget fits any of them.
template <class W>
W* Ctl(QWidget* window, int id)
{
    return window->findChild<W*>(QStringLiteral("ctl%1").arg(id));
}

// Lets the window lay itself out for what it shows, then keeps its picture.
void Shot(QWidget* window, const QString& name)
{
    // Layout and paint requests wait in the event queue after a change, so they are run first;
    // otherwise the picture could show the window as it was before.
    QCoreApplication::processEvents();
    // An empty result means that nothing was saved. This is an EXPECT, so a missing picture marks
    // the test as failed but lets its remaining checks run.
    EXPECT_FALSE(SaveScreenshot(window, name).isEmpty()) << name.toStdString();
}

// One message box as the window asked for it, recorded by the fixture's handler in place of a box
// on the screen.
struct ShownBox {
    QString caption;
    QString text;
    OrderBoxIcon icon;
};

// Gives every test its own gateway, a sender connected to it, and copies of the market's boards
// and securities. Context() hands windows raw pointers into these members, so a window must be
// gone before the fixture is; tests keep their windows as locals, which end first. googletest
// builds a new fixture for each test, so orders, journal and changed prices do not carry over.
class OrderWindowFixture : public ::testing::Test {
protected:
    // Runs once, before the first fixture object is constructed, so the application already exists
    // when members and windows are created.
    static void SetUpTestSuite() { EnsureWidgetApplication(); }

    // The order matters: the gateway has to run before the sender connects to it, and the rows are
    // copied from its market afterwards. An ASSERT that fails here ends the setup, and googletest
    // then skips the test body.
    void SetUp() override
    {
        ASSERT_TRUE(m_gateway.Start(0));
        m_sender = std::make_unique<GatewaySender>(m_gateway);
        ASSERT_TRUE(m_sender->Connected());
        // Only these two boards are offered. The ordinary tests trade on TQBR; the CCP repo test
        // needs EQRP beside it to see that the window tells them apart.
        for (const char* id : {"TQBR", "EQRP"}) {
            auto board = std::make_unique<CLBoard>();
            board->BOARDID = QString::fromLatin1(id);
            board->MARKETID = QStringLiteral("FOND");
            m_boards.push_back(std::move(board));
        }
        for (const auto& row : m_gateway.Market().Rows(QStringLiteral("SECURITIES"))) {
            const QString board = row.value(QStringLiteral("SECBOARD"));
            // Securities of other boards are left out, so each security in the context belongs to
            // a board the context also lists.
            if (board != QLatin1String("TQBR") && board != QLatin1String("EQRP"))
                continue;
            // DECIMALS sets the scale of the whole-number prices copied below: with 2 decimals,
            // 41255 stands for 412.55.
            auto s = std::make_unique<CLSecurity>(MakeSecurity(row.value(QStringLiteral("SECBOARD")),
                                                               row.value(QStringLiteral("SECCODE")),
                                                               row.value(QStringLiteral("DECIMALS")).toInt()));
            s->SHORTNAME = row.value(QStringLiteral("SHORTNAME"));
            s->MARKETCODE = QStringLiteral("FOND");
            // These prices are a copy taken at setup. A test may change them to steer what the
            // window shows, while the gateway goes on matching against its own market.
            s->BID = row.value(QStringLiteral("BID")).toInt();
            s->OFFER = row.value(QStringLiteral("OFFER")).toInt();
            s->WAPRICE = row.value(QStringLiteral("WAPRICE")).toInt();
            m_securities.push_back(std::move(s));
        }
        // Boxes are recorded rather than shown, so a test runs on without anyone to press OK. The
        // handler returned here is the one that was in force before and is kept for TearDown.
        m_previousHandler = SetOrderBoxHandler([this](QWidget*, const QString& caption, const QString& text,
                                                      OrderBoxIcon icon) { m_boxes.push_back({caption, text, icon}); });
    }

    // The handler set in SetUp captures this fixture, so it must be taken out before the fixture
    // is destroyed; a box shown later would otherwise write into a dead object.
    void TearDown() override { SetOrderBoxHandler(m_previousHandler); }

    // Looks a security up by code and board together, since a code may be listed on both: BRVK is
    // used on TQBR and on EQRP. The reference points at the fixture's own copy, the same object
    // the windows read.
    const CLSecurity& Security(const QString& code, const QString& board = QStringLiteral("TQBR")) const
    {
        for (const auto& s : m_securities) {
            if (s->SECCODE == code && s->SECBOARD == board)
                return *s;
        }
        // ADD_FAILURE records the failure but does not leave the function. The first security is
        // returned only because a reference must refer to something, which needs at least one to
        // be loaded.
        ADD_FAILURE() << "no security " << code.toStdString();
        return *m_securities.front();
    }

    // Builds a new context on every call, so a test can alter its copy, for instance price limits
    // or calculator callbacks, before passing it to a window. The rows and the sender stay owned
    // by the fixture.
    OrderWindowContext Context()
    {
        OrderWindowContext c;
        c.session = GatewaySession();
        c.slotCaption = QStringLiteral("demo");
        // The part before the slash is the client code. It is what the tests find in BROKERREF as
        // "demo", and what the calculator is asked about as "DEMO".
        c.brokerRef = QStringLiteral("demo/local");
        c.server = QStringLiteral("MICEX");
        // With a single account there is nothing to choose: the tests expect this one in ACCOUNT
        // without picking it.
        c.tradeAccounts = {QStringLiteral("L01-00000F00")};
        for (const auto& b : m_boards)
            c.boards.push_back(b.get());
        for (const auto& s : m_securities)
            c.securities.push_back(s.get());
        c.sender = m_sender.get();
        // Records what OK passes on as one string, board, code and stop type joined by "|", so
        // that a test can compare all three at once.
        c.keepCurrent = [this](const QString& board, const QString& code, const QString& stopType) {
            m_kept = board + u'|' + code + u'|' + stopType;
        };
        return c;
    }

    // Opens a window for a TQBR security. The fields are filled in before show(), because the
    // window takes them over as it opens. The price is scaled: 12345 is 123.45 for a security with
    // 2 decimals. show() returns at once, unlike exec(), so the test can go on to drive the
    // controls.
    std::unique_ptr<COrderDlg1> NewWindow(const QString& code, int side, int64_t price)
    {
        auto w = std::make_unique<COrderDlg1>(Context());
        w->m_strBoard = QStringLiteral("TQBR");
        w->m_strSecCode = code;
        w->m_nSide = side;
        w->m_nPrice = price;
        w->show();
        return w;
    }

    // Like NewWindow, but for BRVK only, with the side left at the window's default. Prepare-only
    // is set before show(), so OK leaves the order in LastBuiltOrder() and sends nothing.
    std::unique_ptr<COrderDlg1> NewWindowPrepared(int64_t price)
    {
        auto w = std::make_unique<COrderDlg1>(Context());
        w->m_strBoard = QStringLiteral("TQBR");
        w->m_strSecCode = QStringLiteral("BRVK");
        w->m_nPrice = price;
        w->m_bPrepareOnly = true;
        w->show();
        return w;
    }

    // The market's row of an order by its number; empty when there is none.
    QMap<QString, QString> OrderRow(int64_t orderNo)
    {
        for (const auto& row : m_gateway.Market().Rows(QStringLiteral("ORDERS"))) {
            if (row.value(QStringLiteral("ORDERNO")).toLongLong() == orderNo)
                return row;
        }
        // value() on the empty map gives an empty string, so for an unknown number STATUS reads as
        // something other than "O" and numeric fields convert to 0.
        return {};
    }

    // An order as the ORDERS window hands it to the change command.
    CLOrder OrderRecord(int64_t orderNo)
    {
        // One lookup serves all the fields. If the market has no such order, the record still
        // carries the number asked for, with empty texts and zero amounts.
        const QMap<QString, QString> row = OrderRow(orderNo);
        CLOrder o;
        o.ORDERNO = orderNo;
        o.SECBOARD = row.value(QStringLiteral("SECBOARD"));
        o.SECCODE = row.value(QStringLiteral("SECCODE"));
        o.BUYSELL = row.value(QStringLiteral("BUYSELL"));
        o.MKTLIMIT = row.value(QStringLiteral("MKTLIMIT"));
        o.IMMCANCEL = row.value(QStringLiteral("IMMCANCEL"));
        o.ACCOUNT = row.value(QStringLiteral("ACCOUNT"));
        o.BROKERREF = row.value(QStringLiteral("BROKERREF"));
        o.PRICE = row.value(QStringLiteral("PRICE")).toInt();
        o.QUANTITY = row.value(QStringLiteral("QUANTITY")).toLongLong();
        // BALANCE is what is still unfilled of QUANTITY. The change test expects this remainder to
        // be entered again on Esc.
        o.BALANCE = row.value(QStringLiteral("BALANCE")).toLongLong();
        o.STATUS = row.value(QStringLiteral("STATUS"));
        return o;
    }

    // Replaces the amount as a user would. The keys go in one at a time, so the field's checks run
    // on every step of the text. The ASSERT leaves only this helper, so a caller carries on after
    // a failure.
    void TypeAmount(COrderDlg1& w, const QString& amount)
    {
        CNumEdit* edit = Ctl<CNumEdit>(&w, 1113);
        ASSERT_NE(edit, nullptr);
        // Without the selection the typed digits would be added to the amount already in the
        // field.
        edit->selectAll();
        QTest::keyClicks(edit, amount);
    }

    // Picks the condition by its text in the list, as the user does.
    void ChooseCondition(COrderDlg1& w, const QString& text)
    {
        QComboBox* list = Ctl<QComboBox>(&w, 1031);
        ASSERT_NE(list, nullptr);
        const int index = list->findText(text);
        // findText gives -1 for a text not in the list. Checking it first names the missing
        // condition in the failure, before any input is played.
        ASSERT_GE(index, 0) << text.toStdString();
        // Pick fills this in with its reason when it fails, so that the failure says which step of
        // the picking went wrong.
        QString why;
        ASSERT_TRUE(realinput::Pick(list, text, &why)) << why.toStdString();
    }

    // Places a limited order that waits in the queue through a window; its
    // number.
    int64_t PlaceThroughWindow(const QString& code, int side, int64_t price, const QString& amount)
    {
        // The window lives only as long as this call. The price is scaled, and with the queue
        // condition chosen below, whether the order rests or trades depends on that price: below
        // the offer a buy waits, above it it meets the offer.
        auto w = NewWindow(code, side, price);
        TypeAmount(*w, amount);
        ChooseCondition(*w, QStringLiteral("Put in queue"));
        // Counted right before the click, so earlier transactions in the journal do not matter and
        // only what OK sends is measured.
        const int before = int(m_gateway.Journal().size());
        QTest::mouseClick(Ctl<QPushButton>(w.get(), 1), Qt::LeftButton);
        const QList<gateway::JournalEntry> journal = m_gateway.Journal();
        // Exactly one new entry is expected. None, as when OK was greyed, or more than one gives
        // -1, which callers tell from an order number by testing for a result above 0.
        if (journal.size() != before + 1)
            return -1;
        // The gateway's answer to the transaction: for an accepted order this is its number in the
        // ORDERS and TRADES tables.
        return journal.back().result;
    }

    // The change window of a buy of BRVK resting below the offer, not shown
    // yet; the journal and the boxes start empty. Null when it was not placed.
    // The window reads the order it changes while it lives: the fixture keeps it.
    std::unique_ptr<COrderDlg1> ChangeOfARestingBuy(const QString& amount, int64_t& placed)
    {
        const CLSecurity& s = Security(QStringLiteral("BRVK"));
        // 200 below the offer is 2.00 at BRVK's two decimals, far enough for the buy to rest,
        // since only a resting order can be withdrawn.
        placed = PlaceThroughWindow(QStringLiteral("BRVK"), kSideBuy, s.OFFER - 200, amount);
        if (placed <= 0)
            return nullptr;
        // Each record is allocated on its own, so its address stays the same when the vector
        // grows. That matters because the window keeps reading the order while it is open.
        m_changed.push_back(std::make_unique<CLOrder>(OrderRecord(placed)));
        // Placing the order left an ORDER entry and an Information box. Both are cleared so that a
        // test's counts start with what the change window itself does.
        m_gateway.ClearJournal();
        m_boxes.clear();
        auto w = std::make_unique<COrderDlg1>(Context());
        // Loading sends nothing yet. The withdrawal goes out when the caller shows the window,
        // which leaves a test time to prepare, for example by posting a message to it first.
        w->LoadOrder(*m_changed.back());
        return w;
    }

    // Declared before the sender that is built over it: members are destroyed in reverse order, so
    // the sender goes while the gateway still exists.
    gateway::CLocalGateway m_gateway;
    std::unique_ptr<GatewaySender> m_sender;
    std::vector<std::unique_ptr<CLBoard>> m_boards;
    // Held by pointer so that the addresses given out by Context() stay valid whatever happens to
    // the vector itself.
    std::vector<std::unique_ptr<CLSecurity>> m_securities;
    std::vector<ShownBox> m_boxes;
    // Outlives the windows, which are locals of the tests, so that a change window finds its order
    // up to its own destruction.
    std::vector<std::unique_ptr<CLOrder>> m_changed;
    OrderBoxHandler m_previousHandler;
    QString m_kept;  // what OK left as the session's current security
    PinnedEnvironment m_env;
};

// Follows one limited order from the controls to the journal, the market's ORDERS table, the
// sender's own orders and the fixture's recorded boxes. A second order, priced above the offer,
// then shows that the price alone decides between resting and trading.
TEST_F(OrderWindowFixture, LimitedBuyBelowTheOfferRestsAndACrossingOneTrades)
{
    const CLSecurity& s = Security(QStringLiteral("BRVK"));
    // The order is priced 100 below the offer, so the offer must exceed 100 for that price to stay
    // above 0.
    ASSERT_GT(s.OFFER, 100);
    auto w = NewWindow(QStringLiteral("BRVK"), kSideBuy, s.OFFER - 100);
    EXPECT_TRUE(w->IsReady());
    // The title is put together from the context's slot caption, the kind of order and the side.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("demo: Add Order (Buy)"));
    TypeAmount(*w, QStringLiteral("3"));
    ChooseCondition(*w, QStringLiteral("Put in queue"));
    Shot(w.get(), QStringLiteral("order_window_new"));
    QPushButton* ok = Ctl<QPushButton>(w.get(), 1);
    ASSERT_TRUE(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);

    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_FALSE(w->isVisible());
    const QList<gateway::JournalEntry> journal = m_gateway.Journal();
    ASSERT_EQ(journal.size(), 1);
    EXPECT_EQ(journal[0].name, QStringLiteral("ORDER"));
    EXPECT_EQ(journal[0].iface, QStringLiteral("exchange"));
    EXPECT_EQ(journal[0].Field(QStringLiteral("ACCOUNT")), QStringLiteral("L01-00000F00"));
    EXPECT_EQ(journal[0].Field(QStringLiteral("QUANTITY")).toLongLong(), 3);
    // "Put in queue" travels as an empty IMMCANCEL. Qt treats a null and an empty string as equal,
    // so a field that is missing would compare the same way here.
    EXPECT_EQ(journal[0].Field(QStringLiteral("IMMCANCEL")), QString());
    // Without sub-references the comment is not offered: the client code alone.
    EXPECT_EQ(journal[0].Field(QStringLiteral("BROKERREF")), MakeBrokerRef(QStringLiteral("demo"), QString()));
    // An ASSERT, since the checks that follow use this result as the order number to look up.
    ASSERT_GT(journal[0].result, 0);
    EXPECT_EQ(OrderRow(journal[0].result).value(QStringLiteral("STATUS")), QStringLiteral("O")) << "it rests";
    ASSERT_EQ(m_sender->ownOrders.size(), 1u);
    EXPECT_EQ(m_sender->ownOrders[0].ORDERNO, journal[0].result);
    // An ordinary order is kept with class "N"; the stop order test expects "S" in the same place.
    EXPECT_EQ(m_sender->ownOrders[0].OrderClass, QStringLiteral("N"));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].caption, QStringLiteral("Information"));
    // The last part is one space, not nothing: that is the stop type passed on for an order that
    // is not a stop.
    EXPECT_EQ(m_kept, QStringLiteral("TQBR|BRVK| "));

    // 500 above the offer is a price the offer satisfies at once. The journal still holds the
    // first order, which does no harm because the helper counts from the size it finds.
    const int64_t crossing = PlaceThroughWindow(QStringLiteral("BRVK"), kSideBuy, s.OFFER + 500, QStringLiteral("1"));
    ASSERT_GT(crossing, 0);
    bool traded = false;
    // Other trades may stand in the table, so the rows are searched for one that carries this
    // order's number.
    for (const auto& row : m_gateway.Market().Rows(QStringLiteral("TRADES")))
        traded = traded || row.value(QStringLiteral("ORDERNO")).toLongLong() == crossing;
    EXPECT_TRUE(traded) << "an order at or above the offer trades";
}

// In market mode the price edit only informs: it shows the offer, yet the transaction carries
// price 0. The second half takes the offer away and checks that the limited price typed before is
// kept behind the text "Market".
TEST_F(OrderWindowFixture, MarketOrderSendsNoPriceTheFirstConditionAndNoHiddenAmount)
{
    const CLSecurity& s = Security(QStringLiteral("BRVK"));
    auto w = NewWindow(QStringLiteral("BRVK"), kSideBuy, s.OFFER);
    // Control 1016 is the Market choice and 1017 the Limited one; a new window in this test starts
    // as Limited.
    QTest::mouseClick(Ctl<QRadioButton>(w.get(), 1016), Qt::LeftButton);
    EXPECT_EQ(Ctl<CNumEdit>(w.get(), 1115)->text(), FormatScaled(s.OFFER, 2, true, true))
        << "a market buy shows the offer it is expected to meet";
    EXPECT_FALSE(Ctl<QWidget>(w.get(), 1031)->isEnabled()) << "the condition list is a limited order's";
    Shot(w.get(), QStringLiteral("order_window_market"));
    QTest::mouseClick(Ctl<QPushButton>(w.get(), 1), Qt::LeftButton);

    const QList<gateway::JournalEntry> journal = m_gateway.Journal();
    ASSERT_EQ(journal.size(), 1);
    EXPECT_EQ(journal[0].Field(QStringLiteral("PRICE")).toLongLong(), 0);
    EXPECT_EQ(journal[0].Field(QStringLiteral("HIDDEN")).toLongLong(), 0);
    // The expected value is read from the interface's own list of values for IMMCANCEL, at index
    // 0, and trimmed as it is when sent. The test therefore does not depend on which letter stands
    // there.
    EXPECT_EQ(journal[0].Field(QStringLiteral("IMMCANCEL")),
              FieldEnumValueAt(ExchangeIface(), QStringLiteral("ORDER"), QStringLiteral("IMMCANCEL"), 0).trimmed());
    EXPECT_EQ(journal[0].Field(QStringLiteral("ISSUECODE")), QString());
    EXPECT_GE(journal[0].result, 0) << "a market order matches";
    EXPECT_NE(OrderRow(journal[0].result).value(QStringLiteral("STATUS")), QStringLiteral("O")) << "and never rests";

    // Without an offer the edit reads "Market"; back to Limited the price
    // typed before shows again.
    CLSecurity& noOffer = const_cast<CLSecurity&>(s);
    // The object was not created const, so writing through the cast is allowed. Only the fixture's
    // copy loses its offer, and a new window is opened afterwards to read it from the start.
    noOffer.OFFER = 0;
    auto again = NewWindow(QStringLiteral("BRVK"), kSideBuy, 12345);
    QTest::mouseClick(Ctl<QRadioButton>(again.get(), 1016), Qt::LeftButton);
    EXPECT_EQ(Ctl<CNumEdit>(again.get(), 1115)->text(), QStringLiteral("Market"));
    QTest::mouseClick(Ctl<QRadioButton>(again.get(), 1017), Qt::LeftButton);
    // The value survived while the edit showed a word instead of a number: 12345, which is 123.45.
    EXPECT_EQ(Ctl<CNumEdit>(again.get(), 1115)->m_nValue, 12345);
    EXPECT_NE(Ctl<CNumEdit>(again.get(), 1115)->text(), QStringLiteral("Market"));
}

// Turns a sale into a stop order and follows which controls light up as it is narrowed down: the
// type list, then the trigger price, then the end date. The result goes out as STOPORDER on the
// broker interface instead of ORDER on the exchange one.
TEST_F(OrderWindowFixture, StopOrderGoesToTheBrokerServerWithoutAnInformationBox)
{
    const CLSecurity& s = Security(QStringLiteral("BRVK"));
    auto w = NewWindow(QStringLiteral("BRVK"), kSideSell, s.BID);
    // Control 1440 makes the order a stop order; the type list 1443 is checked right after it.
    QTest::mouseClick(Ctl<QCheckBox>(w.get(), 1440), Qt::LeftButton);
    QComboBox* types = Ctl<QComboBox>(w.get(), 1443);
    EXPECT_TRUE(types->isEnabled()) << "the stop type list";
    CNumEdit* trigger = Ctl<CNumEdit>(w.get(), 1118);
    // The list opens on a type without a trigger, so the field stays grey until "Stop loss" is
    // picked below.
    EXPECT_FALSE(trigger->isEnabled()) << "a plain stop has no trigger price";
    const int loss = types->findText(QStringLiteral("Stop loss"));
    ASSERT_GE(loss, 0);
    QString why;
    ASSERT_TRUE(realinput::Pick(types, QStringLiteral("Stop loss"), &why)) << why.toStdString();
    ASSERT_TRUE(trigger->isEnabled());
    trigger->selectAll();
    // Typed in full units and sent scaled: 400 with two decimals becomes 40000 in ALERTPRICE.
    QTest::keyClicks(trigger, QStringLiteral("400"));
    EXPECT_TRUE(Ctl<QWidget>(w.get(), 1445)->isEnabled()) << "Stop End:";
    // Ticking the end lights the date picker 1381 and puts a time above 0 into ENDTIME.
    QTest::mouseClick(Ctl<QCheckBox>(w.get(), 1445), Qt::LeftButton);
    EXPECT_TRUE(Ctl<QWidget>(w.get(), 1381)->isEnabled()) << "its date picker";
    Shot(w.get(), QStringLiteral("order_window_stop"));
    QTest::mouseClick(Ctl<QPushButton>(w.get(), 1), Qt::LeftButton);

    const QList<gateway::JournalEntry> journal = m_gateway.Journal();
    ASSERT_EQ(journal.size(), 1);
    EXPECT_EQ(journal[0].name, QStringLiteral("STOPORDER"));
    EXPECT_EQ(journal[0].iface, QStringLiteral("broker"));
    EXPECT_GT(journal[0].Field(QStringLiteral("ENDTIME")).toLongLong(), 0) << "Stop End: is on";
    // "L" is what the chosen "Stop loss" becomes in the transaction.
    EXPECT_EQ(journal[0].Field(QStringLiteral("STOPTYPE")), QStringLiteral("L"));
    EXPECT_EQ(journal[0].Field(QStringLiteral("ALERTPRICE")).toLongLong(), 40000);
    // The message guards the first element itself, as m_boxes[0] must not be read from an empty
    // vector; on failure it shows the text of the unexpected box.
    EXPECT_TRUE(m_boxes.empty()) << (m_boxes.empty() ? std::string() : m_boxes[0].text.toStdString());
    ASSERT_EQ(m_sender->ownOrders.size(), 1u);
    EXPECT_EQ(m_sender->ownOrders[0].OrderClass, QStringLiteral("S"));
}

// A refusal must not cost the trader the input: the window stays open, the amount is still 7, and
// pressing OK once more sends it without retyping.
TEST_F(OrderWindowFixture, ARefusedOrderKeepsTheWindowWithItsInput)
{
    const CLSecurity& s = Security(QStringLiteral("BRVK"));
    m_gateway.GetFaults().SetRefusalText(QStringLiteral("Trading is halted"));
    // The count covers one transaction, so the first OK is refused and the second goes through.
    m_gateway.GetFaults().refuseTransactions = 1;
    auto w = NewWindow(QStringLiteral("BRVK"), kSideBuy, s.BID);
    TypeAmount(*w, QStringLiteral("7"));
    QTest::mouseClick(Ctl<QPushButton>(w.get(), 1), Qt::LeftButton);

    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].caption, QStringLiteral("Error in transaction ORDER"));
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("Trading is halted"));
    EXPECT_EQ(m_boxes[0].icon, OrderBoxIcon::Error);
    EXPECT_EQ(Ctl<CNumEdit>(w.get(), 1113)->m_nValue, 7);
    // An order joins the sender's own orders only once it is accepted.
    EXPECT_TRUE(m_sender->ownOrders.empty());

    QTest::mouseClick(Ctl<QPushButton>(w.get(), 1), Qt::LeftButton);
    EXPECT_EQ(w->result(), QDialog::Accepted) << "the second try is taken";
    // Reads the last entry rather than a fixed index, so the check does not depend on whether the
    // refused try was written to the journal as well.
    EXPECT_EQ(m_gateway.Journal().back().Field(QStringLiteral("QUANTITY")).toLongLong(), 7);
}

// Goes through the change twice, once for each way out. Both passes begin alike, with the order
// withdrawn as the window opens, and both end as Rejected; they differ in whether a second
// transaction, the re-entry, follows the withdrawal.
TEST_F(OrderWindowFixture, ChangingWithdrawsAtOpeningEscReentersDeleteLeavesWithdrawn)
{
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Esc" : "Delete");
        int64_t placed = 0;
        // Places a new order in each pass, as the one from the pass before has been withdrawn, and
        // clears the journal so that index 0 is this pass's withdrawal.
        auto w = ChangeOfARestingBuy(QStringLiteral("4"), placed);
        ASSERT_NE(w, nullptr);
        const CLOrder& order = *m_changed.back();
        // The withdrawal is sent within show(): the journal is read straight after it with no
        // events run in between.
        w->show();
        QList<gateway::JournalEntry> journal = m_gateway.Journal();
        ASSERT_EQ(journal.size(), 1);
        EXPECT_EQ(journal[0].name, QStringLiteral("WD_ORDER_BY_NUMBER"));
        EXPECT_EQ(journal[0].iface, QStringLiteral("exchange"));
        EXPECT_EQ(journal[0].Field(QStringLiteral("ORDERNO")).toLongLong(), placed);
        EXPECT_NE(OrderRow(placed).value(QStringLiteral("STATUS")), QStringLiteral("O"));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("demo: Change Order (Buy)"));
        // While the order is out of the market, button 2 offers to put it back, so it reads
        // "Restore". Button 1140 is Delete, which leaves the order withdrawn.
        EXPECT_EQ(Ctl<QPushButton>(w.get(), 2)->text(), QStringLiteral("Restore"));
        EXPECT_TRUE(Ctl<QPushButton>(w.get(), 1140)->isEnabled());
        EXPECT_FALSE(Ctl<QWidget>(w.get(), 1030)->isEnabled()) << "the security is the order's";
        if (escape)
            Shot(w.get(), QStringLiteral("order_window_change"));

        if (escape)
            QTest::keyClick(w.get(), Qt::Key_Escape);
        else
            QTest::mouseClick(Ctl<QPushButton>(w.get(), 1140), Qt::LeftButton);
        EXPECT_FALSE(w->isVisible());
        // Rejected in both cases: putting the old order back is not the same as accepting a new
        // one.
        EXPECT_EQ(w->result(), QDialog::Rejected);
        journal = m_gateway.Journal();
        if (escape) {
            ASSERT_EQ(journal.size(), 2);
            EXPECT_EQ(journal[1].name, QStringLiteral("ORDER"));
            EXPECT_EQ(journal[1].Field(QStringLiteral("QUANTITY")).toLongLong(), 4) << "the remaining balance";
            EXPECT_EQ(journal[1].Field(QStringLiteral("PRICE")).toLongLong(), order.PRICE);
            // The re-entered order has a number of its own, so its row is found by the new result
            // and not by the number first placed.
            EXPECT_EQ(OrderRow(journal[1].result).value(QStringLiteral("STATUS")), QStringLiteral("O"));
        } else {
            EXPECT_EQ(journal.size(), 1) << "Delete enters nothing";
        }
    }
}

// The order has traded in full, so the withdrawal at opening fails. Three windows then show the
// three ways out, Esc, the close box and a new session, and in none of them may an order be
// entered, because nothing was taken out of the market.
TEST_F(OrderWindowFixture, AnOrderFilledMeanwhileCannotBeChanged)
{
    const CLSecurity& s = Security(QStringLiteral("BRVK"));
    const int64_t filled = PlaceThroughWindow(QStringLiteral("BRVK"), kSideBuy, s.OFFER + 500, QStringLiteral("1"));
    ASSERT_GT(filled, 0);
    CLOrder order = OrderRecord(filled);
    // The record taken from the market shows the order as filled. It is set back to active so that
    // the window attempts the withdrawal and learns the truth from the answer. The record is
    // declared before the windows, so it outlives them.
    order.STATUS = QStringLiteral("O");  // the window still showed it active
    // Placing the order recorded an Information box, which would upset the count of one error box
    // below.
    m_boxes.clear();
    m_gateway.ClearJournal();

    auto w = std::make_unique<COrderDlg1>(Context());
    w->LoadOrder(order);
    w->show();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(m_boxes[0].icon, OrderBoxIcon::Error);
    EXPECT_FALSE(w->IsReady());
    // OK and button 2 are both grey after the failure, so Esc and the close box have to work
    // without them.
    EXPECT_FALSE(Ctl<QPushButton>(w.get(), 1)->isEnabled());
    EXPECT_FALSE(Ctl<QPushButton>(w.get(), 2)->isEnabled());
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral("Waiting...")));
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("okHint"))->text(),
              QStringLiteral("The order could not be withdrawn for a change: close this window"));
    Shot(w.get(), QStringLiteral("order_window_change_failed"));

    // The trader leaves it by Esc or by its close box, as by Delete: the
    // order was never withdrawn, and nothing is entered again.
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible()) << "Esc leaves a window whose opening failed";
    EXPECT_EQ(w->result(), QDialog::Rejected);
    // The one entry is the failed withdrawal itself.
    EXPECT_EQ(m_gateway.Journal().size(), 1) << "nothing is entered again";

    auto closed = std::make_unique<COrderDlg1>(Context());
    closed->LoadOrder(order);
    closed->show();
    ASSERT_FALSE(closed->IsReady());
    // close() returns true only when the window accepts being closed, so this would catch one that
    // refuses because its opening failed.
    EXPECT_TRUE(closed->close()) << "the close box leaves it too";
    EXPECT_FALSE(closed->isVisible());

    auto renewed = std::make_unique<COrderDlg1>(Context());
    renewed->LoadOrder(order);
    renewed->show();
    ASSERT_FALSE(renewed->IsReady());
    // Called directly here; the next test brings a new session as a posted message instead.
    renewed->OnNewSession();
    EXPECT_FALSE(renewed->isVisible()) << "a new session only closes it";
    // One failed withdrawal for each of the three windows: 1 + 1 + 1 = 3. A re-entry by any of
    // them would raise the count.
    EXPECT_EQ(m_gateway.Journal().size(), 3) << "three withdrawals tried, nothing entered";
}

// A new session waiting when a change opens: the window's opening lets it
// through and is closed by it before exec() has started its loop. The loop
// ends all the same; before, it ran on for good under the hidden window, and
// the terminal took no input.
TEST_F(OrderWindowFixture, AChangeClosedByANewSessionWhileItOpensEndsItsExec)
{
    int64_t placed = 0;
    auto w = ChangeOfARestingBuy(QStringLiteral("2"), placed);
    ASSERT_NE(w, nullptr);
    // Posted, not sent: the message waits in the queue and is delivered while exec() opens the
    // window, before its loop has begun.
    PostSlotMessage(w.get(), WM_SLOT_NEWSESSION, 0);
    bool endedByItself = true;
    QTimer watchdog;
    // A loop that does not end would hang the whole test run. The timer fires inside that same
    // loop, so it can end it and let the test report a failure instead.
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, w.get(), [&] {
        // A hidden dialog's done() does not end the loop: shown off the
        // screen first.
        endedByItself = false;
        // Lets the dialog count as shown without appearing on the screen, which done() needs
        // before it will end the loop.
        w->setAttribute(Qt::WA_DontShowOnScreen, true);
        w->show();
        // Named with its class, the call goes straight to Qt's version and passes by whatever the
        // window does in its own done().
        w->QDialog::done(QDialog::Rejected);
    });
    // Five seconds is only an upper limit: when the loop ends by itself, the timer goes out of
    // scope before firing.
    watchdog.start(5000);
    const int result = w->exec();
    EXPECT_TRUE(endedByItself) << "exec() ran on under the closed window";
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(w->isVisible());
    // The session's message closed the window before its withdrawal went out, so the order still
    // rests as it was placed.
    EXPECT_TRUE(m_gateway.Journal().isEmpty()) << "the closed window withdraws nothing";
    EXPECT_EQ(OrderRow(placed).value(QStringLiteral("STATUS")), QStringLiteral("O"));
}

// In CCP repo mode the window narrows its board list, hides the stop controls and sends a
// different transaction. The context is the usual one with both boards, so the narrowing is the
// window's own work.
TEST_F(OrderWindowFixture, CcpRepoOrderOffersTheCcpBoardsAndSendsItsOwnTransaction)
{
    // The EQRP listing of BRVK has its own row and prices, so the board is named here instead of
    // relying on the TQBR default.
    const CLSecurity& s = Security(QStringLiteral("BRVK"), QStringLiteral("EQRP"));
    auto w = std::make_unique<COrderDlg1>(Context());
    w->m_bCcpRepoMode = true;
    w->m_strBoard = QStringLiteral("EQRP");
    w->m_strSecCode = QStringLiteral("BRVK");
    // Uses 10000 when the board has no bid, so that the order is opened with a price above 0.
    w->m_nPrice = s.BID > 0 ? s.BID : 10000;
    w->show();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("demo: Add CCP Repo Order (Buy)"));
    QComboBox* boards = Ctl<QComboBox>(w.get(), 1228);
    // TQBR is in the context too; a count of 2 shows it was left out.
    ASSERT_EQ(boards->count(), 2) << "\"*\" and the CCP board";
    EXPECT_EQ(boards->itemText(1), QStringLiteral("EQRP"));
    EXPECT_FALSE(Ctl<QWidget>(w.get(), 1440)->isVisible()) << "no stop orders in CCP repo mode";
    Shot(w.get(), QStringLiteral("order_window_ccp_repo"));
    QTest::mouseClick(Ctl<QPushButton>(w.get(), 1), Qt::LeftButton);

    const QList<gateway::JournalEntry> journal = m_gateway.Journal();
    ASSERT_EQ(journal.size(), 1);
    EXPECT_EQ(journal[0].name, QStringLiteral("CCP_REPO_ORDER"));
    EXPECT_EQ(journal[0].iface, QStringLiteral("exchange"));
    EXPECT_EQ(journal[0].Field(QStringLiteral("SECBOARD")), QStringLiteral("EQRP"));
}

// Prepared orders are built, never sent; a build that fails gives the
// opener nothing.
TEST_F(OrderWindowFixture, PrepareOnlyBuildsWithoutSending)
{
    // The good order is read back from LastBuiltOrder(). The price of the second is too large to
    // build, and its window closes as Rejected with a box, unlike an order refused by the gateway,
    // whose window stays open.
    const CLSecurity& s = Security(QStringLiteral("BRVK"));
    auto w = NewWindowPrepared(s.BID);
    TypeAmount(*w, QStringLiteral("5"));
    QTest::mouseClick(Ctl<QPushButton>(w.get(), 1), Qt::LeftButton);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_TRUE(m_gateway.Journal().isEmpty());
    EXPECT_TRUE(m_boxes.empty()) << "no Information box for a prepared order";
    EXPECT_EQ(w->LastBuiltOrder().SECCODE, QStringLiteral("BRVK"));
    EXPECT_EQ(w->LastBuiltOrder().QUANTITY, 5);
    EXPECT_EQ(w->LastBuiltOrder().PRICE, s.BID);

    auto bad = NewWindowPrepared(s.BID);
    CNumEdit* price = Ctl<CNumEdit>(bad.get(), 1115);
    price->selectAll();
    // Scaled by 100 this is far above 2,147,483,647, the largest 32-bit value; with two decimals
    // that limit reads 21,474,836.47, as in the message below.
    QTest::keyClicks(price, QStringLiteral("99999999999"));
    QTest::mouseClick(Ctl<QPushButton>(bad.get(), 1), Qt::LeftButton);
    EXPECT_EQ(bad->result(), QDialog::Rejected);
    EXPECT_FALSE(bad->isVisible());
    ASSERT_EQ(m_boxes.size(), 1u);
    // The box says which prices can be sent, as a trader reads them.
    EXPECT_TRUE(m_boxes[0].text.contains(QLatin1String("The price must be between 0.01 and 21,474,836.47")))
        << m_boxes[0].text.toStdString();
    EXPECT_TRUE(m_gateway.Journal().isEmpty());
}

// Checks the price keys against the weighted average price, then what the amount field does with a
// minus sign and a letter. The window is built directly because the two limits have to be in the
// context before it is constructed.
TEST_F(OrderWindowFixture, KeysAndTypedAmountsFollowTheRules)
{
    CLSecurity& s = const_cast<CLSecurity&>(Security(QStringLiteral("BRVK")));
    s.WAPRICE = 10000;
    OrderWindowContext c = Context();
    c.highPriceLimit = 10;
    c.lowPriceLimit = 5;
    COrderDlg1 w(c);
    w.m_strBoard = QStringLiteral("TQBR");
    w.m_strSecCode = QStringLiteral("BRVK");
    w.show();
    CNumEdit* price = Ctl<CNumEdit>(&w, 1115);
    QTest::keyClick(price, Qt::Key_PageUp);
    // 10000 plus the high limit of 10 percent: 10000 + 1000 = 11000.
    EXPECT_EQ(price->m_nValue, 11000);
    QTest::keyClick(price, Qt::Key_PageDown);
    // Counted from the average again and not from the price just set: 10000 - 5 percent = 9500,
    // whereas 5 percent off 11000 would give 10450.
    EXPECT_EQ(price->m_nValue, 9500);

    TypeAmount(w, QStringLiteral("-5"));
    EXPECT_EQ(Ctl<CNumEdit>(&w, 1113)->m_nValue, 0) << "a negative amount becomes 0";
    EXPECT_FALSE(Ctl<QPushButton>(&w, 1)->isEnabled());
    // Greyed, OK says why beside it; an amount brings it back.
    auto* hint = w.findChild<QLabel*>(QStringLiteral("okHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), QStringLiteral("Enter an amount above 0"));
    // The reason stands in two places, the label beside OK and the button's tooltip, and both must
    // carry the same words.
    EXPECT_EQ(Ctl<QPushButton>(&w, 1)->toolTip(), hint->text());
    Shot(&w, QStringLiteral("order_window_amount_zero"));
    TypeAmount(w, QStringLiteral("3"));
    EXPECT_TRUE(Ctl<QPushButton>(&w, 1)->isEnabled());
    EXPECT_TRUE(hint->text().isEmpty());
    // A letter in the amount is refused with a word on what it takes.
    CNumEdit* amount = Ctl<CNumEdit>(&w, 1113);
    amount->setFocus();
    QTest::keyClicks(amount, QStringLiteral("x"));
    // The refused letter leaves the earlier "3" untouched; only the tooltip reports it.
    EXPECT_EQ(amount->text(), QStringLiteral("3"));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Only digits, a sign and the decimal separator can be typed here"));
}

// The number fields take what the security allows: whole lots (or the
// lot decimals it has) and the price's decimals. Anything finer stays as
// typed, in the error colour, and OK stays greyed saying why; nothing is
// sent that the trader did not see.
TEST_F(OrderWindowFixture, NumberFieldsTakeOnlyWhatTheSecurityAllows)
{
    CLSecurity& s = const_cast<CLSecurity&>(Security(QStringLiteral("BRVK")));
    // The cases below spell out prices and messages for two decimals, so they would mean nothing
    // with another scale.
    ASSERT_EQ(s.DECIMALS, 2);
    // One text for one field, with what the window must make of it. A reason and a sent value
    // exclude each other: with a reason, OK is grey and sent is -1.
    struct Case {
        const char* what;
        int lotDecimals;
        int field;         // 1113 amount, 1115 price
        QString typed;
        QString reason;    // "" when OK may be pressed
        int64_t sent;      // the field's value in the ORDER sent, -1: none sent
    };
    // Sent values are scaled by the decimals allowed: 2.5 with one lot decimal goes out as 25, and
    // 412.55 as 41255. "4.00" passes for whole lots because its decimals are zeros. The twenty
    // nines exceed even a 64-bit number, so that case tests an overflow and not just a large
    // amount.
    const Case cases[] = {
        {"whole lots", 0, 1113, QStringLiteral("3"), QString(), 3},
        {"the price pasted into the amount", 0, 1113, QStringLiteral("2412.55241255"),
         QStringLiteral("The amount takes whole lots only"), -1},
        {"a half lot", 0, 1113, QStringLiteral("0.5"), QStringLiteral("The amount takes whole lots only"), -1},
        {"zeros after a whole lot", 0, 1113, QStringLiteral("4.00"), QString(), 4},
        {"a lot fraction the security allows", 1, 1113, QStringLiteral("2.5"), QString(), 25},
        {"finer than the security allows", 1, 1113, QStringLiteral("2.55"),
         QStringLiteral("The amount takes at most one decimal"), -1},
        {"more than a value holds", 0, 1113, QStringLiteral("99999999999999999999"),
         QStringLiteral("The amount must be between 1 and 2,147,483,647"), -1},
        {"the price's two decimals", 0, 1115, QStringLiteral("412.55"), QString(), 41255},
        {"a third decimal of the price", 0, 1115, QStringLiteral("412.555"),
         QStringLiteral("The price takes at most 2 decimals"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one gateway, so the journal is emptied for the count of one below to
        // mean this case alone.
        m_gateway.ClearJournal();
        // Set before the window is opened, because the window reads the rule from this same
        // object.
        s.LOTDECIMALS = c.lotDecimals;
        auto w = NewWindow(QStringLiteral("BRVK"), kSideBuy, s.BID);
        ChooseCondition(*w, QStringLiteral("Put in queue"));
        CNumEdit* edit = Ctl<CNumEdit>(w.get(), c.field);
        // Typed over the field's text as a trader does: Ctrl+A, then the text.
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(edit->selectedText(), edit->text()) << "Ctrl+A selects the field";
        QGuiApplication::clipboard()->setText(c.typed);
        // Pasting brings the whole text in at once, past the key-by-key entry that TypeAmount
        // uses, and so checks the other way in.
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(edit->text(), c.typed) << "the field shows what was pasted";

        QPushButton* ok = Ctl<QPushButton>(w.get(), 1);
        auto* hint = w->findChild<QLabel*>(QStringLiteral("okHint"));
        // OK is enabled exactly when there is no reason to show; the hint, the tooltip and the
        // colour are held to the same condition.
        EXPECT_EQ(ok->isEnabled(), c.reason.isEmpty());
        EXPECT_EQ(hint->text(), c.reason) << "the reason stands beside OK";
        EXPECT_EQ(edit->toolTip(), c.reason) << "and on the field";
        const bool errorColour = edit->styleSheet().contains(QLatin1String("#FFB8B8"));
        EXPECT_EQ(errorColour, !c.reason.isEmpty());
        if (c.typed.startsWith(QLatin1String("2412.")))
            Shot(w.get(), QStringLiteral("order_window_fractional_lots"));

        // Neither the button nor Enter sends a greyed order.
        QTest::mouseClick(ok, Qt::LeftButton);
        // For an accepted case the click has already sent the order and closed the window. Enter
        // then reaches a closed window, and the count of 1 below shows it sends nothing more.
        QTest::keyClick(edit, Qt::Key_Return);
        const QList<gateway::JournalEntry> journal = m_gateway.Journal();
        if (c.sent < 0) {
            EXPECT_TRUE(journal.isEmpty());
            EXPECT_TRUE(w->isVisible());
            continue;
        }
        ASSERT_EQ(journal.size(), 1);
        // The case names a control number; the journal names the field of the transaction, so the
        // one is turned into the other.
        const QString field = c.field == 1113 ? QStringLiteral("QUANTITY") : QStringLiteral("PRICE");
        EXPECT_EQ(journal[0].Field(field).toLongLong(), c.sent);
    }
}

// A market order's price, a blank trigger price and a hidden hidden amount
// are not sent from their text: only fields the trader can type into hold
// OK back. Sell shows the error colour as Buy does.
TEST_F(OrderWindowFixture, OnlyFieldsTheTraderTypesIntoHoldTheOrderBack)
{
    const CLSecurity& s = Security(QStringLiteral("BRVK"));
    auto w = NewWindow(QStringLiteral("BRVK"), kSideSell, s.OFFER);
    CNumEdit* price = Ctl<CNumEdit>(w.get(), 1115);
    price->selectAll();
    QTest::keyClicks(price, QStringLiteral("412.555"));
    QPushButton* ok = Ctl<QPushButton>(w.get(), 1);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_TRUE(price->styleSheet().contains(QLatin1String("#FFB8B8"))) << "the error colour on a Sell too";
    Shot(w.get(), QStringLiteral("order_window_sell_price_too_fine"));
    // Another side leaves the trader's text as typed: it is not turned into
    // a price the trader did not write.
    QTest::mouseClick(Ctl<QPushButton>(w.get(), 1110), Qt::LeftButton);
    // Button 1110 is Buy and 1112 is Sell. Redrawing for the new side must not reformat the text,
    // or the third decimal would vanish unnoticed.
    EXPECT_EQ(price->text(), QStringLiteral("412.555"));
    EXPECT_FALSE(ok->isEnabled());

    QTest::mouseClick(Ctl<QRadioButton>(w.get(), 1016), Qt::LeftButton);
    EXPECT_TRUE(ok->isEnabled()) << "a market order sends no price";
    EXPECT_FALSE(price->styleSheet().contains(QLatin1String("#FFB8B8")));
    // Back to Limited the field shows the price its value holds, which is
    // what goes out.
    QTest::mouseClick(Ctl<QRadioButton>(w.get(), 1017), Qt::LeftButton);
    // The field's value is 41255 although "412.555" was typed. Returning to Limited writes the
    // text anew from that value, so text and value agree again and OK comes back.
    EXPECT_EQ(price->text(), QStringLiteral("412.55"));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_FALSE(price->styleSheet().contains(QLatin1String("#FFB8B8")));
}

// Ctrl+A in a number field of the window selects its text and pops up
// nothing; a letter is still refused with a word that reads whole.
TEST_F(OrderWindowFixture, EditingKeysReachTheNumberFields)
{
    const CLSecurity& s = Security(QStringLiteral("BRVK"));
    auto w = NewWindow(QStringLiteral("BRVK"), kSideBuy, s.BID);
    for (int id : {1113, 1115}) {
        SCOPED_TRACE(id);
        CNumEdit* edit = Ctl<CNumEdit>(w.get(), id);
        edit->setFocus();
        // Drops any selection made when the field took the focus, so that the selection found
        // below is the work of Ctrl+A.
        edit->setCursorPosition(0);
        // Clears a tooltip left by the field before, which would otherwise be taken for one raised
        // by Ctrl+A.
        QToolTip::hideText();
        // The event's text is the control character 1. A check that looked only at the text would
        // see no digit and refuse the key.
        QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
        QApplication::sendEvent(edit, &selectAll);
        EXPECT_EQ(edit->selectedText(), edit->text());
        EXPECT_FALSE(QToolTip::isVisible());
        // Relies on the selection made by Ctrl+A just above: the clipboard receives the whole
        // field only if that still stands.
        QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
        QApplication::sendEvent(edit, &copy);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), edit->text());

        // A letter: the word on it is a plain tooltip, whole, not painted
        // in the field's colour.
        edit->setCursorPosition(int(edit->text().size()));
        // Typed at the end with nothing selected, so a letter wrongly let in would be added to the
        // text and not replace it.
        QTest::keyClick(edit, Qt::Key_X);
        ASSERT_TRUE(QToolTip::isVisible());
        QWidget* tip = nullptr;
        // Qt shows its tooltip in an internal class with no public header, so it is found by class
        // name among the top-level windows.
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->inherits("QTipLabel") && t->isVisible())
                tip = t;
        ASSERT_NE(tip, nullptr);
        const QImage picture = tip->grab().toImage();
        // Three pixels from the left edge at half the height, to read the background colour rather
        // than the border.
        const QColor inside = picture.pixelColor(3, picture.height() / 2);
        EXPECT_NE(inside, QColor(0xE0, 0xFF, 0xE0)) << "not the Buy colour";
        EXPECT_EQ(inside, tip->palette().color(QPalette::ToolTipBase));
        // The room inside the tooltip must be at least the width of its text in its own font, or
        // the words would be cut off.
        EXPECT_GE(tip->contentsRect().width(), QFontMetrics(tip->font()).horizontalAdvance(QToolTip::text()));
        if (id == 1113)
            Shot(tip, QStringLiteral("order_window_refused_key_tooltip"));
    }
}

// The window keeps its size when the side, the order kind or the security
// changes: it may grow for a control that appears, never shrink.
TEST_F(OrderWindowFixture, TheWindowKeepsItsSizeAcrossSidesKindsAndSecurities)
{
    // Owns the issue rows the context only points to. Declared before the window, so they are
    // destroyed after it.
    std::vector<std::unique_ptr<CLIssue>> issues;
    for (const char* number : {"1-02-55555-A", "1-03-55555-A-001D"}) {
        auto issue = std::make_unique<CLIssue>();
        issue->SECBOARD = QStringLiteral("TQBR");
        issue->SECCODE = QStringLiteral("BRVK");
        // The first four characters serve as the code, "1-02" and "1-03", so that the two issues
        // differ in code as well as in number.
        issue->ISSUECODE = QString::fromLatin1(number).left(4);
        issue->ISSUENUMBER = QString::fromLatin1(number);
        issues.push_back(std::move(issue));
    }
    OrderWindowContext c = Context();
    c.issuesAvailable = true;
    for (const auto& issue : issues)
        c.issues.push_back(issue.get());
    COrderDlg1 w(c);
    w.m_strBoard = QStringLiteral("TQBR");
    w.m_strSecCode = QStringLiteral("BRVK");
    w.m_nSide = kSideSell;
    w.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Ctl<QWidget>(&w, 1531)->isVisible()) << "a sale offers the issues";
    // Taken after the events have run, when the layout has settled; this is the size that the
    // later steps are measured against.
    const QSize opened = w.size();
    EXPECT_EQ(opened, w.sizeHint().expandedTo(w.minimumSizeHint())) << "it opens at the size its controls need";
    Shot(&w, QStringLiteral("order_window_sell"));

    QSize last = opened;
    // Compares with the size after the step before, not with the opening size: once the window has
    // grown for a control, it may not fall back to the smaller size either.
    auto expectNoShrink = [&](const char* step) {
        QCoreApplication::processEvents();
        SCOPED_TRACE(step);
        EXPECT_GE(w.width(), last.width());
        EXPECT_GE(w.height(), last.height());
        EXPECT_GE(w.width(), w.minimumSizeHint().width());
        last = w.size();
    };
    QTest::mouseClick(Ctl<QPushButton>(&w, 1110), Qt::LeftButton);
    EXPECT_FALSE(Ctl<QWidget>(&w, 1531)->isVisible());
    expectNoShrink("Sell to Buy");
    EXPECT_EQ(w.size(), opened) << "nothing new to show: the same size";
    Shot(&w, QStringLiteral("order_window_buy"));
    QTest::mouseClick(Ctl<QRadioButton>(&w, 1016), Qt::LeftButton);
    expectNoShrink("Limited to Market");
    QTest::mouseClick(Ctl<QRadioButton>(&w, 1017), Qt::LeftButton);
    expectNoShrink("Market to Limited");
    QTest::mouseClick(Ctl<QCheckBox>(&w, 1440), Qt::LeftButton);
    expectNoShrink("a stop order");
    QTest::mouseClick(Ctl<QCheckBox>(&w, 1440), Qt::LeftButton);
    expectNoShrink("no stop order");
    QComboBox* securities = Ctl<QComboBox>(&w, 1030);
    // Goes through every entry of the list by real input, so securities with longer names or other
    // decimals get their chance to change the layout.
    for (int i = 0; i < securities->count(); ++i) {
        QString why;
        ASSERT_TRUE(realinput::Pick(securities, securities->itemText(i), &why)) << why.toStdString();
        expectNoShrink("another security");
    }
    QTest::mouseClick(Ctl<QPushButton>(&w, 1112), Qt::LeftButton);
    expectNoShrink("Buy to Sell");
}

// The change figure follows the price the window opened with, from an
// order-book row or from the table, as it follows a typed one.
TEST_F(OrderWindowFixture, TheChangeFollowsThePriceTheWindowOpenedWith)
{
    CLSecurity& s = const_cast<CLSecurity&>(Security(QStringLiteral("BRVK")));
    s.WAPRICE = 41300;
    CLQuotation offer;
    offer.SECBOARD = QStringLiteral("TQBR");
    offer.SECCODE = QStringLiteral("BRVK");
    offer.BUYSELL = QStringLiteral("S");
    offer.PRICE = 41250;
    offer.QUANTITY = 2;
    {
        auto w = std::make_unique<COrderDlg1>(Context());
        w->m_strBoard = offer.SECBOARD;
        w->m_strSecCode = offer.SECCODE;
        // The row is an offer and the opposite side is asked for, so this opens a buy at 412.50.
        w->InitFromRecord(&offer, true);
        w->show();
        // (41250 - 41300) x 10000 / 41300 = -12.1: -0.12%.
        EXPECT_EQ(Ctl<QLabel>(w.get(), 1120)->text(), QStringLiteral("-0.12%")) << "from the book row";
    }
    {
        auto w = NewWindow(QStringLiteral("BRVK"), kSideBuy, 42000);
        // (42000 - 41300) x 10000 / 41300 = 169.4, cut to 169: +1.69%.
        EXPECT_EQ(Ctl<QLabel>(w.get(), 1120)->text(), QStringLiteral("+1.69%")) << "from the table";
        CNumEdit* price = Ctl<CNumEdit>(w.get(), 1115);
        price->selectAll();
        QTest::keyClicks(price, QStringLiteral("413"));
        // 413 is 41300 when scaled, equal to WAPRICE; a change of zero is shown without a sign.
        EXPECT_EQ(Ctl<QLabel>(w.get(), 1120)->text(), QStringLiteral("0.00%")) << "and typed";
    }
}

// An order-book row prefills the window; asked for the opposite side, an
// offer opens a buy at its price and quantity.
TEST_F(OrderWindowFixture, AnOrderBookRowPrefillsSidePriceAndAmount)
{
    CLQuotation offer;
    offer.SECBOARD = QStringLiteral("TQBR");
    offer.SECCODE = QStringLiteral("BRVK");
    offer.BUYSELL = QStringLiteral("S");
    offer.PRICE = 41300;
    offer.QUANTITY = 12;
    for (const bool opposite : {true, false}) {
        SCOPED_TRACE(opposite);
        auto w = std::make_unique<COrderDlg1>(Context());
        w->m_strBoard = offer.SECBOARD;
        w->m_strSecCode = offer.SECCODE;
        w->InitFromRecord(&offer, opposite);
        // A call without a record, and with the other direction, must leave alone what the first
        // call filled in; the checks below would otherwise find the wrong side.
        w->InitFromRecord(nullptr, !opposite);
        w->show();
        EXPECT_EQ(w->windowTitle(), opposite ? QStringLiteral("demo: Add Order (Buy)") : QStringLiteral("demo: Add Order (Sell)"));
        EXPECT_EQ(Ctl<QPushButton>(w.get(), opposite ? 1110 : 1112)->isChecked(), true);
        EXPECT_EQ(Ctl<CNumEdit>(w.get(), 1115)->m_nValue, 41300);
        EXPECT_EQ(Ctl<CNumEdit>(w.get(), 1113)->m_nValue, 12);
    }
}

// The calculator docked beside the window: the client's figures, the
// maximum amount copied into the order, and value mode, where the amount
// follows the order value typed.
TEST_F(OrderWindowFixture, CalculatorDocksShowsTheClientFiguresAndComputesTheAmountFromAValue)
{
    CLSecurity& s = const_cast<CLSecurity&>(Security(QStringLiteral("BRVK")));
    s.LOTSIZE = 10;
    s.LOTDIVIDER = 1;
    // The callback below hands out pointers to these locals, so they are declared before the
    // window and outlive it.
    CLPositions position;
    position.OPENBAL = 500000;
    position.CURRENTPOS = 450000;
    CLHolding holding;
    holding.OPENBAL = 50;
    holding.CURRENTPOS = 40;
    QStringList clients;
    OrderWindowContext c = Context();
    c.calculatorOffered = true;
    // Called by the window with the client it needs figures for. The names are collected so that
    // the test can check the form in which the code arrives.
    c.calculatorData = [&](const QString& client, CalculatorInputs& in) {
        clients << client;
        in.holdingsLoaded = true;
        in.clientFigures = true;
        in.position = &position;
        in.holding = &holding;
        in.maxLots = 3;
    };
    COrderDlg1 w(c);
    w.m_strBoard = QStringLiteral("TQBR");
    w.m_strSecCode = QStringLiteral("BRVK");
    w.m_nPrice = 2500;
    w.show();
    QPushButton* button = Ctl<QPushButton>(&w, 1592);
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    CCalcDlg* calc = w.Calculator();
    ASSERT_TRUE(calc->isVisible());
    EXPECT_EQ(calc->pos(), w.frameGeometry().topRight()) << "docked at the top-right corner";
    // Docked and shown, the button has nothing left to do; it lights again
    // once the calculator is dragged away or closed, and docks it back.
    struct Step {
        const char* what;
        std::function<void()> act;
        bool enabled;
    };
    // The steps build on each other: every one starts from the state the step before has left, so
    // their order cannot be changed. The first does nothing and checks the state right after
    // opening.
    const Step steps[] = {
        {"docked", [] {}, false},
        {"dragged away", [&] { calc->move(calc->pos() + QPoint(40, 60)); }, true},
        {"docked again", [&] { QTest::mouseClick(button, Qt::LeftButton); }, false},
        {"closed", [&] { calc->close(); }, true},
        {"opened again", [&] { QTest::mouseClick(button, Qt::LeftButton); }, false},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(button->isEnabled(), step.enabled) << step.what;
        // The tooltip explains a grey button, so it is empty exactly when the button is enabled.
        EXPECT_EQ(button->toolTip().isEmpty(), step.enabled) << step.what;
    }
    ASSERT_TRUE(calc->isVisible());
    EXPECT_EQ(calc->pos(), w.frameGeometry().topRight());
    EXPECT_EQ(clients.value(0), QStringLiteral("DEMO")) << "the client code, upper-cased";
    EXPECT_EQ(Ctl<QLineEdit>(calc, 1599)->text(), QStringLiteral("50"));
    EXPECT_EQ(Ctl<QLineEdit>(calc, 1593)->text(), QStringLiteral("3"));
    // The window opened with an amount of 1, so 3 - 1 = 2 lots are left.
    EXPECT_EQ(Ctl<QLineEdit>(calc, 1596)->text(), QStringLiteral("2")) << "three lots less the one entered";
    // 1 lot x 10 pieces x 25.00 = 250.00; the price of 2500 has two decimals.
    EXPECT_EQ(Ctl<QLineEdit>(calc, 1595)->text(), QStringLiteral("250.00")) << "one lot of ten at 25.00";

    // The docked picture: the window and its calculator side by side.
    QCoreApplication::processEvents();
    // The two are separate top-level windows, so each is grabbed by itself and they are joined in
    // one picture afterwards.
    const QPixmap order = w.grab();
    const QPixmap side = calc->grab();
    QPixmap both(order.width() + side.width(), qMax(order.height(), side.height()));
    both.fill(Qt::white);
    {
        // The block ends the painter before the picture is saved, as a pixmap must not be in use
        // by a painter then.
        QPainter painter(&both);
        painter.drawPixmap(0, 0, order);
        painter.drawPixmap(order.width(), 0, side);
    }
    EXPECT_TRUE(both.save(QStringLiteral(VL_SCREENSHOT_DIR) + QStringLiteral("/order_window_calculator.png")));

    QTest::mouseClick(Ctl<QPushButton>(calc, 1598), Qt::LeftButton);
    EXPECT_EQ(Ctl<CNumEdit>(&w, 1113)->m_nValue, 3) << "Max. Am. copies the maximum into the order";

    QTest::mouseClick(Ctl<QPushButton>(calc, 1608), Qt::LeftButton);
    ASSERT_TRUE(calc->ValueMode());
    EXPECT_TRUE(Ctl<CNumEdit>(&w, 1113)->isReadOnly()) << "the amount follows the value";
    EXPECT_FALSE(Ctl<QPushButton>(calc, 1598)->isEnabled());
    CNumEdit* value = Ctl<CNumEdit>(calc, 1595);
    value->selectAll();
    QTest::keyClicks(value, QStringLiteral("100000"));
    // One lot costs 250.00, so 100000 / 250 = 400 lots. This is above the maximum of 3 the
    // callback gave, which does not cap an amount worked out from a value.
    EXPECT_EQ(Ctl<CNumEdit>(&w, 1113)->m_nValue, 400);
    EXPECT_EQ(Ctl<CNumEdit>(&w, 1122)->m_nValue, 0);

    QTest::mouseClick(Ctl<QPushButton>(&w, 1), Qt::LeftButton);
    EXPECT_FALSE(calc->isVisible()) << "OK hides the calculator";
    ASSERT_EQ(m_gateway.Journal().size(), 1);
    // The amount computed by the calculator is what goes out, although nobody typed it into the
    // order window.
    EXPECT_EQ(m_gateway.Journal()[0].Field(QStringLiteral("QUANTITY")).toLongLong(), 400);
}

// "Load Now" asks the session for the holdings where it has a table to
// load them from; where it has none the button is grey and its tip says why.
TEST_F(OrderWindowFixture, LoadNowLoadsTheHoldingsOrSaysWhyItCannot)
{
    struct Case {
        const char* what;
        QString refusal;
    };
    const Case cases[] = {
        {"a session with the holdings table", QString()},
        {"a session without it", QStringLiteral("This connection has no holdings table to load")},
    };
    for (const Case& k : cases) {
        int loads = 0;
        OrderWindowContext c = Context();
        c.calculatorOffered = true;
        // Reporting the holdings as not loaded is what makes the calculator show the button in
        // both cases.
        c.calculatorData = [](const QString&, CalculatorInputs& in) { in.holdingsLoaded = false; };
        c.loadHoldings = [&] { ++loads; };
        c.holdingsRefusal = [&] { return k.refusal; };
        COrderDlg1 w(c);
        w.m_strBoard = QStringLiteral("TQBR");
        w.m_strSecCode = QStringLiteral("BRVK");
        w.show();
        QTest::mouseClick(Ctl<QPushButton>(&w, 1592), Qt::LeftButton);
        CCalcDlg* calc = w.Calculator();
        ASSERT_TRUE(calc->isVisible()) << k.what;
        auto* loadNow = Ctl<QPushButton>(calc, 1607);
        ASSERT_TRUE(loadNow->isVisible()) << k.what << ": the holdings are not loaded";
        EXPECT_EQ(loadNow->isEnabled(), k.refusal.isEmpty()) << k.what;
        EXPECT_EQ(loadNow->toolTip(), k.refusal) << k.what;
        QTest::mouseClick(loadNow, Qt::LeftButton);
        // A click on a disabled button is ignored, so the counter stays at 0 where loading is
        // refused.
        EXPECT_EQ(loads, k.refusal.isEmpty() ? 1 : 0) << k.what;
        if (!k.refusal.isEmpty())
            calc->grab().save(QStringLiteral(VL_SCREENSHOT_DIR) + QStringLiteral("/order_window_calculator_no_holdings.png"));
    }
}

// A session that ends closes its order windows, then frees its rows: a
// table's message posted before comes to a closed window, which reads no row.
TEST_F(OrderWindowFixture, AWindowItsSessionClosedReadsNoRowOfTheSessionAgain)
{
    auto w = NewWindow(QStringLiteral("BRVK"), 0, 2500);
    ASSERT_TRUE(w->isVisible());
    w->close();
    ASSERT_FALSE(w->isVisible());
    // Frees BRVK on both boards while the closed window's context still holds the old pointers.
    // Any row read from here on would touch freed memory.
    for (auto& row : m_securities)
        if (row->SECCODE == QLatin1String("BRVK"))
            row.reset();
    // Delivered with sendEvent, so the window handles the message within the call, at the very
    // moment when the rows are gone.
    SlotMessageEvent loaded(WM_SLOT_DATALOADED, 0, 0, std::make_unique<CTableCodePayload>(TableCode::SECURITIES));
    QCoreApplication::sendEvent(w.get(), &loaded);
    SlotMessageEvent renewed(WM_SLOT_NEWSESSION, 0);
    QCoreApplication::sendEvent(w.get(), &renewed);
    EXPECT_FALSE(w->isVisible());
    // reset() left null entries behind. They are removed because Security() follows each pointer
    // without checking it.
    m_securities.erase(std::remove(m_securities.begin(), m_securities.end(), nullptr), m_securities.end());
}

// The window's settings: the security it was left on opens the next window
// of the slot, and the saved order kind applies when the session says so.
TEST_F(OrderWindowFixture, SettingsCarryTheSecurityAndTheSavedKindToTheNextWindow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CProfile profile(dir.filePath(QStringLiteral("profile.ini")));
    // The profile is a local object, so the one in force before is remembered and put back at the
    // end.
    CProfile* previous = AppProfile();
    SetAppProfile(&profile);
    // The slot number makes up the last part of the section, in two digits: slot 3 gives "03".
    // Both windows must use the same slot to share settings.
    const QString section = QStringLiteral("Dialogs\\OrderDlg\\03");
    {
        OrderWindowContext c = Context();
        c.slot = 3;
        COrderDlg1 w(c);
        w.m_strBoard = QStringLiteral("TQBR");
        w.m_strSecCode = QStringLiteral("BRVK");
        w.show();
    }
    EXPECT_EQ(profile.GetProfileString(section, QStringLiteral("SecBoard")), QStringLiteral("TQBR"));
    EXPECT_EQ(profile.GetProfileString(section, QStringLiteral("SecCode")), QStringLiteral("BRVK"));
    EXPECT_TRUE(profile.HasEntry(section, QStringLiteral("WP")));

    // Changes the saved kind between the two windows; 0 is the value under which the next one
    // opens as Market.
    profile.WriteProfileInt(section, QStringLiteral("MktLimit"), 0);
    {
        OrderWindowContext c = Context();
        c.slot = 3;
        c.newOrder.initialMktLimit = 0;
        COrderDlg1 next(c);
        // No board or code was set on this window, so the security checked below can only come
        // from the profile.
        next.show();
        EXPECT_EQ(Ctl<QComboBox>(&next, 1030)->currentText(),
                  Security(QStringLiteral("BRVK")).GetDisplayName().trimmed());
        EXPECT_TRUE(Ctl<QRadioButton>(&next, 1016)->isChecked()) << "Market, as saved";
    }
    // Must come before the local profile is destroyed. The checks after the switch are EXPECTs, so
    // a failed one still reaches this line.
    SetAppProfile(previous);
}

} // namespace

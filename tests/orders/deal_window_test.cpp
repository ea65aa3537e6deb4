// The negotiated-deal window driven through its controls against the local
// gateway: the board decides the transaction and the settlement codes, the
// CCP deal goes out from the other side, the repo OK rule, an offered deal
// accepted or rejected, and an own deal changed (withdrawn at opening,
// re-entered by Restore).
#include "controls/LoopGuard.h"
#include "support/GatewaySender.h"
#include "support/OrderFixture.h"
#include "tests/core/support/QStringPrinter.h"
#include "tests/support/Screenshot.h"

#include "controls/NumEdit.h"
#include "orders/DealWindow.h"
#include "tables/rows/AccountRows.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Settlement.h"
#include "tools/gateway/LocalGateway.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

namespace {

using namespace orderfixture;

// Does nothing if an application exists, so calling it again is harmless. Otherwise it creates one
// that is not deleted and stays until the process ends, because widgets need a living application
// object.
void EnsureWidgetApplication()
{
    if (!QApplication::instance()) {
        // Qt keeps a reference to argc and the argv pointer for as long as the application lives,
        // so these must be static; plain locals would dangle once the function returns.
        static int argc = 1;
        static char name[] = "orders_deal_window_test";
        static char* argv[] = {name, nullptr};
        new CGuardedApplication(argc, argv);
    }
}

// Finds a control by its object name, "ctl" plus the number: Ctl<QPushButton>(w, 1) looks for
// "ctl1". The result is nullptr if no child has both that name and the type W, so the class asked
// for must fit the control.
template <class W>
W* Ctl(QWidget* window, int id)
{
    return window->findChild<W*>(QStringLiteral("ctl%1").arg(id));
}

void Shot(QWidget* window, const QString& name)
{
    // Lets pending show and paint events run first, so that the picture has the window's current
    // state.
    QCoreApplication::processEvents();
    EXPECT_FALSE(SaveScreenshot(window, name).isEmpty()) << name.toStdString();
}

// One call of the order box handler, kept for the tests to check; the parent widget is dropped.
struct ShownBox {
    QString caption;
    QString text;
    OrderBoxIcon icon;
};

// Keeps the order of the list, so a test can compare the whole contents of a combo box exactly as
// well as look for single codes.
QStringList Items(QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Starts a gateway for each test, copies its reference tables into objects the fixture owns and
// lends these to the windows through Context(). As each test has its own gateway, its journal
// begins empty and tests can count entries from zero. Windows borrow raw pointers, so they have to
// be gone before the fixture is; the tests hold them in locals.
class DealWindowFixture : public ::testing::Test {
protected:
    // Runs before the first fixture object is built, so the application is there before a window
    // or a member could need it.
    static void SetUpTestSuite() { EnsureWidgetApplication(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_gateway.Start(0));
        // The gateway has to be started by now, because the next line requires the sender to be
        // connected.
        m_sender = std::make_unique<GatewaySender>(m_gateway);
        ASSERT_TRUE(m_sender->Connected());
        gateway::CMarket& market = m_gateway.Market();
        for (const auto& row : market.Rows(QStringLiteral("BOARDS"))) {
            // Held by unique_ptr so that its address stays the same when the vector grows or
            // reallocates; Context() hands out the bare pointer. The tables below are kept the
            // same way.
            auto board = std::make_unique<CLBoard>();
            board->BOARDID = row.value(QStringLiteral("BOARDID"));
            board->MARKETID = row.value(QStringLiteral("MARKETID"));
            m_boards.push_back(std::move(board));
        }
        for (const auto& row : market.Rows(QStringLiteral("SECURITIES"))) {
            auto s = std::make_unique<CLSecurity>(MakeSecurity(row.value(QStringLiteral("SECBOARD")),
                                                               row.value(QStringLiteral("SECCODE")),
                                                               row.value(QStringLiteral("DECIMALS")).toInt()));
            s->SHORTNAME = row.value(QStringLiteral("SHORTNAME"));
            s->MARKETCODE = row.value(QStringLiteral("MARKETCODE"));
            // toInt() gives 0 for an empty or missing field, so a security without a last price is
            // loaded with 0 and does not fail the setup.
            s->LAST = row.value(QStringLiteral("LAST")).toInt();
            s->PREVPRICE = row.value(QStringLiteral("PREVPRICE")).toInt();
            m_securities.push_back(std::move(s));
        }
        for (const auto& row : market.Rows(QStringLiteral("FIRMS"))) {
            auto f = std::make_unique<CLFirm>();
            f->FIRMID = row.value(QStringLiteral("FIRMID"));
            f->FIRMNAME = row.value(QStringLiteral("FIRMNAME"));
            m_firms.push_back(std::move(f));
        }
        for (const auto& row : market.Rows(QStringLiteral("SETTLECODES"))) {
            auto c = std::make_unique<CLSettleCode>();
            c->SETTLECODE = row.value(QStringLiteral("SETTLECODE"));
            m_codes.push_back(std::move(c));
        }
        // Boxes raised by the windows land in m_boxes, where tests read them. The lambda captures
        // this, so it must not stay installed after the fixture is destroyed; the handler it
        // replaces is kept for that.
        m_previousHandler = SetOrderBoxHandler([this](QWidget*, const QString& caption, const QString& text,
                                                      OrderBoxIcon icon) { m_boxes.push_back({caption, text, icon}); });
    }

    // Puts the earlier handler back, so that no later box is delivered to a dead fixture.
    void TearDown() override { SetOrderBoxHandler(m_previousHandler); }

    // Builds a new context on each call. A test may therefore change its copy, such as emptying
    // the firms or setting the CCP boards, without affecting other windows. The pointers in it
    // still belong to the fixture.
    DealWindowContext Context()
    {
        DealWindowContext c;
        c.session = GatewaySession();
        c.slotCaption = QStringLiteral("demo");
        c.brokerRef = QStringLiteral("demo/local");
        // With a single account the tests need not choose one; the first test expects this same
        // value in the ACCOUNT field of what was sent.
        c.tradeAccounts = {QStringLiteral("L01-00000F00")};
        for (const auto& b : m_boards)
            c.boards.push_back(b.get());
        for (const auto& s : m_securities)
            c.securities.push_back(s.get());
        for (const auto& f : m_firms)
            c.firms.push_back(f.get());
        for (const auto& code : m_codes)
            c.settleCodes.push_back(code.get());
        c.sender = m_sender.get();
        // Joins both arguments into one string, for example "RPMA|BRVK", so that one comparison
        // checks the board and the security together.
        c.keepCurrent = [this](const QString& board, const QString& code) { m_kept = board + u'|' + code; };
        return c;
    }

    // Sets the board, security and counterparty before show(), just as the tests of existing deals
    // call LoadOrder() before it. show() returns at once, so the caller can work the controls
    // itself and read result() afterwards.
    std::unique_ptr<COrderDlg2> NewDeal(const QString& board, const QString& code, DealWindowContext context)
    {
        auto w = std::make_unique<COrderDlg2>(std::move(context));
        w->m_strBoard = board;
        w->m_strSecCode = code;
        w->m_strCpFirmId = QStringLiteral("MC0098");
        w->show();
        return w;
    }
    std::unique_ptr<COrderDlg2> NewDeal(const QString& board, const QString& code)
    {
        return NewDeal(board, code, Context());
    }

    // Replaces the text of an edit by key events, which pass through the validator and emit
    // textEdited as a user's typing does; setText() would skip both. A missing control ends this
    // helper with a fatal failure, but the calling test runs on.
    static void Type(QWidget* w, int id, const QString& text)
    {
        auto* edit = Ctl<QLineEdit>(w, id);
        ASSERT_NE(edit, nullptr) << id;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    // The gateway's NEGDEALS row of a deal as the NEGDEALS replica holds it.
    CLOrder DealRecord(const QMap<QString, QString>& row)
    {
        // The dialog flags do not come from the row. The caller sets one before LoadOrder():
        // DialogFlag2 for an offer addressed to us, DialogFlag1 for changing an own deal.
        CLOrder d;
        d.ORDERNO = row.value(QStringLiteral("ORDERNO")).toLongLong();
        d.STATUS = row.value(QStringLiteral("STATUS"));
        d.BUYSELL = row.value(QStringLiteral("BUYSELL"));
        d.ACCOUNT = row.value(QStringLiteral("ACCOUNT"));
        d.FIRMID = row.value(QStringLiteral("FIRMID"));
        d.CPFIRMID = row.value(QStringLiteral("CPFIRMID"));
        d.SECBOARD = row.value(QStringLiteral("SECBOARD"));
        d.SECCODE = row.value(QStringLiteral("SECCODE"));
        d.PRICE = row.value(QStringLiteral("PRICE")).toInt();
        d.QUANTITY = row.value(QStringLiteral("QUANTITY")).toLongLong();
        d.MATCHREF = row.value(QStringLiteral("MATCHREF"));
        d.SETTLECODE = row.value(QStringLiteral("SETTLECODE"));
        d.BROKERREF = row.value(QStringLiteral("BROKERREF"));
        return d;
    }

    // Reads the gateway's table anew on each call, so a call after a click shows the new status.
    // An unknown number gives an empty map, whose STATUS is an empty string and fails the
    // comparison without a crash.
    QMap<QString, QString> DealRow(int64_t number)
    {
        for (const auto& row : m_gateway.Market().Rows(QStringLiteral("NEGDEALS")))
            if (row.value(QStringLiteral("ORDERNO")).toLongLong() == number)
                return row;
        return {};
    }

    // Declared ahead of the sender, which is built on it: members are destroyed in reverse order,
    // so the sender goes first.
    gateway::CLocalGateway m_gateway;
    std::unique_ptr<GatewaySender> m_sender;
    std::vector<std::unique_ptr<CLBoard>> m_boards;
    std::vector<std::unique_ptr<CLSecurity>> m_securities;
    std::vector<std::unique_ptr<CLFirm>> m_firms;
    std::vector<std::unique_ptr<CLSettleCode>> m_codes;
    std::vector<ShownBox> m_boxes;
    OrderBoxHandler m_previousHandler;
    QString m_kept;
    PinnedEnvironment m_env;
};

TEST_F(DealWindowFixture, EachBoardSendsItsTransactionAndOffersItsSettlementCodes)
{
    // The kind is both an expected result and a switch for the steps below: 3 needs a second
    // figure before OK, and 4 takes the picture.
    struct Case {
        const char* board;
        const char* transaction;
        int kind;
        QStringList admitted;
        QStringList refused;
    };
    // The same code can be right on one board and wrong on another: Rb is offered on RPMA but not
    // on RPST, and R0 the other way round. The lists are samples, so further codes in the combo
    // box do not fail the test.
    const Case cases[] = {
        {"RPMA", "EXT_REPO_NEGDEAL", 3, {"Rb", "S0", "Z0"}, {"SX", "R0", "T0"}},
        {"RPST", "REPO_NEGDEAL", 2, {"R0", "R1"}, {"Rb", "RX1", "T0"}},
        {"PTEQ", "NEGDEAL", 4, {"Y0", "Y1", "Y2"}, {"T0", "B30"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        auto w = NewDeal(QString::fromLatin1(c.board), QStringLiteral("BRVK"));
        ASSERT_TRUE(w->IsReady());
        EXPECT_EQ(w->SettleKind(), c.kind);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("demo: Add Address Order (Buy)"));
        const QStringList codes = Items(Ctl<QComboBox>(w.get(), 1126));
        for (const QString& code : c.admitted)
            EXPECT_TRUE(codes.contains(code)) << code.toStdString();
        for (const QString& code : c.refused)
            EXPECT_FALSE(codes.contains(code)) << code.toStdString();
        // The window was given a firm id and shows the firm's name, which it can find through the
        // firms of the context.
        EXPECT_EQ(Ctl<QComboBox>(w.get(), 1124)->currentText(), QStringLiteral("Lindqvist & Sons Brokerage"));

        QPushButton* ok = Ctl<QPushButton>(w.get(), 1);
        EXPECT_FALSE(ok->isEnabled()) << "no amount yet";
        // An amount alone enables OK for kinds 2 and 4; for kind 3 the next step has to follow.
        Type(w.get(), 1113, QStringLiteral("5"));
        if (c.kind == 3)
            Type(w.get(), 1134, QStringLiteral("10"));  // a repo deal also needs a discount or a value
        ASSERT_TRUE(ok->isEnabled());
        if (c.kind == 4)
            Shot(w.get(), QStringLiteral("deal_window_new"));
        // The journal grows across the boards, so the check is relative: the first board takes it
        // from 0 to 1, the second from 1 to 2, the third from 2 to 3.
        const int before = int(m_gateway.Journal().size());
        QTest::mouseClick(ok, Qt::LeftButton);
        // The click is handled before mouseClick() returns, so the result and the journal can be
        // read without waiting.
        EXPECT_EQ(w->result(), QDialog::Accepted);
        const QList<gateway::JournalEntry> journal = m_gateway.Journal();
        ASSERT_EQ(journal.size(), before + 1);
        EXPECT_EQ(journal.back().name, QString::fromLatin1(c.transaction));
        EXPECT_EQ(journal.back().iface, QStringLiteral("exchange"));
        EXPECT_EQ(journal.back().Field(QStringLiteral("BUYSELL")), QStringLiteral("B"));
        EXPECT_EQ(journal.back().Field(QStringLiteral("CPFIRMID")), QStringLiteral("MC0098"));
        EXPECT_EQ(journal.back().Field(QStringLiteral("ACCOUNT")), QStringLiteral("L01-00000F00"));
        EXPECT_EQ(journal.back().Field(QStringLiteral("QUANTITY")).toLongLong(), 5);
        // For a new deal a positive result is the number the gateway gave it; the last test uses
        // it to find the row. A successful withdrawal returns 0 instead.
        EXPECT_GT(journal.back().result, 0) << journal.back().replyText.toStdString();
        ASSERT_FALSE(m_boxes.empty());
        EXPECT_EQ(m_boxes.back().caption, QStringLiteral("Information"));
        EXPECT_EQ(m_kept, QStringLiteral("%1|BRVK").arg(QLatin1String(c.board)));
    }
}

TEST_F(DealWindowFixture, CcpDealGoesOutFromTheOtherSideAndOnlyWithItsCodes)
{
    DealWindowContext c = Context();
    c.session.ccpNegDealBoards = QStringLiteral("RPST");
    // Built by hand because NewDeal() shows the window at once, and the CCP mode has to be set
    // before that.
    auto w = std::make_unique<COrderDlg2>(c);
    w->m_strBoard = QStringLiteral("RPST");
    w->m_strSecCode = QStringLiteral("BRVK");
    w->m_strCpFirmId = QStringLiteral("MC0098");
    w->m_bCcpMode = true;
    w->show();
    ASSERT_TRUE(w->IsReady());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("demo: Add CCP Repo Address Order (Buy)"));
    EXPECT_EQ(Items(Ctl<QComboBox>(w.get(), 1228)), QStringList({QStringLiteral("*"), QStringLiteral("RPST")}));
    // An exact list: T0, which the ordinary window refuses on this same board, is offered here,
    // while R0 and R1 are gone.
    EXPECT_EQ(Items(Ctl<QComboBox>(w.get(), 1126)),
              QStringList({QStringLiteral("T0"), QStringLiteral("Y0"), QStringLiteral("Y1")}));
    EXPECT_FALSE(Ctl<QLineEdit>(w.get(), 1115)->isEnabled()) << "a CCP deal has no price";
    Type(w.get(), 1113, QStringLiteral("2"));
    QTest::mouseClick(Ctl<QPushButton>(w.get(), 1), Qt::LeftButton);
    const QList<gateway::JournalEntry> journal = m_gateway.Journal();
    ASSERT_EQ(journal.size(), 1);
    EXPECT_EQ(journal[0].name, QStringLiteral("CCP_REPO_NEGDEAL"));
    // The title says Buy, yet the transaction carries S: the side is turned round between the
    // window and the exchange.
    EXPECT_EQ(journal[0].Field(QStringLiteral("BUYSELL")), QStringLiteral("S")) << "the counterparty centre's side";
}

TEST_F(DealWindowFixture, RepoDealNeedsTwoOfAmountValueAndStartDiscount)
{
    auto w = NewDeal(QStringLiteral("RPMA"), QStringLiteral("NRDS"));
    ASSERT_TRUE(w->IsReady());
    QPushButton* ok = Ctl<QPushButton>(w.get(), 1);
    Type(w.get(), 1113, QStringLiteral("0"));
    Type(w.get(), 1132, QStringLiteral("10.00"));
    // Confirms that entering the value did not fill in the start discount by itself; otherwise the
    // next check would not test the case it describes.
    EXPECT_EQ(Ctl<QLineEdit>(w.get(), 1134)->text(), QString());
    EXPECT_FALSE(ok->isEnabled()) << "amount 0, a value and no start discount";
    Type(w.get(), 1134, QStringLiteral("5"));
    // Value 10.00 and discount 5 are two of the three figures, so OK is offered although the
    // amount is still 0.
    EXPECT_TRUE(ok->isEnabled());

    // Without a confirmator the deal cannot be built: the window stays with
    // what the user typed and says why.
    DealWindowContext none = Context();
    // The window is still given the counterparty's id, but there is no firm left in the context to
    // match it.
    none.firms.clear();
    auto bare = NewDeal(QStringLiteral("PTEQ"), QStringLiteral("BRVK"), none);
    Type(bare.get(), 1113, QStringLiteral("3"));
    QTest::mouseClick(Ctl<QPushButton>(bare.get(), 1), Qt::LeftButton);
    EXPECT_TRUE(bare->isVisible()) << "a failed send keeps the window";
    // Covers both windows: OK of the repo window was never clicked, and the second window failed
    // before sending.
    EXPECT_TRUE(m_gateway.Journal().isEmpty());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("Not Supported"));
}

TEST_F(DealWindowFixture, OfferedSellOpensAsBuyAcceptedItMatchesRejectedItIsWithdrawn)
{
    QList<QMap<QString, QString>> offered;
    // Copies the offers before any click, since answering one changes its STATUS and it would drop
    // out of a later search. The test relies on their order: the first must be a sell, the second
    // a buy.
    for (const auto& row : m_gateway.Market().Rows(QStringLiteral("NEGDEALS")))
        if (row.value(QStringLiteral("STATUS")) == QLatin1String("O"))
            offered << row;
    ASSERT_GE(offered.size(), 1);
    const QMap<QString, QString> sell = offered[0];
    ASSERT_EQ(sell.value(QStringLiteral("BUYSELL")), QStringLiteral("S"));

    CLOrder deal = DealRecord(sell);
    deal.DialogFlag2 = 1;  // addressed to us
    {
        auto w = std::make_unique<COrderDlg2>(Context());
        w->LoadOrder(deal);
        w->show();
        ASSERT_TRUE(w->IsReady());
        EXPECT_TRUE(w->AcceptMode());
        EXPECT_TRUE(Ctl<QRadioButton>(w.get(), 1019)->isChecked()) << "the counter deal buys";
        // The side follows from the offer, so the user cannot change it.
        EXPECT_FALSE(Ctl<QRadioButton>(w.get(), 1019)->isEnabled());
        EXPECT_EQ(Ctl<QPushButton>(w.get(), 1)->text(), QStringLiteral("Accept"));
        EXPECT_EQ(Ctl<QPushButton>(w.get(), 1140)->text(), QStringLiteral("Reject"));
        EXPECT_TRUE(Ctl<QLineEdit>(w.get(), 1113)->isReadOnly());
        EXPECT_EQ(Ctl<QLineEdit>(w.get(), 1128)->text(), sell.value(QStringLiteral("MATCHREF")));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("demo: Accept/Reject Address Order (Buy)"));
        Shot(w.get(), QStringLiteral("deal_window_accept"));

        QTest::mouseClick(Ctl<QPushButton>(w.get(), 1140), Qt::LeftButton);
        const QList<gateway::JournalEntry> journal = m_gateway.Journal();
        ASSERT_EQ(journal.size(), 1);
        EXPECT_EQ(journal[0].name, QStringLiteral("WD_NEGDEAL"));
        EXPECT_EQ(journal[0].iface, QStringLiteral("exchange"));
        EXPECT_EQ(journal[0].Field(QStringLiteral("ORDERNO")).toLongLong(), deal.ORDERNO);
        // The withdrawal names the deal by its number alone; these two fields go out empty.
        EXPECT_EQ(journal[0].Field(QStringLiteral("USERID")), QString());
        EXPECT_EQ(journal[0].Field(QStringLiteral("FIRMID")), QString());
        EXPECT_EQ(journal[0].result, 0) << journal[0].replyText.toStdString();
        EXPECT_TRUE(m_boxes.empty()) << "a rejection succeeds silently";
        // Looks at the gateway's own table, which shows that the rejection took effect there and
        // was not just sent.
        EXPECT_EQ(DealRow(deal.ORDERNO).value(QStringLiteral("STATUS")), QStringLiteral("W"));
    }

    ASSERT_GE(offered.size(), 2);
    CLOrder buy = DealRecord(offered[1]);
    buy.DialogFlag2 = 1;
    auto w = std::make_unique<COrderDlg2>(Context());
    w->LoadOrder(buy);
    w->show();
    ASSERT_TRUE(w->IsReady());
    EXPECT_TRUE(Ctl<QRadioButton>(w.get(), 1020)->isChecked()) << "an offered buy is answered by a sell";
    QPushButton* accept = Ctl<QPushButton>(w.get(), 1);
    ASSERT_TRUE(accept->isEnabled());
    // Accepting has no transaction of its own: the window enters an opposite NEGDEAL addressed to
    // the firm that made the offer, and the gateway matches the two.
    QTest::mouseClick(accept, Qt::LeftButton);
    const QList<gateway::JournalEntry> journal = m_gateway.Journal();
    ASSERT_EQ(journal.size(), 2);
    EXPECT_EQ(journal[1].name, QStringLiteral("NEGDEAL"));
    EXPECT_EQ(journal[1].Field(QStringLiteral("BUYSELL")), QStringLiteral("S"));
    EXPECT_EQ(journal[1].Field(QStringLiteral("CPFIRMID")), offered[1].value(QStringLiteral("FIRMID")));
    EXPECT_EQ(DealRow(buy.ORDERNO).value(QStringLiteral("STATUS")), QStringLiteral("M")) << "the offer is met";
}

TEST_F(DealWindowFixture, ChangingAnOwnDealWithdrawsItAndRestoreEntersItAgain)
{
    auto first = NewDeal(QStringLiteral("PTEQ"), QStringLiteral("TLMR"));
    Type(first.get(), 1113, QStringLiteral("7"));
    QTest::mouseClick(Ctl<QPushButton>(first.get(), 1), Qt::LeftButton);
    ASSERT_EQ(m_gateway.Journal().size(), 1);
    // The result of the entry is the new deal's number, the key by which its row is read back
    // below.
    const int64_t number = m_gateway.Journal()[0].result;
    ASSERT_GT(number, 0);
    m_boxes.clear();

    CLOrder own = DealRecord(DealRow(number));
    own.DialogFlag1 = 1;
    auto w = std::make_unique<COrderDlg2>(Context());
    w->LoadOrder(own);
    w->show();
    ASSERT_TRUE(w->IsReady());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("demo: Change Address Order (Buy)"));
    QList<gateway::JournalEntry> journal = m_gateway.Journal();
    // Nothing has been clicked in this window yet: the second entry is the withdrawal sent on
    // opening, after the first for entering the deal.
    ASSERT_EQ(journal.size(), 2);
    EXPECT_EQ(journal[1].name, QStringLiteral("WD_NEGDEAL"));
    EXPECT_EQ(DealRow(number).value(QStringLiteral("STATUS")), QStringLiteral("W"));
    EXPECT_EQ(Ctl<QPushButton>(w.get(), 2)->text(), QStringLiteral("Restore"));
    EXPECT_FALSE(Ctl<QComboBox>(w.get(), 1030)->isEnabled()) << "the security of a loaded deal is fixed";

    // Escape takes the same way out as Restore: the deal is entered again with its original amount
    // of 7, as a third journal entry. The dialog still ends as Rejected, so that result does not
    // mean that nothing was sent.
    QTest::keyClick(w.get(), Qt::Key_Escape);
    journal = m_gateway.Journal();
    ASSERT_EQ(journal.size(), 3);
    EXPECT_EQ(journal[2].name, QStringLiteral("NEGDEAL"));
    EXPECT_EQ(journal[2].Field(QStringLiteral("QUANTITY")).toLongLong(), 7);
    EXPECT_EQ(journal[2].Field(QStringLiteral("SECCODE")), QStringLiteral("TLMR"));
    EXPECT_EQ(w->result(), QDialog::Rejected);
}

} // namespace

// Bulk withdrawal through its two windows: what "Select Orders" prefills
// and picks, and "Delete Orders" withdrawing the checked orders one after
// another at the local gateway, stopped and continued.
#include "controls/LoopGuard.h"
#include "support/GatewaySender.h"
#include "support/OrderFixture.h"
#include "tests/core/support/QStringPrinter.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/RealInput.h"
#include "tests/support/Screenshot.h"

#include "controls/ListCtrlEx.h"
#include "orders/SelectOrdersDlg.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "tables/rows/BoardRows.h"
#include "tools/gateway/LocalGateway.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <mutex>

namespace {

using namespace orderfixture;

// Checks how the criteria in one window become a list of orders, and how a second window withdraws
// that list. The fixture fills the session's board, security and order tables by hand and installs
// a profile kept in a temporary folder, so settings from one test do not reach the next. The
// picking is read through CollectOrders(), which returns the chosen orders in sequence. The last
// test goes on to accept(), where a runner supplied by the test receives the list window and plays
// the user on it, against a running gateway.
void EnsureWidgetApplication()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "orders_select_orders_window_test";
        static char* argv[] = {name, nullptr};
        new CGuardedApplication(argc, argv);
    }
}

template <class W>
W* Ctl(QWidget* window, int id)
{
    return window->findChild<W*>(QStringLiteral("ctl%1").arg(id));
}

// Pending events are handled first, so that the picture shows the latest changes. A failed save is
// reported but does not end the test.
void Shot(QWidget* window, const QString& name)
{
    QCoreApplication::processEvents();
    EXPECT_FALSE(SaveScreenshot(window, name).isEmpty()) << name.toStdString();
}

// Keeps the sequence of the items, so comparing the result checks the order of the list as well as
// its content.
std::vector<int64_t> Numbers(const std::vector<std::unique_ptr<CPreparedOrder>>& items)
{
    std::vector<int64_t> out;
    for (const auto& item : items)
        out.push_back(item->ORDERNO);
    return out;
}

class SelectOrdersWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureWidgetApplication(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_profile = std::make_unique<CProfile>(m_dir.filePath(QStringLiteral("profile.ini")));
        SetAppProfile(m_profile.get());
        // The slot number becomes part of the settings section: slot 1 is read back below under
        // "SelectOrdersDlg\01".
        m_session.m_nSlot = 1;
        m_session.m_strCaption = QStringLiteral("demo");
        for (const char* id : {"TQBR", "EQRP"}) {
            auto* board = new CLBoard();
            board->BOARDID = QString::fromLatin1(id);
            m_session.m_BOARDS.AddTail(board);
        }
        // Both securities belong to TQBR. EQRP is left without any, which the board criterion test
        // relies on.
        AddSecurities({"GAZP", "SBER"});
        // number, board, code, side, account, status
        Order(101, "TQBR", "GAZP", "B", "L01-00000F00", "O");
        Order(102, "TQBR", "SBER", "S", "L01-00000F00", "O");
        // The only order without an account, so the criterion of an empty account must pick it
        // alone.
        Order(103, "TQBR", "SBER", "B", "", "O");
        Order(104, "EQRP", "GAZP", "B", "L01-00000F00", "O");
        // A buy like 101, but with status M instead of O. Its absence from the lists below shows
        // that the status is checked.
        Order(105, "TQBR", "GAZP", "B", "L01-00000F00", "M");
    }

    // The application holds a plain pointer to m_profile, so it is cleared before the fixture
    // destroys the profile.
    void TearDown() override { SetAppProfile(nullptr); }

    // The short name is the code with " ao" added, such as "SBER ao"; that is the text to look for
    // in the security list, not the code.
    void AddSecurities(std::initializer_list<const char*> codes)
    {
        for (const char* code : codes) {
            auto* s = new CLSecurity(MakeSecurity(QStringLiteral("TQBR"), QString::fromLatin1(code)));
            s->SHORTNAME = QString::fromLatin1(code) + QStringLiteral(" ao");
            m_session.m_SECURITIES.AddTail(s);
        }
    }

    void Order(int64_t number, const char* board, const char* code, const char* side, const char* account,
               const char* status)
    {
        CLOrder o;
        o.ORDERNO = number;
        o.SECBOARD = QString::fromLatin1(board);
        o.SECCODE = QString::fromLatin1(code);
        o.BUYSELL = QString::fromLatin1(side);
        o.ACCOUNT = QString::fromLatin1(account);
        o.STATUS = QString::fromLatin1(status);
        o.PRICE = 25000;
        o.PriceDecimals = 2;
        o.QUANTITY = o.BALANCE = 10;
        m_session.m_ORDERS.AddTail(new CLOrder(o));
    }

    // Searches the table from its head and returns the row itself, or null if the number is not
    // there. The pointer is good only while the row stays in the table.
    const CLOrder* OrderRow(int64_t number) const
    {
        for (CItem* item : m_session.m_ORDERS)
            if (auto* o = dynamic_cast<const CLOrder*>(item); o && o->ORDERNO == number)
                return o;
        return nullptr;
    }

    // Declared before the profile, so the folder outlives the object whose file lies in it.
    QTemporaryDir m_dir;
    std::unique_ptr<CProfile> m_profile;
    CRequestSocket m_session;
    RecordingSender m_recording;
};

TEST_F(SelectOrdersWindow, OneSelectedOrderPrefillsTheWindowAndListsJustItself)
{
    CSelectOrdersDlg dlg(m_session, m_recording);
    // Set before show(), as the fields are expected to be filled from this row: side S gives
    // "Sells only", board TQBR is taken as it is, and code SBER appears as "SBER ao".
    dlg.m_pFocusedOrder = OrderRow(102);
    dlg.m_selectedRows = {OrderRow(102)};
    dlg.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Ctl<QCheckBox>(&dlg, 1234)->isChecked());
    EXPECT_EQ(Ctl<QComboBox>(&dlg, 1233)->currentText(), QStringLiteral("Sells only"));
    EXPECT_EQ(Ctl<QComboBox>(&dlg, 1228)->currentText(), QStringLiteral("TQBR"));
    EXPECT_EQ(Ctl<QComboBox>(&dlg, 1229)->currentText(), QStringLiteral("SBER ao"));
    Shot(&dlg, QStringLiteral("select_orders_prefilled"));
    // Whatever the other fields say, the order of that number is listed.
    Ctl<QComboBox>(&dlg, 1232)->setCurrentText(QStringLiteral("nobody"));
    // No order has the account "nobody", so 102 can only have come from its number.
    EXPECT_EQ(Numbers(dlg.CollectOrders()), (std::vector<int64_t>{102}));
}

TEST_F(SelectOrdersWindow, CriteriaPickTheActiveOrders)
{
    CSelectOrdersDlg dlg(m_session, m_recording);
    dlg.show();
    QCoreApplication::processEvents();
    // Without saved settings every field starts as "*".
    EXPECT_EQ(Ctl<QComboBox>(&dlg, 1228)->currentText(), QStringLiteral("*"));
    EXPECT_EQ(Ctl<QComboBox>(&dlg, 1232)->currentText(), QStringLiteral("*"));
    // No order was handed to the window here, so it must not start restricted to a selection.
    EXPECT_FALSE(Ctl<QCheckBox>(&dlg, 1234)->isChecked());

    Ctl<QComboBox>(&dlg, 1233)->setCurrentIndex(1);  // Buys only
    // 102 drops out as a sell and 105 for its status; 103 stays although it has no account, since
    // the account is still "*".
    EXPECT_EQ(Numbers(dlg.CollectOrders()), (std::vector<int64_t>{101, 103, 104}));

    // An empty account matches only orders without one.
    Ctl<QComboBox>(&dlg, 1233)->setCurrentIndex(0);
    // The side was set back just before, so the account alone decides now. An empty text is a
    // criterion of its own and does not mean "*".
    Ctl<QComboBox>(&dlg, 1232)->setCurrentText(QString());
    EXPECT_EQ(Numbers(dlg.CollectOrders()), (std::vector<int64_t>{103}));

    // A board narrows the securities offered and the orders.
    Ctl<QComboBox>(&dlg, 1232)->setCurrentText(QStringLiteral("*"));
    Ctl<QComboBox>(&dlg, 1228)->setCurrentText(QStringLiteral("EQRP"));
    EXPECT_EQ(Ctl<QComboBox>(&dlg, 1229)->count(), 1) << "only \"*\": no security of EQRP is known";
    // 104 is for GAZP on EQRP. It is listed even though that board offers no security to choose.
    EXPECT_EQ(Numbers(dlg.CollectOrders()), (std::vector<int64_t>{104}));
}

// The exchange sends the securities and the orders again while the window
// is up (a table opened anew clears its rows first): the window's lists
// and the orders selected in the table stay good, found anew by code and
// by number.
TEST_F(SelectOrdersWindow, TablesReadAgainUnderTheWindowLeaveItsChoicesWhole)
{
    CSelectOrdersDlg dlg(m_session, m_recording);
    // Three rows are selected but none is focused, and they are given in a sequence that differs
    // from both the old table and the refilled one.
    dlg.m_selectedRows = {OrderRow(102), OrderRow(103), OrderRow(101)};
    dlg.show();
    QCoreApplication::processEvents();

    // The rows that m_selectedRows points at leave the table here, so from now on the window has
    // to go by order numbers.
    m_session.m_SECURITIES.RemoveAllRows();
    m_session.m_ORDERS.RemoveAllRows();
    // The securities return in the opposite sequence, so a remembered position would lead to GAZP
    // where SBER was meant.
    AddSecurities({"SBER", "GAZP"});
    Order(103, "TQBR", "SBER", "B", "", "O");
    Order(102, "TQBR", "SBER", "S", "L01-00000F00", "O");
    Order(101, "TQBR", "GAZP", "B", "L01-00000F00", "O");

    // The security chosen by a click into the list the window still shows.
    QString why;
    ASSERT_TRUE(realinput::Pick(Ctl<QComboBox>(&dlg, 1229), QStringLiteral("SBER ao"), &why)) << why.toStdString();
    QCheckBox* selectedOnly = Ctl<QCheckBox>(&dlg, 1234);
    // Clicks 8 pixels from the left edge at half height, to land on the tick box itself whatever
    // the width of the label.
    ASSERT_TRUE(realinput::Click(selectedOnly, QPoint(8, selectedOnly->height() / 2)));
    ASSERT_TRUE(Ctl<QCheckBox>(&dlg, 1234)->isChecked());
    // Security SBER leaves out 101. The result follows the selection, 102 before 103, and not the
    // refilled table, where 103 comes first.
    EXPECT_EQ(Numbers(dlg.CollectOrders()), (std::vector<int64_t>{102, 103}));
}

TEST_F(SelectOrdersWindow, SavedCriteriaComeBackWhenAsked)
{
    {
        CSelectOrdersDlg dlg(m_session, m_recording);
        dlg.show();
        QCoreApplication::processEvents();
        Ctl<QCheckBox>(&dlg, 1235)->setChecked(true);
        Ctl<QComboBox>(&dlg, 1231)->setCurrentText(QStringLiteral("C1"));
        Ctl<QComboBox>(&dlg, 1233)->setCurrentIndex(2);
        // Left by rejecting, not by accepting: the criteria must be saved on this way out too,
        // once 1235 is checked.
        dlg.reject();
    }
    const QString section = QStringLiteral("Dialogs\\SelectOrdersDlg\\01");
    EXPECT_EQ(m_profile->GetProfileInt(section, QStringLiteral("SaveSettings"), 0), 1);
    EXPECT_EQ(m_profile->GetProfileString(section, QStringLiteral("BrokerRef")), QStringLiteral("C1"));
    // A second window on the same profile and slot, so it reads the section written by the first.
    CSelectOrdersDlg again(m_session, m_recording);
    again.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(Ctl<QComboBox>(&again, 1231)->currentText(), QStringLiteral("C1"));
    EXPECT_EQ(Ctl<QComboBox>(&again, 1233)->currentIndex(), 2);
}

TEST_F(SelectOrdersWindow, DeleteOrdersWithdrawsAtTheGatewayStoppedAndContinued)
{
    gateway::CLocalGateway gate;
    ASSERT_TRUE(gate.Start(0));
    GatewaySender sender(gate);
    ASSERT_TRUE(sender.Connected());
    // The journal sink may run on a thread other than the test's, so times is touched only under
    // this lock.
    std::mutex lock;
    std::vector<qint64> times;
    QElapsedTimer clock;
    clock.start();
    gate.SetJournalSink([&](const gateway::JournalEntry&) {
        std::lock_guard guard(lock);
        times.push_back(clock.elapsed());
    });

    CSelectOrdersDlg dlg(m_session, sender);
    dlg.SetBroker(&BrokerIface());
    dlg.show();
    QCoreApplication::processEvents();
    // Proves that the runner was called; without it, the checks inside could be skipped unnoticed.
    bool ran = false;
    // Stands in for the modal run of the list window: it must show the window itself and return
    // its result.
    dlg.SetListRunner([&](COrdersList& list) {
        ran = true;
        list.show();
        QCoreApplication::processEvents();
        // Orders 101 to 104 are active; 105 is not.
        EXPECT_EQ(list.List()->GetItemCount(), 4);
        EXPECT_EQ(list.SummaryText(), QStringLiteral("Number of orders to be deleted: 4. Unchecked: 0. Errors: 0"));
        Shot(&list, QStringLiteral("delete_orders_listed"));
        // One row unchecked: it is skipped and stays to be sent.
        list.List()->SetCheck(3, false);
        // Row 3 is order 104. Unchecking it moves one from the first count to the second, 4 and 0
        // becoming 3 and 1.
        EXPECT_EQ(list.SummaryText(), QStringLiteral("Number of orders to be deleted: 3. Unchecked: 1. Errors: 0"));

        // Stop pressed while the first row waits (the gateway has it, the
        // pause runs the window's events): the run ends after it.
        QPushButton* ok = Ctl<QPushButton>(&list, 1);
        QTimer stop;
        stop.setInterval(10);
        QObject::connect(&stop, &QTimer::timeout, ok, [&] {
            if (gate.Journal().size() >= 1) {
                // The timer stops before the click, since the same button turns into "Continue"
                // and a further click would start the run again.
                stop.stop();
                ClickControl(ok);
            }
        });
        // Started before the click below, because that click returns only when the run has ended.
        stop.start();
        ClickControl(ok);
        EXPECT_FALSE(list.Running());
        EXPECT_EQ(ok->text(), QStringLiteral("Continue"));
        EXPECT_EQ(Ctl<QPushButton>(&list, 2)->text(), QStringLiteral("Close"));
        const int afterStop = gate.Journal().size();
        EXPECT_GE(afterStop, 1);
        // One or two rows may have gone out: the second can still be sent before the timer notices
        // the first. Three would mean that Stop had no effect.
        EXPECT_LT(afterStop, 3);

        // Continue resumes with the rows not done.
        ClickControl(ok);
        // The total is 3 over both runs, so rows already withdrawn are not sent a second time.
        EXPECT_EQ(gate.Journal().size(), 3);
        EXPECT_EQ(list.List()->GetItemText(3, kWdColResult), QStringLiteral("Skipped"));
        Shot(&list, QStringLiteral("delete_orders_done"));
        list.reject();
        return list.result();
    });
    dlg.accept();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(dlg.isVisible()) << "the user comes back to Select Orders";

    const QList<gateway::JournalEntry> journal = gate.Journal();
    ASSERT_EQ(journal.size(), 3);
    std::vector<int64_t> numbers;
    for (const auto& e : journal) {
        EXPECT_EQ(e.name, QStringLiteral("WD_ORDER_BY_NUMBER"));
        EXPECT_EQ(e.iface, QStringLiteral("broker"));
        numbers.push_back(e.Field(QStringLiteral("ORDERNO")).toLongLong());
    }
    // Sent from the top of the list down, across the stop. 104 is missing because its row was
    // unchecked.
    EXPECT_EQ(numbers, (std::vector<int64_t>{101, 102, 103}));
    std::lock_guard guard(lock);
    // Compares neighbouring arrival times in milliseconds; the gap must hold between rows of one
    // run and across Stop and Continue alike.
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i] - times[i - 1], 95) << i;
    // The sink refers to lock, times and clock, which are declared after the gateway and so are
    // destroyed before it; the gateway has to be stopped while they still exist.
    gate.Stop();
}

} // namespace

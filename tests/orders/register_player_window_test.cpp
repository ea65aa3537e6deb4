// The registration window against the local gateway: when OK is offered,
// what REGISTER_PLAYER carries (the password as its digest), a refusal that
// keeps the window and its texts, and the texts offered again next time.
#include "controls/LoopGuard.h"
#include "support/GatewaySender.h"
#include "support/OrderFixture.h"
#include "tests/core/support/QStringPrinter.h"
#include "tests/support/Screenshot.h"

#include "controls/ControlSettings.h"
#include "orders/RegisterPlayerDlg.h"
#include "orders/TransactionBox.h"
#include "session/RequestSocket.h"
#include "tools/gateway/LocalGateway.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using namespace orderfixture;

// Drives the registration window through its numbered controls and reads back what a gateway in
// the same process wrote to its journal. The fixture starts the gateway before the sender is built
// on it, and diverts message boxes into m_boxes so that no test waits for a user. A test sets up
// m_session first, then calls Open(), acts on the controls, and compares the journal, the boxes
// and the dialog result. The application object is made once per process and is not deleted here,
// because widgets need it for as long as tests run.
void EnsureWidgetApplication()
{
    if (!QApplication::instance()) {
        // QApplication keeps a reference to argc and the argv pointer for its whole life, so these
        // must be static and not locals of this call.
        static int argc = 1;
        static char name[] = "orders_register_player_window_test";
        static char* argv[] = {name, nullptr};
        new CGuardedApplication(argc, argv);
    }
}

template <class W>
W* Ctl(QWidget* window, int id)
{
    // Id 1044 is looked up as the object name "ctl1044", at any depth below the window. A wrong id
    // or a wrong widget type gives null, and the tests use the result without a check.
    return window->findChild<W*>(QStringLiteral("ctl%1").arg(id));
}

struct Box {
    QString caption, text;
};

class RegisterPlayerWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureWidgetApplication(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_gate.Start(0));
        m_sender = std::make_unique<GatewaySender>(m_gate);
        ASSERT_TRUE(m_sender->Connected());
        m_session.m_strCaption = QStringLiteral("demo");
        // The handler returns at once, so a box never blocks the click that caused it. It captures
        // this, which ties it to the life of the fixture.
        m_previous = SetOrderBoxHandler([this](QWidget*, const QString& caption, const QString& text, OrderBoxIcon) {
            m_boxes.push_back({caption, text});
        });
    }

    void TearDown() override
    {
        // Must happen before the fixture is destroyed, or the installed handler would push into a
        // dead m_boxes.
        SetOrderBoxHandler(m_previous);
        m_gate.Stop();
    }

    // The caller owns the window. Held as a local of the test body, it is destroyed before the
    // session and the sender it was built on.
    std::unique_ptr<CRegisterPlayerDlg> Open()
    {
        auto dlg = std::make_unique<CRegisterPlayerDlg>(m_session, *m_sender);
        dlg->SetBroker(&BrokerIface());
        dlg->show();
        QCoreApplication::processEvents();
        return dlg;
    }

    // The gateway is declared before the sender made from it, so the sender is destroyed first.
    gateway::CLocalGateway m_gate;
    std::unique_ptr<GatewaySender> m_sender;
    CRequestSocket m_session;
    std::vector<Box> m_boxes;
    OrderBoxHandler m_previous;
};

TEST_F(RegisterPlayerWindow, OkNeedsACategoryAndSendsTheDigestOfAnEmptyPassword)
{
    auto dlg = Open();
    QPushButton* ok = Ctl<QPushButton>(dlg.get(), 1);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("demo: Registration"));
    // The blanks around the login are deliberate: the journal below must hold "newbie" without
    // them.
    QTest::keyClicks(Ctl<QLineEdit>(dlg.get(), 1044), QStringLiteral("  newbie "));
    QTest::keyClicks(Ctl<QLineEdit>(dlg.get(), 1277), QStringLiteral("Newbie"));
    EXPECT_FALSE(ok->isEnabled()) << "no category chosen yet";
    // The index chosen here is the number expected in CATEGORY later, 3 in both places.
    Ctl<QComboBox>(dlg.get(), 1271)->setCurrentIndex(3);
    EXPECT_TRUE(ok->isEnabled()) << "empty password and confirmation are equal";
    // Only the password, 1045, gets a letter while the confirmation, 1046, stays empty, so the two
    // differ.
    QTest::keyClicks(Ctl<QLineEdit>(dlg.get(), 1045), QStringLiteral("x"));
    EXPECT_FALSE(ok->isEnabled()) << "password and confirmation differ";
    // Makes password and confirmation equal again, so that the next refusal of OK can only come
    // from the login.
    Ctl<QLineEdit>(dlg.get(), 1045)->clear();
    Ctl<QLineEdit>(dlg.get(), 1044)->setText(QStringLiteral("   "));
    EXPECT_FALSE(ok->isEnabled()) << "a login of blanks";
    Ctl<QLineEdit>(dlg.get(), 1044)->setText(QStringLiteral("  newbie "));
    ASSERT_TRUE(ok->isEnabled());
    EXPECT_FALSE(SaveScreenshot(dlg.get(), QStringLiteral("register_player")).isEmpty());

    // There is no wait after the click: the checks below rely on the request being answered before
    // mouseClick returns.
    QTest::mouseClick(ok, Qt::LeftButton);
    const QList<gateway::JournalEntry> journal = m_gate.Journal();
    ASSERT_EQ(journal.size(), 1);
    EXPECT_EQ(journal[0].name, QStringLiteral("REGISTER_PLAYER"));
    EXPECT_EQ(journal[0].iface, QStringLiteral("broker"));
    // Both password fields are empty at this point, and still a digest is sent and not an empty
    // field.
    EXPECT_EQ(journal[0].Field(QStringLiteral("PASSWORD")), QStringLiteral("3B8A4052EE4A16D8C491232C55DD7D01"));
    EXPECT_EQ(journal[0].Field(QStringLiteral("LOGIN")), QStringLiteral("newbie"));
    EXPECT_EQ(journal[0].Field(QStringLiteral("CATEGORY")).toInt(), 3);
    ASSERT_EQ(journal[0].result, 0) << journal[0].replyText.toStdString();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].caption, QStringLiteral("Information"));
}

// The first window lives in an inner block and is gone before the second opens, so the texts found
// there must have been kept outside the window.
TEST_F(RegisterPlayerWindow, ARefusalKeepsTheWindowAndTheTextsComeBack)
{
    {
        auto dlg = Open();
        Ctl<QComboBox>(dlg.get(), 1271)->setCurrentIndex(2);
        Ctl<QLineEdit>(dlg.get(), 1044)->setText(QStringLiteral("again"));
        Ctl<QLineEdit>(dlg.get(), 1277)->setText(QStringLiteral("Twice"));
        Ctl<QLineEdit>(dlg.get(), 1274)->setText(QStringLiteral("me@example.org"));
        Ctl<QLineEdit>(dlg.get(), 1045)->setText(QStringLiteral("secret"));
        Ctl<QLineEdit>(dlg.get(), 1046)->setText(QStringLiteral("secret"));
        // A positive result counts as a refusal as well.
        m_gate.GetFaults().refuseTransactionCode = 5;
        m_gate.GetFaults().refuseTransactions = 1;
        QTest::mouseClick(Ctl<QPushButton>(dlg.get(), 1), Qt::LeftButton);
        // The box has to show the gateway's own refusal text; exactly one box means the refusal is
        // reported once.
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].caption, QStringLiteral("Error"));
        EXPECT_EQ(m_boxes[0].text, m_gate.GetFaults().RefusalText());
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("demo: Registration"));
        // OK and the second button must both be usable after the refusal, so that the user can
        // correct a field and send again, or leave.
        EXPECT_TRUE(Ctl<QPushButton>(dlg.get(), 1)->isEnabled());
        EXPECT_TRUE(Ctl<QPushButton>(dlg.get(), 2)->isEnabled());
        // The window ends without a successful registration, and its texts are expected back all
        // the same.
        dlg->reject();
    }
    auto again = Open();
    EXPECT_EQ(Ctl<QLineEdit>(again.get(), 1044)->text(), QStringLiteral("again"));
    EXPECT_EQ(Ctl<QLineEdit>(again.get(), 1277)->text(), QStringLiteral("Twice"));
    EXPECT_EQ(Ctl<QLineEdit>(again.get(), 1274)->text(), QStringLiteral("me@example.org"));
    // The password was "secret" in the first window; unlike the other texts it must not be offered
    // again.
    EXPECT_TRUE(Ctl<QLineEdit>(again.get(), 1045)->text().isEmpty());
    EXPECT_EQ(Ctl<QComboBox>(again.get(), 1271)->currentIndex(), 2);
}

TEST_F(RegisterPlayerWindow, ANewSessionOfItsSlotClosesItAsCancelled)
{
    // The windows the slot's new session closes, as the application keeps them.
    std::vector<std::pair<int, QWidget*>> slotWindows;
    // Both hooks hold slotWindows by reference: the first records a window with its slot, the
    // second takes the same pair out.
    SetSlotWindowHooks(
        [&](int slot, QWidget* w) {
            slotWindows.emplace_back(slot, w);
            return true;
        },
        [&](int slot, QWidget* w) { std::erase(slotWindows, std::pair<int, QWidget*>(slot, w)); });
    m_session.m_nSlot = 2;
    {
        auto dlg = Open();
        Ctl<QComboBox>(dlg.get(), 1271)->setCurrentIndex(1);
        Ctl<QLineEdit>(dlg.get(), 1044)->setText(QStringLiteral("pending"));
        ASSERT_EQ(slotWindows.size(), 1u);
        EXPECT_EQ(slotWindows[0], (std::pair<int, QWidget*>(2, dlg.get())));
        // Loops over a copy, because closing a window can lead to the second hook, which erases
        // from slotWindows and would invalidate the iterators.
        for (const auto& [slot, w] : std::vector(slotWindows))
            w->close();
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(dlg->result(), QDialog::Rejected);
        EXPECT_TRUE(m_gate.Journal().isEmpty()) << "closing registers no one";
    }
    // The window is destroyed by now, so an entry left over would be a dangling pointer.
    EXPECT_TRUE(slotWindows.empty());
    SetSlotWindowHooks(nullptr, nullptr);
}

} // namespace

// The connect dialog: its title and first state, the server list it keeps in
// the profile, port stepping, the secure-connection controls, the password
// display, and what it hands back to the session start.
#include "support/ConnectionEnv.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/Screenshot.h"

#include "connection/ConnectDlg.h"
#include "connection/ConnectionDialogs.h"
#include "controls/CommonDialogs.h"
#include "platform/Exceptions.h"
#include "session/RequestSocket.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Drives the connect dialog through real clicks, keys and edits, then compares its public members,
// the stored server list and the values returned by RunConnectDialog with what is expected. The
// fixture supplies the slots and the profile the dialog reads, and gtest builds a new fixture for
// each test. A test fills the slot and the ten server places first, then opens the dialog, because
// the controls take their first contents from them. Controls are looked up by numeric id, so
// renumbering one in the dialog breaks the tests that use it.
class ConnectDialogTest : public ::testing::Test {
protected:
    // Eight slots make 0 to 7 the valid numbers; the bad-slot test relies on 8 being the first one
    // out of range.
    ConnectDialogTest() : m_env(8) {}

    // Writes all ten places, padding a short list with empty strings, so nothing stored by an
    // earlier case survives into the next. Entries past the tenth are ignored.
    void StoreServers(const QStringList& servers)
    {
        for (int n = 0; n < 10; ++n)
            m_env.Profile().WriteProfileString(QStringLiteral("Servers"), QStringLiteral("Server%1").arg(n),
                                               n < servers.size() ? servers[n] : QString());
    }

    // Returns ten entries in place order, empty ones included, so a comparison also catches an
    // entry left behind in a place that should be blank.
    QStringList Stored() const
    {
        QStringList all;
        for (int n = 0; n < 10; ++n)
            all.append(m_env.Profile().GetProfileString(QStringLiteral("Servers"), QStringLiteral("Server%1").arg(n)));
        return all;
    }

    // Keeps duplicates and order, which the server list cases depend on.
    static QStringList Items(QComboBox* box)
    {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items.append(box->itemText(i));
        return items;
    }

    CConnectionEnv m_env;
};

// Builds ten distinct servers whose port ends in the two-digit index: with prefix "s", index 0
// gives "s0:7800" and index 9 gives "s9:7809".
QStringList Ten(const char* prefix)
{
    QStringList list;
    for (int i = 0; i < 10; ++i)
        list.append(QStringLiteral("%1%2:78%3").arg(QLatin1String(prefix)).arg(i).arg(i, 2, 10, QLatin1Char('0')));
    return list;
}

TEST_F(ConnectDialogTest, OpensWithTheSlotsValuesTitleAndFocus)
{
    CRequestSocket& slot = m_env.Slot(5);
    slot.m_strLogin = QStringLiteral("demo");
    slot.m_strServer = QStringLiteral("  gate.local:7800 ");
    slot.m_nRemotePort = 7810;
    slot.m_bSavePassword = 1;
    slot.m_bSecureConnection = 1;
    StoreServers({QStringLiteral("a.local"), QStringLiteral("b.local")});

    CConnectDlg dialog(5);
    // Set between construction and show, so the dialog must not have copied its members into the
    // controls for good before it is shown.
    dialog.m_strPublicKeyName = QStringLiteral("/keys/pub.dat");
    dialog.show();
    dialog.activateWindow();
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // focus check below needs this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    SaveScreenshot(&dialog, QStringLiteral("connect_dialog"));

    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("05: Connect to Server"));
    EXPECT_EQ(Control<QLineEdit>(&dialog, 1044)->text(), QStringLiteral("demo"));
    EXPECT_EQ(Control<QLineEdit>(&dialog, 1056)->text(), QStringLiteral("7810"));
    auto* servers = Control<QComboBox>(&dialog, 1049);
    EXPECT_EQ(servers->currentText(), QStringLiteral("gate.local:7800")) << "trimmed";
    // The slot's trimmed server leads, the two stored ones follow, and the eight blank places add
    // no items.
    EXPECT_EQ(Items(servers), (QStringList{"gate.local:7800", "a.local", "b.local"}));
    EXPECT_EQ(QApplication::focusWidget(), Control<QLineEdit>(&dialog, 1045)) << "a login is set: the password next";
    EXPECT_TRUE(Control<QLineEdit>(&dialog, 1045)->text().isEmpty());
    EXPECT_TRUE(Control<QLineEdit>(&dialog, 1045)->styleSheet().contains(QLatin1String("9679")));
    auto* save = Control<QCheckBox>(&dialog, 1048);
    EXPECT_FALSE(save->isVisible());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(Control<QComboBox>(&dialog, 1514)->isVisible());
    EXPECT_TRUE(Control<QLineEdit>(&dialog, 1543)->isVisible()) << "secure: the key file shows";

    // The password shows in clear and hides again.
    auto* show = Control<QAbstractButton>(&dialog, 1053);
    QTest::mouseClick(show, Qt::LeftButton);
    EXPECT_EQ(Control<QLineEdit>(&dialog, 1045)->echoMode(), QLineEdit::Normal);
    QTest::mouseClick(show, Qt::LeftButton);
    EXPECT_EQ(Control<QLineEdit>(&dialog, 1045)->echoMode(), QLineEdit::Password);

    dialog.accept();
    EXPECT_EQ(dialog.m_bSavePassword, 1) << "the hidden box passes the value through";
}

TEST_F(ConnectDialogTest, NoLoginLeavesTheFocusAloneAndABadSlotThrows)
{
    CConnectDlg dialog(2);
    dialog.show();
    dialog.activateWindow();
    // Without an active window the EXPECT_NE below would pass on a null focus widget and prove
    // nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_NE(QApplication::focusWidget(), Control<QLineEdit>(&dialog, 1045));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("02: Connect to Server"));
    EXPECT_THROW(CConnectDlg(8), CInvalidArgException);
    EXPECT_THROW(CConnectDlg(-1), CInvalidArgException);
}

TEST_F(ConnectDialogTest, OkKeepsTheServerListMostRecentFirst)
{
    const QStringList ten = Ten("s");
    struct Case {
        const char* what;
        QStringList stored;
        QString slotServer;
        QString typed;
        QStringList shown;     // the list when the dialog opens
        QStringList expected;  // the ten places after OK
    };
    // Expected after picking place 5: s5, then s0 to s4 each one place lower, with s6 to s9 where
    // they were.
    QStringList moved = ten;
    moved.move(5, 0);
    QStringList pushed = ten;
    pushed.prepend(QStringLiteral("new.host:9000"));
    pushed.removeLast();
    // Three servers followed by seven empty places, for the cases with a partly filled list.
    QStringList withEmpty = ten.mid(0, 3);
    while (withEmpty.size() < 10)
        withEmpty.append(QString());
    QStringList onceFirst = withEmpty;
    const Case cases[] = {
        {"the slot's server is the first stored: shown twice, stored once", withEmpty, ten[0], QString(),
         QStringList{ten[0]} + ten.mid(0, 3), onceFirst},
        {"place 5 moves to the top, the entries above move down", ten, ten[5], QString(), QStringList{ten[5]} + ten,
         moved},
        {"a new server goes on top and the tenth drops out", ten, QString(), QStringLiteral("new.host:9000"), ten,
         pushed},
        {"equal without regard to case is the same server", withEmpty, QString(), ten[2].toUpper(), ten.mid(0, 3),
         QStringList{ten[2].toUpper(), ten[0], ten[1], "", "", "", "", "", "", ""}},
        {"an empty server changes nothing", withEmpty, QString(), QStringLiteral("   "), ten.mid(0, 3), withEmpty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoreServers(c.stored);
        // Assigned even when the case has no server, so the previous case's value does not stay in
        // the slot.
        m_env.Slot(1).m_strServer = c.slotServer;
        CConnectDlg dialog(1);
        dialog.show();
        auto* servers = Control<QComboBox>(&dialog, 1049);
        EXPECT_EQ(Items(servers), c.shown);
        // Tests for null rather than empty: a null string means the user types nothing, while the
        // blanks of the last case must really be typed.
        if (!c.typed.isNull())
            servers->setEditText(c.typed);
        QTest::mouseClick(Control<QPushButton>(&dialog, 1), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(Stored(), c.expected);
    }
}

// The number the text begins with is stepped, and a negative result becomes 0. So "-5" plus 1
// gives -4 and shows "0", "12abc" steps from 12 to "13", and "port" counts as 0 and stays there on
// a step down.
TEST_F(ConnectDialogTest, PortSteppingHasAFloorButNoCeiling)
{
    struct Case {
        const char* start;
        int delta;
        const char* expected;
    };
    const Case cases[] = {
        {"7800", 1, "7801"}, {"0", -1, "0"},     {"99999", 1, "100000"},
        {"-5", 1, "0"},      {"12abc", 1, "13"}, {"port", -1, "0"},
    };
    CConnectDlg dialog(0);
    dialog.show();
    auto* port = Control<QLineEdit>(&dialog, 1056);
    QWidget* spin = Control<QWidget>(&dialog, 1057);
    auto* up = spin->findChild<QAbstractButton*>(QStringLiteral("up"));
    auto* down = spin->findChild<QAbstractButton*>(QStringLiteral("down"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        port->setText(QString::fromLatin1(c.start));
        QTest::mouseClick(c.delta > 0 ? up : down, Qt::LeftButton);
        EXPECT_EQ(port->text(), QString::fromLatin1(c.expected));
    }
    // The arrow keys in the port field step it as well.
    port->setText(QStringLiteral("7800"));
    QTest::keyClick(port, Qt::Key_Down);
    EXPECT_EQ(port->text(), QStringLiteral("7799"));
}

TEST_F(ConnectDialogTest, SecureConnectionShowsTheKeyControlsAndKeepsTheNameWhenOff)
{
    CConnectDlg dialog(0);
    dialog.m_bSecureConnection = 1;
    dialog.m_strPublicKeyName = QStringLiteral("/home/u/keys/gate.dat");
    dialog.show();
    auto* secure = Control<QCheckBox>(&dialog, 1158);
    auto* key = Control<QLineEdit>(&dialog, 1543);
    auto* browse = Control<QPushButton>(&dialog, 1078);
    ASSERT_TRUE(key->isVisible());
    ASSERT_TRUE(browse->isVisible());

    // Browsing starts in the key file's folder with "pubkey" and takes the choice.
    QString offered;
    // Stands in for the file dialog: it records the name offered, substitutes another and returns
    // true as a confirmed choice.
    const FilePicker previous = SetFilePicker([&](QWidget*, FileDialogRequest& request) {
        offered = request.fileName;
        request.fileName = QStringLiteral("/home/u/keys/other.dat");
        return true;
    });
    QTest::mouseClick(browse, Qt::LeftButton);
    // Put back right after the click, because the lambda holds a reference to the local string and
    // must not be called once this test has ended.
    SetFilePicker(previous);
    EXPECT_EQ(offered, QStringLiteral("/home/u/keys/pubkey"));
    EXPECT_EQ(key->text(), QStringLiteral("/home/u/keys/other.dat"));

    QTest::mouseClick(secure, Qt::LeftButton);
    EXPECT_FALSE(key->isVisible());
    EXPECT_FALSE(browse->isVisible());
    EXPECT_TRUE(secure->isVisible() && secure->isEnabled());
    SaveScreenshot(&dialog, QStringLiteral("connect_dialog_plain"));
    dialog.accept();
    EXPECT_EQ(dialog.m_bSecureConnection, 0);
    // The key field is hidden by now, yet accepting still hands back the name chosen while it was
    // visible.
    EXPECT_EQ(dialog.m_strPublicKeyName, QStringLiteral("/home/u/keys/other.dat"));
}

TEST_F(ConnectDialogTest, TheSessionStartGetsWhatTheUserConfirmed)
{
    m_env.Slot(3).m_strServer = QStringLiteral("gate.local");
    m_env.m_ui.m_nCurrentSlot = 0;
    // Taken as a baseline, so the check below counts only the refills this call causes.
    const int refills = m_env.m_ui.m_nRefills;
    // Installed before RunConnectDialog, which returns only after the dialog has been answered.
    CScopedDialogAnswer answer([](QDialog& dialog) {
        Control<QLineEdit>(&dialog, 1045)->setText(QStringLiteral("secret"));
        Control<QLineEdit>(&dialog, 1056)->setText(QStringLiteral(" 7900x"));
        CheckByClick(Control<QCheckBox>(&dialog, 1158));
        QTest::mouseClick(Control<QPushButton>(&dialog, 1), Qt::LeftButton);
    });
    ConnectDialogValues values;
    values.login = QStringLiteral("trader");
    values.publicKeyName = QStringLiteral("key.dat");
    ASSERT_TRUE(RunConnectDialog(nullptr, 3, values));
    EXPECT_EQ(values.login, QStringLiteral("trader"));
    EXPECT_EQ(values.password, QStringLiteral("secret"));
    // The caller left the server empty, so this value came from slot 3 through the dialog.
    EXPECT_EQ(values.server, QStringLiteral("gate.local"));
    EXPECT_EQ(values.port, QStringLiteral("7900")) << "the number the text begins with";
    EXPECT_TRUE(values.secureConnection);
    EXPECT_EQ(values.publicKeyName, QStringLiteral("key.dat"));
    // However it ends, the dialog's slot becomes current.
    EXPECT_EQ(m_env.m_ui.m_nCurrentSlot, 3);
    EXPECT_EQ(m_env.m_ui.m_nRefills, refills + 1);

    CScopedDialogAnswer cancel([](QDialog& dialog) { dialog.reject(); });
    // Reset to 0 so that the move to slot 4 shows even though the dialog is cancelled.
    m_env.m_ui.m_nCurrentSlot = 0;
    EXPECT_FALSE(RunConnectDialog(nullptr, 4, values));
    EXPECT_EQ(m_env.m_ui.m_nCurrentSlot, 4);
}

} // namespace

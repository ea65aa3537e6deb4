// The notices: the response box's link, icon and sound; the new-session
// dialog, its check box and the session's decision; "no updates".
#include "support/ConnectionEnv.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/Screenshot.h"

#include "connection/ConnectionDialogs.h"
#include "connection/NoticeDialogs.h"
#include "platform/Exceptions.h"
#include "session/RequestSocket.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

namespace {

// Each test gets its own environment, whose host records beeps and opened links instead of leaving
// them unobserved. Within one test the records add up, so loops clear them between rounds.
class NoticeTest : public ::testing::Test {
protected:
    NoticeTest() : m_env(3) {}
    CConnectionEnv m_env;
};

TEST(ReplyLinkTest, TheLinkEndsAtTheFirstBlankAndOnlyWebAddressesOpen)
{
    struct Case {
        const char* text;
        const char* link;
        bool openable;
    };
    const Case cases[] = {
        {"Rejected, see https://help.example.org/err?id=5 for details", "https://help.example.org/err?id=5", true},
        {"See https://a.example.org and http://b.example.org/x", "http://b.example.org/x", true},
        {"http://c.example.org/end", "http://c.example.org/end", true},
        {"Line one\nhttp://d.example.org/p\tmore", "http://d.example.org/p", true},
        {"No address here", "", false},
        {"broken http:// and nothing", "http://", false},
        {"HTTP://upper.example.org is not found", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString link = FindReplyLink(QString::fromLatin1(c.text));
        EXPECT_EQ(link, QString::fromLatin1(c.link));
        EXPECT_EQ(IsOpenableLink(link), c.openable);
    }
}

TEST_F(NoticeTest, ResponseBoxIconSoundAndLink)
{
    struct Case {
        int iconType;
        bool icon;
    };
    // Icon and sound go together. Types 16 and 48 show an icon and beep once with the same number;
    // 0 and 100 do neither, so an unknown type leaves the box plain and silent.
    for (const Case c : {Case{0, false}, Case{16, true}, Case{48, true}, Case{100, false}}) {
        SCOPED_TRACE(c.iconType);
        m_env.m_host.m_beeps.clear();
        CResponseBox box;
        // The box is filled before show(), and the checks that follow read the controls
        // afterwards.
        box.m_nIconType = c.iconType;
        box.m_strCaption = QStringLiteral("Error in transaction ORDER");
        box.m_strMessage = QStringLiteral("Order rejected: see http://rules.example.org/limits today");
        box.show();
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Error in transaction ORDER"));
        EXPECT_EQ(Control<QLabel>(&box, CResponseBox::IDC_ICON)->isVisible(), c.icon);
        EXPECT_EQ(m_env.m_host.m_beeps, c.icon ? std::vector<int>{c.iconType} : std::vector<int>{});
        EXPECT_EQ(Control<QPlainTextEdit>(&box, CResponseBox::IDC_MESSAGE)->toPlainText(), box.m_strMessage);
        if (c.iconType == 16)
            SaveScreenshot(&box, QStringLiteral("response_box"));
        auto* link = Control<QPushButton>(&box, CResponseBox::IDC_LINK);
        // A click on a hidden button would make the next check fail for a misleading reason, so
        // the test stops here if the link is not offered.
        ASSERT_TRUE(link->isVisible());
        m_env.m_host.m_opened.clear();
        QTest::mouseClick(link, Qt::LeftButton);
        // The word after the address is left out, so the button opens what the link search found
        // and not the rest of the message.
        EXPECT_EQ(m_env.m_host.m_opened, QStringList{QStringLiteral("http://rules.example.org/limits")});
    }
    // A message without an address keeps the link button hidden.
    CResponseBox plain;
    plain.m_strMessage = QStringLiteral("Not enough funds");
    plain.show();
    EXPECT_FALSE(Control<QPushButton>(&plain, CResponseBox::IDC_LINK)->isVisible());
}

// The reply's text takes the room its lines need: "Order ... placed" is one
// line with no empty area under it; a long reply wraps.
TEST_F(NoticeTest, ResponseBoxIsAsHighAsItsReply)
{
    for (const bool longReply : {false, true}) {
        SCOPED_TRACE(longReply);
        CResponseBox box;
        box.m_nIconType = 64;
        box.m_strCaption = QStringLiteral("Information");
        // Twenty copies of the sentence are sure to need more than one line. trimmed() removes the
        // blank after the last copy.
        box.m_strMessage = longReply ? QStringLiteral("Order 21000000 placed. ").repeated(20).trimmed()
                                     : QStringLiteral("Order 21000000 placed");
        box.show();
        // Lets pending layout events run, so that the sizes measured below are the final ones.
        QCoreApplication::processEvents();
        auto* text = Control<QPlainTextEdit>(&box, CResponseBox::IDC_MESSAGE);
        const int lineHeight = text->fontMetrics().height();
        const int lines = text->document()->lineCount();
        // A scroll bar with a maximum of 0 has nowhere to scroll, which means the whole text fits
        // in that direction.
        EXPECT_EQ(text->verticalScrollBar()->maximum(), 0) << "every line is shown";
        EXPECT_EQ(text->horizontalScrollBar()->maximum(), 0) << "long lines wrap";
        // The text area may be taller than its lines, but by less than one line. With a line
        // height of 16, a margin of 4 and one line, the height has to stay below 2 * 16 + 8 = 40.
        EXPECT_LT(text->viewport()->height(), (lines + 1) * lineHeight + 2 * text->document()->documentMargin())
            << "no empty area under the text";
        // Makes sure both shapes were really tested: one line for the short reply, several for the
        // long one.
        EXPECT_EQ(lines > 1, longReply);
        EXPECT_EQ(box.size(), box.sizeHint()) << "the box fits its text and buttons";
        SaveScreenshot(&box, longReply ? QStringLiteral("response_box_long") : QStringLiteral("response_box_order_placed"));
    }
}

TEST_F(NoticeTest, NewSessionButtonsAndTheBoxThatIsNotSaved)
{
    CRequestSocket& slot = m_env.Slot(1);
    // Memory and profile both start at 1, so the later checks can tell which of the two the check
    // box changed.
    slot.m_bShowStateBox = 1;
    m_env.Profile().WriteProfileInt(slot.SlotSection("Initialization\\"), QStringLiteral("ShowStateBox"), 1);
    struct Case {
        int button;
        NewSessionChoice choice;
    };
    for (const Case c : {Case{1, NewSessionChoice::Reconnect}, Case{CNewSessionDlg::IDC_DISCONNECT,
                                                                    NewSessionChoice::Disconnect},
                         Case{2, NewSessionChoice::Cancel}}) {
        SCOPED_TRACE(c.button);
        CScopedDialogAnswer answer([&](QDialog& dialog) {
            if (c.button == 1)
                SaveScreenshot(&dialog, QStringLiteral("new_session"));
            QTest::mouseClick(Control<QPushButton>(&dialog, c.button), Qt::LeftButton);
        });
        // Starts as true so that the false expected below must have been written by the dialog.
        // The second part starts from false for the same reason.
        bool dontShow = true;
        EXPECT_EQ(RunNewSessionDialog(nullptr, 1, dontShow), c.choice);
        EXPECT_FALSE(dontShow);
    }

    CScopedDialogAnswer check([](QDialog& dialog) {
        CheckByClick(Control<QCheckBox>(&dialog, CNewSessionDlg::IDC_DONT_SHOW));
        ClickControl(Control<QPushButton>(&dialog, 2));
    });
    bool dontShow = false;
    // Another slot is made current first, so the check at the end shows that running the dialog
    // for slot 1 switches to that slot.
    m_env.m_ui.m_nCurrentSlot = 0;
    // The box takes effect even though the dialog is left with Cancel.
    EXPECT_EQ(RunNewSessionDialog(nullptr, 1, dontShow), NewSessionChoice::Cancel);
    EXPECT_TRUE(dontShow);
    EXPECT_EQ(slot.m_bShowStateBox, 0) << "in memory";
    // The default of -1 is neither stored value, so a missing entry cannot pass for the 1 that is
    // expected.
    EXPECT_EQ(m_env.Profile().GetProfileInt(slot.SlotSection("Initialization\\"), QStringLiteral("ShowStateBox"), -1),
              1)
        << "not in the profile";
    EXPECT_EQ(m_env.m_ui.m_nCurrentSlot, 1);
    // The constructor itself refuses this slot number, so no dialog is ever shown for it.
    EXPECT_THROW(CNewSessionDlg(7), CInvalidArgException);
}

TEST_F(NoticeTest, TheSessionDecidesWithTheNewSessionDialog)
{
    struct Case {
        const char* what;
        int autoSession;
        int automation;
        int showStateBox;
        int button;             // 0: no dialog expected
        int dialogs;            // notices shown
        int connectDialogs;     // connect dialogs of the reopening
        bool closed;
    };
    // An automatic or automation slot reopens at once, even with the box switched on. Otherwise a
    // cleared box means no question and no action, and a set box leaves the decision to the button
    // pressed. Only Reconnect leads on to a connect dialog.
    const Case cases[] = {
        {"automatic slot: reopened without asking", 1, 0, 1, 0, 0, 0, false},
        {"automation slot: reopened without asking", 0, 1, 1, 0, 0, 0, false},
        {"the box is off: nothing", 0, 0, 0, 0, 0, 0, false},
        {"Reconnect: reopened as the user's start", 0, 0, 1, 1, 1, 1, false},
        {"Disconnect: closed only", 0, 0, 1, CNewSessionDlg::IDC_DISCONNECT, 1, 0, true},
        {"Cancel: the windows stay", 0, 0, 1, 2, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRequestSocket& slot = m_env.Slot(2);
        // The same slot serves every row, so its state, text and all three flags are set anew each
        // time. Ready is the starting point that Cancel must preserve and Disconnect must leave.
        slot.SetState(SS_READY);
        slot.SetStatusText(QStringLiteral("Ready"));
        slot.m_bAutoSession = uint8_t(c.autoSession);
        slot.m_bAutomationConnect = c.automation;
        slot.m_bShowStateBox = c.showStateBox;
        m_env.m_ui.m_nConnectDialogs = 0;
        int notices = 0;
        // Notices are answered with the case's button, the reopening's
        // connect dialog with Cancel.
        CScopedDialogAnswer answer([&](QDialog& dialog) {
            // Reconnect opens two dialogs in turn and one handler answers both, so the type
            // decides. Only the notice is counted here; the connect dialogs have their own
            // counter.
            if (dynamic_cast<CNewSessionDlg*>(&dialog)) {
                ++notices;
                QTest::mouseClick(Control<QPushButton>(&dialog, c.button), Qt::LeftButton);
            } else {
                dialog.reject();
            }
        });
        // The dialogs run inside this call, so both counters are final when it returns.
        HandleNewServerSession(slot);
        EXPECT_EQ(notices, c.dialogs);
        EXPECT_EQ(m_env.m_ui.m_nConnectDialogs, c.connectDialogs);
        if (c.closed) {
            EXPECT_EQ(slot.GetState(), SS_DISCONNECTED);
        }
        if (!c.closed && c.dialogs && c.button == 2) {
            EXPECT_EQ(slot.GetState(), SS_READY) << "nothing happened";
        }
        // An automatic reopening starts the worker at once.
        EXPECT_EQ(slot.Worker() != nullptr, bool(c.autoSession || c.automation));
        // The handler rejected the connect dialog, so the text set at the top of the round has
        // been replaced although no worker was started.
        if (c.button == 1) {
            EXPECT_EQ(slot.StatusText(), QStringLiteral("Cancelled")) << "closed, then the start was cancelled";
        }
        // The worker of an automatic row is ended before the next round, which would otherwise
        // find it still there and fail its own worker check.
        if (slot.Worker())
            slot.CloseSession(0);
        slot.SetState(SS_DISCONNECTED);
    }
}

TEST_F(NoticeTest, NoUpdatesShowsTheVersion)
{
    CScopedDialogAnswer answer([](QDialog& dialog) {
        EXPECT_EQ(Control<QLabel>(&dialog, CNoUpdatesDlg::kVersionControl)->text(), QStringLiteral("Vormlink 4.0.150427"));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Check for Updates"));
        SaveScreenshot(&dialog, QStringLiteral("no_updates"));
        dialog.accept();
    });
    // Returns only after the handler has accepted the dialog, so the handler must already be in
    // place.
    ShowNoUpdates(nullptr, QStringLiteral("Vormlink 4.0.150427"));
    // Proves that the dialog appeared once; without it, the checks inside the handler could be
    // skipped unnoticed.
    EXPECT_EQ(answer.Count(), 1);
}

} // namespace

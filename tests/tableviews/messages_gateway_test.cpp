// The message window and its text pane against the local gateway: a new
// message is shown in the pane, marked new, whichever row is selected, until
// the user selects a row; Plain Text draws the pane in a fixed-pitch face
// except the line break after its header line.
#include "support/TableFixture.h"

#include "core/iface/MicexIface.h"
#include "session/RequestSocket.h"
#include "tablemodel/TableBase.h"
#include "tables/rows/MessageRows.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/Screenshot.h"
#include "tableviews/BottomReView.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/ReplyToAuthorDlg.h"
#include "tableviews/TableListModel.h"
#include "tableviews/ViewCommands.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// Drives a slot's message table window against a gateway object the fixture holds, then compares
// the text pane, the list, the menus and the gateway's journal with what was done. MessageWindows
// can post a message straight into the gateway's market; ReplyDialog derives from it and adds a
// driver for the modal reply dialog and a filter over the journal. News from the gateway reaches
// the window through the event loop, so the tests wait with PumpUntil before they read it. Menus
// and dialogs hold the call that opens them, so the code acting on them is queued with a zero
// timer beforehand.
class MessageWindows : public CTableFixture {
protected:
    // Sends a message as the gateway's user "demo" would: the market posts it.
    bool PostMessage(const QString& text)
    {
        // The broker description supplies the layout of the transaction's fields. Without it the
        // helper returns false and the caller's ASSERT stops the test.
        const CMicexMessage* t = Slot0().m_brokerIface.FindTransaction(QStringLiteral("MESSAGE_SEND"));
        if (!t)
            return false;
        // The parameters are one string without separators, so a field is found by its position
        // alone. The loop therefore follows the order of the description's input fields, and a
        // field not named here still adds its full width in blanks.
        QString params;
        for (qsizetype i = 0; i < t->GetInFields().GetCount(); ++i) {
            const CMicexField* f = t->GetInFields().GetAt(i);
            QString value;
            if (f->m_strName == QLatin1String("MESSAGE"))
                value = text;
            else if (f->m_strName == QLatin1String("URGENCY"))
                value = QStringLiteral("N");
            else if (f->m_strName == QLatin1String("USERIDTO") || f->m_strName == QLatin1String("FIRMIDTO"))
                value = QStringLiteral("-1");
            // Pads the value with blanks to the field's size; a size of 12 turns "-1" into "-1"
            // and ten blanks. The last argument cuts a value that is too long, which would
            // otherwise push the later fields out of place.
            params += value.leftJustified(f->m_nSize, QLatin1Char(' '), true);
        }
        // Stays a default User when the scenario has no login "demo"; if several match, the last
        // one is taken.
        gateway::User demo;
        for (const gateway::User& u : m_gate.GetScenario().users)
            if (u.login == QLatin1String("demo"))
                demo = u;
        // Executed on the market itself, not through the slot's connection, so the slot learns of
        // the message as it would of anybody else's. A negative result is a refusal.
        return m_gate.Market().Execute(QStringLiteral("MESSAGE_SEND"), params, demo).result >= 0;
    }
};

// Takes one window through four states in order: an empty pane, a selected old message, a message
// that arrives while that row is selected, and Plain Text on a selected row. Each state builds on
// the one before it.
TEST_F(MessageWindows, ANewMessageShowsMarkedNewUntilARowIsSelected)
{
    Prepare([](CProfile& p) { p.WriteProfileInt(QStringLiteral("Documents\\00\\BCMESSAGES"), QStringLiteral("FindNewRow"), 1); });
    ASSERT_TRUE(StartReady());
    CChildFrame* frame = OpenTable(QStringLiteral("BCMESSAGES"));
    ASSERT_NE(frame, nullptr);
    CMteView* view = frame->View();
    CBottomReView* pane = frame->BottomPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return view->List()->model()->rowCount() >= 1; }));
    // The arrival of the posted message is recognised below by the row count growing by exactly
    // one from here.
    const int before = view->List()->model()->rowCount();
    // No message in the pane yet: Plain Text would change nothing the trader
    // sees, so it is greyed, in the pane's own menu too, and says why.
    ASSERT_TRUE(pane->document()->isEmpty());
    const QString why = QStringLiteral("No message is shown in the text pane yet");
    // Both start opposite to, or apart from, what a greyed command gives: if the state call left
    // enabled alone, the next check would fail instead of passing by luck.
    bool enabled = true, checked = false;
    ViewCommandState(*view, viewcmd::PlainText, enabled, checked);
    EXPECT_FALSE(enabled);
    EXPECT_EQ(ViewCommandGreyedReason(*view, viewcmd::PlainText), why);
    // Queued before the click is sent, because the menu keeps that call busy until it closes; the
    // timer then fires in the menu's own loop. A failed ASSERT in here leaves only the lambda, not
    // the test.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        // QMenu::actions returns a new list at each call, so one copy is kept; begin and end taken
        // from two calls would belong to different lists.
        const QList<QAction*> actions = menu->actions();
        // Select All too: an empty pane has nothing to select.
        for (const char* label : {"Plain Text", "Select &All"}) {
            SCOPED_TRACE(label);
            const auto item = std::find_if(actions.begin(), actions.end(),
                                           [label](QAction* a) { return a->text() == QLatin1String(label); });
            ASSERT_NE(item, actions.end());
            EXPECT_FALSE((*item)->isEnabled());
            EXPECT_EQ((*item)->toolTip(), why);
        }
        // Ends the menu's loop, which lets the sendEvent below return.
        menu->close();
    });
    // Carries the point both in the viewport and on the screen. sendEvent does not take ownership,
    // so the same event on the stack serves again for the second menu.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 10), pane->viewport()->mapToGlobal(QPoint(20, 10)));
    QCoreApplication::sendEvent(pane->viewport(), &click);
    EXPECT_FALSE(view->IsCommandChecked(viewcmd::PlainText));

    view->Model()->SelectItem(0);
    EXPECT_TRUE(PumpUntil([&] { return pane->toPlainText().startsWith(QStringLiteral("From: ")); }));
    ViewCommandState(*view, viewcmd::PlainText, enabled, checked);
    EXPECT_TRUE(enabled);
    EXPECT_FALSE(pane->toPlainText().contains(QStringLiteral(" New")));
    // Starts false, so a menu that did not open, or one without the item, fails the check after
    // the click.
    bool selectAll = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions())
            if (a->text() == QLatin1String("Select &All"))
                selectAll = a->isEnabled();
        menu->close();
    });
    QCoreApplication::sendEvent(pane->viewport(), &click);
    EXPECT_TRUE(selectAll) << "a shown message can be selected";

    ASSERT_TRUE(PostMessage(QStringLiteral("Line one\r\nline two of the new message")));
    ASSERT_TRUE(PumpUntil([&] { return view->List()->model()->rowCount() == before + 1; }));
    // Waits for the row mark and the pane together, since the row count alone does not say that
    // the pane has been redrawn. " New" is looked for with the line break behind it, which places
    // the mark at the end of a line.
    EXPECT_TRUE(PumpUntil([&] { return view->NewestRow() >= 0 && pane->toPlainText().contains(QStringLiteral(" New\n")); }));
    const QString text = pane->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral(" New\n"))) << text.toStdString();
    // The message went out with a carriage return and line feed; in the pane the pair counts as
    // one break, so "one\r\nline" reads back as "one\nline".
    EXPECT_TRUE(text.endsWith(QStringLiteral("Line one\nline two of the new message"))) << text.toStdString();
    // The list shows the message's line break as a blank.
    const int newRow = view->Replica()->FindItemByRowId(view->NewestRow());
    // The column is found by the start of its text, so the check does not depend on the order of
    // columns. It stays -1 when no cell of the row matches, and the ASSERT below stops before an
    // invalid index is read.
    int textColumn = -1;
    for (int c = 0; c < view->Model()->columnCount(); ++c)
        if (view->Model()->index(newRow, c).data().toString().startsWith(QStringLiteral("Line one")))
            textColumn = c;
    ASSERT_GE(textColumn, 0);
    EXPECT_EQ(view->Model()->index(newRow, textColumn).data().toString(), QStringLiteral("Line one line two of the new message"));
    frame->resize(560, 380);
    PumpEvents();
    SaveScreenshot(frame, QStringLiteral("tableviews_bcmessages_window"));

    // Selecting a row ends the mark; the pane shows the selected row.
    view->Model()->SelectItem(0);
    // NewestRow holds a row id while a new message is marked and -1 when there is none. Waiting
    // for -1 comes first, as the pane is compared right after it.
    EXPECT_TRUE(PumpUntil([&] { return view->NewestRow() == -1; }));
    EXPECT_FALSE(pane->toPlainText().contains(QStringLiteral(" New")));
    EXPECT_FALSE(pane->toPlainText().contains(QStringLiteral("line two of the new")));

    // Plain Text: every part fixed pitch but the line break after the header line.
    view->OnCommand(viewcmd::PlainText);
    ASSERT_TRUE(view->IsCommandChecked(viewcmd::PlainText));
    // A block's iterator walks the text fragments and not the break that ends the block, so the
    // loop leaves out just the part that keeps its own face. The next block is checked separately,
    // by its first fragment.
    const QTextBlock first = pane->document()->firstBlock();
    for (QTextBlock::iterator it = first.begin(); !it.atEnd(); ++it)
        EXPECT_TRUE(it.fragment().charFormat().fontFixedPitch()) << it.fragment().text().toStdString();
    const QTextBlock second = first.next();
    ASSERT_TRUE(second.isValid());
    EXPECT_TRUE(second.begin().fragment().charFormat().fontFixedPitch());
    SaveScreenshot(frame, QStringLiteral("tableviews_bcmessages_plain_text"));
}

} // namespace

namespace {

// Adds the means to answer a message: Reply runs the command with a script for the open dialog,
// and Sent shows what reached the gateway.
class ReplyDialog : public MessageWindows {
protected:
    // Runs the view's Reply to Author with `drive` acting on the open dialog.
    void Reply(CMteView* view, const std::function<void(CReplyToAuthorDlg&)>& drive)
    {
        // The script is copied into the timer, which fires once the modal dialog runs its loop. If
        // no reply dialog is active the ASSERT leaves the lambda before the script runs, so a
        // caller that must know sets a flag in its script.
        QTimer::singleShot(0, [drive] {
            auto* dialog = qobject_cast<CReplyToAuthorDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            drive(*dialog);
            // A script may leave the dialog open; it is rejected here, or the command below would
            // not return.
            if (dialog->isVisible())
                dialog->reject();
        });
        view->OnCommand(viewcmd::ReplyToAuthor);
    }

    // The MESSAGE_SEND transactions the gateway received.
    QList<gateway::JournalEntry> Sent() const
    {
        // Keeps the journal's order, so the last element is the latest try. Refused transactions
        // are in it too.
        QList<gateway::JournalEntry> sent;
        for (const gateway::JournalEntry& e : m_gate.Journal())
            if (e.name == QLatin1String("MESSAGE_SEND"))
                sent << e;
        return sent;
    }
};

// One dialog goes through the length limits, a refused try and an accepted one; a second dialog
// shows what was remembered, and a selection of two rows ends the offer to reply.
TEST_F(ReplyDialog, SendsTheReplyBeforeClosingAndKeepsItWhenRefused)
{
    ASSERT_TRUE(StartReady());
    CChildFrame* frame = OpenTable(QStringLiteral("BCMESSAGES"));
    ASSERT_NE(frame, nullptr);
    CMteView* view = frame->View();
    ASSERT_TRUE(PumpUntil([&] { return view->List()->model()->rowCount() >= 1; }));
    view->Model()->SelectItem(0);
    auto* message = dynamic_cast<CLMessage*>(view->Model()->RowAt(0));
    ASSERT_NE(message, nullptr);
    ASSERT_TRUE(view->IsCommandEnabled(viewcmd::ReplyToAuthor));
    const QString number = QString::number(message->MESSAGENO);

    // Set on the script's last line. A failed ASSERT inside the script returns from the lambda
    // only, and this flag is what makes the test notice that the rest was skipped.
    bool checked = false;
    Reply(view, [&](CReplyToAuthorDlg& dialog) {
        auto* send = dialog.findChild<QPushButton*>(QStringLiteral("ctl1"));
        auto* reply = dialog.findChild<QPlainTextEdit*>(QStringLiteral("ctl1203"));
        auto* urgent = dialog.findChild<QCheckBox*>(QStringLiteral("ctl1204"));
        ASSERT_TRUE(send && reply && urgent);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Demo: Reply to Author"));
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("ctl1214"))->text(), number);
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("ctl1215"))->text(), QStringLiteral("EXCHANGE"));
        EXPECT_FALSE(send->isEnabled());
        reply->setPlainText(QStringLiteral("r"));
        EXPECT_TRUE(send->isEnabled());
        // The limit itself is accepted whole; one character more is cut back to the limit rather
        // than refused.
        reply->setPlainText(QString(kMaxReplyLength, QLatin1Char('r')));
        EXPECT_TRUE(send->isEnabled());
        reply->setPlainText(QString(kMaxReplyLength + 1, QLatin1Char('r')));
        EXPECT_EQ(reply->toPlainText().size(), kMaxReplyLength);
        // Enter in the reply box is a line break, not Reply.
        reply->setPlainText(QStringLiteral("Thanks"));
        // setPlainText puts the cursor at the start; without this move Return would break the line
        // before "Thanks" instead of after it.
        reply->moveCursor(QTextCursor::End);
        QTest::keyClick(reply, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
        reply->insertPlainText(QStringLiteral("noted."));
        urgent->setChecked(true);
        SaveScreenshot(&dialog, QStringLiteral("tableviews_reply_to_author"));
        m_gate.GetFaults().SetRefusalText(QStringLiteral("Refused by the test"));
        // A count, not a switch: it covers one transaction, so the second click on the button goes
        // through without anything being reset.
        m_gate.GetFaults().refuseTransactions = 1;
        ClickControl(send);
        // Refused: "Error", and the dialog stays with its text.
        EXPECT_EQ(dialog.LastResult(), QStringLiteral("Error|Refused by the test"));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(reply->toPlainText(), QStringLiteral("Thanks\nnoted."));
        ClickControl(send);
        EXPECT_TRUE(dialog.LastResult().startsWith(QStringLiteral("Information|")));
        EXPECT_FALSE(dialog.isVisible());
        checked = true;
    });
    ASSERT_TRUE(checked);
    // The journal: the refused try and the accepted one, both as typed.
    const QList<gateway::JournalEntry> sent = Sent();
    // Also guards the call to last() below, which must not be made on an empty list.
    ASSERT_EQ(sent.size(), 2);
    const gateway::JournalEntry& last = sent.last();
    EXPECT_GE(last.result, 0) << last.ToText().toStdString();
    // "U" comes from the box ticked in the dialog; PostMessage above sends "N" for a message that
    // is not urgent.
    EXPECT_EQ(last.Field(QStringLiteral("URGENCY")), QStringLiteral("U"));
    EXPECT_EQ(last.Field(QStringLiteral("USERIDTO")), QStringLiteral("-1"));
    EXPECT_EQ(last.Field(QStringLiteral("FIRMIDTO")), QStringLiteral("-1"));
    EXPECT_EQ(last.Field(QStringLiteral("MESSAGENO")), number);
    EXPECT_TRUE(last.Field(QStringLiteral("MESSAGE")).startsWith(QStringLiteral("Thanks")));
    EXPECT_TRUE(m_boxes.contains(QStringLiteral("Error|Refused by the test")));

    // "Urgent Reply" comes back checked.
    bool urgentAgain = false;
    // The script only reads the box and leaves the dialog open, so Reply rejects it and nothing
    // more is sent.
    Reply(view, [&](CReplyToAuthorDlg& dialog) {
        urgentAgain = dialog.findChild<QCheckBox*>(QStringLiteral("ctl1204"))->isChecked();
    });
    EXPECT_TRUE(urgentAgain);

    // Two selected messages (the reply came back as one): no reply.
    ASSERT_TRUE(PumpUntil([&] { return view->List()->model()->rowCount() >= 2; }));
    view->List()->selectAll();
    EXPECT_FALSE(view->IsCommandEnabled(viewcmd::ReplyToAuthor));
}

} // namespace

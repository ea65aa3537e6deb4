// The message window and its text pane against the local gateway: a new
// message is shown in the pane, marked new, whichever row is selected, until
// the user selects a row; Plain Text draws the pane in a fixed-pitch face
// except the line break after its header line.
#include "support/TableFixture.h"

#include "core/iface/MicexIface.h"
#include "session/RequestSocket.h"
#include "tablemodel/TableBase.h"
#include "tables/rows/MessageRows.h"
#include "tests/support/Screenshot.h"
#include "tableviews/BottomReView.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"

#include <QTableView>
#include <QTextBlock>
#include <QTextDocument>

namespace {

class MessageWindows : public CTableFixture {
protected:
    // Sends a message as the gateway's user "demo" would: the market posts it.
    bool PostMessage(const QString& text)
    {
        const CMicexMessage* t = Slot0().m_brokerIface.FindTransaction(QStringLiteral("MESSAGE_SEND"));
        if (!t)
            return false;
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
            params += value.leftJustified(f->m_nSize, QLatin1Char(' '), true);
        }
        gateway::User demo;
        for (const gateway::User& u : m_gate.GetScenario().users)
            if (u.login == QLatin1String("demo"))
                demo = u;
        return m_gate.Market().Execute(QStringLiteral("MESSAGE_SEND"), params, demo).result >= 0;
    }
};

TEST_F(MessageWindows, ANewMessageShowsMarkedNewUntilARowIsSelected)
{
    Prepare([](CProfile& p) { p.WriteProfileInt(QStringLiteral("Documents\\00\\BCMESSAGES"), QStringLiteral("FindNewRow"), 1); });
    ASSERT_TRUE(StartReady());
    CChildFrame* frame = OpenTable(QStringLiteral("BCMESSAGES"));
    ASSERT_NE(frame, nullptr);
    CMteView* view = frame->View();
    CBottomReView* pane = frame->BottomPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return view->List()->model()->rowCount() >= 1; }, 15000));
    const int before = view->List()->model()->rowCount();
    view->Model()->SelectItem(0);
    PumpEvents(20);
    EXPECT_TRUE(pane->toPlainText().startsWith(QStringLiteral("From: ")));
    EXPECT_FALSE(pane->toPlainText().contains(QStringLiteral(" New")));

    ASSERT_TRUE(PostMessage(QStringLiteral("Line one\r\nline two of the new message")));
    ASSERT_TRUE(PumpUntil([&] { return view->List()->model()->rowCount() == before + 1; }, 15000));
    PumpEvents(50);
    EXPECT_GE(view->NewestRow(), 0);
    const QString text = pane->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral(" New\n"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("Line one\nline two of the new message"))) << text.toStdString();
    // The list shows the message's line break as a blank.
    const int newRow = view->Replica()->FindItemByRowId(view->NewestRow());
    int textColumn = -1;
    for (int c = 0; c < view->Model()->columnCount(); ++c)
        if (view->Model()->index(newRow, c).data().toString().startsWith(QStringLiteral("Line one")))
            textColumn = c;
    ASSERT_GE(textColumn, 0);
    EXPECT_EQ(view->Model()->index(newRow, textColumn).data().toString(), QStringLiteral("Line one line two of the new message"));
    frame->resize(560, 380);
    PumpEvents(100);
    SaveScreenshot(frame, QStringLiteral("tableviews_bcmessages_window"));

    // Selecting a row ends the mark; the pane shows the selected row.
    view->Model()->SelectItem(0);
    PumpEvents(20);
    EXPECT_EQ(view->NewestRow(), -1);
    EXPECT_FALSE(pane->toPlainText().contains(QStringLiteral(" New")));
    EXPECT_FALSE(pane->toPlainText().contains(QStringLiteral("line two of the new")));

    // Plain Text: every part fixed pitch but the line break after the header line.
    view->OnCommand(viewcmd::PlainText);
    ASSERT_TRUE(view->IsCommandChecked(viewcmd::PlainText));
    const QTextBlock first = pane->document()->firstBlock();
    for (QTextBlock::iterator it = first.begin(); !it.atEnd(); ++it)
        EXPECT_TRUE(it.fragment().charFormat().fontFixedPitch()) << it.fragment().text().toStdString();
    const QTextBlock second = first.next();
    ASSERT_TRUE(second.isValid());
    EXPECT_TRUE(second.begin().fragment().charFormat().fontFixedPitch());
    SaveScreenshot(frame, QStringLiteral("tableviews_bcmessages_plain_text"));
}

} // namespace

// An order book window left open when the trader answers the gateway's new
// session with Cancel, and then connects again by hand: the new session
// makes its own order books, so the old window must not go on reading the
// old session's book. It closes as a disconnection closes it, and the new
// session restores it from the workspace, showing the new book.
#include "tests/support/DemoTerminal.h"
#include "tests/support/ModalDialog.h"

#include "session/RequestSocket.h"
#include "tables/rows/Security.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTableView>

namespace {

using demo::CDemoTerminal;

class OrderbookUnderNewSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_demo.Start(demo::DemoTerminalOptions(), &error)) << error.toStdString();
        m_demo.Frame().showMaximized();
    }

    CChildFrame* TableWindow(const char* table)
    {
        return m_demo.TableWindow(QLatin1String(table));
    }
    CChildFrame* OrderbookWindow() { return TableWindow("ORDERBOOK"); }

    CDemoTerminal m_demo;
};

TEST_F(OrderbookUnderNewSession, CancelThenConnectClosesTheOldBookAndRestoresItOnTheNewOne)
{
    CRequestSocket& slot = m_demo.Slot();
    // The order book of the security the trader picks in Securities.
    CChildFrame* securities = nullptr;
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] {
        return slot.GetState() == SS_READY && (securities = TableWindow("SECURITIES")) != nullptr
               && securities->View()->Model()->rowCount() > 0;
    }));
    // A double click on a security (past its check-box column) opens its order book.
    QTableView* list = securities->View()->List();
    int row = -1;
    for (int i = 0; i < securities->View()->Model()->rowCount() && row < 0; ++i)
        if (const auto* security = dynamic_cast<const CLSecurity*>(securities->View()->Model()->RowAt(i));
            security && security->SECCODE.trimmed() == QLatin1String("BRVK"))
            row = i;
    ASSERT_GE(row, 0) << "no Brenvik in Securities";
    QString why;
    ASSERT_TRUE(realinput::DoubleClick(list->viewport(), list->visualRect(list->model()->index(row, 2)).center(), &why))
        << why.toStdString();
    CChildFrame* frame = nullptr;
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] {
        return (frame = OrderbookWindow()) != nullptr && frame->View()->Model()->rowCount() > 0;
    })) << "no order book with quotes: " << [&] {
        QStringList titles;
        for (QMdiSubWindow* w : m_demo.Windows())
            titles << w->windowTitle();
        return titles.join(QLatin1String(" | ")).toStdString();
    }();
    const QPointer<CChildFrame> oldWindow(frame);
    const QString security = frame->SecurityKey();

    // The trader asked to be told of a new session rather than to be
    // started afresh, and answers the notice with Cancel.
    slot.m_bAutoSession = 0;
    slot.m_bShowStateBox = 1;
    bool noticed = false;
    WhenModalDialog<QDialog>([&](QDialog& notice) {
        noticed = notice.windowTitle() == QLatin1String("Attention!");
        CDemoTerminal::Shot(&notice, QStringLiteral("tableviews/orderbook-new-session-notice"));
        ClickControl(DialogCtl<QWidget>(notice, 2));
    });
    const int sessionsBefore = m_demo.Gateway().ConnectionCount();
    m_demo.Gateway().ChangeSessionId();
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return noticed && !QApplication::activeModalWidget(); }));
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return slot.GetState() == SS_DISCONNECTED; }));

    // Then File > Connect...: the new session binds its own tables.
    ASSERT_TRUE(m_demo.Choose({QStringLiteral("File"), QStringLiteral("Connect...")}));
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] {
        return m_demo.Gateway().ConnectionCount() > sessionsBefore && slot.GetState() == SS_READY;
    }, 30000)) << "the new session never got ready";
    EXPECT_TRUE(CDemoTerminal::PumpUntil([&] { return oldWindow.isNull(); })) << "the old session's book stayed open";

    // What the menus and toolbars ask every window as the trader opens a
    // menu: the old window, had it stayed, would read the freed book here.
    m_demo.Frame().UpdateCommandUI();
    CChildFrame* again = nullptr;
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] {
        return (again = OrderbookWindow()) != nullptr && again->View()->Model()->rowCount() > 0;
    }, 30000)) << "the new session did not restore the order book";
    EXPECT_EQ(again->SecurityKey(), security);
    EXPECT_EQ(again->View()->Replica(), slot.FindOrderbookTable(security)) << "the window shows the new session's book";
    CDemoTerminal::Shot(&m_demo.Frame(), QStringLiteral("tableviews/orderbook-after-new-session"));
}

} // namespace

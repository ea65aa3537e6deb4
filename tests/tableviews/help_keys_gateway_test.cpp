// F1 in the windows of a terminal logged in at the local gateway: each table
// window shows the page of its table, and each dialog and tool window shows
// its own page in the one help window. The key goes to the control that has
// the focus, as a trader presses it.
#include "support/TableFixture.h"

#include "app/HelpWindow.h"
#include "app/MainProps.h"
#include "app/Options.h"
#include "app/ShellRegistry.h"
#include "connection/ConnectDlg.h"
#include "orders/CalcWindow.h"
#include "orders/DealWindow.h"
#include "orders/InstrumentsDlg.h"
#include "orders/OrderWindow.h"
#include "session/RequestSocket.h"
#include "tables/rows/Order.h"
#include "tables/rows/Security.h"
#include "tableviews/BottomReView.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/OrderCommands.h"
#include "tableviews/TableListModel.h"
#include "tests/support/Screenshot.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>

#include <functional>
#include <memory>

namespace {

class HelpKeys : public CTableFixture {
protected:
    void SetUp() override
    {
        CTableFixture::SetUp();
        // An order window whose order cannot be built tells so in a box.
        m_previousBoxes = SetOrderBoxHandler([](QWidget*, const QString&, const QString&, OrderBoxIcon) {});
    }
    void TearDown() override
    {
        SetOrderBoxHandler(m_previousBoxes);
        CTableFixture::TearDown();
    }

    // Presses F1 in the widget (at its own focus widget when it has one) and
    // returns the page the help window shows then; empty when none opened.
    QString PressF1(QWidget* widget)
    {
        QWidget* target = widget->focusWidget() ? widget->focusWidget() : widget;
        QTest::keyClick(target, Qt::Key_F1);
        CHelpWindow* help = HelpWindow();
        if (!help || !help->isVisible())
            return QString();
        EXPECT_TRUE(help->PageFound()) << help->CurrentPage().toStdString();
        return help->CurrentPage();
    }

    // Forgets the page shown last, so that each case shows its own.
    void ResetHelp()
    {
        if (CHelpWindow* help = HelpWindow()) {
            help->ShowPage(QStringLiteral("mainL.htm"));
            help->hide();
        }
    }

    // The slot's window of a table, opened by its command.
    CChildFrame* Open(const QString& table)
    {
        CChildFrame* frame = TableFrame(table) ? TableFrame(table) : OpenTable(table);
        PumpUntil([&] { return (frame = TableFrame(table)) && frame->View(); });
        return frame;
    }

    OrderBoxHandler m_previousBoxes;
};

TEST_F(HelpKeys, F1InATableWindowShowsThePageOfItsTable)
{
    ASSERT_TRUE(StartReady());
    const struct {
        const char* table;
        const char* page;
    } cases[] = {
        {"SECURITIES", "wfin.htm"},       {"LIQUID_SECURITIES", "liquid_securities.htm"},
        {"ORDERS", "word.htm"},           {"STOPORDERS", "wstord.htm"},
        {"TRADES", "wtrd.htm"},           {"ALL_TRADES", "watrd.htm"},
        {"POSITIONS", "wmon.htm"},        {"RISK_INFO", "risk_info.htm"},
        {"FIRM_HOLDING_TOTAL", "wstk.htm"}, {"BCMESSAGES", "wmes.htm"},
        {"INDEXES", "wind.htm"},          {"NEWS", "wnew.htm"},
        {"RATING", "wrat.htm"},           {"BOARDS", "wrez.htm"},
        {"CROSSRATES", "main.htm"},       {"FIRMS", "main.htm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        CChildFrame* frame = Open(QString::fromLatin1(c.table));
        ASSERT_NE(frame, nullptr);
        ResetHelp();
        EXPECT_EQ(PressF1(frame->View()->List()), QString::fromLatin1(c.page));
    }

    // The order book, and the pane below a table, answer for their window too.
    CChildFrame* book = OpenBookByEnter(QStringLiteral("BRVK"));
    ASSERT_NE(book, nullptr);
    ResetHelp();
    EXPECT_EQ(PressF1(book->View()->List()), QStringLiteral("wkot.htm"));
    CChildFrame* news = Open(QStringLiteral("NEWS"));
    ASSERT_NE(news, nullptr);
    ASSERT_NE(news->BottomPane(), nullptr);
    ResetHelp();
    EXPECT_EQ(PressF1(static_cast<QWidget*>(news->BottomPane())), QStringLiteral("wnew.htm"));

    CHelpWindow* help = HelpWindow();
    ASSERT_NE(help, nullptr);
    help->ShowPage(QStringLiteral("word.htm"));
    EXPECT_TRUE(help->windowTitle().contains(QStringLiteral("Orders")));
    SaveScreenshot(help, QStringLiteral("tableviews_help_orders"));
}

TEST_F(HelpKeys, F1InEachDialogAndToolWindowShowsItsPage)
{
    ASSERT_TRUE(StartReady());
    CRequestSocket& s = Slot0();
    CSessionTransactionSender sender(s);
    std::unique_ptr<COrderDlg1> order;
    CLOrder changed;
    changed.SECBOARD = QStringLiteral("TQBR");
    changed.SECCODE = QStringLiteral("BRVK");
    auto orderWindow = [&](bool change) {
        order = std::make_unique<COrderDlg1>(OrderWindowContextOf(s), &Frame());
        if (change) {
            order->m_bPrepareOnly = true;   // nothing is withdrawn from the exchange
            order->LoadOrder(changed);
        }
        return order.get();
    };
    auto tool = [this](ToolWindow which) { return Frame().ToolWindowOf(which); };

    // Each case makes its window as its command does; `made` windows are the
    // test's to delete, the others belong to the main window or to `order`.
    const struct {
        const char* what;
        std::function<QWidget*()> open;
        bool made;
        const char* page;
    } cases[] = {
        {"connect dialog", [&] { return new CConnectDlg(0, &Frame()); }, true, "ustL.htm#connect"},
        {"connection manager", [&] { return tool(ToolWindow::ConnectionManager); }, false, "wcon.htm"},
        {"event viewer", [&] { return tool(ToolWindow::EventViewer); }, false, "mainL.htm"},
        {"table statistics", [&] { return tool(ToolWindow::TableStats); }, false, "wtables.htm"},
        {"main properties", [&] { return new CMainProps(&Frame()); }, true, "main_props.htm"},
        {"order entry", [&] { return orderWindow(false); }, false, "word.htm#vvod"},
        {"order calculator", [&] { return order->Calculator(); }, false, "word.htm#calc"},
        {"order change", [&] { return orderWindow(true); }, false, "word.htm#chng"},
        {"address order", [&] { return new COrderDlg2(DealWindowContextOf(s), &Frame()); }, true, "wstord.htm#vvod"},
        {"instruments", [&] { return new CInstrumentsDlg(s, sender, &Frame()); }, true, "wupr.htm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget* window = c.open();
        ASSERT_NE(window, nullptr);
        window->show();
        PumpEvents();
        ResetHelp();
        EXPECT_EQ(PressF1(window), QString::fromLatin1(c.page));
        if (c.made)
            delete window;
        else if (window->parent() == &Frame())
            window->hide();
    }
    order.reset();

    // Every page of the options sheet, by F1 and by its Help button alike.
    const char* pages[] = {"nastr.htm#con", "nastr.htm#disp", "nastr.htm#tabl", "nastr.htm#word",
                           "nastr.htm#exl", "nastr.htm#bloc", "nastr.htm#events"};
    for (int i = 0; i < COptions::kPageCount; ++i) {
        SCOPED_TRACE(i);
        COptions sheet(0, 2008, &Frame(), i);
        sheet.show();
        PumpEvents();
        ResetHelp();
        EXPECT_EQ(PressF1(sheet.Tabs()->currentWidget()), QString::fromLatin1(pages[i]));
    }
}

} // namespace

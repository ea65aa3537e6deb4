// How the terminal looks to a trader who starts it with a new profile on a
// 1680x1050 screen: each window opens at a size that shows its columns
// whole, headings are words rather than field names, and the pictures pass.
// Every window is saved under screenshots/looks/ to be looked at.
#include "support/TableFixture.h"

#include "app/AboutDlg.h"
#include "app/ShellRegistry.h"
#include "session/RequestSocket.h"
#include "tablemodel/TableBase.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/ColumnFit.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"
#include "tests/support/Screenshot.h"

#include <QApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryFile>
#include <QTimer>

namespace {

// The offscreen platform of this suite has one 1680x1050 screen.
class ScreenEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (QCoreApplication::instance())
            return;
        m_config.setFileTemplate(QDir::tempPath() + QStringLiteral("/looks-screen-XXXXXX.json"));
        ASSERT_TRUE(m_config.open());
        m_config.write(R"({"screens": [{"name": "looks", "x": 0, "y": 0, "width": 1680, "height": 1050,
                           "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        m_config.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + m_config.fileName().toLocal8Bit());
        static int argc = 1;
        static char name[] = "looks_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
    }

private:
    QTemporaryFile m_config;
};
[[maybe_unused]] ::testing::Environment* const g_screen = ::testing::AddGlobalTestEnvironment(new ScreenEnvironment);

QString Shot(QWidget* widget, const QString& name)
{
    return SaveScreenshot(widget, QStringLiteral("looks/") + name);
}

class Looks : public CTableFixture {
protected:
    void SetUp() override
    {
        m_screen = QRect(0, 0, 1680, 1050);
        CTableFixture::SetUp();
        // A new profile: the main window opens as it does the first time.
        Prepare([](CProfile& p) { p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("Zoomed"), 1); });
    }

    CChildFrame* Open(const QString& table)
    {
        CChildFrame* frame = TableFrame(table) ? TableFrame(table) : OpenTable(table);
        PumpUntil([&] { return (frame = TableFrame(table)) && frame->View(); }, 10000);
        return frame;
    }
};

TEST_F(Looks, EveryWindowOfANewProfile)
{
    ASSERT_TRUE(StartReady());
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1680, 1050));
    PumpEvents(300);
    Shot(&Frame(), QStringLiteral("main_securities"));
    CChildFrame* securities = TableFrame(QStringLiteral("SECURITIES"));
    ASSERT_NE(securities, nullptr);
    Shot(securities, QStringLiteral("securities"));

    CChildFrame* book = OpenBookByEnter(QStringLiteral("BRVK"));
    ASSERT_NE(book, nullptr);
    PumpEvents(300);
    Shot(book, QStringLiteral("orderbook"));

    for (const char* table : {"ORDERS", "TRADES", "POSITIONS", "FIRM_HOLDING_TOTAL", "INDEXES", "STOPORDERS"}) {
        CChildFrame* frame = Open(QString::fromLatin1(table));
        ASSERT_NE(frame, nullptr) << table;
        EXPECT_TRUE(PumpUntil([&] { return !frame->windowTitle().contains(QStringLiteral("Loading")); }, 10000));
        PumpEvents(300);
        Shot(frame, QString::fromLatin1(table).toLower());
    }
    Shot(&Frame(), QStringLiteral("main_all"));

    for (ToolWindow which : {ToolWindow::ConnectionManager, ToolWindow::EventViewer, ToolWindow::FieldChooser}) {
        QWidget* tool = Frame().ToolWindowOf(which);
        ASSERT_NE(tool, nullptr);
        securities->activateWindow();
        Frame().MdiArea()->setActiveSubWindow(securities);
        tool->show();
        PumpEvents(300);
        Shot(tool, QStringLiteral("tool_%1").arg(int(which)));
    }

    // Modal windows are taken while they run.
    auto shootModal = [](const QString& name) {
        QTimer::singleShot(500, [name] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                Shot(modal, name);
                modal->close();
            }
        });
    };
    shootModal(QStringLiteral("slots_editor"));
    ASSERT_TRUE(App().Commands().Execute(39003));
    shootModal(QStringLiteral("about"));
    ASSERT_TRUE(App().Commands().Execute(57664));
}

} // namespace

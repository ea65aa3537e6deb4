// The terminal ends cleanly whichever way it is told to: File > Exit, a
// client's CloseApp or QuitApp over the bus, or SIGTERM, with a window of
// every kind open (tables, an order book, a history chart, a real-time
// chart, the event viewer). Every window and its view ends before the
// slots, sessions and data it reads; the address sanitizer of the test
// build reports any read of what went before it (QuitApp leaves every
// window open to the shutdown).
#include "tests/support/DemoTerminal.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/RacingClient.h"
#include "tests/support/RealInput.h"

#include "app/ChildFrames.h"
#include "app/ExitRequests.h"
#include "app/ShellRegistry.h"
#include "charteditors/OpenChartDlg.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"

#include <gtest/gtest.h>

#include <QDBusObjectPath>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <memory>
#include <set>

#include <unistd.h>

namespace {

using demo::CDemoTerminal;

enum class Way { FileExit, CloseApp, QuitApp, Sigterm };

const char* NameOf(Way way)
{
    switch (way) {
    case Way::FileExit: return "FileExit";
    case Way::CloseApp: return "CloseApp";
    case Way::QuitApp: return "QuitApp";
    case Way::Sigterm: return "Sigterm";
    }
    return "?";
}

class ExitWays : public ::testing::TestWithParam<Way> {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_bus.Start(&error)) << error.toStdString();
        ASSERT_TRUE(m_demo.Start(demo::DemoTerminalOptions(), &error)) << error.toStdString();
        m_demo.Frame().showMaximized();
    }

    CChildFrame* TableWindow(const QString& table)
    {
        return m_demo.TableWindow(table);
    }

    bool OpenTable(const QString& item, const QString& table)
    {
        return m_demo.Choose({QStringLiteral("Tables"), item})
               && CDemoTerminal::PumpUntil([&] { return TableWindow(table) != nullptr; });
    }

    // The kinds of the windows open now.
    std::set<QString> OpenKinds() const
    {
        std::set<QString> kinds;
        for (const CChildFrameBase* frame : ChildFrames())
            if (frame->isVisible())
                kinds.insert(frame->TableName().isEmpty() ? frame->WindowKind() : QStringLiteral("table"));
        return kinds;
    }

    // A window of every kind, each opened as a trader opens it.
    void OpenEveryKind()
    {
        ASSERT_TRUE(OpenTable(QStringLiteral("Orders"), QStringLiteral("ORDERS")));
        ASSERT_TRUE(OpenTable(QStringLiteral("All Trades"), QStringLiteral("ALL_TRADES")));
        // The order book of the first security, from its row's menu.
        CChildFrame* securities = TableWindow(QStringLiteral("SECURITIES"));
        ASSERT_NE(securities, nullptr);
        QTableView* list = securities->View()->List();
        ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return list->model()->rowCount() > 0; }));
        ASSERT_TRUE(realinput::ClickRow(list, 0));
        const realinput::MenuResult book = realinput::RightClickAndChoose(
            list->viewport(), list->visualRect(list->model()->index(0, 0)).center(), {QStringLiteral("Open Orderbook    ")});
        ASSERT_TRUE(book.chosen) << book.why.toStdString();
        ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return TableWindow(QStringLiteral("ORDERBOOK")) != nullptr; }));
        // A history chart of the current security.
        ASSERT_TRUE(m_demo.Choose({QStringLiteral("Charts"), QStringLiteral("Plot")}));
        // A real-time chart window.
        WhenModalDialog<COpenChartDlg>([](COpenChartDlg& d) {
            QTest::keyClicks(DialogCtl<QLineEdit>(d, COpenChartDlg::IDC_CAPTION), QStringLiteral("Quotes"));
            ClickControl(DialogCtl<QPushButton>(d, COpenChartDlg::IDC_CREATE));
        });
        ASSERT_TRUE(m_demo.Choose({QStringLiteral("Charts"), QStringLiteral("New Chart...")}));
        ASSERT_TRUE(m_demo.Choose({QStringLiteral("View"), QStringLiteral("Events")}));
        const std::set<QString> wanted{QStringLiteral("table"), QString::fromLatin1(kKindPlot),
                                       QString::fromLatin1(kKindRealTimeChart)};
        ASSERT_TRUE(CDemoTerminal::PumpUntil([&] {
            const std::set<QString> open = OpenKinds();
            return std::includes(open.begin(), open.end(), wanted.begin(), wanted.end());
        })) << "open kinds: " << QStringList(OpenKinds().begin(), OpenKinds().end()).join(u',').toStdString();
        CDemoTerminal::Shot(&m_demo.Frame(), QStringLiteral("app/every_window_kind_before_%1").arg(NameOf(GetParam())));
    }

    // A client's call of the SlotFace object it makes first.
    void ClientCalls(const QString& method)
    {
        m_client = std::make_unique<racer::CRacingClient>(m_bus.Address());
        auto face = std::make_shared<QString>();
        m_client->Call(racer::kRoot, racer::kFactory, QStringLiteral("CreateObject"),
                       {QStringLiteral("Vormlink.SlotFace.1")}, [face](const QDBusMessage& reply) {
                           if (!reply.arguments().isEmpty())
                               *face = reply.arguments().first().value<QDBusObjectPath>().path();
                       });
        m_client->Post([face, method](QDBusConnection& bus) {
            QDBusMessage call = QDBusMessage::createMethodCall(racer::kService, *face, racer::kSlotFace, method);
            bus.call(call, QDBus::Block, 60000);
        });
    }

    racer::CPrivateBus m_bus;
    CDemoTerminal m_demo;
    std::unique_ptr<racer::CRacingClient> m_client;
};

TEST_P(ExitWays, EndsWithStatusZeroWithAWindowOfEveryKindOpen)
{
    OpenEveryKind();
    std::unique_ptr<CExitRequests> exitRequests;
    const Way way = GetParam();
    const int status = m_demo.EndBy([&] {
        switch (way) {
        case Way::FileExit: EXPECT_TRUE(m_demo.Choose({QStringLiteral("File"), QStringLiteral("Exit")})); break;
        case Way::CloseApp: ClientCalls(QStringLiteral("CloseApp")); break;
        case Way::QuitApp: ClientCalls(QStringLiteral("QuitApp")); break;
        case Way::Sigterm:
            // The program's main installs the same.
            exitRequests = std::make_unique<CExitRequests>(m_demo.App());
            ::kill(::getpid(), SIGTERM);
            break;
        }
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(m_demo.Running());
    exitRequests.reset();
    m_client.reset();
}

INSTANTIATE_TEST_SUITE_P(, ExitWays, ::testing::Values(Way::FileExit, Way::CloseApp, Way::QuitApp, Way::Sigterm),
                         [](const ::testing::TestParamInfo<Way>& info) { return std::string(NameOf(info.param)); });

} // namespace

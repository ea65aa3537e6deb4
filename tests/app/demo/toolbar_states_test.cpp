// The main window's buttons and lights say what is so, after any clicks of
// the trader's: Refresh and Fast Refresh are pressed for the mode the slot
// polls in, and its light is lit while the slot polls and grey while it
// stands off-line, when it asks the exchange for nothing; a table's button
// is pressed while the table's window is open, whatever closed it.
#include "tests/support/DemoTerminal.h"
#include "tests/support/RacingClient.h"
#include "tests/support/RealInput.h"
#include "tests/support/WindowInput.h"

#include "app/ChildFrames.h"
#include "app/MainFrame.h"
#include "controls/StatusBarPanes.h"
#include "controls/ToolBarEx.h"
#include "platform/Profile.h"
#include "resources/ResourceImages.h"
#include "session/RequestSocket.h"
#include "session/WireFormat.h"
#include "tableviews/ChildFrame.h"
#include "tools/gateway/GatewayWire.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <memory>

namespace {

using demo::CDemoTerminal;

constexpr int kOrdersCommand = 33907;
// The connection light: grey, and lit for a ready slot that polls.
constexpr int kGreyLight = 147;
constexpr int kLitLight = 151;
// The demo's slow period, short enough to see a few of its rounds.
constexpr int kRefreshPeriodMs = 1000;

// A button as drawn: a pressed tool button paints its panel sunken, where
// a raised one leaves the bar's own background showing round its picture.
bool LooksPressed(QToolButton* button)
{
    const QImage drawn = button->grab().toImage();
    const QColor bar = button->parentWidget()->palette().color(button->parentWidget()->backgroundRole());
    // The column of pixels just inside the button's left edge, beside its picture.
    int differing = 0;
    for (int y = 2; y < drawn.height() - 2; ++y)
        differing += drawn.pixelColor(2, y) != bar ? 1 : 0;
    return differing > (drawn.height() - 4) / 2;
}

class ToolbarStates : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_bus.Start(&error)) << error.toStdString();
        ASSERT_TRUE(m_demo.StartServers(demo::DemoTerminalOptions(), &error)) << error.toStdString();
        ASSERT_TRUE(m_demo.WriteProfile(&error)) << error.toStdString();
        m_demo.EditProfile([](CProfile& p) {
            p.WriteProfileInt(QStringLiteral("Timer\\00"), QStringLiteral("Period2"), kRefreshPeriodMs);
        });
        ASSERT_TRUE(m_demo.StartTerminal(&error)) << error.toStdString();
        m_demo.Frame().showMaximized();
        m_demo.Gateway().SetRequestSink([this](const gateway::Request& r) {
            if (Wire::IsRefreshCode(r.code) || r.code == Wire::kChainedRefresh)
                ++m_refreshes;
        });
    }

    void TearDown() override
    {
        if (m_demo.Running())
            m_demo.Gateway().SetRequestSink({});
    }

    CMainFrame& Frame() { return m_demo.Frame(); }

    // The pointer goes on from a button it clicked to the windows' area: a
    // button under it is drawn raised, pressed or not.
    void PointerAway()
    {
        QWidget* area = Frame().MdiArea();
        QTest::mouseMove(Frame().windowHandle(), area->mapTo(&Frame(), area->rect().center()));
        CDemoTerminal::PumpFor(50);
    }

    QToolButton* Button(CToolBarEx* bar, int id)
    {
        return qobject_cast<QToolButton*>(bar->widgetForAction(Frame().CommandAction(id)));
    }

    // The picture the status bar's connection pane shows now.
    QImage Light()
    {
        auto* pane = Frame().PaneBar()->findChild<QLabel*>(QStringLiteral("ctl35001"));
        return pane ? pane->pixmap().toImage() : QImage();
    }

    // Whether the slot's worker asks the exchange for its tables: a round
    // within a few periods, or none for longer than the longest period.
    bool Polls()
    {
        // A round under way when the mode changed ends first.
        CDemoTerminal::PumpFor(300);
        const int before = m_refreshes.load();
        return CDemoTerminal::PumpUntil([&] { return m_refreshes.load() > before; }, 3 * kRefreshPeriodMs);
    }

    // A client's call of a method of the SlotFace object it makes first.
    void ClientCalls(const QString& method, const QVariantList& args)
    {
        m_client = std::make_unique<racer::CRacingClient>(m_bus.Address());
        auto face = std::make_shared<QString>();
        m_client->Call(racer::kRoot, racer::kFactory, QStringLiteral("CreateObject"),
                       {QStringLiteral("Vormlink.SlotFace.1")}, [face](const QDBusMessage& reply) {
                           if (!reply.arguments().isEmpty())
                               *face = reply.arguments().first().value<QDBusObjectPath>().path();
                       });
        m_client->Post([face, method, args](QDBusConnection& bus) {
            QDBusMessage call = QDBusMessage::createMethodCall(racer::kService, *face, racer::kSlotFace, method);
            call.setArguments(args);
            bus.call(call, QDBus::Block, 60000);
        });
    }

    std::atomic<int> m_refreshes{0};
    racer::CPrivateBus m_bus;
    CDemoTerminal m_demo;
    std::unique_ptr<racer::CRacingClient> m_client;
};

TEST_F(ToolbarStates, RefreshButtonsAndTheLightShowWhatTheSlotDoesAfterEveryClick)
{
    enum class Mode { OffLine, Refresh, Fast };
    struct Step {
        const char* what;
        int command;
        bool byMenu;   // else its button on the Standard toolbar
        Mode after;
    };
    // Each refresh command toggles its own mode; a mode switched off leaves
    // the slot off-line, and the other mode's command takes over in one step.
    const Step steps[] = {
        {"View > Fast Refresh", cmd::FastRefresh2, true, Mode::Fast},
        {"View > Fast Refresh again", cmd::FastRefresh2, true, Mode::OffLine},
        {"the Fast Refresh button", cmd::FastRefresh2, false, Mode::Fast},
        {"the Refresh button while fast", cmd::Refresh, false, Mode::Refresh},
        {"View > Refresh", cmd::Refresh, true, Mode::OffLine},
        {"the Refresh button", cmd::Refresh, false, Mode::Refresh},
        {"the Refresh button again", cmd::Refresh, false, Mode::OffLine},
        {"View > Fast Refresh from off-line", cmd::FastRefresh2, true, Mode::Fast},
    };
    CToolBarEx* bar = Frame().StandardBar();
    QToolButton* refresh = Button(bar, cmd::Refresh);
    QToolButton* fast = Button(bar, cmd::FastRefresh2);
    ASSERT_TRUE(refresh && fast);
    const QImage grey = LoadResIcon(kGreyLight).toImage();
    const QImage lit = LoadResIcon(kLitLight).toImage();
    ASSERT_NE(grey, lit);

    // The slot starts polling by its slow period, Refresh pressed.
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return Light() == lit; })) << "no lit light once ready";
    EXPECT_TRUE(LooksPressed(refresh));
    EXPECT_FALSE(LooksPressed(fast));
    EXPECT_TRUE(Polls());

    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.byMenu) {
            const QString text = step.command == cmd::Refresh ? QStringLiteral("Refresh") : QStringLiteral("Fast Refresh");
            ASSERT_TRUE(m_demo.Choose({QStringLiteral("View"), text}));
        } else {
            QString why;
            ASSERT_TRUE(realinput::Click(step.command == cmd::Refresh ? refresh : fast, QPoint(), Qt::LeftButton,
                                         Qt::NoModifier, &why))
                << why.toStdString();
            PointerAway();
        }
        const bool polling = step.after != Mode::OffLine;
        EXPECT_TRUE(CDemoTerminal::PumpUntil([&] { return Light() == (polling ? lit : grey); }, 3 * kRefreshPeriodMs))
            << (polling ? "the light is grey while the slot polls" : "the light is lit off-line");
        EXPECT_EQ(LooksPressed(refresh), step.after == Mode::Refresh);
        EXPECT_EQ(LooksPressed(fast), step.after == Mode::Fast);
        EXPECT_EQ(Polls(), polling) << (polling ? "no round" : "rounds off-line");
        // The light stays what it said over those rounds (or their absence).
        EXPECT_EQ(Light(), polling ? lit : grey);
    }
    CDemoTerminal::Shot(&Frame(), QStringLiteral("app/refresh_buttons_fast_refresh"));
}

TEST_F(ToolbarStates, OrdersButtonIsPressedWhileTheOrdersWindowIsOpenWhateverClosedIt)
{
    CToolBarEx* work = Frame().WorkBar();
    ASSERT_TRUE(work && work->isVisible());
    QToolButton* orders = Button(work, kOrdersCommand);
    ASSERT_NE(orders, nullptr);
    CRequestSocket& slot = m_demo.Slot();
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return orders->isEnabled(); }));
    EXPECT_FALSE(LooksPressed(orders));

    auto openByButton = [&] {
        ASSERT_TRUE(realinput::Click(orders));
        PointerAway();
        ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return m_demo.TableWindow(QStringLiteral("ORDERS")) != nullptr; }));
        EXPECT_TRUE(CDemoTerminal::PumpUntil([&] { return LooksPressed(orders); }, 2000)) << "not pressed while open";
    };

    // Closed by its close box.
    openByButton();
    CDemoTerminal::Shot(&Frame(), QStringLiteral("app/orders_button_window_open"));
    QString why;
    ASSERT_TRUE(realinput::ClickTitleButton(m_demo.TableWindow(QStringLiteral("ORDERS")), realinput::TitleButton::Close,
                                            &why))
        << why.toStdString();
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return !ShowsTableWindow(0, QStringLiteral("ORDERS")); }));
    EXPECT_TRUE(CDemoTerminal::PumpUntil([&] { return !LooksPressed(orders); }, 2000))
        << "still pressed after the close box";
    CDemoTerminal::Shot(&Frame(), QStringLiteral("app/orders_button_window_closed"));

    // The next click opens it again (not a click that only clears the button).
    openByButton();

    // Closed by a client that disconnects the slot.
    ClientCalls(QStringLiteral("Disconnect"), {QVariant::fromValue<int32_t>(0)});
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return slot.GetState() == SS_DISCONNECTED; }));
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return !ShowsTableWindow(0, QStringLiteral("ORDERS")); }));
    EXPECT_TRUE(CDemoTerminal::PumpUntil([&] { return !LooksPressed(orders); }, 2000))
        << "still pressed after the client closed the window";
    m_client.reset();
}

} // namespace

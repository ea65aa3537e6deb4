// "Remove Orders..." of the Orders window, reached as a trader reaches it
// (Tables > Orders from the menu bar, a right click on an order), opens
// "Delete Orders" whole on the screen: sized to its list but never past
// the screen's free area, its columns scrolling inside the list where they
// do not fit, and its Continue and Cancel where the mouse reaches them;
// Continue then removes the orders and Close leaves.
// It opens first on a fresh profile, then on one where the window was left
// on a larger screen. The suite runs on the 1680 x 1050 screen of the demo
// suites and, built a second time with VL_SMALL_SCREEN, on the smallest
// screen the terminal supports, 1280 x 800. Pictures land under the
// screenshot folder's orders/.
#include "tests/support/DemoTerminal.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/OwnOrder.h"
#include "tests/support/RealInput.h"

#include "controls/ListCtrlEx.h"
#include "controls/LoopGuard.h"
#include "controls/WindowPlacement.h"
#include "core/iface/MicexCodes.h"
#include "orders/SelectOrdersDlg.h"
#include "session/RequestSocket.h"
#include "tables/rows/Order.h"
#include "tables/rows/Security.h"
#include "tables/rows/TransactionParams.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include <unistd.h>

#include <functional>
#include <optional>
#include <utility>

namespace {

using demo::CDemoTerminal;

#ifdef VL_SMALL_SCREEN
// The offscreen platform reads its screen once, as the application starts:
// this build makes the application itself, on a 1280 x 800 screen, before
// any terminal of the suite.
class SmallScreen : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (QCoreApplication::instance())
            return;
        static int argc = 1;
        static char name[] = "vormlink";
        static char* argv[] = {name, nullptr};
        const QString config = QDir::temp().filePath(QStringLiteral("vormlink-small-screen-%1.json").arg(getpid()));
        {
            QFile file(config);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(R"({ "screens": [ { "name": "Small", "x": 0, "y": 0, "width": 1280, "height": 800,
                            "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] })");
        }
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(config));
        new CGuardedApplication(argc, argv);
        QFile::remove(config);
        QApplication::setQuitOnLastWindowClosed(false);
    }
};
[[maybe_unused]] ::testing::Environment* const g_smallScreen = ::testing::AddGlobalTestEnvironment(new SmallScreen);
#endif

// The next modal window of a class without a meta-object of its own, acted
// on once it is the one on top; the watch ends with the object.
template <class D>
class ModalWatch {
public:
    explicit ModalWatch(std::function<void(D&)> act) : m_act(std::move(act))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* d = dynamic_cast<D*>(QApplication::activeModalWidget()); d && d->isVisible()) {
                m_timer.stop();
                m_bMet = true;
                m_act(*d);
            }
        });
        m_timer.start(10);
    }
    bool Met() const { return m_bMet; }

private:
    std::function<void(D&)> m_act;
    QTimer m_timer;
    bool m_bMet = false;
};

// A widget's rectangle on the screen.
QRect OnScreen(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

std::string Describe(const QRect& r)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()).toStdString();
}

// What "Delete Orders" looked like as it opened, and what its buttons did.
struct DeleteOrdersSeen {
    bool opened = false;
    QRect room;                 // the screen's free area
    QRect frame;                // the window with its frame
    QStringList outOfReach;     // controls not whole on the screen
    int columnsWidth = 0;       // the columns side by side
    int viewportWidth = 0;      // the list's room for them
    int scrollRange = 0;        // how far the list scrolls sideways
    int listed = 0;
    QString summaryAfterRun;
    bool closedByClose = false;
};

// The profile the terminal starts on.
struct Profile {
    const char* name;
    // Where "Delete Orders" and "Select Orders" were left the last time;
    // none: never opened.
    std::optional<QRect> deleteOrdersPlace;
    std::optional<QRect> selectOrdersPlace;
};

void PrintTo(const Profile& p, std::ostream* os)
{
    *os << p.name;
}

class RemoveOrdersOnScreen : public ::testing::TestWithParam<Profile> {
protected:
    void SetUp() override
    {
        demo::EnsureApplication();
        const QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        m_screen = screen->geometry();
        demo::DemoTerminalOptions options;
        options.screen = m_screen;
        QString error;
        ASSERT_TRUE(m_demo.StartServers(options, &error)) << error.toStdString();
        ASSERT_TRUE(m_demo.WriteProfile(&error)) << error.toStdString();
        const Profile profile = GetParam();
        m_demo.EditProfile([profile](CProfile& p) {
            const std::pair<const std::optional<QRect>&, const char*> places[] = {
                {profile.deleteOrdersPlace, "Dialogs\\OrdersList\\00"},
                {profile.selectOrdersPlace, "Dialogs\\SelectOrdersDlg\\00"}};
            for (const auto& [place, section] : places) {
                if (!place)
                    continue;
                WindowPlacement wp;
                wp.normal = *place;
                p.WriteProfileBinary(QString::fromLatin1(section), QStringLiteral("WP"), EncodeWindowPlacement(wp));
            }
        });
        ASSERT_TRUE(m_demo.StartTerminal(&error)) << error.toStdString();
        m_demo.Frame().showMaximized();
    }

    void TearDown() override
    {
        if (m_demo.Running()) {
            EXPECT_TRUE(m_demo.Exit());
        }
    }

    QString ScreenName() const { return QStringLiteral("%1x%2").arg(m_screen.width()).arg(m_screen.height()); }

    QString Shot(QWidget* widget, const QString& name) const
    {
        const QString path = CDemoTerminal::Shot(
            widget, QStringLiteral("orders/%1_%2_%3").arg(name, QString::fromLatin1(GetParam().name), ScreenName()));
        EXPECT_FALSE(path.isEmpty()) << name.toStdString();
        return path;
    }

    // A buy of one lot of TQBR BRVK well below the best offer, resting in
    // the queue: its number, or 0 (the failure reported).
    int64_t PlaceRestingBuy(int tenths)
    {
        CRequestSocket& slot = m_demo.Slot();
        const CLSecurity* security = nullptr;
        if (!CDemoTerminal::PumpUntil([&] {
                return (security = slot.FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false)) != nullptr
                       && security->OFFER > 1000;
            })) {
            ADD_FAILURE() << "no offer for TQBR BRVK";
            return 0;
        }
        const int32_t step = std::max<int32_t>(1, security->MINSTEP);
        const int32_t price = int32_t(security->OFFER - security->OFFER * tenths / 10) / step * step;
        const CLOrder order = OwnOneLotBuy(slot, *security, price);
        QString reply, numbers;
        const int64_t number = slot.ExecuteTransaction(
            QStringLiteral("ORDER"),
            BuildTransactionParams(slot.m_exchangeIface, TableCode::ORDER, order, order.PriceDecimals), reply, numbers);
        if (number <= 0)
            ADD_FAILURE() << reply.toStdString();
        return std::max<int64_t>(number, 0);
    }

    int JournalCount(const char* transaction) const
    {
        int n = 0;
        for (const gateway::JournalEntry& entry : m_demo.Gateway().Journal())
            n += entry.name == QLatin1String(transaction) ? 1 : 0;
        return n;
    }

    QRect m_screen;
    CDemoTerminal m_demo;
};

TEST_P(RemoveOrdersOnScreen, DeleteOrdersOpensWholeOnTheScreenAndItsButtonsWork)
{
    QString why;
    ASSERT_TRUE(realinput::ChooseFromMenuBar(m_demo.Frame().menuBar(), {QStringLiteral("Tables"), QStringLiteral("Orders")},
                                             realinput::By::Mouse, &why))
        << why.toStdString();
    CChildFrame* frame = nullptr;
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return (frame = m_demo.TableWindow(QStringLiteral("ORDERS"))) != nullptr; }));
    frame->showMaximized();
    constexpr int kOrders = 3;
    for (int i = 1; i <= kOrders; ++i)
        ASSERT_GT(PlaceRestingBuy(i), 0);
    CTableListModel& model = *frame->View()->Model();
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return model.rowCount() >= kOrders; })) << "the orders did not reach the window";
    Shot(frame, QStringLiteral("remove_orders_orders_window"));

    DeleteOrdersSeen seen;
    bool selectOpened = false;
    QRect selectFrame, selectRoom;
    QStringList selectOutOfReach;
    ModalWatch<CSelectOrdersDlg> select([&](CSelectOrdersDlg& dialog) {
        selectOpened = true;
        selectRoom = dialog.screen()->availableGeometry();
        selectFrame = dialog.frameGeometry();
        for (int id : {1, 2, 1234}) {
            QWidget* control = DialogCtl(dialog, id);
            if (control && (!control->isVisible() || !selectRoom.contains(OnScreen(control))))
                selectOutOfReach << QStringLiteral("ctl%1").arg(id);
        }
        Shot(&dialog, QStringLiteral("remove_orders_select"));
        // Every active order, not the clicked one alone.
        CheckByClick(DialogCtl<QCheckBox>(dialog, 1234), false);
        ModalWatch<COrdersList> list([&](COrdersList& window) {
            seen.opened = true;
            seen.room = window.screen()->availableGeometry();
            seen.frame = window.frameGeometry();
            seen.listed = int(window.m_items.size());
            for (int id : {1, 2, 1071, 1441}) {
                QWidget* control = DialogCtl(window, id);
                if (control && (!control->isVisible() || !seen.room.contains(OnScreen(control))))
                    seen.outOfReach << QStringLiteral("ctl%1 (%2)").arg(id).arg(QString::fromStdString(Describe(OnScreen(control))));
            }
            CListCtrlEx* rows = window.List();
            seen.columnsWidth = rows->horizontalHeader()->length();
            seen.viewportWidth = rows->viewport()->width();
            seen.scrollRange = rows->horizontalScrollBar()->maximum();
            Shot(&window, QStringLiteral("remove_orders_delete_orders"));

            // Continue removes the checked orders; Close, as Cancel now
            // reads, leaves.
            ClickControl(DialogCtl<QPushButton>(window, 1));
            CDemoTerminal::PumpUntil([&] { return !window.Running(); });
            seen.summaryAfterRun = window.SummaryText();
            Shot(&window, QStringLiteral("remove_orders_removed"));
            const QPointer<COrdersList> alive(&window);
            auto* close = DialogCtl<QPushButton>(window, 2);
            EXPECT_EQ(close ? close->text().toStdString() : std::string(), "Close");
            ClickControl(close);
            seen.closedByClose = !alive || !alive->isVisible();
            if (!seen.closedByClose)
                alive->reject();
        });
        ClickControl(DialogCtl<QPushButton>(dialog, 1));
        // The list's end brings the trader back here; Cancel leaves.
        const QPointer<CSelectOrdersDlg> alive(&dialog);
        ClickControl(DialogCtl<QPushButton>(dialog, 2));
        if (alive && alive->isVisible()) {
            ADD_FAILURE() << "Cancel left Select Orders open";
            alive->reject();
        }
    });
    QTableView* list = frame->View()->List();
    ASSERT_TRUE(realinput::ClickRow(list, 0));
    const QPoint at = list->visualRect(list->model()->index(0, 0)).center();
    const realinput::MenuResult chosen = realinput::RightClickAndChoose(list->viewport(), at, {QStringLiteral("Remove Orders...")});
    ASSERT_TRUE(chosen.chosen) << chosen.why.toStdString();
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return select.Met() && !QApplication::activeModalWidget(); }));

    ASSERT_TRUE(selectOpened);
    EXPECT_TRUE(selectRoom.contains(selectFrame))
        << "Select Orders is " << Describe(selectFrame) << ", the screen's free area " << Describe(selectRoom);
    EXPECT_TRUE(selectOutOfReach.isEmpty()) << "off the screen: " << selectOutOfReach.join(QStringLiteral(", ")).toStdString();
    ASSERT_TRUE(seen.opened) << "OK of Select Orders opened no Delete Orders";
    EXPECT_TRUE(seen.room.contains(seen.frame))
        << "Delete Orders is " << Describe(seen.frame) << ", the screen's free area " << Describe(seen.room);
    EXPECT_TRUE(seen.outOfReach.isEmpty()) << "off the screen: " << seen.outOfReach.join(QStringLiteral(", ")).toStdString();
    // Columns wider than the list scroll inside it.
    if (seen.columnsWidth > seen.viewportWidth) {
        EXPECT_GE(seen.scrollRange, seen.columnsWidth - seen.viewportWidth);
    }
    EXPECT_EQ(seen.listed, kOrders);
    EXPECT_TRUE(seen.summaryAfterRun.contains(QStringLiteral("Removed: %1").arg(kOrders))) << seen.summaryAfterRun.toStdString();
    EXPECT_EQ(JournalCount("WD_ORDER_BY_NUMBER"), kOrders);
    EXPECT_TRUE(seen.closedByClose) << "Close left Delete Orders open";
}

// A first opening, and one where the windows were left on a 1680 x 1050
// screen: "Delete Orders" as it opened there, as wide as its columns, and
// "Select Orders" moved down and to the right, neither of which a
// smaller screen holds.
INSTANTIATE_TEST_SUITE_P(Profiles, RemoveOrdersOnScreen,
                         ::testing::Values(Profile{"first", std::nullopt, std::nullopt},
                                           Profile{"left_on_a_larger_screen", QRect(124, 345, 1431, 360),
                                                   QRect(1100, 640, 320, 264)}),
                         [](const ::testing::TestParamInfo<Profile>& info) { return std::string(info.param.name); });

} // namespace

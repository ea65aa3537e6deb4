// The main window as a trader meets it on the demo: its place and size and
// those of its windows across restarts, the Window menu's arrangement, the
// status bar's clock against the market's trades, the order dialog's layout
// on both sides and the program's own name in About.
#include "app/AboutDlg.h"
#include "app/ChildFrames.h"
#include "app/MainFrame.h"
#include "controls/FlatHeaderCtrl.h"
#include "controls/StatusBarPanes.h"
#include "controls/WindowPlacement.h"
#include "core/iface/MicexCodes.h"
#include "core/Version.h"
#include "orders/OrderWindow.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "tables/rows/Trade.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"
#include "tests/support/DemoTerminal.h"
#include "tests/support/ModalDialog.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QItemSelectionModel>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTime>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

using demo::CDemoTerminal;

constexpr int kOpenMs = 30000;

CChildFrame* TableWindow(const CDemoTerminal& demo, const QString& table)
{
    for (QMdiSubWindow* w : demo.Windows())
        if (auto* frame = qobject_cast<CChildFrame*>(w); frame && frame->WindowKind() == table)
            return frame;
    return nullptr;
}

// Opens a table from the Tables menu; its window once it shows.
CChildFrame* OpenTable(CDemoTerminal& demo, const QString& item, const QString& table)
{
    if (CChildFrame* open = TableWindow(demo, table))
        return open;
    if (!demo.Choose({QStringLiteral("Tables"), item}))
        return nullptr;
    CChildFrame* frame = nullptr;
    CDemoTerminal::PumpUntil([&] { return (frame = TableWindow(demo, table)) && frame->isVisible(); }, kOpenMs);
    return frame;
}

QRect Area(const CDemoTerminal& demo)
{
    return demo.Frame().MdiArea()->viewport()->rect();
}

// Every shown window lies wholly inside the main window's area.
void ExpectAllInside(const CDemoTerminal& demo)
{
    const QRect area = Area(demo);
    for (QMdiSubWindow* w : demo.Windows()) {
        if (!w->isVisible() || w->isMinimized() || w->isMaximized())
            continue;
        EXPECT_TRUE(area.contains(w->geometry())) << w->windowTitle().toStdString() << " at "
                                                  << w->geometry().x() << "," << w->geometry().y() << " "
                                                  << w->width() << "x" << w->height() << " outside "
                                                  << area.width() << "x" << area.height();
    }
}

// Acts on the dialog of the type once it is the modal window (then closes
// it through `act`); the dialog classes need not be QObjects of their own.
template <class D>
void WhenModal(std::function<void(D&)> act)
{
    auto* timer = new QTimer;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(timer, &QTimer::timeout, [timer, started, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* d = dynamic_cast<D*>(modal); d && d->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(*d);
            return;
        }
        if (started->elapsed() > testwait::kHangMs) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal dialog";
            if (modal)
                modal->close();
        }
    });
    timer->start(10);
}

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_demo.Start(demo::DemoTerminalOptions(), &error)) << error.toStdString();
    }

    // File > Exit, then the terminal started again on the profile it left,
    // its saved windows back.
    void Restart(int windows)
    {
        ASSERT_TRUE(m_demo.Exit());
        QString error;
        ASSERT_TRUE(m_demo.StartTerminal(&error)) << error.toStdString();
        ASSERT_TRUE(CDemoTerminal::PumpUntil([&] {
            int shown = 0;
            for (QMdiSubWindow* w : m_demo.Windows())
                shown += w->isVisible() ? 1 : 0;
            return shown >= windows;
        }, kOpenMs)) << m_demo.Windows().size() << " windows";
        CDemoTerminal::PumpFor(200);
    }

    CMainFrame& Frame() { return m_demo.Frame(); }

    CDemoTerminal m_demo;
};

TEST_F(MainWindow, ARestartKeepsTheMainWindowsPlaceAndStateAndBringsEveryWindowBackInsideIt)
{
    // Maximized on the 1680 x 1050 screen, with the Orders window at the
    // right edge of its area and All Trades below the securities.
    Frame().showMaximized();
    CDemoTerminal::PumpFor(100);
    CChildFrame* orders = OpenTable(m_demo, QStringLiteral("Orders"), QStringLiteral("ORDERS"));
    CChildFrame* trades = OpenTable(m_demo, QStringLiteral("All Trades"), QStringLiteral("ALL_TRADES"));
    ASSERT_NE(orders, nullptr);
    ASSERT_NE(trades, nullptr);
    const QRect area = Area(m_demo);
    const QSize ordersSize(560, 300);
    orders->setGeometry(QRect(QPoint(area.right() + 1 - ordersSize.width(), 20), ordersSize));
    trades->setGeometry(QRect(10, area.height() - 330, 700, 320));
    ExpectAllInside(m_demo);

    Restart(3);
    EXPECT_TRUE(Frame().isMaximized());
    EXPECT_EQ(Frame().frameGeometry(), QRect(0, 0, 1680, 1050));
    ExpectAllInside(m_demo);
    orders = TableWindow(m_demo, QStringLiteral("ORDERS"));
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->size(), ordersSize);
    EXPECT_EQ(orders->geometry().right(), Area(m_demo).right()) << "the Orders window keeps its place";
    CDemoTerminal::Shot(&Frame(), QStringLiteral("app/main-window-restarted"));

    // A window of its own size and place, the trader's: the next start
    // shows it there, not maximized, and the windows saved in the larger
    // area come back inside the smaller one at their own sizes.
    Frame().showNormal();
    const QRect normal(90, 60, 1180, 760);
    Frame().setGeometry(normal);
    CDemoTerminal::PumpFor(100);
    Restart(3);
    EXPECT_FALSE(Frame().isMaximized());
    EXPECT_EQ(Frame().geometry(), normal);
    ExpectAllInside(m_demo);
    orders = TableWindow(m_demo, QStringLiteral("ORDERS"));
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->size(), ordersSize) << "moved in, not shrunk";
    EXPECT_EQ(orders->geometry().right(), Area(m_demo).right());
    CDemoTerminal::Shot(&Frame(), QStringLiteral("app/main-window-restarted-smaller"));

    // Maximized again, the window still knows its own place for later.
    Frame().showMaximized();
    CDemoTerminal::PumpFor(100);
    Restart(3);
    EXPECT_TRUE(Frame().isMaximized());
    Frame().showNormal();
    CDemoTerminal::PumpFor(100);
    EXPECT_EQ(Frame().geometry(), normal);

    // A place from a larger screen comes back whole on this one.
    ASSERT_TRUE(m_demo.Exit());
    m_demo.EditProfile([](CProfile& p) {
        WindowPlacement wide;
        wide.normal = QRect(900, 500, 2400, 900);
        p.WriteProfileBinary(QStringLiteral("Initialization"), QStringLiteral("WP"), EncodeWindowPlacement(wide));
        p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("Zoomed"), 0);
    });
    QString error;
    ASSERT_TRUE(m_demo.StartTerminal(&error)) << error.toStdString();
    // The platform may keep a frame edge's pixels at the screen's edge.
    EXPECT_EQ(Frame().size(), QSize(1680, 900));
    EXPECT_LE(std::abs(Frame().y() - 150), 4);
    EXPECT_LE(std::abs(Frame().x()), 4);
}

TEST_F(MainWindow, CascadeKeepsTheSizesTheTraderGaveTheWindowsAndCutsOnlyOneTheAreaCannotHold)
{
    Frame().showMaximized();
    CChildFrame* orders = OpenTable(m_demo, QStringLiteral("Orders"), QStringLiteral("ORDERS"));
    CChildFrame* trades = OpenTable(m_demo, QStringLiteral("All Trades"), QStringLiteral("ALL_TRADES"));
    CChildFrame* securities = TableWindow(m_demo, QStringLiteral("SECURITIES"));
    ASSERT_NE(orders, nullptr);
    ASSERT_NE(trades, nullptr);
    ASSERT_NE(securities, nullptr);
    // The trader enlarges two of them beyond the size they opened at.
    orders->resize(orders->size() + QSize(260, 180));
    trades->resize(trades->size() + QSize(120, 240));
    CDemoTerminal::PumpFor(100);
    QMap<QMdiSubWindow*, QSize> sizes;
    for (QMdiSubWindow* w : m_demo.Windows())
        sizes[w] = w->size();

    ASSERT_TRUE(m_demo.Choose({QStringLiteral("Window"), QStringLiteral("Cascade")}));
    CDemoTerminal::PumpFor(100);
    QSet<int> lefts;
    for (QMdiSubWindow* w : m_demo.Windows()) {
        EXPECT_EQ(w->size(), sizes[w]) << w->windowTitle().toStdString();
        lefts.insert(w->x());
        EXPECT_EQ(w->x(), w->y()) << "one step down for each step right";
    }
    EXPECT_EQ(lefts.size(), m_demo.Windows().size()) << "each window one step further in";
    ExpectAllInside(m_demo);
    CDemoTerminal::Shot(&Frame(), QStringLiteral("app/cascade-after-enlarging"));

    // A window larger than the whole area is the only one cut: to the room
    // its step leaves, so that it covers no title bar behind it.
    const QRect area = Area(m_demo);
    orders->resize(area.size() + QSize(400, 300));
    ASSERT_TRUE(m_demo.Choose({QStringLiteral("Window"), QStringLiteral("Cascade")}));
    CDemoTerminal::PumpFor(100);
    EXPECT_EQ(orders->geometry().bottomRight(), area.bottomRight());
    EXPECT_GT(orders->x(), area.left()) << "not in the first place, over the others";
    EXPECT_EQ(trades->size(), sizes[trades]);
    EXPECT_EQ(securities->size(), sizes[securities]);
    ExpectAllInside(m_demo);
}

TEST_F(MainWindow, TheWindowMenuNamesATableAsTheTablesMenuDoes)
{
    ASSERT_NE(OpenTable(m_demo, QStringLiteral("All Trades"), QStringLiteral("ALL_TRADES")), nullptr);
    ASSERT_NE(OpenTable(m_demo, QStringLiteral("Stop Orders"), QStringLiteral("STOPORDERS")), nullptr);
    // A title goes on with the window's row count or its loading state.
    const QStringList items = m_demo.MenuTexts(QStringLiteral("Window"));
    EXPECT_EQ(items.indexOf(QRegularExpression(QStringLiteral(R"(2 Demo: All Trades( \(.*| - .*)?)"))), 5)
        << items.join(u'|').toStdString();
    EXPECT_EQ(items.indexOf(QRegularExpression(QStringLiteral(R"(3 Demo: Stop Orders( \(.*| - .*)?)"))), 6)
        << items.join(u'|').toStdString();
    // With no resources from the exchange the menu says so in words.
    const QStringList resources = m_demo.MenuTexts(QStringLiteral("Resources"));
    EXPECT_EQ(resources, QStringList{QStringLiteral("(No Resources)")});
}

// The first pixel column between `from` and `to` (the viewport's columns)
// that is a line across the heading's caption rows: one colour, not the
// face's, from a little below its top to a little above its bottom; -1
// when there is none.
int LineAcrossCaptions(const QImage& heading, int from, int to, const QColor& face)
{
    const int top = 2, bottom = heading.height() - 3;
    for (int x = std::max(0, from); x <= std::min(to, heading.width() - 1); ++x) {
        const QRgb colour = heading.pixel(x, top);
        bool line = QColor(colour) != face;
        for (int y = top; line && y <= bottom; ++y)
            line = heading.pixel(x, y) == colour;
        if (line)
            return x;
    }
    return -1;
}

// Each caption of the Securities heading cut in its middle by the list's
// right edge in turn, as a narrower window cuts "Avg. Price": the heading's
// raised edge is drawn where the items end, never across a caption.
TEST_F(MainWindow, TheSecuritiesHeadingDrawsNoLineThroughAnyCaption)
{
    CChildFrame* securities = OpenTable(m_demo, QStringLiteral("Securities"), QStringLiteral("SECURITIES"));
    ASSERT_NE(securities, nullptr);
    securities->showNormal();
    auto* list = securities->findChild<QTableView*>(QStringLiteral("ctl1003"));
    ASSERT_NE(list, nullptr);
    auto* heading = qobject_cast<CFlatHeaderCtrl*>(list->horizontalHeader());
    ASSERT_NE(heading, nullptr);
    const QColor face = heading->FaceColor();
    QStringList cut, uncut;
    bool averageCut = false;
    for (int visual = 0; visual < heading->count(); ++visual) {
        const int section = heading->logicalIndex(visual);
        const QString caption = list->model()->headerData(section, Qt::Horizontal).toString();
        if (heading->isSectionHidden(section) || heading->sectionSize(section) < 16)
            continue;
        list->horizontalScrollBar()->setValue(0);
        const int target = heading->sectionPosition(section) + heading->sectionSize(section) / 2;
        securities->resize(securities->width() + target - heading->viewport()->width(), securities->height());
        if (!CDemoTerminal::PumpUntil([&] { return heading->viewport()->width() == target; }, 2000)) {
            uncut << caption;   // narrower than the window can be
            continue;
        }
        list->horizontalScrollBar()->setValue(0);
        const QImage picture = heading->viewport()->grab().toImage();
        const int left = heading->sectionViewportPosition(section);
        const int x = LineAcrossCaptions(picture, left + 3, target - 1, face);
        EXPECT_EQ(x, -1) << "a line through \"" << caption.toStdString() << "\" at " << x - left << " of "
                         << heading->sectionSize(section);
        cut << caption;
        if (caption == QStringLiteral("Avg. Price")) {
            averageCut = true;
            CDemoTerminal::Shot(securities, QStringLiteral("app/securities-heading-avg-price-cut"));
        }
    }
    EXPECT_TRUE(averageCut) << "cut: " << cut.join(u'|').toStdString() << " not: " << uncut.join(u'|').toStdString();
    EXPECT_GT(cut.size(), 8);

    // The whole heading in a wide window: the captions clear, the edge where the last item ends.
    securities->resize(heading->length() + 200, securities->height());
    CDemoTerminal::PumpUntil([&] { return heading->viewport()->width() > heading->length(); }, 2000);
    const QImage whole = heading->viewport()->grab().toImage();
    for (int visual = 0; visual < heading->count(); ++visual) {
        const int section = heading->logicalIndex(visual);
        if (heading->isSectionHidden(section) || heading->sectionSize(section) < 8)
            continue;
        const int left = heading->sectionViewportPosition(section);
        EXPECT_EQ(LineAcrossCaptions(whole, left + 3, left + heading->sectionSize(section) - 3, face), -1)
            << list->model()->headerData(section, Qt::Horizontal).toString().toStdString();
    }
    CDemoTerminal::Shot(securities, QStringLiteral("app/securities-heading-whole"));
}

TEST_F(MainWindow, TheOrderDialogKeepsOneSizeAndItsButtonsOnBothSides)
{
    // The board and security the trader worked on last: Add Order needs a
    // current board.
    m_demo.Slot().m_strCurrentBoardID = QStringLiteral("TQBR");
    m_demo.Slot().m_strCurrentSecCode = QStringLiteral("BRVK");
    // The trader's security, chosen in the SECURITIES window.
    CChildFrame* securities = TableWindow(m_demo, QStringLiteral("SECURITIES"));
    ASSERT_NE(securities, nullptr);
    QAbstractItemView* list = securities->View()->List();
    m_demo.Frame().MdiArea()->setActiveSubWindow(securities);
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return list->model()->rowCount() > 0; }, 10000));
    ClickListRow(list, 0);
    ASSERT_EQ(list->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(m_demo.Frame().MdiArea()->activeSubWindow(), securities);
    struct Seen {
        QSize size;
        QPoint ok;
        bool issueShown = false;
    };
    QList<Seen> seen;
    WhenModal<COrderDlg1>([&seen](COrderDlg1& dialog) {
        auto* buy = DialogCtl<QPushButton>(dialog, 1110);
        auto* sell = DialogCtl<QPushButton>(dialog, 1112);
        auto* ok = DialogCtl<QPushButton>(dialog, 1);
        auto* issue = DialogCtl<QWidget>(dialog, 1531);
        if (!buy || !sell || !ok || !issue) {
            dialog.reject();
            return;
        }
        auto note = [&] {
            QTest::qWait(50);
            seen.append({dialog.size(), ok->mapTo(&dialog, QPoint(0, 0)), issue->isVisible()});
        };
        note();
        CDemoTerminal::Shot(&dialog, QStringLiteral("app/order-dialog-buy"));
        QTest::mouseClick(sell, Qt::LeftButton);
        note();
        CDemoTerminal::Shot(&dialog, QStringLiteral("app/order-dialog-sell"));
        QTest::mouseClick(buy, Qt::LeftButton);
        note();
        EscapeFrom(dialog);
    });
    const CRequestSocket& slot = m_demo.Slot();
    ASSERT_TRUE(m_demo.Choose({QStringLiteral("Orders"), QStringLiteral("Add Order...")}))
        << "market " << slot.m_strMarketID.toStdString() << ", board " << slot.m_strCurrentBoardID.toStdString()
        << ", no trading " << int(slot.m_bRight7);
    ASSERT_EQ(seen.size(), 3);
    EXPECT_FALSE(seen[0].issueShown);
    EXPECT_TRUE(seen[1].issueShown) << "a sale names its issue";
    EXPECT_FALSE(seen[2].issueShown);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.size, seen[0].size) << "Buy, Sell, Buy";
        EXPECT_EQ(s.ok, seen[0].ok) << "OK stays where it was";
    }
}

TEST_F(MainWindow, AboutNamesTheProductByItsOwnName)
{
    QString version;
    WhenModal<CAboutDlg>([&version](CAboutDlg& about) {
        if (auto* label = DialogCtl<QLabel>(about, CAboutDlg::IDC_VERSION))
            version = label->text();
        CDemoTerminal::Shot(&about, QStringLiteral("app/about"));
        ClickControl(DialogCtl<QPushButton>(about, 1));
        if (about.isVisible()) {
            ADD_FAILURE() << "OK left About open";
            about.reject();
        }
    });
    ASSERT_TRUE(m_demo.Choose({QStringLiteral("Help"), QStringLiteral("About...")}));
    EXPECT_EQ(version, QStringLiteral("Vormlink Client %1.%2.%3.040 x64").arg(VersionMajor).arg(VersionMinor).arg(VersionRevision));
    EXPECT_TRUE(Frame().windowTitle().contains(QStringLiteral("Vormlink"))) << Frame().windowTitle().toStdString();
}

// The exchange's clock against the machine's, in whole hours.
struct ClockCase {
    int offsetHours;
    const char* name;
};

class StatusClock : public ::testing::TestWithParam<ClockCase> {
protected:
    CDemoTerminal m_demo;
};

int SecondOfDay(const QString& text)
{
    const QTime t = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    return t.isValid() ? t.msecsSinceStartOfDay() / 1000 : -1;
}

TEST_P(StatusClock, TheStatusBarsClockAndTheNewestTradeAgreeToTheSecondOrByTheOffsetsHours)
{
    demo::DemoTerminalOptions options;
    options.clockOffsetMinutes = GetParam().offsetHours * 60;
    QString error;
    ASSERT_TRUE(m_demo.Start(options, &error)) << error.toStdString();
    CChildFrame* frame = OpenTable(m_demo, QStringLiteral("All Trades"), QStringLiteral("ALL_TRADES"));
    ASSERT_NE(frame, nullptr);
    CMteView* view = frame->View();
    CPaneStatusBar* bar = m_demo.Frame().PaneBar();
    const int clockPane = bar->CommandToIndex(kPaneServerTime);
    ASSERT_GE(clockPane, 0);

    // The newest trade as the window shows it, the moment a new one arrives.
    auto newest = [view](int64_t& number) {
        int row = -1;
        number = 0;
        for (int i = 0; i < view->Model()->rowCount(); ++i)
            if (const auto* t = dynamic_cast<const CLBaseTrade*>(view->Model()->RowAt(i)); t && t->TRADENO > number) {
                number = t->TRADENO;
                row = i;
            }
        return row;
    };
    // Seconds from a time on the machine's clock to one b seconds later,
    // across midnight either way.
    auto apart = [](int a, int b) {
        int d = (b - a) % 86400;
        if (d > 43200)
            d -= 86400;
        if (d < -43200)
            d += 86400;
        return d;
    };
    auto machineSecond = [] { return QTime::currentTime().msecsSinceStartOfDay() / 1000; };

    int64_t before = 0;
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return newest(before) >= 0; }, kOpenMs));
    int64_t number = 0;
    int row = -1;
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return (row = newest(number)) >= 0 && number > before; }, kOpenMs))
        << "no new trade";
    const int seen = machineSecond();
    const int column = view->Model()->ColumnOfField(FieldCode::TRADETIME);
    ASSERT_GE(column, 0);
    const QString tradeText = view->Model()->index(row, column).data().toString();
    const int trade = SecondOfDay(tradeText);
    ASSERT_GE(trade, 0) << tradeText.toStdString();

    // The status bar's clock as it ticks. It reads the exchange's clock, the
    // machine's shifted by whole hours, to the second: the gateway's time
    // arrives in whole seconds and the clock is set from it at each round's
    // end. It was set between the last look that still found the old text
    // and the first that found the new one: on a busy machine one turn of
    // the event loop can take seconds, so the clock is held to that span,
    // not to the moment the test happened to look.
    const QString stale = bar->GetPaneText(clockPane);
    QString clockText;
    int lastStale = machineSecond();
    int read = lastStale;
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] {
        clockText = bar->GetPaneText(clockPane);
        read = machineSecond();
        if (clockText == stale)
            lastStale = read;
        return clockText != stale;
    }, kOpenMs)) << "the status bar's clock never ticked";
    const int clock = SecondOfDay(clockText);
    ASSERT_GE(clock, 0) << clockText.toStdString();
    const int offset = GetParam().offsetHours * 3600;
    auto machineAt = [](int second) { return QTime::fromMSecsSinceStartOfDay(second * 1000).toString().toStdString(); };
    EXPECT_GE(apart(lastStale + offset, clock), -2)
        << "status bar " << clockText.toStdString() << ", set after the machine's " << machineAt(lastStale);
    EXPECT_LE(apart(read + offset, clock), 2)
        << "status bar " << clockText.toStdString() << ", set before the machine's " << machineAt(read);

    // The cells show the machine's clock (time zone mode 0), the same clock
    // less the offset: the newest trade never ahead of the moment it
    // showed, and behind it only by the window's polling and a busy
    // machine's delays, not by minutes.
    const int lag = apart(trade, seen);
    EXPECT_GE(lag, -1) << "newest trade " << tradeText.toStdString() << " ahead of the clock";
    EXPECT_LE(lag, 15) << "newest trade " << tradeText.toStdString() << ", status bar " << clockText.toStdString();
    CDemoTerminal::Shot(&m_demo.Frame(), QStringLiteral("app/status-clock-") + QString::fromLatin1(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(Offsets, StatusClock,
                         ::testing::Values(ClockCase{0, "Same"}, ClockCase{3, "East"}, ClockCase{-5, "West"}),
                         [](const ::testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.name); });

} // namespace

// A command of the main menu, its state as the menu shows it when it opens.
QAction* ShownAction(CDemoTerminal& demo, const QStringList& path)
{
    QAction* action = demo.MenuAction(path);
    demo.Frame().UpdateCommandUI();
    return action;
}

// File > Change Password... hands the change to the session's thread, which
// opens the dialog once it is between two requests: the status bar says at
// once that the command was taken, and the dialog follows. Without a
// right to change it here the item is greyed and says why.
TEST_F(MainWindow, ChangePasswordSaysSoAtOnceAndTheSessionsDialogFollows)
{
    const QStringList item = {QStringLiteral("File"), QStringLiteral("Change Password...")};
    auto* panes = qobject_cast<CPaneStatusBar*>(Frame().statusBar());
    ASSERT_NE(panes, nullptr);
    QString title;
    WhenModalDialog<QDialog>([&title](QDialog& d) {
        title = d.windowTitle();
        EscapeFrom(d);
    });
    ASSERT_TRUE(m_demo.Choose(item));
    EXPECT_EQ(panes->GetPaneText(0), QStringLiteral("Changing the password: the session opens its dialog"));
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return !title.isEmpty(); }, kOpenMs));
    EXPECT_TRUE(title.endsWith(QStringLiteral("New Password"))) << title.toStdString();

    // A login the gateway lets change its password only over a secure
    // connection, on a plain one.
    CRequestSocket& slot = m_demo.Slot();
    const auto secure = slot.m_bSecureConnection;
    const auto free = slot.m_bFreePassword;
    slot.m_bSecureConnection = 0;
    slot.m_bFreePassword = 0;
    QAction* action = m_demo.MenuAction(item);
    ASSERT_NE(action, nullptr);
    Frame().UpdateCommandUI();
    EXPECT_FALSE(action->isEnabled());
    const QString why = QStringLiteral("The gateway lets this login change its password only over a secure connection");
    EXPECT_EQ(action->statusTip(), why);
    EXPECT_EQ(action->toolTip(), why);
    slot.m_bSecureConnection = secure;
    slot.m_bFreePassword = free;
    Frame().UpdateCommandUI();
    EXPECT_TRUE(action->isEnabled());
}

TEST_F(MainWindow, AnArrangementThatWouldMoveNothingIsGreyedAndSaysWhyWhileItIs)
{
    CChildFrame* trades = OpenTable(m_demo, QStringLiteral("All Trades"), QStringLiteral("ALL_TRADES"));
    ASSERT_NE(trades, nullptr);
    const QStringList cascade = {QStringLiteral("Window"), QStringLiteral("Cascade")};
    const QStringList tile = {QStringLiteral("Window"), QStringLiteral("Tile Horizontally")};
    const QStringList icons = {QStringLiteral("Window"), QStringLiteral("Arrange Icons")};
    QAction* cascadeItem = ShownAction(m_demo, cascade);
    ASSERT_NE(cascadeItem, nullptr);
    const QString plainTip = cascadeItem->statusTip();

    struct Case {
        QStringList path;
        QString reason;
    };
    // Nothing is minimised: Arrange Icons has nothing to put in a row.
    QAction* iconsItem = ShownAction(m_demo, icons);
    ASSERT_NE(iconsItem, nullptr);
    EXPECT_FALSE(iconsItem->isEnabled());
    EXPECT_EQ(iconsItem->toolTip(), QStringLiteral("No window is minimized"));
    EXPECT_EQ(iconsItem->statusTip(), QStringLiteral("No window is minimized"));

    // Once arranged, the same arrangement again would move nothing; the
    // other one still would.
    for (const Case& c : {Case{cascade, QStringLiteral("The windows already stand cascaded")},
                          Case{tile, QStringLiteral("The windows already stand tiled horizontally")}}) {
        SCOPED_TRACE(c.path.join(u'>').toStdString());
        ASSERT_TRUE(m_demo.Choose(c.path));
        CDemoTerminal::PumpFor(50);
        QAction* item = ShownAction(m_demo, c.path);
        EXPECT_FALSE(item->isEnabled());
        EXPECT_EQ(item->toolTip(), c.reason);
        EXPECT_EQ(item->statusTip(), c.reason);
        const QStringList other = c.path == cascade ? tile : cascade;
        EXPECT_TRUE(ShownAction(m_demo, other)->isEnabled()) << other.join(u'>').toStdString();
    }

    // A window the trader moves makes Cascade move something again, and the
    // item says what it does once more.
    ASSERT_TRUE(m_demo.Choose(cascade));
    CDemoTerminal::PumpFor(50);
    EXPECT_FALSE(ShownAction(m_demo, cascade)->isEnabled());
    trades->move(trades->pos() + QPoint(37, 23));
    EXPECT_TRUE(ShownAction(m_demo, cascade)->isEnabled());
    EXPECT_EQ(cascadeItem->statusTip(), plainTip);
    CDemoTerminal::Shot(&Frame(), QStringLiteral("app/window-menu-arrangements"));
}

TEST_F(MainWindow, RefreshAllIsGreyedWithoutAStructureWindowToRefresh)
{
    QAction* refresh = ShownAction(m_demo, {QStringLiteral("View"), QStringLiteral("Refresh All")});
    ASSERT_NE(refresh, nullptr);
    EXPECT_FALSE(refresh->isEnabled());
    EXPECT_EQ(refresh->toolTip(), QStringLiteral("No structure window is open"));
    EXPECT_EQ(refresh->statusTip(), QStringLiteral("No structure window is open"));
}

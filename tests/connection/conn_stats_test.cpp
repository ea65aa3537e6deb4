// The connection manager window: cell texts, row images, sorting and the
// header cycle, the repaint entry points, opacity keys and the saved state.
#include "support/ConnectionEnv.h"
#include "tests/support/Screenshot.h"

#include "connection/ConnStatsDlg.h"
#include "controls/ListCtrlEx.h"
#include "session/RequestSocket.h"
#include "session/SlotMessages.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QTableView>
#include <QTest>

namespace {

class ConnStatsTest : public ::testing::Test {
protected:
    ConnStatsTest() : m_env(6) {}

    // The slot numbers in the order the rows show them.
    static std::vector<int> RowSlots(const CConnStatsDlg& dialog)
    {
        return dialog.Model()->Rows();
    }

    static QString Cell(const CConnStatsDlg& dialog, int slot, int column)
    {
        const int row = dialog.Model()->RowOfSlot(slot);
        return dialog.Model()->index(row, column).data().toString();
    }

    CConnectionEnv m_env;
};

TEST_F(ConnStatsTest, CellTexts)
{
    CRequestSocket& s = m_env.Slot(5);
    struct Case {
        const char* what;
        int state;
        double delay;
        int column;
        const char* expected;
    };
    const Case cases[] = {
        {"delay of at least 10 ms, whole", SS_READY, 250.0, kColDelay, "250 ms"},
        {"delay of at least 1 ms, one decimal", SS_READY, 3.14, kColDelay, "3.1 ms"},
        {"delay below 1 ms, two decimals", SS_READY, 0.5, kColDelay, "0.50 ms"},
        {"no delay unless ready", SS_LOADING_MTE, 250.0, kColDelay, ""},
        {"no delay when disconnected", SS_DISCONNECTED, 3.14, kColDelay, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.SetState(c.state);
        s.m_dResponseTime = c.delay;
        EXPECT_EQ(ConnStatsCellText(s, c.column, -1), QString::fromLatin1(c.expected));
    }
    EXPECT_EQ(ConnStatsCellText(s, kColSlot, 5), QStringLiteral("05 >"));
    EXPECT_EQ(ConnStatsCellText(s, kColSlot, 4), QStringLiteral("05"));

    // Ratios: none without received bytes, hundredths of a percent otherwise.
    s.m_nRecvBytes = 0;
    s.m_nRecvWireBytes = 2500;
    EXPECT_EQ(ConnStatsCellText(s, kColRatioIn, -1), QString());
    s.m_nRecvBytes = 10000;
    EXPECT_EQ(ConnStatsCellText(s, kColRatioIn, -1), QStringLiteral("25.00%"));
    s.m_nSentBytes = 3;
    s.m_nSentWireBytes = 1;
    EXPECT_EQ(ConnStatsCellText(s, kColRatioOut, -1), QStringLiteral("33.33%"));
    // Counters of a very long session do not overflow the ratio.
    s.m_nRecvBytes = int64_t(1) << 62;
    s.m_nRecvWireBytes = int64_t(1) << 61;
    EXPECT_EQ(ConnStatsCellText(s, kColRatioIn, -1).remove(QRegularExpression(QStringLiteral("[^0-9.%]"))),
              QStringLiteral("50.00%"));

    // The key shows only for a secure connection.
    s.m_strPublicKeyName = QStringLiteral("/keys/a.dat");
    s.m_bSecureConnection = 0;
    EXPECT_EQ(ConnStatsCellText(s, kColKey, -1), QString());
    s.m_bSecureConnection = 1;
    EXPECT_EQ(ConnStatsCellText(s, kColKey, -1), QStringLiteral("/keys/a.dat"));
}

TEST_F(ConnStatsTest, RowImageByStateWindowsAndRefreshMode)
{
    CRequestSocket& s = m_env.Slot(0);
    struct Case {
        int state;
        int shown;
        int timer1, timer2;
        int image;
    };
    const Case cases[] = {
        {SS_DISCONNECTED, 1, 1, 0, 0},  {SS_DISCONNECTED, 0, 0, 0, 0}, {SS_CONNECTING, 0, 1, 0, 5},
        {SS_LOADING_SYSTEM_TABLES, 1, 1, 0, 6}, {SS_READY, 0, 1, 0, 9}, {SS_READY, 1, 0, 1, 10},
        {SS_READY, 0, 0, 0, 17},        {SS_READY, 1, 0, 0, 18},       {SS_TRANSACTING, 0, 1, 0, 1},
        {SS_CLOSING_SYSTEM_TABLES, 1, 1, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "state " << c.state << " shown " << c.shown);
        s.SetState(c.state);
        s.m_bWindowsShown = c.shown;
        s.m_bFastRefresh = c.timer1;
        s.m_bSlowRefresh = c.timer2;
        EXPECT_EQ(ConnStatsImage(s), c.image);
    }
}

TEST_F(ConnStatsTest, RowsTitleAndHiddenEmptyRows)
{
    m_env.Slot(1).m_strLogin = QStringLiteral("demo");
    m_env.Slot(4).m_strLogin = QStringLiteral("alpha");
    m_env.Slot(1).m_strCaption = QStringLiteral("Broker A");
    m_env.Slot(1).SetStatusText(QStringLiteral("Ready"));
    m_env.m_ui.m_nCurrentSlot = 1;
    {
        CConnStatsDlg dialog;
        EXPECT_FALSE(dialog.isVisible()) << "hidden unless saved visible";
        // Opened the first time, on the screen and wide enough for every
        // column the screen has room for: moved back from its place rather
        // than cut where it would reach past the screen's edge.
        const QRect screen = dialog.screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(dialog.frameGeometry().topLeft()));
        EXPECT_LE(dialog.frameGeometry().right(), screen.right());
        EXPECT_EQ(dialog.geometry().top(), 150);
        EXPECT_GE(dialog.width(), std::min(dialog.List()->horizontalHeader()->length(), screen.width() - 16));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Connections (6)"));
        EXPECT_EQ(RowSlots(dialog), (std::vector<int>{0, 1, 2, 3, 4, 5}));
        // The trader's size, within the suite's screen (a larger one is fitted to it).
        dialog.resize(700, 220);
        dialog.show();
        EXPECT_EQ(Cell(dialog, 1, kColSlot), QStringLiteral("01 >"));
        EXPECT_EQ(Cell(dialog, 1, kColState), QStringLiteral("Ready"));
        // Without a saved layout the slot column holds its image and "01 >"
        // whole in the list's font.
        const auto* list = static_cast<const QAbstractItemView*>(
            dialog.findChild<QTableView*>(QStringLiteral("ctl1441")));
        EXPECT_LE(list->sizeHintForColumn(kColSlot),
                  static_cast<const QTableView*>(list)->columnWidth(kColSlot));
        SaveScreenshot(&dialog, QStringLiteral("connection_manager"));

        dialog.OnCommand(CConnStatsDlg::ID_HIDE_EMPTY_ROWS);
        EXPECT_EQ(RowSlots(dialog), (std::vector<int>{1, 4}));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Connections (2)"));
        // A login given later brings no row until the rows are rebuilt.
        m_env.Slot(2).m_strLogin = QStringLiteral("late");
        dialog.RedrawAllRows();
        EXPECT_EQ(RowSlots(dialog), (std::vector<int>{1, 4}));
        dialog.RebuildAllRows();
        EXPECT_EQ(RowSlots(dialog), (std::vector<int>{1, 2, 4}));
        dialog.OnCommand(ID_SHOW_SEL_ALWAYS);
        dialog.close();
        EXPECT_FALSE(dialog.isVisible()) << "closing hides";
    }
    // Destroyed: the flags and the placement are kept.
    const QString section = CConnStatsDlg::kSection;
    EXPECT_EQ(m_env.Profile().GetProfileInt(section, QStringLiteral("HideEmptyRows"), 0), 1);
    EXPECT_EQ(m_env.Profile().GetProfileInt(section, QStringLiteral("ShowSelAlways"), 0), 1);
    QByteArray placement;
    EXPECT_TRUE(m_env.Profile().GetProfileBinary(section, QStringLiteral("WP"), placement));
    EXPECT_EQ(placement.size(), 44);
    m_env.Profile().WriteProfileInt(section, QStringLiteral("Visible"), 1);
    CConnStatsDlg again;
    EXPECT_TRUE(again.isVisible());
    EXPECT_TRUE(again.HideEmptyRows());
    EXPECT_EQ(again.size(), QSize(700, 220));
}

TEST_F(ConnStatsTest, HeaderCyclesAndRowsMoveOnlyForTheirColumns)
{
    const char* logins[] = {"delta", "alpha", "echo", "bravo", "foxtrot", "charlie"};
    for (int i = 0; i < 6; ++i)
        m_env.Slot(i).m_strLogin = QString::fromLatin1(logins[i]);
    CConnStatsDlg dialog;
    m_env.m_ui.m_pManager = &dialog;
    dialog.show();

    // Three clicks on the same header: ascending, descending, slot order.
    dialog.OnColumnClick(kColLogin);
    EXPECT_EQ(RowSlots(dialog), (std::vector<int>{1, 3, 5, 0, 2, 4}));
    dialog.OnColumnClick(kColLogin);
    EXPECT_EQ(RowSlots(dialog), (std::vector<int>{4, 2, 0, 5, 3, 1}));
    EXPECT_EQ(dialog.SortState(kColLogin), -1);
    dialog.OnColumnClick(kColLogin);
    EXPECT_EQ(RowSlots(dialog), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(dialog.SortColumn(), -1);

    // By State, a status change moves the row at once.
    for (int i = 0; i < 6; ++i)
        m_env.Slot(i).SetStatusText(QStringLiteral("Disconnected"));
    dialog.OnColumnClick(kColState);
    m_env.Slot(3).SetStatusText(QStringLiteral("Connecting..."));
    EXPECT_EQ(RowSlots(dialog).front(), 3);

    // By Real In, a status change leaves the rows; new traffic moves them.
    dialog.OnColumnClick(kColRealIn);
    dialog.OnColumnClick(kColRealIn);   // descending
    EXPECT_EQ(dialog.SortState(kColRealIn), -1);
    const std::vector<int> before = RowSlots(dialog);
    m_env.Slot(5).m_nRecvWireBytes = 5000;
    m_env.Slot(5).SetStatusText(QStringLiteral("Ready"));
    EXPECT_EQ(RowSlots(dialog), before);
    m_env.Slot(5).UpdateConnectionRow();   // a whole row repaint sorts as well
    EXPECT_EQ(RowSlots(dialog).front(), 5);
    m_env.Slot(2).m_nRecvWireBytes = 9000;
    dialog.UpdateTrafficColumns(2);
    EXPECT_EQ(RowSlots(dialog).front(), 2);

    // The selection follows its slot when the rows move.
    auto* list = dialog.findChild<QTableView*>(QStringLiteral("ctl1441"));
    list->selectRow(dialog.Model()->RowOfSlot(5));
    m_env.Slot(5).m_nRecvWireBytes = 20000;
    dialog.UpdateTrafficColumns(5);
    EXPECT_EQ(dialog.SelectedSlots(), (std::vector<int>{5}));

    // A hidden window does not sort.
    dialog.hide();
    m_env.Slot(4).m_nRecvWireBytes = 90000;
    dialog.UpdateTrafficColumns(4);
    EXPECT_NE(RowSlots(dialog).front(), 4);
    m_env.m_ui.m_pManager = nullptr;
}

TEST_F(ConnStatsTest, ControlPlusAndMinusStepTheOpacityWithinTenToAHundred)
{
    CConnStatsDlg dialog;
    dialog.show();
    auto* list = dialog.findChild<QTableView*>(QStringLiteral("ctl1441"));
    struct Case {
        int start;
        int key;
        Qt::KeyboardModifiers modifiers;
        int expected;
    };
    const Case cases[] = {
        {10, Qt::Key_Minus, Qt::ControlModifier, 10},
        {100, Qt::Key_Plus, Qt::ControlModifier, 100},
        {50, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 60},
        {50, Qt::Key_Equal, Qt::ControlModifier, 60},
        {50, Qt::Key_Minus, Qt::ControlModifier, 40},
        {50, Qt::Key_Minus, Qt::NoModifier, 50},
    };
    double applied = dialog.windowOpacity();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " key " << c.key);
        m_env.m_host.SetConnStatsOpacity(c.start);
        QTest::keyClick(list, Qt::Key(c.key), c.modifiers);
        EXPECT_EQ(m_env.m_host.ConnStatsOpacity(), c.expected);
        // Applied at once when the key is taken; left alone otherwise.
        if (c.modifiers & Qt::ControlModifier)
            applied = c.expected >= 100 ? 1.0 : (c.expected * 255 / 100) / 255.0;
        EXPECT_NEAR(dialog.windowOpacity(), applied, 0.01);
    }
}

TEST_F(ConnStatsTest, ARedrawPostedBySessionsRepaintsThatRow)
{
    CConnStatsDlg dialog;
    dialog.show();
    dialog.OnColumnClick(kColLogin);
    m_env.Slot(2).m_strLogin = QStringLiteral("aaa");
    QCoreApplication::postEvent(&dialog, new SlotMessageEvent(WM_CONN_REDRAWSLOT, 2));
    ProcessEvents();
    EXPECT_EQ(RowSlots(dialog).back(), 2) << "sorted ascending, the only login last";
}

} // namespace

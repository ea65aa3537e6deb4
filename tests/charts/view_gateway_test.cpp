// The chart host view through the real classes: a terminal logged in to the
// local gateway, whose demo market trades on with every refresh. The chart
// pane of the SECURITIES window lists the selected securities with live
// quotes, follows the table's marks and font and takes its place and remove
// commands; a real-time chart window opened by the shell feeds its graph
// from the market's trades with no command, and saves its settings on close
// unless told not to. Pictures land under the screenshot folder's charts/.
#include "support/ChartTest.h"
#include "tests/support/RealInput.h"
#include "tests/tableviews/support/TableFixture.h"

#include "app/ShellRegistry.h"
#include "charts/ChartFrame.h"
#include "charts/ChartPage.h"
#include "charts/ChartView2.h"
#include "charts/Graph.h"
#include "controls/LogFont.h"
#include "platform/Profile.h"
#include "core/iface/MicexCodes.h"
#include "session/RequestSocket.h"
#include "tables/rows/Security.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"
#include "tableviews/ViewCommands.h"
#include "tableviews/ViewContextMenu.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include <QItemSelectionModel>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTest>

namespace {

class ChartViewGateway : public CTableFixture {
protected:
    void SetUp() override
    {
        CTableFixture::SetUp();
        ASSERT_TRUE(StartReady());
        m_frame = TableFrame(QStringLiteral("SECURITIES"));
        ASSERT_NE(m_frame, nullptr);
        m_view = m_frame->View();
        m_pane = qobject_cast<CChartView2*>(m_frame->ChartPane());
        ASSERT_NE(m_pane, nullptr);
        m_frame->showNormal();
        m_frame->resize(1100, 700);
    }

    // Selects the rows of the codes (TQBR first, then any board) in the table.
    void Select(const QStringList& codes)
    {
        QTableView* list = m_view->List();
        list->clearSelection();
        const CTableListModel* model = m_view->Model();
        for (const QString& code : codes) {
            int found = -1;
            for (int i = 0; i < model->rowCount() && found < 0; ++i)
                if (const auto* row = dynamic_cast<const CLSecurity*>(model->RowAt(i)); row && row->SECCODE.trimmed() == code)
                    found = i;
            ASSERT_GE(found, 0) << code.toStdString();
            list->selectionModel()->select(model->index(found, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        PumpEvents();
    }
    QStringList Listed() const
    {
        QStringList codes;
        for (const CLSecurity& row : m_pane->Chart().m_infoSecurities)
            codes << row.SECCODE.trimmed();
        return codes;
    }
    // The command chosen as a trader chooses it: a right click in the
    // middle of the part of the chart that shows in the main window and a
    // click on its item in the menu that opens.
    void Trigger(CChartView2* view, int id)
    {
        view->UpdateActions();
        ASSERT_TRUE(view->Action(id)->isEnabled()) << id;
        const QRect shown = view->Chart().visibleRegion().boundingRect();
        ASSERT_FALSE(shown.isEmpty()) << "the chart does not show";
        const realinput::MenuResult r =
            realinput::RightClickAndChoose(&view->Chart(), shown.center(), {realinput::Item(id)});
        EXPECT_TRUE(r.chosen) << id << " in " << r.menu.toStdString() << ": " << r.why.toStdString();
    }

    CChildFrame* m_frame = nullptr;
    CMteView* m_view = nullptr;
    CChartView2* m_pane = nullptr;
};

TEST_F(ChartViewGateway, SecuritiesPaneShowsLiveCardsOfTheSelection)
{
    CChart& chart = m_pane->Chart();
    EXPECT_EQ(chart.m_nPaneMode, 1);
    EXPECT_EQ(chart.m_nSlot, 0);
    // Five securities, a bond and one the exchange has stopped among them.
    Select({QStringLiteral("BRVK"), QStringLiteral("NRDS"), QStringLiteral("BRVKB01"), QStringLiteral("KRLN")});
    QTableView* list = m_view->List();
    const CTableListModel* model = m_view->Model();
    for (int i = 0; i < model->rowCount(); ++i)
        if (const auto* row = dynamic_cast<const CLSecurity*>(model->RowAt(i)); row && row->TRADINGSTATUS == QLatin1String("N")) {
            list->selectionModel()->select(model->index(i, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
            break;
        }
    PumpEvents();
    ASSERT_EQ(Listed().size(), 5);
    EXPECT_EQ(std::count_if(chart.m_infoSecurities.begin(), chart.m_infoSecurities.end(),
                            [](const CLSecurity& r) { return r.TRADINGSTATUS == QLatin1String("N"); }),
              1);
    EXPECT_EQ(std::count_if(chart.m_infoSecurities.begin(), chart.m_infoSecurities.end(),
                            [](const CLSecurity& r) { return r.FACEVALUE == 1000.0; }),
              1);

    // The cards follow the market: a listed security's last price moves and
    // the pane, which reads the live rows, shows it.
    const CLSecurity* brvk = Slot0().FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false);
    ASSERT_NE(brvk, nullptr);
    QImage before = m_pane->grab().toImage();
    const int32_t last = brvk->LAST;
    const int64_t trades = brvk->NUMTRADES;
    ASSERT_TRUE(PumpUntil([&] { return brvk->NUMTRADES != trades && brvk->LAST != last; }));
    ASSERT_TRUE(PumpUntil([&] { return m_pane->grab().toImage() != before; }));
    EXPECT_GE(chart.TotalLines, 5 * 7 + 4);
    // The user gives the pane room for the cards.
    auto* splitter = qobject_cast<QSplitter*>(m_pane->parentWidget());
    ASSERT_NE(splitter, nullptr);
    splitter->setSizes({330, 340});
    PumpEvents();
    m_frame->grab().save(ChartScreenshotPath(QStringLiteral("view_gateway_securities_pane")));

    // Page Down in the pane scrolls the cards.
    m_pane->setFocus();
    QTest::keyClick(m_pane, Qt::Key_PageDown);
    EXPECT_GT(chart.FirstLine, 0);
    m_pane->grab().save(ChartScreenshotPath(QStringLiteral("view_gateway_securities_pane_scrolled")));
    QTest::keyClick(m_pane, Qt::Key_Home);
    EXPECT_EQ(chart.FirstLine, 0);
}

TEST_F(ChartViewGateway, PaneFollowsTheTablesMarksFontAndCommands)
{
    CChart& chart = m_pane->Chart();
    Select({QStringLiteral("BRVK"), QStringLiteral("KRLN")});
    ASSERT_EQ(Listed(), (QStringList{QStringLiteral("BRVK"), QStringLiteral("KRLN")}));

    // The table window is larger than the main window's client area, its
    // chart pane below the edge: maximized from its system menu, as a
    // trader makes it fit, so that the pane can be right-clicked.
    const int titleHeight = m_frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, m_frame);
    QString why;
    bool maximized = false;
    EXPECT_TRUE(realinput::PressRight(m_frame, QPoint(m_frame->width() / 2, titleHeight / 2), [&](QMenu& menu) {
        maximized = realinput::ChooseInOpenMenu(&menu, {realinput::Item(QStringLiteral("Maximize"))},
                                                realinput::By::Mouse, &why);
    }, &why)) << why.toStdString();
    ASSERT_TRUE(maximized && m_frame->isMaximized()) << why.toStdString();
    PumpEvents();

    // Hot and selected, with both lists shown: listed twice.
    Trigger(m_pane, kCmdDisplayHot);
    EXPECT_EQ(chart.m_nDisplayHotItems, 1);
    Select({QStringLiteral("KRLN")});
    m_view->ToggleHotSelected();
    EXPECT_EQ(Listed(), (QStringList{QStringLiteral("KRLN"), QStringLiteral("KRLN")}));
    Select({QStringLiteral("BRVK"), QStringLiteral("KRLN")});
    EXPECT_EQ(Listed(), (QStringList{QStringLiteral("KRLN"), QStringLiteral("BRVK"), QStringLiteral("KRLN")}));
    Trigger(m_pane, kCmdDisplaySelected);
    EXPECT_EQ(Listed(), (QStringList{QStringLiteral("KRLN")}));
    Trigger(m_pane, kCmdDisplaySelected);
    Select({QStringLiteral("KRLN")});
    m_view->ToggleHotSelected();

    // The table's font reaches the chart.
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(17);
    const QByteArray logFont = LogFontFromFont(font);
    m_view->ApplyFontOptions(logFont, false);
    EXPECT_EQ(chart.m_lfChart, logFont);
    EXPECT_EQ(chart.m_bUseSystemFont, 0);

    // The filters of the table pass through the pane, with the table's state.
    for (int id : {34310, 34023}) {
        SCOPED_TRACE(id);
        bool enabled = false, before = false, after = false;
        ViewCommandState(*m_view, id, enabled, before);
        EXPECT_EQ(m_pane->Commands().State(id).enabled, enabled);
        EXPECT_EQ(m_pane->Commands().State(id).checked, before);
        ASSERT_TRUE(m_pane->Commands().Execute(id));
        ViewCommandState(*m_view, id, enabled, after);
        EXPECT_EQ(m_pane->Commands().State(id).checked, after);
        if (id == 34310) {
            EXPECT_NE(after, before) << "the hot filter toggles";
        }
    }
    EXPECT_TRUE(m_pane->Commands().State(kCmdSecurityDetails).enabled);

    // Place and remove the selection on the chart pane's page.
    Trigger(m_pane, kCmdChartPane);
    Trigger(m_pane, kCmdNewPane);
    ASSERT_NE(chart.GetCurrentPage(), nullptr);
    Select({QStringLiteral("BRVK"), QStringLiteral("KRLN"), QStringLiteral("NRDS")});
    RunViewCommand(*m_view, 34083);
    CChartPage& page = *chart.GetCurrentPage();
    ASSERT_EQ(page.m_graphs.size(), 3u);
    Select({QStringLiteral("KRLN")});
    RunViewCommand(*m_view, 34085);
    ASSERT_EQ(page.m_graphs.size(), 2u);
    EXPECT_EQ(page.m_graphs[0]->m_strKey.trimmed(), QStringLiteral("TQBRBRVK"));
    EXPECT_EQ(page.m_graphs[1]->m_strKey.trimmed(), QStringLiteral("TQBRNRDS"));
    // Placed graphs follow the market by themselves.
    ASSERT_TRUE(PumpUntil([&] { return !page.m_graphs[0]->m_bars.empty(); }));
    m_frame->grab().save(ChartScreenshotPath(QStringLiteral("view_gateway_securities_chart_pane")));
}

TEST_F(ChartViewGateway, TheSecuritiesMenuPutsTheSelectionOnTheChartPane)
{
    CChart& chart = m_pane->Chart();
    ASSERT_NE(chart.GetCurrentPage(), nullptr) << "the pane comes with a page to put securities on";
    CChartPage& page = *chart.GetCurrentPage();
    // The three items stand under "Open Chart", each with its command.
    auto items = [this] {
        auto menu = std::make_unique<QMenu>();
        BuildViewContextMenu(*m_view, *menu, -1);
        std::map<QString, QAction*> found;
        QStringList order;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) {
                found[a->text()] = a;
                order << a->text();
            }
        return std::make_tuple(std::move(menu), found, order);
    };
    Select({});
    {
        auto [menu, found, order] = items();
        const qsizetype open = order.indexOf(QStringLiteral("Open Chart"));
        ASSERT_GE(open, 0);
        EXPECT_EQ(order.mid(open, 4), (QStringList{QStringLiteral("Open Chart"), QStringLiteral("Add To Chart"),
                                                   QStringLiteral("Place On Chart"), QStringLiteral("Remove from Chart")}));
        for (const char* text : {"Add To Chart", "Place On Chart", "Remove from Chart"})
            EXPECT_FALSE(found[QString::fromLatin1(text)]->isEnabled()) << text << ": nothing selected";
    }
    struct Step {
        const char* item;
        QStringList selected;
        QStringList graphs;
    };
    const Step steps[] = {
        {"Add To Chart", {QStringLiteral("BRVK")}, {QStringLiteral("TQBRBRVK")}},
        {"Add To Chart", {QStringLiteral("KRLN"), QStringLiteral("NRDS")},
         {QStringLiteral("TQBRBRVK"), QStringLiteral("TQBRKRLN"), QStringLiteral("TQBRNRDS")}},
        {"Remove from Chart", {QStringLiteral("KRLN")}, {QStringLiteral("TQBRBRVK"), QStringLiteral("TQBRNRDS")}},
        {"Place On Chart", {QStringLiteral("OKNA")}, {QStringLiteral("TQBROKNA")}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.item);
        Select(step.selected);
        auto [menu, found, order] = items();
        QAction* item = found[QString::fromLatin1(step.item)];
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        RunViewCommand(*m_view, item->data().toInt());
        QStringList keys;
        for (const auto& graph : page.m_graphs)
            keys << graph->m_strKey.trimmed();
        EXPECT_EQ(keys, step.graphs);
    }
    // The commands turned the pane to its chart page, where the placed
    // security follows the market.
    ASSERT_EQ(chart.m_nPaneMode, 0);
    ASSERT_TRUE(PumpUntil([&] { return !page.m_graphs[0]->m_bars.empty(); }));
    m_frame->grab().save(ChartScreenshotPath(QStringLiteral("view_gateway_securities_menu_placed")));
}

TEST_F(ChartViewGateway, ChartWindowTakesNewTradesAndSavesOnClose)
{
    App().OpenChartWindow(true);
    CChartFrame* frame = nullptr;
    for (CChildFrameBase* f : ChildFrames())
        if (auto* chartFrame = dynamic_cast<CChartFrame*>(f))
            frame = chartFrame;
    ASSERT_NE(frame, nullptr);
    CChartView2* view = frame->View();
    CChart& chart = view->Chart();
    EXPECT_EQ(frame->WindowKind(), QString::fromLatin1(kKindRealTimeChart));
    EXPECT_EQ(frame->ChartName(), QStringLiteral("Chart1"));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Chart1"));
    EXPECT_EQ(chart.m_nPaneMode, 1);
    EXPECT_EQ(chart.objectName(), QStringLiteral("ctl311"));
    Trigger(view, kCmdChartPane);
    Trigger(view, kCmdNewPane);
    ASSERT_NE(chart.GetCurrentPage(), nullptr);
    CLSecurity* brvk = Slot0().FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false);
    ASSERT_NE(brvk, nullptr);
    view->AddSecurityToChart(0, *brvk);
    ASSERT_TRUE(Slot0().ActivateHandle(TableCode::ALL_TRADES, QString(), kNoTableLimit, 1));
    CGraph& graph = *chart.GetCurrentPage()->m_graphs[0];
    auto ticks = [&graph] {
        int64_t n = 0;
        for (const CBar& bar : graph.m_bars)
            n += bar.m_nCount;
        return n;
    };
    // No command from here on: the slot's blocks of trades ask for the pass.
    ASSERT_TRUE(PumpUntil([&] { return ticks() > 0; }));
    const int64_t first = ticks();
    ASSERT_TRUE(PumpUntil([&] { return ticks() > first; }));
    frame->resize(800, 480);
    frame->grab().save(ChartScreenshotPath(QStringLiteral("view_gateway_chart_window")));

    // Closing saves the chart's settings; with the no-save flag it does not.
    const QString section = CVormlinkApp::GetChartKey(frame->ChartName());
    chart.m_nDisplayHotItems = 1;
    frame->close();
    PumpEvents();
    EXPECT_EQ(AppProfile()->GetProfileInt(section, QStringLiteral("DisplayHotItems"), 0), 1);

    App().OpenChartWindow(true);
    CChartFrame* second = nullptr;
    for (CChildFrameBase* f : ChildFrames())
        if (auto* chartFrame = dynamic_cast<CChartFrame*>(f); chartFrame && chartFrame != frame)
            second = chartFrame;
    ASSERT_NE(second, nullptr);
    const QString secondSection = CVormlinkApp::GetChartKey(second->ChartName());
    AppProfile()->WriteProfileInt(secondSection, QStringLiteral("DisplayHotItems"), 0);
    second->View()->Chart().m_nDisplayHotItems = 1;
    second->SetNoSave(true);
    second->close();
    PumpEvents();
    EXPECT_EQ(AppProfile()->GetProfileInt(secondSection, QStringLiteral("DisplayHotItems"), 0), 0);
}

} // namespace

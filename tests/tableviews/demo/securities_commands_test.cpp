// The commands of the table windows' context menus as a trader meets them
// in the demo terminal, each proven where the trader looks:
// - "Add To Chart" and "Place On Chart" of the Securities window turn its
//   lower pane to the chart page, high enough to read unless the trader
//   set the split, and draw the graphs there; "Remove from Chart" takes
//   them away, and a page left without graphs gives the pane back to the
//   details; each is greyed with the reason where it cannot work;
// - "Convert Data" of All Trades, filtered on one security through the
//   filter bar, opens its dialog and writes the workbook of bars, greyed
//   with the reason until the filter names one security;
// - "Security Properties..." under a new session of the gateway while it
//   is open: the session closes and restores the window, loads the
//   securities afresh and closes the editor as by Cancel; nothing is
//   written into rows that are gone, and the command works on the new
//   session's rows.
// Pictures land under the screenshot folder's tableviews/.
#include "tests/support/DemoTerminal.h"

#include <QToolBar>

#include "charteditors/SecurityCollection.h"
#include "charts/Chart.h"
#include "charts/ChartLayout.h"
#include "charts/ChartPage.h"
#include "charts/ChartView2.h"
#include "charts/Graph.h"
#include "controls/ComboBoxAuto.h"
#include "controls/FlatHeaderCtrl.h"
#include "controls/ListCtrlEx.h"
#include "controls/FileDialogEx.h"
#include "session/RequestSocket.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"
#include "tablemodel/TableBase.h"
#include "tableviews/ChildFrame.h"
#include "controls/SplitterFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"
#include "tableviews/TableStatsDlg.h"
#include "tableviews/export/dialogs/ConvertDataDlg.h"
#include "tableviews/export/dialogs/DialogIds.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/RealInput.h"
#include "tests/support/XlsxReader.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSplitterHandle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <functional>

namespace {

constexpr int kConvertData = 34041, kPlaceOnChart = 34083, kAddToChart = 34084, kRemoveFromChart = 34085,
              kSecurityProperties = 34119;

QString Shot(QWidget* widget, const QString& name)
{
    const QString path = demo::CDemoTerminal::Shot(widget, QStringLiteral("tableviews/") + name);
    EXPECT_FALSE(path.isEmpty()) << name.toStdString();
    return path;
}

bool PumpUntil(const std::function<bool()>& condition)
{
    return demo::CDemoTerminal::PumpUntil(condition);
}

QAction* ItemOf(QMenu& menu, int command)
{
    for (QAction* a : menu.actions())
        if (!a->isSeparator() && !a->menu() && a->data().toInt() == command)
            return a;
    return nullptr;
}

// The tooltip the menu shows with the pointer resting on the item.
QString TooltipOf(QMenu& menu, QAction* item)
{
    QToolTip::hideText();
    const QPoint at = menu.actionGeometry(item).center();
    QHelpEvent help(QEvent::ToolTip, at, menu.mapToGlobal(at));
    QCoreApplication::sendEvent(&menu, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// Pixels of the colour (give or take a little) in a rectangle of the picture.
int CountColour(const QImage& image, const QRect& area, QColor colour)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40
                && std::abs(c.blue() - colour.blue()) < 40)
                ++n;
        }
    return n;
}

QColor FromColorRef(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

class TableCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_demo.Start(demo::DemoTerminalOptions(), &error)) << error.toStdString();
        m_demo.Frame().showMaximized();
    }

    // View > Table Statistics, chosen from the menu bar: the dialog, once up.
    CTableStatsDlg* OpenTableStatistics()
    {
        if (!m_demo.Choose({QStringLiteral("View"), QStringLiteral("Table Statistics")}))
            return nullptr;
        CTableStatsDlg* dlg = nullptr;
        PumpUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = dynamic_cast<CTableStatsDlg*>(w); d && d->isVisible())
                    dlg = d;
            return dlg != nullptr;
        });
        return dlg;
    }

    CChildFrame* TableWindow(const QString& table)
    {
        return m_demo.TableWindow(table);
    }

    // The list row of a security or a trade of that code; -1 when not listed.
    static int RowOf(CMteView& view, const QString& code)
    {
        for (int row = 0; row < view.Model()->rowCount(); ++row) {
            const CItem* item = view.Model()->RowAt(row);
            if (const auto* s = dynamic_cast<const CLSecurity*>(item); s && s->SECCODE.trimmed() == code)
                return row;
        }
        return -1;
    }

    // A right click on the list row (or below the rows for -1, where the
    // selection stays as it is); `act` runs on the menu while it is up and
    // answers it. With `choose`, the item of that command is then chosen by
    // a click, as a trader does, and runs inside the menu's handler.
    void RightClick(CMteView& view, int row, const std::function<void(QMenu&)>& act, int choose = 0)
    {
        QTableView* list = view.List();
        QPoint at;
        if (row >= 0) {
            list->scrollTo(list->model()->index(row, 0));
            at = list->visualRect(list->model()->index(row, 0)).center();
        } else {
            at = QPoint(10, list->viewport()->height() - 4);
        }
        // The trader presses and lets go of the right button; the menu keeps
        // open, and the item is chosen by a click at its row.
        QString why;
        const bool opened = realinput::PressRight(list->viewport(), at, [&act, choose, &why](QMenu& menu) {
            act(menu);
            QAction* item = choose ? ItemOf(menu, choose) : nullptr;
            if (!item) {
                menu.close();
                return;
            }
            EXPECT_TRUE(item->isEnabled()) << choose;
            EXPECT_TRUE(realinput::ChooseInOpenMenu(&menu, realinput::PathTo(&menu, item), realinput::By::Mouse, &why))
                << why.toStdString();
        }, &why);
        EXPECT_TRUE(opened) << why.toStdString();
    }

    // A left click below the rows, where no row is: the selection goes.
    static void ClickBelowRows(CMteView& view)
    {
        QTableView* list = view.List();
        const QPoint at(10, list->viewport()->height() - 4);
        ASSERT_FALSE(list->indexAt(at).isValid()) << "a row fills the window to its bottom";
        QString why;
        ASSERT_TRUE(realinput::Click(list->viewport(), at, Qt::LeftButton, Qt::NoModifier, &why)) << why.toStdString();
        ASSERT_TRUE(list->selectionModel()->selectedRows().isEmpty());
    }

    // A switch of the info pane's own menu, turned as a trader turns it: a
    // right click on the pane and a click on the item in the menu it opens.
    static ::testing::AssertionResult Turn(CChart& chart, int command)
    {
        const realinput::MenuResult r = realinput::RightClickAndChoose(&chart, QPoint(), {realinput::Item(command)});
        if (r.chosen)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "ctl" << command << " in the menu \"" << r.menu.toStdString()
                                             << "\": " << r.why.toStdString();
    }

    demo::CDemoTerminal m_demo;
};

// --- The chart pane below the Securities window ---------------------------------------------------------------

TEST_F(TableCommands, ThePaneCommandsShowTheChartPageWithTheirGraphs)
{
    CChildFrame* frame = TableWindow(QStringLiteral("SECURITIES"));
    ASSERT_NE(frame, nullptr);
    // Room below the rows for a click on no row.
    frame->showMaximized();
    CMteView& view = *frame->View();
    auto* pane = qobject_cast<CChartView2*>(frame->ChartPane());
    ASSERT_NE(pane, nullptr) << "the window has its chart pane below the table";
    CChart& chart = pane->Chart();
    ASSERT_TRUE(PumpUntil([&] { return RowOf(view, QStringLiteral("BRVK")) >= 0 && RowOf(view, QStringLiteral("NRDS")) >= 0; }));
    CChartPage* page = chart.GetCurrentPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(chart.m_nPaneMode, 1) << "the pane opens on its info list";

    // Nothing selected: greyed, and saying why.
    ClickBelowRows(view);
    QString reason;
    bool greyed = false;
    RightClick(view, -1, [&](QMenu& menu) {
        QAction* add = ItemOf(menu, kAddToChart);
        ASSERT_NE(add, nullptr);
        greyed = !add->isEnabled();
        reason = TooltipOf(menu, add);
        Shot(&menu, QStringLiteral("pane_menu_greyed"));
    });
    EXPECT_TRUE(greyed);
    EXPECT_EQ(reason, QStringLiteral("Select the securities in the table first"));

    // Back at the size it opened at, its details in a strip below the table.
    frame->showNormal();
    QCoreApplication::processEvents();
    const int detailsHeight = pane->height();
    const int splitHeight = frame->Splitter()->height();
    Shot(frame, QStringLiteral("pane_before"));

    // "Add To Chart" on Brenvik: the pane turns to its chart page, high
    // enough to read, and the graph is drawn there once the trades come in.
    const QImage infoList = chart.grab().toImage();
    RightClick(view, RowOf(view, QStringLiteral("BRVK")), [](QMenu& menu) { Shot(&menu, QStringLiteral("pane_menu")); },
               kAddToChart);
    EXPECT_EQ(chart.m_nPaneMode, 0) << "the chart page is shown";
    ASSERT_EQ(page->m_graphs.size(), 1u);
    CGraph& graph = *page->m_graphs[0];
    EXPECT_EQ(graph.m_strKey.trimmed(), QStringLiteral("TQBRBRVK"));
    EXPECT_GE(pane->height(), std::min(std::max(splitHeight / 2, 240), splitHeight * 2 / 3) - frame->Splitter()->handleWidth())
        << "a readable height, not a strip of " << detailsHeight;
    ASSERT_TRUE(PumpUntil([&] {
        QCoreApplication::sendPostedEvents();
        pane->RefreshLiveData();
        return graph.m_bars.size() >= 2;
    }));
    QImage picture = chart.grab().toImage();
    const QRect price = page->m_layout.pricePane.Pixels();
    ASSERT_FALSE(price.isEmpty());
    EXPECT_GE(price.height(), 100) << "the price pane reads";
    EXPECT_GE(page->m_layout.timeAxis.top, price.bottom()) << "the time labels under the pane";
    const QColor brenvik = FromColorRef(graph.m_crEffective[0]);
    EXPECT_GT(CountColour(picture, price, brenvik), 20) << "the graph is drawn";
    EXPECT_LT(CountColour(infoList, price, brenvik), 5) << "where the info list showed no graph";
    Shot(frame, QStringLiteral("pane_add_to_chart"));

    // "Place On Chart" on Nordsund: its graph alone.
    RightClick(view, RowOf(view, QStringLiteral("NRDS")), [](QMenu&) {}, kPlaceOnChart);
    ASSERT_EQ(page->m_graphs.size(), 1u);
    EXPECT_EQ(page->m_graphs[0]->m_strKey.trimmed(), QStringLiteral("TQBRNRDS"));
    Shot(frame, QStringLiteral("pane_place_on_chart"));

    // Brenvik is on the chart no more: "Remove from Chart" greyed, saying why.
    greyed = false;
    reason.clear();
    RightClick(view, RowOf(view, QStringLiteral("BRVK")), [&](QMenu& menu) {
        QAction* remove = ItemOf(menu, kRemoveFromChart);
        ASSERT_NE(remove, nullptr);
        greyed = !remove->isEnabled();
        reason = TooltipOf(menu, remove);
        Shot(&menu, QStringLiteral("pane_menu_remove_greyed"));
    });
    EXPECT_TRUE(greyed);
    EXPECT_EQ(reason, QStringLiteral("The chart below shows none of the selected securities"));

    // "Remove from Chart" on Nordsund leaves no graph: the pane shows the
    // securities' details again, at the height they had.
    RightClick(view, RowOf(view, QStringLiteral("NRDS")), [](QMenu&) {}, kRemoveFromChart);
    EXPECT_TRUE(page->m_graphs.empty());
    EXPECT_EQ(chart.m_nPaneMode, 1) << "the details are back";
    EXPECT_NEAR(pane->height(), detailsHeight, 2);
    Shot(frame, QStringLiteral("pane_remove_from_chart"));

    // A split the trader set stays as he set it.
    QSplitterHandle* handle = frame->Splitter()->handle(1);
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip - QPoint(0, 30));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(0, 30));
    const int chosen = pane->height();
    EXPECT_GT(chosen, detailsHeight) << "the drag moved the split";
    RightClick(view, RowOf(view, QStringLiteral("BRVK")), [](QMenu&) {}, kAddToChart);
    EXPECT_EQ(chart.m_nPaneMode, 0);
    EXPECT_EQ(pane->height(), chosen) << "the trader's split is kept";
    Shot(frame, QStringLiteral("pane_add_to_chart_split_kept"));
    EXPECT_TRUE(m_demo.Exit());
}

// The info list below the Securities window: "Display Selected Items" and
// "Display Hot Items" change what it shows even when nothing fills it, as
// the empty list says what would.
TEST_F(TableCommands, TheInfoListSaysWhatWouldFillItAsItsSwitchesStand)
{
    CChildFrame* frame = TableWindow(QStringLiteral("SECURITIES"));
    ASSERT_NE(frame, nullptr);
    frame->showMaximized();
    CMteView& view = *frame->View();
    auto* pane = qobject_cast<CChartView2*>(frame->ChartPane());
    ASSERT_NE(pane, nullptr);
    CChart& chart = pane->Chart();
    ASSERT_TRUE(PumpUntil([&] { return RowOf(view, QStringLiteral("BRVK")) >= 0; }));
    ASSERT_EQ(chart.m_nPaneMode, 1);
    ClickBelowRows(view);
    // The list follows the table as a switch is turned (here off and on).
    ASSERT_TRUE(Turn(chart, kCmdDisplayHot));
    ASSERT_TRUE(Turn(chart, kCmdDisplayHot));
    // Here the switches are live, and Info Pane, being shown, is greyed.
    EXPECT_TRUE(pane->Commands().State(kCmdDisplaySelected).enabled);
    EXPECT_TRUE(pane->Commands().State(kCmdDisplayHot).enabled);
    EXPECT_FALSE(pane->Commands().State(kCmdInfoPane).enabled);

    struct Step {
        int toggle;       // the switch the step turns, 0 for none
        const char* says; // what the empty list says then
    };
    const Step steps[] = {
        {0, "Select securities in the table above to see their details here."},
        {kCmdDisplayHot, "Select securities in the table above, or mark them hot, to see their details here."},
        {kCmdDisplaySelected, "No security of the table above is hot: hot securities are listed here."},
        {kCmdDisplayHot, "Display Selected Items and Display Hot Items are off: this pane lists no securities."},
        {kCmdDisplaySelected, "Select securities in the table above to see their details here."},
    };
    QImage before;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.says);
        if (step.toggle) {
            ASSERT_TRUE(Turn(chart, step.toggle));
        }
        EXPECT_TRUE(chart.m_infoSecurities.empty());
        EXPECT_EQ(chart.m_strEmptyInfo, QString::fromLatin1(step.says));
        const QImage picture = chart.grab().toImage();
        if (step.toggle) {
            EXPECT_NE(picture, before) << "the switch changed what the pane shows";
        }
        before = picture;
    }
    Shot(frame, QStringLiteral("info_list_empty"));

    // A selected security takes the hint's place with its card.
    const int row = RowOf(view, QStringLiteral("BRVK"));
    ClickListRow(view.List(), row);
    ASSERT_TRUE(Turn(chart, kCmdDisplaySelected));
    ASSERT_TRUE(Turn(chart, kCmdDisplaySelected));
    ASSERT_EQ(chart.m_infoSecurities.size(), 1u);
    EXPECT_EQ(chart.m_infoSecurities[0].SECCODE.trimmed(), QStringLiteral("BRVK"));
    EXPECT_NE(chart.grab().toImage(), before);
    Shot(frame, QStringLiteral("info_list_selected"));
    EXPECT_TRUE(m_demo.Exit());
}

// Risk information keeps a plain "Currency" button where other money tables
// have their currency list; no command stands behind it, so it is greyed and
// says why instead of doing nothing when clicked.
TEST_F(TableCommands, RiskInformationsCurrencyButtonIsGreyedAndSaysWhy)
{
    ASSERT_TRUE(m_demo.Choose({QStringLiteral("Tables"), QStringLiteral("Risk Info")}));
    CChildFrame* frame = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (frame = TableWindow(QStringLiteral("RISK_INFO"))) != nullptr; }));
    ASSERT_EQ(frame->CurrencySelector(), nullptr);
    QAction* currency = nullptr;
    for (QToolBar* bar : frame->findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (a->text() == QLatin1String("Currency"))
                currency = a;
    ASSERT_NE(currency, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return !currency->isEnabled(); }));
    EXPECT_EQ(currency->toolTip(), QStringLiteral("Currency: This window has no currency to choose"));
    ASSERT_TRUE(PumpUntil([&] { return frame->View()->Model()->rowCount() > 0; }));
    Shot(frame, QStringLiteral("risk_info_currency_greyed"));
    EXPECT_TRUE(m_demo.Exit());
}

// View > Table Statistics: a double click on a table's row brings up that
// table's window; a table that no window shows has Show Table Window greyed
// on its row's menu (Hide and Close too, as it has no window), where the
// item did nothing.
TEST_F(TableCommands, TableStatisticsShowsEachTablesWindowOrGreysTheItem)
{
    m_demo.Frame().showMaximized();
    CTableStatsDlg* dlg = OpenTableStatistics();
    ASSERT_NE(dlg, nullptr);
    auto* list = dlg->findChild<CListCtrlEx*>(QStringLiteral("ctl1441"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return list->model()->rowCount() > 20; }));
    demo::CDemoTerminal::PumpFor(500);
    QStringList wrong, windowless;
    const int rows = list->model()->rowCount();
    for (int row = 0; row < rows; ++row) {
        const QString table = list->model()->index(row, CTableStatsDlg::ColTable).data().toString();
        QString why;
        ASSERT_TRUE(realinput::ClickRow(list, row, CTableStatsDlg::ColTable, Qt::NoModifier, &why)) << why.toStdString();
        const QRect cell = list->visualRect(list->model()->index(row, CTableStatsDlg::ColTable));
        ASSERT_TRUE(realinput::DoubleClick(list->viewport(), cell.center(), &why)) << why.toStdString();
        QString caption;
        demo::CDemoTerminal::PumpUntil([&] {
            QMdiSubWindow* active = m_demo.Frame().MdiArea()->activeSubWindow();
            caption = active ? active->windowTitle() : QString();
            return caption.contains(table);
        }, 3000);
        if (caption.contains(table))
            continue;
        // No window came: the row's menu says so by its greyed items.
        QStringList enabled;
        ASSERT_TRUE(realinput::PressRight(list->viewport(), cell.center(), [&](QMenu& menu) {
            for (QAction* a : menu.actions())
                if (a->isEnabled() && a->text().endsWith(QLatin1String("Table Window")))
                    enabled << a->text();
            if (windowless.isEmpty())
                Shot(&menu, QStringLiteral("table_stats_windowless_row_menu"));
            QTest::keyClick(&menu, Qt::Key_Escape);
        }));
        windowless << table;
        if (!enabled.isEmpty())
            wrong << table + QStringLiteral(": ") + enabled.join(u',');
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral("; ")).toStdString();
    // The demo serves tables that no window shows (Issues among them).
    EXPECT_TRUE(windowless.contains(QStringLiteral("Issues"))) << windowless.join(u',').toStdString();
    EXPECT_TRUE(m_demo.Exit());
}

// A right click on a table window's filter bar opens no menu of bars named
// by the table's code ("ORDERS").
TEST_F(TableCommands, ARightClickOnTheFilterBarOffersNoMenuOfBars)
{
    ASSERT_TRUE(m_demo.Choose({QStringLiteral("Tables"), QStringLiteral("Orders")}));
    CChildFrame* frame = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (frame = TableWindow(QStringLiteral("ORDERS"))) != nullptr; }));
    frame->showMaximized();
    QToolBar* bar = frame->findChild<QToolBar*>(QStringLiteral("ctl32777"));
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return bar->isVisible(); }));
    // On the bar's grip, where no button or field has a menu of its own.
    // The bars' menu opens without a loop of its own: it is looked for
    // once the press is over.
    realinput::PressRight(bar, QPoint(3, bar->height() / 2), nullptr);
    demo::CDemoTerminal::PumpFor(100);
    if (QMenu* menu = realinput::OpenMenu()) {
        Shot(menu, QStringLiteral("filter_bar_right_click"));
        const QStringList offered = realinput::Texts(*menu);
        QTest::keyClick(menu, Qt::Key_Escape);
        EXPECT_FALSE(offered.contains(QStringLiteral("ORDERS"))) << offered.join(u'|').toStdString();
    }
    Shot(frame, QStringLiteral("filter_bar_right_clicked"));
    EXPECT_TRUE(m_demo.Exit());
}

// View > Table Statistics: the tables of the demo slot counted as they
// come, every column and heading whole on the trader's screen, and a table
// whose bytes grew marked in yellow.
TEST_F(TableCommands, TableStatisticsFromTheViewMenuShowEveryColumnWholeAndMarkGrowth)
{
    CTableStatsDlg* dlg = OpenTableStatistics();
    ASSERT_NE(dlg, nullptr);
    auto* list = dlg->findChild<CListCtrlEx*>(QStringLiteral("ctl1441"));
    ASSERT_NE(list, nullptr);
    // Most bytes first, as a trader looks for the busy tables.
    dlg->OnColumnClick(CTableStatsDlg::ColBytes);
    dlg->OnColumnClick(CTableStatsDlg::ColBytes);
    ASSERT_TRUE(PumpUntil([&] { return dlg->RowCount() > 0 && dlg->Highlighted(0, CTableStatsDlg::ColBytes); }))
        << "the demo market moves its securities every few seconds";
    const CFlatHeaderCtrl* header = list->GetFlatHeader();
    ASSERT_NE(header, nullptr);
    for (int c = 0; c < header->count(); ++c)
        EXPECT_GE(header->sectionSize(c), header->GetItemWidth(header->GetItem(c), true) + header->Spacing())
            << "column " << c << " cuts its heading";
    const auto* view = static_cast<const QAbstractItemView*>(list);
    EXPECT_GE(header->sectionSize(CTableStatsDlg::ColTable), view->sizeHintForColumn(CTableStatsDlg::ColTable))
        << "a table's name is cut";
    EXPECT_LE(header->length(), list->viewport()->width()) << "a column lies beyond the window";

    // The busiest table's row is tinted where its bytes grew.
    const QImage image = list->viewport()->grab().toImage();
    const QRect cell = list->visualRect(list->model()->index(0, CTableStatsDlg::ColBytes));
    int yellow = 0;
    for (int y = cell.top() + 1; y < cell.bottom(); ++y)
        for (int x = cell.left() + 1; x < cell.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            yellow += c.red() > 200 && c.green() > 200 && c.blue() < c.red() - 40 ? 1 : 0;
        }
    EXPECT_GT(yellow, cell.width() * cell.height() / 3) << "the grown bytes are marked";
    Shot(dlg, QStringLiteral("table_stats_from_view_menu"));
    EXPECT_TRUE(m_demo.Exit());
}

// --- Convert Data of All Trades ------------------------------------------------------------------------------------

TEST_F(TableCommands, ConvertDataOfTheFilteredSecurityWritesItsBars)
{
    ASSERT_TRUE(m_demo.Choose({QStringLiteral("Tables"), QStringLiteral("All Trades")}));
    CChildFrame* frame = TableWindow(QStringLiteral("ALL_TRADES"));
    ASSERT_NE(frame, nullptr);
    CMteView& view = *frame->View();
    ASSERT_TRUE(PumpUntil([&] { return view.Model()->rowCount() > 10; }));

    // Unfiltered: greyed, and saying why.
    QString reason;
    bool greyed = false;
    RightClick(view, 0, [&](QMenu& menu) {
        QAction* convert = ItemOf(menu, kConvertData);
        ASSERT_NE(convert, nullptr);
        greyed = !convert->isEnabled();
        reason = TooltipOf(menu, convert);
        Shot(&menu, QStringLiteral("convert_data_greyed"));
    });
    EXPECT_TRUE(greyed);
    EXPECT_EQ(reason, QStringLiteral("Filter the window on one board and one security to convert its trades"));

    // The filter bar: the board, then the security as its list names it.
    auto choose = [](QComboBox* combo, const QString& text) {
        const int index = combo ? combo->findText(text) : -1;
        ASSERT_GE(index, 0) << text.toStdString();
        PickChoice(combo, text);
    };
    choose(frame->BoardFilter(), QStringLiteral("TQBR"));
    choose(frame->SecurityFilter(), QStringLiteral("Brenvik"));
    ASSERT_TRUE(PumpUntil([&] { return view.Model()->rowCount() > 0; }));
    int trades = 0;
    for (int row = 0; row < view.Model()->rowCount(); ++row) {
        const auto* t = dynamic_cast<const CLBaseTrade*>(view.Model()->RowAt(row));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->SECCODE.trimmed(), QStringLiteral("BRVK"));
        ++trades;
    }
    Shot(frame, QStringLiteral("convert_data_filtered"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("brenvik.xlsx"));
    QString ticker;
    bool dialogShown = false, fileDialogShown = false;
    WhenModalDialog<CConvertDataDlg>([&](CConvertDataDlg& d) {
        dialogShown = true;
        // The ticker typed where the security has none yet, the minutes typed over what the box holds.
        auto* edit = DialogCtl<QLineEdit>(d, ExportDialogIds::kTicker);
        if (edit->text().trimmed().isEmpty()) {
            ClickControl(edit);
            realinput::Type(edit, QStringLiteral("BRVK"));
        }
        ticker = edit->text().trimmed();
        auto* minutes = DialogCtl<QLineEdit>(d, ExportDialogIds::kMinutesPerBar);
        ClickControl(minutes);
        realinput::Key(minutes, Qt::Key_A, Qt::ControlModifier);
        realinput::Type(minutes, QStringLiteral("5"));
        EXPECT_EQ(minutes->text(), QStringLiteral("5"));
        Shot(&d, QStringLiteral("convert_data_dialog"));
        WhenModalDialog<CFileDialogEx>([&](CFileDialogEx& f) {
            fileDialogShown = true;
            // The path typed into the name field over the name it proposes, then Save.
            auto* name = f.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* buttons = f.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            QPushButton* save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
            if (!name || !save) {
                ADD_FAILURE() << "the save dialog has no name field or no Save button";
                f.reject();
                return;
            }
            ClickControl(name);
            realinput::Key(name, Qt::Key_A, Qt::ControlModifier);
            realinput::Type(name, file);
            Shot(&f, QStringLiteral("convert_data_file"));
            EXPECT_TRUE(save->isEnabled());
            ClickControl(save);
            if (f.isVisible()) {
                ADD_FAILURE() << "Save left the dialog open";
                f.reject();
            }
        });
        ClickControl(DialogCtl<QPushButton>(d, ExportDialogIds::kOk));
    });
    RightClick(view, 0, [](QMenu& menu) { Shot(&menu, QStringLiteral("convert_data_menu")); }, kConvertData);
    EXPECT_TRUE(dialogShown) << "the dialog opens from All Trades";
    EXPECT_TRUE(fileDialogShown);

    // The workbook: the title, the column names, and bars of the ticker.
    xlsx::Workbook book;
    QString error;
    ASSERT_TRUE(book.Load(file, &error)) << error.toStdString();
    EXPECT_EQ(book.Text(QStringLiteral("A1")), QStringLiteral("MetaExport data file for \"%1\"").arg(ticker));
    EXPECT_EQ(book.Text(QStringLiteral("A2")), QStringLiteral("TICKER"));
    EXPECT_EQ(book.Text(QStringLiteral("I2")), QStringLiteral("VOLUME"));
    EXPECT_EQ(book.Text(QStringLiteral("A3")), ticker);
    EXPECT_EQ(book.Text(QStringLiteral("B3")), QStringLiteral("I"));
    EXPECT_GT(book.Number(QStringLiteral("E3")), 100.0) << "Brenvik's price";
    EXPECT_LT(book.Number(QStringLiteral("E3")), 1000.0);
    EXPECT_GT(trades, 0);
    EXPECT_TRUE(m_demo.Exit());
}

// --- Security Properties under a new session -------------------------------------------------------------------

TEST_F(TableCommands, SecurityPropertiesUnderANewSession)
{
    CChildFrame* frame = TableWindow(QStringLiteral("SECURITIES"));
    ASSERT_NE(frame, nullptr);
    CMteView* view = frame->View();
    CRequestSocket& slot = m_demo.Slot();
    ASSERT_TRUE(PumpUntil([&] { return RowOf(*view, QStringLiteral("BRVK")) >= 0; }));
    const CLSecurity* before = slot.FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false);
    ASSERT_NE(before, nullptr);
    const uint8_t hot = before->m_bHot;
    const int sessionsBefore = m_demo.Gateway().ConnectionCount();
    QPointer<CChildFrame> oldWindow = frame;

    // A new session of the gateway while the editor is up, with an edit
    // made: the window it was opened from is closed and restored, the rows
    // loaded anew, and the editor closed as by Cancel, so nothing is written.
    bool reloaded = false;
    QPointer<CSecurityCollection> open;
    WhenModalDialog<CSecurityCollection>([&](CSecurityCollection& editor) {
        open = &editor;
        ASSERT_EQ(editor.Securities().size(), 1u);
        CGSecurity* item = editor.Securities().front();
        EXPECT_EQ(item->m_strCode.trimmed(), QStringLiteral("BRVK"));
        item->m_bMarked = hot ? 0 : 1;
        Shot(&editor, QStringLiteral("security_properties"));
        m_demo.Gateway().ChangeSessionId();
        reloaded = PumpUntil([&] {
            const CLSecurity* now = slot.FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false);
            // The old window is hidden at once; it goes once the editor's loop has returned.
            return m_demo.Gateway().ConnectionCount() > sessionsBefore && (!oldWindow || !oldWindow->isVisible()) && now
                   && slot.m_bLoggedIn.load()
                   && TableWindow(QStringLiteral("SECURITIES")) != nullptr;
        });
        if (open && open->isVisible())
            ClickControl(DialogCtl<QPushButton>(editor, 1));
    });
    RightClick(*view, RowOf(*view, QStringLiteral("BRVK")), [](QMenu&) {}, kSecurityProperties);
    PumpUntil([&] { return reloaded; });
    ASSERT_TRUE(reloaded) << "a new session while the editor was up";
    EXPECT_FALSE(open && open->isVisible()) << "the new session closed the editor";
    EXPECT_TRUE(PumpUntil([&] { return !oldWindow; })) << "the old window went after the editor";
    const CLSecurity* after = slot.FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->m_bHot, hot) << "closed as by Cancel: nothing written";

    // In the restored window the command edits the new session's row.
    CChildFrame* restored = TableWindow(QStringLiteral("SECURITIES"));
    ASSERT_NE(restored, nullptr);
    CMteView* again = restored->View();
    ASSERT_TRUE(PumpUntil([&] { return RowOf(*again, QStringLiteral("BRVK")) >= 0; }));
    bool edited = false;
    WhenModalDialog<CSecurityCollection>([&](CSecurityCollection& editor) {
        ASSERT_EQ(editor.Securities().size(), 1u);
        editor.Securities().front()->m_bMarked = hot ? 0 : 1;
        ClickControl(DialogCtl<QPushButton>(editor, 1));
        edited = true;
    });
    RightClick(*again, RowOf(*again, QStringLiteral("BRVK")), [](QMenu&) {}, kSecurityProperties);
    EXPECT_TRUE(PumpUntil([&] { return edited; })) << "the editor came up";
    after = slot.FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->m_bHot, hot ? 0 : 1) << "OK wrote into the row of the new session";
    Shot(restored, QStringLiteral("security_properties_after_new_session"));
    EXPECT_TRUE(m_demo.Exit());
}

} // namespace

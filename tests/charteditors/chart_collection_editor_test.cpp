// The chart window editor over the chart windows of a started terminal: its
// rows over the selected charts, values written into the live charts at
// once, the one delayed rebuild after selection changes, and Remove. The
// picture lands under the screenshot folder's charteditors/.
#include "tests/tableviews/support/TableFixture.h"
#include "tests/core/support/QStringPrinter.h"

#include "charteditors/ChartCollectionEditor.h"
#include "charts/Chart.h"
#include "charts/ChartFrame.h"
#include "charts/ChartView2.h"
#include "controls/ListCtrlEx.h"
#include "controls/LogFont.h"
#include "charteditors/OpenChartDlg.h"
#include "controls/ControlSettings.h"
#include "controls/PropertyGrid.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/WorkerMessages.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMdiArea>
#include <QTest>
#include <QPushButton>
#include <QTimer>

namespace {

// Exercises the chart window editor over four live chart windows of a started terminal. SetUp
// opens the windows before it fills the editor, since the editor lists what is open at that
// moment. The usual path of a test is to change chart fields, call Select to rebuild the grid at
// once, read rows through Item, and compare them with the chart that RowChart finds behind a list
// row. Some tests use the fixture's own m_editor, others the application's editor, opened modally
// from a chart's context menu. Those register their checks before the menu click, because the
// click returns only after the dialog closes.
class ChartEditor : public CTableFixture {
protected:
    void SetUp() override
    {
        CTableFixture::SetUp();
        ASSERT_TRUE(StartReady());
        for (int i = 0; i < 4; ++i)
            App().OpenChartWindow(true);
        // Frames of other kinds are skipped by the cast. The chart pointers are borrowed from the
        // views and go stale once their windows close.
        for (CChildFrameBase* f : ChildFrames())
            if (auto* frame = dynamic_cast<CChartFrame*>(f))
                m_charts.push_back(&frame->View()->Chart());
        ASSERT_EQ(m_charts.size(), 4u);
        m_editor = std::make_unique<CChartCollectionEditor>();
        // The windows must be open by now. OnInitDialog is called by hand because the editor is
        // merely shown here, not run modally.
        m_editor->RefillFromOpenWindows();
        m_editor->OnInitDialog();
        m_editor->show();
    }
    void TearDown() override
    {
        // The editor goes first, while the charts its list rows point to still exist.
        m_editor.reset();
        CTableFixture::TearDown();
    }
    // Replaces the whole selection, and an empty list leaves nothing selected. Calling OnTimer
    // directly does the rebuild that would otherwise wait for the selection timer. Items should be
    // looked up again after each call, since the grid is rebuilt.
    void Select(const std::vector<int>& rows)
    {
        QItemSelectionModel* selection = m_editor->Controls().list->selectionModel();
        selection->clearSelection();
        for (int row : rows)
            selection->select(m_editor->Controls().list->model()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        m_editor->OnTimer();
    }
    // Looks a grid row up by its caption. RowItemId gives -1 for a caption the grid does not have
    // at the moment, as with "Pages" while nothing is selected.
    const CPropertyGridItem* Item(const QString& caption) const
    {
        return m_editor->Controls().grid->FindItem(m_editor->RowItemId(caption));
    }
    // The list keeps the chart as an untyped pointer, so the cast is right only as long as the
    // editor stores a CChart there. Row numbers shift after a removal, so a chart needed later has
    // to be fetched beforehand.
    CChart* RowChart(int row) const
    {
        return static_cast<CChart*>(m_editor->Controls().list->GetItemData(row).value<void*>());
    }

    // In the order of the child frames, which need not be the order of the list rows. Use RowChart
    // to go from a row to its chart.
    std::vector<CChart*> m_charts;
    std::unique_ptr<CChartCollectionEditor> m_editor;
};

// A right click in the middle of the chart and the command's item clicked
// in the menu that opens.
void ChooseOnChart(CChartView2& view, int command)
{
    const realinput::MenuResult r = realinput::RightClickAndChoose(&view.Chart(), view.Chart().rect().center(), {command});
    EXPECT_TRUE(r.chosen) << command << " in " << r.menu.toStdString() << ": " << r.why.toStdString();
}

TEST_F(ChartEditor, WithoutASelectionEveryRowIsUndefinedAndReadOnly)
{
    EXPECT_EQ(m_editor->windowTitle(), QStringLiteral("Info Pane Properties"));
    ASSERT_EQ(m_editor->Controls().list->GetItemCount(), 4);
    Select({});
    for (const char* caption : {"Name", "Caption", "Active", "Visible", "Space ID", "Current Page", "Tile Mode", "Font",
                                "Use System Font", "Show System Menu", "Show Page Selector", "Refresh Period"}) {
        const CPropertyGridItem* item = Item(QString::fromLatin1(caption));
        ASSERT_NE(item, nullptr) << caption;
        EXPECT_TRUE(item->m_bUndefined) << caption;
    }
    EXPECT_EQ(m_editor->RowItemId(QStringLiteral("Pages")), -1);
    EXPECT_FALSE(m_editor->Controls().grid->IsEditable());
    EXPECT_TRUE(m_editor->Controls().trackSelection->isHidden());
    EXPECT_TRUE(m_editor->Controls().addAndClose->isHidden());

    // One chart: its values, "Name" read-only, and the pages row.
    RowChart(0)->m_nTileMode = 3;
    RowChart(1)->m_nTileMode = 0;
    Select({1});
    const CPropertyGridItem* full = Item(QStringLiteral("Tile Mode"));
    EXPECT_EQ(full->m_options.value(full->m_nValue), QStringLiteral("Full"));
    Select({0});
    EXPECT_EQ(Item(QStringLiteral("Name"))->m_strValue, RowChart(0)->m_strName);
    EXPECT_FALSE(Item(QStringLiteral("Name"))->m_bEditable);
    const CPropertyGridItem* tile = Item(QStringLiteral("Tile Mode"));
    EXPECT_EQ(tile->m_options.value(tile->m_nValue), QStringLiteral("Matrix"));
    // "Space ID": none, then every workspace the terminal offers.
    const QStringList& spaces = Item(QStringLiteral("Space ID"))->m_options;
    // With no workspace the list would be just "*", and the check of its last entry would make no
    // sense. With three, for example, it has four entries, from "*" to "3".
    ASSERT_GT(App().SpaceCount(), 0);
    EXPECT_EQ(spaces.size(), App().SpaceCount() + 1);
    EXPECT_EQ(spaces.front(), QStringLiteral("*"));
    EXPECT_EQ(spaces.back(), QString::number(App().SpaceCount()));
    EXPECT_GE(m_editor->RowItemId(QStringLiteral("Pages")), 0);
    m_editor->resize(620, 480);
    const QString dir = QStringLiteral(VL_SCREENSHOT_DIR "/charteditors");
    QDir().mkpath(dir);
    m_editor->grab().save(dir + QStringLiteral("/chart_collection_editor.png"));
}

TEST_F(ChartEditor, AValueEnteredGoesIntoEverySelectedChartAtOnce)
{
    // The two sizes make the fonts differ, so the Font row over both charts is undefined, while
    // the equal captions give a defined value.
    QFont small(QStringLiteral("Sans"), 8);
    QFont large(QStringLiteral("Sans"), 14);
    RowChart(0)->m_lfChart = LogFontFromFont(small);
    RowChart(1)->m_lfChart = LogFontFromFont(large);
    RowChart(0)->m_bUseSystemFont = RowChart(1)->m_bUseSystemFont = 0;
    RowChart(0)->m_strCaption = RowChart(1)->m_strCaption = QStringLiteral("Same");
    Select({0, 1});
    EXPECT_TRUE(Item(QStringLiteral("Font"))->m_bUndefined);
    EXPECT_FALSE(Item(QStringLiteral("Caption"))->m_bUndefined);
    EXPECT_EQ(Item(QStringLiteral("Caption"))->m_strValue, QStringLiteral("Same"));

    CPropertyGrid* grid = m_editor->Controls().grid;
    const QFont chosen(QStringLiteral("Serif"), 11);
    const int font = m_editor->RowItemId(QStringLiteral("Font"));
    grid->SetItemFont(font, chosen);
    // The signal stands in for a finished edit by the user. On it, the editor writes the value
    // into each selected chart.
    emit grid->PropertyChanged(font, 0);
    const int caption = m_editor->RowItemId(QStringLiteral("Caption"));
    grid->SetItemText(caption, QStringLiteral("Retitled"));
    emit grid->PropertyChanged(caption, 0);
    for (int row : {0, 1}) {
        EXPECT_EQ(RowChart(row)->m_lfChart, LogFontFromFont(chosen));
        // m_lfChart is the stored description and m_fontChart the font made from it, so both have
        // to follow the edit.
        EXPECT_EQ(RowChart(row)->m_fontChart.family(), QStringLiteral("Serif")) << "fonts remade";
        EXPECT_EQ(RowChart(row)->m_strCaption, QStringLiteral("Retitled"));
        EXPECT_EQ(RowChart(row)->HostFrame()->windowTitle(), QStringLiteral("Retitled")) << "without Apply";
    }
    EXPECT_TRUE(m_editor->Controls().apply->isEnabled());
    // The charts already hold the new values at this point. What is checked after Apply is the
    // caption in the list and that the button turns itself off again.
    ClickControl(m_editor->Controls().apply);
    EXPECT_EQ(m_editor->Controls().list->GetItemText(0, 0), QStringLiteral("Retitled"));
    EXPECT_FALSE(m_editor->Controls().apply->isEnabled());
}

TEST_F(ChartEditor, QuickSelectionsRebuildTheGridOnceAfterTheLast)
{
    // Starts from a grid without values, so "Name" stays undefined until a rebuild takes place.
    Select({});
    QItemSelectionModel* selection = m_editor->Controls().list->selectionModel();
    for (int row : {0, 1, 2}) {
        // A timer fires only from the event loop, which the test enters no earlier than PumpUntil.
        // The 50 ms therefore cannot run out between two selections, however slow the machine is.
        selection->select(m_editor->Controls().list->model()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        EXPECT_TRUE(m_editor->SelectionTimer()->isActive());
        EXPECT_TRUE(Item(QStringLiteral("Name"))->m_bUndefined) << "not rebuilt yet";
    }
    EXPECT_EQ(m_editor->SelectionTimer()->interval(), 50);
    // An inactive timer means that it has fired. "Name" is undefined before and after the rebuild,
    // so it is "Active", equal in all three charts, that proves the rebuild happened.
    ASSERT_TRUE(PumpUntil([&] { return !m_editor->SelectionTimer()->isActive(); }));
    EXPECT_TRUE(Item(QStringLiteral("Name"))->m_bUndefined) << "three names differ";
    EXPECT_FALSE(Item(QStringLiteral("Active"))->m_bUndefined) << "rebuilt over the three";
}

TEST_F(ChartEditor, RemoveClosesTheWindowsAndSelectsTheRowBeforeTheLastRemoved)
{
    // Taken before the removal. With rows 1 and 3 gone, rows 0 and 2 remain, and this chart moves
    // from row 2 to row 1.
    CChart* third = RowChart(2);
    Select({1, 3});
    m_editor->Controls().remove->setEnabled(true);
    m_editor->OnRemove();
    ASSERT_EQ(m_editor->Controls().list->GetItemCount(), 2);
    EXPECT_EQ(RowChart(1), third);
    const QModelIndexList selected = m_editor->Controls().list->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    // The last removed row was 3 and the one before it was 2, which is now row 1.
    EXPECT_EQ(selected.front().row(), 1);
    // The rows leave the list at once, but the windows close later from the event loop, so their
    // number has to be waited for.
    ASSERT_TRUE(PumpUntil([&] { return CChartCollectionItem::OpenCharts() == 2; })) << "the windows close";

    CChart* nowSecond = RowChart(1);
    // Removing row 0 leaves no row before it. The remaining chart moves up to row 0 and is
    // selected instead.
    Select({0});
    m_editor->OnRemove();
    ASSERT_EQ(m_editor->Controls().list->GetItemCount(), 1);
    EXPECT_EQ(RowChart(0), nowSecond);
    EXPECT_EQ(m_editor->Controls().list->selectionModel()->selectedRows().size(), 1);
}

TEST_F(ChartEditor, ChartPropertiesOpenTheApplicationsEditorOverTheChart)
{
    // This is the application's own editor, not the fixture's m_editor, and the checks below
    // expect the same object to be shown.
    auto* owned = dynamic_cast<CChartCollectionEditor*>(App().ChartWindowEditor());
    ASSERT_NE(owned, nullptr) << "the application keeps one editor of the chart windows";
    CChartView2* view = nullptr;
    for (CChildFrameBase* f : ChildFrames())
        if (auto* frame = dynamic_cast<CChartFrame*>(f); frame && &frame->View()->Chart() == m_charts[2])
            view = frame->View();
    ASSERT_NE(view, nullptr);
    // Turns the selected rows into their charts, so the selection can be compared by chart and
    // does not depend on list order.
    auto selectedCharts = [](CChartCollectionEditor& d) {
        std::vector<CChart*> charts;
        for (const QModelIndex& index : d.Controls().list->selectionModel()->selectedRows())
            charts.push_back(static_cast<CChart*>(d.Controls().list->GetItemData(index.row()).value<void*>()));
        return charts;
    };

    // From the chart pane: the chart font, and the windows can be added and removed.
    ChooseOnChart(*view, kCmdChartPane);
    bool shown = false;
    WhenModalDialog<CChartCollectionEditor>([&](CChartCollectionEditor& d) {
        shown = true;
        EXPECT_EQ(&d, owned);
        EXPECT_EQ(d.Controls().list->GetItemCount(), 4);
        EXPECT_EQ(selectedCharts(d), std::vector<CChart*>{m_charts[2]}) << "the chart it was opened over";
        EXPECT_EQ(d.m_nFontMode, 0);
        EXPECT_TRUE(d.Controls().addNew->isEnabled());
        EXPECT_TRUE(d.Controls().remove->isEnabled());
        EXPECT_GE(d.RowItemId(QStringLiteral("Pages")), 0);
        const QString dir = QStringLiteral(VL_SCREENSHOT_DIR "/charteditors");
        QDir().mkpath(dir);
        d.grab().save(dir + QStringLiteral("/chart_window_editor_from_chart.png"));
        // Closing the dialog is what lets the modal call, and with it the menu click below,
        // return.
        ClickControl(d.Controls().cancel);
    });
    EXPECT_TRUE(view->Commands().State(kCmdChartProperties).enabled);
    ChooseOnChart(*view, kCmdChartProperties);
    // Without this check the test would pass even if the dialog never opened, as the checks inside
    // the callback would simply not run.
    EXPECT_TRUE(shown);

    // From the info pane: the information font; adding and removing are off.
    ChooseOnChart(*view, kCmdInfoPane);
    // Still true from the first dialog, so it has to be reset for the second check to mean
    // anything.
    shown = false;
    WhenModalDialog<CChartCollectionEditor>([&](CChartCollectionEditor& d) {
        shown = true;
        EXPECT_EQ(d.m_nFontMode, 1);
        EXPECT_FALSE(d.Controls().addNew->isEnabled());
        EXPECT_FALSE(d.Controls().remove->isEnabled());
        ClickControl(d.Controls().cancel);
    });
    ChooseOnChart(*view, kCmdChartProperties);
    EXPECT_TRUE(shown);
}

TEST_F(ChartEditor, TheApplicationsEditorSwallowsKeysWhileLockedAndAddsSavedCharts)
{
    // The chart on top, where the trader right-clicks.
    CChartView2* view = nullptr;
    // The cast gives null both when no window is active and when the active one is not a chart,
    // and the assertion below covers both.
    if (auto* frame = dynamic_cast<CChartFrame*>(Frame().MdiArea()->activeSubWindow()))
        view = frame->View();
    ASSERT_NE(view, nullptr);
    ChooseOnChart(*view, kCmdChartPane);
    bool shown = false;
    WhenModalDialog<CChartCollectionEditor>([&](CChartCollectionEditor& d) {
        shown = true;
        CListCtrlEx* list = d.Controls().list;
        list->setFocus();
        SetTerminalLocked(true);
        SetLockScreenOption(true);
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        // The one selected row is the chart the editor was opened over. Had Ctrl+A come through,
        // there would be four.
        EXPECT_EQ(list->selectionModel()->selectedRows().size(), 1) << "locked: the key is swallowed";
        // Only the lock is lifted and the option stays on, so the next key press shows that the
        // option alone does not swallow keys.
        SetTerminalLocked(false);
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(list->selectionModel()->selectedRows().size(), 4);
        // Both settings lie outside this dialog and are put back before the test goes on.
        SetLockScreenOption(false);

        // "Add..." runs the saved-charts dialog; a chart created there joins
        // the list, selected.
        WhenModalDialog<COpenChartDlg>([](COpenChartDlg& open) {
            QTest::keyClicks(DialogCtl<QLineEdit>(open, COpenChartDlg::IDC_CAPTION), QStringLiteral("Omega"));
            ClickControl(DialogCtl<QPushButton>(open, COpenChartDlg::IDC_CREATE));
        });
        ClickControl(d.Controls().addNew);
        // The four charts from SetUp and the one just created. The selection shrinks from all four
        // rows to the new one.
        EXPECT_EQ(list->GetItemCount(), 5);
        const QModelIndexList selected = list->selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(list->GetItemText(selected.front().row(), 0), QStringLiteral("Omega"));
        ClickControl(d.Controls().cancel);
    });
    // Chart Properties... clicked in the menu of a right click on the chart.
    ChooseOnChart(*view, kCmdChartProperties);
    EXPECT_TRUE(shown);
    // The editor was closed with Cancel, yet the created window is still there: Cancel does not
    // undo it.
    EXPECT_NE(Frame().FindChartFrame(QStringLiteral("Omega")), nullptr);
}

TEST_F(ChartEditor, MessagesPostedByAWorkerPassTheShownEditorsFilter)
{
    // Shown, the editor watches every event of the application for the
    // keys it takes, also the messages a worker posts meanwhile: it must not
    // read one before it is taken over from the worker that made it.
    constexpr int kMessages = 200;
    const std::vector<int64_t> values = testwait::ValuesAWorkerPosted(kMessages);
    ASSERT_EQ(values.size(), size_t(kMessages));
    // The worker's values must arrive complete and in the order they were posted, so index i holds
    // i, from 0 to 199.
    for (int i = 0; i < kMessages; ++i)
        EXPECT_EQ(values[size_t(i)], i);
    // Confirms that the editor was still shown, and so still watching events, after the last
    // message.
    EXPECT_TRUE(m_editor->isVisible());
}

TEST_F(ChartEditor, TheChartCountReadsAsTheTerminalWritesIt)
{
    // Counts the live windows opened in SetUp. Text takes its number as an argument, so the
    // wordings can be checked without opening or closing charts.
    EXPECT_EQ(CChartCollectionItem::OpenCharts(), 4);
    EXPECT_EQ(CChartCollectionItem::Text(0), QStringLiteral("No Charts"));
    EXPECT_EQ(CChartCollectionItem::Text(1), QStringLiteral("1 Chart)"));
    EXPECT_EQ(CChartCollectionItem::Text(2), QStringLiteral("2 Charts"));
}

} // namespace

// The page editor on a live chart window of a started terminal: its 96
// rows over the selected page copies, the values entered into every
// selected copy, and the merge of the copies into the chart's pages on
// Apply. Pictures land under the screenshot folder's charteditors/.
#include "tests/tableviews/support/TableFixture.h"
#include "tests/core/support/QStringPrinter.h"
#include "tests/support/ModalDialog.h"

#include "charteditors/PageCollection.h"
#include "charteditors/PageRows.h"
#include "charts/Chart.h"
#include "charts/ChartFrame.h"
#include "charts/ChartPage.h"
#include "charts/ChartView2.h"
#include "charts/Graph.h"
#include "controls/ListCtrlEx.h"
#include "core/iface/MicexCodes.h"
#include "session/OpenTables.h"
#include "session/RequestSocket.h"
#include "tables/rows/Security.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTimer>

#include <climits>

namespace {

// The folder is created on demand, so the first picture saved does not depend on an earlier run.
// For example "page_editor" gives <VL_SCREENSHOT_DIR>/charteditors/page_editor.png.
// VL_SCREENSHOT_DIR has to be a string literal, since it is joined with the next one at compile
// time.
QString Shot(const QString& name)
{
    const QString dir = QStringLiteral(VL_SCREENSHOT_DIR "/charteditors");
    QDir().mkpath(dir);
    return dir + u'/' + name + QStringLiteral(".png");
}

// Every test starts with at least three pages, the one at index 1 current and holding a single
// graph. Tests find grid rows by section and caption, and reach the live pages through Page() and
// the editor's copies through Copies(). The two are separate objects until Apply merges them.
class PageEditor : public CTableFixture {
protected:
    void SetUp() override
    {
        CTableFixture::SetUp();
        ASSERT_TRUE(StartReady());
        // The gateway's market keeps its own clock, hours from the
        // terminal's: no trading-day filter.
        Slot0().m_bCurrentDateOnly = 0;
        App().OpenChartWindow(true);
        for (CChildFrameBase* f : ChildFrames())
            if (auto* frame = dynamic_cast<CChartFrame*>(f))
                m_frame = frame;
        ASSERT_NE(m_frame, nullptr);
        m_chart = &m_frame->View()->Chart();
        // The window shows its pages as the user makes it do: by the chart's
        // menu, a right click in its middle.
        CChartView2* view = m_frame->View();
        // A disabled command fails on its own line with its number, before the menu is opened and
        // a missing choice has to be explained.
        for (int command : {int(kCmdChartPane), int(kCmdNewPane)}) {
            view->UpdateActions();
            ASSERT_TRUE(view->Action(command)->isEnabled()) << command;
            const realinput::MenuResult r =
                realinput::RightClickAndChoose(&view->Chart(), view->Chart().rect().center(), {realinput::Item(command)});
            ASSERT_TRUE(r.chosen) << command << " in " << r.menu.toStdString() << ": " << r.why.toStdString();
        }
        // Tops the chart up whatever the menu commands produced, because the tests address pages
        // 0, 1 and 2 directly.
        while (m_chart->m_pages.size() < 3)
            m_chart->AddNewPage();
        // Has to be set before the security is added: the graph goes to the current page, and the
        // assertion below expects it on page 1.
        m_chart->m_nCurrentPage = 1;
        // The current page shows a security of the market.
        CLSecurity* brvk = Slot0().FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false);
        ASSERT_NE(brvk, nullptr);
        m_frame->View()->AddSecurityToChart(0, *brvk);
        // Later tests take m_graphs[0] of this page and expect exactly one graph in its graphs
        // row.
        ASSERT_EQ(Page(1).m_graphs.size(), 1u);
    }
    void TearDown() override
    {
        // The editor was built on the chart, so it is destroyed before the base fixture takes the
        // session down.
        m_editor.reset();
        CTableFixture::TearDown();
    }

    CChartPage& Page(size_t i) const { return *m_chart->m_pages[i]; }

    // The editor filled as the chart window fills it, shown without its
    // own loop.
    CPageCollectionEditor& Open()
    {
        // On a second call the new editor is constructed first, and the assignment then destroys
        // the old one. References and items taken from the earlier editor are invalid afterwards.
        m_editor = std::make_unique<CPageCollectionEditor>(m_chart);
        m_editor->FreeItems();
        for (size_t i = 0; i < m_chart->m_pages.size(); ++i) {
            // Marks exactly the current page, before AddItem hands it to the editor. Tests that
            // call Enter straight after Open rely on that page being the one selected.
            Page(i).m_bSelected = int(i) == m_chart->m_nCurrentPage ? 1 : 0;
            m_editor->AddItem(Page(i));
        }
        m_editor->InitDialog();
        m_editor->show();
        return *m_editor;
    }
    // Replaces the whole selection with the given zero-based list rows; an empty list leaves
    // nothing selected. OnTimer is called by hand so that the grid follows the new selection at
    // once, without waiting for the editor's timer to fire.
    void Select(const std::vector<int>& rows)
    {
        QItemSelectionModel* selection = m_editor->MemberList()->selectionModel();
        selection->clearSelection();
        for (int row : rows)
            selection->select(m_editor->MemberList()->model()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        m_editor->OnTimer();
    }
    // The id is negative when the row is not in the grid, as with the graphs row while two pages
    // are selected. It is looked up anew on each call because the rows shown depend on the
    // selection.
    int Id(const QString& section, const QString& caption) const
    {
        return m_editor->RowItemId(CPageCollectionEditor::RowIndex(section, caption));
    }
    const CPropertyGridItem* Item(const QString& section, const QString& caption) const
    {
        return m_editor->Grid()->FindItem(Id(section, caption));
    }
    // The dialog's buttons carry the object name "ctl" followed by their control id. The result is
    // null when no such button exists.
    QPushButton* Button(int id) const
    {
        return m_editor->findChild<QPushButton*>(QStringLiteral("ctl%1").arg(id));
    }
    // Imitates an edit in two steps: the setter puts the value into the grid item, then the signal
    // tells the editor that the item changed. A row that takes its value from the signal, such as
    // a colour, gets an empty setter and a non-zero value. The assertion on the id leaves only
    // this helper, so the calling test runs on after it fails.
    void Enter(const QString& section, const QString& caption, const std::function<void(CPropertyGrid&, int)>& set,
               qint64 value = 0)
    {
        const int id = Id(section, caption);
        ASSERT_GE(id, 0) << caption.toStdString();
        set(*m_editor->Grid(), id);
        emit m_editor->Grid()->PropertyChanged(id, value);
    }
    void Apply() { ClickControl(Button(CCollectionEditor::IDC_APPLY)); }

    CChartFrame* m_frame = nullptr;
    CChart* m_chart = nullptr;
    std::unique_ptr<CPageCollectionEditor> m_editor;
};

const QString kBasic = QStringLiteral("Basic");
const QString kPane = QStringLiteral("Chart Pane");

TEST_F(PageEditor, NinetySixRowsInNineSectionsWithANewPagesDefaults)
{
    const std::vector<PageRow>& rows = PageRows();
    ASSERT_EQ(rows.size(), 96u);
    ASSERT_EQ(PageSections().size(), 9u);
    int colours = 0;
    for (const PageRow& row : rows)
        colours += row.kind == GridRowKind::Colour ? 1 : 0;
    EXPECT_EQ(colours, CPageCollectionEditor::kColourRows);

    // SetUp put its graph on page 1, so page 2 is still in the state it was created in.
    m_chart->m_nCurrentPage = 2;   // a page as new
    Open();
    m_editor->resize(620, 640);
    m_editor->grab().save(Shot(QStringLiteral("page_editor")));
    CPropertyGrid* grid = m_editor->Grid();
    EXPECT_EQ(grid->GetSectionCount(), 9);
    int shown = 0;
    // A row counts as shown when it has a non-negative item id in the grid.
    for (size_t i = 0; i < rows.size(); ++i)
        shown += m_editor->RowItemId(int(i)) >= 0 ? 1 : 0;
    EXPECT_EQ(shown, 96) << "one page selected: the graphs row too";

    // Defaults of a new page as the grid shows them.
    const struct {
        QString section, caption;
        QVariant value;
    } defaults[] = {
        {kBasic, QStringLiteral("Name"), QString()},
        {kBasic, QStringLiteral("Active"), true},
        {kPane, QStringLiteral("Interval"), 60},
        {kPane, QStringLiteral("Period"), 0},
        {kPane, QStringLiteral("Tail Size"), INT_MAX},
        {kPane, QStringLiteral("Skip Empty Sessions"), true},
        {kPane, QStringLiteral("Online Time Range"), 2000},
        {kPane, QStringLiteral("Y Max"), 100.0},
        {kPane, QStringLiteral("Non-Selected Contrast"), 25},
        {kPane, QStringLiteral("Non-Selected Saturation"), 100},
        {kPane, QStringLiteral("Minor Grid Lines"), false},
        {QStringLiteral("Legend"), QStringLiteral("Magnetic"), true},
        {QStringLiteral("Legend"), QStringLiteral("Show Real Colors"), true},
        {QStringLiteral("Inspector"), QStringLiteral("Combo Box Position"), 0},
        {QStringLiteral("Cursor"), QStringLiteral("X-Caption"), QStringLiteral("$t")},
        {QStringLiteral("Cursor"), QStringLiteral("Y-Caption"), QStringLiteral("$y")},
        {QStringLiteral("Cursor"), QStringLiteral("Opacity"), 100.0},
        {QStringLiteral("Optimization"), QStringLiteral("Test Performance"), false},
    };
    for (const auto& d : defaults) {
        const CPropertyGridItem* item = Item(d.section, d.caption);
        ASSERT_NE(item, nullptr) << d.caption.toStdString();
        // With one page selected there is no second value to differ from, so no row may be
        // undefined.
        EXPECT_FALSE(item->m_bUndefined) << d.caption.toStdString();
        // The type of the expected value picks the item member to compare: 60 is an int and is
        // checked against m_nValue, 100.0 is a double and is checked against m_dValue. Writing 100
        // for "Y Max" would therefore check the wrong member. Strings fall to the default branch.
        switch (d.value.typeId()) {
        case QMetaType::Bool: EXPECT_EQ(item->m_bValue, d.value.toBool()) << d.caption.toStdString(); break;
        case QMetaType::Int: EXPECT_EQ(item->m_nValue, d.value.toInt()) << d.caption.toStdString(); break;
        case QMetaType::Double: EXPECT_EQ(item->m_dValue, d.value.toDouble()) << d.caption.toStdString(); break;
        default: EXPECT_EQ(item->m_strValue, d.value.toString()) << d.caption.toStdString(); break;
        }
    }
    // QList::value returns an empty string for an index past the end, so a shorter list fails the
    // comparison instead of stopping the program.
    EXPECT_EQ(Item(kPane, QStringLiteral("Period"))->m_options.value(6), QStringLiteral("Hour"));
    EXPECT_EQ(Item(QStringLiteral("Inspector"), QStringLiteral("Scroll Bar Position"))->m_options,
              (QStringList{QStringLiteral("Automatic"), QStringLiteral("Left"), QStringLiteral("Right")}));
    // A position outside the list, above or below, has an empty name.
    EXPECT_EQ(ComboBoxPositionName(3), QString());
    EXPECT_EQ(ScrollBarPositionName(-1), QString());
    EXPECT_FALSE(Item(kBasic, QStringLiteral("ID"))->m_bEditable);
    EXPECT_FALSE(Item(kBasic, QStringLiteral("Name"))->m_bEditable);
    EXPECT_TRUE(Item(kBasic, QStringLiteral("Caption"))->m_bEditable);

    // "Orders and Trades" and the sections after it start collapsed, and
    // each keeps its state under its own name.
    for (const PageSection& section : PageSections()) {
        const bool shut = section.title != kBasic && section.title != kPane;
        EXPECT_EQ(grid->IsSectionCollapsed(m_editor->m_sectionIds[size_t(section.place)]), shut)
            << section.title.toStdString();
    }
    // The section states are read from the profile only after the dialog is closed, and closing it
    // by Cancel has to be enough to store them.
    m_editor->reject();
    CProfile* profile = AppProfile();
    const QString state = QStringLiteral("Dialogs\\PageCollectionEditor");
    // The default of -1 tells a key that was never written from a stored 0, which means collapsed.
    // The first section's key has no number, the second ends in 2 and the rest in 3 to 9, nine
    // keys for nine sections.
    EXPECT_EQ(profile->GetProfileInt(state, QStringLiteral("ExpandSpecific"), -1), 1);
    EXPECT_EQ(profile->GetProfileInt(state, QStringLiteral("ExpandSpecific2"), -1), 1);
    for (int place : {3, 4, 5, 6, 7, 8, 9})
        EXPECT_EQ(profile->GetProfileInt(state, QStringLiteral("ExpandSpecific%1").arg(place), -1), 0) << place;
}

TEST_F(PageEditor, SelectedCopiesShareTheGridAndTakeEveryValueEntered)
{
    Open();
    Select({0, 2});
    EXPECT_EQ(Id(kBasic, QStringLiteral("Graphs")), -1) << "no graphs row for two pages";
    const CPropertyGridItem* start = Item(kPane, QStringLiteral("Start Time"));
    EXPECT_FALSE(start->m_bUndefined) << "no start time on either";
    // Both copies agree on having no time, so the row is defined and its value is a null date.
    // Undefined is kept for copies that differ.
    EXPECT_EQ(start->m_dtValue.status, OleDateNull);

    // The copy is changed behind the grid's back, so the same rows are selected again to make the
    // grid read it. The two captions now differ and the row turns undefined.
    m_editor->Copies()[0]->m_strCaption = QStringLiteral("first");
    Select({0, 2});
    EXPECT_TRUE(Item(kBasic, QStringLiteral("Caption"))->m_bUndefined);
    Enter(kBasic, QStringLiteral("Caption"), [](CPropertyGrid& g, int id) { g.SetItemText(id, QStringLiteral("Both")); });
    // The colour travels in the signal's value alone; the setter leaves the grid item as it is.
    Enter(kPane, QStringLiteral("Back Color"), [](CPropertyGrid&, int) {}, 0x00336699);
    for (int i : {0, 2}) {
        EXPECT_EQ(m_editor->Copies()[size_t(i)]->m_strCaption, QStringLiteral("Both"));
        EXPECT_EQ(m_editor->Copies()[size_t(i)]->m_crBackground, 0x00336699u);
    }
    // Page 1 was not in the selection, so its copy must keep its own caption.
    EXPECT_NE(m_editor->Copies()[1]->m_strCaption, QStringLiteral("Both"));

    // Nothing selected: every row undefined, nothing editable.
    Select({});
    EXPECT_TRUE(Item(kBasic, QStringLiteral("Caption"))->m_bUndefined);
    EXPECT_FALSE(m_editor->Grid()->IsEditable());

    Select({1});
    ASSERT_GE(Id(kBasic, QStringLiteral("Graphs")), 0);
}

TEST_F(PageEditor, PeriodAndIntervalFollowEachOtherInTheGridAndAgreeAfterApply)
{
    m_frame->resize(800, 480);
    // These settings go straight into the live page without the editor, so the data is reset here
    // by hand. Index 1 and 300 seconds are a starting point that differs from every value entered
    // later.
    Page(1).m_nPeriodIndex = 1;
    Page(1).m_nInterval = 300;
    Page(1).ResetData();
    // Hours of trades, so that the pictures show candles of both periods.
    m_gate.Market().Step(12 * 3600);
    ASSERT_TRUE(Slot0().ActivateHandle(TableCode::ALL_TRADES, QString(), kNoTableLimit, 1));
    // The reference is used again after Apply, so the test also depends on the merge keeping the
    // live page's graph object.
    CGraph& graph = *Page(1).m_graphs[0];
    ASSERT_TRUE(PumpUntil([&] { return !graph.m_bars.empty(); }));
    QApplication::processEvents();
    m_frame->grab().save(Shot(QStringLiteral("page_edit_chart_before")));
    Open();
    // Index 6 is "Hour", so the interval row has to change from 300 to 3600 before anything is
    // applied.
    Enter(kPane, QStringLiteral("Period"), [](CPropertyGrid& g, int id) { g.SetItemInt(id, 6); });
    int seconds = 0;
    ASSERT_TRUE(m_editor->Grid()->GetItemInt(Id(kPane, QStringLiteral("Interval")), seconds));
    EXPECT_EQ(seconds, 3600) << "at once";
    Enter(kPane, QStringLiteral("Grid Lines"), [](CPropertyGrid& g, int id) { g.SetItemBool(id, false); });
    Apply();
    EXPECT_EQ(Page(1).m_nPeriodIndex, 6);
    EXPECT_EQ(Page(1).m_nInterval, 3600);
    EXPECT_EQ(Page(1).m_bGridLines, 0);
    m_editor->accept();
    ASSERT_TRUE(PumpUntil([&] { return !graph.m_bars.empty(); }));
    m_frame->grab().save(Shot(QStringLiteral("page_edit_chart_after")));

    Open();
    // No period in the list lasts 45 seconds, so the period row moves to 11.
    Enter(kPane, QStringLiteral("Interval"), [](CPropertyGrid& g, int id) { g.SetItemInt(id, 45); });
    int period = -1;
    ASSERT_TRUE(m_editor->Grid()->GetItemInt(Id(kPane, QStringLiteral("Period")), period));
    EXPECT_EQ(period, 11) << "no entry of the list";
    // Until Apply the copy holds the entered interval beside the old period index. The grid
    // already shows the pair in agreement, and the live page gets 45 and 11 together.
    EXPECT_EQ(m_editor->Copies()[1]->m_nPeriodIndex, 6) << "the copy takes only what was entered";
    Apply();
    EXPECT_EQ(Page(1).m_nInterval, 45);
    EXPECT_EQ(Page(1).m_nPeriodIndex, 11);
}

TEST_F(PageEditor, AddedPagesTakeTheNextIdAndComeLast)
{
    CChartPage* current = &Page(1);
    Open();
    ClickControl(Button(CCollectionEditor::IDC_ADD_NEW));
    // The new page exists only among the copies at this point; the chart gets its fourth page on
    // Apply.
    ASSERT_EQ(m_editor->Copies().size(), 4u);
    const CChartPage* added = m_editor->Copies().back();
    EXPECT_EQ(added->m_nId, 4);
    EXPECT_TRUE(added->m_strName.isEmpty());
    // A page with an empty name is listed by its id.
    EXPECT_EQ(m_editor->MemberList()->GetItemText(3, 0), QStringLiteral("Page 4"));
    Apply();
    ASSERT_EQ(m_chart->m_pages.size(), 4u);
    CChartPage& page = Page(3);
    EXPECT_EQ(page.m_nId, 4);
    EXPECT_GE(page.m_chartSlots.size(), size_t(App().SlotCount())) << "a record for every slot";
    // The merge writes into the existing page, so pointers to it held elsewhere stay valid.
    EXPECT_EQ(&Page(1), current);
    // The pointer in added dangles from here on; page belongs to the chart and may still be used.
    m_editor.reset();
    // Its tools stay its own once the editor and its copies are gone.
    EXPECT_EQ(page.m_Legend.Page, &page);
    EXPECT_EQ(page.m_Inspector.Page, &page);
}

TEST_F(PageEditor, RemovingPagesMovesTheCurrentPage)
{
    struct Case {
        int current;
        int removed;
        int after;
    } cases[] = {
        {1, 1, 0},   // the one before becomes current
        {0, 0, 0},   // the first, current: the new first is
        {2, 0, 1},   // one before the current: the same page stays current
    };
    for (const Case& c : cases) {
        while (m_chart->m_pages.size() < 3)
            m_chart->AddNewPage();
        m_chart->m_nCurrentPage = c.current;
        // Null when the current page is itself the one removed, since there is then no page to
        // follow. In the case {2, 0, 1} the page at index 2 slides to 1, and the current index
        // must follow it there.
        CChartPage* stays = c.current == c.removed ? nullptr : &Page(size_t(c.current));
        Open();
        // Open selects the current page, so the page to remove has to be selected explicitly.
        Select({c.removed});
        ClickControl(Button(CCollectionEditor::IDC_REMOVE));
        Apply();
        EXPECT_EQ(m_chart->m_pages.size(), 2u) << c.removed;
        EXPECT_EQ(m_chart->m_nCurrentPage, c.after) << c.current << " " << c.removed;
        if (stays) {
            EXPECT_EQ(m_chart->GetCurrentPage(), stays);
        }
    }
}

TEST_F(PageEditor, UpAndDownReorderTheChartAndKeepTheCurrentPage)
{
    CChartPage* current = &Page(1);
    CChartPage* first = &Page(0);
    Open();
    Select({1});
    ClickControl(Button(CCollectionEditor::IDC_UP));
    Apply();
    EXPECT_EQ(&Page(0), current);
    EXPECT_EQ(&Page(1), first);
    EXPECT_EQ(m_chart->GetCurrentPage(), current);
    // The editor stays open after Apply and its list is already in the new order, so the moved
    // page is now row 0.
    Select({0});
    ClickControl(Button(CCollectionEditor::IDC_DN));
    // There is no new selection between the two clicks: the selection travels with the moved row,
    // which goes from 0 to 1 to 2.
    ClickControl(Button(CCollectionEditor::IDC_DN));
    Apply();
    EXPECT_EQ(&Page(2), current);
    EXPECT_EQ(m_chart->GetCurrentPage(), current);
}

TEST_F(PageEditor, ANegativeTailSizeIsStoredAsAllBars)
{
    Open();
    Enter(kPane, QStringLiteral("Tail Size"), [](CPropertyGrid& g, int id) { g.SetItemInt(id, -5); });
    Apply();
    // INT_MAX is also the tail size a new page starts with.
    EXPECT_EQ(Page(1).m_nTailSize, INT_MAX);
}

TEST_F(PageEditor, HistorySettingsForgetTheLoadedHistoryAndTimeSettingsKeepIt)
{
    CGraph& graph = *Page(1).m_graphs[0];
    // Plants the marks of a loaded history without fetching one: five blank candles, the applied
    // flag and three days. The loader is stopped first so that it cannot overwrite them. The
    // counts are non-zero so that forgetting them shows.
    auto load = [&] {
        graph.StopHistoryLoader();
        graph.m_candles.assign(5, CANDLE{});
        graph.m_bHistoryApplied = 1;
        graph.m_nDaysLoaded = 3;
    };
    struct Case {
        QString caption;
        std::function<void(CPropertyGrid&, int)> set;
        bool forgets;
    };
    const Case cases[] = {
        {QStringLiteral("Enable History"), [](CPropertyGrid& g, int id) { g.SetItemBool(id, true); }, true},
        {QStringLiteral("History Depth"), [](CPropertyGrid& g, int id) { g.SetItemInt(id, 7); }, true},
        {QStringLiteral("Skip Empty Sessions"), [](CPropertyGrid& g, int id) { g.SetItemBool(id, false); }, true},
        {QStringLiteral("Interval"), [](CPropertyGrid& g, int id) { g.SetItemInt(id, 120); }, false},
        {QStringLiteral("Period"), [](CPropertyGrid& g, int id) { g.SetItemInt(id, 3); }, false},
    };
    // Changes add up, because each round opens the editor on the page as the previous round left
    // it. By the "Interval" case the history is enabled with a depth of 7. A new case should
    // therefore enter a value that differs from the one then stored, or it proves nothing.
    for (const Case& c : cases) {
        load();
        Open();
        Enter(kPane, c.caption, c.set);
        Apply();
        EXPECT_EQ(graph.m_candles.empty(), c.forgets) << c.caption.toStdString();
        EXPECT_EQ(graph.m_nDaysLoaded == 0, c.forgets) << c.caption.toStdString();
        m_editor->reject();
    }
}

TEST_F(PageEditor, APageRemovedAndAnotherAddedBeforeApplyGoesWithItsGraphs)
{
    Open();
    Select({2});
    ClickControl(Button(CCollectionEditor::IDC_REMOVE));
    ClickControl(Button(CCollectionEditor::IDC_ADD_NEW));
    // Id 3 is free among the copies but still belongs to a live page until Apply, so the new page
    // has to take 4.
    const int newId = m_editor->Copies().back()->m_nId;
    EXPECT_EQ(newId, 4) << "never a live page's id";
    Apply();
    // One page went and one came, so the count alone would not show the exchange; the ids below
    // do.
    ASSERT_EQ(m_chart->m_pages.size(), 3u);
    for (const auto& page : m_chart->m_pages)
        EXPECT_NE(page->m_nId, 3);
    EXPECT_EQ(Page(2).m_nId, newId);
}

TEST_F(PageEditor, ThePagesRowOpensTheEditorOnItsChartOnly)
{
    // One editor serves several charts here. It starts without a chart, and the row supplies its
    // own each time the dialog is opened.
    CPageCollectionEditor shared(nullptr);
    CPageCollectionItem row(&shared);
    EXPECT_EQ(row.Text(), QStringLiteral("(Collection[0])"));
    EXPECT_FALSE(row.OnEditDialog()) << "no chart";

    // A second chart of one page.
    App().OpenChartWindow(true);
    CChart* other = nullptr;
    for (CChildFrameBase* f : ChildFrames())
        if (auto* frame = dynamic_cast<CChartFrame*>(f); frame && frame != m_frame)
            other = &frame->View()->Chart();
    ASSERT_NE(other, nullptr);
    other->AddNewPage();
    other->m_nCurrentPage = 0;

    std::vector<size_t> seen;
    QTimer poll;
    poll.setInterval(10);
    // OnEditDialog does not return until its dialog closes, so a timer running inside the dialog's
    // event loop has to record the count and accept it. Ticks that come while another window, or
    // none, is modal are ignored.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != &shared)
            return;
        seen.push_back(shared.Copies().size());
        shared.accept();
    });
    poll.start();
    row.m_pChart = m_chart;
    EXPECT_EQ(row.Text(), QStringLiteral("(Collection[3])"));
    EXPECT_TRUE(row.OnEditDialog());
    row.m_pChart = other;
    EXPECT_TRUE(row.OnEditDialog());
    // The second opening shows one page, not four: the copies made for the first chart do not stay
    // in the shared editor.
    EXPECT_EQ(seen, (std::vector<size_t>{3, 1}));
    EXPECT_EQ(shared.Chart(), other);
}

TEST_F(PageEditor, TheGraphsRowOpensTheGraphEditorOnItsOwnPage)
{
    CPageCollectionEditor& editor = Open();
    // The row's item is the editor's own, bound to the copy of the selected page.
    struct Case {
        int row;
        size_t graphs;
    };
    // Page 0 has no graphs and page 1 has the one added in SetUp, so both an empty and a filled
    // page are covered, as well as one that is not current.
    for (const Case c : {Case{0, 0}, Case{1, 1}}) {
        SCOPED_TRACE(c.row);
        Select({c.row});
        const int id = Id(kBasic, QStringLiteral("Graphs"));
        ASSERT_GE(id, 0);
        auto* item = dynamic_cast<CGraphCollectionItem*>(editor.Grid()->FindItem(id)->m_pCustom);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->m_pChart, m_chart);
        EXPECT_EQ(item->LivePage(), &Page(size_t(c.row)));
        EXPECT_EQ(item->Text(), QStringLiteral("(Collection[%1])").arg(c.graphs));
        bool shown = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* graphs = dynamic_cast<CGraphCollectionEditor*>(QApplication::activeModalWidget());
            if (!graphs)
                return;
            shown = true;
            // The copies merge into the row's page, even one the chart does
            // not show and one without graphs.
            EXPECT_EQ(graphs->TargetPage(), &Page(size_t(c.row)));
            EXPECT_EQ(graphs->m_items.size(), c.graphs);
            graphs->reject();
        });
        poll.start();
        EXPECT_FALSE(item->OnEditDialog());
        // OnEditDialog returns false both when the graph editor is cancelled and when it never
        // opens; this flag tells the two apart.
        EXPECT_TRUE(shown);
    }

    // A page added and not applied yet has no live page: nothing opens.
    ClickControl(Button(CCollectionEditor::IDC_ADD_NEW));
    ASSERT_EQ(editor.Copies().size(), 4u);
    Select({3});
    auto* item = dynamic_cast<CGraphCollectionItem*>(editor.Grid()->FindItem(Id(kBasic, QStringLiteral("Graphs")))->m_pCustom);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->LivePage(), nullptr);
    EXPECT_EQ(item->Text(), QStringLiteral("(Collection[0])"));
    // The polling timers ended with the loop above, so a dialog opened here would have nothing to
    // close it and the test would hang.
    EXPECT_FALSE(item->OnEditDialog());
}

} // namespace

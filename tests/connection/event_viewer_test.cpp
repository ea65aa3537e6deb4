// The event viewer: cell texts, the cap, the sorted insertion under each
// sort, bursts of records shown at once, following the newest record, the
// wiring from LogTrace, the menu and the saved state.
#include "support/ConnectionEnv.h"
#include "tests/support/CommandMenu.h"
#include "tests/support/EventWait.h"
#include "tests/support/Screenshot.h"

#include "connection/EventViewerDlg.h"
#include "core/EventList.h"
#include "core/LogTrace.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>
#include <QToolTip>

#include <algorithm>
#include <random>

namespace {

// Runs the event viewer against records made by the test and compares its rows with an order or a
// count worked out separately. Records get in by three ways: added directly one at a time, added
// directly as a batch, or sent as notices that wait for the event loop. The fixture owns the
// records while the dialog's model hands back the same pointers, so rows can be compared by
// identity. Numbers rise with creation, which lets a test tell the oldest record from the top row
// under any sort.
class EventViewerTest : public ::testing::Test {
protected:
    EventViewerTest() : m_env(2)
    {
        m_dialog = std::make_unique<CEventViewerDlg>();
        m_dialog->resize(700, 300);
        m_dialog->show();
        m_list = m_dialog->findChild<QTableView*>(QStringLiteral("ctl1441"));
    }

    // A record of our own (the test owns it, as the event list would).
    CLEventEx* Make(const QString& text, int slot = -1, int64_t time = 1700000000, int ms = 0)
    {
        // Each record is allocated on its own, so the pointer handed out stays good when the
        // vector grows. Numbers start at 1 and follow the order of creation, so the vector is also
        // the arrival order that the stable sorts below rely on.
        auto record = std::make_unique<CLEventEx>();
        record->m_nId = ++m_nNextId;
        record->EVENT = text;
        record->m_nSlot = slot;
        record->TIME = time;
        record->TIME2 = ms;
        record->SOURCE = QStringLiteral("LOGTRACE");
        m_records.push_back(std::move(record));
        return m_records.back().get();
    }

    CLEventEx* Add(const QString& text)
    {
        // Goes straight to the dialog without a notice, so the row is there on return and no
        // events need to be processed.
        CLEventEx* record = Make(text);
        m_dialog->AddRecord(record);
        return record;
    }

    std::vector<int> Ids() const
    {
        // Numbers in the order shown, top row first: front() is the top row and back() the bottom
        // one, whichever sort is on.
        std::vector<int> ids;
        for (int row = 0; row < m_dialog->Model()->rowCount(); ++row)
            ids.push_back(m_dialog->Model()->RecordAt(row)->m_nId);
        return ids;
    }

    int SelectedRow() const
    {
        const QModelIndexList rows = m_list->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }

    CConnectionEnv m_env;
    // Declared before the dialog and so destroyed after it: the viewer's model refers to these
    // records and must go first.
    std::vector<std::unique_ptr<CLEventEx>> m_records;
    int m_nNextId = 0;
    std::unique_ptr<CEventViewerDlg> m_dialog;
    QTableView* m_list = nullptr;
};

TEST_F(EventViewerTest, CellTexts)
{
    CLEventEx record;
    record.m_nId = 42;
    // Built from local date and time, so the expected texts hold in whatever time zone the test
    // runs.
    record.TIME = QDateTime(QDate(2024, 3, 9), QTime(14, 5, 7)).toSecsSinceEpoch();
    record.TIME2 = 7;
    record.m_nThreadId = 0x1a2b;
    record.SOURCE = QStringLiteral("LOGTRACE");
    record.EVENT = QString(300, QLatin1Char('e'));
    struct Case {
        int slot;
        int column;
        QString expected;
    };
    // Slot -1 gives an empty cell while slot 0 is a real slot and shows "0". Milliseconds are
    // padded to three digits (7 gives .007), the thread number is hex padded to eight, and the 300
    // characters of the event are cut to 255.
    const Case cases[] = {
        {-1, 0, QStringLiteral("42")},       {-1, 1, QStringLiteral("09.03.24")},
        {-1, 2, QStringLiteral("14:05:07.007")}, {-1, 3, QString()},
        {0, 3, QStringLiteral("0")},          {17, 3, QStringLiteral("17")},
        {-1, 4, QStringLiteral("00001a2b")},  {-1, 5, QStringLiteral("LOGTRACE")},
        {-1, 6, QString()},                   {-1, 7, QString(255, QLatin1Char('e'))},
    };
    for (const Case& c : cases) {
        record.m_nSlot = c.slot;
        EXPECT_EQ(EventCellText(record, c.column), c.expected) << "slot " << c.slot << " column " << c.column;
    }
}

TEST_F(EventViewerTest, TheEventColumnTakesTheRoomTheWindowGives)
{
    Add(QStringLiteral("0: Table SECURITIES opened: TableID=3, Ref=2147483660, rows=42, and a few words more"));
    QHeaderView* header = m_list->horizontalHeader();
    constexpr int kEvent = 7;
    // The widths grow and then shrink, so the event column has to give room back as well as take
    // it.
    for (const int width : {700, 1100, 800}) {
        SCOPED_TRACE(width);
        m_dialog->resize(width, 300);
        QApplication::processEvents();
        // The columns fill the list exactly: no cut text beside an empty strip.
        EXPECT_EQ(header->length(), m_list->viewport()->width());
        EXPECT_GT(header->sectionSize(kEvent), 250);
    }
    // Narrower than the other columns leave room for, the text keeps its least width.
    m_dialog->resize(200, 300);
    QApplication::processEvents();
    EXPECT_GE(header->sectionSize(kEvent), 250);
}

// A line its column cuts, or one longer than a cell shows, comes whole in
// the tip over its cell; a line that shows whole has no tip.
TEST_F(EventViewerTest, ACutLineShowsWholeInItsTip)
{
    // Short enough to escape the 255 character cut but wider than its column, so this row tests
    // the cut by width; the 300 character row after it tests the cut by length.
    const QString longLine = QStringLiteral("0: Connection to 127.0.0.1/resources.xml/ failed: the server closed the connection "
                                            "before it answered, and the next try comes in thirty seconds");
    const struct {
        QString text;
        bool tip;
    } cases[] = {
        {QStringLiteral("0: Config restored"), false},
        {longLine, true},
        {QString(300, QLatin1Char('x')) + QStringLiteral(" end"), true},
    };
    for (const auto& c : cases)
        Add(c.text);
    ProcessEvents();
    for (int row = 0; row < int(std::size(cases)); ++row) {
        SCOPED_TRACE(row);
        const QRect cell = m_list->visualRect(m_dialog->Model()->index(row, 7));
        ASSERT_TRUE(cell.isValid());
        // The position goes in twice, relative to the viewport for finding the cell and on the
        // screen for placing the tip. The event is sent, not posted, so the tip can be checked at
        // once.
        QHelpEvent help(QEvent::ToolTip, cell.center(), m_list->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(m_list->viewport(), &help);
        if (cases[row].tip) {
            EXPECT_TRUE(QToolTip::isVisible());
            EXPECT_EQ(QToolTip::text(), cases[row].text) << "the whole text, not the cell's";
        } else {
            // Hiding a tip may take a moment in Qt, so its absence is waited for instead of being
            // read once.
            EXPECT_TRUE(testwait::Until([] { return !QToolTip::isVisible(); }));
        }
    }
    QToolTip::hideText();
}

TEST_F(EventViewerTest, TheCapRemovesTheOldestWhateverTheOrder)
{
    m_env.m_host.m_bLimitEventsSize = true;
    m_env.m_host.m_nMaxEventsSize = 100;
    for (int i = 0; i < 100; ++i)
        Add(QStringLiteral("event %1").arg(i));
    EXPECT_EQ(m_dialog->windowTitle(), QStringLiteral("Events (100)"));
    // Record 101 pushes out number 1, which leaves 2 to 101.
    Add(QStringLiteral("the 101st"));
    ASSERT_EQ(m_dialog->Model()->rowCount(), 100);
    EXPECT_EQ(Ids().front(), 2);
    EXPECT_EQ(Ids().back(), 101);

    // Newest first: still the oldest record leaves, not the top row.
    m_dialog->OnColumnClick(0);
    // The first click sorts ascending and the second descending. The next record then evicts
    // number 2, which stands in the bottom row, and the list runs from 102 down to 3.
    m_dialog->OnColumnClick(0);
    Add(QStringLiteral("the 102nd"));
    EXPECT_EQ(Ids().front(), 102);
    EXPECT_EQ(Ids().back(), 3);

    // A cap below the rows shown takes them down to it at the next record.
    m_env.m_host.m_nMaxEventsSize = 10;
    // With 103 records made and a cap of 10, numbers 94 to 103 stay, so the bottom row of the
    // descending list is 94.
    Add(QStringLiteral("the 103rd"));
    EXPECT_EQ(m_dialog->Model()->rowCount(), 10);
    EXPECT_EQ(Ids().back(), 94);
    m_env.m_host.m_nMaxEventsSize = 0;
    // Even a cap of zero keeps the record being added: the ten older rows go and the new one
    // stays.
    Add(QStringLiteral("the 104th"));
    EXPECT_EQ(m_dialog->Model()->rowCount(), 1) << "the eviction ends with an empty list";
}

TEST_F(EventViewerTest, NewestOnTopStaysAtTheTopAndAscendingFollowsTheLastRow)
{
    for (int i = 0; i < 60; ++i)
        Add(QStringLiteral("filler %1").arg(i));
    m_dialog->OnColumnClick(0);
    m_dialog->OnColumnClick(0);   // ID descending
    m_list->verticalScrollBar()->setValue(0);
    CLEventEx* newest = Add(QStringLiteral("newest"));
    EXPECT_EQ(m_dialog->Model()->RecordAt(0), newest);
    EXPECT_EQ(m_list->verticalScrollBar()->value(), 0);

    m_dialog->OnColumnClick(0);
    // The clicks go round in three steps: ascending, descending, no sort. From descending, the
    // first click here removes the sort and the second starts again at ascending.
    m_dialog->OnColumnClick(0);   // ID ascending
    // Having the last row selected is what makes the list follow. The selection must move on to
    // the new record and the row must be scrolled into view.
    m_list->selectRow(m_dialog->Model()->rowCount() - 1);
    CLEventEx* next = Add(QStringLiteral("next"));
    EXPECT_EQ(SelectedRow(), m_dialog->Model()->rowCount() - 1);
    EXPECT_EQ(m_dialog->Model()->RecordAt(SelectedRow()), next);
    EXPECT_TRUE(m_list->viewport()->rect().intersects(m_list->visualRect(m_dialog->Model()->index(SelectedRow(), 0))));

    // Another selected row keeps its place.
    m_list->selectRow(5);
    Add(QStringLiteral("one more"));
    EXPECT_EQ(SelectedRow(), 5);
}

TEST_F(EventViewerTest, RecordsGoStraightToTheirSortedPlace)
{
    // A fixed seed gives the same texts on every run. Six words with 50 numbers allow only 300
    // different texts for 300 records, so repeats are to be expected and the order of equal texts
    // is tested too.
    std::mt19937 random(7);
    const char* words[] = {"alpha", "Bravo", "charlie", "delta", "Echo", "foxtrot"};
    m_dialog->OnColumnClick(7);   // Event ascending
    for (int i = 0; i < 300; ++i)
        Add(QStringLiteral("%1 %2").arg(QLatin1String(words[random() % 6])).arg(random() % 50));
    std::vector<CLEventEx*> expected;
    for (auto& record : m_records)
        expected.push_back(record.get());
    // The records are in arrival order before this, and a stable sort keeps equal texts that way,
    // which is the order the viewer must show.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const CLEventEx* a, const CLEventEx* b) { return CompareEvents(*a, *b, 7) < 0; });
    for (int row = 0; row < int(expected.size()); ++row)
        ASSERT_EQ(m_dialog->Model()->RecordAt(row), expected[size_t(row)]) << row;

    // The third click removes the sort: back to the order of the numbers.
    m_dialog->OnColumnClick(7);
    m_dialog->OnColumnClick(7);
    std::vector<int> ids = Ids();
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(m_dialog->SortColumn(), -1);

    // By slot, "no slot" (-1) comes after every slot.
    m_dialog->OnColumnClick(3);
    // The higher slot is added first, so the second record has to be placed above it. The 300
    // records already listed have slot -1 and must all stay below these two.
    m_dialog->AddRecord(Make(QStringLiteral("slot 2"), 2));
    m_dialog->AddRecord(Make(QStringLiteral("slot 0"), 0));
    EXPECT_EQ(m_dialog->Model()->RecordAt(0)->m_nSlot, 0);
    EXPECT_EQ(m_dialog->Model()->RecordAt(1)->m_nSlot, 2);
}

// Notices that come together are shown together: nothing before the turn
// of the event loop ends, then every record at its sorted place in one
// insertion and one re-layout of the view, texts ordered without regard to
// case.
TEST_F(EventViewerTest, ABurstOfNoticesIsShownAtOnceEachInItsSortedPlace)
{
    const char* words[] = {"alpha", "Bravo", "CHARLIE", "delta", "Echo", "foxtrot", "Golf", "hotel"};
    std::mt19937 random(3);
    for (int i = 0; i < 40; ++i)
        Add(QStringLiteral("earlier %1").arg(i));
    m_dialog->OnColumnClick(7);   // Event ascending
    int insertions = 0, layouts = 0;
    // Connected after the click on the header, so a re-layout caused by the sort itself is not
    // counted.
    QObject::connect(m_dialog->Model(), &QAbstractItemModel::rowsInserted, [&] { ++insertions; });
    QObject::connect(m_dialog->Model(), &QAbstractItemModel::layoutChanged, [&] { ++layouts; });
    constexpr int kBurst = 5000;
    // Posted events wait in the queue, which owns them from here on, until events are processed
    // below. This is what lets all 5000 be pending together.
    for (int i = 0; i < kBurst; ++i)
        QCoreApplication::postEvent(m_dialog.get(),
                                    new CLogEventMessage(Make(QStringLiteral("%1 %2").arg(QLatin1String(words[random() % 8]))
                                                                  .arg(random() % 1000))));
    EXPECT_EQ(m_dialog->Model()->rowCount(), 40) << "nothing before the notices are taken";
    ProcessEvents();
    ASSERT_EQ(m_dialog->Model()->rowCount(), 40 + kBurst);
    EXPECT_EQ(m_dialog->windowTitle(), QStringLiteral("Events (%1)").arg(40 + kBurst));
    EXPECT_EQ(insertions, 1);
    EXPECT_EQ(layouts, 1);
    std::vector<CLEventEx*> expected;
    for (auto& record : m_records)
        expected.push_back(record.get());
    // The expected order is worked out from the texts alone, not with CompareEvents, so an error
    // in that function cannot hide in both sides of the comparison.
    std::stable_sort(expected.begin(), expected.end(), [](const CLEventEx* a, const CLEventEx* b) {
        return a->EVENT.compare(b->EVENT, Qt::CaseInsensitive) < 0;
    });
    for (int row = 0; row < int(expected.size()); ++row)
        ASSERT_EQ(m_dialog->Model()->RecordAt(row), expected[size_t(row)]) << row;
    EXPECT_EQ(m_dialog->Model()->index(0, 7).data().toString().section(QLatin1Char(' '), 0, 0), QStringLiteral("alpha"));
    SaveScreenshot(m_dialog.get(), QStringLiteral("event_viewer_burst"));
}

TEST_F(EventViewerTest, TextsSortWithoutRegardToCase)
{
    // The last two cases show that texts are compared character by character: a text comes before
    // a longer one that begins with it, and x10 comes before X9 because '1' is less than '9'.
    const struct {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"apple", "Banana", -1}, {"Banana", "cherry", -1}, {"ZULU", "alpha", 1},
        {"Same", "sAME", 0},     {"abc", "ABCD", -1},      {"x10", "X9", -1},
    };
    for (const auto& c : cases) {
        CLEventEx a, b;
        a.EVENT = QLatin1String(c.a);
        b.EVENT = QLatin1String(c.b);
        a.SOURCE = b.SOURCE = QStringLiteral("LOGTRACE");
        const int order = CompareEvents(a, b, 7);
        // Only the sign of the result counts, so it is reduced to -1, 0 or 1 before it is
        // compared.
        EXPECT_EQ((order > 0) - (order < 0), c.order) << c.a << " " << c.b;
    }
    m_dialog->OnColumnClick(7);
    std::vector<CLEventEx*> burst;
    for (const char* text : {"cherry", "Banana", "apple", "Apple"})
        burst.push_back(Make(QLatin1String(text)));
    m_dialog->AddRecords(burst);
    QStringList shown;
    for (int row = 0; row < m_dialog->Model()->rowCount(); ++row)
        shown << m_dialog->Model()->RecordAt(row)->EVENT;
    // Equal but for case: in the order they came.
    EXPECT_EQ(shown, QStringList({"apple", "Apple", "Banana", "cherry"}));
}

// A burst leaves the list as the same records added one by one would: the
// rows, their order under each sort, the cap's evictions and the selected
// row; only a selected record that the cap takes away leaves no selection.
TEST_F(EventViewerTest, ABurstEndsAsRecordsAddedOneByOne)
{
    // A mark for "same as the other dialog". It cannot be -1, which is a real outcome here (no
    // selection), and -2 already stands for the last row in the field before it.
    constexpr int kAsOneByOne = -3;
    const struct {
        const char* name;
        int column, clicks;
        int cap;        // 0: no cap
        int selected;   // the row selected before, -1 none, -2 the last
        int after = kAsOneByOne;
    } cases[] = {
        {"by number", 0, 1, 0, -2},
        {"newest first", 0, 2, 0, 3},
        {"by text", 7, 1, 0, -1},
        {"by text, a row selected", 7, 1, 0, 12},
        {"by number, capped", 0, 1, 50, -2},
        {"by text, capped, the selected record taken", 7, 1, 50, 7, -1},
        {"capped below the burst", 7, 2, 20, -1},
    };
    std::mt19937 random(5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_env.m_host.m_bLimitEventsSize = c.cap > 0;
        m_env.m_host.m_nMaxEventsSize = c.cap;
        CEventViewerDlg one, burst;
        // Both dialogs get the same sort before any record and later the same record pointers, so
        // their rows can be compared by identity.
        for (CEventViewerDlg* d : {&one, &burst}) {
            d->resize(700, 300);
            d->show();
            for (int i = 0; i < c.clicks; ++i)
                d->OnColumnClick(c.column);
        }
        std::vector<CLEventEx*> first, second;
        // Both groups draw from the same 30 numbers and differ in the case of the letter, so "t5"
        // and "T5" count as equal texts and ties arise between old and new records.
        for (int i = 0; i < 40; ++i)
            first.push_back(Make(QStringLiteral("t%1").arg(random() % 30)));
        for (int i = 0; i < 70; ++i)
            second.push_back(Make(QStringLiteral("T%1").arg(random() % 30)));
        for (CLEventEx* record : first) {
            one.AddRecord(record);
            burst.AddRecord(record);
        }
        // Selected between the two groups, while both dialogs show the same rows, so only the way
        // the second group is added can make the selections differ.
        for (CEventViewerDlg* d : {&one, &burst}) {
            auto* list = d->findChild<QTableView*>(QStringLiteral("ctl1441"));
            if (c.selected != -1)
                list->selectRow(c.selected == -2 ? d->Model()->rowCount() - 1 : c.selected);
        }
        for (CLEventEx* record : second)
            one.AddRecord(record);
        burst.AddRecords(second);
        ASSERT_EQ(burst.Model()->rowCount(), one.Model()->rowCount());
        for (int row = 0; row < one.Model()->rowCount(); ++row)
            ASSERT_EQ(burst.Model()->RecordAt(row), one.Model()->RecordAt(row)) << row;
        auto selected = [](CEventViewerDlg& d) {
            const QModelIndexList rows = d.findChild<QTableView*>(QStringLiteral("ctl1441"))->selectionModel()->selectedRows();
            return rows.isEmpty() ? -1 : rows.first().row();
        };
        EXPECT_EQ(selected(burst), c.after == kAsOneByOne ? selected(one) : c.after);
        EXPECT_EQ(burst.windowTitle(), one.windowTitle());
    }
}

TEST_F(EventViewerTest, LogTraceReachesTheWindowAndClearingKeepsTheNumbers)
{
    SetEventViewerWindow(m_dialog.get());
    LogTrace(QStringLiteral("first line"));
    LogTrace("%d: second line", 3);
    // LogTrace reaches the window through the event loop, so the rows appear only once events are
    // processed.
    ProcessEvents();
    ASSERT_EQ(m_dialog->Model()->rowCount(), 2);
    const int32_t last = m_dialog->Model()->RecordAt(1)->m_nId;
    EXPECT_EQ(m_dialog->Model()->RecordAt(1)->EVENT, QStringLiteral("3: second line"));
    EXPECT_EQ(m_dialog->Model()->index(1, 3).data().toString(), QString()) << "LogTrace records have no slot";
    SaveScreenshot(m_dialog.get(), QStringLiteral("event_viewer"));

    // Clearing empties the rows but does not restart the numbering: the next line must be numbered
    // one above the last line before it.
    m_dialog->OnCommand(CEventViewerDlg::ID_CLEAR_ALL);
    EXPECT_EQ(m_dialog->windowTitle(), QStringLiteral("Events (0)"));
    LogTrace(QStringLiteral("after clearing"));
    ProcessEvents();
    ASSERT_EQ(m_dialog->Model()->rowCount(), 1);
    EXPECT_EQ(m_dialog->Model()->RecordAt(0)->m_nId, last + 1);
    // A null record is ignored and adds no row.
    m_dialog->AddRecord(nullptr);
    EXPECT_EQ(m_dialog->Model()->rowCount(), 1);
    m_dialog.reset();
    EXPECT_EQ(GetEventViewerWindow(), nullptr) << "a destroyed viewer takes no more notices";
}

TEST_F(EventViewerTest, MenuOptionsAndSavedState)
{
    // The right click on the list and Options... clicked in its menu.
    const realinput::MenuResult options =
        realinput::RightClickCommand(m_list->viewport(), QPoint(10, 10), CEventViewerDlg::ID_OPTIONS, [](QMenu& menu) {
            // Checks the menu's contents during the same right click that chooses Options...,
            // before any column has been switched on.
            EXPECT_EQ(menu.actions().first()->text(), QStringLiteral("Clear All Events"));
            QAction* visibilityItem = FindCommand(&menu, 2753);
            ASSERT_NE(visibilityItem, nullptr);
            EXPECT_FALSE(visibilityItem->isChecked()) << "Slot is hidden by default";
        });
    EXPECT_TRUE(options.chosen) << options.why.toStdString();
    EXPECT_EQ(m_env.m_host.m_nMainProperties, 1);
    // With the newer style off, the same command must ask for an options sheet instead of the main
    // properties. Comparing the whole list also shows that exactly one sheet was asked for.
    m_env.m_host.m_nNewOptionsStyle = 0;
    m_env.m_ui.m_nCurrentSlot = 1;
    auto choose = [this](int id) {
        const realinput::MenuResult r = realinput::RightClickCommand(m_list->viewport(), QPoint(10, 10), id);
        EXPECT_TRUE(r.chosen) << id << ": " << r.why.toStdString();
    };
    choose(CEventViewerDlg::ID_OPTIONS);
    EXPECT_EQ(m_env.m_host.m_optionSheets, (std::vector<std::vector<int>>{{1, 2008, 6}}));

    choose(2753);   // show the Slot column
    choose(ID_SHOW_SEL_ALWAYS);
    EXPECT_TRUE(m_dialog->ShowSelectionAlways());
    m_dialog->resize(640, 260);
    // The first dialog must be gone before the second is made, so that its size and columns are
    // stored when the new one reads them.
    m_dialog.reset();
    const QString section = CEventViewerDlg::kSection;
    EXPECT_FALSE(m_env.Profile().HasEntry(section, QStringLiteral("ShowSelAlways"))) << "not remembered";
    CEventViewerDlg again;
    EXPECT_EQ(again.size(), QSize(640, 260));
    EXPECT_FALSE(again.ShowSelectionAlways());
    bool shown = false;
    // The second argument receives the check mark of the column's command, which here tells
    // whether the Slot column is shown.
    again.IsCommandEnabled(2753, &shown);
    EXPECT_TRUE(shown) << "the column layout is remembered";
}

} // namespace

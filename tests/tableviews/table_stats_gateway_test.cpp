// The table statistics window over a slot logged in at the local gateway:
// a rebuild starts every change at 0, a refresh shows what came since, and
// the rounding helpers the automation server takes from this module.
#include "support/TableFixture.h"

#include "controls/CommandIds.h"
#include "controls/FlatHeaderCtrl.h"
#include "controls/ListCtrlEx.h"
#include "controls/ListWindowParts.h"
#include "core/RoundScaled.h"
#include "session/OpenTables.h"
#include "session/RequestSocket.h"
#include "tablemodel/CellColors.h"
#include "tablemodel/TableBase.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/OrderbookOptions.h"
#include "tableviews/TableStatsDlg.h"
#include "tableviews/ViewExport.h"
#include "tableviews/export/TableExport.h"
#include "tests/support/CommandMenu.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

using TableStats = CTableFixture;

// The rows the window shows, by table name, with the replica's bytes.
struct Shown {
    // Holds only for the moment of the lookup: a sort, a rebuild or the hiding of empty tables can
    // move the table to another row, so take a fresh map after each of these.
    int row;
    // A running total copied under the read lock, not a difference. The tests subtract an earlier
    // total from a later one to get the change they expect.
    int64_t bytes;
};

// Joins the window's rows to the slot's open tables by uid. A row whose table is gone or has no
// replica is left out, so the map may be smaller than RowCount(). Should two tables share a name,
// the one inserted last replaces the other.
QHash<QString, Shown> ShownTables(CTableStatsDlg& dlg, CRequestSocket& s)
{
    QHash<QString, Shown> out;
    // Held over both loops, because the entries and their replicas are read through the slot's
    // shared list.
    CReadWriteLockGuard guard(s.m_openTablesLock, CReadWriteLockGuard::Read);
    for (int r = 0; r < dlg.RowCount(); ++r)
        for (const auto& entry : s.m_openTables)
            if (entry && entry->uid == dlg.Row(r).uid && entry->replica)
                out.insert(entry->tableName, {r, entry->replica->m_nTotalBytes});
    return out;
}

// Takes one window through a rebuild, two refreshes and three heading clicks. Each refresh is
// measured against what the update before it left behind, so another UpdateStats between these
// steps would shift the expected numbers.
TEST_F(TableStats, ChangesStartAtZeroAndFollowTheBytesReceived)
{
    ASSERT_TRUE(StartReady());
    CRequestSocket& s = Slot0();
    CTableStatsDlg dlg(&Frame());
    dlg.SetSession(&s);
    // The argument true asks for a rebuild, which sets the reference for later differences to
    // zero. That is why the Change cells read 0 although bytes have already arrived.
    dlg.UpdateStats(true);
    // Fatal, since an empty list would let the loop below pass without testing a single cell.
    ASSERT_GT(dlg.RowCount(), 3);
    for (int r = 0; r < dlg.RowCount(); ++r)
        EXPECT_EQ(dlg.CellText(r, CTableStatsDlg::ColChange), QStringLiteral("0")) << r;
    const QHash<QString, Shown> before = ShownTables(dlg, s);
    // The two absences mean something only together with the SECURITIES check after them, which
    // shows that the lookup did find tables and the map is not just empty.
    EXPECT_FALSE(before.contains(QStringLiteral("UPDATE_INFO")));
    EXPECT_FALSE(before.contains(QStringLiteral("UPDATE_DATA")));
    ASSERT_TRUE(before.contains(QStringLiteral("SECURITIES")));

    // The first refresh counts from the zeroed rows: every byte so far.
    dlg.UpdateStats(false);
    // The comparisons below need the totals to be those the refresh saw, so nothing pumps events
    // between the refresh and this read.
    QHash<QString, Shown> now = ShownTables(dlg, s);
    const Shown securities = now.value(QStringLiteral("SECURITIES"));
    // For a missing name value() gives a zeroed Shown, row 0 with 0 bytes. This check keeps such a
    // default from being compared as if it were the table.
    ASSERT_GT(securities.bytes, 0);
    EXPECT_EQ(dlg.Row(securities.row).bytesChange, securities.bytes);
    // Keeps only the digits, so the grouping in the cell does not matter: "12 345" compares as
    // 12345. A minus sign would be dropped as well, which is why bytesChange is compared as a
    // number first.
    EXPECT_EQ(dlg.CellText(securities.row, CTableStatsDlg::ColChange).remove(QRegularExpression(QStringLiteral("\\D"))),
              QString::number(securities.bytes));
    EXPECT_TRUE(dlg.Highlighted(securities.row, CTableStatsDlg::ColChange));

    // The next refresh shows only what came in between.
    const int64_t mark = securities.bytes;
    // Waits until the total has passed the mark, so the difference tested next is above zero.
    ASSERT_TRUE(PumpUntil([&] { return s.m_SECURITIES.m_nTotalBytes > mark; }))
        << "the demo market moves its prices";
    dlg.UpdateStats(false);
    now = ShownTables(dlg, s);
    const Shown later = now.value(QStringLiteral("SECURITIES"));
    // With 10000 bytes at the last refresh and 10400 now, the row must say 400. A refresh that
    // still counted from the rebuild would say 10400.
    EXPECT_EQ(dlg.Row(later.row).bytesChange, later.bytes - mark);
    // New prices alter existing securities and add none, so bytes grow while the row count stands
    // still. This keeps the two differences, and their highlights, apart.
    EXPECT_EQ(dlg.Row(later.row).rowsChange, 0);
    EXPECT_FALSE(dlg.Highlighted(later.row, CTableStatsDlg::ColRows)) << "the row count did not move";
    EXPECT_TRUE(dlg.windowTitle().startsWith(QStringLiteral("Demo: Table Statistics (")));

    // Headings sort: ascending, descending, then the opening order again.
    auto bytesOrder = [&] {
        const QHash<QString, Shown> shown = ShownTables(dlg, s);
        // Filled by row index, because the hash gives its entries in no useful order. A row
        // missing from the map would leave a 0 in its place.
        std::vector<int64_t> bytes(size_t(dlg.RowCount()));
        for (const Shown& t : shown)
            bytes[size_t(t.row)] = t.bytes;
        return bytes;
    };
    dlg.OnColumnClick(CTableStatsDlg::ColBytes);
    std::vector<int64_t> bytes = bytesOrder();
    EXPECT_TRUE(std::is_sorted(bytes.begin(), bytes.end()));
    dlg.OnColumnClick(CTableStatsDlg::ColBytes);
    bytes = bytesOrder();
    // Running backwards turns the ascending test into a descending one. Equal totals pass in both
    // directions.
    EXPECT_TRUE(std::is_sorted(bytes.rbegin(), bytes.rend()));
    dlg.OnColumnClick(CTableStatsDlg::ColBytes);
    // A sort column of -1 means no sort. The loop then wants strictly rising uids, so a table
    // listed twice would fail too.
    EXPECT_EQ(dlg.SortColumn(), -1);
    for (int r = 1; r < dlg.RowCount(); ++r)
        EXPECT_LT(dlg.Row(r - 1).uid, dlg.Row(r).uid);
    // Shown only now, and given its events, so that the window is laid out and painted before its
    // picture is taken.
    dlg.show();
    PumpEvents();
    EXPECT_FALSE(SaveScreenshot(&dlg, QStringLiteral("table_stats")).isEmpty());
}

// Finds where a table stands now, or gives -1 if it is not listed. The answer holds until the next
// sort or update that moves rows.
int RowOf(CTableStatsDlg& dlg, CRequestSocket& s, const QString& table)
{
    const QHash<QString, Shown> shown = ShownTables(dlg, s);
    // value() alone would answer row 0 for a missing table, and 0 is a valid row.
    return shown.contains(table) ? shown.value(table).row : -1;
}

// Every row of the list shows its table as it is now, and the list has one
// row per table shown: refreshes set the rows the list kept in place, so
// a cell left from an earlier refresh, or from the table an earlier row
// showed before a sort moved them, would be stale.
void ExpectRowsCurrent(CTableStatsDlg& dlg, CRequestSocket& s)
{
    // Takes the text by value because remove() edits the string in place. The sign is lost with
    // the other characters, so the comparisons below suit values of zero or more.
    const auto digits = [](QString text) { return text.remove(QRegularExpression(QStringLiteral("\\D"))); };
    // The loop runs over the dialog's rows and would not notice a surplus row in the list control,
    // so the two counts are compared first.
    ASSERT_EQ(dlg.List()->GetItemCount(), dlg.RowCount());
    // Kept for the entire loop, as entry is a plain pointer into the shared list and has to stay
    // valid until the last cell of its row is compared.
    CReadWriteLockGuard guard(s.m_openTablesLock, CReadWriteLockGuard::Read);
    for (int r = 0; r < dlg.RowCount(); ++r) {
        const TABLESTATROW& row = dlg.Row(r);
        const TABLEHANDLE* entry = nullptr;
        for (const auto& e : s.m_openTables)
            if (e && e->uid == row.uid)
                entry = e.get();
        // A failed ASSERT leaves this helper only; the test that called it goes on with its next
        // step.
        ASSERT_TRUE(entry && entry->replica) << r;
        const CTableBase& t = *entry->replica;
        SCOPED_TRACE(entry->tableName.toStdString());
        // A table without a caption is listed under its name. The cell may carry more text after
        // that, so only its start is compared.
        const QString caption = t.GetTableCaption().isEmpty() ? entry->tableName : t.GetTableCaption();
        EXPECT_TRUE(dlg.CellText(r, CTableStatsDlg::ColTable).startsWith(caption));
        EXPECT_EQ(digits(dlg.CellText(r, CTableStatsDlg::ColBytes)), QString::number(t.m_nTotalBytes));
        EXPECT_EQ(digits(dlg.CellText(r, CTableStatsDlg::ColRows)), QString::number(t.GetCount()));
        // A difference cannot be read off the replica's present totals, so the two change columns
        // are compared with the dialog's own row, unlike bytes and rows above.
        EXPECT_EQ(digits(dlg.CellText(r, CTableStatsDlg::ColChange)), QString::number(row.bytesChange));
        EXPECT_EQ(digits(dlg.CellText(r, CTableStatsDlg::ColChangedRows)), QString::number(row.receivedRowsChange));
        // The highlight must be on exactly when the difference is not zero, so a mark left over
        // from an earlier refresh fails just as a missing one does.
        EXPECT_EQ(dlg.Highlighted(r, CTableStatsDlg::ColChange), row.bytesChange != 0);
        EXPECT_EQ(dlg.Highlighted(r, CTableStatsDlg::ColRows), row.rowsChange != 0);
    }
}

// Each step changes which table a list row stands for, what its numbers are, or how many rows
// there are, and then has ExpectRowsCurrent compare the cells again.
TEST_F(TableStats, RefreshesKeepEveryRowCurrentAsRowsMoveComeAndGo)
{
    ASSERT_TRUE(StartReady());
    CRequestSocket& s = Slot0();
    CTableStatsDlg dlg(&Frame());
    dlg.SetSession(&s);
    dlg.show();
    dlg.UpdateStats(true);
    ExpectRowsCurrent(dlg, s);
    dlg.UpdateStats(false);
    ExpectRowsCurrent(dlg, s);

    // Most bytes first: the rows the list kept now show other tables.
    dlg.OnColumnClick(CTableStatsDlg::ColBytes);
    // The click before gave ascending order; this one turns it to descending, which
    // SortDirection() reports as -1.
    dlg.OnColumnClick(CTableStatsDlg::ColBytes);
    ASSERT_EQ(dlg.SortDirection(), -1);
    ExpectRowsCurrent(dlg, s);
    const int64_t mark = s.m_SECURITIES.m_nTotalBytes;
    ASSERT_TRUE(PumpUntil([&] { return s.m_SECURITIES.m_nTotalBytes > mark; })) << "the demo market moves its prices";
    // More bytes have come in, so this refresh may reorder the sorted rows as well as change their
    // numbers.
    dlg.UpdateStats(false);
    ExpectRowsCurrent(dlg, s);
    // With no wait before it, this refresh has to replace the differences just shown by new ones,
    // often 0, and take their highlights away.
    dlg.UpdateStats(false);
    ExpectRowsCurrent(dlg, s);

    // Empty tables hidden: their rows go, the others stay current; shown
    // again, they come back as rows of their own.
    int empty = 0;
    {
        // The lock has a block of its own, so it is released before the refreshes and before
        // ExpectRowsCurrent takes it again.
        CReadWriteLockGuard guard(s.m_openTablesLock, CReadWriteLockGuard::Read);
        // Counted while the empty tables are still listed. With 10 rows of which 4 are empty, 6
        // must remain after the switch.
        for (int r = 0; r < dlg.RowCount(); ++r)
            for (const auto& e : s.m_openTables)
                if (e && e->uid == dlg.Row(r).uid && e->replica && e->replica->GetCount() == 0)
                    ++empty;
    }
    ASSERT_GT(empty, 0) << "the demo slot has tables without rows";
    const int all = dlg.RowCount();
    // Setting the member only stores the choice; the refresh after it is what drops the rows or
    // brings them back.
    dlg.m_bHideEmptyRows = true;
    dlg.UpdateStats(false);
    EXPECT_EQ(dlg.RowCount(), all - empty);
    ExpectRowsCurrent(dlg, s);
    dlg.m_bHideEmptyRows = false;
    dlg.UpdateStats(false);
    EXPECT_EQ(dlg.RowCount(), all);
    ExpectRowsCurrent(dlg, s);
    PumpEvents();
    // Sorted by a right-aligned column, every heading stays whole beside its
    // arrow.
    const auto* list = dlg.findChild<CListCtrlEx*>(QStringLiteral("ctl1441"));
    ASSERT_NE(list, nullptr);
    const CFlatHeaderCtrl* header = list->GetFlatHeader();
    ASSERT_NE(header, nullptr);
    for (int c = 0; c < header->count(); ++c)
        EXPECT_GE(header->sectionSize(c), header->GetItemWidth(header->GetItem(c), true) + header->Spacing())
            << "column " << c << " cuts its heading";
    EXPECT_FALSE(SaveScreenshot(&dlg, QStringLiteral("table_stats_refreshed")).isEmpty());
}

// Takes the name's text colour from the list's own colour lookup instead of from the screen, so it
// also works in the menu test, where the window is not shown.
COLORREF NameColour(CTableStatsDlg& dlg, int row)
{
    LVCellColors colours;
    dlg.List()->GetCellColors(row, CTableStatsDlg::ColTable, colours);
    return colours.crText;
}

// Gives false for an unchecked item and also for one that is not in the menu. A test that expects
// false has to make sure of the item by other means, as the menu test does by asking isEnabled()
// first.
bool Checked(std::unique_ptr<QMenu>& menu, int id)
{
    const QAction* action = FindCommand(menu.get(), id);
    return action && action->isChecked();
}

// Builds the menu, updates its states and calls OnCommand directly, so no menu loop runs. The
// ORDERS window is opened before the rebuild, and its row number is reused up to the close,
// because the test neither sorts nor updates the list in between.
TEST_F(TableStats, TheMenuShowsHidesClosesAndExportsTheSelectedTablesWindow)
{
    ASSERT_TRUE(StartReady());
    CRequestSocket& s = Slot0();
    CChildFrame* orders = OpenTable(QStringLiteral("ORDERS"));
    ASSERT_NE(orders, nullptr);
    CTableStatsDlg dlg(&Frame());
    dlg.SetSession(&s);
    dlg.UpdateStats(true);
    const int row = RowOf(dlg, s, QStringLiteral("ORDERS"));
    ASSERT_GE(row, 0);
    // BuildContextMenu takes a screen position and decides by it whether the click was over a
    // heading. This point lies in the list's body, so the menu must come without the sort items.
    const QPoint body = dlg.List()->viewport()->mapToGlobal(QPoint(5, 5));

    // Without a selection only the window-wide items work.
    dlg.SelectRow(-1);
    auto menu = dlg.BuildContextMenu(body);
    dlg.UpdateMenu(menu.get());
    for (int id : {CTableStatsDlg::ID_SHOW_TABLE, CTableStatsDlg::ID_HIDE_TABLE, CTableStatsDlg::ID_CLOSE_TABLE,
                   CTableStatsDlg::ID_AUTO_SAVE, CTableStatsDlg::ID_TABLE_PROPERTIES})
        EXPECT_FALSE(FindCommand(menu.get(), id)->isEnabled()) << id;
    EXPECT_TRUE(FindCommand(menu.get(), CTableStatsDlg::ID_HIDE_EMPTY_ROWS)->isEnabled());
    EXPECT_EQ(FindCommand(menu.get(), ID_SORT_ASCENDING), nullptr) << "not over a heading";

    dlg.SelectRow(row);
    // UpdateMenu sets the item states once, for the moment it is called, so the test builds and
    // updates a new menu after a change of selection or state.
    menu = dlg.BuildContextMenu(body);
    dlg.UpdateMenu(menu.get());
    EXPECT_TRUE(FindCommand(menu.get(), CTableStatsDlg::ID_AUTO_SAVE)->isEnabled()) << "the table has a window";
    EXPECT_FALSE(Checked(menu, CTableStatsDlg::ID_AUTO_SAVE));
    // The expected name colours are worked out from the list's present background, so the checks
    // do not depend on one fixed colour scheme.
    const COLORREF back = dlg.List()->GetBkColor();
    EXPECT_EQ(NameColour(dlg, row), ContrastBlue(TintBlue(back))) << "shown in a window";

    // Auto Save switches the window's export and the replica's copy together.
    CMteView* view = orders->View();
    // The command is a toggle: this call switches the export on, and the same call further down
    // switches it off.
    dlg.OnCommand(CTableStatsDlg::ID_AUTO_SAVE);
    EXPECT_EQ(view->Replica()->AutoExport, 1);
    EXPECT_EQ(ViewExporter(*view)->AutoExport, 1);
    // No UpdateStats runs before this read, so the cell has to follow the command itself. It shows
    // the period while the export is on and is empty while it is off.
    EXPECT_EQ(dlg.CellText(row, CTableStatsDlg::ColAutoSave), QString::number(view->Replica()->AutoExportPeriod));
    menu = dlg.BuildContextMenu(body);
    dlg.UpdateMenu(menu.get());
    EXPECT_TRUE(Checked(menu, CTableStatsDlg::ID_AUTO_SAVE));
    dlg.OnCommand(CTableStatsDlg::ID_AUTO_SAVE);
    EXPECT_EQ(view->Replica()->AutoExport, 0);
    EXPECT_EQ(ViewExporter(*view)->AutoExport, 0);
    EXPECT_TRUE(dlg.CellText(row, CTableStatsDlg::ColAutoSave).isEmpty());

    // Hide and show again; the name's colour follows.
    dlg.OnCommand(CTableStatsDlg::ID_HIDE_TABLE);
    EXPECT_TRUE(orders->isHidden());
    EXPECT_EQ(NameColour(dlg, row), ContrastMagenta(TintBlue(back))) << "a hidden window";
    dlg.OnCommand(CTableStatsDlg::ID_SHOW_TABLE);
    EXPECT_FALSE(orders->isHidden());

    // Close is posted: the window goes once the menu has ended.
    QPointer<CChildFrame> closing(orders);
    dlg.OnCommand(CTableStatsDlg::ID_CLOSE_TABLE);
    // The QPointer becomes null when the frame is destroyed, so it can still be asked once the
    // plain orders pointer may no longer be used. It is set here because no events have run since
    // the command.
    EXPECT_FALSE(closing.isNull());
    EXPECT_TRUE(PumpUntil([&] { return closing.isNull() && !TableFrame(QStringLiteral("ORDERS")); }));

    // Hiding a table without a window opens none.
    dlg.UpdateStats(true);
    QString bare;
    const QHash<QString, Shown> shown = ShownTables(dlg, s);
    // Takes the first listed table that has no window. Hash order is arbitrary, so the table
    // picked may differ from run to run.
    for (auto it = shown.cbegin(); bare.isEmpty() && it != shown.cend(); ++it)
        if (!s.HasTableWindow(it.key(), QString()) && it.key() != QLatin1String("ORDERBOOK"))
            bare = it.key();
    ASSERT_FALSE(bare.isEmpty());
    dlg.SelectRow(RowOf(dlg, s, bare));
    dlg.OnCommand(CTableStatsDlg::ID_HIDE_TABLE);
    // Lets a window opened by a posted request appear before the two checks say there is none.
    PumpEvents();
    EXPECT_EQ(s.HasTableWindow(bare, QString()), 0) << bare.toStdString();
    EXPECT_EQ(TableFrame(bare), nullptr);
}

// Goes through clicks on the headings and rows and through the menus these open, where the test
// above calls the dialog's methods directly.
TEST_F(TableStats, HeadingsSortAndHideColumnsAndPropertiesOpenForTheTable)
{
    ASSERT_TRUE(StartReady());
    CRequestSocket& s = Slot0();
    CTableStatsDlg dlg(&Frame());
    dlg.SetSession(&s);
    dlg.resize(520, 320);
    dlg.show();
    dlg.UpdateStats(true);
    PumpEvents();
    QHeaderView* header = dlg.List()->horizontalHeader();
    QWidget* heading = header->viewport();
    const QPoint onBytes(header->sectionViewportPosition(CTableStatsDlg::ColBytes) + 5, header->height() / 2);
    // A right click there, and the command clicked in the menu it opens.
    auto choose = [](QWidget* target, QPoint at, int id, const std::function<void(QMenu&)>& look = {}) {
        // The look callback runs on the open menu before the command is clicked, so it sees the
        // states from before the command. A failed ASSERT in it leaves only the callback.
        const realinput::MenuResult r = realinput::RightClickCommand(target, at, id, look);
        EXPECT_TRUE(r.chosen) << id << ": " << r.why.toStdString();
    };

    choose(heading, onBytes, ID_SORT_DESCENDING, [](QMenu& menu) {
        const QList<QAction*> items = menu.actions();
        ASSERT_GE(items.size(), 4);
        EXPECT_EQ(CommandId(items[0]), int(ID_SORT_ASCENDING));
        EXPECT_TRUE(items[0]->text().contains(QStringLiteral("Bytes In")));
        EXPECT_EQ(CommandId(items[1]), int(ID_SORT_DESCENDING));
        EXPECT_EQ(CommandId(items[2]), int(ID_SORT_NONE));
        EXPECT_TRUE(items[3]->isSeparator());
        EXPECT_TRUE(items[0]->isEnabled());
        EXPECT_FALSE(items[2]->isEnabled()) << "nothing sorted yet";
    });
    EXPECT_EQ(dlg.SortColumn(), int(CTableStatsDlg::ColBytes));
    EXPECT_EQ(dlg.SortDirection(), -1);
    choose(heading, onBytes, ID_SORT_NONE, [](QMenu& menu) {
        EXPECT_FALSE(realinput::CommandIn(&menu, ID_SORT_DESCENDING)->isEnabled()) << "already descending";
    });
    EXPECT_EQ(dlg.SortColumn(), -1);
    for (int r = 1; r < dlg.RowCount(); ++r)
        EXPECT_LT(dlg.Row(r - 1).uid, dlg.Row(r).uid) << "the opening order";

    // The Visibility pop-up lists the seven headings, before Resize To Fit.
    const int change = 2500 + CTableStatsDlg::ColChange;
    // The id is 2500 plus the column's index, so this picks the item that shows or hides the
    // Change column.
    choose(heading, onBytes, change, [](QMenu& menu) {
        QMenu* visibility = nullptr;
        for (QAction* a : menu.actions())
            if (a->menu() && a->text() == QStringLiteral("Visibility"))
                visibility = a->menu();
        ASSERT_NE(visibility, nullptr);
        // There is one item per column in column order, so a column's index also finds its item.
        ASSERT_EQ(visibility->actions().size(), int(CTableStatsDlg::ColumnCount));
        EXPECT_EQ(visibility->actions()[CTableStatsDlg::ColChange]->text(), QStringLiteral("Change"));
        EXPECT_TRUE(visibility->actions()[CTableStatsDlg::ColChange]->isChecked());
    });
    EXPECT_FALSE(dlg.List()->IsColumnVisible(CTableStatsDlg::ColChange));
    // The same command again brings the column back. The look comes before the click, so the item
    // must still be unchecked there.
    choose(heading, onBytes, change, [change](QMenu& menu) {
        QAction* item = realinput::CommandIn(&menu, change);
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->isChecked());
    });
    EXPECT_TRUE(dlg.List()->IsColumnVisible(CTableStatsDlg::ColChange));

    // Show Selection Always tints the selected row.
    const int row = RowOf(dlg, s, QStringLiteral("SECURITIES"));
    ASSERT_GE(row, 0);
    QWidget* body = dlg.List()->viewport();
    QString why;
    ASSERT_TRUE(realinput::ClickRow(dlg.List(), row, CTableStatsDlg::ColRows, Qt::NoModifier, &why)) << why.toStdString();
    const QPoint onRow = dlg.List()->visualRect(dlg.List()->model()->index(row, CTableStatsDlg::ColRows)).center();
    choose(body, onRow, CTableStatsDlg::ID_HIGHLIGHT_CHANGES);
    choose(body, onRow, ID_SHOW_SEL_ALWAYS);
    // Clicked once more after the two menu commands, so that the row is sure to be selected when
    // its colour is read.
    ASSERT_TRUE(realinput::ClickRow(dlg.List(), row, CTableStatsDlg::ColRows, Qt::NoModifier, &why)) << why.toStdString();
    LVCellColors colours;
    dlg.List()->GetCellColors(row, CTableStatsDlg::ColRows, colours);
    EXPECT_EQ(colours.crBack, TintBlue(dlg.List()->GetBkColor()));

    // Table Properties opens the table's properties dialog, which is the
    // main window's open options dialog while it runs; Escape leaves it.
    QString title;
    bool wasOptionsWindow = false;
    // Must be in place before the command is chosen: the dialog runs modally, so choose() returns
    // only after it has closed, and until then just this callback can look at it.
    WhenModalDialog<COrderbookOptions>([&](COrderbookOptions& d) {
        title = d.windowTitle();
        wasOptionsWindow = App().m_pOptionsWindow == &d;
        EXPECT_FALSE(SaveScreenshot(&d, QStringLiteral("table_stats_properties")).isEmpty());
        realinput::Key(&d, Qt::Key_Escape);
    });
    EXPECT_TRUE(dlg.IsCommandEnabled(CTableStatsDlg::ID_TABLE_PROPERTIES)) << "one row selected";
    choose(body, onRow, CTableStatsDlg::ID_TABLE_PROPERTIES);
    EXPECT_EQ(title, QStringLiteral("Demo: Table Properties"));
    EXPECT_TRUE(wasOptionsWindow);
    EXPECT_TRUE(App().m_pOptionsWindow.isNull());
    EXPECT_FALSE(SaveScreenshot(&dlg, QStringLiteral("table_stats_menu")).isEmpty());
}

// The value is multiplied by the scale first and the product is rounded, so the result depends on
// the product as a double and not on the decimal digits in the source.
TEST(RoundScaledValues, HalvesAwayFromZeroAndNaNTheSmallest)
{
    EXPECT_EQ(RoundScaled(1.005, 100), 100) << "the product is 100.49999999999999";
    // The product is exactly -12.5, a true half, and goes away from zero to -13. Rounding halves
    // upwards would give -12.
    EXPECT_EQ(RoundScaled(-0.125, 100), -13);
    EXPECT_EQ(RoundScaled(2.5, 1), 3);
    EXPECT_EQ(RoundScaled(-2.5, 1), -3);
    // Casting NaN to an integer is undefined in C++, so the result is fixed as the smallest value
    // of the type, -2147483648 for 32 bits.
    EXPECT_EQ(RoundScaled(std::nan(""), 100), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(RoundScaled64(std::nan(""), 100), std::numeric_limits<int64_t>::min());
    // The 64-bit variant has to treat halves as the 32-bit one does.
    EXPECT_EQ(RoundScaled64(-0.125, 100), -13);
}

} // namespace

/*
 * Checks the grid as a data model: what a cell, state, size, sort or selection query returns after
 * a call, mostly without a shown window. Stored grids are built directly with their counts, while
 * virtual ones come from a host struct that pairs a grid with an owner answering each display
 * request. That owner records its requests and cache hints, so tests can tell how often the grid
 * asked as well as what it got. The sort tests share a fixture whose rows carry their original
 * number in both text and height. A grid subclass that runs out of cells shows what stays behind
 * when growth fails halfway.
 */
#include "controls/GridCtrl.h"

#include "support/GridTestOwner.h"
#include "support/WidgetTest.h"

#include <new>

namespace {

class GridModelTest : public WidgetTest {};

// A virtual grid whose owner answers "v<row>.<col>".
struct VirtualHost {
    GridTestOwner owner;
    CGridCtrl* grid;

    // Virtual mode is switched on while the grid is still empty; the totals follow, and the fixed
    // counts come last, because a fixed count above the row count would raise the row count.
    VirtualHost(int rows, int cols, int fixedRows, int fixedCols)
    {
        grid = owner.Adopt(new CGridCtrl);
        grid->SetVirtualMode(true);
        grid->SetRowCount(rows);
        grid->SetColumnCount(cols);
        grid->SetFixedRowCount(fixedRows);
        grid->SetFixedColumnCount(fixedCols);
        // The text is built from the position in the request, so a wrong row or column shows up in
        // the answer: cell (2, 2) must read "v2.2".
        owner.fill = [](GRIDDISPINFO* info) {
            info->item.strText = QStringLiteral("v%1.%2").arg(info->item.row).arg(info->item.col);
        };
    }
};

TEST_F(GridModelTest, VirtualModeHandsOutOneSharedCell)
{
    VirtualHost host(10, 4, 1, 1);
    CGridCellBase* first = host.grid->GetCell(2, 2);
    EXPECT_EQ(first->GetText(), QStringLiteral("v2.2"));
    // Asking for another cell refills the record that `first` points at. A caller has to take what
    // it needs from a virtual cell before it asks for the next one.
    CGridCellBase* second = host.grid->GetCell(3, 1);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetText(), QStringLiteral("v3.1"));
    // Two GetCell calls make two requests; the GetText calls only read the record already filled.
    EXPECT_EQ(host.owner.displayRequests, 2);
    EXPECT_EQ(host.grid->GetCell(10, 0), nullptr);
    EXPECT_EQ(host.owner.displayRequests, 2);   // nothing asked outside the grid

    // Edited text lands in the grid's edit text; the setters that store report failure.
    EXPECT_FALSE(host.grid->SetItemText(4, 2, QStringLiteral("typed")));
    EXPECT_EQ(host.grid->m_strVirtualEditText, QStringLiteral("typed"));
    // The typed text is not kept for the cell: reading it asks the owner again, which still
    // answers by position.
    EXPECT_EQ(host.grid->GetItemText(4, 2), QStringLiteral("v4.2"));
    EXPECT_FALSE(host.grid->SetItemBackColor(4, 2, RgbRef(1, 2, 3)));
    EXPECT_FALSE(host.grid->SetCell(4, 2, nullptr));
}

TEST_F(GridModelTest, VirtualCellStateComesFromPositionFocusAndSelection)
{
    VirtualHost host(6, 5, 1, 1);
    // Focus and selection go to different cells, so that each bit can be seen alone.
    host.grid->SetFocusCell(2, 3);
    host.grid->SetSelectedRange(3, 2, 3, 2);
    // States are compared whole, so a surplus bit fails as well as a missing one. With one fixed
    // row and one fixed column, (0, 0) lies in both and carries three bits, while (4, 4) lies in
    // neither and carries none.
    struct Case {
        int row, col;
        unsigned state;
    } cases[] = {
        {0, 0, GVIS_FIXED | GVIS_FIXEDROW | GVIS_FIXEDCOL},
        {0, 2, GVIS_FIXED | GVIS_FIXEDROW},
        {4, 0, GVIS_FIXED | GVIS_FIXEDCOL},
        {2, 3, GVIS_FOCUSED},
        {3, 2, GVIS_SELECTED},
        {4, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.col);
        EXPECT_EQ(host.grid->GetItemState(c.row, c.col), c.state);
    }
    // The record starts from the default cell of the position.
    host.grid->GetDefaultCell(true, false)->SetFormat(GridDT::CENTER | GridDT::SINGLELINE);
    // The arguments of GetDefaultCell are fixed row, then fixed column. Cell (0, 3) is in the
    // fixed row but right of the fixed column, so it takes the (true, false) default changed
    // above.
    EXPECT_EQ(host.grid->GetCell(0, 3)->GetFormat(), unsigned(GridDT::CENTER | GridDT::SINGLELINE));
}

TEST_F(GridModelTest, AVirtualCallbackIsAskedInsteadOfTheOwner)
{
    VirtualHost host(5, 3, 0, 0);
    quintptr seen = 0;
    host.grid->SetCallbackFunc(
        [&](GRIDDISPINFO* info, quintptr data) {
            seen = data;
            info->item.strText = QStringLiteral("cb");
            info->item.crFgClr = RgbRef(9, 9, 9);
            return true;
        },
        77);
    const CGridCellBase* cell = host.grid->GetCell(1, 1);
    EXPECT_EQ(cell->GetText(), QStringLiteral("cb"));
    EXPECT_EQ(cell->GetTextClr(), RgbRef(9, 9, 9));
    // The number given with the callback is handed back on each call, which lets a host find its
    // own data again.
    EXPECT_EQ(seen, 77u);
    // The callback's answer replaces the owner's: otherwise the text would be "v1.1" and the count
    // 1.
    EXPECT_EQ(host.owner.displayRequests, 0);
}

TEST_F(GridModelTest, RowsAndColumnsTakeTheirDefaultSizes)
{
    // The grid starts at 2 x 2 and grows only after the defaults have changed, so row 3 and column
    // 2, read below, are new ones that took the changed sizes.
    CGridCtrl grid(2, 2);
    grid.GetDefaultCell(false, false)->SetHeight(21);
    grid.GetDefaultCell(false, false)->SetWidth(33);
    grid.GetDefaultCell(false, true)->SetWidth(77);
    grid.SetRowCount(4);
    grid.SetColumnCount(3);
    EXPECT_EQ(grid.GetRowHeight(3), 21);
    EXPECT_EQ(grid.GetColumnWidth(2), 77);   // the fixed-column default, not the normal one
    // -1 stands for an index outside the grid, here row 4 of rows 0 to 3. It can't be mistaken for
    // a size, as 0 is a valid one and means hidden.
    EXPECT_EQ(grid.GetRowHeight(4), -1);
    EXPECT_EQ(grid.GetColumnWidth(-1), -1);
    // Column 1 exists and is refused for its negative width; row 9 below has a valid height and is
    // refused because it doesn't exist.
    EXPECT_FALSE(grid.SetColumnWidth(1, -3));
    EXPECT_FALSE(grid.SetRowHeight(9, 10));

    // Fixed rows beyond the row count raise it first.
    EXPECT_TRUE(grid.SetFixedRowCount(6));
    EXPECT_EQ(grid.GetRowCount(), 6);
    EXPECT_EQ(grid.GetFixedRowCount(), 6);
    // Shrinking below the fixed count lowers it.
    EXPECT_TRUE(grid.SetRowCount(3));
    // Three rows are left of six, so the fixed count of 6 comes down to 3 and the whole grid is
    // header.
    EXPECT_EQ(grid.GetFixedRowCount(), 3);
    EXPECT_EQ(grid.GetCell(3, 0), nullptr);
}

TEST_F(GridModelTest, FixedBitsFollowTheFixedCounts)
{
    CGridCtrl grid(4, 4);
    // The colour is given while (1, 2) is still a body cell. Making row 1 fixed afterwards drops
    // it, so colours for headers have to be set after the fixed counts.
    grid.SetItemBackColor(1, 2, RgbRef(1, 1, 1));
    grid.SetFixedRowCount(2);
    grid.SetFixedColumnCount(1);
    EXPECT_EQ(grid.GetItemState(0, 0), unsigned(GVIS_FIXED | GVIS_FIXEDROW | GVIS_FIXEDCOL));
    EXPECT_EQ(grid.GetItemState(1, 2), unsigned(GVIS_FIXED | GVIS_FIXEDROW));
    EXPECT_EQ(grid.GetCell(1, 2)->GetBackClr(), ColorAutomatic);   // a header takes the header colours
    EXPECT_EQ(grid.GetItemState(3, 0), unsigned(GVIS_FIXED | GVIS_FIXEDCOL));
    EXPECT_EQ(grid.GetItemState(3, 3), 0u);

    // Row 1 leaves the header. Its cell in column 0 loses only the row bit, since the fixed column
    // still holds it; GVIS_FIXED goes only when neither applies, as in (1, 2).
    grid.SetFixedRowCount(1);
    EXPECT_EQ(grid.GetItemState(1, 0), unsigned(GVIS_FIXED | GVIS_FIXEDCOL));   // still in the fixed column
    EXPECT_EQ(grid.GetItemState(1, 2), 0u);
    grid.SetFixedColumnCount(0);
    EXPECT_EQ(grid.GetItemState(0, 0), unsigned(GVIS_FIXED | GVIS_FIXEDROW));
    EXPECT_EQ(grid.GetItemState(2, 0), 0u);
    // Cells of grown columns know their place.
    grid.SetColumnCount(6);
    // Column 5 is created after the fixed row was set, so its header cell must get the bits on
    // creation.
    EXPECT_EQ(grid.GetItemState(0, 5), unsigned(GVIS_FIXED | GVIS_FIXEDROW));
}

TEST_F(GridModelTest, ModifiedMarks)
{
    CGridCtrl grid(3, 3, 1, 1);
    grid.SetModified(false);
    // One cell from each area: corner, fixed row, fixed column and body.
    for (auto [row, col] : {std::pair{0, 0}, {0, 2}, {2, 0}, {2, 2}}) {
        grid.SetModified(true, row, col);
        EXPECT_TRUE(grid.GetModified(row, col)) << row << "," << col;
    }
    // Marking single cells marks the grid too, and the call without a cell below clears both
    // levels.
    EXPECT_TRUE(grid.GetModified());
    grid.SetModified(false);
    EXPECT_FALSE(grid.GetModified(2, 2));
    EXPECT_FALSE(grid.GetModified(0, 0));

    // A change in the sort column ends the sorted state.
    grid.SetSortColumn(2);
    // Cell (1, 2) lies in sort column 2, so its new text may no longer fit the order; -1 means
    // that no column is sorted.
    EXPECT_TRUE(grid.SetItemText(1, 2, QStringLiteral("new")));
    EXPECT_EQ(grid.GetSortColumn(), -1);
}

TEST_F(GridModelTest, AutoSizeMeasuresTheRowsOfTheStyle)
{
    CGridCtrl grid(4, 2, 0, 0);
    grid.SetItemText(0, 1, QStringLiteral("a much wider text than the rest"));
    grid.SetItemText(2, 1, QStringLiteral("short"));
    const int widest = grid.GetCell(0, 1)->GetCellExtent(nullptr).width();

    // Style 1 measures the fixed rows only; without fixed rows the column hides.
    EXPECT_TRUE(grid.AutoSizeColumn(1, GVS_HEADER));
    EXPECT_EQ(grid.GetColumnWidth(1), 0);
    EXPECT_FALSE(grid.AutoSizeColumn(1, GVS_BOTH));   // hidden: left alone
    // A width of 0 means hidden and would be refused again, so the column is shown before it is
    // measured.
    grid.SetColumnWidth(1, 10);
    // Without fixed rows, row 0 counts as data and its long text decides the width.
    EXPECT_TRUE(grid.AutoSizeColumn(1, GVS_DATA));
    EXPECT_EQ(grid.GetColumnWidth(1), widest);
    EXPECT_FALSE(grid.AutoSizeColumn(5));

    // Row 0 now becomes a header and GVS_DATA passes over it, which leaves "short" in row 2 as the
    // widest text.
    grid.SetFixedRowCount(1);
    grid.SetColumnWidth(1, 10);
    EXPECT_TRUE(grid.AutoSizeColumn(1, GVS_DATA));
    EXPECT_EQ(grid.GetColumnWidth(1), grid.GetCell(2, 1)->GetCellExtent(nullptr).width());

    EXPECT_TRUE(grid.AutoSizeRow(2));
    EXPECT_EQ(grid.GetRowHeight(2), grid.GetCell(2, 1)->GetCellExtent(nullptr).height());
}

TEST_F(GridModelTest, VirtualAutoSizeIsFramedByCacheHints)
{
    VirtualHost host(8, 3, 1, 1);
    // Drops what was recorded while the grid was built, so the counts below come from the
    // measuring alone.
    host.owner.Clear();
    EXPECT_TRUE(host.grid->AutoSizeColumn(2));   // virtual mode measures the fixed rows
    ASSERT_EQ(host.owner.hints.size(), 2u);
    // The first hint names the cells about to be asked for, here the single header cell of column
    // 2; the range of -1 closes the frame.
    EXPECT_EQ(host.owner.hints[0], CCellRange(0, 2, 0, 2));
    EXPECT_EQ(host.owner.hints[1], CCellRange(-1, -1, -1, -1));
    EXPECT_EQ(host.owner.displayRequests, 1);
}

// Six rows below one header, each traceable after a sort: column 1 holds the original row number
// and the height is 20 plus that number, so "charlie" from row 3 carries "3" and 23 pixels. The
// keys mix capitals and small letters to tell ordinal order from order without regard to case.
class GridSortTest : public GridModelTest {
protected:
    void SetUp() override
    {
        grid = std::make_unique<CGridCtrl>(7, 2, 1, 0);
        const QStringList keys = {QStringLiteral("Header"), QStringLiteral("delta"), QStringLiteral("Alpha"),
                                  QStringLiteral("charlie"), QStringLiteral("Bravo"), QStringLiteral("alpha"),
                                  QStringLiteral("Echo")};
        for (int row = 0; row < keys.size(); ++row) {
            grid->SetItemText(row, 0, keys[row]);
            grid->SetItemText(row, 1, QString::number(row));
            grid->SetRowHeight(row, 20 + row);
        }
    }
    // Reads the header as well, so a sort that moves it is noticed.
    QStringList Column(int col) const
    {
        QStringList out;
        for (int row = 0; row < grid->GetRowCount(); ++row)
            out << grid->GetItemText(row, col);
        return out;
    }
    std::unique_ptr<CGridCtrl> grid;
};

TEST_F(GridSortTest, SortingMovesWholeRowsBelowTheHeader)
{
    grid->SetFocusCell(2, 1);
    grid->SetSelectedRange(1, 0, 3, 1);
    // Without a selection beforehand, the count of 0 after the sort would prove nothing.
    ASSERT_GT(grid->GetSelectedCount(), 0);

    EXPECT_TRUE(grid->SortByText(0, true));
    // Ordinal order: capitals before small letters.
    EXPECT_EQ(Column(0), (QStringList{"Header", "Alpha", "Bravo", "Echo", "alpha", "charlie", "delta"}));
    // The original row numbers follow the keys: "Alpha" came from row 2 and "alpha" from row 5.
    EXPECT_EQ(Column(1), (QStringList{"0", "2", "4", "6", "5", "3", "1"}));
    // Heights travel with their rows.
    EXPECT_EQ(grid->GetRowHeight(1), 22);
    // "delta", once row 1 with height 21, is now last.
    EXPECT_EQ(grid->GetRowHeight(6), 21);
    // A default CCellID means no cell. Focus and selection are positions, and after a sort these
    // would name other contents.
    EXPECT_EQ(grid->GetFocusCell(), CCellID());
    EXPECT_EQ(grid->GetSelectedCount(), 0);
    EXPECT_EQ(grid->GetSortColumn(), 0);

    EXPECT_TRUE(grid->SortByText(0, false));
    EXPECT_EQ(Column(0), (QStringList{"Header", "delta", "charlie", "alpha", "Echo", "Bravo", "Alpha"}));
    EXPECT_FALSE(grid->GetSortAscending());
    EXPECT_FALSE(grid->SortByText(5, true));
}

TEST_F(GridSortTest, AHostCompareFunctionDecides)
{
    grid->SetCompareFunction([](const CGridCellBase* a, const CGridCellBase* b, quintptr) {
        return QString::compare(a->GetText(), b->GetText(), Qt::CaseInsensitive);
    });
    EXPECT_TRUE(grid->SortByText(0, true));
    const QStringList sorted = Column(0);
    // "Alpha" and "alpha" are equal to this function, so their order is left open and the check
    // starts at index 4, behind the header, both of them and "Bravo".
    EXPECT_EQ(sorted.mid(4), (QStringList{"charlie", "delta", "Echo"}));
    EXPECT_EQ(sorted.first(), QStringLiteral("Header"));
}

TEST_F(GridModelTest, SortingAVirtualGridOnlySetsTheSortState)
{
    VirtualHost host(6, 2, 1, 0);
    host.grid->SetFocusCell(3, 1);
    EXPECT_TRUE(host.grid->SortByText(1, false));
    EXPECT_EQ(host.grid->GetSortColumn(), 1);
    EXPECT_FALSE(host.grid->GetSortAscending());
    EXPECT_EQ(host.grid->GetFocusCell(), CCellID());
    // No row moves here: the grid only notes column and direction, and row 1 still shows what the
    // owner gives for row 1. Ordering the data is up to the owner.
    EXPECT_EQ(host.grid->GetItemText(1, 1), QStringLiteral("v1.1"));
}

TEST_F(GridModelTest, SelectedCellsFarApartStayApart)
{
    // Rows 1 and 65,537 differ by 65,536: one key each.
    VirtualHost host(70000, 3, 1, 1);
    host.grid->SetItemState(1, 1, GVIS_SELECTED);
    // In 16 bits row 65,537 would wrap to 1 and merge with the cell above.
    host.grid->SetItemState(65537, 1, GVIS_SELECTED);
    EXPECT_EQ(host.grid->GetSelectedCount(), 2);
    EXPECT_TRUE(host.grid->IsCellSelected(1, 1));
    EXPECT_TRUE(host.grid->IsCellSelected(65537, 1));
    EXPECT_FALSE(host.grid->IsCellSelected(65537, 2));
    // This is the bounding range of the selection, not proof that the cells between are selected.
    EXPECT_EQ(host.grid->GetSelectedCellRange(), CCellRange(1, 1, 65537, 1));
    host.grid->SetItemState(1, 1, 0);
    EXPECT_TRUE(host.grid->IsCellSelected(65537, 1));
    EXPECT_EQ(host.grid->GetSelectedCount(), 1);
}

TEST_F(GridModelTest, ColumnBordersOnlyInHeaderRowsAndNeverLeftOfColumnZero)
{
    GridTestOwner owner;
    CGridCtrl* grid = owner.Adopt(new CGridCtrl(5, 4, 1, 0));
    owner.resize(400, 200);
    owner.show();
    for (int col = 0; col < 4; ++col)
        grid->SetColumnWidth(col, 60);
    for (int row = 0; row < 5; ++row)
        grid->SetRowHeight(row, 20);

    // Columns are 60 and rows 20 pixels, so x 59 and 61 lie on either side of the edge between
    // columns 0 and 1. Height 10 is in the header row, height 30 in row 1.
    struct Case {
        QPoint point;
        bool border;
    } cases[] = {
        {QPoint(59, 10), true},    // right edge of column 0
        {QPoint(61, 10), true},    // left edge of column 1
        {QPoint(30, 10), false},   // middle of a header
        {QPoint(1, 10), false},    // left edge of column 0
        {QPoint(59, 30), false},   // the same x in a body row
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid->IsOnColumnDivider(c.point), c.border) << c.point.x() << "," << c.point.y();
    // Row borders, likewise, only left of the fixed columns: there are none.
    EXPECT_FALSE(grid->IsOnRowDivider(QPoint(10, 39)));
    // With column 0 fixed, x 10 now lies in a header column, and y 39 is the lower edge of row 1.
    // At y 1 there is no row above to resize.
    grid->SetFixedColumnCount(1);
    EXPECT_TRUE(grid->IsOnRowDivider(QPoint(10, 39)));
    EXPECT_FALSE(grid->IsOnRowDivider(QPoint(10, 1)));
}

// A grid whose cell allocation fails after a number of cells.
class StarvedGrid : public CGridCtrl {
public:
    using CGridCtrl::CGridCtrl;
    int budget = -1;   // cells still allowed; -1 unlimited

protected:
    // The budget is tested before it is lowered, so 5 lets five cells through and the sixth
    // throws. At -1 both tests are passed over and the count never changes.
    CGridCellBase* CreateCell(int nRow, int nCol) override
    {
        if (budget == 0)
            throw std::bad_alloc();
        if (budget > 0)
            --budget;
        return CGridCtrl::CreateCell(nRow, nCol);
    }
};

TEST_F(GridModelTest, FailedGrowthLeavesCountsAndRowsAgreeing)
{
    // The cells made here cost no budget: while the base constructor runs, virtual calls don't
    // reach the override above.
    StarvedGrid grid(4, 3, 1, 1);
    FillGridTexts(&grid);

    // Two new columns in four rows need eight cells. Five cover rows 0 and 1 and one cell of row
    // 2, so rows of different lengths have to be cut back to three.
    grid.budget = 5;   // fails in the middle of the third row's new columns
    EXPECT_FALSE(grid.SetColumnCount(5));
    EXPECT_EQ(grid.GetColumnCount(), 3);
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(grid.GetItemText(row, 2), QStringLiteral("r%1c2").arg(row));
        EXPECT_EQ(grid.GetCell(row, 3), nullptr);
    }
    EXPECT_EQ(grid.GetColumnWidth(3), -1);

    grid.budget = 7;   // two whole rows of three, then a failure
    EXPECT_FALSE(grid.SetRowCount(8));
    // Row growth keeps what is whole: seven cells make two rows of three, and the started third is
    // dropped, giving 4 + 2 = 6 rows. Column growth above is all or nothing.
    EXPECT_EQ(grid.GetRowCount(), 6);
    EXPECT_NE(grid.GetCell(5, 2), nullptr);
    EXPECT_EQ(grid.GetRowHeight(6), -1);

    grid.budget = -1;
    EXPECT_TRUE(grid.SetColumnCount(4));
    EXPECT_NE(grid.GetCell(5, 3), nullptr);
}

TEST_F(GridModelTest, DeleteAllItemsEmptiesTheGrid)
{
    CGridCtrl grid(5, 5, 1, 1);
    grid.SetFocusCell(2, 2);
    grid.SetSelectedRange(1, 1, 3, 3);
    EXPECT_TRUE(grid.DeleteAllItems());
    EXPECT_EQ(grid.GetRowCount(), 0);
    EXPECT_EQ(grid.GetFixedColumnCount(), 0);
    EXPECT_EQ(grid.GetFocusCell(), CCellID());
    EXPECT_EQ(grid.GetSelectedCount(), 0);
    EXPECT_TRUE(grid.GetModified());
    EXPECT_EQ(grid.GetCell(0, 0), nullptr);

    // Switching to virtual mode starts empty, without editing or header sorting.
    grid.SetHeaderSort(true);
    // Header sorting was switched on just before, so finding it off afterwards is the work of this
    // call.
    grid.SetVirtualMode(true);
    EXPECT_FALSE(grid.IsEditable());
    EXPECT_FALSE(grid.GetHeaderSort());
    EXPECT_EQ(grid.GetAutoSizeStyle(), int(GVS_HEADER));
}

TEST_F(GridModelTest, CompareCellTextIsOrdinal)
{
    CGridCell a, b;
    a.SetText(QStringLiteral("a"));
    b.SetText(QStringLiteral("B"));
    // By character code "B" (66) comes before "a" (97). The result is exactly 1, 0 or -1, not the
    // difference of the codes.
    EXPECT_EQ(CGridCtrl::CompareCellText(&a, &b, 0), 1);
    EXPECT_EQ(CGridCtrl::CompareCellText(&b, &a, 0), -1);
    EXPECT_EQ(CGridCtrl::CompareCellText(&a, &a, 0), 0);
    // A missing cell compares as equal instead of being read.
    EXPECT_EQ(CGridCtrl::CompareCellText(&a, nullptr, 0), 0);
}

} // namespace

/*
 * Checks what a grid in a real window shows: scroll ranges and steps, painted cells and lines,
 * colours and fonts. The fixture shows a grid of equal cells, so expected positions follow from
 * counting rows and columns. Painting is observed in three ways: by counting paint events on the
 * viewport, by rendering into a device that records texts and lines, and by reading pixels from a
 * grabbed image. Scroll steps and repaints may wait in the event queue, so tests handle pending
 * events before they look at the result.
 */
#include "controls/GridCtrl.h"

#include "support/GridTestOwner.h"
#include "support/RecordingPaintDevice.h"
#include "support/WidgetTest.h"
#include "tests/support/Screenshot.h"

#include <QDialog>
#include <QScrollBar>
#include <QWheelEvent>
#include <QVBoxLayout>

#include <set>

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // Watching through an event filter needs no subclass of the widget; Qt drops the filter by
    // itself when the counter is destroyed.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    // Returning false passes the event on, so the widget still paints while it is counted.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

class GridPaintTest : public WidgetTest {
protected:
    // A shown grid of rows x cols cells of 60 x 20 pixels in a window of `size`.
    CGridCtrl* Make(int rows, int cols, int fixedRows, int fixedCols, QSize size = QSize(330, 170))
    {
        grid = owner.Adopt(new CGridCtrl(rows, cols, fixedRows, fixedCols));
        for (int c = 0; c < cols; ++c)
            grid->SetColumnWidth(c, 60);
        for (int r = 0; r < rows; ++r)
            grid->SetRowHeight(r, 20);
        FillGridTexts(grid);
        owner.resize(size);
        owner.show();
        // The window has its final size only once it is exposed, and the scroll ranges computed in
        // the next step depend on that size.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&owner));
        grid->UpdateScrollBars();
        return grid;
    }
    // Handles what is queued, such as posted scroll steps and pending repaints. Paint counts and
    // positions mean little before this.
    void Settle() { QApplication::processEvents(); }

    GridTestOwner owner;
    CGridCtrl* grid = nullptr;
};

TEST_F(GridPaintTest, VerticalBarHiddenWhenAllRowsFit)
{
    // Four rows of 20 pixels need 80 of the 170 available, so the range is 0 and a line down moves
    // nothing.
    Make(4, 3, 1, 1);
    EXPECT_FALSE(grid->verticalScrollBar()->isVisible());
    EXPECT_EQ(grid->GetScrollMax(GridSB::VERT), 0);
    grid->OnVScroll(GridSB::LINEDOWN);
    EXPECT_EQ(grid->GetScrollPos32(GridSB::VERT), 0);
    EXPECT_EQ(grid->GetTopLeftCell(), CCellID(1, 1));
}

TEST_F(GridPaintTest, BarsAppearWithTheirPixelMaxima)
{
    Make(30, 12, 1, 1);
    EXPECT_TRUE(grid->verticalScrollBar()->isVisible());
    EXPECT_TRUE(grid->horizontalScrollBar()->isVisible());
    // Only unfixed cells scroll: 29 rows of 20 pixels make 580, and the last pixel position is
    // 579. Across, 11 columns of 60 give 659.
    EXPECT_EQ(grid->GetScrollMax(GridSB::VERT), 29 * 20 - 1);
    EXPECT_EQ(grid->GetScrollMax(GridSB::HORZ), 11 * 60 - 1);

    // One line down moves by the top row's height, a hidden row is no line.
    grid->SetRowHeight(1, 0);
    // Row 1 has no height, so the line scrolled away is row 2: the position moves by its 20 pixels
    // and row 3 comes to the top.
    grid->OnVScroll(GridSB::LINEDOWN);
    EXPECT_EQ(grid->GetScrollPos32(GridSB::VERT), 20);
    EXPECT_EQ(grid->GetTopLeftCell(), CCellID(3, 1));
    grid->OnVScroll(GridSB::LINEUP);
    EXPECT_EQ(grid->GetScrollPos32(GridSB::VERT), 0);

    // The end of the bar shows the last row whole at the bottom.
    grid->OnVScroll(GridSB::BOTTOM);
    const CCellRange visible = grid->GetVisibleRange();
    EXPECT_EQ(visible.GetMaxRow(), 29);
    QRect last;
    ASSERT_TRUE(grid->GetCellRect(29, 1, &last));
    EXPECT_LE(last.bottom(), grid->GetClientRect().bottom());
    grid->OnVScroll(GridSB::LINEDOWN);   // at the end: stays
    EXPECT_EQ(grid->GetVisibleRange().GetMaxRow(), 29);
}

TEST_F(GridPaintTest, AWheelNotchScrollsTheSystemsNumberOfLines)
{
    Make(60, 3, 1, 1);
    const int lines = grid->GetWheelScrollLines();
    ASSERT_GT(lines, 0);
    // An angle delta of 120 is one notch of a common wheel; negative turns towards the user and
    // scrolls down.
    QWheelEvent down(QPointF(50, 50), grid->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &down);
    EXPECT_EQ(grid->GetScrollPos32(GridSB::VERT), 0);   // the steps are posted
    Settle();
    // Each line is a row of 20 pixels, so three lines, for example, would give 60.
    EXPECT_EQ(grid->GetScrollPos32(GridSB::VERT), lines * 20);
    QWheelEvent up(QPointF(50, 50), grid->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &up);
    Settle();
    EXPECT_EQ(grid->GetScrollPos32(GridSB::VERT), 0);
}

TEST_F(GridPaintTest, AThumbDragThatKeepsTheTopLeftCellRepaintsNothing)
{
    Make(30, 3, 1, 1);
    // The cells are painted on the viewport, not on the grid widget itself, so that is where the
    // events are counted.
    PaintCounter counter(grid->viewport());
    grid->verticalScrollBar()->setSliderPosition(20);   // row 2 on top
    Settle();
    EXPECT_EQ(grid->GetTopLeftCell().row, 2);
    // Shows that the counter does see a scroll repaint, without which the 0 further down would be
    // empty.
    ASSERT_GT(counter.paints, 0);

    counter.paints = 0;
    // Row 1 covers positions 0 to 19 and row 2 starts at 20. A position inside a row puts the next
    // row on top, so 15 gives row 2 just as 20 did, and nothing on screen changes.
    grid->verticalScrollBar()->setSliderPosition(15);   // still row 2 on top
    Settle();
    EXPECT_EQ(grid->GetTopLeftCell().row, 2);
    EXPECT_EQ(counter.paints, 0);

    // Row 3 starts at 40 and row 4 at 60, so 45 moves on to row 4 and has to repaint.
    grid->verticalScrollBar()->setSliderPosition(45);
    Settle();
    EXPECT_EQ(grid->GetTopLeftCell().row, 4);
    EXPECT_GT(counter.paints, 0);
}

TEST_F(GridPaintTest, ScrollingAHiddenColumnIntoViewScrollsNothing)
{
    Make(5, 10, 1, 1);
    const CCellRange visible = grid->GetVisibleRange();
    // The first column past the visible range; it gets width 0, so there is nothing of it to bring
    // into view.
    const int beyond = visible.GetMaxCol() + 1;
    grid->SetColumnWidth(beyond, 0);
    grid->ScrollCellIntoView(2, beyond);
    EXPECT_EQ(grid->GetScrollPos32(GridSB::HORZ), 0);

    // A shown column beyond it does scroll, and ends up visible.
    grid->ScrollCellIntoView(2, beyond + 1);
    EXPECT_GT(grid->GetScrollPos32(GridSB::HORZ), 0);
    EXPECT_TRUE(grid->IsCellVisible(2, beyond + 1));
    QRect rect;
    ASSERT_TRUE(grid->GetCellRect(2, beyond + 1, &rect));
    // Visible alone could mean cut off, so the right edge is checked too.
    EXPECT_LE(rect.right(), grid->GetClientRect().right());
}

TEST_F(GridPaintTest, PaintDrawsOnlyTheVisibleCellsWithGridLines)
{
    Make(30, 12, 1, 1);
    auto device = RecordingPaintDevice::Render(grid);
    const QStringList texts = device->TextList();
    const CCellRange visible = grid->GetVisibleRange();
    EXPECT_TRUE(texts.contains(QStringLiteral("r0c0")));
    EXPECT_TRUE(texts.contains(QStringLiteral("r%1c%2").arg(visible.GetMaxRow()).arg(visible.GetMaxCol())));
    EXPECT_FALSE(texts.contains(QStringLiteral("r%1c1").arg(visible.GetMaxRow() + 1)));
    // The visible range covers only unfixed cells with both ends included, so the count takes 1
    // for the inclusive end and 1 for the fixed row or column. Rows 1 to 7, for example, give 7 -
    // 1 + 2 = 8.
    const int cells = (visible.GetMaxRow() - visible.GetMinRow() + 2) * (visible.GetMaxCol() - visible.GetMinCol() + 2);
    EXPECT_EQ(texts.size(), cells);

    int gridLines = 0;
    for (const DrawnLine& line : device->Lines())
        if (line.pen == ColorFromRef(grid->GetGridLineColor()))
            ++gridLines;
    // One line per visible unfixed row and one per column, hence + 1 and not + 2: lines around the
    // fixed cells don't count in this colour.
    EXPECT_EQ(gridLines, (visible.GetMaxRow() - visible.GetMinRow() + 1) + (visible.GetMaxCol() - visible.GetMinCol() + 1));

    grid->SetGridLines(GVL_NONE);
    device = RecordingPaintDevice::Render(grid);
    for (const DrawnLine& line : device->Lines())
        EXPECT_NE(line.pen, ColorFromRef(grid->GetGridLineColor()));
}

TEST_F(GridPaintTest, DoubleBufferingChangesNoPixel)
{
    Make(12, 6, 1, 1);
    // Focus and selection are part of the picture, so both ways of painting have to draw them
    // alike.
    grid->SetFocusCell(2, 2);
    grid->SetSelectedRange(2, 2, 3, 3);
    grid->SetDoubleBuffering(true);
    const QImage buffered = grid->grab().toImage();
    grid->SetDoubleBuffering(false);
    const QImage direct = grid->grab().toImage();
    EXPECT_EQ(buffered, direct);
    // The selection shows in the highlight colour.
    const QPoint inside = CellCentre(grid, 3, 3) + grid->viewport()->pos() + QPoint(20, 0);
    // The grab covers the whole grid widget, so the viewport's offset is added to the cell
    // position. The point is 20 pixels right of the centre, beside the short text and still inside
    // the 60 pixel cell.
    EXPECT_EQ(buffered.pixelColor(inside), QApplication::palette().color(QPalette::Highlight));
}

TEST_F(GridPaintTest, AVirtualPaintIsFramedByCacheHintsWithOneRequestPerCell)
{
    grid = owner.Adopt(new CGridCtrl);
    grid->SetVirtualMode(true);
    grid->SetRowCount(1000);
    grid->SetColumnCount(30);
    grid->SetFixedRowCount(1);
    grid->SetFixedColumnCount(1);
    for (int c = 0; c < 30; ++c)
        grid->SetColumnWidth(c, 60);
    owner.fill = [](GRIDDISPINFO* info) {
        info->item.strText = QStringLiteral("%1:%2").arg(info->item.row).arg(info->item.col);
    };
    owner.resize(400, 240);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    // Scrolled first, so that the hint must follow the current position and can't pass by naming
    // the first rows.
    grid->OnVScroll(GridSB::PAGEDOWN);
    Settle();

    // Forgets the requests made while showing and scrolling; only the one rendering below is
    // counted.
    owner.Clear();
    auto device = RecordingPaintDevice::Render(grid);
    const CCellRange visible = grid->GetVisibleRange();
    // Two hints and at least one request between them.
    ASSERT_GE(owner.sequence.size(), 3u);
    EXPECT_EQ(owner.sequence.front(), int(GN_CACHEHINT));
    EXPECT_EQ(owner.sequence.back(), int(GN_CACHEHINT));
    ASSERT_EQ(owner.hints.size(), 2u);
    EXPECT_EQ(owner.hints[0], visible);
    EXPECT_EQ(owner.hints[1], CCellRange(-1, -1, -1, -1));
    // The hint names only the scrollable cells, but the fixed ones are asked for as well, so the
    // same + 2 applies.
    const int cells = (visible.GetMaxRow() - visible.GetMinRow() + 2) * (visible.GetMaxCol() - visible.GetMinCol() + 2);
    EXPECT_EQ(owner.displayRequests, cells);
    EXPECT_EQ(device->Texts().size(), size_t(cells));
    // Each cell asked once.
    std::set<std::pair<int, int>> unique;
    for (const CCellID& id : owner.requested)
        unique.insert({id.row, id.col});
    // A set drops repeats, so equal sizes mean that no cell was requested twice.
    EXPECT_EQ(unique.size(), owner.requested.size());
}

TEST_F(GridPaintTest, DefaultCellsFollowTheGridsFont)
{
    Make(5, 3, 1, 1);
    QFont big = QApplication::font();
    big.setPixelSize(30);
    grid->setFont(big);
    EXPECT_EQ(grid->GetDefaultCell(false, false)->GetFont()->font.pixelSize(), 30);
    EXPECT_EQ(grid->GetDefaultCell(true, true)->GetFont()->font.pixelSize(), 30);
    EXPECT_EQ(grid->GetFont().pixelSize(), 30);
    EXPECT_EQ(grid->GetRowHeight(2), 20);   // sizes already given stay
}

TEST_F(GridPaintTest, SystemColourChangeKeepsOwnColours)
{
    Make(5, 3, 1, 1);
    const ColorRef custom = RgbRef(1, 2, 3);
    grid->GetDefaultCell(true, false)->SetBackClr(custom);
    // The palette belongs to the whole application and is put back at the end, or later tests
    // would run with these colours.
    const QPalette saved = QApplication::palette();
    QPalette changed = saved;
    changed.setColor(QPalette::Base, QColor(250, 240, 200));
    changed.setColor(QPalette::Text, QColor(20, 30, 90));
    QApplication::setPalette(changed);
    Settle();
    EXPECT_EQ(grid->GetDefaultCell(false, false)->GetBackClr(), RgbRef(250, 240, 200));
    EXPECT_EQ(grid->GetDefaultCell(false, false)->GetTextClr(), RgbRef(20, 30, 90));
    EXPECT_EQ(grid->GetDefaultCell(true, true)->GetTextClr(), RgbRef(20, 30, 90));
    // A colour that was set explicitly survives, while the defaults that came from the palette
    // have followed it.
    EXPECT_EQ(grid->GetDefaultCell(true, false)->GetBackClr(), custom);
    QApplication::setPalette(saved);
}

TEST_F(GridPaintTest, ThePictureShowsCellColoursSelectionHeadingsAndTexts)
{
    Make(25, 8, 1, 1, QSize(480, 260));
    for (int c = 1; c < 8; ++c)
        grid->SetItemText(0, c, QStringLiteral("Column %1").arg(c));
    for (int r = 1; r < 25; ++r)
        grid->SetItemText(r, 0, QString::number(r));
    grid->SetItemText(3, 2, QStringLiteral("a text much too long for its cell"));
    grid->SetItemBackColor(5, 3, RgbRef(255, 240, 200));
    grid->SetSortColumn(2);
    grid->SetFocusCell(2, 2);
    grid->SetSelectedRange(2, 2, 4, 4);
    grid->SetFocusCell(2, 2);
    owner.setWindowTitle(QStringLiteral("Grid"));
    Settle();
    EXPECT_FALSE(SaveScreenshot(&owner, QStringLiteral("grid_stored")).isEmpty());

    // What the picture shows, read back from the painted cells: a pixel
    // near a cell's lower right corner is its background (texts start left).
    const QImage shown = grid->viewport()->grab().toImage();
    // Four pixels in from the corner keeps the sample off the grid line.
    auto corner = [&](int row, int col) {
        QRect r;
        EXPECT_TRUE(grid->GetCellRect(row, col, &r)) << row << "," << col;
        return shown.pixelColor(r.bottomRight() - QPoint(4, 4));
    };
    // Counts pixels whose lightness is more than 80 away from the background, which works for dark
    // on light and light on dark. The outermost pixels are skipped, so grid lines aren't taken for
    // text.
    auto inkIn = [&](int row, int col, QColor background) {
        QRect r;
        EXPECT_TRUE(grid->GetCellRect(row, col, &r));
        int n = 0;
        for (int y = r.top() + 1; y < r.bottom(); ++y)
            for (int x = r.left() + 1; x < r.right(); ++x)
                if (qAbs(shown.pixelColor(x, y).lightness() - background.lightness()) > 80)
                    ++n;
        return n;
    };
    const QColor plain = ColorFromRef(grid->GetDefaultCell(false, false)->GetBackClr());
    // Row 6 lies below the selection, which covers rows and columns 2 to 4.
    EXPECT_EQ(corner(6, 3), plain) << "a cell of no colour of its own";
    EXPECT_EQ(corner(5, 3), QColor(255, 240, 200)) << "the cell's own background";
    EXPECT_NE(corner(3, 3), plain) << "a selected cell is marked";
    // The focus cell (2, 2) may look different, so two other selected cells are compared.
    EXPECT_EQ(corner(3, 3), corner(4, 4)) << "the selection alike throughout";
    EXPECT_NE(corner(0, 2), plain) << "the heading row is drawn as fixed";
    EXPECT_EQ(corner(1, 0), corner(2, 0)) << "the fixed column alike throughout";
    // Texts are drawn: ink unlike the cell's background.
    EXPECT_GT(inkIn(6, 3, plain), 10);
    // The cell is selected, so its own corner serves as background in place of the plain colour.
    EXPECT_GT(inkIn(3, 2, corner(3, 2)), 10);
}

} // namespace

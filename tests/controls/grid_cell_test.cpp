/*
 * Checks how grid cells resolve their settings and what they paint on screen and in print. Cells
 * draw into a RecordingPaintDevice, which keeps rectangles, lines and texts, so the tests compare
 * recorded colours and positions, not pixels. A cell looks to its grid for values it leaves unset,
 * so one made on the stack needs SetGrid before it can draw, while one from grid.GetCell is used
 * as it is. Table-driven tests name the current case through SCOPED_TRACE.
 */
#include "controls/GridCell.h"
#include "controls/GridCtrl.h"

#include "support/RecordingPaintDevice.h"
#include "support/WidgetTest.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

class GridCellTest : public WidgetTest {
protected:
    // Draws `cell` into a recorder; the rectangle's right and bottom are its last pixel.
    std::unique_ptr<RecordingPaintDevice> DrawCell(CGridCellBase& cell, int row, int col, const QRect& rect,
                                                   bool erase)
    {
        // The device lives on the heap because it is handed back for inspection after the painter
        // is gone. The result of Draw stays in drawn until the next call overwrites it.
        auto device = std::make_unique<RecordingPaintDevice>(QSize(400, 200));
        QPainter painter(device.get());
        drawn = cell.Draw(&painter, row, col, rect, erase);
        return device;
    }

    static std::vector<DrawnRect> Filled(const RecordingPaintDevice& device)
    {
        std::vector<DrawnRect> out;
        // A rectangle recorded with an invalid brush colour was not filled and is left out. The
        // order of painting is kept, so front() in the tests is the first fill.
        for (const DrawnRect& r : device.Rects())
            if (r.brush.isValid())
                out.push_back(r);
        return out;
    }

    static QRectF Bounds(const std::vector<DrawnLine>& lines)
    {
        QRectF bounds;
        // Qt ignores a rectangle with neither width nor height in a union. The extra 0.01 keeps
        // even a line of a single point in the bounds and is far below the tolerances of the
        // tests.
        for (const DrawnLine& l : lines)
            bounds |= QRectF(l.line.p1(), l.line.p2()).normalized().adjusted(0, 0, 0.01, 0.01);
        return bounds;
    }

    bool drawn = false;
};

TEST_F(GridCellTest, AnUnsetFormatFollowsTheDefaultCellWhileAGridMadeCellKeepsItsCopy)
{
    CGridCtrl grid(3, 3, 1, 1);
    CGridDefaultCell* def = grid.GetDefaultCell(false, false);
    const unsigned original = def->GetFormat();
    EXPECT_EQ(original, 0x8824u);

    CGridCell own;          // format -1
    own.SetGrid(&grid);
    CGridCell copied;
    copied.CopyFrom(own);   // takes the resolved format

    const unsigned changed = GridDT::RIGHT | GridDT::SINGLELINE;
    // Changed after the cells exist, the default reaches own alone, since its format is still
    // unset. The grid's cell and copied already hold a value of their own and keep the original.
    def->SetFormat(changed);
    EXPECT_EQ(own.GetFormat(), changed);
    EXPECT_EQ(grid.GetCell(1, 1)->GetFormat(), original);
    EXPECT_EQ(copied.GetFormat(), original);

    // Margins resolve the same way; an own value wins.
    def->SetMargin(9);
    EXPECT_EQ(own.GetMargin(), 9);
    own.SetMargin(2);
    EXPECT_EQ(own.GetMargin(), 2);
}

TEST_F(GridCellTest, TextOfAnEmptyCellIsEmptyNotNull)
{
    CGridCell cell;
    EXPECT_TRUE(cell.GetText().isEmpty());
    // A null QString also counts as empty, so the second check is needed to tell the two apart.
    // Reset must likewise leave an empty string that is not null.
    EXPECT_FALSE(cell.GetText().isNull());
    cell.SetText(QStringLiteral("x"));
    cell.Reset();
    EXPECT_FALSE(cell.GetText().isNull());
    EXPECT_EQ(cell.GetImage(), -1);
    EXPECT_EQ(cell.GetFormat(), 0u);   // no grid, no default cell
}

TEST_F(GridCellTest, DefaultCellIsReadOnlyThroughItsStateOnly)
{
    CGridCtrl grid(2, 2);
    const CGridDefaultCell* def = grid.GetDefaultCell(true, true);
    EXPECT_TRUE(def->GetState() & GVIS_READONLY);
    EXPECT_FALSE(def->IsReadOnly());
    // Setters of data and state do not reach a default cell.
    CGridDefaultCell other;
    other.SetState(GVIS_SELECTED);
    other.SetData(42);
    EXPECT_EQ(other.GetState(), unsigned(GVIS_READONLY));
    EXPECT_EQ(other.GetData(), 0u);
}

TEST_F(GridCellTest, DefaultCellMeasuresItsFont)
{
    CGridDefaultCell def;
    for (int pixels : {11, 24}) {
        QFont font = QApplication::font();
        font.setPixelSize(pixels);
        const GridCellFont cellFont = GridCellFont::FromFont(font);
        def.SetFont(&cellFont);
        const QFontMetrics fm(cellFont.font);
        SCOPED_TRACE(pixels);
        EXPECT_EQ(def.GetMargin(), fm.horizontalAdvance(QLatin1Char(' ')));
        // The default width is that of twelve X between two spaces. The height is five quarters of
        // the font's, in whole pixels: a font 14 high gives 14 * 5 / 4 = 17.
        EXPECT_EQ(def.GetWidth(), fm.horizontalAdvance(QStringLiteral(" XXXXXXXXXXXX ")));
        EXPECT_EQ(def.GetHeight(), fm.height() * 5 / 4);
    }
    const int width = def.GetWidth();
    def.SetFont(nullptr);   // ignored
    EXPECT_EQ(def.GetWidth(), width);
    ASSERT_NE(def.GetFont(), nullptr);
}

TEST_F(GridCellTest, TextExtentOfARotatedFontSwapsItsSides)
{
    CGridCtrl grid(2, 2);
    CGridCell cell;
    cell.SetGrid(&grid);
    cell.SetMargin(2);
    const QString text = QStringLiteral("Longer header");
    const QSize flat = cell.GetTextExtent(text);
    const QFontMetrics fm(*cell.GetFontObject(), grid.viewport());
    EXPECT_EQ(flat, QSize(fm.horizontalAdvance(text) + 8, fm.height() + 4));

    GridCellFont rotated = *cell.GetFont();
    rotated.escapement = 900;
    cell.SetFont(&rotated);
    const QSize upright = cell.GetTextExtent(text);
    // An escapement of 900 tenths of a degree stands the text upright, so width and height trade
    // places and the height gains a further 8. Text of 80 by 15 measures 88 by 19 flat and 19 by
    // 96 upright.
    EXPECT_EQ(upright, QSize(flat.height(), flat.width() + 8));
}

// One way to highlight a cell, with the colours expected from it. fill is read only if a fill is
// expected and ownBack is ColorAutomatic, so other rows leave it at NoRole.
struct HighlightCase {
    const char* name;
    unsigned state;
    bool erase;
    ColorRef ownBack;
    bool expectFill;
    QPalette::ColorRole fill;       // when filled without an own colour
    QPalette::ColorRole textRole;   // QPalette::NoRole: the default cell's text colour
};

TEST_F(GridCellTest, FocusAndSelectionDecideFillAndTextColour)
{
    const HighlightCase cases[] = {
        {"selected focus cell, no erase", GVIS_FOCUSED | GVIS_SELECTED, false, ColorAutomatic, true,
         QPalette::Highlight, QPalette::HighlightedText},
        {"selected cell", GVIS_SELECTED, false, ColorAutomatic, true, QPalette::Highlight, QPalette::HighlightedText},
        {"focus cell, no erase", GVIS_FOCUSED, false, ColorAutomatic, false, QPalette::NoRole, QPalette::NoRole},
        {"highlighted like focus", GVIS_DROPHILITED | GVIS_SELECTED, false, ColorAutomatic, true,
         QPalette::Highlight, QPalette::HighlightedText},
        {"plain cell, no erase", 0, false, ColorAutomatic, false, QPalette::NoRole, QPalette::NoRole},
        {"own back colour is always painted", 0, false, RgbRef(10, 200, 30), true, QPalette::NoRole,
         QPalette::NoRole},
    };
    CGridCtrl grid(3, 3, 1, 1);
    const QColor defaultText = ColorFromRef(grid.GetDefaultCell(false, false)->GetTextClr());
    for (const HighlightCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new cell for each case keeps state and colour from carrying over. Focus alone paints
        // no fill; selection does, with or without focus.
        CGridCell cell;
        cell.SetGrid(&grid);
        cell.SetText(QStringLiteral("abc"));
        cell.SetState(c.state);
        cell.SetBackClr(c.ownBack);
        auto device = DrawCell(cell, 1, 1, QRect(10, 10, 80, 20), c.erase);
        EXPECT_TRUE(drawn);
        const auto fills = Filled(*device);
        ASSERT_EQ(!fills.empty(), c.expectFill);
        if (c.expectFill) {
            const QColor expected =
                c.ownBack != ColorAutomatic ? ColorFromRef(c.ownBack) : QApplication::palette().color(c.fill);
            EXPECT_EQ(fills.front().brush, expected);
            // Right and bottom are the cell's last pixels: the fill covers them.
            EXPECT_EQ(fills.front().rect.toRect(), QRect(10, 10, 80, 20));
        }
        const DrawnText* text = device->FindText(QStringLiteral("abc"));
        ASSERT_NE(text, nullptr);
        const QColor expectedText =
            c.textRole == QPalette::NoRole ? defaultText : QApplication::palette().color(c.textRole);
        EXPECT_EQ(text->color, expectedText);
    }
}

// A cell without a grid refuses to draw even with room enough. With a grid, a width of one pixel
// is refused too, and no text is recorded.
TEST_F(GridCellTest, NothingIsDrawnWithoutGridOrSpace)
{
    CGridCtrl grid(2, 2);
    CGridCell orphan;
    auto device = DrawCell(orphan, 0, 0, QRect(0, 0, 50, 20), true);
    EXPECT_FALSE(drawn);
    CGridCell cell;
    cell.SetGrid(&grid);
    cell.SetText(QStringLiteral("x"));
    device = DrawCell(cell, 0, 0, QRect(0, 0, 1, 20), true);   // one pixel: no room
    EXPECT_FALSE(drawn);
    EXPECT_TRUE(device->Texts().empty());
}

TEST_F(GridCellTest, SortArrowOnlyInRowZeroOfTheSortColumnAndWhenItFits)
{
    CGridCtrl grid(4, 3, 1, 0);
    grid.SetGridLines(GVL_NONE);   // the lines recorded are the arrow's alone
    grid.SetSortColumn(1);
    grid.SetSortAscending(true);
    const QRect wide(0, 0, 120, 24);

    struct Case {
        const char* name;
        int row, col;
        QRect rect;
        bool arrow;
    } cases[] = {
        {"header of the sort column", 0, 1, wide, true},
        {"header of another column", 0, 2, wide, false},
        {"a body row of the sort column", 1, 1, wide, false},
        {"too narrow a header", 0, 1, QRect(0, 0, 10, 24), false},
    };
    // The arrow needs row 0, the sort column and enough width together. One case meets all three,
    // and the others each miss a single one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGridCellBase* cell = grid.GetCell(c.row, c.col);
        cell->SetText(QStringLiteral("Head"));
        auto device = DrawCell(*cell, c.row, c.col, c.rect, true);
        EXPECT_EQ(!device->Lines().empty(), c.arrow);
    }

    // Placed at the right edge within the margin; with an upright font, centred.
    CGridCellBase* header = grid.GetCell(0, 1);
    const int margin = header->GetMargin();
    auto device = DrawCell(*header, 0, 1, wide, true);
    ASSERT_EQ(device->Lines().size(), 6u);   // two passes of three edges
    QRectF box = Bounds(device->Lines());
    // wide.right() is 119, the last pixel of the rectangle, so the arrow should end about one
    // margin before the edge at 120.
    EXPECT_NEAR(box.right(), wide.right() - margin + 1, 1.5);

    GridCellFont upright = *header->GetFont();
    upright.escapement = 900;
    header->SetFont(&upright);
    device = DrawCell(*header, 0, 1, wide, true);
    // With upright text the arrow moves to the middle, x = 60 for a header 120 wide.
    box = Bounds(device->Lines());
    EXPECT_NEAR(box.center().x(), QRectF(wide).center().x(), 2.0);
}

TEST_F(GridCellTest, DescendingArrowPointsDown)
{
    CGridCtrl grid(2, 2, 1, 0);
    grid.SetGridLines(GVL_NONE);
    grid.SetSortColumn(0);
    CGridCellBase* header = grid.GetCell(0, 0);
    auto apex = [&](bool ascending) {
        grid.SetSortAscending(ascending);
        auto device = DrawCell(*header, 0, 0, QRect(0, 0, 100, 24), true);
        // The shadow pass: the last three lines; its apex is the point off the base line.
        std::vector<DrawnLine> lines(device->Lines().end() - 3, device->Lines().end());
        // Of these three lines the last is the base, and the first ends at the apex. Since y grows
        // downwards, a negative difference means that the apex lies above the base and the arrow
        // points up.
        const qreal base = lines[2].line.y1();
        return lines[0].line.y2() - base;
    };
    EXPECT_LT(apex(true), 0);    // up
    EXPECT_GT(apex(false), 0);   // down
}

TEST_F(GridCellTest, HeadersOfTheFocusRowAndColumnAreSunken)
{
    CGridCtrl grid(5, 5, 1, 1);
    // Focus in row 2 and column 3 should sink the headers at (2, 0) and (0, 3), while their
    // neighbours (3, 0) and (0, 2) stay raised.
    grid.SetFocusCell(2, 3);
    const QColor light = QApplication::palette().color(QPalette::Light);
    const QColor dark = QApplication::palette().color(QPalette::Shadow);
    struct Case {
        int row, col;
        bool sunken;
    } cases[] = {{2, 0, true}, {0, 3, true}, {3, 0, false}, {0, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.col);
        auto device = DrawCell(*grid.GetCell(c.row, c.col), c.row, c.col, QRect(0, 0, 60, 20), true);
        ASSERT_EQ(device->Lines().size(), 4u);
        // A sunken edge is dark at the top and left, a raised one light.
        EXPECT_EQ(device->Lines().front().pen, c.sunken ? dark : light);
    }
    // With tracking off the header of row 2 is drawn raised, although the test has not moved the
    // focus cell.
    grid.SetTrackFocusCell(false);
    auto device = DrawCell(*grid.GetCell(2, 0), 2, 0, QRect(0, 0, 60, 20), true);
    EXPECT_EQ(device->Lines().front().pen, light);
}

struct PrintCase {
    const char* name;
    bool printColours;
    bool fixedRow;
    ColorRef ownBack;
    ColorRef ownText;
    QColor expectText;
    QColor expectFill;   // invalid: no fill
};

TEST_F(GridCellTest, PrintedColours)
{
    CGridCtrl grid(3, 3, 1, 0);
    const QColor face = ColorFromRef(grid.GetDefaultCell(true, false)->GetBackClr());
    const QColor fixedText = ColorFromRef(grid.GetDefaultCell(true, false)->GetTextClr());
    // With colours off, even the cell's own red and blue are ignored. With colours on, a body cell
    // prints the colours set on it, and one left automatic means black text or no fill; the header
    // row takes the fixed defaults instead.
    const PrintCase cases[] = {
        {"colours off", false, false, RgbRef(255, 0, 0), RgbRef(0, 0, 255), Qt::black, QColor()},
        {"plain cell", true, false, ColorAutomatic, ColorAutomatic, Qt::black, QColor()},
        {"own text colour", true, false, ColorAutomatic, RgbRef(0, 0, 200), QColor(0, 0, 200), QColor()},
        {"own back, text left automatic prints black", true, false, RgbRef(250, 250, 0), ColorAutomatic, Qt::black,
         QColor(250, 250, 0)},
        {"own back and text", true, false, RgbRef(250, 250, 0), RgbRef(0, 128, 0), QColor(0, 128, 0),
         QColor(250, 250, 0)},
        {"header takes the fixed defaults", true, true, ColorAutomatic, ColorAutomatic, fixedText, face},
    };
    for (const PrintCase& c : cases) {
        SCOPED_TRACE(c.name);
        grid.SetPrintColours(c.printColours);
        CGridCellBase* cell = grid.GetCell(c.fixedRow ? 0 : 1, 1);
        cell->SetText(QStringLiteral("p"));
        // Both colours are written every time, ColorAutomatic included, because the body cell at
        // (1, 1) belongs to the grid and still holds the values of the case before.
        cell->SetBackClr(c.ownBack);
        cell->SetTextClr(c.ownText);
        RecordingPaintDevice device(QSize(300, 100));
        QPainter painter(&device);
        EXPECT_TRUE(cell->PrintCell(&painter, c.fixedRow ? 0 : 1, 1, QRect(5, 5, 60, 18)));
        painter.end();
        const DrawnText* text = device.FindText(QStringLiteral("p"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->color, c.expectText);
        const auto fills = Filled(device);
        ASSERT_EQ(!fills.empty(), c.expectFill.isValid());
        if (c.expectFill.isValid()) {
            EXPECT_EQ(fills.front().brush, c.expectFill);
        }
    }
}

} // namespace

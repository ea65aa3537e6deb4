/*
 * Prints grids and checks how rows and columns are spread over pages. Two helpers drive the same
 * sequence of begin, one call per page and end, one into recorders that keep texts and lines, the
 * other into images. Cell texts name their row and column, so the recorded pages tell which cells
 * landed where. Page breaks are compared with a separate calculation in the fixture, and a last
 * test prints to a real PDF file and counts its pages.
 */
#include "controls/GridCtrl.h"

#include "support/GridTestOwner.h"
#include "support/RecordingPaintDevice.h"
#include "support/WidgetTest.h"
#include "tests/support/Screenshot.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <numeric>
#include <set>

namespace {

// The print loop over recorders, one per page, as a printer would be
// driven: begin printing, each page, end printing.
struct PrintedPages {
    // Carried through the whole run: the begin step sets the last page, the loop sets the current
    // one.
    GridPrintInfo info;
    std::vector<std::unique_ptr<RecordingPaintDevice>> pages;
};

PrintedPages PrintToRecorders(CGridCtrl* grid, QSize page = QSize(850, 1100), int dpi = 100)
{
    PrintedPages out;
    // Page breaks depend on paper size and resolution, so the measuring device has those of the
    // pages themselves.
    RecordingPaintDevice measure(page, dpi);
    {
        QPainter painter(&measure);
        grid->OnBeginPrinting(&painter, &out.info);
    }
    // Pages count from 1, and the limit is known only after OnBeginPrinting has run.
    for (int p = 1; p <= out.info.GetMaxPage(); ++p) {
        auto device = std::make_unique<RecordingPaintDevice>(page, dpi);
        QPainter painter(device.get());
        out.info.m_nCurPage = p;
        grid->OnPrint(&painter, &out.info);
        // The painter is ended before its device is handed over, so the recording is finished when
        // it is stored.
        painter.end();
        out.pages.push_back(std::move(device));
    }
    grid->OnEndPrinting(nullptr, &out.info);
    return out;
}

// The same loop over page pictures.
std::vector<QImage> PrintToImages(CGridCtrl* grid, QSize page = QSize(850, 1100), int dpi = 100)
{
    std::vector<QImage> images;
    GridPrintInfo info;
    // A new QImage has undefined pixels, so it is filled with white first. The resolution is given
    // per metre: 100 dpi / 0.0254 is about 3937.
    auto blank = [&] {
        QImage image(page, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
        image.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
        return image;
    };
    QImage first = blank();
    {
        QPainter painter(&first);
        grid->OnBeginPrinting(&painter, &info);
    }
    for (int p = 1; p <= info.GetMaxPage(); ++p) {
        QImage image = blank();
        QPainter painter(&image);
        info.m_nCurPage = p;
        grid->OnPrint(&painter, &info);
        painter.end();
        images.push_back(image);
    }
    grid->OnEndPrinting(nullptr, &info);
    return images;
}

// "r<row>c<col>" texts printed on a page, by column.
std::map<int, std::vector<int>> RowsByColumn(const RecordingPaintDevice& page)
{
    // Anchored at both ends, so headers and footers such as "Page 1 of 3" don't match. "r12c3"
    // adds 12 to the list of column 3, in the order of printing.
    static const QRegularExpression label(QStringLiteral("^r(\\d+)c(\\d+)$"));
    std::map<int, std::vector<int>> out;
    for (const DrawnText& t : page.Texts()) {
        const auto m = label.match(t.text);
        if (m.hasMatch())
            out[m.captured(2).toInt()].push_back(m.captured(1).toInt());
    }
    return out;
}

class GridPrintTest : public WidgetTest {
protected:
    // The owner is only resized, not shown: printing needs no visible window.
    CGridCtrl* Make(int rows, int cols, int fixedRows, int fixedCols, int width = 70, int height = 20)
    {
        grid = owner.Adopt(new CGridCtrl(rows, cols, fixedRows, fixedCols));
        for (int c = 0; c < cols; ++c)
            grid->SetColumnWidth(c, width);
        for (int r = 0; r < rows; ++r)
            grid->SetRowHeight(r, height);
        FillGridTexts(grid);
        owner.resize(400, 300);
        return grid;
    }
    // The non-fixed rows each page should start with: the page is filled
    // while the rows fit; a row that does not fit starts the next page.
    std::vector<int> ExpectedFirstRows() const
    {
        const QSize ch = grid->GetPrintCharSize();
        // What is left for body rows: the logical page less six character heights and the repeated
        // fixed rows. Character and page size are read from the grid, and the test calls this
        // after printing.
        const int pageHeight = grid->GetPrintLogicalPage().height() - 6 * ch.height() - grid->GetFixedRowHeight();
        std::vector<int> first{grid->GetFixedRowCount()};
        int used = 0;
        for (int row = grid->GetFixedRowCount(); row < grid->GetRowCount(); ++row) {
            const int h = grid->GetRowHeight(row);
            // A page that is still empty takes any row, however tall. With heights 5000 and 20,
            // the first row stays on its page and the second starts the next; without the test for
            // 0, a row taller than the page would leave an empty page before it.
            if (used > 0 && used + h > pageHeight) {
                first.push_back(row);
                used = 0;
            }
            used += h;
        }
        return first;
    }

    GridTestOwner owner;
    CGridCtrl* grid = nullptr;
};

TEST_F(GridPrintTest, EveryRowIsPrintedOnceAndPagesStartWhereRowsNoLongerFit)
{
    Make(90, 4, 1, 1);
    // Two odd heights make the breaks depend on adding up real heights; dividing the page by a
    // common height would give wrong rows.
    grid->SetRowHeight(17, 55);
    grid->SetRowHeight(40, 33);
    const PrintedPages printed = PrintToRecorders(grid);
    const std::vector<int> firstRows = ExpectedFirstRows();
    // At least one page lies between the first and the last.
    ASSERT_GE(firstRows.size(), 3u);
    ASSERT_EQ(printed.info.GetMaxPage(), int(firstRows.size()));
    ASSERT_EQ(printed.pages.size(), firstRows.size());

    std::vector<int> seen;
    for (size_t p = 0; p < printed.pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        const auto rows = RowsByColumn(*printed.pages[p]);
        ASSERT_TRUE(rows.count(2));
        const std::vector<int>& body = rows.at(2);
        ASSERT_GE(body.size(), 2u);
        // The header row comes first in each column, followed by the page's own first row.
        EXPECT_EQ(body[0], 0);
        EXPECT_EQ(body[1], firstRows[p]);
        // The header row is repeated on every page, and so is the fixed column.
        EXPECT_EQ(std::count(body.begin(), body.end(), 0), 1);
        for (int r : body)
            if (r != 0)
                seen.push_back(r);
        // Column 0 is fixed and has to appear once for each row printed beside it.
        EXPECT_EQ(rows.at(0).size(), body.size());
        EXPECT_NE(printed.pages[p]->FindText(
                      QStringLiteral("Page %1 of %2").arg(p + 1).arg(printed.info.GetMaxPage())),
                  nullptr);
    }
    std::vector<int> all(89);
    std::iota(all.begin(), all.end(), 1);
    std::sort(seen.begin(), seen.end());
    // Rows 1 to 89 in sorted order without gap or repeat: none is lost at a break and none is
    // printed on both sides of it.
    EXPECT_EQ(seen, all);
}

TEST_F(GridPrintTest, ARowTallerThanAPageGetsAPageOfItsOwn)
{
    Make(6, 3, 1, 1);
    grid->SetRowHeight(1, 5000);
    grid->SetRowHeight(3, 5000);
    const PrintedPages printed = PrintToRecorders(grid);
    // Row 1 alone, row 2 with nothing else fitting after it, row 3 alone, rows 4 and 5.
    ASSERT_EQ(printed.info.GetMaxPage(), 4);
    // Each list begins with the header row 0, which is repeated above even a row that overfills
    // the page.
    const std::vector<std::vector<int>> expected = {{0, 1}, {0, 2}, {0, 3}, {0, 4, 5}};
    for (int p = 0; p < 4; ++p) {
        const auto rows = RowsByColumn(*printed.pages[size_t(p)]);
        EXPECT_EQ(rows.at(1), expected[size_t(p)]) << "page " << p + 1;
    }
}

TEST_F(GridPrintTest, WideGridsFitOnePageAcrossUnlessPrintedAsOnScreen)
{
    // Thirty columns of 90 pixels make 2700, far more than the page of 850.
    Make(8, 30, 1, 1, 90);

    const PrintedPages scaled = PrintToRecorders(grid);
    EXPECT_EQ(scaled.info.GetMaxPage(), 1);
    const auto rows = RowsByColumn(*scaled.pages[0]);
    EXPECT_EQ(rows.size(), 30u);   // every column on the one page

    grid->SetWysiwygPrinting(true);
    const PrintedPages across = PrintToRecorders(grid);
    const int pagesAcross = grid->GetPrintPagesAcross();
    // With a single page across, the checks for repeated and split columns below would be trivial.
    ASSERT_GT(pagesAcross, 1);
    EXPECT_EQ(across.info.GetMaxPage(), pagesAcross);   // all eight rows fit one page down
    // A multiset keeps repeats. Its size of 29 together with 29 distinct values means that each
    // unfixed column is on exactly one page.
    std::multiset<int> columns;
    for (const auto& page : across.pages) {
        const auto byColumn = RowsByColumn(*page);
        // Each page repeats the fixed column and the fixed row.
        ASSERT_TRUE(byColumn.count(0));
        EXPECT_EQ(byColumn.at(0).size(), 8u);
        for (const auto& [col, printedRows] : byColumn) {
            EXPECT_EQ(std::count(printedRows.begin(), printedRows.end(), 0), 1) << "column " << col;
            if (col > 0)
                columns.insert(col);
        }
    }
    EXPECT_EQ(columns.size(), 29u);
    EXPECT_EQ(std::set<int>(columns.begin(), columns.end()).size(), 29u);

    const std::vector<QImage> images = PrintToImages(grid);
    ASSERT_EQ(int(images.size()), pagesAcross);
    const QString dir = QStringLiteral(VL_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    for (size_t p = 0; p < images.size(); ++p)
        EXPECT_TRUE(images[p].save(dir + QStringLiteral("/grid_print_wysiwyg_page%1.png").arg(p + 1)));
}

TEST_F(GridPrintTest, HeaderShowsTheNearestCaptionAndTheApplicationTitle)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Security list"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(&owner);   // an untitled child window
    Make(5, 3, 1, 1);
    const PrintedPages printed = PrintToRecorders(grid);
    ASSERT_EQ(printed.pages.size(), 1u);
    const RecordingPaintDevice& page = *printed.pages[0];
    const DrawnText* caption = page.FindText(QStringLiteral("Security list"));
    const DrawnText* app = page.FindText(QStringLiteral("Vormlink"));
    ASSERT_NE(caption, nullptr);
    ASSERT_NE(app, nullptr);
    EXPECT_TRUE(caption->font.bold());
    EXPECT_LT(caption->position.x(), app->position.x());   // centred, the title at the right
    EXPECT_NE(page.FindText(QStringLiteral("Page 1 of 1")), nullptr);

    // The owner is nearer to the grid than the outer window, so its title wins as soon as it has
    // one.
    owner.setWindowTitle(QStringLiteral("Own caption"));
    const PrintedPages own = PrintToRecorders(grid);
    EXPECT_NE(own.pages[0]->FindText(QStringLiteral("Own caption")), nullptr);
    EXPECT_EQ(own.pages[0]->FindText(QStringLiteral("Security list")), nullptr);
    // The layout made the owner a child of the local window. It is taken out again because the
    // window deletes its children when it goes, and the owner is a member of the fixture, not a
    // heap object.
    layout->removeWidget(&owner);
    owner.setParent(nullptr);
}

TEST_F(GridPrintTest, WithoutFixedRowsTheTopEdgeOfRowZeroIsPrinted)
{
    for (int fixedRows : {0, 1}) {
        SCOPED_TRACE(fixedRows);
        Make(6, 3, fixedRows, 0);
        const PrintedPages printed = PrintToRecorders(grid);
        const RecordingPaintDevice& page = *printed.pages[0];
        // Horizontal grid lines are a cell wide; header and footer lines span the page.
        std::set<int> ys;
        // Keeps level lines shorter than 425, half the page width. Neighbouring cells draw their
        // pieces at the same height, and the set merges these into one entry per edge.
        for (const DrawnLine& l : page.Lines())
            if (std::abs(l.line.dy()) < 0.01 && std::abs(l.line.dx()) < 425)
                ys.insert(qRound(l.line.y1()));
        EXPECT_EQ(ys.size(), 7u);   // six bottom edges and the top of row 0
        // Make creates a new grid on each turn, so the old one is removed before the next.
        delete grid;
    }
}

TEST_F(GridPrintTest, PrintsToPdfAndPageImages)
{
    Make(120, 6, 1, 1, 80);
    grid->SetItemText(0, 1, QStringLiteral("Price"));
    grid->SetItemText(0, 2, QStringLiteral("Volume"));
    grid->SetItemBackColor(5, 2, RgbRef(255, 230, 180));
    owner.setWindowTitle(QStringLiteral("Quotes"));

    const QString dir = QStringLiteral(VL_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString pdf = dir + QStringLiteral("/grid_print.pdf");
    // A file left from an earlier run could otherwise pass for this one.
    QFile::remove(pdf);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    ASSERT_TRUE(grid->Print(&printer));

    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Each page object in a PDF has the type "/Page", while the page tree has "/Pages". Asking for
    // a separator after the word keeps the tree out of the count.
    const int pages = int(bytes.count("/Type /Page\n")) + int(bytes.count("/Type /Page\r"))
                      + int(bytes.count("/Type /Page ")) + int(bytes.count("/Type /Page>"));
    GridPrintInfo info;
    {
        QPainter painter(&printer);   // a second job only to read the page count
        // Starting another job on the printer opens the same output file again, so this comes
        // after its bytes were read.
        grid->OnBeginPrinting(&painter, &info);
    }
    EXPECT_GT(info.GetMaxPage(), 1);
    EXPECT_EQ(pages, info.GetMaxPage());

    const std::vector<QImage> images = PrintToImages(grid);
    ASSERT_EQ(int(images.size()), PrintToRecorders(grid).info.GetMaxPage());
    for (size_t p = 0; p < images.size(); ++p) {
        // Something dark was printed: text and lines.
        int dark = 0;
        // Looks at every third pixel both ways, 284 x 367 samples on a page of 850 x 1100; each
        // dark one adds 1.
        for (int y = 0; y < images[p].height(); y += 3)
            for (int x = 0; x < images[p].width(); x += 3)
                dark += qGray(images[p].pixel(x, y)) < 100;
        EXPECT_GT(dark, 100) << "page " << p + 1;
        EXPECT_TRUE(images[p].save(dir + QStringLiteral("/grid_print_page%1.png").arg(p + 1)));
    }
}

} // namespace

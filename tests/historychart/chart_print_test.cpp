// Printing a history chart: the page layout from the printable area and
// the sheet, the footer's text at a fixed clock, one page printed to a PDF,
// the screen axes measured again afterwards, the page as a picture and the
// print preview.
#include "support/ChartFixture.h"

#include "historychart/ChartPrint.h"
#include "resources/strings/StringTable.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTest>

namespace {

using namespace chartfix;

// Texts half as wide as high per character, one and a quarter lines high.
QSize FakeExtent(const QString& text, int height)
{
    // With integer division, "Title" at height 106 comes out 265 wide and 132 high, so the
    // expected rectangles can be worked out without a real font.
    return QSize(int(text.size()) * height / 2, height * 5 / 4);
}

TEST(PrintLayout, TheUnitFontsAndRectanglesFollowThePage)
{
    struct Case {
        const char* what;
        QRect page, paper;
        QPoint origin;
        // Thirteen 1600ths of the longer side of the drawn area, rounded down: 6600 * 13 / 1600
        // gives 53 upright and landscape alike.
        int unit;
        // The origin is taken off on both sides: a page of 4800 by 6600 with its origin at (100,
        // 150) leaves 4600 by 6300.
        int width, height;   // of the area drawn on
    };
    const std::vector<Case> cases = {
        {"no margins", QRect(0, 0, 4800, 6600), QRect(0, 0, 4800, 6600), QPoint(0, 0), 53, 4800, 6600},
        {"margins the printer cannot reach", QRect(100, 150, 4800, 6600), QRect(0, 0, 5000, 6900), QPoint(100, 150),
         6300 * 13 / 1600, 4600, 6300},
        {"landscape", QRect(0, 0, 6600, 4800), QRect(0, 0, 6600, 4800), QPoint(0, 0), 53, 6600, 4800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PrintPageLayout l = layoutPrintPage(c.page, c.paper, QStringLiteral("Title"), QStringLiteral("Footer"),
                                                  FakeExtent);
        EXPECT_EQ(l.origin, c.origin);
        EXPECT_EQ(l.unit, c.unit);
        EXPECT_EQ(l.titleFont, 2 * c.unit);
        EXPECT_EQ(l.footerFont, c.unit);
        const int titleHeight = 2 * c.unit * 5 / 4;
        const int footerHeight = c.unit * 5 / 4;
        // Five characters, each half of a font of two units, make five units of width; the
        // footer's six characters at one unit make three.
        EXPECT_EQ(l.title, QRect(0, 0, 5 * c.unit, titleHeight));
        EXPECT_EQ(l.footer, QRect(0, c.height - footerHeight, 6 * c.unit / 2, footerHeight));
        EXPECT_EQ(l.plot.top(), titleHeight);
        // Two footer lines are kept free below the plot, one for the footer itself and one as a
        // gap above it.
        EXPECT_EQ(l.plot.bottom(), c.height - 2 * footerHeight);
        EXPECT_EQ(l.plot.left(), 0);
        EXPECT_EQ(l.plot.right(), c.width);
    }
}

TEST(PrintLayout, TheFooterNamesTheProgramAndTheTimeOfPrinting)
{
    // Hour and minute have one digit each, so the expected text also proves the leading zeros.
    const QDateTime at(QDate(2026, 12, 10), QTime(4, 6, 14));
    EXPECT_EQ(PrintFooterText(LoadResString(1014), at),
              QStringLiteral("Printed by Vormlink Charts 1.1.043, 10.12.2026  04:06:14"));
}

class ChartPrint : public CChartFixture {
protected:
    // The base fixture must be set up first, and the view is taken from the frame only once that
    // is known to exist. A failed ASSERT here makes GoogleTest skip the test body, so the tests
    // use m_view without checking it.
    void SetUp() override
    {
        CChartFixture::SetUp();
        m_store.m_bNewChartSettings = true;
        ASSERT_TRUE(Start());
        m_frame = OpenMetaStock(m_folder.Path(), WriteDailySecurity(m_folder, 120));
        ASSERT_NE(m_frame, nullptr);
        m_view = m_frame->View();
        ASSERT_NE(m_view->AddIndicator(-1, 5, true), nullptr);   // an RSI below the prices
        m_view->RecalcAllPanes();
    }

    Folder m_folder;
    CHistoryChartFrame* m_frame = nullptr;
    CChartView* m_view = nullptr;
    const QDateTime m_at{QDate(2026, 12, 10), QTime(4, 6, 14)};
};

TEST_F(ChartPrint, OnePageToAPdfThenTheScreenMeasuresItsAxesAgain)
{
    const QString file = m_folder.Path() + QStringLiteral("/chart.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    m_view->PrintTo(printer, m_at);

    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    // A PDF's page tree has the type /Pages, which the [^s] keeps out of the count. Latin-1 turns
    // each byte into one character, so binary streams do not upset the search.
    EXPECT_EQ(QString::fromLatin1(bytes).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))), 1);
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const PrintPageLayout& l = m_view->LastPrintLayout();
    const int w = page.width() - 2 * l.origin.x(), h = page.height() - 2 * l.origin.y();
    EXPECT_EQ(l.unit, std::max(w, h) * 13 / 1600);
    // Printing leaves its own font height in the plot and an axis width of 0, which stands for
    // "not measured yet"; the screen values return only with a paint.
    EXPECT_EQ(m_view->m_plot.m_nFontHeight, l.unit) << "until the plot paints itself";
    EXPECT_EQ(m_view->m_plot.m_nRightAxisWidth, 0);
    EXPECT_TRUE(m_view->updatesEnabled());

    // The next screen paint measures with the screen's unit again.
    m_frame->grab();
    // grab() paints the frame at once, so the measures can be checked without waiting for events.
    EXPECT_EQ(m_view->m_plot.m_nFontHeight, 13);
    EXPECT_GT(m_view->m_plot.m_nRightAxisWidth, 0);
    EXPECT_LT(m_view->m_plot.m_nRightAxisWidth, 200);
}

TEST_F(ChartPrint, ThePageAsAPictureAndThePreview)
{
    // An A4 sheet at 150 dots an inch with 6 mm the printer cannot reach.
    QImage sheet(1240, 1754, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the paper has to be painted white first.
    sheet.fill(Qt::white);
    {
        // The inner scope ends the painter before the sheet is saved.
        QPainter painter(&sheet);
        m_view->OnBeginPrinting();
        // 6 mm at 150 dots an inch are about 35 dots, which leaves 1240 - 70 = 1170 by 1754 - 70 =
        // 1684. The layout takes the origin off twice more, hence 1614 * 13 / 1600 = 13 below.
        m_view->OnPrint(&painter, QRect(35, 35, 1170, 1684), sheet.rect(), m_at);
        m_view->OnEndPrinting();
    }
    const PrintPageLayout& l = m_view->LastPrintLayout();
    EXPECT_EQ(l.unit, (1684 - 70) * 13 / 1600);
    // QImage::save creates no directories, so the path has to exist beforehand.
    QDir().mkpath(QStringLiteral(VL_SCREENSHOT_DIR "/historychart"));
    EXPECT_TRUE(sheet.save(QStringLiteral(VL_SCREENSHOT_DIR "/historychart/print_page.png")));

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_folder.Path() + QStringLiteral("/preview.pdf"));
    QPrintPreviewDialog* preview = m_view->CreatePrintPreview(printer);
    preview->resize(900, 800);
    // show() returns at once where exec() would block the test, so exposure and painting are
    // waited for by hand before the picture is taken.
    preview->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(preview));
    PumpEvents();
    Shot(preview, QStringLiteral("print_preview"));
    preview->close();
    delete preview;
    EXPECT_EQ(m_view->m_plot.m_nRightAxisWidth, 0) << "the end of the preview";
}

} // namespace

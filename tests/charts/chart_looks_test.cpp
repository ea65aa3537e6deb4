// How the default styles look: the effective colours of the 16 default
// graph styles, selected and dimmed, on a white and on a dark page, with
// the legend's and the inspector's brushes, rendered into one sheet that a
// person looks at (screenshots/charts/default_styles.png).
#include "support/ChartTest.h"

#include "charts/ChartColors.h"
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "controls/ColorRef.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>

#include <cstdlib>

namespace {

// Each background gets a page with all graphs selected and one with none, and both are painted
// into the same band of the sheet. StyledPage builds a page and has it work out its styles, then
// DrawGraph and DrawPanel paint with the pens and brushes held by its graphs and tools. The checks
// cover the effective colours and the saving of the image, while pens, brushes and layout are left
// to the eye.
class ChartLooks : public ChartTest {
protected:
    static void SetUpTestSuite() { EnsureChartApplication(); }
};

// Sums the differences of the three channels, so the result runs from 0 for equal colours to 765
// for black against white. From 0xFFFFFF to 0x202020 it is 3 * 223 = 669.
int Distance(COLORREF a, COLORREF b)
{
    return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b))
           + std::abs(GetBValue(a) - GetBValue(b));
}

// A page on that background with one graph per default style; the graphs
// of the second half of the list are deselected.
std::unique_ptr<CChartPage> StyledPage(COLORREF background, bool selected)
{
    auto page = std::make_unique<CChartPage>(nullptr, 1, QString(), QString());
    page->m_crBackground = background;
    for (size_t i = 0; i < page->m_styles.size(); ++i) {
        const CGraphStyle& style = page->m_styles[i];
        page->m_graphs.push_back(std::make_unique<CGraph>(int(i) + 1));
        CGraph& graph = *page->m_graphs.back();
        // The graph is pushed straight into the page's list, so its link back to the page has to
        // be set by hand.
        graph.m_pPage = page.get();
        graph.m_nGraphType = style.m_nGraphType;
        graph.m_crUp = style.m_crUp;
        graph.m_crDown = style.m_crDown;
        graph.m_nPenWidth = style.m_nPenWidth;
        // The flag holds for every graph of the page, so comparing selected with dimmed takes two
        // pages.
        graph.m_bSelected = selected ? 1 : 0;
        graph.m_strCaption = QStringLiteral("Style %1").arg(i + 1);
    }
    // The loop sets no effective colours, pens or brushes, although the drawing and the checks
    // read them, so this call has to come after it.
    page->UpdateGraphStyles();
    return page;
}

// One column of a sheet: a graph's candle in its brushes and pens, its
// line, and the colour's number.
void DrawGraph(QPainter& p, const CGraph& graph, int x, int y, const QFont& font)
{
    p.setPen(graph.m_pens[0]);
    p.drawLine(x + 14, y, x + 14, y + 44);
    // Painted after the wick so that the body hides its middle. The 13 pixels from x + 8 centre on
    // x + 14, where the wick runs.
    p.fillRect(QRect(x + 8, y + 8, 13, 28), graph.m_brushes[0]);
    p.setPen(graph.m_pens[1]);
    p.drawLine(x + 28, y + 40, x + 40, y + 10);
    p.setPen(graph.m_pens[4]);
    p.drawLine(x + 2, y + 52, x + 46, y + 52);
    p.setFont(font);
    p.setPen(ColorFromRef(ContrastText(graph.m_crBackground)));
    // Padded to six digits so that leading zeros stay visible: pure red is 0x0000FF as a COLORREF
    // and reads 0000FF.
    p.drawText(QRect(x - 6, y + 56, 60, 14), Qt::AlignCenter,
               QStringLiteral("%1").arg(graph.m_crEffective[0], 6, 16, QLatin1Char('0')).toUpper());
}

void DrawPanel(QPainter& p, const CPanelTool& tool, const QString& title, int x, int y, const QFont& font)
{
    static const char* names[] = {"contrast", "background", "shade", "own 2", "highlight", "own 4"};
    p.setFont(font);
    p.setPen(ColorFromRef(ChartContrastColor(tool.Page, kAutomaticColour)));
    p.drawText(x, y + 11, title);
    for (int i = 0; i < 6; ++i) {
        const QRect box(x + i * 78, y + 16, 70, 24);
        p.fillRect(box, tool.m_brushes[size_t(i)]);
        p.setPen(tool.m_pens[0]);
        // With a one-pixel pen drawRect reaches one pixel beyond the rectangle to the right and
        // below, so the smaller rectangle keeps the frame on the filled box.
        p.drawRect(box.adjusted(0, 0, -1, -1));
        p.setPen(ColorFromRef(ChartContrastColor(tool.Page, kAutomaticColour)));
        p.drawText(QRect(box.left(), box.bottom() + 2, 70, 14), Qt::AlignCenter, QString::fromLatin1(names[i]));
    }
}

TEST_F(ChartLooks, DefaultStylesSelectedAndDimmedOnLightAndDarkPages)
{
    const COLORREF backgrounds[] = {0xFFFFFF, 0x202020};
    const int column = 56, band = 330;
    // Sixteen columns of 56 plus a margin of 20 on either side make 936 pixels, and the two bands
    // make 660.
    QImage sheet(16 * column + 40, 2 * band, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    QFont heading = font;
    heading.setPixelSize(13);
    heading.setBold(true);

    for (int b = 0; b < 2; ++b) {
        const COLORREF background = backgrounds[b];
        const int top = b * band;
        p.fillRect(QRect(0, top, sheet.width(), band), ColorFromRef(background));
        const auto selected = StyledPage(background, true);
        const auto dimmed = StyledPage(background, false);
        p.setFont(heading);
        p.setPen(ColorFromRef(ContrastText(background)));
        p.drawText(20, top + 20, QStringLiteral("Page background %1: selected graphs (colours as BBGGRR)")
                                     .arg(QStringLiteral("%1").arg(background, 6, 16, QLatin1Char('0')).toUpper()));
        p.drawText(20, top + 120, QStringLiteral("Not selected (non-selected contrast 25%)"));
        // The 16 here and in the sheet's width must match the default style list, because
        // StyledPage makes one graph per entry of that list.
        for (int i = 0; i < 16; ++i) {
            const CGraph& on = *selected->m_graphs[size_t(i)];
            const CGraph& off = *dimmed->m_graphs[size_t(i)];
            DrawGraph(p, on, 20 + i * column, top + 30, font);
            DrawGraph(p, off, 20 + i * column, top + 130, font);

            EXPECT_EQ(on.m_crEffective[0], selected->m_styles[size_t(i)].m_crUp) << "selected graphs keep their colour";
            EXPECT_EQ(on.m_crEffective[1], on.m_crEffective[0]) << "automatic down: the up colour";
            // The + 1 turns "less than" into "not farther than". A style in the very colour of the
            // background has distance 0 both ways and still passes as 0 < 1.
            EXPECT_LT(Distance(off.m_crEffective[0], background), Distance(on.m_crEffective[0], background) + 1)
                << "dimmed graphs lie nearer the background, style " << i;
        }
        DrawPanel(p, selected->m_Legend, QStringLiteral("Legend brushes"), 20, top + 222, font);
        // The lowest row of the band: its labels end 54 pixels further down, at 328, just inside
        // the height of 330.
        DrawPanel(p, selected->m_Inspector, QStringLiteral("Inspector brushes"), 20, top + 274, font);
    }
    // The painter is still in scope, so it is ended explicitly to have all drawing in the image
    // before it is saved.
    p.end();
    const QString path = ChartScreenshotPath(QStringLiteral("default_styles"));
    ASSERT_TRUE(sheet.save(path)) << path.toStdString();
}

} // namespace

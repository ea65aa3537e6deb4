// The colour functions of the charts and the drawing objects that graphs,
// indicators, legends and the inspector make from them.
#include "support/ChartTest.h"

#include "charts/ChartColors.h"
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"
#include "controls/ColorRef.h"

#include <gtest/gtest.h>

namespace {

// Checks the charts' colour arithmetic against worked values, then the pens and brushes that
// graphs, indicators, panels and the page make with it. Colours are COLORREF values, 0xBBGGRR, so
// 0x0000FF is red. A test sets colour fields and then calls UpdateColors, UpdateGraphStyles or
// CreateGdiObjects, because pens and brushes keep the colour they were made with until they are
// made again. Automatic colours are resolved by a chain of fallbacks that ends at the system
// colours, which the expected numbers take as a white window with black text.
class ChartColours : public ChartTest {};

COLORREF Of(const QBrush& brush)
{
    return RefFromColor(brush.color());
}

COLORREF Of(const QPen& pen)
{
    return RefFromColor(pen.color());
}

TEST_F(ChartColours, BlendFadesTowardTheBackgroundAndGreysBySaturation)
{
    struct Case {
        COLORREF background, colour;
        int contrast, saturation;
        COLORREF expected;
    };
    // Contrast 50 of red on white keeps red at FF and lifts the empty channels to 255 * 50 / 100 =
    // 127 (7F); contrast 25 lifts them to 191 (BF). For green at saturation 50 the grey is 145:
    // the empty channels become 145 - 72 = 73 (49) and green 145 + 55 = 200 (C8).
    const Case cases[] = {
        {0xFFFFFF, 0x0000FF, 50, 100, 0x7F7FFF},
        {0xFFFFFF, 0x0000FF, 25, 100, 0xBFBFFF},
        {0xFFFFFF, 0x0000FF, 100, 0, 0x484848},     // the grey of pure red: 510 / 7
        {0x000000, 0x00FF00, 100, 50, 0x49C849},    // -72.5 drops its fraction toward zero
        {0xFFFFFF, 0x0000FF, 100, 100, 0x0000FF},
        {0x123456, 0x0000FF, 0, 100, 0x123456},
        {kAutomaticColour, 0x0000FF, 0, 100, 0xFFFFFF},    // automatic: the window colour
        {0xFFFFFF, 0x0000FF, 150, 100, 0x0000FF},   // limits: above 100 counts as 100
        {0xFFFFFF, 0x0000FF, -50, 200, 0xFFFFFF},
    };
    // std::dec is needed because std::hex stays in force on the stream and would print the
    // percentages in hex too.
    for (const Case& c : cases)
        EXPECT_EQ(ChartBlendColor(c.background, c.colour, c.contrast, c.saturation), c.expected)
            << std::hex << c.background << " " << c.colour << std::dec << " " << c.contrast << " " << c.saturation;
}

TEST_F(ChartColours, ContrastShadeAndHighlightFollowTheLightness)
{
    struct Case {
        COLORREF colour, contrast, shade, highlight;
    };
    // Dark colours are lifted per channel, in hex: 20 + 90 = B0 for the contrast and 20 + 40 = 60
    // for the shade, while the shade of white goes down, FF - 40 = BF. The highlight moves by 9
    // from black to 202020, 2E to 37 in the lowest channel.
    const Case cases[] = {
        {0xFFFFFF, 0x000000, 0xBFBFBF, 0xFFE8D1},
        {0x000000, 0x909090, 0x404040, 0x73452E},
        {0x202020, 0xB0B0B0, 0x606060, 0x7C4E37},
        {kAutomaticColour, 0x000000, 0xBFBFBF, 0xFFE8D1},   // the page's background, then white
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChartContrastColor(nullptr, c.colour), c.contrast) << std::hex << c.colour;
        EXPECT_EQ(ChartShadeColor(nullptr, c.colour), c.shade) << std::hex << c.colour;
        EXPECT_EQ(ChartHighlightColor(nullptr, c.colour), c.highlight) << std::hex << c.colour;
    }
}

TEST_F(ChartColours, AutomaticColourTakesThePageBackgroundFirst)
{
    // A new page has an automatic background itself, so the lookup goes on to the window colour; a
    // background set on the page ends it there.
    CChartPage page(nullptr, 1, QString(), QString());
    EXPECT_EQ(ChartContrastColor(&page, kAutomaticColour), 0x000000u) << "automatic page on a white window";
    page.m_crBackground = 0x000000;
    EXPECT_EQ(ChartContrastColor(&page, kAutomaticColour), 0x909090u);
    EXPECT_EQ(ChartShadeColor(&page, kAutomaticColour), 0x404040u);
    SystemColours dark = PinnedColours();
    dark.window = 0x202020;
    // With no page the window colour is looked up at the call, so the change takes effect at once:
    // 20 + 90 = B0 in hex.
    SetSystemColours(dark);
    EXPECT_EQ(ChartContrastColor(nullptr, kAutomaticColour), 0xB0B0B0u);
}

TEST_F(ChartColours, GraphObjectsUseTheUpColourWhereTheOthersAreAutomatic)
{
    CGraph graph;
    // The colours not set here stay automatic and take the up colour, while flat has its own. Pens
    // and colours do not share an index: flat is colour 2 and pen 3.
    graph.m_crUp = 0x0000FF;
    graph.m_crFlat = 0x00FF00;
    graph.m_nPenWidth = 2;
    graph.UpdateColors();
    EXPECT_EQ(graph.m_crEffective[1], 0x0000FFu);
    EXPECT_EQ(Of(graph.m_brushes[1]), 0x0000FFu);
    EXPECT_EQ(Of(graph.m_pens[2]), 0x0000FFu);
    EXPECT_EQ(graph.m_crEffective[2], 0x00FF00u);
    EXPECT_EQ(Of(graph.m_pens[3]), 0x00FF00u);
    EXPECT_EQ(graph.m_pens[4].style(), Qt::DashLine);
    EXPECT_EQ(graph.m_pens[4].width(), 2);
    EXPECT_EQ(graph.m_pens[1].width(), 3) << "pen 2 is the thick one";
    EXPECT_EQ(Of(graph.m_pens[5]), 0x0000FFu);
    EXPECT_EQ(graph.m_pens[6].style(), Qt::NoPen) << "pen 7 is not made here";
}

TEST_F(ChartColours, UnselectedGraphsAreDimmedByThePageSettings)
{
    struct Case {
        uint8_t selected;
        int nonSelectedContrast, nonSelectedSaturation, dimmingMode;
        COLORREF expected;
    };
    // Dimming takes an unselected graph, dimming mode 2 and a contrast or saturation below 100;
    // the second to fourth cases each take one of these away. At contrast 25, 255 * 75 / 100 = 191
    // gives BF.
    const Case cases[] = {
        {0, 25, 100, 2, 0xBFBFFF},      // three quarters toward white
        {1, 25, 100, 2, 0x0000FF},      // selected: not dimmed
        {0, 100, 100, 2, 0x0000FF},     // nothing to dim by
        {0, 25, 100, 0, 0x0000FF},      // another dimming mode
        {0, 100, 0, 2, 0x484848},       // greyed instead of faded
    };
    for (const Case& c : cases) {
        CChartPage page(nullptr, 1, QString(), QString());
        page.m_nNonSelectedContrast = c.nonSelectedContrast;
        page.m_nNonSelectedSaturation = c.nonSelectedSaturation;
        page.m_nDimmingMode = c.dimmingMode;
        page.m_graphs.push_back(std::make_unique<CGraph>(1));
        CGraph& graph = *page.m_graphs.back();
        graph.m_pPage = &page;
        graph.m_crUp = 0x0000FF;
        graph.m_bSelected = c.selected;
        page.UpdateGraphStyles();
        EXPECT_EQ(graph.m_crEffective[0], c.expected) << int(c.selected) << " " << c.nonSelectedContrast;
        EXPECT_EQ(Of(graph.m_brushes[0]), c.expected);
        EXPECT_EQ(Of(graph.m_plainBrushes[0]), 0x0000FFu) << "plain objects are never faded";
        EXPECT_EQ(Of(graph.m_plainPens[1]), 0x0000FFu) << "down automatic: the up colour";
    }
}

TEST_F(ChartColours, IndicatorColoursFollowTheParentAndTheirOwnFirstColour)
{
    struct Case {
        COLORREF indicatorUp, parentUp;
        bool parent;
        COLORREF expected;
    };
    // The indicator's own first colour comes first, then the parent's up colour, then a system
    // colour; in the last case the parent exists but is not passed.
    const Case cases[] = {
        {0x00FF00, 0x0000FF, true, 0x00FF00},
        {kAutomaticColour, 0x0000FF, true, 0x0000FF},
        {kAutomaticColour, kAutomaticColour, true, 0x000000},     // still automatic: window text
        {kAutomaticColour, 0x0000FF, false, 0x000000},            // grey text of a white window
    };
    for (const Case& c : cases) {
        // Declared before the indicator, which is given a pointer to it, so that the parent is
        // destroyed after it.
        CGraph parent;
        parent.m_crUp = c.parentUp;
        CGraphIndicator indicator(c.parent ? &parent : nullptr, 1);
        indicator.m_bSelected = 1;   // new indicators start unselected, and dimmed
        indicator.m_crUp = c.indicatorUp;
        indicator.UpdateColors();
        EXPECT_EQ(indicator.m_crEffective[0], c.expected) << std::hex << c.indicatorUp << " " << c.parentUp;
        EXPECT_EQ(indicator.m_crEffective[1], c.expected) << "colour 2 follows colour 1";
        EXPECT_EQ(indicator.m_crEffective[2], c.expected);
    }
}

TEST_F(ChartColours, IndicatorBrushesFadeTwiceUnlessDimmed)
{
    CGraphIndicator indicator(nullptr, 1);
    indicator.m_bSelected = 1;
    indicator.m_crUp = 0x0000FF;
    indicator.m_nContrast = 50;
    indicator.UpdateColors();
    EXPECT_EQ(indicator.m_crEffective[0], 0x7F7FFFu);
    EXPECT_EQ(Of(indicator.m_pens[0]), 0x7F7FFFu);
    // The pen takes the colour faded once, 7F; the brush fades it again, half way from 127 to 255,
    // which gives 191 (BF).
    EXPECT_EQ(Of(indicator.m_brushes[0]), 0xBFBFFFu) << "the faded colour faded once more";

    indicator.m_bSelected = 0;
    // For an unselected indicator the two contrasts multiply, 50% of 50% = 25%, so the colour is
    // already BF and the brush takes it as it is.
    indicator.m_nNonSelectedContrast = 50;
    indicator.UpdateColors();
    EXPECT_EQ(indicator.m_crEffective[0], 0xBFBFFFu) << "contrast 50 of 50";
    EXPECT_EQ(Of(indicator.m_brushes[0]), 0xBFBFFFu) << "dimmed brushes are not faded again";
    EXPECT_EQ(indicator.m_brushes[3].style(), Qt::NoBrush);
}

TEST_F(ChartColours, LegendAndInspectorBrushesComeFromThePageBackground)
{
    CChartPage page(nullptr, 1, QString(), QString());
    page.m_crBackground = 0x000000;
    page.UpdateGraphStyles();
    for (const CPanelTool* tool : {static_cast<const CPanelTool*>(&page.m_Legend), static_cast<const CPanelTool*>(&page.m_Inspector)}) {
        EXPECT_EQ(Of(tool->m_brushes[0]), 0x909090u);      // contrast of black
        EXPECT_EQ(Of(tool->m_brushes[1]), 0x000000u);      // the background
        EXPECT_EQ(Of(tool->m_brushes[2]), 0x404040u);      // shade
        EXPECT_EQ(Of(tool->m_brushes[3]), 0x000000u);      // own second colour: window text
        EXPECT_EQ(Of(tool->m_brushes[4]), 0x73452Eu);      // highlight of the background
        EXPECT_EQ(Of(tool->m_brushes[5]), 0xFF8080u);
        EXPECT_EQ(Of(tool->m_pens[2]), 0x404040u);
    }
    page.m_Legend.ShadeAlternate = true;
    page.m_Legend.Colors[1] = 0xFFFFFF;
    page.m_Legend.CreateGdiObjects();
    EXPECT_EQ(Of(page.m_Legend.m_brushes[1]), 0xFFFFFFu) << "the tool's own background wins";
    // This contrast comes from the page's black, as the tool's own white would give 000000; the
    // highlight below, FFE8D1, is that of the tool's white.
    EXPECT_EQ(Of(page.m_Legend.m_brushes[2]), 0x909090u) << "the alternate shade is the contrast colour";
    EXPECT_EQ(Of(page.m_Legend.m_brushes[4]), 0xFFE8D1u);
}

TEST_F(ChartColours, PageObjectsAndDefaultStyles)
{
    CChartPage page(nullptr, 1, QString(), QString());
    EXPECT_EQ(Of(page.m_orangePen), 0x00A0FFu);
    EXPECT_EQ(Of(page.m_scrollBarPen), PinnedColours().scrollBar);
    const COLORREF expected[16] = {0x0000FF, 0x008000, 0xFF0000, 0x00A0FF, 0xFF00FF, 0x80C000, 0x00FF80, 0xF00090,
                                   0xFFC090, 0x00C080, 0x808080, 0x00F0FF, 0x0090C0, 0xA090FF, 0x80D8FF, 0x40A0A0};
    ASSERT_EQ(page.m_styles.size(), 16u);
    for (size_t i = 0; i < 16; ++i) {
        const CGraphStyle& style = page.m_styles[i];
        EXPECT_EQ(style.m_crUp, expected[i]) << i;
        EXPECT_EQ(style.m_nGraphType, 0);
        EXPECT_EQ(style.m_crDown, kAutomaticColour);
        EXPECT_EQ(style.m_crFlat, kAutomaticColour);
        EXPECT_EQ(style.m_crEmpty, kAutomaticColour);
        EXPECT_EQ(style.m_nPenWidth, 1);
    }
    // Rebuilding from a list cut to three must give 16 again, neither 3 nor 19.
    page.m_styles.resize(3);
    page.BuildDefaultStyles();
    EXPECT_EQ(page.m_styles.size(), 16u);

    page.m_crBackground = 0x112233;
    page.UpdateGraphStyles();
    EXPECT_EQ(Of(page.m_backBrush), 0x112233u);
    EXPECT_EQ(Of(page.m_textBrush), 0x000000u);
}

} // namespace

/*
 * Gives every chart tool its starting state and the small operations that move and size it. The
 * base constructor sets the colours and copies the current rectangle to the layout rectangle; the
 * derived constructors then append their parts in a fixed order, which later lookups by code and
 * index rely on. Moving or sizing through the methods here keeps both rectangles equal. Brushes
 * and pens depend on the page, which is still null during construction, so they are made later by
 * CreateGdiObjects.
 */
#include "charts/ChartTools.h"

#include "charts/ChartColors.h"
#include "charts/ChartPage.h"
#include "resources/strings/StringTable.h"

#include <QFile>

namespace {

// The toolbar's buttons: string id and whether the button shows at first
// (the order and trade buttons wait until orders are shown).
struct ButtonText {
    uint32_t textId;
    bool shown;
};
// The position decides the part index: entry i becomes the part with index i + 1, as the border
// takes 0. The first ten entries start shown, the last six hidden.
constexpr ButtonText kButtons[CChartToolbar::kButtonCount] = {
    {4128, true}, {4153, true}, {4154, true}, {4129, true}, {4130, true}, {5017, true},
    {5018, true}, {5019, true}, {5020, true}, {4127, true}, {4115, false}, {4120, false},
    {4118, false}, {4116, false}, {4123, false}, {4119, false},
};

QImage LoadBitmap(int id)
{
    // Id 317 gives ":/images/bitmap317.png". A resource that does not exist gives a null image,
    // for which SetBitmap has a fallback size.
    const QString path = QStringLiteral(":/images/bitmap%1.png").arg(id);
    return QFile::exists(path) ? QImage(path) : QImage();
}

} // namespace

// --- CElement -------------------------------------------------------------------------------

CElement::CElement(int code, int index, const QString& name, bool shown, bool flag, bool selected, bool checked)
    : Code(code), Index(index), Name(name), Shown(shown), Flag(flag), Selected(selected), Checked(checked)
{
}

CElement::CElement(int code, int index, uint32_t textId, bool shown, bool flag, bool selected, bool checked)
    : CElement(code, index, LoadResString(int(textId)), shown, flag, selected, checked)
{
    // Set in the body because a delegating constructor cannot initialise members as well. The id
    // is kept so that the name can be loaded again when the texts change.
    TextId = textId;
}

// --- CChartTool -------------------------------------------------------------------------------

CChartTool::CChartTool()
{
    // The array has no initialiser in the class, so its values would be indeterminate without
    // this.
    Colors.fill(kAutomaticColour);
    LayoutRect = Rect;
}

int* CChartTool::GetHorzEdges(int* out) const
{
    out[0] = Rect.left;
    out[1] = Rect.right;
    return out;
}

int CChartTool::MoveTo(int x, int y)
{
    // Taken before Offset changes Rect.top. From {88, 3, 388, 78}, a move to (100, 10) gives {100,
    // 10, 400, 85} and returns 7.
    const int shift = y - Rect.top;
    Rect.Offset(x - Rect.left, shift);
    LayoutRect = Rect;
    return shift;
}

void CChartTool::SetHeight(int height)
{
    Rect.bottom = Rect.top + height;
    LayoutRect = Rect;
}

void CChartTool::SetWidth(int width)
{
    Rect.right = Rect.left + width;
    LayoutRect = Rect;
}

void CChartTool::SetPartRect(int code, int index, const Edges& rect)
{
    for (CElement& part : Parts) {
        // Both values are compared because parts may share a code: the inspector's parts other
        // than its border differ only by index.
        if (part.Code == code && part.Index == index) {
            part.Rect = rect;
            return;
        }
    }
}

COLORREF CChartTool::GetBackColor() const
{
    if (Colors[1] != kAutomaticColour)
        return Colors[1];
    return ChartPageBackground(Page);
}

void CChartTool::AddPart(int code, int index, const QString& name)
{
    Parts.emplace_back(code, index, name, true, false, false, false);
}

// --- The tools ---------------------------------------------------------------------------------------

COrderbook::COrderbook()
{
    Visible = false;
    Position = QPoint(0, 0);
}

CPanelTool::CPanelTool()
{
    const COLORREF text = GetSystemColours().windowText;
    m_colors = {text, text, RGB(224, 240, 255), RGB(128, 128, 255)};
    Position = QPoint(4, 4);
    // An empty layout rectangle keeps the panel out of hit testing until a layout, a move or a
    // sizing fills it.
    LayoutRect.SetEmpty();
    m_pens.fill(QPen(Qt::NoPen));
}

// Colours are read at the time of the call, so a change of page, background, own colours or
// ShadeAlternate shows only after another call.
void CPanelTool::CreateGdiObjects()
{
    const COLORREF contrast = ChartContrastColor(Page, kAutomaticColour);
    const COLORREF back = GetBackColor();
    const COLORREF shade = ShadeAlternate ? contrast : ChartShadeColor(Page, kAutomaticColour);
    const COLORREF highlight = ChartHighlightColor(Page, back);
    m_brushes = {ChartBrush(contrast), ChartBrush(back), ChartBrush(shade),
                 ChartBrush(m_colors[1]), ChartBrush(highlight), ChartBrush(m_colors[3])};
    m_pens = {ChartPen(contrast, 1), ChartPen(back, 1), ChartPen(shade, 1)};
}

CLegend::CLegend() = default;

CNavigator::CNavigator()
{
    AddPart(kPartNavigatorBorder, 0, QStringLiteral("Border"));
    AddPart(kPartTailStart, 1, QStringLiteral("TailStart"));
    AddPart(kPartTailEnd, 2, QStringLiteral("TailEnd"));
    AddPart(kPartYMin, 3, QStringLiteral("YMin"));
    AddPart(kPartYMax, 4, QStringLiteral("YMax"));
}

CChartToolbar::CChartToolbar()
{
    AddPart(kPartToolbarBorder, 0, QStringLiteral("Border"));
    for (int i = 0; i < kButtonCount; ++i) {
        const bool shown = kButtons[i].shown;
        Parts.emplace_back(kPartToolbarButton, i + 1, kButtons[i].textId, shown, false, false, false);
    }
    SetBitmap(LoadBitmap(kBitmapId));
}

void CChartToolbar::SetBitmap(const QImage& strip)
{
    m_bitmap = strip;
    m_bitmapChecked = strip;
    // Square buttons as high as the strip; 17 when it cannot be measured.
    m_nButtonWidth = m_nButtonHeight = strip.isNull() || strip.height() <= 0 ? 17 : strip.height();
}

bool CChartToolbar::GetButtonRect(int j, Edges* out) const
{
    if (!out)
        return false;
    // The border is not a button, hence the 2: 17 parts allow j from 0 to 15. With a width and
    // height of 17, button 2 gets {35, 1, 50, 16}. The cast keeps the subtraction signed when
    // there are no parts.
    if (j < 0 || j > int(Parts.size()) - 2) {
        out->SetEmpty();
        return false;
    }
    const int w = m_nButtonWidth, h = m_nButtonHeight;
    *out = Edges(j * w + 1, 1, (j + 1) * w - 1, h - 1);
    return true;
}

CInspector::CInspector()
{
    AddPart(kPartInspectorBorder, 0, QStringLiteral("Border"));
    // These parts share one code, and the index tells them apart. Index 7 + n stands for period n,
    // so 17 is period 10.
    AddPart(kPartInspector, 1, QStringLiteral("Decrement Period"));
    AddPart(kPartInspector, 2, QStringLiteral("Increment Peirod"));
    AddPart(kPartInspector, 6, QStringLiteral("Edit Period"));
    AddPart(kPartInspector, 3, QStringLiteral("Scrollbar"));
    AddPart(kPartInspector, 4, QStringLiteral("Scroll Up"));
    AddPart(kPartInspector, 5, QStringLiteral("Scroll Down"));
    // Periods 0 to 10 of the chart's period list.
    for (int index = 7; index <= 17; ++index)
        AddPart(kPartInspector, index, QStringLiteral("Select Period"));
}

CScrollZone::CScrollZone()
{
    // The list order differs from the index order, and the border comes last here, so a part must
    // not be looked up by its position.
    AddPart(kPartScrollBeginning, 1, QStringLiteral("Scrollbar Beginning"));
    AddPart(kPartScrollEnd, 2, QStringLiteral("Scrollbar End"));
    AddPart(kPartScrollThumbBeginning, 4, QStringLiteral("Scrollbar Thumb Beginning"));
    AddPart(kPartScrollThumbEnd, 5, QStringLiteral("Scrollbar Thumb End"));
    AddPart(kPartScrollThumb, 3, QStringLiteral("Scrollbar Thumb"));
    AddPart(kPartScrollBorder, 0, QStringLiteral("Scrollbar Border"));
}

CPageSelector::CPageSelector()
{
    AddPart(kPartSelectorBorder, 0, QStringLiteral("Border"));
}

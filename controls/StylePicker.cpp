/*
 * Holds the table of line styles, turns packed style values into pens, and implements the pop-up
 * and the button that choose among them. The button opens the pop-up with its stored value;
 * FindChosen turns that value into a starting position and ValueOf turns a position back into a
 * value. A table index is also the cell position, so reordering the table moves the cells. Values
 * pass through the picker base classes as quint32 and return as int32_t, which keeps -1 intact as
 * all bits set.
 */
#include "controls/StylePicker.h"

#include "resources/strings/StringTable.h"

#include <QPainter>

namespace {

constexpr int AutomaticTextId = 4033;
constexpr int CustomTextId = 4034;
constexpr int CellWidth = 80;
constexpr int CellHeight = 21;

QString ResourceOr(int id, const QString& fallback)
{
    return HasResString(id) ? LoadResString(id) : fallback;
}

void DrawSample(QPainter& p, int32_t style, const QColor& color, const QRect& r, int y)
{
    p.setPen(PenFromStyle(style, color));
    // QRect::right() is the last pixel inside, so 1 is added before the margin of 4 comes off: a
    // rectangle with left 0 and width 80 gets a line from 4 to 76.
    p.drawLine(r.left() + 4, y, r.right() + 1 - 4, y);
}

} // namespace

// Solid and patterned entries alternate because the pop-up is built with two columns; keep the
// pairs together when adding a style.
const std::array<LineStyleEntry, 8> g_lineStyles = {{
    {0x0, "Solid"},
    {0x2, "Dot"},
    {0x20000000, "Solid 2pt"},
    {0x1, "Dash"},
    {0x30000000, "Solid 3pt"},
    {0x3, "Dash-Dot"},
    {0x40000000, "Solid 4pt"},
    {0x4, "Dash-Dot-Dot"},
}};

QPen PenFromStyle(int32_t style, const QColor& color)
{
    // Without this, the set bits of -1 would be read as width 15 and give a very thick solid line.
    if (style == -1)
        style = 0;
    // Unsigned, so that the shift brings in zeros: 0x80000000 gives width 8, not a negative one.
    // 0x30000000 gives width 3 with pattern 0, solid.
    const uint32_t bits = uint32_t(style);
    const int width = int(bits >> 28);
    Qt::PenStyle pen = Qt::SolidLine;
    switch (bits & 0xF) {
    case 1: pen = Qt::DashLine; break;
    case 2: pen = Qt::DotLine; break;
    case 3: pen = Qt::DashDotLine; break;
    case 4: pen = Qt::DashDotDotLine; break;
    default: break;
    }
    QPen result(color, width, pen, Qt::FlatCap);
    // A cosmetic pen keeps its width in pixels under any painter scaling; width 0 still draws one
    // pixel.
    result.setCosmetic(true);
    return result;
}

// --- pop-up ------------------------------------------------------------------------------

CStylePopup::CStylePopup(const QPoint& topLeft, int32_t style, QWidget* owner, const QRect& ownerRect,
                         const QString& autoText, const QString& customText)
    : CPickerPopup(owner, ownerRect, quint32(style), autoText, customText, int(g_lineStyles.size()), 2, CellWidth,
                   CellHeight)
{
    setObjectName(QStringLiteral("StylePopup"));
    Create(topLeft);
}

CStylePopup::~CStylePopup() = default;

QString CStylePopup::CellName(int index) const
{
    return index >= 0 && index < int(g_lineStyles.size()) ? QString::fromLatin1(g_lineStyles[size_t(index)].name)
                                                          : QString();
}

// The custom position returns the value the pop-up opened with, so picking it changes nothing. A
// position outside the table keeps the current value.
quint32 CStylePopup::ValueOf(int position) const
{
    if (position == PosCustom)
        return InitialValue();
    if (position == PosAuto)
        return quint32(-1);
    return position >= 0 && position < int(g_lineStyles.size()) ? quint32(g_lineStyles[size_t(position)].style)
                                                                 : CurrentValue();
}

// Compares the whole value, width included: 0x20000002, a dotted line of width 2, equals no entry
// and falls to the custom box, or to no position without one. So does -1 when there is no
// automatic box.
int CStylePopup::FindChosen() const
{
    const int32_t style = int32_t(InitialValue());
    if (style == -1 && HasAutoBox())
        return PosAuto;
    for (size_t i = 0; i < g_lineStyles.size(); ++i)
        if (g_lineStyles[i].style == style)
            return int(i);
    return HasCustomBox() ? PosCustom : PosNone;
}

void CStylePopup::PaintCellContent(QPainter& p, int index, const QRect& cell)
{
    // The inside is left as the cell was filled: outline and sample only.
    const int inset = Margin() + 1;
    // drawRect() with a one-pixel pen reaches one pixel past the rectangle at right and bottom;
    // the extra 1 there keeps the outline centred in the cell.
    const QRect inner = cell.adjusted(inset, inset, -inset - 1, -inset - 1);
    p.setPen(palette().color(QPalette::Dark));
    p.setBrush(Qt::NoBrush);
    p.drawRect(inner);
    DrawSample(p, g_lineStyles[size_t(index)].style, palette().color(QPalette::ButtonText), inner,
               inner.top() + (inner.height()) / 2);
}

// --- button ------------------------------------------------------------------------------

CStyleButton::CStyleButton(QWidget* parent) : CPickerButton(parent)
{
    m_strAutoText = ResourceOr(AutomaticTextId, QStringLiteral("Automatic"));
    m_strCustomText = ResourceOr(CustomTextId, QStringLiteral("More Styles..."));
}

CStyleButton::~CStyleButton() = default;

void CStyleButton::SetStyle(int32_t style)
{
    m_nStyle = style;
    repaint();
}

CPickerPopup* CStyleButton::CreatePopup(const QPoint& topLeft, const QRect& ownerRect)
{
    return new CStylePopup(topLeft, m_nStyle, this, ownerRect, m_strAutoText, m_strCustomText);
}

// A default that is itself -1 is drawn as a thin solid line, since PenFromStyle accepts it.
void CStyleButton::DrawValue(QPainter& p, const QRect& rect, bool disabled, bool ownerDrawn)
{
    const QPalette& pal = palette();
    const QColor text = disabled ? pal.color(QPalette::Disabled, QPalette::ButtonText) : pal.color(QPalette::ButtonText);
    if (ownerDrawn) {
        // The owner-drawn button always shows a line: the default one for automatic.
        DrawSample(p, m_nStyle == -1 ? m_nDefault : m_nStyle, text, rect, rect.top() + rect.height() / 2 - 1);
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect.adjusted(0, 0, -1, -1));
        return;
    }
    if (m_nStyle == -1) {
        p.setPen(text);
        p.drawText(rect, Qt::AlignCenter, QStringLiteral("Auto"));
        return;
    }
    DrawSample(p, m_nStyle, text, rect, rect.top() + rect.height() / 2);
}

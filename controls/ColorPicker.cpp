/*
 * Offers a fixed palette of colours in three forms: a pop-up of cells, a button that shows its
 * colour, and a swatch row in the property grid. The button and the grid row each open the pop-up
 * with their stored colour, and the pop-up translates between cell positions and colour words in
 * both directions. Its custom box goes on to the shared colour dialog. When a grid row opened it,
 * each reported colour is written into that row's item before the grid is notified.
 */
#include "controls/ColorPicker.h"

#include "controls/CommonDialogs.h"
#include "resources/strings/StringTable.h"

#include <QApplication>
#include <QPainter>

namespace {

constexpr int AutomaticTextId = 4033;
constexpr int CustomTextId = 4034;
constexpr int CellSize = 18;
constexpr int DropDownBand = 100;

// An empty text leaves its box out of the pop-up, so a missing resource falls back to English
// rather than costing the button a box.
QString ResourceOr(int id, const QString& fallback)
{
    return HasResString(id) ? LoadResString(id) : fallback;
}

} // namespace

// The index here is the cell position that CellName, ValueOf and FindChosen share. Owners store
// colour words, not positions, so reordering moves cells without changing stored colours. The size
// is spelled out: dropping an entry without lowering it leaves a black cell with no name at the
// end.
const std::array<PaletteColour, 40> g_colourPalette = {{
    {RgbRef(0, 0, 0), "Black"},
    {RgbRef(165, 42, 0), "Brown"},
    {RgbRef(0, 64, 64), "Dark Olive Green"},
    {RgbRef(0, 85, 0), "Dark Green"},
    {RgbRef(0, 0, 94), "Dark Teal"},
    {RgbRef(0, 0, 139), "Dark blue"},
    {RgbRef(75, 0, 130), "Indigo"},
    {RgbRef(40, 40, 40), "Dark grey"},
    {RgbRef(139, 0, 0), "Dark red"},
    {RgbRef(255, 104, 32), "Orange"},
    {RgbRef(139, 139, 0), "Dark yellow"},
    {RgbRef(0, 147, 0), "Green"},
    {RgbRef(56, 142, 142), "Teal"},
    {RgbRef(0, 0, 255), "Blue"},
    {RgbRef(123, 123, 192), "Blue-grey"},
    {RgbRef(102, 102, 102), "Grey - 40"},
    {RgbRef(255, 0, 0), "Red"},
    {RgbRef(255, 173, 91), "Light orange"},
    {RgbRef(50, 205, 50), "Lime"},
    {RgbRef(60, 179, 113), "Sea green"},
    {RgbRef(127, 255, 212), "Aqua"},
    {RgbRef(125, 158, 192), "Light blue"},
    {RgbRef(128, 0, 128), "Violet"},
    {RgbRef(127, 127, 127), "Grey - 50"},
    {RgbRef(255, 192, 203), "Pink"},
    {RgbRef(255, 215, 0), "Gold"},
    {RgbRef(255, 255, 0), "Yellow"},
    {RgbRef(0, 255, 0), "Bright green"},
    {RgbRef(64, 224, 208), "Turquoise"},
    {RgbRef(192, 255, 255), "Skyblue"},
    {RgbRef(72, 0, 72), "Plum"},
    {RgbRef(192, 192, 192), "Light grey"},
    {RgbRef(255, 228, 225), "Rose"},
    {RgbRef(210, 180, 140), "Tan"},
    {RgbRef(255, 255, 224), "Light yellow"},
    {RgbRef(152, 251, 152), "Pale green "},
    {RgbRef(175, 238, 238), "Pale turquoise"},
    {RgbRef(104, 131, 139), "Pale blue"},
    {RgbRef(230, 230, 250), "Lavender"},
    {RgbRef(255, 255, 255), "White"},
}};

// --- pop-up ------------------------------------------------------------------------------

CColourPopup::CColourPopup(const QPoint& topLeft, ColorRef color, QWidget* owner, const QRect& ownerRect,
                           const QString& autoText, const QString& customText)
    : CPickerPopup(owner, ownerRect, color, autoText, customText, int(g_colourPalette.size()), 8, CellSize,
                   CellSize)
{
    setObjectName(QStringLiteral("ColourPopup"));
    // Called from this body and not left to the base constructor, because only here do virtual
    // calls reach this class's overrides. No colour item is attached yet at this point.
    Create(topLeft);
}

CColourPopup::~CColourPopup() = default;

QString CColourPopup::CellName(int index) const
{
    return index >= 0 && index < int(g_colourPalette.size()) ? QString::fromLatin1(g_colourPalette[size_t(index)].name)
                                                             : QString();
}

quint32 CColourPopup::ValueOf(int position) const
{
    // The custom box has no colour of its own until the dialog has run, so it stands for the
    // colour the pop-up opened with. The special positions are tested before the palette range;
    // position 8, for instance, is the first cell of the second row, "Dark red".
    if (position == PosCustom)
        return InitialValue();
    if (position == PosAuto)
        return ColorAutomatic;
    return position >= 0 && position < int(g_colourPalette.size()) ? g_colourPalette[size_t(position)].color
                                                                   : CurrentValue();
}

// The reverse of ValueOf: 0x000000FF is found at index 16, "Red". Palette words have a zero top
// byte, so an automatic colour without its box, or ColorNone, matches no cell and ends at the
// custom box, or at PosNone if there is none.
int CColourPopup::FindChosen() const
{
    const ColorRef color = InitialValue();
    if (color == ColorAutomatic && HasAutoBox())
        return PosAuto;
    for (size_t i = 0; i < g_colourPalette.size(); ++i)
        if (g_colourPalette[i].color == color)
            return int(i);
    return HasCustomBox() ? PosCustom : PosNone;
}

void CColourPopup::PaintCellContent(QPainter& p, int index, const QRect& cell)
{
    const int inset = Margin() + 1;
    // A one-pixel outline reaches one pixel past the rectangle's width and height, hence the extra
    // 1 at the right and bottom. With an inset of 3, an 18-pixel cell gives a rectangle of 11
    // whose outline covers 12, leaving 3 free on both sides.
    const QRect swatch = cell.adjusted(inset, inset, -inset - 1, -inset - 1);
    p.setPen(palette().color(QPalette::Dark));
    p.setBrush(ColorFromRef(g_colourPalette[size_t(index)].color));
    p.drawRect(swatch);
}

bool CColourPopup::OnCustomAccepted(quint32& value)
{
    // A modal dialog cannot run under a pop-up that holds the mouse.
    hide();
    // The dialog starts from the opening colour, and `value` is written only once it is accepted,
    // so a cancel leaves the caller's value as it was. The owner's window serves as parent because
    // the pop-up itself is hidden by now.
    ColorRef color = InitialValue();
    if (!PickColor(m_pOwner ? m_pOwner->window() : nullptr, color, true))
        return false;
    value = color;
    return true;
}

void CColourPopup::OnReport(quint32 value)
{
    // Only ShowDropDown attaches an item here; a pop-up opened by the button has none. The pointer
    // is a plain one, so the item must stay alive while it is attached.
    if (!m_pColorItem)
        return;
    m_pColorItem->SetColor(value);
    // Choosing a colour also defines an item that had none. SetColor merely schedules the repaint,
    // so the row is painted with this flag already set, and the grid is told last so that its
    // listeners find both values in place.
    m_pColorItem->m_bDefined = 1;
    if (CPropertyGrid* grid = m_pColorItem->m_pGrid)
        grid->SendPropertyChanged(m_pColorItem->m_nItemId, qint64(value));
}

// --- button ------------------------------------------------------------------------------

CColorButton::CColorButton(QWidget* parent)
    : CPickerButton(parent), m_crDefault(RefFromColor(QApplication::palette().color(QPalette::Dark)))
{
    m_strAutoText = ResourceOr(AutomaticTextId, QStringLiteral("Automatic"));
    m_strCustomText = ResourceOr(CustomTextId, QStringLiteral("More Colors..."));
}

CColorButton::~CColorButton() = default;

ColorRef CColorButton::GetColor() const
{
    // Only automatic is replaced by the default; ColorNone is returned as it is, so callers must
    // expect it.
    return m_crColour == ColorAutomatic ? m_crDefault : m_crColour;
}

void CColorButton::SetColor(ColorRef color)
{
    m_crColour = color;
    repaint();
}

CPickerPopup* CColorButton::CreatePopup(const QPoint& topLeft, const QRect& ownerRect)
{
    // Passes the stored colour and not GetColor(), so an automatic colour preselects the
    // "Automatic" box instead of a cell that happens to match the default.
    return new CColourPopup(topLeft, m_crColour, this, ownerRect, m_strAutoText, m_strCustomText);
}

void CColorButton::DrawValue(QPainter& p, const QRect& rect, bool disabled, bool ownerDrawn)
{
    (void)ownerDrawn;
    const QPalette& pal = palette();
    // The two reserved values are words without a colour to show, so they are written as text.
    // Masking them to red, green and blue would paint automatic as black and none as white.
    if (m_crColour == ColorAutomatic || m_crColour == ColorNone) {
        p.setPen(disabled ? pal.color(QPalette::Disabled, QPalette::ButtonText) : pal.color(QPalette::ButtonText));
        p.drawText(rect, Qt::AlignCenter, m_crColour == ColorAutomatic ? QStringLiteral("Auto") : QStringLiteral("None"));
        return;
    }
    p.setPen(disabled ? QColor(Qt::gray) : QColor(Qt::black));
    p.setBrush(ColorFromRef(m_crColour));
    p.drawRect(rect.adjusted(0, 0, -1, -1));
}

// --- grid item ---------------------------------------------------------------------------

void CColorItem::SetColor(ColorRef color)
{
    // The saved colour is left alone, which is what makes Draw show the row in bold until
    // OnAcceptChanges copies the new value over.
    m_crColor = color;
    if (m_pGrid)
        m_pGrid->viewport()->update();
}

void CColorItem::Draw(QPainter& dc, const QRect& rect, bool focused)
{
    dc.save();
    const QPalette& pal = m_pGrid ? m_pGrid->palette() : QApplication::palette();
    QFont normal = dc.font();
    normal.setBold(false);
    QFont bold = normal;
    bold.setWeight(QFont::Bold);
    const QColor frame = m_crColor == ColorAutomatic ? pal.color(QPalette::Disabled, QPalette::WindowText)
                                                     : pal.color(QPalette::WindowText);
    // Measured with the normal font, so the swatch keeps its size when the text turns bold. With a
    // height of 16 and a row starting at x 0, the swatch spans 4 to 23 and the text begins at 30.
    const int th = QFontMetrics(normal).height();
    QRect swatch(QPoint(rect.left() + 4, rect.top() + 3), QPoint(rect.left() + th + 8 - 1, rect.bottom() - 2));
    dc.setPen(frame);
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(swatch.adjusted(0, 0, -1, -1));
    if (m_bDefined && m_crColor != ColorAutomatic && m_crColor != ColorNone)
        dc.fillRect(swatch.adjusted(1, 1, -1, -1), ColorFromRef(m_crColor));

    const QRect text(QPoint(swatch.right() + 1 + 6, rect.top()), rect.bottomRight());
    const bool changed = m_crColor != m_crColorSaved || m_bDefined != m_bDefinedSaved;
    dc.setFont(changed ? bold : normal);
    QString value;
    // An undefined item keeps its colour word but shows an empty swatch and no text. A defined
    // brown, RgbRef(165, 42, 0), reads "165; 42; 0".
    if (!m_bDefined)
        value.clear();
    else if (m_crColor == ColorAutomatic)
        value = LoadResString(AutomaticTextId);
    else
        value = QStringLiteral("%1; %2; %3").arg(RefRed(m_crColor)).arg(RefGreen(m_crColor)).arg(RefBlue(m_crColor));
    dc.setPen(focused ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::WindowText));
    dc.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                QFontMetrics(dc.font()).elidedText(value, Qt::ElideRight, std::max(0, text.width())));
    dc.restore();
}

void CColorItem::ShowDropDown(const QRect& rect)
{
    if (!m_pGrid)
        return;
    const QRect owner = rect;
    QWidget* viewport = m_pGrid->viewport();
    // The row is in viewport coordinates and the pop-up wants screen ones. It opens one pixel
    // below the row: a row ending at y 39 puts its top at viewport y 40.
    const QRect band(viewport->mapToGlobal(QPoint(rect.left(), rect.bottom() + 1)),
                     viewport->mapToGlobal(QPoint(rect.right(), rect.bottom() + DropDownBand)));
    const QRect ownerGlobal(viewport->mapToGlobal(owner.topLeft()), owner.size());
    auto* popup = new CColourPopup(band.topLeft(), m_crColor, m_pGrid, ownerGlobal,
                                   LoadResString(AutomaticTextId), LoadResString(CustomTextId));
    // A QPointer, so it turns null by itself when the pop-up deletes itself.
    m_pPopup = popup;
    popup->SetColorItem(this);
}

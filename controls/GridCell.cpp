/*
 * Measures, draws and prints single grid cells and resolves the attributes they leave unset. The
 * fixed bits of a cell's state pick one of the grid's default cells, so a cell without a grid has
 * no defaults and is neither drawn nor printed. Drawing works inwards on one box that the steps
 * narrow: background, fixed-cell edge, margin, image, sort mark and last the text, which goes
 * through the shared routine that turns format bits into Qt flags. Measuring uses the same font
 * and margin getters. An edit runs in a separate editor until OnEndEdit.
 */
#include "controls/GridCell.h"

#include "controls/GridCtrl.h"
#include "controls/GridDrawing.h"
#include "controls/InPlaceEdit.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPaintDevice>
#include <QScreen>
#include <QWidget>

#include <cmath>

using namespace griddraw;

// --- fonts and text ----------------------------------------------------------

namespace {

// Measuring needs the font system of a graphical application.
bool ScreenAvailable()
{
    // The cast yields null for a missing application object as well as for a plain
    // QCoreApplication, so a console program gets false.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

qreal ScreenDpi()
{
    const QScreen* screen = ScreenAvailable() ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

} // namespace

// A size already given in pixels is kept. A size in points is converted with the screen's
// resolution: 9 points at 96 dpi give 9 * 96 / 72 = 12 pixels.
GridCellFont GridCellFont::FromFont(const QFont& f, int escapement)
{
    GridCellFont result{f, escapement};
    // Cell fonts are sized in pixels of the screen, so a printed page, which
    // maps the screen's pixels onto the paper, keeps the proportions.
    if (f.pixelSize() <= 0) {
        const qreal points = f.pointSizeF() > 0 ? f.pointSizeF() : 9.0;
        // Qt accepts only pixel sizes above zero, so a tiny point size is rounded up to 1.
        result.font.setPixelSize(std::max(1, int(std::lround(points * ScreenDpi() / 72.0))));
    }
    return result;
}

// Where bits conflict, RIGHT wins over CENTER and BOTTOM over VCENTER. NOPREFIX needs no Qt flag,
// because Qt shows an ampersand as it stands unless mnemonics are asked for.
int griddraw::QtTextFlags(unsigned format)
{
    int flags = 0;
    if (format & GridDT::RIGHT)
        flags |= Qt::AlignRight;
    else if (format & GridDT::CENTER)
        flags |= Qt::AlignHCenter;
    else
        flags |= Qt::AlignLeft;
    // Vertical placement applies to a single line only; several lines start at the top.
    if (format & GridDT::SINGLELINE) {
        flags |= Qt::TextSingleLine;
        if (format & GridDT::BOTTOM)
            flags |= Qt::AlignBottom;
        else if (format & GridDT::VCENTER)
            flags |= Qt::AlignVCenter;
        else
            flags |= Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
        if (format & GridDT::WORDBREAK)
            flags |= Qt::TextWordWrap;
    }
    if (format & GridDT::EXPANDTABS)
        flags |= Qt::TextExpandTabs;
    return flags;
}

void griddraw::DrawText(QPainter* dc, const Edges& e, const QString& text, unsigned format, int escapement)
{
    if (text.isEmpty() || e.IsEmpty())
        return;
    dc->save();
    // The box is kept in whole pixels; the branches below replace it by one in rotated
    // coordinates, so clipping, eliding and alignment after them need no case of their own.
    QRect box = e.Pixels();
    // A rotated font turns the box with it, so alignment works along the text.
    if (escapement == 900) {
        dc->translate(box.left(), box.bottom() + 1);
        dc->rotate(-90);
        box = QRect(0, 0, e.Height(), e.Width());
    } else if (escapement == -900 || escapement == 2700) {
        // The mirror case: the origin is the top right corner and the text runs downwards.
        dc->translate(box.right() + 1, box.top());
        dc->rotate(90);
        box = QRect(0, 0, e.Height(), e.Width());
    }
    // Set after the rotation, since the box is in rotated coordinates by now. Intersecting keeps a
    // clip the caller has already set.
    if (!(format & GridDT::NOCLIP))
        dc->setClipRect(box, Qt::IntersectClip);
    const int flags = QtTextFlags(format);
    QString shown = text;
    if (format & GridDT::END_ELLIPSIS) {
        const QFontMetrics fm = dc->fontMetrics();
        if (format & GridDT::SINGLELINE) {
            QString line = text;
            // Line breaks become spaces before the text is shortened, so that it is measured as
            // the one line it is drawn as.
            line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
            shown = fm.elidedText(line, Qt::ElideRight, box.width());
        } else if (!(format & GridDT::WORDBREAK)) {
            // Without wrapping, every line is shortened to the box width on its own. Wrapped text
            // is left whole, as its lines are not known before the layout.
            QStringList lines = text.split(QLatin1Char('\n'));
            for (QString& l : lines)
                l = fm.elidedText(l, Qt::ElideRight, box.width());
            shown = lines.join(QLatin1Char('\n'));
        }
    }
    dc->drawText(box, flags, shown);
    dc->restore();
}

// --- CGridCellBase ----------------------------------------------------------------

CGridDefaultCell* CGridCellBase::GetDefaultCell() const
{
    const CGridCtrl* grid = GetGrid();
    if (!grid)
        return nullptr;
    // Asks the virtual getter and not m_nState, so a derived cell that overrides GetState is
    // classed by what it reports.
    const unsigned state = GetState();
    return grid->GetDefaultCell(state & GVIS_FIXEDROW, state & GVIS_FIXEDCOL);
}

void CGridCellBase::CopyFrom(const CGridCellBase& other)
{
    SetGrid(other.GetGrid());
    SetText(other.GetText());
    SetImage(other.GetImage());
    SetData(other.GetData());
    SetState(other.GetState());
    SetFormat(other.GetFormat());
    // CGridCell's colour getters return the automatic marker unresolved, so an automatic colour
    // stays automatic in the copy, unlike format and margin.
    SetTextClr(other.GetTextClr());
    SetBackClr(other.GetBackClr());
    // Null leaves the copy without a font of its own, so it goes on following its default cell.
    // Passing GetFont() here would fix the default's present font in it.
    SetFont(other.IsDefaultFont() ? nullptr : other.GetFont());
    SetMargin(other.GetMargin());
}

QSize CGridCellBase::ImageSize(int index) const
{
    const CGridCtrl* grid = GetGrid();
    if (index < 0 || !grid || !grid->GetImageList())
        return QSize();
    const QList<QPixmap>& images = *grid->GetImageList();
    if (index >= images.size() || images.at(index).isNull())
        return QSize();
    // Size in logical pixels: an image of 32 pixels with a device pixel ratio of 2 counts as 16.
    // The invalid QSize returned above is what callers test with isValid().
    return images.at(index).size() / images.at(index).devicePixelRatio();
}

bool CGridCellBase::OnSetCursor(QWidget* window)
{
    if (window)
        window->setCursor(Qt::ArrowCursor);
    return true;
}

bool CGridCellBase::GetTextRect(QRect& rect) const
{
    const QSize image = ImageSize(GetImage());
    if (image.isValid())
        rect.setLeft(rect.left() + image.width() + GetMargin());
    return true;
}

QSize CGridCellBase::GetTextExtent(const QString& text, QPainter* dc) const
{
    const CGridDefaultCell* def = GetDefaultCell();
    const CGridCtrl* grid = GetGrid();
    // Without a painter, measuring needs both the grid's window and a font system. Failing that,
    // the default cell's stored size stands in, or an invalid size if there is no default cell.
    if (!dc && (!grid || !ScreenAvailable()))
        return def ? QSize(def->GetWidth(), def->GetHeight()) : QSize();

    const GridCellFont* font = GetFont();
    const QFont qfont = font ? font->font : grid->font();
    QPaintDevice* device = dc ? dc->device() : grid->viewport();
    const QFontMetrics fm = device ? QFontMetrics(qfont, device) : QFontMetrics(qfont);
    const unsigned format = GetFormat();
    QSize size;
    // The widest existing line sets the box width, with one pixel to spare, so wrapping has no
    // cause to break a line again. The box height is only a bound too large to be reached.
    if ((format & GridDT::WORDBREAK) && !(format & GridDT::SINGLELINE)) {
        int widest = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            widest = std::max(widest, fm.horizontalAdvance(line));
        size = fm.boundingRect(QRect(0, 0, widest + 1, 1 << 20), griddraw::QtTextFlags(format), text).size();
    } else {
        size = QSize(fm.horizontalAdvance(text), fm.height());
    }
    const int margin = GetMargin();
    // With a margin of 4, a text of 50 by 16 needs 66 by 24. For a rotated font this is turned to
    // 24 by 66, and four more margins along the text make it 24 by 82.
    size.rwidth() += 4 * margin;
    size.rheight() += 2 * margin;
    if (font && (font->escapement == 900 || font->escapement == -900)) {
        size.transpose();
        size.rheight() += 4 * margin;
    }
    return size;
}

QSize CGridCellBase::GetCellExtent(QPainter* dc) const
{
    QSize size = GetTextExtent(GetText(), dc);
    const QSize image = ImageSize(GetImage());
    if (image.isValid()) {
        // The image stands beside the text, so widths add up while the taller of the two sets the
        // height: 66 by 24 with an image of 16 by 32 gives 82 by 32.
        size.rwidth() += image.width();
        size.setHeight(std::max(size.height(), image.height()));
    }
    return size;
}

bool CGridCellBase::Draw(QPainter* dc, int row, int col, QRect rect, bool eraseBkgnd)
{
    CGridCtrl* grid = GetGrid();
    // The right and bottom edges are the last pixels, so a cell needs at least two pixels each
    // way. Rows and columns of size zero drop out here.
    if (!grid || !dc || rect.right() - rect.left() < 1 || rect.bottom() - rect.top() < 1)
        return false;
    const CGridDefaultCell* def = GetDefaultCell();
    if (!def)
        return false;

    dc->save();
    dc->setBackgroundMode(Qt::TransparentMode);
    Edges e = Edges::Of(rect);

    ColorRef textClr = GetTextClr() == ColorAutomatic ? def->GetTextClr() : GetTextClr();
    ColorRef backClr = GetBackClr();
    if (backClr == ColorAutomatic)
        backClr = def->GetBackClr();
    else
        eraseBkgnd = true;   // a cell with a colour of its own is always painted
    QColor text = ColorFromRef(textClr);
    const QColor back = ColorFromRef(backClr);

    const bool gridLines = grid->GetGridLines() != GVL_NONE;
    // Focus and drop highlight share this branch. The cell's own background stays unless the cell
    // is also selected, in which case the selection colours take over and the fill is forced.
    if (IsFocused() || IsHighlighted()) {
        QColor fill = back;
        if (IsSelected()) {
            fill = SysColor(QPalette::Highlight);
            text = SysColor(QPalette::HighlightedText);
            eraseBkgnd = true;
        }
        // Widened by one so that the fill covers the last pixel too. With grid lines the box
        // shrinks back before the frame, which keeps off the line; without them it shrinks after
        // the frame. A right edge of 99 goes to 100 and back to 99 on both paths, so the contents
        // start from the same box.
        e.right++;
        e.bottom++;
        if (eraseBkgnd)
            Fill(dc, e, fill);
        if (gridLines) {
            e.right--;
            e.bottom--;
        }
        if (grid->GetFrameFocusCell())
            Frame(dc, e, text);
        if (!gridLines) {
            e.right--;
            e.bottom--;
        }
        e.Deflate(1, 1);
    } else if (IsSelected()) {
        Fill(dc, Edges(e.left, e.top, e.right + 1, e.bottom + 1), SysColor(QPalette::Highlight));
        text = SysColor(QPalette::HighlightedText);
    } else if (eraseBkgnd) {
        Fill(dc, Edges(e.left, e.top, e.right + 1, e.bottom + 1), back);
    }
    // Set only now, because the branches above may have replaced the text colour. The text is
    // drawn with this pen.
    dc->setPen(QPen(text, 0));

    if (IsFixed() && gridLines) {
        const CCellID focus = grid->GetFocusCell();
        // Fixed cells in the row or column of the focus look sunken and the others raised. The two
        // drawings differ in which sides get the shadow and which the light colour.
        if (grid->GetTrackFocusCell() && grid->IsValid(focus) && (focus.row == row || focus.col == col)) {
            // A sunken inner edge over the widened rectangle.
            dc->save();
            dc->setPen(QPen(SysColor(QPalette::Shadow), 0));
            Line(dc, e.left, e.bottom, e.left, e.top);
            Line(dc, e.left, e.top, e.right, e.top);
            dc->setPen(QPen(SysColor(QPalette::Light), 0));
            Line(dc, e.right, e.top, e.right, e.bottom);
            Line(dc, e.right, e.bottom, e.left, e.bottom);
            dc->restore();
        } else {
            dc->save();
            dc->setPen(QPen(SysColor(QPalette::Light), 0));
            Line(dc, e.right, e.top, e.left, e.top);
            Line(dc, e.left, e.top, e.left, e.bottom);
            dc->setPen(QPen(SysColor(QPalette::Shadow), 0));
            Line(dc, e.right, e.top, e.right, e.bottom);
            Line(dc, e.right, e.bottom, e.left, e.bottom);
            dc->restore();
        }
        e.Deflate(1, 1);
    }

    const GridCellFont* font = GetFont();
    // The font has to be on the painter before the sort mark, whose size is taken from the
    // painter's font.
    if (const QFont* object = GetFontObject())
        dc->setFont(*object);
    const int margin = GetMargin();
    e.Deflate(margin, 0);

    const QSize image = ImageSize(GetImage());
    if (image.isValid()) {
        if (e.left + image.width() <= e.right + 2 * margin && e.top + image.height() <= e.bottom + 2 * margin)
            dc->drawPixmap(QPoint(e.left, e.top), grid->GetImageList()->at(GetImage()));
        // The text moves past the image even when the image did not fit and was left out, so the
        // text's start does not depend on the cell's size.
        e.left += image.width() + margin;
    }

    const bool rotated = font && font->escapement == 900;
    if (col == grid->GetSortColumn() && row == 0) {
        // The mark is 4 pixels smaller than the font's height, or than the cell if that is too
        // low: a font height of 16 gives 12, but in a box 10 high the mark is 6. If nothing above
        // zero is left, no mark is drawn.
        int s = QFontMetrics(dc->font(), dc->device()).height() - 4;
        if (s >= e.Height())
            s = e.Height() - 4;
        if (s > 0 && e.left + s < e.right + 2 * margin) {
            const int top = e.bottom - s - 2;
            const int x = rotated ? (e.left + e.right - s) / 2 : e.right - s;
            const QColor light = SysColor(QPalette::Light);
            const QColor shadow = SysColor(QPalette::Dark);
            const bool ascending = grid->GetSortAscending();
            // The triangle is drawn twice: first in the light colour, one pixel down and right,
            // then in the dark colour on top, which gives it relief.
            for (int pass = 0; pass < 2; ++pass) {
                const int d = pass == 0 ? 1 : 0;
                dc->setPen(QPen(pass == 0 ? light : shadow, 0));
                // y0 is the base and y1 the tip, so the triangle points up for ascending and down
                // for descending order.
                const int y0 = ascending ? top + s : top;
                const int y1 = ascending ? top : top + s;
                Line(dc, x + d, y0 + d, x + s / 2 + d, y1 + d);
                Line(dc, x + s / 2 + d, y1 + d, x + s + d, y0 + d);
                Line(dc, x + s + d, y0 + d, x + d, y0 + d);
            }
            // The passes left the dark colour on the painter; without this the text would be drawn
            // in it.
            dc->setPen(QPen(text, 0));
            if (!rotated)
                e.right -= s;
        }
    }

    griddraw::DrawText(dc, e, GetText(), GetFormat() | GridDT::NOPREFIX, font ? font->escapement : 0);
    dc->restore();
    return true;
}

// Prints the stored look only: selection, focus and the sort mark are left out. Unless the grid
// prints colours, the cell is black text without a fill.
bool CGridCellBase::PrintCell(QPainter* dc, int /*row*/, int /*col*/, QRect rect)
{
    CGridCtrl* grid = GetGrid();
    if (!grid || !dc || rect.right() - rect.left() < 1 || rect.bottom() - rect.top() < 1)
        return false;

    QColor back;   // invalid: no fill
    QColor text(Qt::black);
    if (grid->GetPrintColours()) {
        const CGridDefaultCell* def = GetDefaultCell();
        if (!def)
            return false;
        const ColorRef own = GetBackClr();
        const ColorRef ownText = GetTextClr();
        // An ordinary cell gets a fill only if its own colour differs from the default background,
        // so plain cells leave the paper bare. Fixed cells print their default background too.
        ColorRef backRef = ColorNone;
        if (IsFixed())
            backRef = own != ColorAutomatic ? own : def->GetBackClr();
        else if (own != ColorAutomatic && own != def->GetBackClr())
            backRef = own;
        ColorRef textRef;
        if (IsFixed())
            textRef = own != ColorAutomatic ? ownText : def->GetTextClr();
        else if (own != ColorAutomatic)
            textRef = ownText;
        else
            textRef = (ownText != ColorAutomatic && ownText != def->GetTextClr()) ? ownText : RgbRef(0, 0, 0);
        // A colour left at the automatic marker has no value of its own: black.
        if (textRef == ColorAutomatic)
            textRef = RgbRef(0, 0, 0);
        if (backRef != ColorNone && backRef != ColorAutomatic)
            back = ColorFromRef(backRef);
        text = ColorFromRef(textRef);
        // On a device with two colours, text without a fill is darkened by weighting its channels:
        // white, 255 in each, becomes 76, 150, 28.
        if (dc->device() && dc->device()->colorCount() == 2 && !back.isValid())
            text = QColor(int(text.red() * 0.30), int(text.green() * 0.59), int(text.blue() * 0.11));
    }

    dc->save();
    dc->setBackgroundMode(Qt::TransparentMode);
    Edges e = Edges::Of(rect);
    if (back.isValid())
        Fill(dc, Edges(e.left, e.top, e.right + 1, e.bottom + 1), back);
    dc->setPen(QPen(text, 0));
    if (const QFont* object = GetFontObject())
        dc->setFont(*object);
    if (IsFixed() && grid->GetGridLines() != GVL_NONE) {
        dc->save();
        dc->setPen(QPen(SysColor(QPalette::Light), 0));
        Line(dc, e.right, e.top, e.left, e.top);
        Line(dc, e.left, e.top, e.left, e.bottom);
        dc->setPen(QPen(SysColor(QPalette::Shadow), 0));
        Line(dc, e.right, e.top, e.right, e.bottom);
        Line(dc, e.right, e.bottom, e.left, e.bottom);
        dc->restore();
    }
    e.Deflate(1, 1);

    const int margin = GetMargin();
    e.Deflate(margin, 0);
    const QSize image = ImageSize(GetImage());
    if (image.isValid()) {
        dc->drawPixmap(QPoint(e.left, e.top), grid->GetImageList()->at(GetImage()));
        e.left += image.width() - 1 + margin;
    }
    const GridCellFont* font = GetFont();
    griddraw::DrawText(dc, e, GetText(), GetFormat() | GridDT::NOPREFIX, font ? font->escapement : 0);
    dc->restore();
    return true;
}

// --- CGridCell ----------------------------------------------------------------------

CGridCell::~CGridCell() = default;

// The cell keeps its own copy, so the caller's object need not outlive the call. Null drops that
// copy, and with it pointers taken earlier from GetFont, and the default's font applies again.
void CGridCell::SetFont(const GridCellFont* font)
{
    if (!font) {
        m_plfFont.reset();
        return;
    }
    if (!m_plfFont)
        m_plfFont = std::make_unique<GridCellFont>();
    *m_plfFont = *font;
}

CInPlaceEdit* CGridCell::GetEditWnd() const
{
    // The guarded pointer reads as null once the editor has been deleted, even if OnEndEdit was
    // never called.
    return m_pEditWnd.data();
}

QString CGridCell::GetText() const
{
    return m_strText.isEmpty() ? QStringLiteral("") : m_strText;
}

unsigned CGridCell::GetFormat() const
{
    if (m_nFormat == unsigned(-1)) {
        const CGridDefaultCell* def = GetDefaultCell();
        return def ? def->GetFormat() : 0;
    }
    return m_nFormat;
}

const GridCellFont* CGridCell::GetFont() const
{
    if (m_plfFont)
        return m_plfFont.get();
    const CGridDefaultCell* def = GetDefaultCell();
    return def ? def->GetFont() : nullptr;
}

const QFont* CGridCell::GetFontObject() const
{
    if (m_plfFont)
        return &m_plfFont->font;
    const CGridDefaultCell* def = GetDefaultCell();
    return def ? def->GetFontObject() : nullptr;
}

int CGridCell::GetMargin() const
{
    if (m_nMargin == -1) {
        const CGridDefaultCell* def = GetDefaultCell();
        return def ? def->GetMargin() : 0;
    }
    return m_nMargin;
}

// Also detaches the cell from its grid. Until SetGrid is called again it finds no default cell, so
// format and margin read as 0 and the font as null.
void CGridCell::Reset()
{
    CGridCellBase::Reset();
    m_strText.clear();
    m_nImage = -1;
    m_pGrid = nullptr;
    m_bEditing = false;
    m_pEditWnd = nullptr;
    m_nFormat = unsigned(-1);
    m_nMargin = -1;
    m_crBkClr = ColorAutomatic;
    m_crFgClr = ColorAutomatic;
    m_plfFont.reset();
}

bool CGridCell::Edit(int row, int col, QRect rect, QPoint /*point*/, int id, unsigned nChar)
{
    // A key that arrives while the editor is open goes to that editor, so a cell has one editor at
    // a time.
    if (m_bEditing && m_pEditWnd) {
        m_pEditWnd->SendChar(nChar);
        return true;
    }
    // An editor that went without reporting (its grid was destroyed) leaves
    // no edit open.
    CGridCtrl* grid = GetGrid();
    if (!grid)
        return false;
    m_bEditing = true;
    const unsigned format = GetFormat();
    Qt::Alignment alignment = Qt::AlignLeft;
    if (format & GridDT::RIGHT)
        alignment = Qt::AlignRight;
    else if (format & GridDT::CENTER)
        alignment = Qt::AlignHCenter;
    // The editor gets the viewport as its parent and starts with the cell's text and the key that
    // opened it.
    m_pEditWnd = new CInPlaceEdit(grid->viewport(), rect, alignment, id, row, col, GetText(), nChar);
    return true;
}

// Only asks the editor to finish. The editing flag and the pointer are cleared by OnEndEdit.
void CGridCell::EndEdit()
{
    if (m_pEditWnd)
        m_pEditWnd->EndEdit();
}

void CGridCell::OnEndEdit()
{
    m_bEditing = false;
    m_pEditWnd = nullptr;
}

// --- CGridDefaultCell -------------------------------------------------------------

CGridDefaultCell::CGridDefaultCell()
{
    m_nFormat = GridDT::LEFT | GridDT::VCENTER | GridDT::SINGLELINE | GridDT::NOPREFIX | GridDT::END_ELLIPSIS;
    m_crFgClr = ColorAutomatic;
    m_crBkClr = ColorAutomatic;
    m_Size = QSize(30, 10);
    const QFont messageFont = ScreenAvailable() ? QGuiApplication::font() : QFont();
    // SetFont replaces the size set above by a measured one and also sets the margin.
    const GridCellFont font = GridCellFont::FromFont(messageFont);
    SetFont(&font);
}

CGridDefaultCell::~CGridDefaultCell() = default;

void CGridDefaultCell::SetFont(const GridCellFont* font)
{
    if (!font)
        return;
    CGridCell::SetFont(font);
    if (!ScreenAvailable()) {
        // Fixed values for a program without a font system, where building font metrics is not
        // possible.
        SetMargin(3);
        m_Size = QSize(40, 16);
        return;
    }
    const QFontMetrics fm(m_plfFont->font);
    // The margin is the width of one space. The height gets a quarter on top in whole numbers: 16
    // becomes 20, and 17 becomes 21.
    SetMargin(fm.horizontalAdvance(QLatin1Char(' ')));
    m_Size = QSize(fm.horizontalAdvance(QStringLiteral(" XXXXXXXXXXXX ")), fm.height());
    m_Size.setHeight(m_Size.height() * 5 / 4);
}

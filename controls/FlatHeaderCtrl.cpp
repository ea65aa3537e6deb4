/*
 * Draws a table's column header by hand, keeps extra width and tooltip settings for each column,
 * and shows floating windows for dragging columns. Model signals resize the array of extended
 * entries, and both the item setters and the width fitting work from those entries. Painting turns
 * model data into a record per item and hands it to a shared layout routine, which the drag
 * picture calls as well. Extended entries, text colours and the sort column are keyed by logical
 * index, while fitting, painting and drop positions run in display order, so conversions between
 * the two matter throughout.
 */
#include "controls/FlatHeaderCtrl.h"

#include "controls/ListRoles.h"
#include "controls/MemDC2.h"

#include <QAbstractScrollArea>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace {

// A 3-D frame: highlight on the top and left edges, shadow on the bottom and
// right ones.
void Draw3dRect(QPainter& dc, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    // An empty rectangle must be turned away here, because the widths and heights below subtract
    // 1.
    if (r.width() <= 0 || r.height() <= 0)
        return;
    const int right = r.x() + r.width() - 1;
    const int bottom = r.y() + r.height() - 1;
    // The highlight stops one pixel short, so the top right and bottom left corners belong to the
    // shadow. For a 10 by 5 rectangle at the origin the top line covers x 0 to 8 and the right
    // line takes x 9.
    dc.fillRect(QRect(r.x(), r.y(), r.width() - 1, 1), topLeft);
    dc.fillRect(QRect(r.x(), r.y(), 1, r.height() - 1), topLeft);
    dc.fillRect(QRect(right, r.y(), 1, r.height()), bottomRight);
    dc.fillRect(QRect(r.x(), bottom, r.width(), 1), bottomRight);
}

} // namespace

CFlatHeaderCtrl::CFlatHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    LoadColors();
    // The fill needs LoadColors to have run first. From here on each item owns its colour, so a
    // later palette change alters only the default.
    m_arrTextColors.fill(m_crText);
    // Qt raises non-zero section sizes to the minimum even when they are set from code, so a
    // minimum above 0 would override the widths worked out by the fitting.
    setMinimumSectionSize(0);
    setHighlightSections(false);
    setSectionsClickable(true);
}

CFlatHeaderCtrl::~CFlatHeaderCtrl()
{
    // The marker is a top-level window without a parent, so Qt's deletion of child widgets would
    // not reach it. Deleting a null pointer is harmless when no marker is up.
    delete m_pDropWnd.data();
}

void CFlatHeaderCtrl::LoadColors()
{
    const QPalette& pal = palette();
    m_cr3DHighLight = pal.color(QPalette::Light);
    m_cr3DShadow = pal.color(QPalette::Dark);
    m_cr3DFace = pal.color(QPalette::Button);
    m_crText = pal.color(QPalette::ButtonText);
}

void CFlatHeaderCtrl::changeEvent(QEvent* event)
{
    QHeaderView::changeEvent(event);
    // The per-item text colours keep their values.
    if (event->type() == QEvent::PaletteChange)
        LoadColors();
}

// --- extended data follows the model's columns ---------------------------

void CFlatHeaderCtrl::setModel(QAbstractItemModel* newModel)
{
    // The old model may live on after the switch, and its signals would then still edit entries
    // that belong to the new one. Disconnecting a connection that was never made does nothing.
    disconnect(m_inserted);
    disconnect(m_removed);
    disconnect(m_reset);
    // The base class connects its own slots first. Qt calls slots in connection order, so the
    // section count is already up to date when the handlers below run.
    QHeaderView::setModel(newModel);
    if (newModel) {
        m_inserted = connect(newModel, &QAbstractItemModel::columnsInserted, this,
                             [this](const QModelIndex& parent, int first, int last) {
                                 // A valid parent means the change is among the children of some
                                 // index and not among the top-level columns the entries stand
                                 // for.
                                 if (!parent.isValid())
                                     ColumnsInserted(first, last);
                             });
        m_removed = connect(newModel, &QAbstractItemModel::columnsRemoved, this,
                            [this](const QModelIndex& parent, int first, int last) {
                                if (!parent.isValid())
                                    ColumnsRemoved(first, last);
                            });
        m_reset = connect(newModel, &QAbstractItemModel::modelReset, this, [this] { ResetExtended(); });
    }
    // This runs even for the same model or for null, so every call of setModel discards the
    // extended data.
    ResetExtended();
}

void CFlatHeaderCtrl::ResetExtended()
{
    m_arrHdrItemEx.assign(model() ? size_t(std::max(0, model()->columnCount(rootIndex()))) : 0, _HDITEMEX());
    // SetItemEx may have left sections in Fixed mode. With their entries now blank, they have to
    // become sizable again.
    for (int i = 0; i < count(); ++i)
        setSectionResizeMode(i, Interactive);
}

void CFlatHeaderCtrl::ColumnsInserted(int first, int last)
{
    // Empty entries at the requested place, or at the end for a place beyond
    // the entries.
    const size_t at = std::min(size_t(std::max(0, first)), m_arrHdrItemEx.size());
    // The range is inclusive, hence the + 1: with first 1 and last 2, two blank entries go in at
    // index 1 and the old entry 1 becomes entry 3.
    m_arrHdrItemEx.insert(m_arrHdrItemEx.begin() + qsizetype(at), size_t(last - first + 1), _HDITEMEX());
}

void CFlatHeaderCtrl::ColumnsRemoved(int first, int last)
{
    // Items without extended data are deleted all the same.
    const size_t from = std::min(size_t(std::max(0, first)), m_arrHdrItemEx.size());
    // The end is exclusive and cut to the array. With 4 entries, first 2 and last 4 give the range
    // 2 to 4, which removes the two entries that exist.
    const size_t to = std::min(size_t(std::max(0, last + 1)), m_arrHdrItemEx.size());
    m_arrHdrItemEx.erase(m_arrHdrItemEx.begin() + qsizetype(from), m_arrHdrItemEx.begin() + qsizetype(to));
}

// --- properties ------------------------------------------------------------

void CFlatHeaderCtrl::SetSortColumn(int column, bool ascending)
{
    // This only chooses where the arrow is painted and sorts nothing. An index no item has, such
    // as the initial -1, shows no arrow.
    m_iSortColumn = column;
    m_bSortAscending = ascending;
    viewport()->update();
}

int CFlatHeaderCtrl::GetSortColumn(bool* ascending) const
{
    if (ascending)
        *ascending = m_bSortAscending;
    return m_iSortColumn;
}

void CFlatHeaderCtrl::SetColumnTextColor(int item, ColorRef color)
{
    // The colour table has a fixed size that does not depend on the model, so a colour can be set
    // before its column exists.
    if (item < 0 || item >= int(m_arrTextColors.size()))
        return;
    m_arrTextColors[size_t(item)] = ColorFromRef(color);
    viewport()->update();
}

bool CFlatHeaderCtrl::SetProperty(unsigned property, quint32 value)
{
    switch (property) {
    case FH_PROPERTY_SPACING: m_iSpacing = int(value); break;
    case FH_PROPERTY_ARROW:
        // Both sizes travel in one number: 0x000A0008 gives a width of 8 and a height of 10.
        m_iArrowWidth = int(value & 0xFFFF);
        m_iArrowHeight = int(value >> 16);
        break;
    case FH_PROPERTY_STATICBORDER: m_bStaticBorder = value != 0; break;
    case FH_PROPERTY_DONTDROPCURSOR: m_nDontDropCursor = value; break;
    case FH_PROPERTY_DROPTARGET: m_nDropTarget = value; break;
    case FH_PROPERTY_ENABLETOOLTIPS: m_bToolTips = value != 0; break;
    case FH_PROPERTY_AUTOFIT:
        m_bAutoFit = value != 0;
        // Only the value 1 fits the columns at once. Other non-zero values just set the flag, and
        // the columns are fitted at the next resize.
        if (value == 1)
            FitColumnsToWidth(-1);
        break;
    case FH_PROPERTY_DRAGCURSOR: m_nDragCursor = value; break;
    default: return false;
    }
    viewport()->update();
    return true;
}

// An unknown property also reads as 0, so the result alone cannot tell it from a stored 0. The
// arrow is packed again just as SetProperty unpacks it.
quint32 CFlatHeaderCtrl::GetProperty(unsigned property) const
{
    switch (property) {
    case FH_PROPERTY_SPACING: return quint32(m_iSpacing);
    case FH_PROPERTY_ARROW: return quint32(m_iArrowWidth & 0xFFFF) | (quint32(m_iArrowHeight) << 16);
    case FH_PROPERTY_STATICBORDER: return m_bStaticBorder;
    case FH_PROPERTY_DONTDROPCURSOR: return m_nDontDropCursor;
    case FH_PROPERTY_DROPTARGET: return m_nDropTarget;
    case FH_PROPERTY_ENABLETOOLTIPS: return m_bToolTips;
    case FH_PROPERTY_AUTOFIT: return m_bAutoFit;
    case FH_PROPERTY_DRAGCURSOR: return m_nDragCursor;
    default: return 0;
    }
}

void CFlatHeaderCtrl::SetImageList(const QList<QPixmap>& images)
{
    m_images = images;
    // Without images nothing is drawn for them, so they take no room.
    m_iImageWidth = images.isEmpty() ? 0 : images.first().width();
    m_iImageHeight = images.isEmpty() ? 0 : images.first().height();
    viewport()->update();
}

// --- items -------------------------------------------------------------------

FlatHeaderItem CFlatHeaderCtrl::GetItem(int item) const
{
    FlatHeaderItem record;
    // A bad index or a missing model yields the default record: width 0, empty text, no image,
    // left aligned.
    if (!model() || item < 0 || item >= count())
        return record;
    record.width = sectionSize(item);
    record.text = model()->headerData(item, orientation(), Qt::DisplayRole).toString();
    // A format supplied by the model is taken whole. Only without one are the alignment and the
    // part flags derived from the standard roles.
    const QVariant format = model()->headerData(item, orientation(), HeaderFormatRole);
    if (format.isValid()) {
        record.format = format.toInt();
    } else {
        record.format = HeaderFmtString;
        // A missing alignment converts to 0, which matches neither test below and leaves the item
        // left aligned.
        const Qt::Alignment align(model()->headerData(item, orientation(), Qt::TextAlignmentRole).toInt());
        if (align & Qt::AlignRight)
            record.format |= HeaderFmtRight;
        else if (align & Qt::AlignHCenter)
            record.format |= HeaderFmtCenter;
    }
    const QVariant image = model()->headerData(item, orientation(), HeaderImageRole);
    if (image.isValid()) {
        record.image = image.toInt();
        // With an explicit format the image index is still recorded, but it is painted only if
        // that format has the image flag.
        if (!format.isValid())
            record.format |= HeaderFmtImage;
    }
    const QVariant bitmap = model()->headerData(item, orientation(), Qt::DecorationRole);
    if (bitmap.canConvert<QPixmap>()) {
        record.bitmap = bitmap.value<QPixmap>();
        if (!format.isValid() && !record.bitmap.isNull())
            record.format |= HeaderFmtBitmap;
    }
    return record;
}

bool CFlatHeaderCtrl::IsFixed(int item) const
{
    // Any index is allowed, including the -1 that DividerAt returns for no divider, so callers can
    // pass that result straight in.
    return item >= 0 && size_t(item) < m_arrHdrItemEx.size() && (m_arrHdrItemEx[size_t(item)].nStyle & HDF_EX_FIXEDWIDTH);
}

bool CFlatHeaderCtrl::SetItemEx(int item, const _HDITEMEX& ex)
{
    if (item < 0 || size_t(item) >= m_arrHdrItemEx.size() || item >= count())
        return false;
    const int old = sectionSize(item);
    int width = old;
    // The content is measured once, during this call. A later change of the text does not resize
    // the column until SetItemEx is called again.
    if (ex.nStyle & HDF_EX_AUTOWIDTH)
        width = GetItemWidth(GetItem(item), (ex.nStyle & HDF_EX_INCLUDESORT) != 0);
    // A fixed item ignores the limits and keeps its present width, or its content width if that
    // flag is set too.
    if (!(ex.nStyle & HDF_EX_FIXEDWIDTH)) {
        // The maximum is applied last and so wins over a larger minimum: limits of 100 and 60 give
        // 60.
        width = std::max(width, ex.iMinWidth);
        if (ex.iMaxWidth > 0)
            width = std::min(width, ex.iMaxWidth);
    }
    // Qt's Fixed mode blocks only the user, so this works on an item that is already fixed.
    if (width != old)
        resizeSection(item, width);
    m_arrHdrItemEx[size_t(item)] = ex;
    // A fixed item's divider is no divider to the user: no sizing cursor, no
    // dragging, no double-click fitting.
    setSectionResizeMode(item, (ex.nStyle & HDF_EX_FIXEDWIDTH) ? Fixed : Interactive);
    return true;
}

bool CFlatHeaderCtrl::GetItemEx(int item, _HDITEMEX& ex) const
{
    if (item < 0 || size_t(item) >= m_arrHdrItemEx.size())
        return false;
    ex = m_arrHdrItemEx[size_t(item)];
    // A fixed item reports its current width as both limits, whatever was stored. At 80 pixels it
    // returns 80 and 80, which leaves FitColumnsToWidth no room to change it.
    if (ex.nStyle & HDF_EX_FIXEDWIDTH) {
        ex.iMinWidth = item < count() ? sectionSize(item) : 0;
        ex.iMaxWidth = ex.iMinWidth;
    }
    return true;
}

// The sum is one leading gap plus each part with a gap after it. With spacing 4, an 8-pixel arrow
// and 50 pixels of text it is 4 + 12 + 54 = 70.
int CFlatHeaderCtrl::GetItemWidth(const FlatHeaderItem& item, bool withArrow) const
{
    int width = m_iSpacing;
    if ((item.format & HeaderFmtBitmap) && !item.bitmap.isNull())
        width += item.bitmap.width() + m_iSpacing;
    if ((item.format & HeaderFmtImage) && item.image >= 0)
        width += m_iImageWidth + m_iSpacing;
    if (withArrow)
        width += m_iArrowWidth + m_iSpacing;
    if ((item.format & HeaderFmtString) && !item.text.isEmpty())
        width += fontMetrics().horizontalAdvance(item.text) + m_iSpacing;
    return width;
}

// Shares the available width in proportion to the current widths, holds each share within its
// item's limits, then hands out the leftover pixels. Nothing is resized until all the widths are
// known.
void CFlatHeaderCtrl::FitColumnsToWidth(int fixedItem)
{
    const int n = count();
    if (n == 0)
        return;
    int k = fixedItem;
    int p = -1;
    if (k >= 0 && k < n) {
        // The position is a display position, since the columns after the fixed one are those to
        // its right on screen. When it is the last one nothing follows it, so all the columns are
        // fitted instead.
        p = visualIndex(k);
        if (p == n - 1) {
            k = -1;
            p = -1;
        }
    } else {
        k = -1;
    }

    struct Entry {
        int item, width, minWidth, maxWidth;
    };
    std::vector<Entry> entries;
    int64_t sum = 0;
    int64_t minimums = 0;
    for (int j = p + 1; j < n; ++j) {
        const int item = logicalIndex(j);
        // If the item has no extended entry the call fails and leaves this blank one, which means
        // no limits.
        _HDITEMEX ex;
        GetItemEx(item, ex);
        Entry e{item, sectionSize(item), ex.iMinWidth, ex.iMaxWidth > 0 ? ex.iMaxWidth : MaxLimit};
        sum += e.width;
        minimums += e.minWidth;
        entries.push_back(e);
    }

    const QWidget* owner = parentWidget();
    int w = 0;
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(owner))
        w = area->viewport()->width();
    else if (owner)
        w = owner->width();
    // Before the list has been laid out there may be no width to share, and the columns then keep
    // their sizes.
    if (w <= 0)
        return;
    // The target never drops below the sum of the minimums, so in a narrow list the columns may
    // together be wider than the list.
    int64_t fill = std::max<int64_t>(w, minimums);
    // Everything up to the right edge of the fixed item is already taken, and only the rest is
    // shared.
    if (k >= 0)
        fill -= sectionPosition(k) + sectionSize(k);
    // When all the widths are 0 this avoids a division by zero. Each share is then 0 and the pixel
    // loop below hands out the room.
    if (sum < 1)
        sum = 1;

    int64_t total = 0;
    for (Entry& e : entries) {
        // Widths 100, 50 and 50 without limits in a list 301 wide give 150, 75 and 75 after
        // integer division. The one pixel left over goes to the first entry, making it 151. The
        // product is 64-bit so that it cannot overflow.
        const int64_t share = fill * e.width / sum;
        // The upper bound is raised to the minimum because std::clamp requires ordered bounds.
        // Here the minimum wins over a smaller maximum.
        e.width = int(std::clamp<int64_t>(share, e.minWidth, std::max(e.minWidth, e.maxWidth)));
        total += e.width;
    }
    // What rounding and the limits left over goes a pixel at a time to the
    // entries in display order, each within its limits, until nothing is left
    // or no entry can take more.
    int64_t left = fill - total;
    while (left != 0) {
        bool moved = false;
        for (Entry& e : entries) {
            // An entry whose limits are equal is passed over by both branches, so its width stays
            // put while the others absorb the difference.
            if (left > 0 && e.width < e.maxWidth) {
                ++e.width;
                --left;
                moved = true;
            } else if (left < 0 && e.width > e.minWidth) {
                --e.width;
                ++left;
                moved = true;
            }
            if (left == 0)
                break;
        }
        // A full pass without a change means every entry is at its limit. Without this exit the
        // loop would never end when the target cannot be reached.
        if (!moved)
            break;
    }

    // Resizing sections may lead to another resize event. The flag keeps resizeEvent from starting
    // a second fit inside this one.
    m_bFitting = true;
    for (const Entry& e : entries)
        resizeSection(e.item, e.width);
    m_bFitting = false;
}

void CFlatHeaderCtrl::resizeEvent(QResizeEvent* event)
{
    QHeaderView::resizeEvent(event);
    if (m_bAutoFit && !m_bFitting)
        FitColumnsToWidth(-1);
}

// --- painting --------------------------------------------------------------

QRect CFlatHeaderCtrl::ItemRect(int item) const
{
    return QRect(sectionViewportPosition(item), 0, sectionSize(item), viewport()->height());
}

void CFlatHeaderCtrl::paintEvent(QPaintEvent* event)
{
    // A header view is a scroll area, so its items are painted on the viewport and not on the
    // widget itself.
    QPainter painter(viewport());
    // Declared after the painter, this object is destroyed before it, while the painter it was
    // given is still active.
    CMemDC2 dc(&painter, event->rect());
    dc->fillRect(event->rect(), m_cr3DFace);
    dc->setFont(font());
    dc->setBackground(m_cr3DFace);
    QColor textColor = m_crText;

    const int n = count();
    for (int i = 0; i < n; ++i) {
        // The loop counts display positions. The logical index found here is what the model, the
        // colours and the sort column use.
        const int item = logicalIndex(i);
        if (item < 0 || isSectionHidden(item))
            continue;
        const FlatHeaderItem record = GetItem(item);
        const QRect rect = ItemRect(item);
        // An owner-drawn item gets no content here, but its separator is still painted.
        if (!(record.format & HeaderFmtOwnerDraw)) {
            QRect inner = rect.adjusted(m_iSpacing, 0, -m_iSpacing, 0);
            if (item < int(m_arrTextColors.size()))
                textColor = m_arrTextColors[size_t(item)];
            dc->setPen(textColor);
            PaintItem(*dc, inner, record, item == m_iSortColumn, m_bSortAscending);
        }
        if (i < n - 1) {
            // The etched separator at the item's right edge.
            const int right = rect.x() + rect.width();
            // The shadow takes the item's own last pixel column and the highlight the first column
            // of the next item: for an item from 0 to 99 they are at x 99 and x 100. The next item
            // does not wipe the highlight, because the background is filled once before the loop.
            dc->fillRect(QRect(right - 1, rect.y() + 2, 1, rect.height() - 4), m_cr3DShadow);
            dc->fillRect(QRect(right, rect.y() + 2, 1, rect.height() - 4), m_cr3DHighLight);
        }
    }
    // The raised edge goes round the items where they begin and end: an
    // item scrolled in part past the viewport's edge runs on beyond it, and
    // no edge is drawn across its caption there.
    if (length() > 0)
        Draw3dRect(*dc, QRect(-offset(), 0, length(), viewport()->height()), m_cr3DHighLight, m_cr3DShadow);
}

int CFlatHeaderCtrl::DrawImage(QPainter& dc, const QRect& rect, const FlatHeaderItem& item) const
{
    // In the drawing helpers 0 means that nothing was drawn, and the caller then reserves no room.
    if (rect.width() <= 0 || item.image < 0 || item.image >= m_images.size())
        return 0;
    const QPixmap& image = m_images[item.image];
    const int y = rect.y() + (rect.height() - image.height()) / 2;
    dc.save();
    // An image wider than the room is cut off at the edge. Intersecting keeps the clip the painter
    // already has.
    dc.setClipRect(rect, Qt::IntersectClip);
    dc.drawPixmap(rect.x(), y, image);
    dc.restore();
    // The width of the first image is returned whichever one was drawn, which agrees with the room
    // GetItemWidth counts.
    return m_iImageWidth;
}

int CFlatHeaderCtrl::DrawBitmap(QPainter& dc, const QRect& rect, const FlatHeaderItem& item, bool rightAligned) const
{
    const int w = item.bitmap.width();
    // Unlike an image, a bitmap is never cut: if it is wider than the room it is left out.
    if (rect.width() <= 0 || item.bitmap.isNull() || w > rect.width())
        return 0;
    const int x = rightAligned ? rect.x() + rect.width() - w : rect.x();
    const int y = rect.y() + (rect.height() - item.bitmap.height()) / 2;
    dc.drawPixmap(x, y, item.bitmap);
    return w;
}

int CFlatHeaderCtrl::DrawText(QPainter& dc, const QRect& rect, const FlatHeaderItem& item, int alignment) const
{
    if (rect.width() <= 0 || item.text.isEmpty())
        return 0;
    const QFontMetrics fm(dc.font());
    const QString shown = fm.elidedText(item.text, Qt::ElideRight, rect.width());
    int flags = Qt::AlignVCenter | Qt::TextSingleLine;
    flags |= alignment == HeaderFmtRight ? Qt::AlignRight : alignment == HeaderFmtCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    dc.drawText(rect, flags, shown);
    // The width of the shortened text is reported, so the arrow follows what is visible. The cap
    // covers room too narrow even for the ellipsis.
    return std::min(fm.horizontalAdvance(shown), rect.width());
}

int CFlatHeaderCtrl::DrawArrow(QPainter& dc, const QRect& rect, bool ascending, bool rightAligned) const
{
    const int w = m_iArrowWidth;
    const int h = m_iArrowHeight;
    if (rect.width() < w || w <= 0 || h <= 0)
        return 0;
    const int bottom = rect.y() + rect.height();
    // Centres the arrow vertically, rounding upwards on screen: with a height of 24 and an arrow
    // of 8, (24 - 8 - 1) >> 1 puts the top at 7 and the last row at 14.
    const int top = rect.y() + ((bottom - h - rect.y() - 1) >> 1);
    const int left = rightAligned ? rect.x() + rect.width() - w : rect.x();
    // An even width has no middle column, so the tip lies left of centre: at offset 3 for a width
    // of 8.
    const int apex = left + (w - 1) / 2;
    const int last = top + h - 1;
    dc.save();
    // Smoothing would blend these one-pixel lines into each other and blur the lit and shaded
    // sides.
    dc.setRenderHint(QPainter::Antialiasing, false);
    if (ascending) {
        // Pointing up, lit from the top left: its left side is in shadow.
        dc.setPen(QPen(m_cr3DHighLight, 0));
        dc.drawLine(apex, top, left + w - 1, last);
        dc.drawLine(left, last, left + w - 1, last);
        dc.setPen(QPen(m_cr3DShadow, 0));
        dc.drawLine(apex, top, left, last);
    } else {
        // Pointing down, the flat top and the left side are in shadow. In both directions the
        // shadow lines are drawn last, so they own the end pixels shared with the highlight.
        dc.setPen(QPen(m_cr3DHighLight, 0));
        dc.drawLine(left + w - 1, top, apex, last);
        dc.setPen(QPen(m_cr3DShadow, 0));
        dc.drawLine(left, top, left + w - 1, top);
        dc.drawLine(left, top, apex, last);
    }
    dc.restore();
    return w;
}

// The rectangle is a copy that serves as the remaining room: each part drawn cuts its width and a
// gap from one side. The drawing order therefore decides which part gives way when the item is
// narrow.
void CFlatHeaderCtrl::PaintItem(QPainter& dc, QRect rect, const FlatHeaderItem& item, bool sorted, bool ascending) const
{
    const bool wantImage = (item.format & HeaderFmtImage) != 0;
    const bool wantBitmap = (item.format & HeaderFmtBitmap) && !item.bitmap.isNull();
    const bool wantText = (item.format & HeaderFmtString) != 0;
    const int spacing = m_iSpacing;
    // The lambda shrinks the same rectangle the layouts below use. It succeeds when no image is
    // wanted and fails only when a wanted one was not drawn.
    auto drawImageFirst = [&]() -> bool {
        if (!wantImage)
            return true;
        const int drawn = DrawImage(dc, rect, item);
        if (drawn == 0)
            return false;   // an image that did not fit leaves the item empty
        rect.setLeft(rect.left() + drawn + spacing);
        return true;
    };

    switch (item.format & HeaderFmtJustifyMask) {
    case HeaderFmtLeft: {
        if (!drawImageFirst())
            return;
        if (wantText && rect.width() > 0) {
            const int drawn = DrawText(dc, rect, item, HeaderFmtLeft);
            if (drawn)
                rect.setLeft(rect.left() + drawn + spacing);
        }
        // Here the arrow follows the text directly. With the room starting at 4, 50 pixels of text
        // and spacing 4, it is drawn at x 58. Long text can use up the room and leave no arrow.
        if (sorted && rect.width() > 0) {
            const int drawn = DrawArrow(dc, rect, ascending, false);
            if (drawn)
                rect.setLeft(rect.left() + drawn + spacing);
        }
        // The bitmap comes last and sits at the far right of whatever room the other parts have
        // left.
        if (wantBitmap && rect.width() > 0)
            DrawBitmap(dc, rect, item, true);
        break;
    }
    case HeaderFmtRight: {
        const bool bitmapOnRight = (item.format & HeaderFmtBitmapOnRight) != 0;
        if (wantBitmap && !bitmapOnRight && rect.width() > 0) {
            const int drawn = DrawBitmap(dc, rect, item, false);
            if (drawn)
                rect.setLeft(rect.left() + drawn + spacing);
        }
        if (!drawImageFirst())
            return;
        if (wantBitmap && bitmapOnRight && rect.width() > 0) {
            const int drawn = DrawBitmap(dc, rect, item, true);
            if (drawn)
                rect.setRight(rect.right() - drawn - spacing);
        }
        // The arrow is placed before the text, so a narrow item shortens its caption and keeps the
        // arrow. The doubled gap moves the right edge in by 16 pixels for an 8-pixel arrow and
        // spacing 4.
        if (sorted && rect.width() > 0) {
            const int drawn = DrawArrow(dc, rect, ascending, true);
            if (drawn)
                rect.setRight(rect.right() - drawn - 2 * spacing);
        }
        if (wantText && rect.width() > 0)
            DrawText(dc, rect, item, HeaderFmtRight);
        break;
    }
    case HeaderFmtCenter: {
        if (!drawImageFirst())
            return;
        if (wantBitmap && rect.width() > 0) {
            const int drawn = DrawBitmap(dc, rect, item, true);
            if (drawn)
                rect.setRight(rect.right() - drawn - spacing);
        }
        if (sorted && rect.width() > 0) {
            const int drawn = DrawArrow(dc, rect, ascending, true);
            if (drawn)
                rect.setRight(rect.right() - drawn - 2 * spacing);
        }
        // The text is centred in the remaining room and not in the whole item, so an arrow or a
        // bitmap shifts the caption to the left.
        if (wantText && rect.width() > 0)
            DrawText(dc, rect, item, HeaderFmtCenter);
        break;
    }
    default:
        break;   // no alignment the header knows: nothing is drawn
    }
}

// --- mouse, dividers and tooltips ------------------------------------------

int CFlatHeaderCtrl::DividerAt(const QPoint& viewportPoint) const
{
    if (viewportPoint.y() < 0 || viewportPoint.y() >= viewport()->height())
        return -1;
    const int margin = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    // The rightmost divider within reach wins, as zero-width items stack
    // their dividers on one place and the last of them is the one dragged.
    int found = -1;
    // Going through display order makes a later match the one further right. If two items end at
    // 100 and 103 and both are within the margin, the second is returned.
    for (int i = 0; i < count(); ++i) {
        const int item = logicalIndex(i);
        if (isSectionHidden(item))
            continue;
        const int right = sectionViewportPosition(item) + sectionSize(item);
        if (std::abs(viewportPoint.x() - right) <= margin)
            found = item;
    }
    return found;
}

void CFlatHeaderCtrl::mouseMoveEvent(QMouseEvent* event)
{
    // The base class has to run first, since it sets the cursor that is taken back below.
    QHeaderView::mouseMoveEvent(event);
    // The view's own cursor over a divider is the sizing one; a fixed item's
    // divider shows the ordinary arrow.
    if (event->buttons() == Qt::NoButton && IsFixed(DividerAt(event->position().toPoint()))
        && testAttribute(Qt::WA_SetCursor))
        unsetCursor();
}

void CFlatHeaderCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A fixed item's divider does not fit its column.
    if (IsFixed(DividerAt(event->position().toPoint())))
        return;
    QHeaderView::mouseDoubleClickEvent(event);
}

void CFlatHeaderCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class finishes a resize or a move before the signal goes out, so receivers see the
    // final widths and order.
    QHeaderView::mouseReleaseEvent(event);
    emit ButtonReleased(event->position().toPoint());
}

bool CFlatHeaderCtrl::viewportEvent(QEvent* event)
{
    // The item's own text comes first, if tooltips are enabled, and then the provider, which is
    // asked even when they are off. With no text from either, the event goes on to the base class.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int item = logicalIndexAt(help->pos());
        QString text;
        if (m_bToolTips && item >= 0 && size_t(item) < m_arrHdrItemEx.size())
            text = m_arrHdrItemEx[size_t(item)].strToolTip.left(MaxExtraText);
        if (text.isEmpty() && m_tipProvider)
            text = m_tipProvider(help->pos());
        if (!text.isEmpty()) {
            // Given the item's rectangle, Qt hides the tip once the pointer leaves that item.
            QToolTip::showText(help->globalPos(), text, viewport(), item >= 0 ? ItemRect(item) : QRect());
            return true;
        }
    }
    return QHeaderView::viewportEvent(event);
}

// --- drop marker ---------------------------------------------------------------

int CFlatHeaderCtrl::SetHotDividerAt(const QPoint& globalPoint)
{
    const QPoint p = viewport()->mapFromGlobal(globalPoint);
    int position = -1;
    // A point above, below or beyond the items gives -1, which takes the marker away.
    const int item = (p.y() >= 0 && p.y() < viewport()->height()) ? logicalIndexAt(p.x()) : -1;
    if (item >= 0) {
        const QRect r = ItemRect(item);
        position = visualIndex(item);
        // The right half of an item means the divider after it. For the item at position 2
        // spanning x 100 to 179, a point at 150 is past 140 and gives 3.
        if (p.x() > r.x() + r.width() / 2)
            ++position;
    }
    return SetHotDivider(position);
}

int CFlatHeaderCtrl::SetHotDivider(int dropPosition)
{
    m_iDropPos = dropPosition;
    const int n = count();
    if (dropPosition < 0 || dropPosition > n + 1 || n == 0) {
        // Deleting the marker clears the guarded pointer, so the next valid position creates a new
        // one.
        delete m_pDropWnd.data();
        return dropPosition;
    }
    if (!m_pDropWnd) {
        m_pDropWnd = new CFHDropWnd(m_crDropMarker);
        // The height is read only when the marker is created, and later moves reuse that size.
        m_pDropWnd->Create(viewport()->height());
    }
    int x;
    if (dropPosition < n) {
        // One pixel left of the item is the previous item's last column, where the separator's
        // shadow lies. Positions from the count upwards use the end of the last item instead.
        x = sectionViewportPosition(logicalIndex(dropPosition)) - 1;
    } else {
        const int last = logicalIndex(n - 1);
        x = sectionViewportPosition(last) + sectionSize(last);
    }
    const QPoint centre = viewport()->mapToGlobal(QPoint(x, viewport()->height() / 2));
    // Half the 12-pixel width centres the marker on the divider. For a header 24 high the marker
    // is 44 high and starts 10 pixels above it.
    m_pDropWnd->move(centre.x() - 6, centre.y() - m_pDropWnd->MarkerHeight() / 2);
    m_pDropWnd->show();
    m_pDropWnd->raise();
    return dropPosition;
}

// The window lies close to the pointer during a drag, so it is transparent for input and refuses
// focus; otherwise it could take the events meant for the header.
CFHDropWnd::CFHDropWnd(ColorRef color)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                           | Qt::WindowTransparentForInput)
    , m_color(ColorFromRef(color))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setEnabled(false);
}

bool CFHDropWnd::Create(int height)
{
    // The extra 20 pixels leave 10 above and 10 below the header for the arrows.
    m_iHeight = height + 20;
    const int h = m_iHeight;
    setFixedSize(12, h);
    const QPolygon down({QPoint(8, 0), QPoint(8, 4), QPoint(11, 4), QPoint(6, 9), QPoint(2, 4), QPoint(5, 4), QPoint(5, 0)});
    const QPolygon up({QPoint(5, h), QPoint(5, h - 4), QPoint(1, h - 4), QPoint(6, h - 10), QPoint(12, h - 4),
                       QPoint(8, h - 4), QPoint(8, h)});
    // The two arrows meet the header from above and below, with tips at y 9 and h - 10. The band
    // between them is outside the mask, so the header stays visible there.
    setMask(QRegion(down, Qt::OddEvenFill).united(QRegion(up, Qt::OddEvenFill)));
    return true;
}

void CFHDropWnd::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    // A plain fill is enough, because the mask cuts it down to the arrows.
    dc.fillRect(QRect(0, 0, 12, m_iHeight), m_color);
}

// --- drag image ----------------------------------------------------------------

CFHDragWnd::CFHDragWnd()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                           | Qt::WindowTransparentForInput)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Closing destroys the object, so it must be created with new and not used after it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setEnabled(false);
}

bool CFHDragWnd::Create(const QRect& screenRect, CFlatHeaderCtrl* header, int item, const FlatHeaderItem& record)
{
    if (!header)
        return false;
    m_pFlatHeader = header;
    m_iItem = item;
    // The drag works on its own copy of the record, so the picture does not change if the model's
    // header data does.
    m_record = record;
    setFont(header->font());
    setGeometry(screenRect);
    show();
    return true;
}

void CFHDragWnd::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    CMemDC2 dc(&painter, event->rect());
    PaintContent(*dc);
}

void CFHDragWnd::PaintContent(QPainter& dc)
{
    // The header may be destroyed while this window is still up. The guarded pointer is then null
    // and nothing is painted.
    if (!m_pFlatHeader)
        return;
    const QRect r = rect();
    dc.fillRect(r, m_pFlatHeader->FaceColor());
    Draw3dRect(dc, r, m_pFlatHeader->HighlightColor(), m_pFlatHeader->ShadowColor());
    dc.setFont(m_pFlatHeader->font());
    // The drag picture uses the header's default text colour and not the colour set for the
    // column.
    dc.setPen(m_pFlatHeader->TextColor());
    bool ascending = false;
    const int sortColumn = m_pFlatHeader->GetSortColumn(&ascending);
    const int spacing = m_pFlatHeader->Spacing();
    // The side margins are the same as in the header's own painting, so at equal size the parts
    // fall in the same places.
    m_pFlatHeader->PaintItem(dc, r.adjusted(spacing, 0, -spacing, 0), m_record, m_iItem == sortColumn, ascending);
}

#pragma once
// The flat header of every extended list: it paints its items itself (image,
// bitmap, text in a per-column colour and the sort arrow, laid out by the
// item's alignment, with etched separators and a thin 3-D frame) through a
// back buffer, keeps extended data per item (fit to content, fixed width,
// limits, extra tooltip text), fits the columns to the list's width, and
// shows its own drop marker while a column is dragged over it.
#include "controls/ColorRef.h"

#include <QHeaderView>
#include <QPixmap>
#include <QPointer>

#include <array>
#include <functional>
#include <vector>

class CFHDropWnd;

// The format word of a header item: alignment in the low two bits, then the
// parts it shows.
enum HeaderItemFormat : int {
    HeaderFmtLeft = 0,
    HeaderFmtRight = 1,
    HeaderFmtCenter = 2,
    HeaderFmtJustifyMask = 3,
    HeaderFmtImage = 0x0800,
    HeaderFmtBitmapOnRight = 0x1000,
    HeaderFmtBitmap = 0x2000,
    HeaderFmtString = 0x4000,
    HeaderFmtOwnerDraw = 0x8000,
};

// What is painted of one header item.
struct FlatHeaderItem {
    int width = 0;
    QString text;
    int format = HeaderFmtLeft | HeaderFmtString;
    int image = -1;   // index into the header's image list
    QPixmap bitmap;
};

// Extended data flags.
enum : unsigned {
    HDF_EX_AUTOWIDTH = 1,     // the width follows the content
    HDF_EX_INCLUDESORT = 2,   // the content width counts the sort arrow
    HDF_EX_FIXEDWIDTH = 4,    // the user cannot change the width
};

struct _HDITEMEX {
    unsigned nStyle = 0;
    int iMinWidth = 0;        // 0 = none
    int iMaxWidth = 0;        // 0 or less = none (16384 where a limit is needed)
    QString strToolTip;       // shown as the header's own tooltip, at most 79 characters
};

class CFlatHeaderCtrl : public QHeaderView {
    Q_OBJECT
public:
    // Property numbers of SetProperty.
    enum Property : unsigned {
        FH_PROPERTY_SPACING = 1,
        FH_PROPERTY_ARROW = 2,        // low word width, high word height
        FH_PROPERTY_STATICBORDER = 3, // the widen-layout flag
        FH_PROPERTY_DONTDROPCURSOR = 4,
        FH_PROPERTY_DROPTARGET = 5,
        FH_PROPERTY_ENABLETOOLTIPS = 6,
        FH_PROPERTY_AUTOFIT = 7,      // fit the columns whenever the list is laid out
        FH_PROPERTY_DRAGCURSOR = 8,
    };
    static constexpr int MaxLimit = 0x4000;   // the width limit of an item without a maximum
    static constexpr int MaxExtraText = 79;

    explicit CFlatHeaderCtrl(QWidget* parent = nullptr);
    ~CFlatHeaderCtrl() override;

    void setModel(QAbstractItemModel* model) override;

    void SetSortColumn(int column, bool ascending);
    int GetSortColumn(bool* ascending = nullptr) const;
    // Text colour of the item with that index (below 256).
    void SetColumnTextColor(int item, ColorRef color);
    // The header keeps no record of drags that leave it.
    bool IsDraggedOut() const { return false; }
    // False for a property number outside 1 to 8, which changes nothing.
    bool SetProperty(unsigned property, quint32 value);
    // The stored value of an owner property (4, 5, 8) or the flags and sizes.
    quint32 GetProperty(unsigned property) const;

    bool SetItemEx(int item, const _HDITEMEX& ex);
    bool GetItemEx(int item, _HDITEMEX& ex) const;
    int ExtendedCount() const { return int(m_arrHdrItemEx.size()); }

    // The width the item's content needs.
    int GetItemWidth(const FlatHeaderItem& item, bool withArrow) const;
    // Fits the columns after `fixedItem` (all with -1) into the list's width.
    void FitColumnsToWidth(int fixedItem = -1);

    // The item with that index as the model describes it.
    FlatHeaderItem GetItem(int item) const;
    // Paints one item's content into `rect` with the painter's font and pen.
    virtual void PaintItem(QPainter& dc, QRect rect, const FlatHeaderItem& item, bool sorted, bool ascending) const;

    // The drop marker: at a drop position (display order of the divider), or
    // at the divider nearest a screen point. A position below 0 or beyond
    // count + 1 removes the marker. Returns the position.
    int SetHotDivider(int dropPosition);
    int SetHotDividerAt(const QPoint& globalPoint);
    CFHDropWnd* DropMarker() const { return m_pDropWnd; }

    // The images items refer to; their size is image 0's (0 without images).
    void SetImageList(const QList<QPixmap>& images);
    QSize ImageSize() const { return QSize(m_iImageWidth, m_iImageHeight); }

    int Spacing() const { return m_iSpacing; }
    QSize ArrowSize() const { return QSize(m_iArrowWidth, m_iArrowHeight); }
    QColor FaceColor() const { return m_cr3DFace; }
    QColor TextColor() const { return m_crText; }
    QColor HighlightColor() const { return m_cr3DHighLight; }
    QColor ShadowColor() const { return m_cr3DShadow; }

    // The item whose right divider is under a viewport point, -1 for none.
    int DividerAt(const QPoint& viewportPoint) const;

    // Tooltips of the owner for points where the header has no extra text.
    using TipProvider = std::function<QString(const QPoint& viewportPoint)>;
    void SetTipProvider(TipProvider provider) { m_tipProvider = std::move(provider); }

signals:
    // UM_LIST_UPDATE_TIPS: a button release, after which columns may have
    // been resized or moved.
    void ButtonReleased(const QPoint& point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void LoadColors();
    void ColumnsInserted(int first, int last);
    void ColumnsRemoved(int first, int last);
    void ResetExtended();
    bool IsFixed(int item) const;
    int DrawImage(QPainter& dc, const QRect& rect, const FlatHeaderItem& item) const;
    int DrawBitmap(QPainter& dc, const QRect& rect, const FlatHeaderItem& item, bool rightAligned) const;
    int DrawText(QPainter& dc, const QRect& rect, const FlatHeaderItem& item, int alignment) const;
    int DrawArrow(QPainter& dc, const QRect& rect, bool ascending, bool rightAligned) const;
    QRect ItemRect(int item) const;

    int m_iSpacing = 4;
    int m_iImageWidth = 0;
    int m_iImageHeight = 0;
    QList<QPixmap> m_images;
    int m_iArrowWidth = 8;
    int m_iArrowHeight = 8;
    bool m_bStaticBorder = false;
    quint32 m_nDontDropCursor = 0;
    quint32 m_nDropTarget = 0;
    quint32 m_nDragCursor = 0;
    bool m_bToolTips = false;
    bool m_bAutoFit = false;
    bool m_bFitting = false;
    int m_iDropPos = -1;
    ColorRef m_crDropMarker = 0x0000FF;
    QPointer<CFHDropWnd> m_pDropWnd;
    bool m_bSortAscending = false;
    int m_iSortColumn = -1;
    std::vector<_HDITEMEX> m_arrHdrItemEx;
    std::array<QColor, 256> m_arrTextColors;
    QColor m_cr3DHighLight, m_cr3DShadow, m_cr3DFace, m_crText;
    TipProvider m_tipProvider;
    QMetaObject::Connection m_inserted, m_removed, m_reset;
};

// The marker shown at the divider where a dragged column would land: a red
// arrow above and below the header, shaped by a mask.
class CFHDropWnd : public QWidget {
    Q_OBJECT
public:
    explicit CFHDropWnd(ColorRef color);
    // Sizes the marker for a header `height` pixels high: 12 wide, height + 20 high.
    bool Create(int height);
    int MarkerHeight() const { return m_iHeight; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    int m_iHeight = 0;
};

// The picture of a header item that is dragged over a table's header. Its
// owner moves it and closes it; closing deletes it.
class CFHDragWnd : public QWidget {
    Q_OBJECT
public:
    CFHDragWnd();
    bool Create(const QRect& screenRect, CFlatHeaderCtrl* header, int item, const FlatHeaderItem& record);

protected:
    void paintEvent(QPaintEvent* event) override;
    virtual void PaintContent(QPainter& dc);

private:
    QPointer<CFlatHeaderCtrl> m_pFlatHeader;
    int m_iItem = -1;
    FlatHeaderItem m_record;
};

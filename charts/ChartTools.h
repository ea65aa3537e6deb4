#pragma once
// The small tools on a chart page (order book, two legends, navigator,
// toolbar, inspector, scroll bars) and the chart's own page selector and
// scroll bars. A tool is a rectangle with a visibility flag, a few colours
// and a list of named parts; the hit tests read the rectangles, the mouse
// moves and sizes them. Rectangles are edges: right and bottom outside.
#include "charts/HitRecord.h"
#include "platform/Edges.h"
#include "tablemodel/CellColors.h"

#include <QBrush>
#include <QHash>
#include <QImage>
#include <QPen>
#include <QPoint>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class CChartPage;
class CGraph;

// One named part of a tool. Its code is also the hit kind the hit test
// reports for it.
struct CElement {
    CElement() = default;
    CElement(int code, int index, const QString& name, bool shown, bool flag, bool selected, bool checked);
    // The name loaded from the string table (empty when the id has none).
    CElement(int code, int index, uint32_t textId, bool shown, bool flag, bool selected, bool checked);

    int32_t Code = 0;
    int32_t Index = 0;
    QString Name;
    uint32_t TextId = 0;        // toolbar buttons: the string the name came from
    Edges Rect;                 // empty until something lays the part out
    bool Shown = false;         // takes part in layout and hit testing
    bool Flag = false;          // false for every part
    bool Selected = false;      // a selected border offers the resize grips
    bool Checked = false;       // a toolbar button shows its page setting
    bool Open = false;          // the inspector's period list is open
};

// Part codes the tools are made of.
enum ChartPartCode : int {
    kPartSelectorBorder = 1,
    kPartNavigatorBorder = 18,
    kPartTailStart = 28,
    kPartTailEnd = 29,
    kPartYMin = 31,
    kPartYMax = 32,
    kPartToolbarBorder = 33,
    kPartToolbarButton = 35,
    kPartInspectorBorder = 37,
    kPartInspector = 38,
    kPartScrollBorder = 65,
    kPartScrollBeginning = 67,
    kPartScrollEnd = 68,
    kPartScrollThumb = 69,
    kPartScrollThumbBeginning = 70,
    kPartScrollThumbEnd = 71,
};

// Tool ids: the page's tools, then the chart's scroll bars.
enum ChartToolId : int {
    kToolToolbar = 1,
    kToolLegend = 2,
    kToolLegend2 = 3,
    kToolNavigator = 4,
    kToolInspector = 5,
    kToolOrderbook = 6,
    kToolHScroll = 7,
    kToolVScroll = 8,
    kToolChartHScroll = 9,
    kToolChartVScroll = 10,
};

class CChartTool {
public:
    CChartTool();
    // Tools live as members of their page or chart and are never copied.
    CChartTool(const CChartTool&) = delete;
    CChartTool& operator=(const CChartTool&) = delete;

    // --- Virtual operations, in their slot order ---
    // Every tool is shown, hidden and measured by its flag and rectangle.
    bool IsVisible() const { return Visible; }
    void SetVisible(bool visible) { Visible = visible; }
    // out[0] the left edge, out[1] the right edge; returns out.
    virtual int* GetHorzEdges(int* out) const;
    // Moves the top-left corner to (x, y), keeping the size; returns the
    // vertical shift.
    virtual int MoveTo(int x, int y);
    int GetHeight() const { return Rect.Height(); }
    virtual void SetHeight(int height);
    int GetWidth() const { return Rect.Width(); }
    virtual void SetWidth(int width);

    // Sets the rectangle of the first part with that code and index;
    // nothing when there is none.
    void SetPartRect(int code, int index, const Edges& rect);
    // The second colour, else the page's back colour, else the window colour.
    COLORREF GetBackColor() const;

    int32_t Id = 0;
    CChartPage* Page = nullptr;
    QPoint Position{88, 3};         // placement of the top-left corner
    QSize Size{300, 75};            // placement size (mouse sizing keeps 20 or more)
    Edges Rect{88, 3, 388, 78};     // the current rectangle, chart-window coordinates
    std::array<COLORREF, 6> Colors; // automatic each; the second is the background
    double Opacity = 100.0;
    bool Visible = true;
    bool HideWhenPrinting = false;  // "Hide When Printing"
    bool ShowRealColors = true;     // "Show Real Colors"
    bool Active = false;            // the active tool of its page
    bool ShadeAlternate = false;    // the third brush and pen take the contrast colour
    int64_t HotPart = -1;           // the part under the mouse
    int64_t LastHotPart = -2;
    std::vector<CElement> Parts;
    Edges LayoutRect;               // what the hit tests use; follows Rect

    // The first part with the code, or null.
    CElement* FindPart(int code);
    const CElement* FindPart(int code) const;
    // The start of every tool's test: the record reset, then (when the
    // tool is visible) naming the tool. False when nothing is to be tested:
    // the tool hidden or its layout rectangle empty.
    bool BeginHitTest(HitRecord& r);
    // A selected border part's 5 x 5 grip around the left edge's middle
    // gives the border kind.
    bool HitGrip(int x, int y, int kind, HitRecord& r);

protected:
    // A part shown, not selected, not checked.
    void AddPart(int code, int index, const QString& name);
};

// One row of the order-book tool's container.
struct COrderbookItem {
    double m_dPrice = 0;
    int64_t m_nQuantity = 0;
    int64_t m_nOwnQuantity = 0;
    uint8_t m_bSell = 0;
};

// The order-book tool's rows, a map from price to row and a scale factor.
class COrderbookArray {
public:
    COrderbookArray() { m_map.reserve(1000); }
    std::vector<COrderbookItem> m_items;
    QHash<int64_t, COrderbookItem*> m_map;
    double m_dScale = 1.0;
};

// The order book of a page: hidden until asked for.
class COrderbook final : public CChartTool {
public:
    COrderbook();
    Edges m_rcBook;                 // a point inside is the order-book kind (39)
    int32_t m_nRightWidth = 0;      // what it takes at the page's right edge
    COrderbookArray m_rows;
    // The rows the page's vertical scroll bar scrolls.
    int32_t m_nFirstRow = 0;            // first shown row
    int32_t m_nTotalRows = 0;
    int32_t m_nRowsShown = 0;
    // What keeps the page's price scale on the book's mid price.
    double m_dSpreadPosition = 50.0;    // percent of the value range from its bottom
    uint8_t m_bRetainSpreadPosition = 0;    // every data pass re-centres
    int32_t m_nDeadZoneRadius = 4;      // price steps the mid may move before the scale follows
    CGraph* m_pTrackedGraph = nullptr;  // whose book was evaluated last; may be gone since
    double m_dPriceStep = 1.0;          // of that graph
    double m_dRangeMin = 0;             // its value range then
    double m_dRangeMax = 0;
    double m_dMidPrice = 0;             // a whole number of price steps
    uint8_t m_bMidValid = 0;            // the last evaluation found quotes
    uint8_t m_bOwnOrders = 0;           // the charts ask for the slot's ORDERS
};

// The legend and the inspector share their look: four colours of their own
// and the brushes and pens made from them and the page's colours.
class CPanelTool : public CChartTool {
public:
    CPanelTool();
    // (Re)makes the six brushes and three pens: contrast, background and
    // shade colour, the second own colour, the highlight of the background
    // and the fourth own colour; pens in the first three.
    void CreateGdiObjects();

    std::array<COLORREF, 4> m_colors;
    std::array<QBrush, 6> m_brushes;
    std::array<QPen, 3> m_pens;
    Edges m_rcFrame;
};

class CLegend final : public CPanelTool {
public:
    CLegend();
    bool Magneted = true;           // "Magnetic": the second legend keeps beside it
    std::vector<Edges> m_itemRects;
    std::vector<Edges> m_itemBoxRects;
    std::vector<Edges> m_outsideBoxRects;   // boxes outside the frame
    // Beside HotPart (the hot entry): where on the entry the pointer is
    // (0 text, 1 box, 2 depth box, -1 inside) and the previous values.
    int32_t HotArea = -1;
    int32_t LastHotArea = -1;

    // The legend's own test; the page tests its visibility first.
    HitRecord HitTest(int x, int y);
};

class CNavigator final : public CChartTool {
public:
    CNavigator();
    bool ShowLevelValues = false;   // "Show Level Values"
    int32_t m_nTailStartX = -1;     // x of the tail-start and tail-end lines
    int32_t m_nTailEndX = -1;
    Edges m_rcYMin;                 // the y-minimum and y-maximum handles
    Edges m_rcYMax;
    // The y of the lower-bound and upper-bound lines (placed by the page
    // layout) and the copies taken when their handle is pressed.
    int32_t m_nYMinLine = 0;
    int32_t m_nYMaxLine = 0;
    int32_t m_nSavedYMinLine = 0;
    int32_t m_nSavedYMaxLine = 0;

    HitRecord HitTest(int x, int y);
    // The Selected flag of the first part with the code.
    bool IsPartSelected(int code) const;
};

class CChartToolbar final : public CChartTool {
public:
    static constexpr int kButtonCount = 16;
    static constexpr int kBitmapId = 317;

    CChartToolbar();
    // Button j inside the toolbar: {j w + 1, 1, (j + 1) w - 1, h - 1}. False
    // for a null out, and (with out emptied) for j outside 0 .. parts - 2.
    bool GetButtonRect(int j, Edges* out) const;
    // The toolbar's image strip and the button size it gives.
    void SetBitmap(const QImage& strip);

    QImage m_bitmap;
    QImage m_bitmapChecked;
    int32_t m_nButtonWidth = 17;
    int32_t m_nButtonHeight = 17;

    // Also makes the button under x the hot part.
    HitRecord HitTest(int x, int y);
    // The n-th part of the button code (0 the first), or null.
    CElement* NthButton(int64_t n);
};

class CInspector final : public CPanelTool {
public:
    CInspector();
    int32_t ComboBoxPosition = 0;   // 0 automatic, 1 up, 2 down
    int32_t ScrollBarPosition = 0;  // 0 automatic, 1 left, 2 right
    std::vector<Edges> m_periodRects;
    std::vector<Edges> m_rects;
    // The period list: its first shown row, and from the layout the rows
    // it shows and whether it scrolls.
    int32_t m_nFirstPeriodRow = 0;
    int32_t m_nPeriodRowsShown = 11;
    bool m_bPeriodListScrolls = false;

    HitRecord HitTest(int x, int y);
    // The "Edit Period" part, or null.
    CElement* PeriodEditPart();
};

class CScrollZone final : public CChartTool {
public:
    CScrollZone();
    int32_t Orientation = 0;        // 0 horizontal, 1 vertical
    bool ThumbGrips = false;        // the thumb's two end parts are laid out
    double RangeTotal = 0;          // the scrolled extent
    double RangeStart = 0;          // the first unit shown
    double RangeEnd = 0;            // the end of the shown range

    HitRecord HitTest(int x, int y);
};

class CPageSelector final : public CChartTool {
public:
    CPageSelector();
    int32_t m_nTabWidth = 17;
    int32_t m_nTabHeight = 17;
    std::vector<Edges> m_tabRects;
    int32_t m_nHotTab = -1;         // the tab under the pointer
    int32_t m_nPrevHotTab = -1;
};

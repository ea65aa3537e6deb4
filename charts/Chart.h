#pragma once
// The real-time chart window: an ordered list of pages, the page selector,
// two scroll zones, the chart's fonts and display switches and the list of
// securities its info pane shows. A chart host view creates it as a child,
// loads its settings and feeds it with data.
#include "charts/ChartTools.h"
#include "charts/HitRecord.h"
#include "platform/Edges.h"
#include "platform/WindowStyles.h"
#include "tablemodel/CellColors.h"
#include "tables/rows/Security.h"

#include <QByteArray>
#include <QCursor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CChartPage;
class CChildFrameBase;
class IChartHost;
class QPainter;

// The cursors the chart shows, by role.
enum class ChartCursor : int {
    Arrow,
    Hand,
    No,
    Move,
    SizeLeftRight,
    SizeUpDown,
    SizeDiagonalDown,
    SizeDiagonalUp,
    RowDivider,
    ColumnDivider,
    Cross,
    Count
};

// What the chart keeps between a press and the release.
struct PointerState {
    uint8_t Pressed = 0;            // a press is being tracked
    uint8_t Moved = 0;              // the pointer moved while pressed
    HitRecord Press;                // the last press; its kind is the drag kind
    QPoint Anchor;                  // where the drag started
    QPoint Last;                    // the pointer at the previous step
    QPoint DragOffset;              // label offset or mid-price line offset at press
    int32_t HoverLegendEntry = -1;  // the entry under the pointer in a legend drag
    double YMinAtPress = 0;
    double YMaxAtPress = 0;
    int32_t Cursor = -1;            // the ChartCursor shown; -1 none chosen
    int32_t ListPositionAtPress = 0;
};

class CChart : public QWidget {
    Q_OBJECT
public:
    // The defaults; the window is made by Create.
    CChart();
    // Destroys the pages first, then closes the in-place editor.
    ~CChart() override;

    // Makes the window a child of the parent at the rectangle (the parent's
    // client coordinates), named "ctl<id>". WS_BORDER is taken out of the
    // style into the border field; WS_VISIBLE shows it. 0 when the window
    // cannot be made (no parent, or made already).
    int Create(uint32_t style, const Edges& rect, QWidget* parent, int id);

    // The page at the current-page index; null outside the list.
    CChartPage* GetCurrentPage() const;
    // Destroys the last page of the id; false when no page has it.
    bool RemovePage(int id);
    // The caption when it is not empty, else the name.
    QString GetDisplayName() const { return m_strCaption.isEmpty() ? m_strName : m_strCaption; }
    // The settings the chart window editor edits, from another chart.
    CChart& CopyEditorSettings(const CChart& source);
    // The largest page id, at least 0, plus 1.
    int NextPageId() const;
    // "New Pane": a page with the next id, appended.
    CChartPage* AddNewPage();
    void InvalidateAll();
    void InvalidatePages();
    // The title (caption, else name) to the host, then every page reset.
    void UpdateTitleAndReset();
    // The host frame's minimize and maximize entries and boxes follow
    // "ShowSystemMenu".
    void UpdateSystemMenu();
    // The host frame takes the chart's space and shows when it should.
    void ApplySpaceToHost();
    void CloseInPlaceEditor();

    // --- Pointer input (ChartHitTest.cpp, ChartInput.cpp) ---
    // The chart-level objects under the point, or the page holding it.
    HitRecord HitTest(const QPoint& point);
    // Button 0 left, 1 right.
    void HandlePress(Qt::KeyboardModifiers flags, const QPoint& point, int button);
    void OnLButtonDown(Qt::KeyboardModifiers flags, const QPoint& point);
    void OnRButtonDown(Qt::KeyboardModifiers flags, const QPoint& point);
    void OnLButtonDblClk(Qt::KeyboardModifiers flags, const QPoint& point);
    void OnMouseMove(Qt::KeyboardModifiers flags, const QPoint& point);
    void OnLButtonUp(Qt::KeyboardModifiers flags, const QPoint& point);
    // The cursor for what lies under the screen cursor, when it is over us.
    void RefreshCursor();
    // The hovered part of the record's tool becomes hot.
    void SetHotPart(const HitRecord& r);
    // Moves and sizes the tool by the pointer's step since the last point;
    // it never becomes smaller than 20 x 20.
    void MoveToolByDrag(CChartTool* tool, const QPoint& point, int fx, int fy, int fw, int fh);
    void SavePageWeights();
    void DragRowDivider(const QPoint& point);
    void DragColumnDivider(const QPoint& point);
    void ResetPageWeights();
    void SetListAnchor(const QPoint& point);
    // Makes the page current.
    void SelectPage(CChartPage* page);
    // The chart's page-to-repaint marker, the page's counter, its area.
    void RepaintPage(CChartPage* page);
    // Shows the cursor of the role and keeps it as the current one.
    void SetCurrentCursor(ChartCursor role);
    // The wheel; delta in eighths of a degree, the point on the screen.
    void OnMouseWheel(Qt::KeyboardModifiers flags, int delta, const QPoint& screenPoint);
    // The text editor over a part: the record is kept while it is open.
    void BeginInPlaceEdit(CChartPage* page, const Edges& rect, const HitRecord& r, const QString& text);
    // The end of an edit with the editor's text.
    void OnEditDone(const QString& text);

    // --- Pointer actions on page elements (PageActions.cpp) ---
    // The page part of a press, a drag step, a hover step, a double-click.
    void PagePress(Qt::KeyboardModifiers flags, const QPoint& point, int button, CChartPage* page);
    void PageDragStep(Qt::KeyboardModifiers flags, const QPoint& point);
    void PageHover(const HitRecord& chartRecord, const QPoint& point);
    void PageDoubleClick(Qt::KeyboardModifiers flags, const QPoint& point, CChartPage* page);
    // The cursor role for a page kind; -1 keeps the current cursor.
    int PageCursor(const CChartPage& page, int kind, int toolId) const;
    // The page editor over every page; on OK the page (when it is still
    // there, else the current one) follows its order book again.
    void EditPages(CChartPage* page);
    // The screen cursor in client coordinates.
    QPoint CursorClientPosition() const;

signals:
    // UM_PROPERTY_CHANGED to the owner: an edit in the chart ended.
    void PropertyChanged(int itemId, qint64 value);

public:

    // --- Order books (ChartOrderbooks.cpp) ---
    // Queues the order books of the slot's graphs on the pages whose book
    // shows, then wakes the slot's worker. Only for an active chart in the
    // chart pane and a synchronized slot.
    void RequestOrderbooks(int slot);
    // Asks the main window to activate the slot's ORDERS table when a page
    // shows its book with the own orders.
    void PostOrderbookRefresh(int slot);
    void RefreshOrderbookPages();

    // --- Settings (the "Charts2" tree) ---
    // The profile section of the chart, with an optional subsection.
    QString BuildSettingsKey(const QString& subsection) const;
    void LoadSettings();
    void SaveSettings();
    // The pages with their graphs and indicators, and the pane shown, under
    // the chart's key (ChartStore.cpp). Loading replaces the pages and
    // answers false, changing nothing, when none were saved.
    void SavePages();
    bool LoadPages();
    // Makes the chart and information fonts from their descriptions or the
    // system's GUI font.
    void CreateFonts();

    // --- Painting: the info pane in both pane modes ---
    // Draws the list of security cards over the whole client rectangle
    // into the painter (the window's back buffer, or a printer's page).
    void Draw(QPainter& dc);
    // Draws a scroll-bar tool and records its layout and part rectangles;
    // nothing for a zone without a rectangle. Its shades derive from the
    // background given, automatic meaning the system window colour (a page's
    // bars take their page's).
    static void DrawScrollZone(CChart* chart, QPainter& dc, CScrollZone* zone,
                               COLORREF background = kAutomaticColour);
    // Text formats of DrawTextItem; the text is always centred vertically.
    enum TextFormat : unsigned { kTextLeft = 0, kTextRight = 2 };
    // Draws one text at (x, y) in the colour (with the font when one is
    // given), `width` wide or as wide as the text when 0; in the painter's
    // opaque mode the item's rectangle takes its background first. Raises
    // *maxRight to the item's right edge; returns that edge.
    static int DrawTextItem(CChart* chart, QPainter& dc, int x, int y, const QString& text, COLORREF colour,
                            const QFont* font, int* maxRight, int width, unsigned format);
    // Moves the info pane up by `lines` (down for a negative count) within
    // what the last paint measured.
    void ScrollList(int lines);

    // The host, when it is a chart host view.
    IChartHost* ChartHost() const;
    // The host's frame: its parent, or the splitter's parent when the host
    // sits in a splitter. Null when there is none.
    CChildFrameBase* HostFrame() const;
    const QCursor& GetCursor(ChartCursor role) const { return m_cursors[size_t(role)]; }
    bool IsCreated() const { return m_bCreated; }

    QString m_strName;                  // part of the settings key; "CROSSRATES" for cross rates
    QString m_strCaption;               // the window title when not blank
    std::vector<std::unique_ptr<CChartPage>> m_pages;   // in display order
    CPageSelector m_PageSelector;
    int32_t m_nCurrentPage = -1;        // the page "Full" shows
    int32_t m_nInvalidatedPage = -1;    // id - 1 of the page invalidated last; -1 the whole window
    int32_t m_nPaneMode = 0;            // 0 chart pane, 1 info pane
    std::vector<CLSecurity> m_infoSecurities;
    // What an empty info list says in its place: how to fill it. Set by the
    // host under a securities table; a chart of its own leaves it empty.
    QString m_strEmptyInfo;
    int32_t m_nDisplaySelectedItems = 1;    // "DisplaySelectedItems"
    int32_t m_nDisplayHotItems = 0;         // "DisplayHotItems"
    int32_t m_nTileMode = 0;            // 0 "Full", 1 "Horizontal", 2 "Vertical", 3 "Matrix"
    QByteArray m_lfChart;               // "LF": the chart font's 92-byte description
    QByteArray m_lfInfo;                // "LFInfo"
    uint8_t m_bUseSystemFont = 1;       // "UseSystemFont"
    uint8_t m_bUseSystemFontInfo = 1;   // "UseSystemFontInfo"
    uint8_t m_bShowSystemMenu = 1;      // "ShowSystemMenu"
    uint8_t m_bActive = 1;              // "Active": order books only for active charts
    uint8_t m_bVisible = 1;             // "Visible"
    int32_t m_nSpace = 0;               // "Space ID"
    uint8_t m_bShowPageSelector = 1;    // "ShowPageSelector"
    int32_t m_nBorder = 1;              // made with WS_BORDER: the info pane draws an edge
    Edges m_rcClient;                   // bottom at least 50
    COLORREF m_crBackground;            // the system window colour at construction
    QFont m_fontChart;
    QFont m_fontInfo;
    int32_t m_nRefreshPeriod = 2000;    // "Refresh Period", ms
    uint8_t m_bSelectedInEditor = 0;    // selected when the chart window editor fills its list
    int32_t m_nSlot = -1;               // the host window's slot; part of the settings key
    QPointer<QWidget> m_pHost;          // a chart host view or the chart editor's window
    uint8_t m_bPrinting = 0;
    uint8_t m_bMenuOpen = 0;            // a menu of the host is tracked
    int32_t FirstLine = 0;              // scroll position of the info pane
    // What the last paint of the info pane measured: one line's height, the
    // lines the list needs and the whole lines the window shows.
    double LineHeight = 0;
    double TotalLines = 0;
    double PageLines = 0;
    CScrollZone m_HScroll;              // tool 9, never placed
    CScrollZone m_VScroll;              // tool 10: scrolls the info pane
    QPointer<QWidget> m_pInPlaceEdit;   // the editor over a tool part
    HitRecord m_editRecord;             // what is edited; kind 0 nothing
    PointerState m_pointer;
    CChartPage* m_pHoveredPage = nullptr;   // the page under the pointer at the last move
    // Shift and Ctrl key-downs since the last key-up, per window so that a
    // key held in one chart never silences another.
    int32_t m_nKeyRepeat = 0;
    // The screen cursor position; tests put their own in.
    std::function<QPoint()> CursorPosition;
    // The window under a screen point; tests put their own in.
    std::function<QWidget*(const QPoint&)> WidgetAt;

protected:
    // The window's creation: the tooltip and the cursors. -1 on failure.
    int OnCreate();
    void paintEvent(QPaintEvent* event) override;
    // The paint of the area: the whole client drawn off screen, shown in one
    // copy, the in-place editor's rectangle left alone.
    void OnPaint(const QRect& area);
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // The tooltip over a bar: its time and prices (see BarTipText).
    bool event(QEvent* event) override;

private:
    bool m_bCreated = false;
    std::array<QCursor, size_t(ChartCursor::Count)> m_cursors;
};

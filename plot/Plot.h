#pragma once
// The plot window of the history chart: up to 16 panes stacked over one time
// axis, each with its own value scale, its markers and trend lines, its
// legend and button box; 32 series slots; 16 time markers; a side panel with
// the security's quote and latest trades. Draw() paints into any painter:
// the window's own paint handler (through a back buffer), a printer, or an
// image. The owner reads and writes the fields directly.
#include "platform/Edges.h"
#include "platform/WindowStyles.h"
#include "plot/PlotOverlays.h"
#include "plot/PlotSeries.h"

#include <QFont>
#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class CLSecurity;
class CRequestSocket;
class QPainter;

// One pane.
class CPlotPane {
public:
    CPlotPane();

    // State 1, no title, every marker and trend line free.
    void Reset();
    void SetSelected(bool selected) { m_bSelected = selected; }
    void SetMarkerSelected(int marker, bool selected);
    // The value rounded to the pane's precision (halves away from zero).
    double RoundValue(double value) const;
    // The text colour, automatic resolved against the background.
    COLORREF GetTextColor(bool mainSeriesEmpty) const;
    // The grid and minor grid colours, automatic resolved likewise.
    void GetGridColors(bool mainSeriesEmpty, COLORREF& grid, COLORREF& minorGrid) const;

    int32_t m_nIndex = 0;
    QList<CPlotIndicator*> m_indicators;   // the owner fills it
    bool m_bInUse = false;
    int32_t m_nState = 1;                  // 1 normal, 2 minimised, 3 maximised
    int32_t m_nHeightWeight = 1000;
    int32_t m_nDecimals = 0;
    int32_t m_nPrecision = 0;              // -d: d decimals; n >= 0: multiples of 10^n
    // The value axis labels' decimals: a price pane's are its security's,
    // and its labels are never closer than one step of the last decimal.
    // -1: as many as the axis steps need.
    int32_t m_nAxisDecimals = -1;
    float m_fBase = 0;
    float m_fFixedMin = 0, m_fFixedMax = 1000;
    float m_fDispMin = 0, m_fDispMax = 1000;
    float m_fDataMin = 0, m_fDataMax = 1000;
    bool m_bSelected = false;
    bool m_bAutoScaleY = false;            // scale to the visible data only
    bool m_bGrid = true, m_bMinorGrid = false;
    bool m_bAutoMin = true, m_bAutoMax = true;
    bool m_bLastTimeLabel = false;
    bool m_bTimeAxis = true;
    bool m_bEnableTime = true;             // time labels on time markers
    bool m_bGradientFill = false;
    bool m_bGradientBrushes = true;
    int32_t m_gradientBelow[3] = {0, 1, 1};   // red, green, blue multipliers
    int32_t m_gradientAbove[3] = {1, 0, 1};
    int32_t m_nGradientIntensity = 64;
    Edges m_rcInner, m_rcPlot, m_rcLeftAxis, m_rcRightAxis, m_rcTimeAxis;
    Edges m_rcTitle;
    QString m_strTitle;
    COLORREF m_crTitle = 0;
    COLORREF m_crText;
    COLORREF m_crBackground;
    COLORREF m_crGrid;
    COLORREF m_crMinorGrid = RGB(224, 224, 224);
    int32_t m_nGridStyle = 0, m_nGridWidth = 1;
    int32_t m_nMinorGridStyle = 0, m_nMinorGridWidth = 1;
    CPlotMarker m_markers[16];
    CPlotTrendline m_trendlines[16];
    CPlotLegendItem m_legend{CPlotLegendItem::Legend};
    CPlotLegendItem m_buttons{CPlotLegendItem::ButtonBox};
};

// The side panel's record.
struct CPlotSidePanel {
    bool m_bVisible = false;
    int32_t m_nWidth = 0;          // only grows
    bool m_bMyTradesOnly = false;
    const CLSecurity* m_pSecurity = nullptr;
};

class CPlot : public QWidget {
public:
    explicit CPlot(QWidget* owner = nullptr);
    ~CPlot() override;

    // The window: a child of the parent at the rectangle (the parent's client
    // coordinates), named "ctl<id>"; WS_BORDER asks for the sunken edge.
    int Create(uint32_t style, const QRect& rect, QWidget* parent, int id);
    void Reposition(const QRect& rect);
    // Paints the whole plot; a printer or PDF painter means printing.
    void Draw(QPainter* dc);
    void Draw(QPainter* dc, bool printing);

    // The tooltip the owner switches on and off and fills.
    void ActivateTooltip(bool active);
    void SetTooltipText(const QString& text);
    QString TooltipText() const { return m_strTooltip; }
    bool IsTooltipActive() const { return m_bTooltipActive; }

    // Panes, markers and trend lines; none outside 0..15.
    CPlotPane* GetPane(int pane);
    CPlotMarker* GetMarker(int pane, int marker);
    CPlotTrendline* GetTrendline(int pane, int line);
    CPlotTimeMarker* GetTimeMarker(int marker);
    void SetMarkerUsed(int pane, int marker, bool used);
    void AutoScalePane(int pane);

    // The visible time range and its scale.
    void SetTimeRange(int32_t start, int32_t end, bool keepScale);
    void GetTimeRange(int32_t& start, int32_t& end) const;
    int32_t GetTimeSpan() const { return m_nEnd - m_nStart; }
    void SetTimeZoom(int code);
    void SetTimeStep(int step, int labelSteps);
    void SetRightBarrier(int32_t seconds) { m_nRightBarrier = seconds; }
    int32_t GetRightBarrier() const { return m_nRightBarrier; }
    void ClearData();
    bool GetDataTimeBounds(int32_t& first, int32_t& last) const;
    bool GetSeriesTimeBounds(int slot, int32_t& first, int32_t& last) const;
    int GetRightGapPixels() const;

    // Series.
    void SetTimeframe(int code);
    // Every series' time bars start at whole intervals from this time.
    void SetBarPhase(int64_t phase);
    char SetCompression(char code, int32_t parameter);
    char GetCompression() const { return m_cCompression; }
    int32_t SetBarInterval(int32_t n);
    void RebuildSeriesBars(int slot, bool unitWeight);
    void AppendValue(int slot, const _VALUE& point);

    // Pixels, times and values.
    int32_t XToTime(int x) const;
    double YToValue(int pane, int y) const;
    QPoint ValueToPoint(int pane, int32_t time, float value) const;
    QPoint ValueToPointD(int pane, double time, double value) const;
    QPoint PointToPixel(int pane, const _VALUE& point) const;
    bool GetNeighbourPoints(int slot, int32_t time, QPoint& before, QPoint& after) const;
    bool InterpolateAt(int slot, int32_t time, double& value) const;
    bool GetBarBounds(int slot, int32_t time, BAR& bar, Edges& rect);
    bool GetVolumeBarBounds(int slot, int32_t time, BAR& bar, Edges& rect);

    // Drawing (the parts of Draw, public for the owner and for tests).
    void LayoutPane(QPainter* dc, int pane);
    void DrawPaneBackground(QPainter* dc, int pane);
    void DrawPaneFrame(QPainter* dc, int pane);
    void DrawPaneTitle(QPainter* dc, int pane);
    void DrawPaneButtons(QPainter* dc, int pane);
    void DrawValueAxis(QPainter* dc, int pane);
    void DrawTimeAxis(QPainter* dc, int pane);
    QString FormatTimeLabel(int32_t time) const;
    void DrawSeries(QPainter* dc, CPlotSeries& series);
    void DrawPointSeries(QPainter* dc, int slot);
    void DrawCloseLine(QPainter* dc, int slot);
    void DrawBarSeries(QPainter* dc, int slot);
    void DrawBar(QPainter* dc, CPlotSeries& series, int width, int x, int yOpen, int yLow, int yHigh, int yClose,
                 int yWeight, COLORREF fill);
    void DrawTargets(QPainter* dc, int slot);
    void DrawArrow(QPainter* dc, QPoint tail, bool down, int fill, COLORREF color);
    void DrawSelectionHandles(QPainter* dc, const QPoint* points, int count);
    void DrawValueLabel(QPainter* dc, int slot, int32_t time, float value, int barWidth, int y, bool leftSide);
    void DrawLastValueTags(QPainter* dc, int pane);
    void DrawLastValueTag(QPainter* dc, int slot);
    // Where a series' last-value tag stands beside the right axis (when
    // that axis is shown), its value and its text; false when it has none.
    bool LastValueTag(QPainter* dc, int slot, Edges& box, float& value, QString& text) const;
    void DrawMarkers(QPainter* dc, int pane);
    void DrawTimeMarkers(QPainter* dc, int pane);
    void DrawTrendlines(QPainter* dc, int pane);
    void DrawCrossValues(QPainter* dc, int pane, const CPlotTrendline& line);
    void DrawAnchorBox(QPainter* dc, QPoint point, int half);
    void DrawLastTimeLine(QPainter* dc, int pane);
    void DrawLegend(QPainter* dc, int pane);
    void DrawLegendSample(QPainter* dc, const CPlotSeries& series, QPoint start, int length);
    void DrawSidePanel(QPainter* dc);

    // The font of the window's own paints.
    static QFont PaintFont();

    // Fields read and written by the owner.
    Edges m_rcDraw;
    Edges m_rcInner;
    Edges m_rcPlot;
    Edges m_rcSide;
    Edges m_rcLeftAxis, m_rcRightAxis, m_rcTimeAxis;
    COLORREF m_crBackground;
    int32_t m_nLeftAxisWidth = 0, m_nRightAxisWidth = 0, m_nTimeAxisHeight = 0;
    bool m_bEdge = false;
    bool m_bAutoScaleX = false;
    bool m_bAutoScrollX = false;
    bool m_bLeftAxis = false;
    bool m_bRightAxis = true;
    bool m_bTimeAxis = true;
    float m_fMin = 0, m_fMax = 0;
    int32_t m_nCloseLastY = 0, m_nCloseRightX = 0;
    int32_t m_nTotalWeight = 0;
    CPlotSeries m_series[32];
    CPlotPane m_panes[16];
    CPlotTimeMarker m_timeMarkers[16];
    int32_t m_nStart = 0, m_nEnd = 600;
    QString m_strTimeName = QStringLiteral("Time");
    int32_t m_nRightBarrier = 0;
    double m_dSecPerPixel = 1.0;
    CPlotSidePanel m_sidePanel;
    int32_t m_nTimeStep = 1;
    int32_t m_nLabelSteps = 6;
    int32_t m_nBarSpacing = 1;
    char m_cCompression = 'X';
    int32_t m_nCompressionParam = 0;
    QFont m_font;
    int32_t m_nFontHeight = 13;
    bool m_bTooltipReady = false;
    int32_t m_nSlot = -1;
    const CRequestSocket* m_pSlot = nullptr;

    static constexpr int kPanes = 16;
    static constexpr int kSlots = 32;
    static constexpr int kPointBufferStep = 16384;

    // Whether a pane shows anything a value scale would measure: a series,
    // a marker or a trend line. The price pane has its scale while its
    // range is the trader's own (not automatic) or its main series has
    // values; an empty one that scales itself has nothing to measure.
    bool PaneShowsValues(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The point buffer with room for n points.
    QPoint* PointBuffer(size_t n);
    bool MainSeriesEmpty() const { return !m_series[0].HasPoints(); }
    // The text colour and background of the painter, as the drawing
    // routines set and restore them.
    void SetTextColor(COLORREF color) { m_crTextNow = color; }
    void SetBkColor(QPainter* dc, COLORREF color);
    void SetBkMode(QPainter* dc, bool opaque);
    void Text(QPainter* dc, const Edges& e, const QString& text, unsigned flags);
    QSize Extent(QPainter* dc, const QString& text) const;
    void RestoreTextState(QPainter* dc);
    void LayoutSidePanel(QPainter* dc);
    // Columns and rows of the pane being drawn (after its layout).
    int PixelX(double time) const { return ClampedPixel((time - m_nEnd) / m_dSecPerPixel + m_rcPlot.right); }
    int PixelY(double value) const { return ClampedPixel(m_rcPlot.bottom - (value - m_fMin) / m_dValuePerPixel); }
    double ValuePerPixel() const { return m_dValuePerPixel; }
    static int ClampedPixel(double v)
    {
        // Pixels far outside any device are kept within what integers hold.
        constexpr double kLimit = double(1 << 30);
        return v == v ? int(v < -kLimit ? -kLimit : v > kLimit ? kLimit : v) : 0;
    }
    // The first and count of the points or bars drawing walks.
    void VisiblePoints(const CPlotSeries& s, int32_t& first, int32_t& count) const;
    void VisibleBars(const CPlotSeries& s, int32_t& first, int32_t& count) const;
    // The lowest low and highest high of the bars the series draws as bars
    // or candles: all of them, or those in the visible range. False when it
    // draws none there.
    bool DrawnBarRange(const CPlotSeries& s, bool visibleOnly, float& low, float& high) const;
    // A box measured from the right edge of an area of width w, as edges
    // from its left (mirroring back is the same); the legend's mirror is one
    // pixel further right.
    static Edges Mirrored(const Edges& r, int w, int shift);
    // Moves a box back inside 0..w, 0..h.
    static void PushInside(Edges& r, int w, int h);
    // The pane's legend writes an entry of that name (as the drawing being
    // made shows it: hidden indicators are listed on screen only).
    bool LegendWrites(const CPlotPane& pane, const QString& name) const;
    // What the first and last value labels of a bar series need: bar 0's
    // open with its row and start, and the last bar's.
    struct EndValues {
        bool haveFirst = false, haveLast = false;
        float firstOpen = 0, lastClose = 0;
        int firstY = 0, lastY = 0;
        int32_t firstStart = 0, lastStart = 0;   // lastStart: of the last bar walked
        void First(const BAR& b, int y)
        {
            haveFirst = true;
            firstOpen = b.open;
            firstY = y;
            firstStart = b.start;
        }
        void Last(const BAR& b, int y)
        {
            haveLast = true;
            lastClose = b.close;
            lastY = y;
        }
    };
    void DrawEndLabels(QPainter* dc, int slot, const EndValues& ends, int barWidth);
    void DrawNodesAndHandles(QPainter* dc, const CPlotSeries& s, const QPoint* points, int n, bool nodes);
    void DrawLabelBeside(QPainter* dc, int x, const Edges& rows, const QString& text, int left, int right);
    // A trade's time on the clock the slot's tables show it on.
    QString TimeAxisText(int64_t time, bool seconds) const;

    std::vector<QPoint> m_pointBuffer;
    std::vector<int> m_drawPanes;   // the panes of the current Draw
    bool m_bPrinting = false;
    double m_dValuePerPixel = 0;   // of the pane being drawn
    COLORREF m_crTextNow = 0;
    QString m_strTooltip;
    bool m_bTooltipActive = false;
    QWidget* m_pOwner;
};

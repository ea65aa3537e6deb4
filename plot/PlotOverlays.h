#pragma once
// What a plot draws over its series: per pane 16 horizontal value lines and
// 16 trend lines (straight or a fitted polynomial, with an optional
// channel), per plot 16 vertical time lines, per pane the indicator legend
// and the minimise/maximise/close box, and the indicators of the history
// chart, which take series slots for their lines and marker slots for their
// levels.
#include "platform/Edges.h"
#include "plot/PlotSeries.h"

#include <QList>
#include <QString>

#include <cstdint>

class CPlot;

// A horizontal line at a value.
struct CPlotMarker {
    CPlotMarker();

    int32_t m_nIndex = -1;
    bool m_bInUse = false;
    bool m_bVisible = true;
    bool m_bUserMarker = false;   // the owner's; 0 while the slot is an indicator level
    COLORREF m_crColor;
    int32_t m_nPenStyle = 0;
    int32_t m_nPenWidth = 1;
    float m_fValue = 0;
    bool m_bSelected = false;
    bool m_bShowValue = false;
    bool m_bShowValueRight = false;
    bool m_bShowCaption = false;
    QString m_strCaption;
};

// A vertical line at a time.
struct CPlotTimeMarker {
    CPlotTimeMarker();

    int32_t m_nIndex = -1;
    bool m_bInUse = false;
    bool m_bVisible = false;   // the owner's; drawing does not test it
    bool m_bSelected = false;
    COLORREF m_crColor;
    int32_t m_nPenStyle = 0;
    int32_t m_nPenWidth = 1;
    int32_t m_nTime = 0;
    double m_dDate = 0;         // the owner's copy of the time
    int32_t m_nDateStatus = 0;
    bool m_bCrossInfo = false;
    bool m_bShowTime = false;
    bool m_bShowCaption = false;
    QString m_strCaption;
};

// A trend line between two anchors, or the polynomial the owner fitted.
struct CPlotTrendline {
    CPlotTrendline();

    // c0 + c1 x + ... up to the order (7 at most) at x from the first anchor.
    double Evaluate(double x) const;
    // The derivative of the polynomial at x.
    double Slope(double x) const;

    int32_t m_nIndex = -1;
    bool m_bInUse = false;
    uint8_t m_nSelection = 0;   // bit 0: first anchor, bit 1: second anchor
    COLORREF m_crColor;
    int32_t m_nPenStyle = 0;
    int32_t m_nPenWidth = 1;
    _VALUE m_v1;
    _VALUE m_v2;
    double m_dDate1 = 0, m_dDate2 = 0;   // the owner's copies of the anchor times
    int32_t m_nDateStatus1 = 0, m_nDateStatus2 = 0;
    bool m_bLeftExtension = false;
    bool m_bRightExtension = false;
    bool m_bCrossInfo = false;
    bool m_bFullRange = false;   // the owner's fitting option
    bool m_bAutoChannel = false;
    bool m_bSymmChannel = false;
    bool m_bQuadrantLines = false;
    bool m_bAutoTrend = false;
    int32_t m_nTrendField = -1;  // the owner's fitted price
    int32_t m_nOrder = 1;
    double m_coef[8] = {};
    bool m_bShowInfo = false;
    bool m_bShowMargins = false;
    bool m_bShowCaption = false;
    QString m_strCaption;
    double m_dChannelUp = 0;
    double m_dChannelDown = 0;

    static constexpr int kMaxOrder = 7;
};

// A box of a pane: the indicator legend or the pane's button box.
struct CPlotLegendItem {
    enum Kind { Legend, ButtonBox };
    explicit CPlotLegendItem(Kind kind = Legend);

    bool m_bVisible = true;
    COLORREF m_crText;
    COLORREF m_crBackground;
    COLORREF m_crBorder;
    QString m_strText;
    Edges m_rect;               // in the plot area, from its top-left (or mirrored)
    bool m_bTransparent = true;
    bool m_bBorder = false;
    bool m_bRight = false;      // left and right measured from the plot area's right edge
    bool m_bMovable = true;     // pushed back inside when drawn
    bool m_bLinePattern = false;
    bool m_bVisibility = false;
};

// One indicator of the history chart in a plot.
class CPlotIndicator {
public:
    explicit CPlotIndicator(CPlot* plot);
    ~CPlotIndicator();
    CPlotIndicator(const CPlotIndicator&) = delete;
    CPlotIndicator& operator=(const CPlotIndicator&) = delete;

    // Takes the first free series slot of 1..31 for a line.
    CPlotSeries* AddLine(COLORREF color, int penStyle, int penWidth);
    // Takes the first free marker of 1..15 of the indicator's pane for a level.
    CPlotMarker* AddLevel(float value, COLORREF color, int penStyle, int penWidth);
    CPlotSeries* GetLine(int k) const;
    CPlotSeries* FindLine(int slotIndex) const;
    int IndexOfLine(int slotIndex) const;
    // Empties the points and bars of every line.
    void ResetLines();
    // Copies colour, style and width of lines 0..2 into the three fields.
    void TakeLineColors();
    void SetVisible(bool visible);
    void ReleaseLines();
    void ReleaseLevels();

    CPlot* m_pPlot;
    int32_t m_nIndicatorId = -1;
    int32_t m_nPane = -1;
    uint32_t m_nFlags = 0;   // bit 2 (4): has the focus
    bool m_bVisible = true;
    QList<CPlotSeries*> m_lines;
    QList<CPlotMarker*> m_levels;
    QString m_strText;        // the owner's
    QString m_strFullName;
    QString m_strShortName;   // shown in the legend, before the line names
    CPlotSeries* m_pSource = nullptr;
    COLORREF m_crLines[3] = {RGB(255, 0, 0), RGB(255, 0, 0), RGB(0, 0, 255)};
    int32_t m_nLineStyles[3] = {0, 2, 0};
    int32_t m_nLineWidths[3] = {1, 1, 1};
    Edges m_rcLegend;         // its entry in the legend, relative to the legend box
    int32_t m_nOwnerData1 = 0;
    int32_t m_nOwnerData2 = 0;

    static constexpr uint32_t kFocusFlag = 4;
};

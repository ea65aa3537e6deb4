#pragma once
// The plain records of the real-time charts: bars of pages and graphs, the
// marks of the user's own orders and trades, a page's row cursors into one
// slot's tables, history candles and the default styles of new graphs.
#include "platform/Edges.h"
#include "tables/Item.h"
#include "tablemodel/CellColors.h"

#include <QPoint>
#include <QString>

#include <cstdint>

// One bar. Page bars carry only the time frame (their values stay 0); graph
// bars carry the prices and refer to the page bar of the same period.
struct CBar {
    int64_t m_nStart = 0;       // start of the bar period, seconds since 1970
    int64_t m_nFirstTime = 0;   // time of the earliest data put into the period
    int64_t m_nLastTime = 0;    // time of the latest data
    double m_dOpen = 0;
    double m_dClose = 0;
    double m_dHigh = 0;
    double m_dLow = 0;
    double m_dVolume = 0;
    int32_t m_nCount = 0;       // ticks; a bar made from a row has 0
    uint8_t m_bFlag = 0;
    int64_t m_nPageBar = -1;    // index of the page bar of the same period
};

// Where a mark of an own order or trade and its label stand, and how the
// label shows; the chart pane's layout fills the rectangles.
struct CMarkDisplay {
    uint8_t m_bOpen = 0;        // the label is opened
    uint8_t m_bDefaultLabel = 1;
    QPoint m_ptMark;
    Edges m_rcMark;             // the mark's rectangle
    Edges m_rcLabel;            // its label's rectangle
    QPoint m_ptLabelOffset;
};

// A mark of one of the user's own orders in a graph.
struct COrder : CMarkDisplay {
    QString m_strKey;           // the order's security key
    int64_t m_nTime = 0;        // order time in seconds
    int64_t m_nOrderNo = 0;     // marks are matched on it
    uint8_t m_bSell = 0;
    double m_dPrice = 0;
    int64_t m_nQuantity = 0;
    int64_t m_nBalance = 0;     // unfilled quantity
    int32_t m_nDecimals = 0;
    QString m_strText;          // a text of the order row, for labels
    QString m_strStatus = QStringLiteral("O");
    uint8_t m_bStale = 0;       // waits to be confirmed by the ORDERS replica
};

// A mark of one of the user's own trades in a graph.
struct CTrade : CMarkDisplay {
    QString m_strKey;
    int64_t m_nTime = 0;
    int64_t m_nRef1 = 0;        // two references copied from the TRADES row
    int64_t m_nRef2 = 0;
    uint8_t m_bSell = 0;
    double m_dPrice = 0;
    int64_t m_nQuantity = 0;
    int32_t m_nDecimals = 0;
    QString m_strText;
};

// A page's reading positions in one slot's ALL_TRADES, TRADES and HISTORY
// rows: the stamp of the last row read (0: nothing read yet), and the slot's
// session-open count when they were last valid. Each position goes with the
// clear count its replica had when the row was read: a replica emptied since
// holds none of the rows the page took.
struct CChartSlot {
    ListPosition m_posTrades = 0;
    ListPosition m_posOwnTrades = 0;
    ListPosition m_posBars = 0;
    int32_t m_nSession = 0;
    int64_t m_nTradesClear = 0;
    int64_t m_nOwnTradesClear = 0;
    int64_t m_nBarsClear = 0;
};

// One history candle as the history-data server sends it.
struct CANDLE {
    int32_t m_nObjectId = 0;
    int32_t m_nMetadataId = 0;
    int64_t m_nTicks = 0;       // the DateTime value as received, kind bits included
    int64_t m_nTime = 0;        // start in seconds since 1970 UTC
    double m_dOpen = 0;
    double m_dHigh = 0;
    double m_dLow = 0;
    double m_dClose = 0;
    double m_dVolume = 0;
};

// A default look of new graphs.
struct CGraphStyle {
    int32_t m_nGraphType = 0;
    COLORREF m_crUp = kAutomaticColour;
    COLORREF m_crDown = kAutomaticColour;
    COLORREF m_crFlat = kAutomaticColour;
    COLORREF m_crEmpty = kAutomaticColour;
    int32_t m_nPenWidth = 1;
};

#pragma once
// A horizontal scroll bar as the history chart drives it: a range nMin..nMax,
// a page of nPage units and a position that can go no further than
// nMax - nPage + 1 (a bar whose page covers the whole range stays at nMin).
// The widget underneath is a QScrollBar whose maximum is that largest
// position and whose page step is the page, so its thumb has the proportions
// of the page to the range.
#include <QObject>

#include <cstdint>

class QScrollBar;

struct SCROLLINFO {
    int nMin = 0;
    int nMax = 0;
    unsigned nPage = 0;
    int nPos = 0;
};

// The scroll codes of the bar's actions.
enum ScrollCode : int {
    SB_LINELEFT = 0,
    SB_LINERIGHT = 1,
    SB_PAGELEFT = 2,
    SB_PAGERIGHT = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_LEFT = 6,
    SB_RIGHT = 7,
    SB_ENDSCROLL = 8,
};

class CScrollBarMapping : public QObject {
    Q_OBJECT
public:
    explicit CScrollBarMapping(QScrollBar* bar);

    // The furthest position of the information's range and page.
    static int MaxPosition(const SCROLLINFO& info);

    // Range, page and position (clamped); a bar that cannot scroll is
    // disabled rather than hidden. Without `redraw` the bar repaints later.
    void SetScrollInfo(const SCROLLINFO& info, bool redraw);
    SCROLLINFO GetScrollInfo() const;
    // The position clamped to the range; the previous position.
    int SetScrollPos(int pos, bool redraw);
    // Both arrows (the whole bar) on or off.
    void EnableArrows(bool enable);
    QScrollBar* Bar() const { return m_pBar; }

signals:
    // The user scrolled: the code and, for SB_THUMBTRACK, the dragged position.
    void Scrolled(int code, int pos);

private:
    void OnAction(int action);

    QScrollBar* m_pBar;
    SCROLLINFO m_info;
    bool m_bApplying = false;
};

#pragma once
// Anchoring of a window's child controls: each control names two anchor
// points in percent of the host's client area (0, 50 or 100 per axis), and
// keeps its distances to them whenever the host changes size.
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <cstdint>
#include <vector>

constexpr QSize AnchorTopLeft(0, 0);
constexpr QSize AnchorTopCenter(50, 0);
constexpr QSize AnchorTopRight(100, 0);
constexpr QSize AnchorMiddleLeft(0, 50);
constexpr QSize AnchorMiddleRight(100, 50);
constexpr QSize AnchorBottomLeft(0, 100);
constexpr QSize AnchorBottomCenter(50, 100);
constexpr QSize AnchorBottomRight(100, 100);
// As the bottom-right anchor: the same point as the top-left one, so the
// control moves but keeps its size.
constexpr QSize AnchorSame(-1, -1);

class CResizableLayout {
public:
    struct LayoutInfo {
        QPointer<QWidget> hWnd;   // null when the control did not exist
        uint32_t nCallbackID = 0; // 0 for every control anchored by window
        bool bListBox = false;    // a list whose scrolled picture may go stale
        bool bRepaint = false;    // RepaintsAfterMove when anchored
        QSize sizeTypeTL, sizeMarginTL;
        QSize sizeTypeBR, sizeMarginBR;
    };

    virtual ~CResizableLayout() = default;

    // Anchors a control; call it while the host still has its designed size,
    // since the margins are taken from where the control is now.
    void AddAnchor(QWidget* control, QSize topLeft, QSize bottomRight = AnchorSame);
    // The host's child named "ctl<id>" (stored without a window when there is none).
    void AddAnchor(int controlId, QSize topLeft, QSize bottomRight = AnchorSame);
    void RemoveAllAnchors();
    // Moves every anchored control to its place for the host's current size.
    void MoveAnchoredControls();

    const std::vector<LayoutInfo>& Anchors() const { return m_arrLayout; }

    // Whether a control must be redrawn in full after it moved or changed
    // size: text and pictures laid out against their edges must.
    virtual bool RepaintsAfterMove(const QWidget* control) const;
    // The rectangle the percentages refer to: the host's client area.
    virtual QRect GetLayoutRect() const;
    // Asked for an entry without a window; may fill one in and return true to
    // have it placed. Nothing adds such entries, so the base declines.
    virtual bool PlaceCallbackEntry(LayoutInfo& entry) const;
    virtual QWidget* GetHostWindow() const = 0;

private:
    // The control's rectangle in the host's client coordinates.
    QRect ControlRect(const QWidget* control) const;

    std::vector<LayoutInfo> m_arrLayout;
    int m_iFirstCallback = 0;  // entries from here on would be callback entries
};

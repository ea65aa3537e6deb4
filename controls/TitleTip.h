#pragma once
// The pop-up that shows the whole text of a cell that does not fit, laid
// exactly over the cell. It hides when the mouse leaves the cell, and passes
// mouse moves and presses on to the window beneath, so a click on the tip
// lands on the cell (a quick second click as a double click).
#include "controls/ColorRef.h"
#include "controls/GridTypes.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFont>
#include <QPointer>
#include <QWidget>

class CTitleTip : public QWidget {
    Q_OBJECT
public:
    // `owner` only keeps the window's life bound to it; Create names the
    // window the tip belongs to.
    explicit CTitleTip(QWidget* owner = nullptr);
    ~CTitleTip() override;

    // Remembers the window the tip belongs to (its rectangles are in that
    // window's coordinates, and presses go to it when nothing else is beneath).
    bool Create(QWidget* parentWnd);
    bool IsCreated() const { return m_bCreated; }
    // Shows `title` over `rectTitle` (right and bottom its last pixel) when it
    // does not fit there; the tip stays while the mouse is in `hoverRect`.
    void Show(QRect rectTitle, const QString& title, int xoffset = 0, const QRect* hoverRect = nullptr,
              const GridCellFont* font = nullptr, ColorRef crTextClr = ColorAutomatic,
              ColorRef crBackClr = ColorAutomatic);
    void Hide();

    QString Text() const { return m_strTitle; }
    QFont TipFont() const { return m_font; }
    QWidget* ParentWnd() const { return m_pParentWnd; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The widget beneath a screen point, the parent when there is none.
    QWidget* TargetAt(const QPoint& global) const;
    void Relay(QEvent::Type type, QMouseEvent* event, QWidget* target);

    QPointer<QWidget> m_pParentWnd;
    QRect m_rectTitle;   // the text rectangle, in the tip's coordinates
    QRect m_rectHover;   // in the tip's coordinates
    QElapsedTimer m_clock;
    qint64 m_dwLastLButtonDown = -1;
    int m_dwDblClickMsecs = 400;
    bool m_bCreated = false;
    QString m_strTitle;
    QFont m_font;
    QColor m_textColor;
    QColor m_backColor;
    QPointer<QWidget> m_pressTarget;   // receives the release of a relayed press
};

#pragma once
// Flicker-free painting: a paint handler wraps its painter in a CMemDC2 on the
// stack, draws through it with the target's own coordinates, and the picture
// reaches the target in one copy when the object goes out of scope. Over a
// device that does not paint pixels (a printer, a PDF, a picture or any other
// recorder of drawing commands) it draws straight to the target, as a buffer
// would turn text and lines into a bitmap there.
#include <QPainter>
#include <QPixmap>
#include <QRect>

#include <optional>

class CMemDC2 {
public:
    // `target` is the handler's painter, already begun; `clip` is the area to
    // repaint in the target's logical coordinates (the event's rectangle).
    CMemDC2(QPainter* target, const QRect& clip);
    ~CMemDC2();
    CMemDC2(const CMemDC2&) = delete;
    CMemDC2& operator=(const CMemDC2&) = delete;

    QPainter* operator->() { return Painter(); }
    QPainter& operator*() { return *Painter(); }
    QPainter* Painter() { return m_offScreen ? &*m_memory : m_target; }

    // True while drawing goes to the back buffer.
    bool IsOffScreen() const { return m_offScreen; }
    // The area copied at the end.
    const QRect& Rect() const { return m_rect; }
    // The back buffer (null over a direct device); an empty area gets a
    // scratch pixel that is clipped away and never copied.
    const QPixmap& Bitmap() const { return m_bitmap; }

    // True for devices whose painting ends as pixels, where buffering pays.
    static bool PaintsPixels(const QPainter* painter);

private:
    QPainter* m_target;
    QRect m_rect;
    bool m_offScreen = false;
    QPixmap m_bitmap;
    std::optional<QPainter> m_memory;
};

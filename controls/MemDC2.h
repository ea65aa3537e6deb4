#pragma once
// Flicker-free painting: a paint handler wraps its painter in a CMemDC2 on the
// stack, draws through it with the target's own coordinates, and the picture
// reaches the target in one copy when the object goes out of scope. Over a
// device that does not paint pixels (a printer, a PDF, a picture or any other
// recorder of drawing commands) it draws straight to the target, as a buffer
// would turn text and lines into a bitmap there. The window thread's buffers
// are kept between paints, and a paint takes the smallest that fits: a
// window-sized buffer is megabytes of memory that would otherwise be new to
// the process at every paint.
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QSize>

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
    // scratch pixel that is clipped away and never copied. The buffer is
    // kept for later paints and may be larger than the area: the picture
    // is its top-left BitmapPixels().
    const QPixmap& Bitmap() const { return m_bitmap; }
    QSize BitmapPixels() const { return m_pixels; }

    // True for devices whose painting ends as pixels, where buffering pays.
    static bool PaintsPixels(const QPainter* painter);

    // Lets the kept buffers go (the next paint makes its own again); the
    // application's end does this too.
    static void ReleaseKeptBuffers();

private:
    QPainter* m_target;
    QRect m_rect;
    bool m_offScreen = false;
    QPixmap m_bitmap;
    QSize m_pixels;
    bool m_kept = false;     // the buffer goes back to the kept ones at the end
    bool m_reused = false;   // and came from them
    std::optional<QPainter> m_memory;
};

#include "controls/MemDC2.h"

#include <QCoreApplication>
#include <QPaintEngine>
#include <QThread>

#include <algorithm>
#include <vector>

namespace {

// Back buffers kept between paints. A window-sized buffer is megabytes, and
// the C library hands a block that big out as fresh pages (see
// platform/HeapSettings.h): made anew for every paint, its first writes
// would cost more than the drawing. The buffers go back here when a paint
// ends and the next paint that fits takes one; the window thread's only, as
// pixmaps are.
class BackBuffers {
public:
    // The smallest kept buffer at least `size` large (`reused` set), or a
    // new clear one that size.
    QPixmap Take(const QSize& size, bool& reused)
    {
        reused = false;
        auto best = m_kept.end();
        for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
            if (it->width() >= size.width() && it->height() >= size.height() &&
                (best == m_kept.end() || Area(*it) < Area(*best)))
                best = it;
        if (best == m_kept.end()) {
            QPixmap fresh(size);
            fresh.fill(Qt::transparent);
            return fresh;
        }
        QPixmap taken = std::move(*best);
        m_kept.erase(best);
        reused = true;
        return taken;
    }

    // Keeps `buffer` for later paints; the ones left longest go first when
    // there are too many or they take too much memory.
    void Give(QPixmap buffer)
    {
        m_kept.push_back(std::move(buffer));
        qint64 bytes = 0;
        for (const QPixmap& kept : m_kept)
            bytes += Area(kept) * 4;
        while (!m_kept.empty() && (m_kept.size() > kMaxKept || bytes > kMaxBytes)) {
            bytes -= Area(m_kept.front()) * 4;
            m_kept.erase(m_kept.begin());
        }
    }

    void Clear() { m_kept.clear(); }

private:
    static qint64 Area(const QPixmap& p) { return qint64(p.width()) * p.height(); }

    // Enough for a few windows' paints in one pass of the event loop (a
    // chart, its panes, a list); the buffers of a 4K screen fit twice.
    static constexpr size_t kMaxKept = 4;
    static constexpr qint64 kMaxBytes = qint64(64) << 20;
    std::vector<QPixmap> m_kept;
};

BackBuffers g_buffers;
bool g_clearedAtExit = false;

// The window thread's buffers (null on any other thread: no pixmap is to
// be made there, and such a paint gets a buffer of its own).
BackBuffers* ThreadBuffers()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return nullptr;
    if (!g_clearedAtExit) {
        // The pixmaps go with the application that made them.
        g_clearedAtExit = true;
        qAddPostRoutine([] {
            g_buffers.Clear();
            g_clearedAtExit = false;
        });
    }
    return &g_buffers;
}

} // namespace

bool CMemDC2::PaintsPixels(const QPainter* painter)
{
    const QPaintEngine* engine = painter ? painter->paintEngine() : nullptr;
    if (!engine)
        return false;
    switch (engine->type()) {
    case QPaintEngine::Raster:
    case QPaintEngine::OpenGL:
    case QPaintEngine::OpenGL2:
    case QPaintEngine::X11:
    case QPaintEngine::Windows:
    case QPaintEngine::CoreGraphics:
    case QPaintEngine::QWindowSystem:
    case QPaintEngine::Direct3D:
    case QPaintEngine::Direct2D:
    case QPaintEngine::Blitter:
        return true;
    default:
        return false;
    }
}

void CMemDC2::ReleaseKeptBuffers()
{
    g_buffers.Clear();
}

CMemDC2::CMemDC2(QPainter* target, const QRect& clip) : m_target(target), m_rect(clip)
{
    m_offScreen = PaintsPixels(target);
    if (!m_offScreen)
        return;

    const qreal ratio = target->device() ? target->device()->devicePixelRatioF() : 1.0;
    if (m_rect.isEmpty()) {
        // An empty area still gets a painter, clipped to nothing, so the
        // handler draws without special cases and nothing is copied at the end.
        m_bitmap = QPixmap(1, 1);
        m_bitmap.fill(Qt::transparent);
    } else {
        m_pixels = m_rect.size() * ratio;
        BackBuffers* buffers = ThreadBuffers();
        if (buffers) {
            m_bitmap = buffers->Take(m_pixels, m_reused);
            m_kept = true;
        } else {
            m_bitmap = QPixmap(m_pixels);
            m_bitmap.fill(Qt::transparent);
        }
    }
    m_bitmap.setDevicePixelRatio(ratio);
    m_memory.emplace(&m_bitmap);
    if (m_reused) {
        // A kept buffer holds the last paint's picture: the area starts
        // clear, as a new one does.
        m_memory->setCompositionMode(QPainter::CompositionMode_Source);
        m_memory->fillRect(QRectF(QPointF(0, 0), QSizeF(m_pixels) / ratio), Qt::transparent);
        m_memory->setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    m_memory->setFont(target->font());
    m_memory->setPen(target->pen());
    m_memory->setBrush(target->brush());
    m_memory->setLayoutDirection(target->layoutDirection());
    m_memory->translate(-m_rect.topLeft());
    // The buffer may be larger than the area: drawing stops at the area's
    // edge, as it would at a buffer of its size.
    m_memory->setClipRect(m_rect.isEmpty() ? QRect(0, 0, 0, 0) : m_rect);
}

CMemDC2::~CMemDC2()
{
    if (!m_offScreen)
        return;
    m_memory->end();
    m_memory.reset();
    if (!m_rect.isEmpty())
        m_target->drawPixmap(QPointF(m_rect.topLeft()), m_bitmap,
                             QRectF(0, 0, m_pixels.width(), m_pixels.height()));
    if (m_kept)
        if (BackBuffers* buffers = ThreadBuffers())
            buffers->Give(std::move(m_bitmap));
}

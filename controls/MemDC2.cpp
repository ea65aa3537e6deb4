#include "controls/MemDC2.h"

#include <QPaintEngine>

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

CMemDC2::CMemDC2(QPainter* target, const QRect& clip) : m_target(target), m_rect(clip)
{
    m_offScreen = PaintsPixels(target);
    if (!m_offScreen)
        return;

    const qreal ratio = target->device() ? target->device()->devicePixelRatioF() : 1.0;
    // An empty area still gets a painter, clipped to nothing, so the handler
    // draws without special cases and nothing is copied at the end.
    const QSize size = m_rect.isEmpty() ? QSize(1, 1) : m_rect.size() * ratio;
    m_bitmap = QPixmap(size);
    m_bitmap.setDevicePixelRatio(ratio);
    m_bitmap.fill(Qt::transparent);
    m_memory.emplace(&m_bitmap);
    m_memory->setFont(target->font());
    m_memory->setPen(target->pen());
    m_memory->setBrush(target->brush());
    m_memory->setLayoutDirection(target->layoutDirection());
    m_memory->translate(-m_rect.topLeft());
    if (m_rect.isEmpty())
        m_memory->setClipRect(QRect(0, 0, 0, 0));
}

CMemDC2::~CMemDC2()
{
    if (!m_offScreen)
        return;
    m_memory->end();
    m_memory.reset();
    if (!m_rect.isEmpty())
        m_target->drawPixmap(m_rect.topLeft(), m_bitmap);
}

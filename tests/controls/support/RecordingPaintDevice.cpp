/*
 * Records what a widget paints as lists of texts, rectangles and lines, so that tests can compare
 * values instead of pixels. Render makes a device of the widget's size and has the widget paint on
 * it; QPainter then drives the engine the device owns. The engine remembers the current pen, brush
 * and transform and adds each text, rectangle or line to the device's lists in device coordinates.
 * The lists grow until Clear is called.
 */
#include "support/RecordingPaintDevice.h"

#include <QPaintEngine>
#include <QPainter>
#include <QWidget>

class RecordingPaintEngine : public QPaintEngine {
public:
    // AllFeatures makes QPainter pass primitives and transforms on as they are instead of
    // emulating them, so the engine applies the transform itself.
    explicit RecordingPaintEngine(RecordingPaintDevice* device) : QPaintEngine(AllFeatures), m_device(device) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState& state) override
    {
        // QPainter flags only what changed since the last update, so the other values must be kept
        // from earlier calls.
        if (state.state() & DirtyPen)
            m_pen = state.pen();
        if (state.state() & DirtyBrush)
            m_brush = state.brush();
        if (state.state() & DirtyTransform)
            m_transform = state.transform();
        if (state.state() & DirtyFont)
            m_font = state.font();
    }

    void drawTextItem(const QPointF& p, const QTextItem& textItem) override
    {
        if (textItem.text().isEmpty())
            return;
        // Text is drawn in the pen's colour, and the recorded point is the start of the baseline,
        // not the top-left corner.
        m_device->m_texts.push_back({textItem.text(), textItem.font(), m_pen.color(), m_transform.map(p)});
    }

    void drawRects(const QRectF* rects, int rectCount) override
    {
        // An invalid QColor stands for no fill or no outline, which keeps it distinct from a black
        // one.
        for (int i = 0; i < rectCount; ++i)
            m_device->m_rects.push_back({m_transform.mapRect(rects[i]),
                                         m_brush.style() == Qt::NoBrush ? QColor() : m_brush.color(),
                                         m_pen.style() == Qt::NoPen ? QColor() : m_pen.color()});
    }
    void drawRects(const QRect* rects, int rectCount) override
    {
        for (int i = 0; i < rectCount; ++i) {
            const QRectF r(rects[i]);
            // The QRectF pointer selects the overload above, so both kinds of rectangle are
            // recorded in one place and this does not call itself.
            drawRects(&r, 1);
        }
    }

    void drawLines(const QLineF* lines, int lineCount) override
    {
        for (int i = 0; i < lineCount; ++i)
            m_device->m_lines.push_back({m_transform.map(lines[i]), m_pen.color()});
    }
    void drawLines(const QLine* lines, int lineCount) override
    {
        for (int i = 0; i < lineCount; ++i) {
            const QLineF l(lines[i]);
            drawLines(&l, 1);
        }
    }

    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { ++m_device->m_pixmaps; }
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
    {
        ++m_device->m_pixmaps;
    }

private:
    RecordingPaintDevice* m_device;
    QPen m_pen;
    QBrush m_brush;
    QTransform m_transform;
    QFont m_font;
};

RecordingPaintDevice::RecordingPaintDevice(const QSize& size, int dpi)
    : m_size(size), m_dpi(dpi), m_engine(std::make_unique<RecordingPaintEngine>(this))
{
}

RecordingPaintDevice::~RecordingPaintDevice() = default;

QPaintEngine* RecordingPaintDevice::paintEngine() const
{
    return m_engine.get();
}

int RecordingPaintDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth: return m_size.width();
    case PdmHeight: return m_size.height();
    // Multiplying first keeps the integer arithmetic precise: 96 pixels at 96 dpi give 24384 /
    // 960, which is 25 mm. The dpi must not be zero.
    case PdmWidthMM: return m_size.width() * 254 / (10 * m_dpi);
    case PdmHeightMM: return m_size.height() * 254 / (10 * m_dpi);
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return m_dpi;
    case PdmDevicePixelRatio: return 1;
    // Qt expects this ratio as a scaled integer; the bare scale stands for 1, in agreement with
    // the case above.
    case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
    }
    return 0;
}

QStringList RecordingPaintDevice::TextList() const
{
    QStringList out;
    for (const DrawnText& t : m_texts)
        out.append(t.text);
    return out;
}

const DrawnText* RecordingPaintDevice::FindText(const QString& text) const
{
    // Returns the first exact match in painting order. The pointer refers into the list, so it is
    // valid only until Clear or further painting.
    for (const DrawnText& t : m_texts)
        if (t.text == text)
            return &t;
    return nullptr;
}

void RecordingPaintDevice::Clear()
{
    m_texts.clear();
    m_rects.clear();
    m_lines.clear();
    m_pixmaps = 0;
}

std::unique_ptr<RecordingPaintDevice> RecordingPaintDevice::Render(QWidget* widget)
{
    auto device = std::make_unique<RecordingPaintDevice>(widget->size(), widget->logicalDpiY());
    // Without DrawWindowBackground the widget's own background adds no rectangle, while child
    // widgets are still painted. The empty region means the whole widget.
    widget->render(device.get(), QPoint(), QRegion(), QWidget::DrawChildren);
    return device;
}

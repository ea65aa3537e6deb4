#pragma once
// A paint device that keeps what was drawn on it instead of pixels: texts
// with their fonts, colours and places, filled rectangles, lines and
// pictures. Widget suites render a control onto it to check what the control
// drew, independent of fonts' pixels.
#include <QColor>
#include <QFont>
#include <QLineF>
#include <QPaintDevice>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QWidget;

struct DrawnText {
    QString text;
    QFont font;
    QColor color;
    QPointF position;   // baseline start, in device coordinates
};

struct DrawnRect {
    QRectF rect;        // device coordinates
    QColor brush;       // invalid when not filled
    QColor pen;         // invalid without an outline
};

struct DrawnLine {
    QLineF line;        // device coordinates
    QColor pen;
};

class RecordingPaintEngine;

class RecordingPaintDevice : public QPaintDevice {
public:
    explicit RecordingPaintDevice(const QSize& size, int dpi = 96);
    ~RecordingPaintDevice() override;

    QPaintEngine* paintEngine() const override;

    const std::vector<DrawnText>& Texts() const { return m_texts; }
    const std::vector<DrawnRect>& Rects() const { return m_rects; }
    const std::vector<DrawnLine>& Lines() const { return m_lines; }
    int Pixmaps() const { return m_pixmaps; }
    // The texts in the order drawn.
    QStringList TextList() const;
    // The first text drawn that equals `text`, or null.
    const DrawnText* FindText(const QString& text) const;
    void Clear();

    // Renders the widget (its paint event) onto a fresh recording.
    static std::unique_ptr<RecordingPaintDevice> Render(QWidget* widget);

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    friend class RecordingPaintEngine;
    QSize m_size;
    int m_dpi;
    std::unique_ptr<RecordingPaintEngine> m_engine;
    std::vector<DrawnText> m_texts;
    std::vector<DrawnRect> m_rects;
    std::vector<DrawnLine> m_lines;
    int m_pixmaps = 0;
};

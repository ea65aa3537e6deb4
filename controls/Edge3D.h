#pragma once
// The bevelled edges and system greys the pickers, menus and bars draw with,
// taken from the widget's palette: highlight = Light, light = Midlight,
// shadow = Dark, dark shadow = Shadow, face = Button.
#include <QPainter>
#include <QPalette>
#include <QRect>

enum class Edge3D {
    RaisedInner,   // highlight top-left, shadow bottom-right
    SunkenOuter,   // shadow top-left, highlight bottom-right
    Raised,        // a raised outer ring around a raised inner one
    Etched,        // a sunken outer ring around a raised inner one
    Sunken,        // a sunken outer ring around a sunken inner one (a well)
};

// Draws the edge on the rectangle's border pixels (the rectangle includes
// its right and bottom pixels, as QRect does).
inline void DrawEdge3D(QPainter& p, const QRect& r, Edge3D kind, const QPalette& pal)
{
    auto ring = [&p](const QRect& rc, const QColor& topLeft, const QColor& bottomRight) {
        p.setPen(topLeft);
        p.drawLine(rc.topLeft(), rc.topRight());
        p.drawLine(rc.topLeft(), rc.bottomLeft());
        p.setPen(bottomRight);
        p.drawLine(rc.bottomLeft(), rc.bottomRight());
        p.drawLine(rc.topRight(), rc.bottomRight());
    };
    p.save();
    const QRect inner = r.adjusted(1, 1, -1, -1);
    switch (kind) {
    case Edge3D::RaisedInner: ring(r, pal.color(QPalette::Light), pal.color(QPalette::Dark)); break;
    case Edge3D::SunkenOuter: ring(r, pal.color(QPalette::Dark), pal.color(QPalette::Light)); break;
    case Edge3D::Raised:
        ring(r, pal.color(QPalette::Midlight), pal.color(QPalette::Shadow));
        ring(inner, pal.color(QPalette::Light), pal.color(QPalette::Dark));
        break;
    case Edge3D::Etched:
        ring(r, pal.color(QPalette::Dark), pal.color(QPalette::Light));
        ring(inner, pal.color(QPalette::Light), pal.color(QPalette::Dark));
        break;
    case Edge3D::Sunken:
        ring(r, pal.color(QPalette::Dark), pal.color(QPalette::Light));
        ring(inner, pal.color(QPalette::Shadow), pal.color(QPalette::Midlight));
        break;
    }
    p.restore();
}

// A vertical etched line (the separator left of a drop-down arrow) at x.
inline void DrawEtchedVLine(QPainter& p, int x, int top, int bottom, const QPalette& pal)
{
    p.save();
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(x - 1, top, x - 1, bottom);
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(x, top, x, bottom);
    p.restore();
}

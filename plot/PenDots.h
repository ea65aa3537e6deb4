#pragma once
// Dots of a series drawn as its pen draws a one-pixel line at each point.
#include <QPoint>

class QPainter;

// Each point as the line from (x, y) to (x + 1, y) in the painter's current
// pen, with the same pixels as drawing those lines one by one. A wide pen
// (a round dot) is stroked once into a small image that is then copied to
// every point, where the painter's pixels allow it: thousands of dots
// otherwise each go through the stroker and the path filler.
void DrawPenDots(QPainter* dc, const QPoint* points, int count);

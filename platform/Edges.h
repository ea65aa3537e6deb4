#pragma once
// A rectangle as four edges whose right and bottom are the first pixel
// outside, the way the drawing code of the grids, plots and charts measures
// and moves its boxes. Qt Core only, so the data of those windows (the boxes
// they store between paints) can carry it below the widget layer.
#include <QRect>

#include <utility>

struct Edges {
    int left = 0, top = 0, right = 0, bottom = 0;

    Edges() = default;
    Edges(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    // A grid rectangle (right and bottom its last pixel) taken by its numbers.
    static Edges Of(const QRect& r) { return {r.left(), r.top(), r.right(), r.bottom()}; }
    // The pixels Qt counts, as edges (the inverse of Pixels()).
    static Edges FromPixels(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const Edges&) const = default;
    // The pixels covered, as Qt counts them.
    QRect Pixels() const { return QRect(left, top, right - left, bottom - top); }
    void SetEmpty() { left = top = right = bottom = 0; }
    void Deflate(int dx, int dy)
    {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
    }
    void Inflate(int dx, int dy) { Deflate(-dx, -dy); }
    void Offset(int dx, int dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    // Left not right of right, top not below bottom.
    void Normalize()
    {
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
    }
};

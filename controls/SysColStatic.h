#pragma once
// A static picture drawn in the standard dialog greys, loaded with those
// greys mapped to the palette's shadow, face and light, and loaded again
// whenever the palette changes; and the embossed "disabled" look of an image.
#include <QLabel>
#include <QList>
#include <QPixmap>

class CSysColStatic : public QLabel {
    Q_OBJECT
public:
    explicit CSysColStatic(QWidget* parent = nullptr);
    ~CSysColStatic() override;

    // Stores the bitmap id unless it is -1, then (with an id stored) loads
    // the bitmap and shows it; a bitmap that cannot be loaded keeps the old one.
    void SetBitmap(int bitmapId = -1);
    int BitmapId() const { return m_nBitmapId; }

protected:
    void changeEvent(QEvent* event) override;

private:
    int m_nBitmapId = -1;
};

// The picture with the standard greys (128, 192 and 223 grey) in the
// palette's shadow, face and light colours.
QImage MapSystemGreys(const QImage& image, const QPalette& palette);

// Draws image `index` of the list at `position` embossed: every pixel of the
// image that is not pure white (transparent ones excepted) is drawn in the
// highlight colour one pixel down and right, then in the shadow colour in
// place; elsewhere the target stays as it was. With `colourWork` on a target
// that is an image, the image's colour bits decide bit by bit instead.
void DrawImageDisabled(QPainter& target, const QList<QPixmap>& images, int index, const QPoint& position,
                       bool colourWork, const QPalette& palette);
void DrawImageDisabled(QPainter& target, const QList<QPixmap>& images, int index, const QPoint& position,
                       bool colourWork);

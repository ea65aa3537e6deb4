/*
 * Recolours pictures to suit the palette. SetBitmap loads a bitmap, passes it through
 * MapSystemGreys and shows it, and changeEvent repeats that for the stored id when the palette
 * changes. Separately, DrawImageDisabled renders one image on white to get its shape, then stamps
 * that shape twice in palette colours for the embossed look.
 */
#include "controls/SysColStatic.h"

#include "resources/ResourceImages.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>

CSysColStatic::CSysColStatic(QWidget* parent) : QLabel(parent) {}

CSysColStatic::~CSysColStatic() = default;

QImage MapSystemGreys(const QImage& source, const QPalette& pal)
{
    // One 32-bit value per pixel is what the QRgb pointer below relies on.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const QRgb shadow = pal.color(QPalette::Dark).rgb();
    const QRgb face = pal.color(QPalette::Button).rgb();
    const QRgb light = pal.color(QPalette::Midlight).rgb();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            // Alpha is split off so that it neither affects the match nor gets lost: 0x80C0C0C0
            // with a face of F0F0F0 becomes 0x80F0F0F0. Only exact greys match; C1C1C1 stays.
            const QRgb rgb = c & 0x00FFFFFF;
            const QRgb alpha = c & 0xFF000000;
            if (rgb == 0x808080)
                line[x] = alpha | (shadow & 0x00FFFFFF);
            else if (rgb == 0xC0C0C0)
                line[x] = alpha | (face & 0x00FFFFFF);
            else if (rgb == 0xDFDFDF)
                line[x] = alpha | (light & 0x00FFFFFF);
        }
    }
    return image;
}

void CSysColStatic::SetBitmap(int bitmapId)
{
    if (bitmapId != -1)
        m_nBitmapId = bitmapId;
    if (m_nBitmapId == -1)
        return;
    // Loaded afresh each time, because the pixmap on show has already had its greys replaced and
    // could not be mapped to another palette.
    const QPixmap loaded = LoadResBitmap(m_nBitmapId);
    if (loaded.isNull())
        return;   // the picture shown stays
    setPixmap(QPixmap::fromImage(MapSystemGreys(loaded.toImage(), palette())));
}

void CSysColStatic::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        SetBitmap(-1);
}

void DrawImageDisabled(QPainter& target, const QList<QPixmap>& images, int index, const QPoint& position,
                       bool colourWork)
{
    DrawImageDisabled(target, images, index, position, colourWork, QApplication::palette());
}

void DrawImageDisabled(QPainter& target, const QList<QPixmap>& images, int index, const QPoint& position,
                       bool colourWork, const QPalette& pal)
{
    if (images.isEmpty() || index < 0 || index >= images.size())
        return;
    // The first image sets the size for the whole list: a larger image is clipped, and a smaller
    // one leaves white around it, which stamps nothing.
    const QSize size = images.constFirst().size();
    // The image drawn transparently on white: its shape is everything not white.
    QImage work(size, QImage::Format_RGB32);
    work.fill(Qt::white);
    {
        QPainter p(&work);
        p.drawPixmap(0, 0, images[index]);
    }
    const QColor highlight = pal.color(QPalette::Light);
    const QColor shadow = pal.color(QPalette::Dark);

    QImage* direct = nullptr;
    // Direct pixel access bypasses the painter and its transform, so it is taken only when painter
    // and image coordinates agree. Otherwise the stamp goes through drawImage.
    if (colourWork && target.device() && target.device()->devType() == QInternal::Image
        && target.transform().isIdentity())
        direct = static_cast<QImage*>(target.device());

    auto stamp = [&](const QPoint& at, const QColor& brush) {
        if (direct) {
            // Destination bits stay where the work bitmap's bits are set, the
            // brush's where they are clear.
            const QRgb p = brush.rgb() & 0x00FFFFFF;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) {
                    const QPoint t = at + QPoint(x, y);
                    if (!direct->rect().contains(t))
                        continue;
                    const QRgb s = work.pixel(x, y) & 0x00FFFFFF;
                    const QRgb d = direct->pixel(t);
                    // White source bits keep the target and black ones take the brush. A pure red
                    // source, FF0000, keeps the target's red and takes green and blue from the
                    // brush. The target's alpha is kept.
                    direct->setPixel(t, (d & 0xFF000000) | (s & d & 0x00FFFFFF) | (~s & p & 0x00FFFFFF));
                }
            return;
        }
        QImage shape(size, QImage::Format_ARGB32);
        shape.fill(Qt::transparent);
        const QRgb colour = brush.rgba();
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if ((work.pixel(x, y) & 0x00FFFFFF) != 0x00FFFFFF)
                    shape.setPixel(x, y, colour);
        target.drawImage(at, shape);
    };
    // The highlight goes first so that the shadow covers it where the two overlap, leaving only
    // the lower right edge light.
    stamp(position + QPoint(1, 1), highlight);
    stamp(position, shadow);
}

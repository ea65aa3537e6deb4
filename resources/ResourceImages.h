#pragma once
// The program's own pictures by resource id, drawn simply and built in:
// images/cursor<id>.png, images/bitmap<id>.png, images/icon<id>.png.
#include <QCursor>
#include <QList>
#include <QPixmap>

// The picture of a bitmap or icon resource; a null pixmap when the program
// has none under that id. A toolbar resource's bitmap is its strip of
// command pictures.
QPixmap LoadResBitmap(int id);
QPixmap LoadResIcon(int id);

// A bitmap resource cut into images `imageWidth` pixels wide, the colour
// `transparent` made see-through (as image lists of lists and headers take
// their strips); empty when the program has no such bitmap.
QList<QPixmap> LoadResImageStrip(int id, int imageWidth, QRgb transparent = 0xFFFFFF);

// The cursor of a cursor resource, with its hot spot; `fallback` when the
// program has no cursor under that id.
QCursor LoadResCursor(int id, Qt::CursorShape fallback = Qt::ArrowCursor);
// True when a cursor picture exists under the id.
bool HasResCursor(int id);

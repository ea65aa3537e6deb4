#pragma once
// Opening a security's order book in a window: the slot gets (or keeps) the
// book's replica and its open-table entry, and a window of it opens, or the
// existing one is shown and raised.
#include <QPoint>
#include <QString>

class CLSecurity;

// The request text of a security's order book in the slot ("" when the
// slot's description cannot build one).
QString OrderbookRequestText(int slot, const QString& board, const QString& code);
// Opens or raises the book's window; `positioned` places a new window's
// top-left corner at the screen point. False when nothing could be opened.
bool OpenOrderbookWindow(int slot, const CLSecurity& security, int depth, bool positioned, const QPoint& globalPoint,
                         int space);

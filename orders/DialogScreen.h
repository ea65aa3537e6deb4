#pragma once
// Where the trading dialogs may stand: whole on the screen they open on,
// the smallest supported being 1280 x 800, whatever screen they were left
// on the last time.
#include <QRect>

class QWidget;

// The screen's free area less the frame the window system adds around a
// dialog: the frame the dialog's owner window shows, or a title bar's worth
// where it shows none (a maximised window, a dialog without an owner).
QRect DialogRoom(const QWidget* dialog);
// A dialog moved to a place saved on a larger screen or another monitor
// layout is brought back whole onto its screen, cut to it where larger.
void KeepOnScreen(QWidget* dialog);

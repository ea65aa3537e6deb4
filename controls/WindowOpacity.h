#pragma once

class QKeyEvent;
class QWidget;

// Opacity in percent as the windows store it; stepped through 255 levels
// so a value read back from the window matches what the profile holds.
void SetWindowOpacity(QWidget* window, int percent);

// Ctrl with plus (main keyboard or numeric pad) raises the percentage by 10
// up to 100, Ctrl with minus lowers it by 10 down to 10. True when the key
// was one of them (and is consumed), with `percent` changed.
bool StepOpacityKey(const QKeyEvent* event, int& percent);

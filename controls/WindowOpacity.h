#pragma once

class QWidget;

// Opacity in percent as the windows store it; stepped through 255 levels
// so a value read back from the window matches what the profile holds.
void SetWindowOpacity(QWidget* window, int percent);

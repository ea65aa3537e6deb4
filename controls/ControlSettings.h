#pragma once
// Application settings that controls read while they paint. The shell owns
// the settings and sets these at start-up and when the user changes them;
// controls never reach up into the shell for them.

// "TransparentSelection" (section "Initialization"): selected rows of lists
// with cell colours keep their own colours. Off until the shell sets it.
bool TransparentSelection();
void SetTransparentSelection(bool on);

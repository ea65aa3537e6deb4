#pragma once
// Toolbar strips and accelerator tables by resource id, built in:
// toolbars/toolbar<id>.txt names the button size and the command of each
// button (0 for a separator) and goes with the picture images/bitmap<id>.png,
// one button after another; accelerators/accel<id>.txt lists a table's
// entries in table order.
#include <QString>

#include <vector>

struct ToolbarResource {
    int version = 1;
    int width = 0;
    int height = 0;
    std::vector<int> commands;   // one per button, 0 for a separator
};

// False when the program has no toolbar under the id or its text is not
// well formed.
bool LoadResToolbar(int id, ToolbarResource& toolbar);
// Parses a toolbar text: a line "<width> <height>", then the command ids
// (blank-separated, any number per line); '#' starts a comment line.
bool ParseToolbarText(const QByteArray& text, ToolbarResource& toolbar);

// One accelerator: the key (a Qt::Key when `virtualKey`, else a character
// code), the modifiers and the command it sends.
struct AccelEntry {
    enum Flag : unsigned char { VirtKey = 0x01, Shift = 0x04, Control = 0x08, Alt = 0x10 };
    unsigned char flags = 0;
    int key = 0;
    int command = 0;
};
using AcceleratorTable = std::vector<AccelEntry>;

// Empty when the program has no table under the id.
AcceleratorTable LoadResAccelerators(int id);
// Parses a table text: lines "<modifiers> <key> <command>"; modifiers are
// "-" or names joined by "+" (Alt, Ctrl, Shift), the key a key name ("F2",
// "N", "Pause") or one quoted character ('a'). False on a malformed line.
bool ParseAcceleratorText(const QByteArray& text, AcceleratorTable& table, QString* error = nullptr);

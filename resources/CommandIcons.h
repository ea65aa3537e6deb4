#pragma once
// The pictures of the menu and toolbar commands. A command with a standard
// freedesktop icon name takes that icon from the installed icon theme; the
// trading commands that have no standard name (order book, orders, stop
// orders, trades, charts...) show our own images, icons/<name>.svg, drawn
// at the theme's 16-pixel grid in its colours. Several commands that mean
// the same (the About button of the toolbar and the About menu item) share
// one picture; commands with different meanings never do.
#include <QIcon>
#include <QPixmap>

#include <span>

struct CommandIconEntry {
    int command;
    const char* meaning;     // commands that do the same thing share it
    const char* themeName;   // a standard icon name, or null
    const char* ownImage;    // icons/<ownImage>.svg when there is no standard name
};

// Every command that shows a picture.
std::span<const CommandIconEntry> CommandIconTable();

// The command's picture; a null icon for a command without one.
QIcon CommandIcon(int command);
// What the command's picture stands for ("" for a command without one).
QString CommandIconMeaning(int command);

// The toolbar strip of a toolbar resource: the pictures of its commands side
// by side at the toolbar's button size, separators skipped, see-through
// where no picture is. Null when the program has no toolbar under the id.
QPixmap ComposeToolbarStrip(int toolbarId);

// Gives the program an icon theme when the desktop names none (or one that
// lacks a standard name): the installed Breeze theme. Called once at start;
// CommandIcon calls it too.
void EnsureIconTheme();

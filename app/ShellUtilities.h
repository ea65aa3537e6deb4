#pragma once
// Small services of the shell that windows of every folder use.
#include "app/CommandTable.h"

#include <QString>

#include <functional>

// Opens an address with the desktop's browser. Only http and https
// addresses are opened: a server-sent link must not run a local program or
// open a local file. False (and logged) for anything else.
bool ShellOpen(const QString& address);
// Who opens addresses; tests record instead of starting a browser. Returns
// the old opener; an empty one restores the desktop's.
using UrlOpener = std::function<bool(const QString& address)>;
UrlOpener SetUrlOpener(UrlOpener opener);

// The update rule of commands that are enabled in every state, also while
// the terminal is locked.
void OnUpdateAlwaysEnabled(CmdState& state);

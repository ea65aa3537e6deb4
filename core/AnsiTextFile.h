#pragma once
// Small scripts and notes the terminal leaves for other programs are plain
// code page 1251 text: no byte-order mark, no terminating zero.
#include <QString>

// Writes the text as code page 1251 bytes (a character the code page lacks
// becomes "?") to a new or truncated file: afterwards the file holds exactly
// those bytes. False when the file cannot be opened or the write fails; the
// file is closed either way.
bool WriteAnsiTextFile(const QString& path, const QString& text);

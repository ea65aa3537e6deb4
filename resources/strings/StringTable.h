#pragma once
// The program's string table: texts by resource id, as the dialogs, menus and
// the table model ask for them. Core-only, so every layer from the table model
// up can read it. The English texts are built in (resources/strings/en/*.txt);
// a translation loaded at start-up replaces the texts it holds.
#include <QHash>
#include <QString>

// The text of a string resource, "" when the id has none.
QString LoadResString(int id);
// True when the table holds the id (an empty text counts).
bool HasResString(int id);

// Parses one string file: lines "<id><TAB><text>", blank lines and lines
// beginning with '#' skipped; in the text "\n", "\t" and "\\" stand for a line
// break, a tab and a backslash. A line that is not of this form, or an id
// already in `into` with another text, is an error: false with the line
// number and reason in `error` (nothing after that line is taken).
bool ParseStringFile(const QByteArray& utf8, QHash<int, QString>& into, QString* error);

// Replaces or adds texts (a translation's), and restores the built-in table
// with an empty map.
void OverrideResStrings(const QHash<int, QString>& texts);

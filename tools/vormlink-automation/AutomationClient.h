#pragma once
// What vormlink-automation does, callable from a test as well as from main():
// `slots` lists every slot as "index<TAB>caption<TAB>state"; `table SLOT
// NAME [PARAMS] [--fields F] [--follow]` prints the table's field names on
// one line, then one line per row (tab-separated), and with --follow also
// every changed row until interrupted.
#include <QString>
#include <QStringList>

#include <cstdio>

// The exit code: 0 done, 1 a failure (told on `err`), 2 bad arguments.
int RunAutomationClient(const QStringList& arguments, FILE* out, FILE* err);
// Ends the client's wait for rows (Ctrl+C, SIGTERM): it closes its table,
// releases its object and returns 0. Called on the client's thread.
void RequestAutomationClientStop();

#pragma once
// Settings of the client log and the "Events" switches that callers test
// before they trace. The application reads them at start-up and the options
// pages change them; worker threads read the switches at any time, so they
// sit behind accessors instead of bare variables.
#include <QString>

// Folder of the client log below the data folder ("Initialization",
// "LogsDir", default "logs"). Empty means the data folder itself.
QString LogsDir();
void SetLogsDir(const QString& dir);

// Non-zero while the client log file is written ("Initialization",
// "EnableClientLog", default 1).
int EnableClientLog();
void SetEnableClientLog(int on);

// "Events" switches: all events of the main program, transactions and the
// history-data client.
int MainAllEvents2();
void SetMainAllEvents2(int on);
int MainTrans();
void SetMainTrans(int on);
// "MainHistory": the history-data client's trace lines.
int MainHistory();
void SetMainHistory(int on);

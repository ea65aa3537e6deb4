/*
 * Holds the client log's settings for the whole process with their defaults; the folder text sits
 * behind a mutex, while each switch is an atomic of its own that needs no lock.
 */
#include "core/LogSettings.h"

#include <QMutex>
#include <atomic>

namespace {
QMutex g_logsDirLock;
QString g_logsDir = QStringLiteral("logs");
std::atomic<int> g_enableClientLog{1};
std::atomic<int> g_mainAllEvents2{0};
std::atomic<int> g_mainTrans{0};
std::atomic<int> g_mainHistory{0};
}

QString LogsDir()
{
    QMutexLocker lock(&g_logsDirLock);
    // The copy is made before the lock is released.
    return g_logsDir;
}

void SetLogsDir(const QString& dir)
{
    QMutexLocker lock(&g_logsDirLock);
    g_logsDir = dir;
}

int EnableClientLog() { return g_enableClientLog.load(); }
void SetEnableClientLog(int on) { g_enableClientLog.store(on); }
int MainAllEvents2() { return g_mainAllEvents2.load(); }
void SetMainAllEvents2(int on) { g_mainAllEvents2.store(on); }
int MainTrans() { return g_mainTrans.load(); }
void SetMainTrans(int on) { g_mainTrans.store(on); }
int MainHistory() { return g_mainHistory.load(); }
void SetMainHistory(int on) { g_mainHistory.store(on); }

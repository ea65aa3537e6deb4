#include "platform/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

bool IsFolder(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

QString AppDataFolder()
{
    QString dir = qEnvironmentVariable(kDataDirEnv);
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (dir.isEmpty())
            dir = QDir::homePath() + QStringLiteral("/.local/share");
        dir += QStringLiteral("/Brenvik Software/Vormlink");
    }
    dir = QDir::cleanPath(dir);
    // Asked for on every cache block and log line: a folder that is there
    // costs one look, and one removed while the program runs is made again
    // before the caller writes into it.
    if (!IsFolder(dir))
        QDir().mkpath(dir);
    return dir;
}

QString AppDataPath(const QString& relative)
{
    return QDir::cleanPath(AppDataFolder() + QLatin1Char('/') + relative);
}

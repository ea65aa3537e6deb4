#include "platform/DataFolder.h"

#include <QDir>
#include <QStandardPaths>

QString AppDataFolder()
{
    QString dir = qEnvironmentVariable(kDataDirEnv);
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (dir.isEmpty())
            dir = QDir::homePath() + QStringLiteral("/.local/share");
        dir += QStringLiteral("/Brenvik Software/Vormlink");
    }
    QDir().mkpath(dir);
    return QDir::cleanPath(dir);
}

QString AppDataPath(const QString& relative)
{
    return QDir::cleanPath(AppDataFolder() + QLatin1Char('/') + relative);
}

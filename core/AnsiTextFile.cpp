/*
 * Converts the text first, then replaces the file's content with one write, flushing so that a
 * late disk error still gives false.
 */
#include "core/AnsiTextFile.h"

#include "core/Cp1251.h"

#include <QFile>

bool WriteAnsiTextFile(const QString& path, const QString& text)
{
    const QByteArray bytes = WideToCp1251(text);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

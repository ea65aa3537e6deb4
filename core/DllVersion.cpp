#include "core/DllVersion.h"

#include "core/LeadingDecimal.h"
#include "core/Version.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <dlfcn.h>
#include <link.h>

namespace {

// A version part; too large a number stays at the largest 32-bit value
// instead of wrapping into a wrong version.
uint32_t LeadingNumber(const QString& part)
{
    return uint32_t(LeadingUnsigned(part, UINT32_MAX));
}

// Path of the file a handle of the loader stands for, symbolic links
// resolved; "" when the loader does not say.
QString LoadedFilePath(void* handle)
{
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name || !*map->l_name)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(map->l_name)).canonicalFilePath();
}

QString ProgramFilePath()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

} // namespace

QString SystemLibraryFolder()
{
    static const QString folder = [] {
        QString path;
        if (void* libc = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD)) {
            path = LoadedFilePath(libc);
            dlclose(libc);
        }
        return path.isEmpty() ? QStringLiteral("/usr/lib") : QFileInfo(path).absolutePath();
    }();
    return folder;
}

void CDLLVersion::MakeFullPath(QString& fileName)
{
    if (!fileName.startsWith(QLatin1Char('/')))
        fileName = SystemLibraryFolder() + QLatin1Char('/') + fileName;
}

bool CDLLVersion::ParseVersion(const QString& text, uint32_t& major, uint32_t& minor, uint32_t& build)
{
    const QStringList parts = text.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    uint32_t* const out[] = {&major, &minor, &build};
    for (qsizetype i = 0; i < 3; ++i) {
        if (i >= parts.size())
            return false;
        *out[i] = LeadingNumber(parts.at(i));
    }
    return true;
}

bool CDLLVersion::GetFileVersion(const QString& moduleName, uint32_t& major, uint32_t& minor, uint32_t& build)
{
    if (moduleName.isEmpty())
        return false;
    QString path = moduleName;
    MakeFullPath(path);
    const QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty())
        return false;  // no such file

    if (real == ProgramFilePath())
        return ParseVersion(QString::fromLatin1(FileVersionText), major, minor, build);

    const QString fileName = QFileInfo(real).fileName();
    const qsizetype so = fileName.indexOf(QLatin1String(".so."));
    if (so < 0)
        return false;  // an unversioned file carries no version
    return ParseVersion(fileName.mid(so + 4), major, minor, build);
}

bool CDLLVersion::GetDLLVersion(const QString& moduleName, uint32_t& major, uint32_t& minor, uint32_t& build)
{
    if (moduleName.isEmpty())
        return false;  // an empty name would load the program itself
    QString loadedPath;
    bool taken = false;
    if (void* module = dlopen(QFile::encodeName(moduleName).constData(), RTLD_LAZY | RTLD_LOCAL)) {
        if (auto entry = reinterpret_cast<DllGetVersionEntry>(dlsym(module, "DllGetVersion"))) {
            DllVersionRecord record {sizeof(DllVersionRecord), 0, 0, 0, 0};
            if (entry(&record) >= 0) {
                major = record.dwMajorVersion;
                minor = record.dwMinorVersion;
                build = record.dwBuildNumber;
                taken = true;
            }
        }
        if (!taken)
            loadedPath = LoadedFilePath(module);
        dlclose(module);
    }
    if (taken)
        return true;
    // The file the loader found, when it found one: a library from another
    // folder than the system's is then still read.
    return GetFileVersion(loadedPath.isEmpty() ? moduleName : loadedPath, major, minor, build);
}

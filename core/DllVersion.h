#pragma once
// Reads the major, minor and build numbers of a shared library: first by
// asking the library itself through its "DllGetVersion" entry, then from what
// the file offers. Linux libraries carry no version resource; their version
// is the number part of the real file name ("libQt6Core.so.6.4.2" gives
// 6.4.2), and the program's own file answers with the program's version.
// Every failure answers false; the numbers then hold what was stored before
// the failure (nothing, or the parts of a version text read so far).
#include <QString>
#include <cstdint>

// The record a library's "DllGetVersion" entry fills; the caller sets the
// size to 20 and everything else to 0. A negative result is a failure.
struct DllVersionRecord {
    uint32_t cbSize;
    uint32_t dwMajorVersion;
    uint32_t dwMinorVersion;
    uint32_t dwBuildNumber;
    uint32_t dwPlatformID;
};
static_assert(sizeof(DllVersionRecord) == 20);
using DllGetVersionEntry = int32_t (*)(DllVersionRecord*);

class CDLLVersion {
public:
    CDLLVersion() = default;
    virtual ~CDLLVersion() = default;

    // Loads the library by name (the loader's usual search), asks its
    // "DllGetVersion" entry, and otherwise reads the version of the file the
    // loader found (or of the name when it cannot be loaded).
    static bool GetDLLVersion(const QString& moduleName, uint32_t& major, uint32_t& minor, uint32_t& build);
    // Version of the file named (a bare name is looked for in the system's
    // library folder): the program's own file gives the program's version,
    // a library the numbers after ".so." in its real file name.
    static bool GetFileVersion(const QString& moduleName, uint32_t& major, uint32_t& minor, uint32_t& build);
    // A relative name gets the system's library folder and "/" in front; an
    // absolute path stays as it is.
    static void MakeFullPath(QString& fileName);
    // The first three "."-separated numbers of the text. Each part is read
    // as a decimal number after leading white space, up to its first
    // non-digit; empty parts do not count. False as soon as a part is
    // missing, with the parts before it stored.
    static bool ParseVersion(const QString& text, uint32_t& major, uint32_t& minor, uint32_t& build);
};

// The folder that holds the system's C library: where the system keeps its
// shared libraries.
QString SystemLibraryFolder();

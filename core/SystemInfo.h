#pragma once
// Texts that describe the machine (operating system, processor, memory) for
// the start-up log line and the feedback form, and the program's folder and
// tick count. Every text is built from a small record of facts, so the same
// wording comes out whatever gathered the facts; the Read... functions gather
// them from the running system. Nothing here keeps state: any thread may call.
#include <QByteArray>
#include <QString>
#include <cstdint>

// Which family of operating system the facts describe.
enum class OsPlatform {
    Other,      // unknown: no description
    WindowsNt,  // the facts of a Windows NT-family version query
    Linux,      // the facts of os-release and uname
};

// Suite mask bits of a Windows version query.
inline constexpr uint32_t OsSuiteEnterprise = 0x0002;
inline constexpr uint32_t OsSuiteDatacenter = 0x0080;
inline constexpr uint32_t OsSuitePersonal = 0x0200;
inline constexpr uint32_t OsSuiteWeb = 0x0400;
inline constexpr uint32_t OsSuiteStorageServer = 0x2000;
inline constexpr uint32_t OsSuiteComputeCluster = 0x4000;
inline constexpr uint32_t OsSuiteHomeServer = 0x8000;

// Processor architectures of a Windows system query.
inline constexpr uint16_t OsArchX86 = 0;
inline constexpr uint16_t OsArchItanium = 6;
inline constexpr uint16_t OsArchX64 = 9;

inline constexpr uint8_t OsProductWorkstation = 1;

struct OsFacts {
    OsPlatform platform = OsPlatform::Other;

    // Windows NT family.
    uint32_t majorVersion = 0;
    uint32_t minorVersion = 0;
    uint32_t buildNumber = 0;
    QString servicePack;
    uint8_t productType = OsProductWorkstation;  // 1 workstation, else server
    uint32_t suiteMask = 0;
    uint16_t processorArchitecture = OsArchX86;
    int serverR2 = 0;          // the "server R2" system metric
    uint32_t productCode = 0;  // product-information query, version 6 only

    // Linux.
    QString distribution;   // os-release PRETTY_NAME, else NAME and VERSION
    QString kernelName;     // uname sysname
    QString kernelRelease;  // uname release
    QString machine;        // uname machine
};

struct CpuFacts {
    QByteArray brand;   // processor brand bytes; text ends at the first zero byte
    uint32_t mhz = 0;   // clock in MHz, 0 when unknown
};

struct MemoryFacts {
    uint64_t availableBytes = 0;
    uint64_t totalBytes = 0;
};

// The longest operating-system text; longer texts are cut.
inline constexpr qsizetype OsDescriptionMaxLength = 255;

// Operating-system text of the given facts. Windows facts older than the NT
// family's version 5 (or not NT at all) and unknown platforms give "" after
// telling standard output that the version is not supported.
QString GetOsDescription(const OsFacts& facts);
// Brand text, a blank and the clock in GHz with three significant digits.
QString GetCpuDescription(const CpuFacts& facts);
// "<available> / <total> MB", both in whole MiB.
QString GetMemoryText(const MemoryFacts& facts);

// The same texts of this machine.
QString GetOsDescription();
QString GetCpuDescription();
QString GetMemoryText();
// This machine's processor clock in MHz, 0 when it cannot be read.
uint32_t GetCpuMhz();

// Gathering the facts. The parsers take the contents of the system files so
// that odd contents can be checked without the files.
OsFacts ReadOsFacts();
CpuFacts ReadCpuFacts();
MemoryFacts ReadMemoryFacts();
// Distribution name of an os-release file: PRETTY_NAME, else NAME and VERSION
// joined by a blank, else "".
QString DistributionFromOsRelease(const QByteArray& osRelease);
// Brand and clock of the first processor listed by /proc/cpuinfo.
CpuFacts CpuFactsFromCpuInfo(const QByteArray& cpuInfo);
// "MemAvailable" of /proc/meminfo in bytes; false when absent or unreadable.
bool MemAvailableFromMemInfo(const QByteArray& memInfo, uint64_t& bytes);

// The program file's folder with a trailing separator; "./" when the path
// of the program has no folder part.
QString GetModuleDir();
// Folder part of a program path as GetModuleDir gives it.
QString ModuleDirOfPath(const QString& programPath);

// The system's millisecond tick count (32-bit, wraps).
uint32_t TickCount();

/*
 * Turns records of system facts into display texts and fills such records from the running Linux
 * system. The overloads without arguments call a Read function and pass its result to the overload
 * that takes facts. The Read functions fetch raw bytes from /etc, /proc and /sys and leave most
 * parsing to functions that work on bytes alone. A value that can't be obtained goes to a second
 * source where there is one, and otherwise keeps its default. ReadOsFacts sets the platform to
 * Linux, so the Windows wording is reached only with facts that a caller fills in.
 */
#include "core/SystemInfo.h"

#include "platform/TickCount.h"

#include <QFile>

#include <charconv>
#include <cstdio>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

namespace {

// Appends as much of piece as fits below the length limit, never leaving half
// of a surrogate pair at the end.
void AppendLimited(QString& text, const QString& piece)
{
    // Lengths count UTF-16 units, not characters. Once the text is full, later pieces are dropped
    // without notice.
    const qsizetype room = OsDescriptionMaxLength - text.size();
    if (room <= 0)
        return;
    if (piece.size() <= room) {
        text += piece;
        return;
    }
    // The piece is longer than the room here, so take - 1 is a valid index. With 250 units already
    // in text the room is 5; if the fifth unit of piece is a high surrogate, only 4 are taken,
    // because its other half would fall behind the cut.
    qsizetype take = room;
    if (piece.at(take - 1).isHighSurrogate())
        --take;
    text += piece.left(take);
}

// An unlisted code gives an empty text, so the caller's product name then carries no edition.
QString EditionOfProductCode(uint32_t code)
{
    switch (code) {
    case 1: return QStringLiteral("Ultimate");
    case 2: return QStringLiteral("Home Basic");
    case 3: return QStringLiteral("Home Premium");
    case 4: return QStringLiteral("Enterprise");
    case 6: return QStringLiteral("Business");
    case 7: return QStringLiteral("Standard");
    case 8: return QStringLiteral("Datacenter");
    case 9: return QStringLiteral("Small Business Server");
    case 10: return QStringLiteral("Enterprise");
    case 11: return QStringLiteral("Starter");
    case 12: return QStringLiteral("Datacenter (core installation)");
    case 13: return QStringLiteral("Standard (core installation)");
    case 14: return QStringLiteral("Enterprise (core installation)");
    case 15: return QStringLiteral("Enterprise for Itanium-based Systems");
    case 17: return QStringLiteral("Web Server");
    case 18: return QStringLiteral("Cluster Server");
    case 25: return QStringLiteral("Small Business Server Premium");
    case 48: return QStringLiteral("Professional");
    default: return QString();
    }
}

QString WindowsProductName(const OsFacts& f)
{
    const bool workstation = f.productType == OsProductWorkstation;
    // Several bits can be set in one mask, so the order of the tests below decides the name. A
    // mask of 0x0082 holds both the Datacenter and the Enterprise bit and comes out as Datacenter,
    // because each chain tests that bit first of the two.
    const auto has = [&](uint32_t bit) { return (f.suiteMask & bit) != 0; };

    if (f.majorVersion == 6) {
        QString name;
        if (f.minorVersion == 0)
            name = workstation ? QStringLiteral("Windows Vista ") : QStringLiteral("Windows Server 2008 ");
        else if (f.minorVersion == 1)
            name = workstation ? QStringLiteral("Windows 7 ") : QStringLiteral("Windows Server 2008 R2 ");
        return name + EditionOfProductCode(f.productCode);
    }
    if (f.majorVersion != 5)
        return QString();

    // Version 5.2 covers both Server 2003 and the x64 edition of Windows XP, so product type and
    // architecture together tell them apart. The R2 metric and the storage and home server bits
    // are tested before that.
    if (f.minorVersion == 2) {
        QString name;
        if (f.serverR2 != 0)
            name = QStringLiteral("Windows Server 2003 R2, ");
        else if (has(OsSuiteStorageServer))
            name = QStringLiteral("Windows Storage Server 2003");
        else if (has(OsSuiteHomeServer))
            name = QStringLiteral("Windows Home Server");
        else if (workstation && f.processorArchitecture == OsArchX64)
            name = QStringLiteral("Windows XP Professional x64");
        else
            name = QStringLiteral("Windows Server 2003, ");

        if (!workstation) {
            if (f.processorArchitecture == OsArchItanium) {
                if (has(OsSuiteDatacenter))
                    name += QStringLiteral("Datacenter Edition for Itanium-based Systems");
                else if (has(OsSuiteEnterprise))
                    name += QStringLiteral("Enterprise Edition for Itanium-based Systems");
            } else if (f.processorArchitecture == OsArchX64) {
                if (has(OsSuiteDatacenter))
                    name += QStringLiteral("Datacenter x64");
                else if (has(OsSuiteEnterprise))
                    name += QStringLiteral("Enterprise x64");
                else
                    name += QStringLiteral("Standard x64");
            } else {
                if (has(OsSuiteComputeCluster))
                    name += QStringLiteral("Compute Cluster");
                else if (has(OsSuiteDatacenter))
                    name += QStringLiteral("Datacenter");
                else if (has(OsSuiteEnterprise))
                    name += QStringLiteral("Enterprise");
                else if (has(OsSuiteWeb))
                    name += QStringLiteral("Web");
                else
                    name += QStringLiteral("Standard");
            }
        }
        return name;
    }
    if (f.minorVersion == 1)
        return QStringLiteral("Windows XP ") + (has(OsSuitePersonal) ? QStringLiteral("Home Edition") : QStringLiteral("Professional"));
    if (f.minorVersion == 0) {
        QString name = QStringLiteral("Windows 2000 ");
        if (workstation)
            name += QStringLiteral("Professional");
        else if (has(OsSuiteDatacenter))
            name += QStringLiteral("Datacenter Server");
        else if (has(OsSuiteEnterprise))
            name += QStringLiteral("Advanced Server");
        else
            name += QStringLiteral("Server");
        return name;
    }
    return QString();
}

// The pieces are added from left to right, so the length limit cuts the end and keeps the product
// name. Version 5.1 with an empty suite mask, build 100 and service pack "SP1" gives "Microsoft
// Windows XP Professional (build 100), SP1". The word size is added from version 6 on only.
QString WindowsDescription(const OsFacts& f)
{
    QString text;
    AppendLimited(text, QStringLiteral("Microsoft "));
    AppendLimited(text, WindowsProductName(f));
    AppendLimited(text, QStringLiteral(" (build %1)").arg(f.buildNumber));
    if (!f.servicePack.isEmpty())
        AppendLimited(text, QStringLiteral(", ") + f.servicePack);
    if (f.majorVersion >= 6) {
        if (f.processorArchitecture == OsArchX64)
            AppendLimited(text, QStringLiteral(", 64-bit"));
        else if (f.processorArchitecture == OsArchX86)
            AppendLimited(text, QStringLiteral(", 32-bit"));
    }
    return text;
}

// Word size of a uname machine name; "" for one we cannot tell.
QString LinuxWordSize(const QString& machine)
{
    static const char* const bits64[] = {"x86_64", "amd64", "aarch64", "arm64", "ppc64", "ppc64le",
                                         "s390x", "riscv64", "mips64", "sparc64", "loongarch64", "ia64", "alpha"};
    static const char* const bits32[] = {"i386", "i486", "i586", "i686", "x86", "ppc", "s390", "riscv32",
                                         "mips", "sparc"};
    for (const char* m : bits64)
        if (machine == QLatin1String(m))
            return QStringLiteral(", 64-bit");
    for (const char* m : bits32)
        if (machine == QLatin1String(m))
            return QStringLiteral(", 32-bit");
    // Names such as "armv7l" carry a version suffix and are matched by prefix. "arm64" has the
    // same prefix, so this test must stay behind the 64-bit table, which has already returned for
    // it.
    if (machine.startsWith(QLatin1String("arm")))
        return QStringLiteral(", 32-bit");
    return QString();
}

QString LinuxDescription(const OsFacts& f)
{
    QString text;
    // The uname system name stands in when no distribution was found. Distribution "Foo 1",
    // release "6.1.0" and machine "x86_64" give "Foo 1 (kernel 6.1.0), 64-bit".
    AppendLimited(text, f.distribution.isEmpty() ? f.kernelName : f.distribution);
    if (!f.kernelRelease.isEmpty())
        AppendLimited(text, QStringLiteral(" (kernel %1)").arg(f.kernelRelease));
    AppendLimited(text, LinuxWordSize(f.machine));
    return text;
}

// Whole contents of a file that may report a size of 0 (/proc files).
QByteArray ReadWholeFile(const QString& path)
{
    QFile file(path);
    // A file that can't be opened looks the same as an empty one; the callers treat both as having
    // no data and fall back.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray data;
    char chunk[4096];
    for (;;) {
        const qint64 n = file.read(chunk, sizeof chunk);
        // Zero is the end of the file and a negative count an error. Both end the loop, and the
        // bytes read so far are kept.
        if (n <= 0)
            break;
        data.append(chunk, n);
    }
    return data;
}

// Value of one os-release assignment: quoted values lose their quotes and
// their backslash escapes; an unterminated quote keeps what came before the
// line end.
QByteArray OsReleaseValue(const QByteArray& raw)
{
    const QByteArray v = raw.trimmed();
    // An unquoted value is returned as it stands, backslashes included.
    if (v.isEmpty() || (v.at(0) != '"' && v.at(0) != '\''))
        return v;
    const char quote = v.at(0);
    QByteArray out;
    for (qsizetype i = 1; i < v.size(); ++i) {
        const char c = v.at(i);
        if (c == quote)
            break;
        // Only double quotes know escapes, and only before these four characters; before any other
        // the backslash stays. So "A\$B\n" in double quotes becomes A$B\n with its last backslash
        // kept. The bound on i keeps the look-ahead inside the array.
        if (quote == '"' && c == '\\' && i + 1 < v.size()) {
            const char next = v.at(i + 1);
            if (next == '"' || next == '\\' || next == '$' || next == '`') {
                out.append(next);
                // Steps over the escaped character, so that an escaped quote isn't taken for the
                // closing one.
                ++i;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

// Text after "key<blanks>:" on a /proc line, without the one blank after the
// colon and without the line end; false when the line is not that key's.
bool ProcFieldValue(const QByteArray& line, const char* key, QByteArray& value)
{
    // Splits at the first colon, so the value may contain further colons. The trimmed key must
    // match in full and in case, and value is left untouched when it doesn't.
    const qsizetype colon = line.indexOf(':');
    if (colon < 0 || line.left(colon).trimmed() != key)
        return false;
    value = line.mid(colon + 1);
    if (value.startsWith(' '))
        value.remove(0, 1);
    return true;
}

QString ClockText(uint32_t mhz)
{
    char buf[32];
    // The general form with three significant digits, with a decimal point
    // whatever the process locale says.
    const auto res = std::to_chars(buf, buf + sizeof buf, mhz / 1000.0, std::chars_format::general, 3);
    // to_chars writes no terminating zero, so the length comes from res.ptr. The general form
    // drops trailing zeros: 2400 MHz gives "2.4 GHz" and 3693 MHz gives "3.69 GHz". The longest
    // result, such as "4.29e+06", stays far below the buffer size.
    return QString::fromLatin1(buf, res.ptr - buf) + QStringLiteral(" GHz");
}

} // namespace

QString GetOsDescription(const OsFacts& facts)
{
    switch (facts.platform) {
    case OsPlatform::WindowsNt:
        if (facts.majorVersion > 4)
            return WindowsDescription(facts);
        break;
    case OsPlatform::Linux:
        return LinuxDescription(facts);
    case OsPlatform::Other:
        break;
    }
    std::fputs("This sample does not support this version of Windows.\n", stdout);
    // Pushes the message out at once, even where standard output is buffered.
    std::fflush(stdout);
    return QString();
}

QString GetCpuDescription(const CpuFacts& facts)
{
    // Works on a copy, so cutting at the zero byte leaves the caller's facts unchanged.
    QByteArray brand = facts.brand;
    const qsizetype zero = brand.indexOf('\0');
    if (zero >= 0)
        brand.truncate(zero);
    return QString::fromLocal8Bit(brand) + QLatin1Char(' ') + ClockText(facts.mhz);
}

QString GetMemoryText(const MemoryFacts& facts)
{
    // The integer division drops the remainder: 2147483647 bytes, one short of 2048 MiB, show as
    // 2047.
    constexpr uint64_t mib = 1048576;
    return QStringLiteral("%1 / %2 MB").arg(facts.availableBytes / mib).arg(facts.totalBytes / mib);
}

QString GetOsDescription()
{
    return GetOsDescription(ReadOsFacts());
}

QString GetCpuDescription()
{
    return GetCpuDescription(ReadCpuFacts());
}

QString GetMemoryText()
{
    return GetMemoryText(ReadMemoryFacts());
}

uint32_t GetCpuMhz()
{
    // Nothing is cached, so each call reads the system files again.
    return ReadCpuFacts().mhz;
}

QString DistributionFromOsRelease(const QByteArray& osRelease)
{
    QByteArray pretty, name, version;
    bool havePretty = false;
    // When a key occurs more than once, the last assignment wins.
    for (const QByteArray& rawLine : osRelease.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Splits at the first "=", so the value may contain others. Lines without one, or with
        // nothing in front of it, are skipped.
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray value = OsReleaseValue(line.mid(eq + 1));
        if (key == "PRETTY_NAME") {
            pretty = value;
            havePretty = true;
        } else if (key == "NAME") {
            name = value;
        } else if (key == "VERSION") {
            version = value;
        }
    }
    // A PRETTY_NAME that is present but blank counts as missing and lets NAME and VERSION step in.
    if (havePretty && !pretty.trimmed().isEmpty())
        return QString::fromUtf8(pretty);
    // NAME=Foo with VERSION="12 (bar)" gives "Foo 12 (bar)". The blank is added only when there is
    // a name, so a lone VERSION doesn't start with one.
    QByteArray joined = name;
    if (!version.isEmpty())
        joined += (joined.isEmpty() ? QByteArray() : QByteArray(" ")) + version;
    return QString::fromUtf8(joined);
}

CpuFacts CpuFactsFromCpuInfo(const QByteArray& cpuInfo)
{
    CpuFacts facts;
    // x86 names the processor "model name"; other architectures use
    // "Processor", "cpu model" or only name the board in "Hardware".
    static const char* const brandKeys[] = {"model name", "Processor", "cpu model", "Hardware"};
    // One slot for each key, in the same order, so the key's rank decides and not the position of
    // its line: a "model name" found late still beats an earlier "Hardware".
    QByteArray brands[std::size(brandKeys)];
    bool haveClock = false;
    for (const QByteArray& line : cpuInfo.split('\n')) {
        QByteArray value;
        // A filled slot is not overwritten, which keeps the first processor's text. The match is
        // case-sensitive, so the "processor : 0" index lines are not taken for "Processor".
        for (size_t k = 0; k < std::size(brandKeys); ++k)
            if (brands[k].isEmpty() && ProcFieldValue(line, brandKeys[k], value))
                brands[k] = value;
        if (!haveClock && ProcFieldValue(line, "cpu MHz", value)) {
            // Set before the number is parsed: an unusable first clock leaves mhz at 0 instead of
            // taking another processor's clock.
            haveClock = true;
            bool ok = false;
            const double mhz = value.trimmed().toDouble(&ok);
            // Anything below 1 would be cut to 0, the mark for unknown, and 4294967296 is the
            // first value that no longer fits 32 bits. A NaN fails both comparisons. "2399.998" is
            // stored as 2399.
            if (ok && mhz >= 1.0 && mhz < 4294967296.0)
                facts.mhz = static_cast<uint32_t>(mhz);
        }
    }
    // Takes the first filled slot in key order; with none filled the brand stays empty.
    for (const QByteArray& brand : brands) {
        if (!brand.isEmpty()) {
            facts.brand = brand;
            break;
        }
    }
    return facts;
}

bool MemAvailableFromMemInfo(const QByteArray& memInfo, uint64_t& bytes)
{
    for (const QByteArray& line : memInfo.split('\n')) {
        QByteArray value;
        if (!ProcFieldValue(line, "MemAvailable", value))
            continue;
        value = value.trimmed();
        uint64_t factor = 1;
        // The number is scaled only when the unit is given, so "2048 kB" becomes 2097152 bytes and
        // a bare "2048" stays 2048.
        if (value.endsWith(" kB")) {
            factor = 1024;
            value.chop(3);
        }
        bool ok = false;
        const qulonglong n = value.trimmed().toULongLong(&ok);
        // Dividing the limit tests for overflow without multiplying first. On this path bytes
        // keeps the caller's value, as it is written only on success.
        if (!ok || n > UINT64_MAX / factor)
            return false;
        bytes = n * factor;
        return true;
    }
    return false;
}

OsFacts ReadOsFacts()
{
    OsFacts facts;
    facts.platform = OsPlatform::Linux;
    QByteArray osRelease = ReadWholeFile(QStringLiteral("/etc/os-release"));
    // The second path is tried when the first file is missing, unreadable or empty.
    if (osRelease.isEmpty())
        osRelease = ReadWholeFile(QStringLiteral("/usr/lib/os-release"));
    facts.distribution = DistributionFromOsRelease(osRelease);
    utsname names {};
    // If uname fails, release and machine stay empty, and the description leaves out the kernel
    // and the word size.
    if (uname(&names) == 0) {
        facts.kernelName = QString::fromLocal8Bit(names.sysname);
        facts.kernelRelease = QString::fromLocal8Bit(names.release);
        facts.machine = QString::fromLocal8Bit(names.machine);
    } else {
        facts.kernelName = QStringLiteral("Linux");
    }
    return facts;
}

CpuFacts ReadCpuFacts()
{
    CpuFacts facts = CpuFactsFromCpuInfo(ReadWholeFile(QStringLiteral("/proc/cpuinfo")));
    if (facts.mhz == 0) {
        // No clock in cpuinfo (most ARM kernels, some virtual machines): the
        // frequency driver's top clock, in kHz.
        bool ok = false;
        const qulonglong khz =
            ReadWholeFile(QStringLiteral("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq")).trimmed().toULongLong(&ok);
        // 2400000 kHz become 2400 MHz. The range check guards the narrowing cast, and a missing
        // file fails the conversion, so mhz stays 0.
        if (ok && khz / 1000 <= UINT32_MAX)
            facts.mhz = static_cast<uint32_t>(khz / 1000);
    }
    return facts;
}

MemoryFacts ReadMemoryFacts()
{
    MemoryFacts facts;
    struct sysinfo info {};
    // On failure both amounts stay 0.
    if (sysinfo(&info) != 0)
        return facts;
    // sysinfo counts memory in blocks of mem_unit bytes; 0 is taken as single bytes. The
    // MemAvailable figure below is already in bytes and must not be multiplied by it.
    const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    facts.totalBytes = static_cast<uint64_t>(info.totalram) * unit;
    // What can be handed out without swapping counts as available, as the
    // page cache gives way on demand; sysinfo's free memory leaves that out.
    uint64_t available = 0;
    if (MemAvailableFromMemInfo(ReadWholeFile(QStringLiteral("/proc/meminfo")), available))
        facts.availableBytes = available;
    else
        facts.availableBytes = (static_cast<uint64_t>(info.freeram) + info.bufferram) * unit;
    return facts;
}

QString ModuleDirOfPath(const QString& programPath)
{
    const qsizetype slash = programPath.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral("./");
    // The slash itself is kept: "/opt/app/prog" gives "/opt/app/" and "/prog" gives "/", so a file
    // name can be appended directly.
    return programPath.left(slash + 1);
}

QString GetModuleDir()
{
    // The link points to the running program, so the working directory doesn't matter. If it can't
    // be read the target is empty and the result is "./".
    return ModuleDirOfPath(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
}

uint32_t TickCount()
{
    // Subtract two counts as uint32_t to get a time span that survives the wrap: from 0xFFFFFFF0
    // to 0x10 is 0x20, or 32 ms. Comparing the counts directly fails there.
    return GetTickCount();
}

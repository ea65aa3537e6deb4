/*
 * Checks the texts that describe the operating system, processor, memory and program folder. Most
 * tests fill a facts struct by hand or pass the contents of a system file, so the outcome does not
 * depend on the machine. Parsers turn file contents into facts and the Get functions turn facts
 * into text, and the two halves are tested apart. Towards the end some tests also query the
 * running machine, where mostly the form and the limits of the result can be checked.
 */
#include "core/SystemInfo.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

// Builds the facts of one Windows system; the defaults let a case name only what matters to it.
// The 5.x cases choose the edition through the suite bits and the 6.x cases through productCode.
OsFacts Windows(uint32_t major, uint32_t minor, uint32_t build, uint8_t productType, uint16_t arch,
                uint32_t suite = 0, QString servicePack = {}, uint32_t productCode = 0, int serverR2 = 0)
{
    OsFacts f;
    f.platform = OsPlatform::WindowsNt;
    f.majorVersion = major;
    f.minorVersion = minor;
    f.buildNumber = build;
    f.productType = productType;
    f.processorArchitecture = arch;
    f.suiteMask = suite;
    f.servicePack = std::move(servicePack);
    f.productCode = productCode;
    f.serverR2 = serverR2;
    return f;
}

// Product types as Windows reports them, 1 for a workstation and 3 for a server. They alone tell
// XP x64 from Server 2003, since both are version 5.2.
constexpr uint8_t Ws = 1;
constexpr uint8_t Server = 3;

struct WindowsCase {
    // Labels the case in the failure message, since many expected texts look alike.
    const char* what;
    OsFacts facts;
    const char* expected;
};

// Edition bits have an order: compute cluster goes before datacenter and datacenter before
// enterprise. A workstation ignores the datacenter bit, so 5.0 stays Professional. The processor
// part appears from version 6 on and is missing for Itanium. For 6.1, build 7601 and product code
// 1 the parts are "Windows 7", "Ultimate", the build, the service pack and "64-bit".
TEST(OsDescription, WindowsFactsGiveTheProductText)
{
    const WindowsCase cases[] = {
        {"7 ultimate sp1 x64", Windows(6, 1, 7601, Ws, OsArchX64, 0, "Service Pack 1", 1),
         "Microsoft Windows 7 Ultimate (build 7601), Service Pack 1, 64-bit"},
        {"xp professional, no processor part below 6", Windows(5, 1, 2600, Ws, OsArchX86),
         "Microsoft Windows XP Professional (build 2600)"},
        {"xp home", Windows(5, 1, 2600, Ws, OsArchX86, OsSuitePersonal, "Service Pack 3"),
         "Microsoft Windows XP Home Edition (build 2600), Service Pack 3"},
        {"2003 standard x64", Windows(5, 2, 3790, Server, OsArchX64),
         "Microsoft Windows Server 2003, Standard x64 (build 3790)"},
        {"2003 enterprise x64", Windows(5, 2, 3790, Server, OsArchX64, OsSuiteEnterprise),
         "Microsoft Windows Server 2003, Enterprise x64 (build 3790)"},
        {"2003 datacenter beats enterprise x64", Windows(5, 2, 3790, Server, OsArchX64, OsSuiteDatacenter | OsSuiteEnterprise),
         "Microsoft Windows Server 2003, Datacenter x64 (build 3790)"},
        {"2003 r2 metric first", Windows(5, 2, 3790, Server, OsArchX86, OsSuiteEnterprise | OsSuiteStorageServer, "Service Pack 2", 0, 1),
         "Microsoft Windows Server 2003 R2, Enterprise (build 3790), Service Pack 2"},
        {"storage server", Windows(5, 2, 3790, Server, OsArchX86, OsSuiteStorageServer),
         "Microsoft Windows Storage Server 2003Standard (build 3790)"},
        {"home server", Windows(5, 2, 3790, Server, OsArchX86, OsSuiteHomeServer | OsSuiteWeb),
         "Microsoft Windows Home ServerWeb (build 3790)"},
        {"xp x64 is a workstation of 5.2", Windows(5, 2, 3790, Ws, OsArchX64, OsSuiteDatacenter, "Service Pack 2"),
         "Microsoft Windows XP Professional x64 (build 3790), Service Pack 2"},
        {"2003 itanium datacenter", Windows(5, 2, 3790, Server, OsArchItanium, OsSuiteDatacenter | OsSuiteEnterprise),
         "Microsoft Windows Server 2003, Datacenter Edition for Itanium-based Systems (build 3790)"},
        {"2003 itanium enterprise", Windows(5, 2, 3790, Server, OsArchItanium, OsSuiteEnterprise),
         "Microsoft Windows Server 2003, Enterprise Edition for Itanium-based Systems (build 3790)"},
        {"2003 itanium without edition bits", Windows(5, 2, 3790, Server, OsArchItanium),
         "Microsoft Windows Server 2003,  (build 3790)"},
        {"compute cluster first on x86", Windows(5, 2, 3790, Server, OsArchX86, OsSuiteComputeCluster | OsSuiteDatacenter),
         "Microsoft Windows Server 2003, Compute Cluster (build 3790)"},
        {"web edition", Windows(5, 2, 3790, Server, OsArchX86, OsSuiteWeb),
         "Microsoft Windows Server 2003, Web (build 3790)"},
        {"2000 professional", Windows(5, 0, 2195, Ws, OsArchX86, OsSuiteDatacenter, "Service Pack 4"),
         "Microsoft Windows 2000 Professional (build 2195), Service Pack 4"},
        {"2000 datacenter", Windows(5, 0, 2195, Server, OsArchX86, OsSuiteDatacenter | OsSuiteEnterprise),
         "Microsoft Windows 2000 Datacenter Server (build 2195)"},
        {"2000 advanced", Windows(5, 0, 2195, Server, OsArchX86, OsSuiteEnterprise),
         "Microsoft Windows 2000 Advanced Server (build 2195)"},
        {"2000 server", Windows(5, 0, 2195, Server, OsArchX86), "Microsoft Windows 2000 Server (build 2195)"},
        {"vista business x86", Windows(6, 0, 6002, Ws, OsArchX86, 0, "Service Pack 2", 6),
         "Microsoft Windows Vista Business (build 6002), Service Pack 2, 32-bit"},
        {"2008 datacenter core", Windows(6, 0, 6001, Server, OsArchX64, 0, {}, 12),
         "Microsoft Windows Server 2008 Datacenter (core installation) (build 6001), 64-bit"},
        {"2008 r2 on itanium has no processor part", Windows(6, 1, 7600, Server, OsArchItanium, 0, {}, 15),
         "Microsoft Windows Server 2008 R2 Enterprise for Itanium-based Systems (build 7600)"},
        {"product code outside the table", Windows(6, 1, 7600, Ws, OsArchX64, 0, {}, 5),
         "Microsoft Windows 7  (build 7600), 64-bit"},
        {"6.2 names only the edition", Windows(6, 2, 9200, Ws, OsArchX64, 0, {}, 48),
         "Microsoft Professional (build 9200), 64-bit"},
        {"6.3 small business premium", Windows(6, 3, 9600, Server, OsArchX86, 0, {}, 25),
         "Microsoft Small Business Server Premium (build 9600), 32-bit"},
        {"above 6 the edition is left out", Windows(10, 0, 19045, Ws, OsArchX64, 0, {}, 48),
         "Microsoft  (build 19045), 64-bit"},
        {"unknown 5.x minor", Windows(5, 3, 1, Ws, OsArchX86), "Microsoft  (build 1)"},
    };
    for (const WindowsCase& c : cases)
        EXPECT_EQ(GetOsDescription(c.facts), QString::fromUtf8(c.expected)) << c.what;
}

TEST(OsDescription, UnsupportedSystemsGiveNoTextAndSayWhy)
{
    OsFacts old = Windows(4, 0, 1381, Ws, OsArchX86);
    // The version is one that is described elsewhere, so only the platform set on the next line
    // can cause the refusal.
    OsFacts notNt = Windows(5, 1, 2600, Ws, OsArchX86);
    notNt.platform = OsPlatform::Other;
    for (const OsFacts& f : {old, notNt}) {
        // Captured anew for each system, so the comparison also shows that the message is printed
        // once per call.
        testing::internal::CaptureStdout();
        const QString text = GetOsDescription(f);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(text.isEmpty());
        EXPECT_EQ(out, "This sample does not support this version of Windows.\n");
    }
}

TEST(OsDescription, TextStopsAt255Characters)
{
    // The service pack overflows the limit: the text is cut, not dropped.
    const OsFacts f = Windows(6, 1, 7601, Ws, OsArchX64, 0, QString(300, QLatin1Char('S')), 1);
    const QString text = GetOsDescription(f);
    const QString head = QStringLiteral("Microsoft Windows 7 Ultimate (build 7601), ");
    // The head takes 43 characters, which leaves 212 of the 300 for the service pack and none for
    // the processor part.
    ASSERT_EQ(text.size(), 255);
    EXPECT_TRUE(text.startsWith(head));
    EXPECT_EQ(text.mid(head.size()), QString(255 - head.size(), QLatin1Char('S')));

    // A character outside the basic plane that straddles the limit is left
    // out whole rather than cut in half.
    OsFacts longName;
    longName.platform = OsPlatform::Linux;
    // The last four bytes are one character that takes two UTF-16 units, so the name has 256
    // units. A plain cut at 255 would keep half a surrogate pair; the expected text stops at 254.
    longName.distribution = QString(254, QLatin1Char('d')) + QString::fromUtf8("\xF0\x9F\x90\xA7");
    const QString cut = GetOsDescription(longName);
    EXPECT_EQ(cut, QString(254, QLatin1Char('d')));
    EXPECT_TRUE(cut.isValidUtf16());
}

struct LinuxCase {
    // May be empty, in which case the kernel name takes its place in the text.
    const char* distribution;
    const char* kernelName;
    const char* release;
    const char* machine;
    const char* expected;
};

// The word size comes from the machine name: x86_64 and aarch64 give 64-bit, i686 and armv7l give
// 32-bit. A name that is not known leaves the part out instead of guessing, and an empty release
// leaves out the kernel part.
TEST(OsDescription, LinuxFactsGiveDistributionKernelAndWordSize)
{
    const LinuxCase cases[] = {
        {"Debian GNU/Linux 12 (bookworm)", "Linux", "6.1.0-18-amd64", "x86_64",
         "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64), 64-bit"},
        {"Ubuntu 22.04.4 LTS", "Linux", "5.15.0-1-generic", "aarch64", "Ubuntu 22.04.4 LTS (kernel 5.15.0-1-generic), 64-bit"},
        {"Alpine Linux v3.19", "Linux", "6.6.1", "i686", "Alpine Linux v3.19 (kernel 6.6.1), 32-bit"},
        {"Raspbian GNU/Linux 11", "Linux", "6.1.21-v7+", "armv7l", "Raspbian GNU/Linux 11 (kernel 6.1.21-v7+), 32-bit"},
        {"", "Linux", "6.1.0", "x86_64", "Linux (kernel 6.1.0), 64-bit"},
        {"Gentoo", "Linux", "6.1.0", "unknownarch", "Gentoo (kernel 6.1.0)"},
        {"Gentoo", "Linux", "", "", "Gentoo"},
    };
    for (const LinuxCase& c : cases) {
        OsFacts f;
        f.platform = OsPlatform::Linux;
        f.distribution = QString::fromUtf8(c.distribution);
        f.kernelName = QString::fromUtf8(c.kernelName);
        f.kernelRelease = QString::fromUtf8(c.release);
        f.machine = QString::fromUtf8(c.machine);
        EXPECT_EQ(GetOsDescription(f), QString::fromUtf8(c.expected)) << c.distribution << " " << c.machine;
    }
}

// PRETTY_NAME is used if it has a value; otherwise NAME is taken, followed by VERSION if there is
// one. Double-quoted values lose the backslash of an escape, a missing closing quote ends the
// value at the line's end, and blanks and a carriage return around keys and values are dropped.
// Lines without a usable key are skipped.
TEST(OsRelease, DistributionNameFromFileContents)
{
    const struct {
        const char* contents;
        const char* expected;
    } cases[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION=\"12 (bookworm)\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"NAME=Fedora\nVERSION=\"39 (Workstation Edition)\"\n", "Fedora 39 (Workstation Edition)"},
        {"NAME='Arch Linux'\n", "Arch Linux"},
        {"# a comment=with equals\n\nPRETTY_NAME=\"Say \\\"hi\\\" \\\\ \\$HOME\"\n", "Say \"hi\" \\ $HOME"},
        {"PRETTY_NAME=\"\"\nNAME=Void\n", "Void"},
        {"PRETTY_NAME=\"Unterminated name\nNAME=Other\n", "Unterminated name"},
        {"  PRETTY_NAME = spaced  \r\n", "spaced"},
        {"=novalue\nGARBAGE\n\n", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DistributionFromOsRelease(QByteArray(c.contents)), QString::fromUtf8(c.expected)) << c.contents;
}

// The clock is divided by 1000 and shown with three significant digits, without trailing zeros:
// 2394 gives 2.39 and 3600 gives 3.6. Above 999 GHz the same rule leads to an exponent, so 1234567
// gives 1.23e+03.
TEST(CpuDescription, BrandAndClockInGigahertz)
{
    const struct {
        // A byte array and not a C string, so that a case can hold zeros inside the brand; its
        // length is then given explicitly.
        QByteArray brand;
        uint32_t mhz;
        const char* expected;
    } cases[] = {
        {"Intel(R) Core(TM) i5 CPU", 2394, "Intel(R) Core(TM) i5 CPU 2.39 GHz"},
        {"AMD EPYC", 0, "AMD EPYC 0 GHz"},
        {"AMD EPYC", 3600, "AMD EPYC 3.6 GHz"},
        {"AMD EPYC", 1000, "AMD EPYC 1 GHz"},
        {"Fast", 12345, "Fast 12.3 GHz"},
        {"Faster", 1234567, "Faster 1.23e+03 GHz"},
        {"Slow", 999, "Slow 0.999 GHz"},
        // The brand buffer is zero-padded: the text ends at the first zero;
        // blanks in front of the brand stay.
        {QByteArray("      Intel(R) Xeon(R)\0\0\0garbage", 33), 2000, "      Intel(R) Xeon(R) 2 GHz"},
        {QByteArray(48, '\0'), 2394, " 2.39 GHz"},
    };
    for (const auto& c : cases) {
        CpuFacts f;
        f.brand = c.brand;
        f.mhz = c.mhz;
        EXPECT_EQ(GetCpuDescription(f), QString::fromUtf8(c.expected)) << c.mhz;
    }
}

// Only the first processor counts: the second one's name and clock must not replace the first's.
TEST(CpuInfo, FirstProcessorBrandAndClock)
{
    const QByteArray x86 =
        "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7-8565U CPU @ 1.80GHz\n"
        "cpu MHz\t\t: 2394.560\ncache size\t: 8192 KB\n\n"
        "processor\t: 1\nmodel name\t: Other\ncpu MHz\t\t: 3999.000\n";
    CpuFacts f = CpuFactsFromCpuInfo(x86);
    EXPECT_EQ(f.brand, QByteArray("Intel(R) Core(TM) i7-8565U CPU @ 1.80GHz"));
    // The fraction is cut, not rounded: 2394.560 gives 2394.
    EXPECT_EQ(f.mhz, 2394u);

    // Older ARM kernels name the processor "Processor" and give no clock.
    const QByteArray arm = "Processor\t: AArch64 Processor rev 4 (aarch64)\nprocessor\t: 0\nHardware\t: Board\n";
    f = CpuFactsFromCpuInfo(arm);
    // The key is compared with its case, or the index line "processor : 0" would be taken for the
    // brand. It also goes before the Hardware line.
    EXPECT_EQ(f.brand, QByteArray("AArch64 Processor rev 4 (aarch64)"));
    EXPECT_EQ(f.mhz, 0u);

    // Only a board name: better than nothing.
    f = CpuFactsFromCpuInfo("processor\t: 0\nHardware\t: BCM2835\n");
    EXPECT_EQ(f.brand, QByteArray("BCM2835"));

    // Blanks beyond the one after the colon belong to the brand.
    f = CpuFactsFromCpuInfo("model name\t:   Spaced CPU\n");
    // Three blanks follow the colon; one is the separator and two remain.
    EXPECT_EQ(f.brand, QByteArray("  Spaced CPU"));

    // Clock values that are no clock.
    for (const char* bad : {"cpu MHz\t: fast\n", "cpu MHz\t: -5\n", "cpu MHz\t: 1e300\n", "cpu MHz\t:\n", "cpu MHz\n"})
        EXPECT_EQ(CpuFactsFromCpuInfo(bad).mhz, 0u) << bad;

    // Empty contents give an empty brand, not an error.
    EXPECT_TRUE(CpuFactsFromCpuInfo("").brand.isEmpty());
}

// Bytes are divided by 2^20 and rounded down: 1048575 is one byte short of a mebibyte and gives 0,
// and 2097151 gives 1.
TEST(MemoryText, AvailableAndTotalInWholeMebibytes)
{
    const struct {
        uint64_t available;
        uint64_t total;
        const char* expected;
    } cases[] = {
        {3584ull << 20, 8192ull << 20, "3584 / 8192 MB"},
        {1048575, 1048576 * 2 - 1, "0 / 1 MB"},
        {0, 0, "0 / 0 MB"},
        // Machines beyond 2 TiB are not cut to 32 bits.
        {5000000ull << 20, 6000000ull << 20, "5000000 / 6000000 MB"},
    };
    for (const auto& c : cases) {
        MemoryFacts f;
        f.availableBytes = c.available;
        f.totalBytes = c.total;
        EXPECT_EQ(GetMemoryText(f), QString::fromUtf8(c.expected));
    }
}

TEST(MemoryText, AvailableFromMemInfo)
{
    // A value that no case produces, so a failed call that writes to the output shows up below.
    uint64_t bytes = 7;
    EXPECT_TRUE(MemAvailableFromMemInfo("MemTotal:       16303460 kB\nMemFree:  100 kB\nMemAvailable:   12345678 kB\n", bytes));
    // The file counts in units of 1024 bytes, and the result is in bytes.
    EXPECT_EQ(bytes, 12345678ull * 1024);

    // The value 18014398509481984 is 2^54: it fits 64 bits by itself, but times 1024 it is 2^64
    // and would wrap to 0. The longer number does not fit even before that step.
    for (const char* bad : {"MemTotal: 1 kB\n", "MemAvailable: lots kB\n", "MemAvailable: 99999999999999999999 kB\n",
                            "MemAvailable: 18014398509481984 kB\n", ""}) {
        bytes = 7;
        EXPECT_FALSE(MemAvailableFromMemInfo(bad, bytes)) << bad;
        EXPECT_EQ(bytes, 7u);
    }
}

TEST(SystemTexts, ThisMachineIsDescribed)
{
    EXPECT_FALSE(GetOsDescription().isEmpty());
    // The limit must hold for the real system too, whatever its distribution is called.
    EXPECT_LE(GetOsDescription().size(), OsDescriptionMaxLength);

    const QString cpu = GetCpuDescription();
    EXPECT_TRUE(cpu.endsWith(QLatin1String(" GHz"))) << cpu.toStdString();
    EXPECT_GT(cpu.size(), 5) << "no processor brand: " << cpu.toStdString();

    // The pattern is anchored at both ends, so nothing may stand around the two numbers. They are
    // taken from a single call, because available memory changes between calls.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(\\d+) / (\\d+) MB$")).match(GetMemoryText());
    ASSERT_TRUE(m.hasMatch()) << GetMemoryText().toStdString();
    const qulonglong available = m.captured(1).toULongLong();
    const qulonglong total = m.captured(2).toULongLong();
    EXPECT_GT(total, 0u);
    EXPECT_LE(available, total);
}

// The folder is everything up to and including the last slash. Without a slash, or with an empty
// path, it is "./", so a file name can be appended in every one of these cases.
TEST(ModuleDir, FolderOfTheProgramWithTrailingSeparator)
{
    EXPECT_EQ(ModuleDirOfPath(QStringLiteral("/opt/vormlink/bin/vormlink")), QStringLiteral("/opt/vormlink/bin/"));
    EXPECT_EQ(ModuleDirOfPath(QStringLiteral("/vormlink")), QStringLiteral("/"));
    EXPECT_EQ(ModuleDirOfPath(QStringLiteral("vormlink")), QStringLiteral("./"));
    EXPECT_EQ(ModuleDirOfPath(QString()), QStringLiteral("./"));

    // The running test program lies in the folder given.
    const QFileInfo self(QString::fromLocal8Bit(program_invocation_name));
    // The name the program was started by may be relative or pass through a symbolic link;
    // canonicalPath resolves both, and the folder returned must be resolved in the same way.
    EXPECT_EQ(GetModuleDir(), self.canonicalPath() + QLatin1Char('/'));
}

TEST(SystemTickCount, CountsMilliseconds)
{
    const uint32_t before = TickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // If the counter read 0xFFFFFFF0 before and 0x0000000E after, the unsigned result is still 30.
    const uint32_t elapsed = TickCount() - before;  // unsigned difference survives a wrap
    EXPECT_GE(elapsed, 30u);
    // Wide enough for a busy machine, yet a counter in microseconds would give at least 30000 and
    // fail.
    EXPECT_LT(elapsed, 5000u);
}

} // namespace

// The plain main of the ordinary test build, which links every target: feeds
// every file of the folders (or the files) named on the command line to the
// target named first, once each, so the
// committed corpus and every reproducer in regressions/ run in each test run
// without clang. A fault stops the run as it would stop the fuzzer: a
// sanitizer report, a failed check, or one allocation larger than the limit
// the fuzzer runs with.
#include "support/FuzzInput.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define VL_REPLAY_ALLOCATION_LIMIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VL_REPLAY_ALLOCATION_LIMIT 1
#endif
#endif

// Each target's entry points, renamed by the build (ReplayTargets.cpp, made
// by CMakeLists.txt); a target without an initializer has none. The list
// ends with an entry without a name.
struct ReplayTarget {
    const char* name;
    int (*testOneInput)(const uint8_t*, size_t);
    int (*initialize)(int*, char***);
};
extern const ReplayTarget kReplayTargets[];

// The targets' own leak suppressions are renamed in the replay, which is one
// program: these are all of them. The font configuration library and the bus
// library keep caches for the life of the process, which are not ours to find.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

namespace {

#ifdef VL_REPLAY_ALLOCATION_LIMIT
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                          void (*)(const volatile void*));
extern "C" void __sanitizer_print_stack_trace();

// The same limit `make fuzz` gives libFuzzer (-malloc_limit_mb): an input
// that makes the program allocate this much at once is a fault (a length
// from the input trusted before its bytes arrived, say).
constexpr size_t kAllocationLimit = size_t(VL_FUZZ_MALLOC_LIMIT_MB) << 20;

void CheckAllocation(const volatile void*, size_t size)
{
    if (size <= kAllocationLimit)
        return;
    // No allocation in here: this runs inside malloc.
    char line[160];
    const int n = std::snprintf(line, sizeof line, "fuzz replay: one allocation of %zu bytes, above the limit of %zu\n",
                                size, kAllocationLimit);
    if (n > 0)
        (void)!::write(2, line, size_t(n));
    __sanitizer_print_stack_trace();
    std::_Exit(1);
}

void NoteFree(const volatile void*) {}
#endif

QStringList InputFiles(const QString& path)
{
    const QFileInfo info(path);
    if (info.isFile())
        return {path};
    QStringList files;
    if (info.isDir()) {
        // Sorted, so a failing run names the same input each time.
        const QFileInfoList entries = QDir(path).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries)
            if (!entry.fileName().startsWith(QLatin1Char('.')) && entry.fileName() != QLatin1String("README.md"))
                files << entry.filePath();
    }
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <target> <file or folder>...\n", argv[0]);
        return 2;
    }
    const ReplayTarget* target = kReplayTargets;
    while (target->name && std::strcmp(target->name, argv[1]) != 0)
        ++target;
    if (!target->name) {
        std::fprintf(stderr, "no fuzz target %s\n", argv[1]);
        return 2;
    }
    // The target sees the command line it would see alone.
    argv[1] = argv[0];
    --argc;
    ++argv;
#ifdef VL_REPLAY_ALLOCATION_LIMIT
    __sanitizer_install_malloc_and_free_hooks(CheckAllocation, NoteFree);
#endif
    if (target->initialize)
        target->initialize(&argc, &argv);
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        if (!QFileInfo::exists(path)) {
            std::fprintf(stderr, "no such input: %s\n", argv[i]);
            return 1;
        }
        for (const QString& file : InputFiles(path)) {
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
                return 1;
            }
            const QByteArray bytes = f.readAll();
            // Named before it runs: a crash report then says which input it was.
            std::fprintf(stderr, "replaying %s (%lld bytes)\n", qPrintable(file), static_cast<long long>(bytes.size()));
            target->testOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
            ++replayed;
        }
    }
    if (replayed == 0) {
        std::fprintf(stderr, "no inputs to replay\n");
        return 1;
    }
    std::printf("%d inputs replayed\n", replayed);
    return 0;
}

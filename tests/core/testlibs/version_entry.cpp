// A foreign library with a version entry, built twice: one copy answers
// 6.10.7601, the other fails after scribbling over the record.
#include <cstdint>

namespace {
struct Record {
    uint32_t cbSize;
    uint32_t major;
    uint32_t minor;
    uint32_t build;
    uint32_t platform;
};
} // namespace

extern "C" __attribute__((visibility("default"))) int32_t DllGetVersion(Record* record)
{
#ifdef VL_ENTRY_FAILS
    record->major = 99;
    record->minor = 98;
    record->build = 97;
    return -2147467259;  // a failure code: negative
#else
    // Answer only a request made the documented way.
    if (record->cbSize != sizeof(Record) || record->major || record->minor || record->build || record->platform)
        return -2147024809;
    record->major = 6;
    record->minor = 10;
    record->build = 7601;
    return 0;
#endif
}

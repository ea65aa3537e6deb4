#pragma once
// The largest single allocation any thread makes while a watch is on. A
// reader that sizes a buffer by a length its input announces, before the
// bytes arrive, shows here as one allocation of that length, whatever the
// read then does with it. It needs the allocator hooks of a sanitizer build
// (AddressSanitizer, ThreadSanitizer); Available() says whether they are
// there, and without them nothing is measured.
#include <atomic>
#include <cstddef>

extern "C" __attribute__((weak)) int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void*, size_t), void (*free_hook)(const volatile void*));

namespace testsupport {

class LargestAllocation {
public:
    LargestAllocation()
    {
        Install();
        State().largest.store(0);
        State().watching.fetch_add(1);
    }
    ~LargestAllocation() { State().watching.fetch_sub(1); }
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;

    static bool Available() { return Install(); }
    // Bytes of the largest allocation since this watch began.
    size_t Bytes() const { return State().largest.load(); }

private:
    struct Shared {
        std::atomic<int> watching{0};
        std::atomic<size_t> largest{0};
    };
    static Shared& State()
    {
        // Never destroyed: the hooks stay installed until the process ends.
        static Shared* shared = new Shared;
        return *shared;
    }
    // Runs inside malloc: no allocation here.
    static void OnMalloc(const volatile void*, size_t size)
    {
        Shared& s = State();
        if (s.watching.load(std::memory_order_relaxed) == 0)
            return;
        size_t seen = s.largest.load(std::memory_order_relaxed);
        while (size > seen && !s.largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
        }
    }
    static void OnFree(const volatile void*) {}
    static bool Install()
    {
        static const bool installed = [] {
            (void)State();
            return __sanitizer_install_malloc_and_free_hooks != nullptr
                   && __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
        }();
        return installed;
    }
};

} // namespace testsupport

#pragma once
// Hand-over points that ThreadSanitizer cannot see for itself: Qt's event
// queue and queued calls synchronise inside Qt, which is not built with the
// sanitizer, so a message's contents would look like a race between the
// thread that posted it and the one that handles it. The poster marks the
// object it hands over, the receiver marks it taken; in other builds both are
// nothing.
#if defined(__SANITIZE_THREAD__)
#define VL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VL_THREAD_SANITIZER 1
#endif
#endif

#ifdef VL_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
inline void HandOver(const void* object) { __tsan_release(const_cast<void*>(object)); }
inline void TakeOver(const void* object) { __tsan_acquire(const_cast<void*>(object)); }
#else
inline void HandOver(const void*) {}
inline void TakeOver(const void*) {}
#endif

/*
 * Asks the kernel for the calling thread's number by system call.
 */
#include "platform/ThreadId.h"

#include <sys/syscall.h>
#include <unistd.h>

int32_t CurrentThreadId32()
{
    return static_cast<int32_t>(::syscall(SYS_gettid));
}

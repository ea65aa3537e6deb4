#include "platform/HeapSettings.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void UseFixedHeapThresholds()
{
#if defined(__GLIBC__)
    // Setting either threshold fixes both: neither moves from then on.
    mallopt(M_MMAP_THRESHOLD, kHeapMapApartBytes);
    mallopt(M_TRIM_THRESHOLD, kHeapKeepFreedBytes);
#endif
}

#include "heap_trim.h"

#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void returnFreedHeapMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void mapLargeBlocksSeparately()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

void returnFreedHeapMemoryLater()
{
    static bool scheduled = false;
    if (scheduled)
        return;
    scheduled = true;
    // A second on, the writes that follow a load (the pending reminders after their rebuild, each ~1 MB with
    // its SQLite copies for 10,000 items) have freed their buffers too.
    QTimer::singleShot(1000, [] {
        scheduled = false;
        returnFreedHeapMemory();
    });
}

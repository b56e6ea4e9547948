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

void returnFreedHeapMemoryLater()
{
    static bool scheduled = false;
    if (scheduled)
        return;
    scheduled = true;
    QTimer::singleShot(0, [] {
        scheduled = false;
        returnFreedHeapMemory();
    });
}

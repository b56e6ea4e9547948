#include "heap_trim.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(Q_OS_LINUX)
#include <sys/mman.h>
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
    // A second after the last request: by then the writes that follow a load (the pending reminders after
    // their rebuild, each ~1 MB with its SQLite copies for 10,000 items) have freed their buffers too, and
    // a request made meanwhile (the reminders' own save) is not answered by a trim that came before it.
    static QPointer<QTimer> timer;
    if (!timer) {
        if (!QCoreApplication::instance()) {
            returnFreedHeapMemory();
            return;
        }
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setInterval(1000);
        QObject::connect(timer, &QTimer::timeout, [] { returnFreedHeapMemory(); });
    }
    timer->start();
}

void preferHugePages(const void* data, qsizetype bytes)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr quintptr hugePage = 2 * 1024 * 1024;
    const auto begin = (reinterpret_cast<quintptr>(data) + hugePage - 1) & ~(hugePage - 1);
    const auto end = (reinterpret_cast<quintptr>(data) + quintptr(bytes)) & ~(hugePage - 1);
    if (!data || bytes <= 0 || end <= begin)
        return;
    // Advice only: where the system has none to give, the buffer fills as before.
    (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

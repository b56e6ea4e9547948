#include "app_entry.h"

#include <cstdlib> // names the C library (__GLIBC__)
#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char** argv)
{
#if defined(__GLIBC__)
    // glibc raises this threshold whenever a large block is freed; after that, the stored lists' large
    // decode blocks come out of each pool thread's arena and stay resident once freed (~1 MB a thread).
    // A fixed threshold hands every large block back to the system when it is freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    return plindo_app_main(argc, argv);
}

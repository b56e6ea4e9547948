/*
 * Adds lookup counts to a caller's counter, which must outlive its registration.
 */
#include "record_index.h"

namespace {
qint64* g_counter = nullptr;
} // namespace

void RecordLookupProbe::setCounter(qint64* counter)
{
    g_counter = counter;
}

void RecordLookupProbe::count(qint64 examined)
{
    if (g_counter)
        *g_counter += examined;
}

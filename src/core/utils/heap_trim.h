#pragma once

#include <QtGlobal>

// Hands memory freed by a large, short-lived job (decoding every stored record, a big sync pass) back to
// the system. The allocator keeps freed blocks of every thread that decoded, which would otherwise stay
// in the process's resident memory for good.
void returnFreedHeapMemory();
// The same once the event loop has settled: a job that ends inside a coroutine still holds its frames and
// futures (and the records they carry) until the loop has run, and the writes it set off free theirs
// later. Several requests before then trim once.
void returnFreedHeapMemoryLater();
// Called once at start: blocks of 256 KiB and more get their own mapping, returned whole when freed. The
// allocator would otherwise raise that bound after the first large block is freed and carve later large
// blocks (decode buffers, lists of records) out of the heap, where they leave holes among the records
// that outlive them.
void mapLargeBlocksSeparately();
// Asks the system to back a large buffer that is about to be filled with huge pages: filling tens of
// megabytes page by page costs one fault per 4 KiB, which dominates reading a long list at start-up. Only
// the whole huge pages inside the range are advised; a buffer already written or too small is left as is.
void preferHugePages(const void* data, qsizetype bytes);

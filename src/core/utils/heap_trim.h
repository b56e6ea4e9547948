#pragma once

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

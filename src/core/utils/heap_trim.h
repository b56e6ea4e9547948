#pragma once

// Hands memory freed by a large, short-lived job (decoding every stored record, a big sync pass) back to
// the system. The allocator keeps freed blocks of every thread that decoded, which would otherwise stay
// in the process's resident memory for good.
void returnFreedHeapMemory();
// The same on the event loop's next turn: a job that ends inside a coroutine still holds its frames and
// futures (and the records they carry) until the loop has run. Several requests before then trim once.
void returnFreedHeapMemoryLater();

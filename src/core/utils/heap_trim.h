#pragma once

// Hands memory freed by a large, short-lived job (decoding every stored record, a big sync pass) back to
// the system. The allocator keeps freed blocks of every thread that decoded, which would otherwise stay
// in the process's resident memory for good.
void returnFreedHeapMemory();


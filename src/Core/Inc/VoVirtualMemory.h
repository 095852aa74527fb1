// Whole reservations of virtual memory, on 64 KB boundaries.
//
// The pooled allocator keys its bookkeeping on the 64 KB slot of an address, so every piece it
// takes from the system must start on such a boundary, as Windows' VirtualAlloc guarantees.
// Here the memory comes from mmap; unlike VirtualFree, a release names its size again.
#pragma once

#include <cstddef>

#include "CoreTypes.h"

// Commits Bytes of zero-filled read-write memory starting on a 64 KB boundary; null when refused.
void* appVirtualAlloc(size_t Bytes);

// Releases what appVirtualAlloc(Bytes) returned; 0 when the system refuses.
UBOOL appVirtualFree(void* Ptr, size_t Bytes);

// The system's page size in bytes.
int32_t appVirtualPageSize();

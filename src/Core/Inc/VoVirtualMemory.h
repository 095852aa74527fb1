// Whole reservations of virtual memory, on 64 KB boundaries.
//
// The pooled allocator keys its bookkeeping on the 64 KB slot of an address, so every piece it
// takes from the system must start on such a boundary, as Windows' VirtualAlloc guarantees.
// Here the memory comes from mmap; unlike VirtualFree, a release names its size again. Like a
// Windows reservation, a piece holds its last 64 KB slot whole, so no other mapping shares a
// slot with it.
#pragma once

#include <atomic>
#include <cstddef>

#include "CoreTypes.h"

// Commits Bytes of zero-filled read-write memory starting on a 64 KB boundary; null when refused.
void* appVirtualAlloc(size_t Bytes);

// Releases what appVirtualAlloc(Bytes) returned; 0 when the system refuses.
UBOOL appVirtualFree(void* Ptr, size_t Bytes);

// Takes back what appVirtualAlloc(Bytes) returned but keeps its address range mapped, for
// appVirtualRecommit: meanwhile it is not a virtual address, as after appVirtualFree. Unlike a
// release and a new reservation, keeping costs no system call and no TLB flush.
void appVirtualKeep(void* Ptr, size_t Bytes);

// Gives the pages of a kept piece back to the system; they read as zero when next touched.
// 0 when the system refuses.
UBOOL appVirtualDecommit(void* Ptr, size_t Bytes);

// Hands a kept piece out again as appVirtualAlloc(Bytes) would; its content is whatever its
// pages held, zero after appVirtualDecommit.
void appVirtualRecommit(void* Ptr, size_t Bytes);

// One bit per 64 KB slot of the user address space, set while the slot belongs to a piece
// appVirtualAlloc handed out; null until the first piece.
extern std::atomic<uint64_t*> GVirtualSlotBits;

// Whether Ptr lies in a piece appVirtualAlloc handed out and that is not yet released. It takes
// no lock, so any thread may ask about any address: operator delete tells the pooled
// allocator's blocks from the C runtime's by it, so it is inline.
inline UBOOL appIsVirtualAddress(const void* Ptr)
{
    const uintptr_t Slot = reinterpret_cast<uintptr_t>(Ptr) >> 16;
    uint64_t* Bits = GVirtualSlotBits.load(std::memory_order_acquire);
    // Past the 47-bit user address space no slot is ever set.
    if (!Bits || (Slot >> 31))
        return 0;
    return (std::atomic_ref<uint64_t>(Bits[Slot / 64]).load(std::memory_order_relaxed) >> (Slot % 64)) & 1;
}

// The system's page size in bytes.
int32_t appVirtualPageSize();

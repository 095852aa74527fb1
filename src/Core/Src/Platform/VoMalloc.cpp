#include "VoMalloc.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sanitizer/asan_interface.h>

#include "Config/VoLocalize.h"
#include "VoOutputDevice.h"
#include "VoVirtualMemory.h"

int32_t GPageSize = 0;

void appErrorOutOfMemory()
{
    appError(LocalizeError("OutOfMemory", "Core"));
}

namespace
{
constexpr size_t NEW_LIMIT = 0x80000000u;

// Only its address matters: it tells the threads apart without a call.
thread_local char GThreadMarker;
std::atomic<const char*> GMallocThread{nullptr};

bool IsMallocThread()
{
    return GMallocThread.load(std::memory_order_relaxed) == &GThreadMarker;
}

// A pooled block freed on another thread, linked through its own first bytes (every block has
// at least 16) until GMalloc's thread frees it. Only that thread takes from the stack, and it
// takes all at once, so pushes need no protection against reuse of a popped head.
struct FForeignFree
{
    FForeignFree* Next;
};
std::atomic<FForeignFree*> GForeignFrees{nullptr};

// Under AddressSanitizer a block smaller than the link has the rest poisoned as its red zone:
// the link's bytes are lifted first, the pool poisons the whole block again when it frees it.
void QueueForeignFree(void* Ptr)
{
    ASAN_UNPOISON_MEMORY_REGION(Ptr, sizeof(FForeignFree));
    auto* Block = new (Ptr) FForeignFree{GForeignFrees.load(std::memory_order_relaxed)};
    while (!GForeignFrees.compare_exchange_weak(Block->Next, Block, std::memory_order_release, std::memory_order_relaxed))
    {
    }
}

void FreeForeignFrees()
{
    if (!GForeignFrees.load(std::memory_order_relaxed))
        return;
    FForeignFree* Block = GForeignFrees.exchange(nullptr, std::memory_order_acquire);
    while (Block)
    {
        FForeignFree* Next = Block->Next;
        GMalloc->Free(Block);
        Block = Next;
    }
}

// Room for the worst placement of an aligned block and for the address kept before it.
size_t AlignmentOverhead(size_t Alignment)
{
    return Alignment ? std::max(Alignment, sizeof(void*)) + sizeof(void*) : 0;
}

bool NewRequestFits(size_t Size, size_t Alignment)
{
    const size_t Overhead = AlignmentOverhead(Alignment);
    return Overhead < NEW_LIMIT && Size < NEW_LIMIT - Overhead;
}

void* AlignWithinBlock(void* Raw, size_t Alignment)
{
    const uintptr_t Mask = std::max(Alignment, sizeof(void*)) - 1;
    void* Aligned = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(Raw) + sizeof(void*) + Mask) & ~Mask);
    memcpy(static_cast<uint8_t*>(Aligned) - sizeof(void*), &Raw, sizeof(Raw));
    return Aligned;
}
} // namespace

void appSetMallocThread()
{
    GMallocThread.store(&GThreadMarker, std::memory_order_relaxed);
}

namespace
{
// The request is known to fit.
void* MallocNewFitting(size_t Size, size_t Alignment)
{
    const bool bMallocThread = IsMallocThread();
    if (bMallocThread)
        FreeForeignFrees();
    // Every C++ allocation, even of nothing, needs an address of its own.
    const size_t Bytes = std::max<size_t>(Size + AlignmentOverhead(Alignment), 1);
    void* Raw = bMallocThread ? GMalloc->Malloc(uint32_t(Bytes), "new") : malloc(Bytes);
    return Raw && Alignment ? AlignWithinBlock(Raw, Alignment) : Raw;
}
} // namespace

void* appTryMallocNew(size_t Size, size_t Alignment)
{
    return NewRequestFits(Size, Alignment) ? MallocNewFitting(Size, Alignment) : nullptr;
}

void* appMallocNew(size_t Size, size_t Alignment)
{
    if (!NewRequestFits(Size, Alignment))
        appErrorOutOfMemory();
    void* Ptr = MallocNewFitting(Size, Alignment);
    if (!Ptr)
    {
        fprintf(stderr, "operator new: no memory for %zu bytes (allocator not initialised?)\n", Size);
        abort();
    }
    return Ptr;
}

// Only the pooled allocator takes memory from appVirtualAlloc; the plain one, like the other
// threads, uses the C runtime's heap, so whatever is not pooled goes back there.
void appFreeNew(void* Ptr, size_t Alignment)
{
    const bool bMallocThread = IsMallocThread();
    if (bMallocThread)
        FreeForeignFrees();
    if (!Ptr)
        return;
    if (Alignment)
        memcpy(&Ptr, static_cast<uint8_t*>(Ptr) - sizeof(void*), sizeof(Ptr));
    if (!appIsVirtualAddress(Ptr))
        free(Ptr);
    else if (bMallocThread)
        GMalloc->Free(Ptr);
    else
        QueueForeignFree(Ptr);
}

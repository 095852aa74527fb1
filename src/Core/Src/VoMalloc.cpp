#include "VoMalloc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "VoLocalize.h"
#include "VoOutputDevice.h"

int32_t GPageSize = 0;

void appErrorOutOfMemory()
{
    const char* Text = LocalizeError("OutOfMemory", "Core");
    GError->Log(Text);
    // Only a device that drops errors, the placeholder before start-up, comes back here.
    fprintf(stderr, "%s\n", Text);
    abort();
}

namespace
{
constexpr size_t NEW_LIMIT = 0x80000000u;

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

void* appTryMallocNew(size_t Size, size_t Alignment)
{
    if (!NewRequestFits(Size, Alignment))
        return nullptr;
    // Every C++ allocation, even of nothing, needs an address of its own.
    const size_t Bytes = std::max<size_t>(Size + AlignmentOverhead(Alignment), 1);
    void* Raw = GMalloc->Malloc(uint32_t(Bytes), "new");
    return Raw && Alignment ? AlignWithinBlock(Raw, Alignment) : Raw;
}

void* appMallocNew(size_t Size, size_t Alignment)
{
    if (!NewRequestFits(Size, Alignment))
        appErrorOutOfMemory();
    void* Ptr = appTryMallocNew(Size, Alignment);
    if (!Ptr)
    {
        fprintf(stderr, "operator new: no memory for %zu bytes (allocator not initialised?)\n", Size);
        abort();
    }
    return Ptr;
}

void appFreeNew(void* Ptr, size_t Alignment)
{
    if (!Ptr)
        return;
    if (Alignment)
        memcpy(&Ptr, static_cast<uint8_t*>(Ptr) - sizeof(void*), sizeof(Ptr));
    GMalloc->Free(Ptr);
}

#include "VoVirtualMemory.h"

#include <sys/mman.h>
#include <unistd.h>

static constexpr size_t RESERVATION_ALIGNMENT = 65536;

static size_t RoundUpToPage(size_t Bytes)
{
    const size_t PageSize = size_t(appVirtualPageSize());
    return (Bytes + PageSize - 1) & ~(PageSize - 1);
}

// mmap promises only page alignment: map one alignment unit more than needed, then cut away
// the pages before the first 64 KB boundary and those past the end.
void* appVirtualAlloc(size_t Bytes)
{
    const size_t Size = RoundUpToPage(Bytes);
    const size_t Mapped = Size + RESERVATION_ALIGNMENT;
    void* Raw = mmap(nullptr, Mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (Raw == MAP_FAILED)
        return nullptr;

    const uintptr_t Start = reinterpret_cast<uintptr_t>(Raw);
    const uintptr_t Aligned = (Start + RESERVATION_ALIGNMENT - 1) & ~uintptr_t(RESERVATION_ALIGNMENT - 1);
    const size_t Head = Aligned - Start;
    const size_t Tail = Mapped - Head - Size;
    if (Head)
        munmap(Raw, Head);
    if (Tail)
        munmap(reinterpret_cast<void*>(Aligned + Size), Tail);
    return reinterpret_cast<void*>(Aligned);
}

UBOOL appVirtualFree(void* Ptr, size_t Bytes)
{
    return munmap(Ptr, RoundUpToPage(Bytes)) == 0;
}

int32_t appVirtualPageSize()
{
    static const int32_t PageSize = int32_t(sysconf(_SC_PAGESIZE));
    return PageSize;
}

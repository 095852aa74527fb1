#include "VoVirtualMemory.h"

#include <sys/mman.h>
#include <unistd.h>

static constexpr size_t RESERVATION_ALIGNMENT = 65536;
// The user part of the x86-64 address space.
static constexpr uintptr_t ADDRESS_LIMIT = uintptr_t(1) << 47;
static constexpr size_t SLOT_BITS_BYTES = ADDRESS_LIMIT / RESERVATION_ALIGNMENT / 8;

// Its 256 MB are only address space: a page of it is committed when first written, and one
// page covers 2 GB of addresses.
std::atomic<uint64_t*> GVirtualSlotBits{nullptr};

static uint64_t* ReserveSlotBits()
{
    void* Bits = mmap(nullptr, SLOT_BITS_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                      -1, 0);
    if (Bits == MAP_FAILED)
        return nullptr;
    GVirtualSlotBits.store(static_cast<uint64_t*>(Bits), std::memory_order_release);
    return static_cast<uint64_t*>(Bits);
}

static uint64_t* SlotBits()
{
    static uint64_t* const Bits = ReserveSlotBits();
    return Bits;
}

// A slot is marked before its memory is handed out and cleared before it is unmapped, so a
// slot read as marked is never one the system has given to someone else.
static void MarkSlots(uint64_t* Bits, uintptr_t Start, size_t Size, bool bOwned)
{
    for (uintptr_t Slot = Start / RESERVATION_ALIGNMENT; Slot < (Start + Size) / RESERVATION_ALIGNMENT; Slot++)
    {
        std::atomic_ref<uint64_t> Word(Bits[Slot / 64]);
        const uint64_t Bit = uint64_t(1) << (Slot % 64);
        if (bOwned)
            Word.fetch_or(Bit, std::memory_order_relaxed);
        else
            Word.fetch_and(~Bit, std::memory_order_relaxed);
    }
}

static size_t RoundUpToSlot(size_t Bytes)
{
    return (Bytes + RESERVATION_ALIGNMENT - 1) & ~(RESERVATION_ALIGNMENT - 1);
}

// mmap promises only page alignment: map one alignment unit more than needed, then cut away
// the pages before the first 64 KB boundary and those past the end.
void* appVirtualAlloc(size_t Bytes)
{
    uint64_t* Bits = SlotBits();
    if (!Bits || Bytes >= ADDRESS_LIMIT)
        return nullptr;
    const size_t Size = RoundUpToSlot(Bytes);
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
    MarkSlots(Bits, Aligned, Size, true);
    return reinterpret_cast<void*>(Aligned);
}

UBOOL appVirtualFree(void* Ptr, size_t Bytes)
{
    const size_t Size = RoundUpToSlot(Bytes);
    MarkSlots(SlotBits(), reinterpret_cast<uintptr_t>(Ptr), Size, false);
    return munmap(Ptr, Size) == 0;
}

int32_t appVirtualPageSize()
{
    static const int32_t PageSize = int32_t(sysconf(_SC_PAGESIZE));
    return PageSize;
}

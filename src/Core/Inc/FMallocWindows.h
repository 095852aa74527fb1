// The pooled allocator.
//
// Requests of up to 32768 bytes come from 49 size classes, each a list of pools of at most
// 64 KB taken whole from the system; larger requests are system reservations of their own.
// Blocks carry no header: the record of a pool lives outside it, found from any address by
// the page map (16 MB region -> block of 256 records, one per 64 KB slot), and free runs live
// inside the free blocks. This rests on every piece of system memory starting on a 64 KB
// boundary, so a pool owns exactly one slot. An empty pool goes straight back to the system as
// far as the figures tell, but its address range is kept for the next pool of any class:
// unmapping and mapping again (with the TLB flushes that come with it) would cost more than
// all the blocks' requests together. Its pages stay while the pools in use and the emptied
// pools holding pages together stay within the recent peak of pools in use, so that a program
// that frees a level and loads the next one does not fault every page in again; pages above
// that peak go back to the system (see KeptPoolLimit). A freed large block likewise keeps its
// range and pages for the next large request of as many slots, within KEPT_LARGE_SLOTS: the
// tables a package load makes are made again, at the same sizes, by the next load. While a
// page hold is open (a package load), nothing goes back at all: emptied pools and freed large
// blocks are all kept, and the limits are applied when the last hold closes.
//
// Malloc and Free of pooled sizes are constant time. There is no locking: only the thread that
// called Init may use it; operator new serves the others from the C runtime's heap.
//
// Under AddressSanitizer the sanitizer cannot see a pooled block freed (the pool keeps its
// memory), so the allocator tells it: every byte of a pool or large block that is not in a
// live allocation is poisoned, the free runs' headers included (the allocator lifts the poison
// for the moment it reads or writes one), and an allocation is unpoisoned for exactly the bytes
// asked for, so that the rest of its block stands as a red zone. A use after free, or past the
// end into the block's slack, is then reported where it happens. Without the sanitizer the
// calls are empty.
#pragma once

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <new>

#include "VoCmdLine.h"
#include "VoMalloc.h"
#include "VoOutputDevice.h"
#include "VoPageHold.h"
#include "VoParse.h"
#include "VoVirtualMemory.h"

// "MEMSTAT": the memory report at exit (and of the "MEM" command) holds the pool table.
extern const FDeferredOption GMemStatSwitch;

class FMallocWindows : public FMalloc, public FPageHold
{
public:
    // Emptied pools keep their pages up to the highest number of pools in use during the
    // current and the previous epoch of pool events (a pool made or emptied; at least
    // POOL_EPOCH_EVENTS of them, and twice the recent peak of pools in use; or ended early by
    // EndEpoch, which the program calls as its time passes), less the pools in use now, and at least KEPT_COMMITTED_POOLS (4 MB) always. When an
    // epoch ends the limit is worked out again and the pages of the emptied pools above it go
    // back at once: pages a program no longer needs are held for two epochs of its pool
    // activity or of its time at most, and a program that frees a level and loads the next faults none in.
    static constexpr int32_t KEPT_COMMITTED_POOLS = 64;
    static constexpr int32_t POOL_EPOCH_EVENTS = 1024;
    // Freed large blocks keep their range and pages while the kept ones together hold at most
    // this many 64 KB slots (4 MB); keeping another sends the least recently freed back first,
    // and a block of more slots goes back at once.
    static constexpr int32_t KEPT_LARGE_SLOTS = 64;

    void* Malloc(uint32_t Count, const char* Tag) override;
    void* Realloc(void* Ptr, uint32_t NewCount, const char* Tag) override;
    void Free(void* Ptr) override;
    void DumpAllocs() override;
    void HeapCheck() override;
    void Init() override;
    void Exit() override {}
    int32_t GetCurrentUsed() override;
    void BeginPageHold() override { PageHolds++; }
    void EndPageHold() override;
    void EndEpoch() override;
    // How often pages went back to the system (a pool's pages decommitted, a block or a table
    // released), for tests of what a hold keeps.
    int64_t GetPageReleases() const { return PageReleases; }

private:
    static constexpr uint32_t POOL_COUNT = 49;
    static constexpr uint32_t POOL_MAX = 32769;
    static constexpr uint32_t POOL_SLOT = 65536;
    static constexpr uint32_t RECORDS_PER_REGION = 256;
    // Sizes are 32-bit; a system request from 2 GB on cannot be counted.
    static constexpr uint64_t LARGE_LIMIT = 0x80000000u;

    // Up to 128 bytes the quarter steps are rounded to 16, leaving duplicates that never
    // receive a pool: a request goes to the first class of a run of equal sizes.
    static constexpr uint32_t BLOCK_SIZES[POOL_COUNT] = {
        16, 16, 16, 16, 16, 32, 32, 32, 32, 48, 48, 64, 64,
        80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 640, 768, 896, 1024,
        1280, 1536, 1792, 2048, 2560, 3072, 3584, 4096, 5120, 6144, 7168, 8192,
        10240, 12288, 14336, 16384, 20480, 24576, 28672, 32768,
    };

    struct FPoolInfo;

    struct FPoolTable
    {
        FPoolInfo* AvailablePools;
        FPoolInfo* FullPools;
        uint32_t BlockSize;
    };

    // Written into free pool memory: Blocks consecutive free blocks start here.
    struct FFreeRun
    {
        FFreeRun* Next;
        uint32_t Blocks;
    };

    // One 64 KB slot of addresses: a pool, or a large allocation (Table is LargeTable).
    struct FPoolInfo
    {
        uint32_t Bytes;        // pooled: usable bytes; large: the requested size
        uint32_t SystemBytes;  // Bytes rounded up to the page size
        uint32_t Taken;        // blocks handed out
        uint8_t* Base;
        FPoolTable* Table;
        FFreeRun* FirstMem;    // null when the pool is full
        FPoolInfo* Next;
        FPoolInfo** PrevLink;  // the link that points here

        void Link(FPoolInfo*& Head)
        {
            if (Head)
                Head->PrevLink = &Next;
            Next = Head;
            PrevLink = &Head;
            Head = this;
        }

        void Unlink()
        {
            if (Next)
                Next->PrevLink = PrevLink;
            *PrevLink = Next;
        }
    };
    static_assert(sizeof(FPoolInfo) * RECORDS_PER_REGION == 14336);

    // A slot is free while its Records is null.
    struct FPageMapEntry
    {
        uint64_t Key;
        FPoolInfo* Records;
    };

    void* MallocPooled(FPoolTable& Table);
    static void FetchForWriting(const uint8_t* Block, uint32_t BlockSize);
    void* MallocLarge(uint32_t Count);
    uint8_t* ReuseKeptLarge(uint32_t SystemBytes);
    void KeepLarge(FPoolInfo& Block);
    void KeepLargeWithinLimit(FPoolInfo& Block);
    FPoolInfo* TakeKeptLarge(int32_t Index);
    static int32_t SlotsOf(uint64_t Bytes) { return int32_t((Bytes + POOL_SLOT - 1) / POOL_SLOT); }
    void AddPool(FPoolTable& Table);
    uint8_t* ReuseKeptPool();
    void KeepEmptyPool(FPoolInfo& Pool);
    void DecommitPool(FPoolInfo& Pool);
    int32_t KeptPoolLimit() const;
    int32_t EpochLength() const;
    void CountPoolEvent();
    void StartEpoch();
    void TrimKeptPools();
    void FreePooled(FPoolInfo& Pool, void* Ptr);
    static FFreeRun* WriteRun(void* At, FFreeRun* Next, uint32_t Blocks);
    static FFreeRun ReadRun(const FFreeRun* Run);
    static void KeepOnly(void* Ptr, uint32_t Count, uint32_t BlockBytes);
    void* MoveTo(void* Ptr, uint32_t NewCount, uint32_t KeptBytes, const char* Tag);

    FPoolInfo* FindOrAddPoolTable(const void* Address);
    FPoolInfo* FindPoolInfo(const void* Address);
    static FPageMapEntry& ProbePageMap(FPageMapEntry* Map, int32_t Capacity, uint64_t Key);
    void GrowPageMap();

    void* AllocateFromSystem(uint32_t Bytes);
    void ReleaseToSystem(void* Ptr, uint32_t Bytes);
    void AddSystem(int32_t Bytes);
    void AddUsed(int32_t Bytes);

    void DumpPoolTable();

    FPoolTable PoolTable[POOL_COUNT] = {};
    FPoolTable LargeTable = {};
    // Records of emptied pools whose slot is kept: with their pages, and without.
    FPoolInfo* KeptPools = nullptr;
    int32_t KeptPoolCount = 0;
    FPoolInfo* DecommittedPools = nullptr;
    // Records of freed large blocks kept with their pages, least recently freed first; each
    // holds at least one slot, so the slot limit bounds their count.
    FPoolInfo* KeptLarge[KEPT_LARGE_SLOTS] = {};
    int32_t KeptLargeCount = 0;
    int32_t KeptLargeSlots = 0;
    // Freed large blocks a page hold keeps beyond the limit, with their pages.
    FPoolInfo* HeldLarge = nullptr;
    int32_t PageHolds = 0;
    int64_t PageReleases = 0;
    // What the kept pages' limit follows: pools linked in a class now, and their peaks.
    int32_t PoolsInUse = 0;
    int32_t EpochPeak = 0;
    int32_t LastEpochPeak = 0;
    int32_t EpochEvents = 0;
    FPageMapEntry* PageMap = nullptr;
    int32_t PageMapCount = 0;
    int32_t PageMapCapacity = 0;
    FPoolTable* SizeToTable[POOL_MAX] = {};
    UBOOL MemInit = 0;
    int32_t SystemCurrent = 0;
    int32_t SystemPeak = 0;
    int32_t UsedCurrent = 0;
    int32_t UsedPeak = 0;
    int32_t CurrentAllocs = 0;
    int32_t TotalAllocs = 0;
};

// Only the class tables are set up: a static allocator starts zeroed, so the page map and the
// counters need nothing.
inline void FMallocWindows::Init()
{
    check(!MemInit);
    MemInit = 1;
    appSetMallocThread();

    GPageSize = appVirtualPageSize();
    check(!(GPageSize&(GPageSize-1)));

    LargeTable = {nullptr, nullptr, 0};
    for (uint32_t i = 0; i < POOL_COUNT; i++)
        PoolTable[i] = {nullptr, nullptr, BLOCK_SIZES[i]};

    uint32_t Class = 0;
    for (uint32_t n = 0; n < POOL_MAX; n++)
    {
        while (PoolTable[Class].BlockSize < n)
            Class++;
        SizeToTable[n] = &PoolTable[Class];
    }
    check(POOL_MAX-1==PoolTable[POOL_COUNT-1].BlockSize);
}

// Both kinds of block come out poisoned whole; the bytes asked for are lifted here.
inline void* FMallocWindows::Malloc(uint32_t Count, const char* /*Tag*/)
{
    if (Count == 0)
        return nullptr;
    CurrentAllocs++;
    TotalAllocs++;
    void* Result = Count < POOL_MAX ? MallocPooled(*SizeToTable[Count]) : MallocLarge(Count);
    ASAN_UNPOISON_MEMORY_REGION(Result, Count);
    return Result;
}

// A free run's header, written into poisoned memory and left poisoned.
inline FMallocWindows::FFreeRun* FMallocWindows::WriteRun(void* At, FFreeRun* Next, uint32_t Blocks)
{
    ASAN_UNPOISON_MEMORY_REGION(At, sizeof(FFreeRun));
    auto* Run = new (At) FFreeRun{Next, Blocks};
    ASAN_POISON_MEMORY_REGION(At, sizeof(FFreeRun));
    return Run;
}

inline FMallocWindows::FFreeRun FMallocWindows::ReadRun(const FFreeRun* Run)
{
    ASAN_UNPOISON_MEMORY_REGION(Run, sizeof(FFreeRun));
    const FFreeRun Copy = *Run;
    ASAN_POISON_MEMORY_REGION(Run, sizeof(FFreeRun));
    return Copy;
}

// Of a block of BlockBytes kept where it is, Count bytes stay usable and the rest is red zone.
inline void FMallocWindows::KeepOnly([[maybe_unused]] void* Ptr, [[maybe_unused]] uint32_t Count,
                                     [[maybe_unused]] uint32_t BlockBytes)
{
    ASAN_POISON_MEMORY_REGION(Ptr, BlockBytes);
    ASAN_UNPOISON_MEMORY_REGION(Ptr, Count);
}

// Asks the cache for the lines of a block that is about to be written, up to FETCH_AHEAD_BYTES:
// the whole of a short string's or a small array's block, for a few instructions a request.
inline void FMallocWindows::FetchForWriting(const uint8_t* Block, uint32_t BlockSize)
{
    constexpr uint32_t FETCH_AHEAD_BYTES = 512;
    constexpr uint32_t LINE_BYTES = 64;
    const uint8_t* End = Block + (BlockSize < FETCH_AHEAD_BYTES ? BlockSize : FETCH_AHEAD_BYTES);
    for (const uint8_t* Line = Block; Line < End; Line += LINE_BYTES)
        __builtin_prefetch(Line, 1);
}

// A run is used from its end, so its header block goes last. The block the run gives next is
// fetched as this one is handed out: a load makes thousands of blocks of a class in a row and
// fills each at once, and when each block's lines were first asked for by its writes, those
// stores held up the code behind them (reading a package of 500-character strings took a sixth
// longer). A block freed and made again at once is in the cache already; its fetch costs little.
inline void* FMallocWindows::MallocPooled(FPoolTable& Table)
{
    if (!Table.AvailablePools)
        AddPool(Table);
    FPoolInfo* Pool = Table.AvailablePools;
    Pool->Taken++;

    FFreeRun* Run = Pool->FirstMem;
    const FFreeRun Left = ReadRun(Run);
    const uint32_t Blocks = Left.Blocks - 1;
    void* Result = reinterpret_cast<uint8_t*>(Run) + Blocks * Table.BlockSize;
    if (Blocks > 0)
    {
        WriteRun(Run, Left.Next, Blocks);
        FetchForWriting(reinterpret_cast<const uint8_t*>(Run) + (Blocks - 1) * Table.BlockSize, Table.BlockSize);
    }
    else
    {
        Pool->FirstMem = Left.Next;
        if (!Pool->FirstMem)
        {
            Pool->Unlink();
            Pool->Link(Table.FullPools);
        }
    }
    AddUsed(int32_t(Table.BlockSize));
    return Result;
}

inline void FMallocWindows::AddPool(FPoolTable& Table)
{
    const uint32_t Bytes = POOL_SLOT - POOL_SLOT % Table.BlockSize;
    const uint32_t Blocks = POOL_SLOT / Table.BlockSize;
    uint8_t* Base = KeptPools || DecommittedPools ? ReuseKeptPool() : static_cast<uint8_t*>(AllocateFromSystem(Bytes));

    FPoolInfo* Pool = FindOrAddPoolTable(Base);
    Pool->Link(Table.AvailablePools);
    Pool->Base = Base;
    Pool->Bytes = Bytes;
    Pool->SystemBytes = (Bytes + GPageSize - 1) & ~uint32_t(GPageSize - 1);
    Pool->Table = &Table;
    Pool->Taken = 0;
    ASAN_POISON_MEMORY_REGION(Base, Bytes);
    Pool->FirstMem = WriteRun(Base, nullptr, Blocks);
    AddSystem(int32_t(Pool->SystemBytes));

    PoolsInUse++;
    EpochPeak = std::max(EpochPeak, PoolsInUse);
    CountPoolEvent();
}

// The most recently emptied pool first: its pages are the likeliest to be in the caches.
inline uint8_t* FMallocWindows::ReuseKeptPool()
{
    FPoolInfo* Kept = KeptPools;
    if (Kept)
        KeptPoolCount--;
    else
        Kept = DecommittedPools;
    Kept->Unlink();
    appVirtualRecommit(Kept->Base, POOL_SLOT);
    return Kept->Base;
}

inline void FMallocWindows::KeepEmptyPool(FPoolInfo& Pool)
{
    appVirtualKeep(Pool.Base, POOL_SLOT);
    PoolsInUse--;
    if (PageHolds || KeptPoolCount < KeptPoolLimit())
    {
        Pool.Link(KeptPools);
        KeptPoolCount++;
    }
    else
        DecommitPool(Pool);
    CountPoolEvent();
}

inline void FMallocWindows::DecommitPool(FPoolInfo& Pool)
{
    PageReleases++;
    if (!appVirtualDecommit(Pool.Base, POOL_SLOT))
        appFailAssert("VirtualFree( Ptr, 0, MEM_DECOMMIT )!=0", __FILE__, __LINE__);
    Pool.Link(DecommittedPools);
}

inline int32_t FMallocWindows::KeptPoolLimit() const
{
    return std::max(KEPT_COMMITTED_POOLS, std::max(EpochPeak, LastEpochPeak) - PoolsInUse);
}

// An epoch spans at least twice the recent peak of pools in use: freeing a level and loading
// the next one then ends at most one epoch, and the peak that the level set is still recent
// when the next load takes the pools again.
inline int32_t FMallocWindows::EpochLength() const
{
    return std::max(POOL_EPOCH_EVENTS, 2 * std::max(EpochPeak, LastEpochPeak));
}

// Within an epoch every emptied pool fits the limit (it was in use in this epoch or the one
// before), so only the end of an epoch lowers it.
inline void FMallocWindows::CountPoolEvent()
{
    if (++EpochEvents < EpochLength())
        return;
    StartEpoch();
    if (!PageHolds)
        TrimKeptPools();
}

inline void FMallocWindows::StartEpoch()
{
    EpochEvents = 0;
    LastEpochPeak = EpochPeak;
    EpochPeak = PoolsInUse;
}

// A quiet program's time ends epochs too: a peak two calls old no longer keeps pages. Within a
// hold nothing changes, so that a load's burst stays one epoch.
inline void FMallocWindows::EndEpoch()
{
    if (PageHolds)
        return;
    StartEpoch();
    TrimKeptPools();
}

// The pages of the emptied pools above the limit go back, the most recently emptied first.
inline void FMallocWindows::TrimKeptPools()
{
    while (KeptPoolCount > KeptPoolLimit())
    {
        FPoolInfo* Pool = KeptPools;
        Pool->Unlink();
        KeptPoolCount--;
        DecommitPool(*Pool);
    }
}

// The size is rounded in 64 bits: in 32 it could wrap to a small reservation.
inline void* FMallocWindows::MallocLarge(uint32_t Count)
{
    const uint64_t SystemSize = (uint64_t(Count) + GPageSize - 1) & ~uint64_t(GPageSize - 1);
    if (SystemSize >= LARGE_LIMIT)
        appErrorOutOfMemory();
    uint8_t* Base = ReuseKeptLarge(uint32_t(SystemSize));
    if (!Base)
        Base = static_cast<uint8_t*>(AllocateFromSystem(uint32_t(SystemSize)));

    FPoolInfo* Pool = FindOrAddPoolTable(Base);
    Pool->Base = Base;
    Pool->Bytes = Count;
    Pool->SystemBytes = uint32_t(SystemSize);
    Pool->Table = &LargeTable;
    ASAN_POISON_MEMORY_REGION(Base, SystemSize);
    AddSystem(int32_t(SystemSize));
    AddUsed(int32_t(Count));
    return Base;
}

// The most recently freed block of as many slots, handed out again; null when none is kept.
inline uint8_t* FMallocWindows::ReuseKeptLarge(uint32_t SystemBytes)
{
    const int32_t Slots = SlotsOf(SystemBytes);
    for (FPoolInfo* Held = HeldLarge; Held; Held = Held->Next)
    {
        if (SlotsOf(Held->SystemBytes) != Slots)
            continue;
        Held->Unlink();
        appVirtualRecommit(Held->Base, SystemBytes);
        return Held->Base;
    }
    for (int32_t i = KeptLargeCount - 1; i >= 0; i--)
    {
        if (SlotsOf(KeptLarge[i]->SystemBytes) != Slots)
            continue;
        FPoolInfo* Kept = TakeKeptLarge(i);
        appVirtualRecommit(Kept->Base, SystemBytes);
        return Kept->Base;
    }
    return nullptr;
}

inline void FMallocWindows::KeepLarge(FPoolInfo& Block)
{
    if (!PageHolds)
    {
        KeepLargeWithinLimit(Block);
        return;
    }
    appVirtualKeep(Block.Base, Block.SystemBytes);
    Block.Link(HeldLarge);
}

inline void FMallocWindows::KeepLargeWithinLimit(FPoolInfo& Block)
{
    const int32_t Slots = SlotsOf(Block.SystemBytes);
    if (Slots > KEPT_LARGE_SLOTS)
    {
        ReleaseToSystem(Block.Base, Block.SystemBytes);
        return;
    }
    while (KeptLargeSlots + Slots > KEPT_LARGE_SLOTS)
    {
        FPoolInfo* Oldest = TakeKeptLarge(0);
        ReleaseToSystem(Oldest->Base, Oldest->SystemBytes);
    }
    appVirtualKeep(Block.Base, Block.SystemBytes);
    KeptLarge[KeptLargeCount++] = &Block;
    KeptLargeSlots += Slots;
}

// Takes the record at Index off the kept list, the later ones moving up.
inline FMallocWindows::FPoolInfo* FMallocWindows::TakeKeptLarge(int32_t Index)
{
    FPoolInfo* Kept = KeptLarge[Index];
    std::copy(KeptLarge + Index + 1, KeptLarge + KeptLargeCount, KeptLarge + Index);
    KeptLargeCount--;
    KeptLargeSlots -= SlotsOf(Kept->SystemBytes);
    return Kept;
}

inline void FMallocWindows::Free(void* Ptr)
{
    if (!Ptr)
        return;
    CurrentAllocs--;
    FPoolInfo* Pool = FindPoolInfo(Ptr);
    if (Pool->Table != &LargeTable)
    {
        FreePooled(*Pool, Ptr);
        return;
    }
    UsedCurrent -= int32_t(Pool->Bytes);
    SystemCurrent -= int32_t(Pool->SystemBytes);
    ASAN_POISON_MEMORY_REGION(Ptr, Pool->SystemBytes);
    KeepLarge(*Pool);
}

// Free runs are never merged; a pool whose last block comes back is released even when it is
// its class's only one (its address range is kept).
inline void FMallocWindows::FreePooled(FPoolInfo& Pool, void* Ptr)
{
    FPoolTable& Table = *Pool.Table;
    if (!Pool.FirstMem)
    {
        Pool.Unlink();
        Pool.Link(Table.AvailablePools);
    }
    ASAN_POISON_MEMORY_REGION(Ptr, Table.BlockSize);
    Pool.FirstMem = WriteRun(Ptr, Pool.FirstMem, 1);
    UsedCurrent -= int32_t(Table.BlockSize);

    if (--Pool.Taken == 0)
    {
        Pool.Unlink();
        KeepEmptyPool(Pool);
        SystemCurrent -= int32_t(Pool.SystemBytes);
    }
}

// A pooled block stays only while its class is still the one for the new size, so shrinking
// into a smaller class moves it. A large block stays while the new size fills at least two
// thirds of its pages.
inline void* FMallocWindows::Realloc(void* Ptr, uint32_t NewCount, const char* Tag)
{
    if (NewCount == 0)
    {
        if (Ptr)
            Free(Ptr);
        return nullptr;
    }
    if (!Ptr)
        return Malloc(NewCount, Tag);

    FPoolInfo* Pool = FindPoolInfo(Ptr);
    if (Pool->Table != &LargeTable)
    {
        const uint32_t BlockSize = Pool->Table->BlockSize;
        if (NewCount <= BlockSize && SizeToTable[NewCount] == Pool->Table)
        {
            KeepOnly(Ptr, NewCount, BlockSize);
            return Ptr;
        }
        return MoveTo(Ptr, NewCount, std::min(NewCount, BlockSize), Tag);
    }
    if (NewCount <= Pool->SystemBytes && 3 * NewCount >= 2 * Pool->SystemBytes)
    {
        AddUsed(int32_t(NewCount) - int32_t(Pool->Bytes));
        Pool->Bytes = NewCount;
        KeepOnly(Ptr, NewCount, Pool->SystemBytes);
        return Ptr;
    }
    return MoveTo(Ptr, NewCount, std::min(NewCount, Pool->Bytes), Tag);
}

// A pooled block's kept bytes may reach into its red zone: they are copied whatever they hold.
inline void* FMallocWindows::MoveTo(void* Ptr, uint32_t NewCount, uint32_t KeptBytes, const char* Tag)
{
    void* New = Malloc(NewCount, Tag);
    ASAN_UNPOISON_MEMORY_REGION(Ptr, KeptBytes);
    memcpy(New, Ptr, KeptBytes);
    Free(Ptr);
    return New;
}

inline FMallocWindows::FPoolInfo* FMallocWindows::FindOrAddPoolTable(const void* Address)
{
    if (PageMapCount * 2 + 2 > PageMapCapacity)
        GrowPageMap();
    const uint64_t Key = reinterpret_cast<uintptr_t>(Address) >> 24;
    FPageMapEntry& Entry = ProbePageMap(PageMap, PageMapCapacity, Key);
    if (!Entry.Records)
    {
        Entry.Key = Key;
        Entry.Records = static_cast<FPoolInfo*>(AllocateFromSystem(sizeof(FPoolInfo) * RECORDS_PER_REGION));
        PageMapCount++;
    }
    return &Entry.Records[(reinterpret_cast<uintptr_t>(Address) >> 16) & (RECORDS_PER_REGION - 1)];
}

// Only for addresses this allocator handed out: their region is always in the map.
inline FMallocWindows::FPoolInfo* FMallocWindows::FindPoolInfo(const void* Address)
{
    const uint64_t Key = reinterpret_cast<uintptr_t>(Address) >> 24;
    FPageMapEntry& Entry = ProbePageMap(PageMap, PageMapCapacity, Key);
    return &Entry.Records[(reinterpret_cast<uintptr_t>(Address) >> 16) & (RECORDS_PER_REGION - 1)];
}

// The slot holding Key, or the free slot where it belongs. The map is never more than half
// full, so a free slot always ends the probe.
inline FMallocWindows::FPageMapEntry& FMallocWindows::ProbePageMap(FPageMapEntry* Map, int32_t Capacity, uint64_t Key)
{
    const uint64_t Mask = uint64_t(Capacity - 1);
    uint64_t Index = ((Key * 0x9E3779B1u) >> 8) & Mask;
    while (Map[Index].Records && Map[Index].Key != Key)
        Index = (Index + 1) & Mask;
    return Map[Index];
}

inline void FMallocWindows::GrowPageMap()
{
    const int32_t NewCapacity = PageMapCapacity ? PageMapCapacity * 2 : 256;
    auto* NewMap = static_cast<FPageMapEntry*>(AllocateFromSystem(uint32_t(NewCapacity) * sizeof(FPageMapEntry)));
    for (int32_t i = 0; i < PageMapCapacity; i++)
        if (PageMap[i].Records)
            ProbePageMap(NewMap, NewCapacity, PageMap[i].Key) = PageMap[i];
    if (PageMap)
        ReleaseToSystem(PageMap, uint32_t(PageMapCapacity) * sizeof(FPageMapEntry));
    PageMap = NewMap;
    PageMapCapacity = NewCapacity;
}

inline void* FMallocWindows::AllocateFromSystem(uint32_t Bytes)
{
    void* Ptr = appVirtualAlloc(Bytes);
    if (!Ptr)
        appErrorOutOfMemory();
    return Ptr;
}

// The range may be mapped again by anyone: it leaves without poison.
inline void FMallocWindows::ReleaseToSystem(void* Ptr, uint32_t Bytes)
{
    PageReleases++;
    ASAN_UNPOISON_MEMORY_REGION(Ptr, Bytes);
    if (!appVirtualFree(Ptr, Bytes))
        appFailAssert("VirtualFree( Ptr, 0, MEM_RELEASE )!=0", __FILE__, __LINE__);
}

// A closing hold that was never opened (the allocator was swapped in during a load) changes
// nothing.
inline void FMallocWindows::EndPageHold()
{
    if (PageHolds == 0 || --PageHolds > 0)
        return;
    TrimKeptPools();
    while (FPoolInfo* Held = HeldLarge)
    {
        Held->Unlink();
        KeepLargeWithinLimit(*Held);
    }
}

inline void FMallocWindows::AddSystem(int32_t Bytes)
{
    SystemCurrent += Bytes;
    SystemPeak = std::max(SystemPeak, SystemCurrent);
}

inline void FMallocWindows::AddUsed(int32_t Bytes)
{
    UsedCurrent += Bytes;
    UsedPeak = std::max(UsedPeak, UsedCurrent);
}

// Large allocations are not walked: their table's lists stay empty.
inline void FMallocWindows::HeapCheck()
{
    for (FPoolTable& Table : PoolTable)
    {
        for (FPoolInfo** PoolPtr = &Table.AvailablePools; *PoolPtr; PoolPtr = &(*PoolPtr)->Next)
        {
            FPoolInfo* Pool = *PoolPtr;
            check(Pool->PrevLink==PoolPtr);
            check(Pool->FirstMem);
            for (const FFreeRun* Run = Pool->FirstMem; Run;)
            {
                const FFreeRun Header = ReadRun(Run);
                const FFreeRun* Free = &Header;
                check(Free->Blocks>0);
                Run = Free->Next;
            }
        }
        for (FPoolInfo** PoolPtr = &Table.FullPools; *PoolPtr; PoolPtr = &(*PoolPtr)->Next)
        {
            FPoolInfo* Pool = *PoolPtr;
            check(Pool->PrevLink==PoolPtr);
            check(!Pool->FirstMem);
        }
    }
}

inline void FMallocWindows::DumpAllocs()
{
    HeapCheck();
    constexpr double Megabyte = 1.0 / 1024.0 * (1.0 / 1024.0);
    GLog->Log(NAME_Log, "Memory Allocation Status");
    GLog->Logf(NAME_Log, "Curr Memory % 5.3fM / % 5.3fM", UsedCurrent * Megabyte, SystemCurrent * Megabyte);
    GLog->Logf(NAME_Log, "Peak Memory % 5.3fM / % 5.3fM", UsedPeak * Megabyte, SystemPeak * Megabyte);
    GLog->Logf(NAME_Log, "Allocs      % 6i Current / % 6i Total", CurrentAllocs, TotalAllocs);
    if (ParseParam(appCmdLine(), *GMemStatSwitch))
        DumpPoolTable();
}

inline int32_t FMallocWindows::GetCurrentUsed()
{
    return SystemCurrent;
}

// Per class: its pools, live blocks, pool bytes, and the pool bytes not in live blocks. The
// column of total allocations is not kept and reads 0.
inline void FMallocWindows::DumpPoolTable()
{
    auto Efficiency = [](int64_t Used, int64_t Waste) { return Used ? 100.0 * double(Used) / double(Used + Waste) : 100.0; };

    GLog->Log(NAME_Log, "Block Size Num Pools Cur Allocs Total Allocs Mem Used Mem Waste Efficiency");
    GLog->Log(NAME_Log, "---------- --------- ---------- ------------ -------- --------- ----------");
    int32_t TotalPools = 0;
    int32_t TotalTaken = 0;
    int64_t TotalUsed = 0;
    int64_t TotalWaste = 0;
    for (const FPoolTable& Table : PoolTable)
    {
        int32_t Pools = 0;
        int32_t Taken = 0;
        int64_t Used = 0;
        for (const FPoolInfo* List : {Table.FullPools, Table.AvailablePools})
            for (const FPoolInfo* Pool = List; Pool; Pool = Pool->Next)
            {
                Pools++;
                Taken += int32_t(Pool->Taken);
                Used += Pool->Bytes;
            }
        const int64_t Waste = Used - int64_t(Table.BlockSize) * Taken;
        GLog->Logf(NAME_Log, "% 10i % 9i % 10i % 11iK % 7iK % 8iK % 9.2f%%", int32_t(Table.BlockSize), Pools, Taken, 0,
                   int32_t(Used / 1024), int32_t(Waste / 1024), Efficiency(Used, Waste));
        TotalPools += Pools;
        TotalTaken += Taken;
        TotalUsed += Used;
        TotalWaste += Waste;
    }
    GLog->Logf(NAME_Log, "BlkOverall % 9i % 10i % 11iK % 7iK % 8iK % 9.2f%%", TotalPools, TotalTaken, 0,
               int32_t(TotalUsed / 1024), int32_t(TotalWaste / 1024), Efficiency(TotalUsed, TotalWaste));
}

// The resource cache: set-up, creation with eviction, flushing and ageing.
#include "VoCache.h"

#include <algorithm>

#include "VoMalloc.h"
#include "VoOutputDevice.h"
#include "VoPlatform.h"

// The one cache object of this file; nothing works on it until Init has run, and Create stops on a
// check before that.
FResourceCache GCache;

namespace
{
// What the clock readings around a measurement cost; a shorter span counts as 0.
constexpr int32_t MEASURE_CYCLES = 34;

// The subtraction is unsigned, so a counter that wraps in between does no harm: from 0xFFFFFFF0 to
// 0x40 is 80 cycles, which counts as 46.
int32_t CyclesSince(uint32_t Start)
{
    const int32_t Span = static_cast<int32_t>(appCycles() - Start) - MEASURE_CYCLES;
    return std::max(Span, 0);
}

// An item's unlocked cost is its size, capped below one lock's weight: a larger cost would
// read as a lock that nothing ever gives back.
int32_t UnlockedCostOf(int32_t Size)
{
    return std::min(Size, FResourceCache::COST_LOCKED - 1);
}

// Sizes are not stored: an item reaches up to the next item's data. LastItem has no next item and
// must not be passed here.
int32_t SizeOf(const FResourceItem* Item)
{
    return static_cast<int32_t>(Item->LinearNext->Data - Item->Data);
}

uint32_t IdHigh(uint64_t Id)
{
    return static_cast<uint32_t>(Id >> 32);
}

uint32_t IdLow(uint64_t Id)
{
    return static_cast<uint32_t>(Id);
}
}

// MaxItems must cover one record per segment and one for LastItem, and BytesToAllocate must be
// above 0, since the end of the chain is linked to the last segment's item.
void FResourceCache::Init(int32_t BytesToAllocate, int32_t MaxItems, uint8_t* Memory, int32_t SegmentSize)
{
    check(Initialized==0);
    SessionCount++;
    MemTotal = BytesToAllocate;
    ItemsTotal = MaxItems;
    MruId = 0;
    MruItem = nullptr;

    // A block handed in by the caller is used as it is; the caller then says through Exit's
    // FreeMemory whether appFree gets it.
    CacheMemory = Memory ? Memory : static_cast<uint8_t*>(appMalloc(static_cast<uint32_t>(MemTotal), "CacheMemory"));
    ItemMemory = static_cast<FResourceItem*>(
        appMalloc(static_cast<uint32_t>(MaxItems) * static_cast<uint32_t>(sizeof(FResourceItem)), "CacheItems"));
    UnusedItems = nullptr;
    // Filling from the back leaves record 0 at the head of the free list.
    for (int32_t i = MaxItems - 1; i >= 0; i--)
    {
        ItemMemory[i].LinearNext = UnusedItems;
        UnusedItems = &ItemMemory[i];
    }

    // One free item per segment, chained in address order.
    FResourceItem* Previous = nullptr;
    int32_t Segment = 0;
    // A SegmentSize of 0 makes the whole memory one segment. With 1000 bytes and a size of 400,
    // items start at 0, 400 and 800, and the last segment is just 200 bytes long.
    const int32_t Step = SegmentSize ? SegmentSize : MemTotal;
    for (int32_t Offset = 0; Offset < MemTotal; Offset += Step, Segment++)
    {
        FResourceItem* Item = TakeRecord(CacheMemory + Offset, static_cast<uint8_t>(Segment));
        Item->LinearPrev = Previous;
        if (Previous)
            Previous->LinearNext = Item;
        else
            CacheItems = Item;
        Previous = Item;
    }
    // The end marker holds no memory. It gives the last real item its size, and its segment number
    // is one past the last, so it is not merged with a free item before it.
    LastItem = TakeRecord(CacheMemory + MemTotal, static_cast<uint8_t>(Segment));
    LastItem->LinearPrev = Previous;
    Previous->LinearNext = LastItem;

    std::fill(std::begin(HashItems), std::end(HashItems), nullptr);
    // CheckState insists on this flag, so it is set first.
    Initialized = 1;
    CheckState();
}

void FResourceCache::Exit(UBOOL FreeMemory)
{
    if (!Initialized)
        return;
    // The check reads the item records, so it must come before they are freed.
    CheckState();
    SessionCount++;
    appFree(ItemMemory);
    ItemMemory = nullptr;
    if (FreeMemory)
        appFree(CacheMemory);
    CacheMemory = nullptr;
    Initialized = 0;
}

// The record comes back with id 0, which marks a free item, and without links; the caller puts it
// into the address chain. An empty free list stops the program here.
FResourceItem* FResourceCache::TakeRecord(uint8_t* Data, uint8_t Segment)
{
    check(UnusedItems != NULL);
    FResourceItem* Item = UnusedItems;
    UnusedItems = Item->LinearNext;
    *Item = FResourceItem{0, Data, 0, Segment, 0, nullptr, nullptr, nullptr};
    return Item;
}

// The record forgets its id: a user that kept it (GetKept) must not find its item there.
void FResourceCache::ReleaseRecord(FResourceItem* Item)
{
    Item->Id = 0;
    // LinearNext now chains the free list, so the item must have left the address chain before
    // this.
    Item->LinearNext = UnusedItems;
    UnusedItems = Item;
}

// The removed item's bytes fall to the item before it, whose size now reaches to the next one.
// Both neighbours must exist, so neither the first item nor LastItem may be passed.
void FResourceCache::UnlinkLinear(FResourceItem* Item)
{
    Item->LinearPrev->LinearNext = Item->LinearNext;
    Item->LinearNext->LinearPrev = Item->LinearPrev;
}

// The item is found through its id's bucket, so callers must clear or replace the id only
// afterwards. Walking the links rather than the items makes the head of a bucket no special case.
void FResourceCache::Unhash(FResourceItem* Item)
{
    for (FResourceItem** Link = &HashItems[GHash(Item->Id)]; *Link; Link = &(*Link)->HashNext)
    {
        if (*Link == Item)
        {
            *Link = Item->HashNext;
            Item->HashNext = nullptr;
            return;
        }
    }
    appErrorf("Unhashed item");
}

FResourceItem* FResourceCache::FindHashed(uint64_t Id) const
{
    for (FResourceItem* Item = HashItems[GHash(Id)]; Item; Item = Item->HashNext)
    {
        // Different ids can share a bucket, so the whole id is compared.
        if (Item->Id == Id)
            return Item;
    }
    return nullptr;
}

// A window slides over the items in address order: it grows by its last item and, while it
// has room, shrinks from its first. Sums are 64 bits wide, since a window of many items can
// add up past 32. The best sum starts at one lock's weight, so a window with a lock never
// wins; among equal sums the first window found does.
bool FResourceCache::FindCheapestRun(int32_t CreateSize, int32_t Alignment, int32_t SafetyPad,
                                     FResourceItem*& BestFirst, FResourceItem*& BestLast) const
{
    const int64_t Needed = static_cast<int64_t>(CreateSize) + SafetyPad;
    int64_t BestCost = COST_LOCKED;
    int64_t Sum = 0;
    FResourceItem* First = CacheItems;
    BestFirst = nullptr;
    // Example with items of 100 bytes costing 50, 10 and 20, a need of 150 and an alignment of 4:
    // items 1 and 2 fit at cost 60, then items 2 and 3 at cost 30, and the second run wins.
    for (FResourceItem* Last = CacheItems; Last != LastItem; Last = Last->LinearNext)
    {
        Sum += Last->Cost;
        while (First != Last->LinearNext && Last->LinearNext->Data - AlignUp(First->Data, Alignment) >= Needed)
        {
            // Segment numbers rise with the address, so equal numbers at both ends mean that the
            // run crosses no segment border.
            if (Sum < BestCost && First->Segment == Last->Segment)
            {
                BestCost = Sum;
                BestFirst = First;
                BestLast = Last;
            }
            Sum -= First->Cost;
            First = First->LinearNext;
        }
    }
    // BestLast has a meaning only when this is true.
    return BestFirst != nullptr;
}

void FResourceCache::ReportNoRoom(uint64_t Id, int32_t CreateSize, int32_t Alignment, int32_t SafetyPad)
{
    // The listing goes out before the error is raised, so the log shows what filled the cache.
    Exec("DUMPCACHE", *GLog);
    int32_t NumLocked = 0;
    int32_t BytesLocked = 0;
    int32_t BytesTotal = 0;
    for (FResourceItem* Item = CacheItems; Item != LastItem; Item = Item->LinearNext)
    {
        BytesTotal += SizeOf(Item);
        if (IsLocked(Item))
        {
            NumLocked++;
            BytesLocked += SizeOf(Item);
        }
    }
    appErrorf("Create %08x.%08X failed: Size=%i Pad=%i Align=%i NumLocked=%i BytesLocked=%i/%i", IdHigh(Id),
              IdLow(Id), CreateSize, SafetyPad, Alignment, NumLocked, BytesLocked, BytesTotal);
}

// Returns aligned memory for Id and hands its item back with one lock on it. Id must not be in the
// cache already, as no search for it is made here and CheckState rejects duplicates.
uint8_t* FResourceCache::Create(uint64_t Id, FResourceItem*& Item, int32_t CreateSize, int32_t Alignment,
                                int32_t SafetyPad)
{
    check(Initialized);
    check(CreateSize > 0);
    check(Id != 0);
    const uint32_t StartCycles = appCycles();
    NumCreates++;

    FResourceItem* First = nullptr;
    FResourceItem* Last = nullptr;
    if (!FindCheapestRun(CreateSize, Alignment, SafetyPad, First, Last))
    {
        ReportNoRoom(Id, CreateSize, Alignment, SafetyPad);
        return nullptr;
    }

    // Everything after the run's first item joins it.
    for (FResourceItem* Victim = Last; Victim != First;)
    {
        // Going backwards ends at First, which stays in the chain and so takes over the bytes of
        // each item removed.
        FResourceItem* Previous = Victim->LinearPrev;
        if (Victim->Id)
            Unhash(Victim);
        UnlinkLinear(Victim);
        ReleaseRecord(Victim);
        Victim = Previous;
    }
    if (First->Id)
        Unhash(First);
    First->Id = Id;
    First->Time = static_cast<uint16_t>(Time);
    // The new item starts with one lock, which keeps it out of any run until the lock is given
    // back.
    First->Cost = UnlockedCostOf(CreateSize) + COST_LOCKED;
    First->HashNext = HashItems[GHash(Id)];
    HashItems[GHash(Id)] = First;

    // Bytes skipped for alignment stay in the item: data at 100 aligned to 16 gives 112, and with
    // a size of 50 the rest starts at 162.
    uint8_t* Result = AlignUp(First->Data, Alignment);
    FResourceItem* Next = First->LinearNext;
    // Without a spare record the rest simply stays part of this item.
    if (UnusedItems && Result + CreateSize < Next->Data)
    {
        // A free neighbour in the same segment is stretched down over the rest, since two free
        // items side by side would break the rule CheckState tests.
        if (Next->Id == 0 && Next->Segment == First->Segment)
            Next->Data = Result + CreateSize;
        else
        {
            FResourceItem* Rest = TakeRecord(Result + CreateSize, First->Segment);
            Rest->LinearPrev = First;
            Rest->LinearNext = Next;
            First->LinearNext = Rest;
            Next->LinearPrev = Rest;
        }
    }
    if (UnusedItems && Result - First->Data >= 256)
        appErrorf("Bizarre cache alignment");

    Item = First;
    // Overwriting the pair also drops a reference to an item that was evicted above.
    MruItem = First;
    MruId = Id;
    CreateCycles += CyclesSince(StartCycles);
    return Result;
}

// Frees the items whose id agrees with Id in the bits of Mask: with Id 0x1203 and Mask 0xFF, those
// whose low byte is 03. A locked item is passed over when IgnoreLocked is set and is an error
// otherwise.
void FResourceCache::Flush(uint64_t Id, uint32_t Mask, UBOOL IgnoreLocked)
{
    MruId = 0;
    MruItem = nullptr;
    if (!Initialized)
        return;
    // Must come before the test for a full mask, so that an id of 0 empties the cache whatever
    // mask came with it.
    if (Id == 0)
        Mask = 0;

    if (Mask == 0xFFFFFFFF)
    {
        if (FResourceItem* Item = FindHashed(Id))
        {
            // FlushItem clears the id that Unhash needs, so unhashing comes first. A locked item
            // stays in the cache and therefore stays hashed.
            if (!IsLocked(Item))
                Unhash(Item);
            FlushItem(Item, IgnoreLocked);
        }
        return;
    }

    for (FResourceItem* Item = CacheItems; Item != LastItem;)
    {
        if (Item->Id && (Item->Id & Mask) == (Id & Mask))
        {
            if (!IsLocked(Item))
                Unhash(Item);
            // The item may have been merged away, so the walk goes on from the one FlushItem
            // returns.
            Item = FlushItem(Item, IgnoreLocked);
        }
        else
            Item = Item->LinearNext;
    }
    if (Mask == 0 && !IgnoreLocked)
        CheckAllFree();
}

// Frees an unlocked, already unhashed item, merges it with free neighbours of its segment and
// returns the item to visit next. With free space at 0, the item at 100, free space at 300 and a
// used item at 500, one free item from 0 to 500 remains and the used one is returned.
FResourceItem* FResourceCache::FlushItem(FResourceItem* Item, UBOOL IgnoreLocked)
{
    if (IsLocked(Item))
    {
        if (!IgnoreLocked)
            appErrorf("Flushed locked cache object %08X.%08X", IdHigh(Item->Id), IdLow(Item->Id));
        return Item->LinearNext;
    }
    Item->Id = 0;
    Item->Cost = 0;
    FResourceItem* Previous = Item->LinearPrev;
    if (Previous && Previous->Id == 0 && Previous->Segment == Item->Segment)
    {
        UnlinkLinear(Item);
        ReleaseRecord(Item);
        Item = Previous;
    }
    // Item may by now be the previous one, which has taken over the bytes, so the next item is
    // read from it.
    FResourceItem* Next = Item->LinearNext;
    if (Next->Id == 0 && Next->Segment == Item->Segment)
    {
        UnlinkLinear(Next);
        ReleaseRecord(Next);
    }
    return Item->LinearNext;
}

// After a full flush each segment must again be a single free item, numbered from 0 in address
// order, as Init left it.
void FResourceCache::CheckAllFree()
{
    check(CacheItems!=NULL);
    int32_t ExpectSegment = 0;
    for (FResourceItem* TestItem = CacheItems; TestItem != LastItem; TestItem = TestItem->LinearNext)
    {
        check(TestItem->Id==0);
        check(TestItem->Segment==ExpectSegment++);
    }
}

// Only the unlocked part of a cost ages: the weight of the locks stays whole.
void FResourceCache::Tick()
{
    MruId = 0;
    MruItem = nullptr;
    ItemsFresh = ItemsStale = ItemsLocked = 0;
    MemFresh = MemStale = 0;
    const uint32_t StartCycles = appCycles();

    for (FResourceItem* Item = CacheItems; Item != LastItem; Item = Item->LinearNext)
    {
        if (!Item->Id)
            continue;
        // Counting comes before Time moves on, so the ages are those of the tick now ending.
        CountItem(Item);
        if (AgeOf(Item) != 0)
        {
            const int32_t Unlocked = Item->Cost & (COST_LOCKED - 1);
            // An item not used lately loses a 32nd of its cost per tick and gets cheaper to evict:
            // 6400 becomes 6200. Below 32 the shift gives 0 and the cost stays.
            Item->Cost -= Unlocked >> 5;
        }
    }

    // Adding as unsigned lets the counter wrap without signed overflow.
    Time = static_cast<int32_t>(static_cast<uint32_t>(Time) + 1);
    TickCycles += CyclesSince(StartCycles);
}

void FResourceCache::CountItem(const FResourceItem* Item)
{
    if (IsLocked(Item))
        ItemsLocked++;
    else if (AgeOf(Item) == 0)
    {
        ItemsFresh++;
        MemFresh += SizeOf(Item);
    }
    else
    {
        ItemsStale++;
        MemStale += SizeOf(Item);
    }
}

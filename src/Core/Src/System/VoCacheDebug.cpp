// The resource cache's listing, statistics line and structure check.
#include "VoCache.h"

#include "VoOutputDevice.h"
#include "VoParse.h"
#include "VoPlatform.h"
#include "VoText.h"

namespace
{
double CyclesToMilliseconds(int32_t Cycles)
{
    return Cycles * GSecondsPerCycle * 1000.0;
}
}

// Returns 0 for a command that is not its own. The null test in the loop lets the listing run
// while there is no item chain yet.
UBOOL FResourceCache::Exec(const char* Cmd, FOutputDevice& Ar)
{
    if (!ParseCommand(Cmd, "DUMPCACHE"))
        return 0;
    for (FResourceItem* Item = CacheItems; Item && Item != LastItem; Item = Item->LinearNext)
    {
        // The lock is tested first, so a locked item reads as such whatever its age.
        const char* State = IsLocked(Item) ? "Locked" : !Item->Id ? "Empty" : AgeOf(Item) < 1 ? "Fresh" : "Stale";
        Ar.Logf("%02X [%i]: %s", static_cast<uint32_t>(Item->Id & 0xFF),
                static_cast<int32_t>(Item->LinearNext->Data - Item->Data), State);
    }
    return 1;
}

// The counts and cycles cover the time since the last call, as they are cleared below; the fresh,
// stale and item figures are those of the last Tick.
void FResourceCache::Status(char* Result, int32_t Size)
{
    char Line[1024];
    appSprintf(Line, "Gets=%04i (%04.1f) Crts=%03i (%04.1f) Fresh=%03iK Stale=%03iK Items=%03i Tick=%04.1f", NumGets,
               0.0, NumCreates, CyclesToMilliseconds(CreateCycles), MemFresh / 1024, MemStale / 1024,
               ItemsFresh + ItemsStale + ItemsLocked, CyclesToMilliseconds(TickCycles));
    appStrncpy(Result, Line, Size);
    NumGets = 0;
    NumCreates = 0;
    CreateCycles = 0;
    TickCycles = 0;
}

// Walks the address chain, the free records and the hash table and stops on the first disagreement
// between them.
void FResourceCache::CheckState()
{
    check(Initialized == 1);
    check(CacheItems != NULL);

    // Each item must start where the one before ended, from the start of the memory to its end, so
    // no byte is lost or owned twice.
    uint8_t* ExpectedPointer = CacheMemory;
    int32_t ItemCount = 0;
    int32_t UsedItemCount = 0;
    UBOOL WasFree = 0;
    for (FResourceItem* Item = CacheItems; Item != LastItem; Item = Item->LinearNext)
    {
        check(Item->Data == ExpectedPointer);
        check(Item->LinearNext);
        check(Item->LinearNext->LinearPrev == Item);
        if (Item->Id == 0)
            check(!WasFree);
        if (Item != CacheItems)
        {
            check(Item->LinearPrev);
            check(Item->LinearPrev->LinearNext == Item);
        }
        if (Item->Id)
        {
            // A used item must be in its own id's bucket exactly once, or Unhash would fail or
            // leave a stale link.
            int32_t HashedCount = 0;
            for (FResourceItem* Hashed = HashItems[GHash(Item->Id)]; Hashed; Hashed = Hashed->HashNext)
                HashedCount += Hashed == Item;
            check(HashedCount!=0);
            check(HashedCount==1);
            UsedItemCount++;
        }
        // Two free neighbours in one segment should have been merged.
        WasFree = Item->Id == 0 && Item->LinearNext->Segment == Item->Segment;
        ExpectedPointer = Item->LinearNext->Data;
        ItemCount++;
    }
    check(ExpectedPointer == CacheMemory + MemTotal);
    for (FResourceItem* Unused = UnusedItems; Unused; Unused = Unused->LinearNext)
        ItemCount++;
    // The extra one is LastItem, which neither loop counts: 100 records with 3 segments after Init
    // are 3 + 96 + 1.
    check(ItemCount+1==ItemsTotal);

    int32_t HashCount = 0;
    for (uint32_t i = 0; i < HASH_COUNT; i++)
    {
        for (FResourceItem* Item = HashItems[i]; Item; Item = Item->HashNext)
        {
            check(GHash(Item->Id) == i);
            for (FResourceItem* Other = Item->HashNext; Other; Other = Other->HashNext)
                check(Other->Id != Item->Id);
            HashCount++;
        }
    }
    // Equal counts rule out a hashed item that is no longer in the address chain.
    check(HashCount == UsedItemCount);
}

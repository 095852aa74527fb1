#include "VoObjectHash.h"

#include <cstring>

#include "VoMalloc.h"

constinit FObjectHash GObjHash;

void FObjectHash::Empty()
{
    if (Bins != First)
        appFree(Bins);
    Bins = First;
    SplitBits = 0;
    Count = 0;
    std::memset(First, 0, sizeof(First));
}

// Each bin splits into two: the one whose next split bit is 0 and the one whose bit is 1. Its
// chain is dealt out from the head, each object appended to its new bin's tail, so each new
// chain keeps the old one's order.
void FObjectHash::Grow()
{
    const int32_t NewSplitBits = SplitBits + 1;
    const uint32_t NewCount = uint32_t(OBJECT_HASH_BINS) << NewSplitBits;
    auto** NewBins = static_cast<UObject**>(appMalloc(NewCount * uint32_t(sizeof(UObject*)), "ObjectHash"));
    for (uint32_t Bin = 0; Bin < uint32_t(BinCount()); Bin++)
    {
        const uint32_t Low = Bin & (OBJECT_HASH_BINS - 1);
        const uint32_t Kept = (Bin >> 12) << 13 | Low;
        UObject** Tails[2] = {&NewBins[Kept], &NewBins[Kept | OBJECT_HASH_BINS]};
        for (UObject* Object = Bins[Bin]; Object; Object = Object->HashNext)
        {
            const uint32_t To = Low | SplitOf(HashOf(Object->Name), NewSplitBits) << 12;
            UObject**& Tail = Tails[(To >> 12) & 1];
            *Tail = Object;
            Tail = &Object->HashNext;
        }
        *Tails[0] = nullptr;
        *Tails[1] = nullptr;
    }
    if (Bins != First)
        appFree(Bins);
    Bins = NewBins;
    SplitBits = NewSplitBits;
}

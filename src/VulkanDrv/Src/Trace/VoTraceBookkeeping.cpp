// The mesh cache's matching, the top level's capacity and the scratch buffer's slices.
#include <algorithm>

#include "Trace/VoTraceTables.h"
#include "VoText.h"

// The key covers the triangle counts and the index lists but no vertex positions, so a mesh that
// only moves its vertices keeps its key and can be refitted.
FTraceMeshKey TraceMeshKeyOf(const FTraceGeometry& Geometry, const FTraceMeshInstance& Instance)
{
    FTraceMeshKey Key;
    Key.NumVertices = Instance.NumVertices;
    Key.NumOpaque = Instance.NumOpaque;
    Key.NumMasked = Instance.NumMasked;
    uint32_t Crc = 0;
    // An empty list is skipped, as its first index may lie past the end. Ten triangles are 10 * 3
    // * 4 = 120 bytes.
    if (Instance.NumOpaque > 0)
        Crc = appMemCrc(&Geometry.Opaque(Instance.FirstOpaque * 3), Instance.NumOpaque * 3 * 4, Crc);
    if (Instance.NumMasked > 0)
        Crc = appMemCrc(&Geometry.Masked(Instance.FirstMasked * 3), Instance.NumMasked * 3 * 4, Crc);
    Key.Crc = Crc;
    return Key;
}

FTraceCacheUse UseTraceCacheEntry(TArray<FTraceCacheEntry>& Cache, AActor* Actor, const FTraceMeshKey& Key, int32_t Build)
{
    int32_t Found = -1;
    // An entry already used in this build is passed over, so two equal meshes of one actor get an
    // entry each.
    for (int32_t i = 0; i < Cache.Num() && Found < 0; i++)
        if (Cache(i).Actor == Actor && Cache(i).Key == Key && Cache(i).LastUsed != Build)
            Found = i;
    if (Found < 0)
    {
        FTraceCacheEntry Entry;
        Entry.Actor = Actor;
        Entry.Key = Key;
        Found = Cache.AddItem(Entry);
    }
    FTraceCacheEntry& Entry = Cache(Found);
    // Updates counts refits since the last full build; at TRACE_MAX_REFITS the next use is a full
    // build and the count restarts at 0.
    const bool Refit = Entry.Built && Entry.Updates < TRACE_MAX_REFITS;
    Entry.Updates = Refit ? Entry.Updates + 1 : 0;
    Entry.LastUsed = Build;
    Entry.Built = true;
    return {Found, Refit};
}

uint32_t TraceCapacityFor(uint32_t Count)
{
    return std::max(2 * Count, TRACE_MIN_CAPACITY);
}

uint32_t KeepTraceInstances(uint32_t Capacity, uint32_t Count, bool& Warned, bool& WarnNow)
{
    WarnNow = Count > Capacity && !Warned;
    Warned = Warned || WarnNow;
    return std::min(Count, Capacity);
}

// Rounds up to a multiple: 1000 at 256 gives 1255 / 256 * 256 = 1024. An alignment of 0 counts as
// 1.
uint64_t AlignTraceScratch(uint64_t Size, uint64_t Alignment)
{
    const uint64_t Step = Alignment > 0 ? Alignment : 1;
    return (Size + Step - 1) / Step * Step;
}

// Gives each build a slice of its own. From a total of 0, sizes 1000 and 300 with a top level of
// 500 at alignment 256 give offsets 0 and 1024, TopOffset 1536 and a total of 2048.
FTraceScratchPlan PlanTraceScratch(const TArray<uint64_t>& BuildSizes, uint64_t TopSize, uint64_t Alignment)
{
    FTraceScratchPlan Plan;
    for (int32_t i = 0; i < BuildSizes.Num(); i++)
    {
        Plan.Offsets.AddItem(Plan.Total);
        Plan.Total += AlignTraceScratch(BuildSizes(i), Alignment);
    }
    Plan.TopOffset = Plan.Total;
    Plan.Total += AlignTraceScratch(TopSize, Alignment);
    return Plan;
}

uint64_t GrownTraceScratch(uint64_t Needed, uint64_t Old)
{
    return std::max(Needed, 2 * Old);
}

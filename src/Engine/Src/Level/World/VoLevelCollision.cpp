// The level's collision queries: boxes at a point and swept along a line, against the world's
// BSP model and the hashed actors, and the first hit that a trace of given kinds stops at.
#include <algorithm>
#include <iterator>
#include <new>
#include <type_traits>

#include "VoBrushClasses.h"
#include "VoCollisionHash.h"
#include "VoGameplayClasses.h"
#include "VoItemClasses.h"
#include "VoLevel.h"
#include "VoMem.h"
#include "VoNavigationClasses.h"
#include "VoPawnClasses.h"
#include "Geometry/VoVectorOps.h"
#include "VoZoneClasses.h"

namespace
{
// Gathers hits from two sources, the BSP model of the level info passed in and the collision hash,
// and merges them into one list on a memory stack. The Multi checks return that list, or null when
// nothing is met; the Single checks pop the stack again, copy one hit out and return 1 when the
// way is free. MultiLineCheck sorts by time, and SingleLineCheck relies on that order to take the
// first hit that TraceTakes accepts.
constexpr int32_t MAX_LINE_HITS = 64;
static_assert(std::is_trivially_destructible_v<FCollisionHit>, "a check's hits are dropped without destructors");

FCollisionHit* PushHit(FMemoryStack& Mem, const FCollisionHit& Hit)
{
    return new (Mem.PushBytes(sizeof(FCollisionHit), alignof(FCollisionHit))) FCollisionHit(Hit);
}

// Whether a trace of these flags stops at the actor, tested by class in this order.
bool TraceTakes(const AActor* Actor, uint32_t TraceFlags)
{
    if (Actor->IsA(ALevelInfo::StaticClass()))
        return TraceFlags & TRACE_HitLevel;
    if (Actor->IsA(APawn::StaticClass()))
        return TraceFlags & TRACE_HitPawns;
    if (Actor->IsA(AMover::StaticClass()))
        return TraceFlags & TRACE_HitMovers;
    if (Actor->IsA(AZoneInfo::StaticClass()))
        return TraceFlags & TRACE_HitZones;
    // Only actors of none of the classes above get here; a pawn or mover has already been decided
    // by its own flag.
    if (!(TraceFlags & TRACE_HitOthers))
        return false;
    // bPickableTarget is the collision word's target bit (bit 4), which traces of targets ask for.
    return !(TraceFlags & TRACE_OnlyTargets) || Actor->bBlockActors || Actor->bBlockPlayers || Actor->bPickableTarget;
}
}

// The world's hit is put in front of the actors' hits. A null Info leaves the world out, and the
// node flags go to the hash only, since the model is asked with 0.
FCollisionHit* ULevel::MultiPointCheck(FMemoryStack& Mem, const FVector& Location, const FVector& Extent,
                                       uint8_t ExtraNodeFlags, ALevelInfo* Info, UBOOL bActors)
{
    FCollisionHit* Result = nullptr;
    if (bActors && Hash)
        Result = Hash->PointQuery(Mem, Location, Extent, ExtraNodeFlags);
    if (Info)
    {
        FCollisionHit WorldHit;
        if (Info->XLevel->Model->PointCheck(WorldHit, nullptr, Location, Extent, 0) == 0)
        {
            WorldHit.Actor = Info;
            WorldHit.Next = Result;
            Result = PushHit(Mem, WorldHit);
        }
    }
    return Result;
}

// Picks the hit whose location lies nearest the point, comparing squared distances; on a tie the
// earlier one stays, which favours the world. When nothing is met, Hit is left as the caller
// passed it.
UBOOL ULevel::SinglePointCheck(FCollisionHit& Hit, const FVector& Location, const FVector& Extent,
                               uint8_t ExtraNodeFlags, ALevelInfo* Info, UBOOL bActors)
{
    FMemoryMark Mark(GMem);
    const FCollisionHit* Nearest = nullptr;
    float NearestDistSquared = 0.0f;
    for (const FCollisionHit* Each = MultiPointCheck(GMem, Location, Extent, ExtraNodeFlags, Info, bActors); Each;
         Each = Each->Next)
    {
        const float DistSquared = SizeSquaredOf(Each->Location - Location);
        if (!Nearest || DistSquared < NearestDistSquared)
        {
            Nearest = Each;
            NearestDistSquared = DistSquared;
        }
    }
    if (Nearest)
    {
        Hit = *Nearest;
        Hit.Next = nullptr;
    }
    // Popping frees the list, so the hit was copied out first and its Next cleared; Nearest is
    // only compared with null from here on.
    Mark.Pop();
    return Nearest == nullptr;
}

FCollisionHit* ULevel::MultiLineCheck(FMemoryStack& Mem, const FVector& End, const FVector& Start,
                                      const FVector& Extent, UBOOL bCheckActors, ALevelInfo* Info,
                                      uint8_t NodeFlags)
{
    // Room for the hits, each made as it is taken: a check takes one or two of them, and
    // making all of them first cost a quarter of a short check.
    alignas(FCollisionHit) unsigned char Room[MAX_LINE_HITS * sizeof(FCollisionHit)];
    FCollisionHit* const Hits = reinterpret_cast<FCollisionHit*>(Room);
    int32_t NumHits = 0;
    float Dilation = 1.0f;
    FVector ActorEnd = End;
    bool bWorldHit = false;
    bool bWorldHitVeryNear = false;

    if (Info)
    {
        // The world's record is built in slot 0 but counts only on a hit; otherwise NumHits stays
        // 0 and the first actor's hit takes the slot.
        FCollisionHit& WorldHit = *new (&Hits[0]) FCollisionHit();
        if (Info->XLevel->Model->LineCheck(WorldHit, nullptr, End, Start, Extent, NodeFlags) == 0)
        {
            WorldHit.Actor = Info;
            NumHits = 1;
            bWorldHit = true;
            const float Dist = (WorldHit.Location - Start).Size();
            // Actors are sought only up to 5 units behind the wall. On a 1000 unit line with the
            // wall at 495, Time is 0.495 and Stretch comes to about 0.5, so the actor line ends
            // near 500. A Stretch above 1 would pass End, and the full line is kept.
            const float Stretch = ((Dist + 5.0f) * WorldHit.Time) / (Dist + 0.0001f);
            if (Stretch <= 1.0f)
            {
                Dilation = Stretch;
                ActorEnd = Start + (End - Start) * Dilation;
            }
            // With the wall under 30 units away and within the first hundredth of the line, only
            // movers are still taken from the actor hits.
            bWorldHitVeryNear = WorldHit.Time < 0.01f && Dist < 30.0f;
        }
    }

    if (bCheckActors && Hash)
    {
        const FVector Line = ActorEnd - Start;
        const float LineSize = Line.Size() + 0.0001f;
        const FVector Direction = Line * (1.0f / LineSize);
        for (FCollisionHit* Each = Hash->LineQuery(Mem, ActorEnd, Start, Extent, NodeFlags);
             Each && NumHits < MAX_LINE_HITS; Each = Each->Next)
        {
            const bool bMover = Each->Actor->IsA(AMover::StaticClass());
            if (bWorldHitVeryNear && !bMover)
                continue;
            FCollisionHit& Taken = *new (&Hits[NumHits++]) FCollisionHit(*Each);
            // A mover flush with the wall it stands in must be met before the wall.
            if (bMover && bWorldHit && SameVector(Taken.Normal, Hits[0].Normal) &&
                (Taken.Location - Hits[0].Location).Size() < 2.0f)
            {
                // The mover's hit is set 2 units in front of the wall, so that the sort puts it
                // first. Its time is measured on the shortened line, because the Dilation step
                // below still applies to it.
                Taken.Location = Hits[0].Location - Direction * 2.0f;
                Taken.Time = (Taken.Location - Start).Size() / LineSize;
            }
            // The hash measured time along the shortened line; this brings it back to the full one
            // so it compares with the wall's. A time of 0.4 on a line cut to half becomes 0.2.
            Taken.Time *= Dilation;
        }
    }

    if (NumHits == 0)
        return nullptr;
    std::sort(Hits, Hits + NumHits, [](const FCollisionHit& A, const FCollisionHit& B) { return A.Time < B.Time; });
    // The hits are copied into one block in time order and linked anew, since their old Next
    // pointers still follow the hash's own list.
    auto* Result =
        reinterpret_cast<FCollisionHit*>(Mem.PushBytes(NumHits * sizeof(FCollisionHit), alignof(FCollisionHit)));
    for (int32_t i = 0; i < NumHits; i++)
    {
        new (&Result[i]) FCollisionHit(Hits[i]);
        Result[i].Next = i + 1 < NumHits ? &Result[i + 1] : nullptr;
    }
    return Result;
}

void ULevel::LogTrace(AActor* Source, const FVector& End, const FVector& Start)
{
    const float Now = static_cast<float>(TimeSeconds);
    for (int32_t i = 0; i < TraceLog.Num(); i++)
    {
        FTraceLogEntry& Entry = TraceLog(i);
        // A repeat of the same trace only refreshes its time, so the log holds one entry for each
        // source and pair of ends.
        if (Entry.Source == Source && SameVector(Entry.Start, Start) && SameVector(Entry.End, End))
        {
            Entry.Time = Now;
            return;
        }
    }
    FTraceLogEntry Entry;
    Entry.Time = Now;
    Entry.Source = Source;
    Entry.Start = Start;
    Entry.End = End;
    TraceLog.AddItem(Entry);
}

UBOOL ULevel::SingleLineCheck(FCollisionHit& Hit, AActor* Source, const FVector& End, const FVector& Start,
                              uint32_t TraceFlags, const FVector& Extent, uint8_t NodeFlags)
{
    if (bTraceLog && Source && !Source->IsA(AZETH_Camera::StaticClass()))
        LogTrace(Source, End, Start);

    FMemoryMark Mark(GMem);
    // TRACE_HitZones is not among these, so a trace with that flag alone gathers no actors. A
    // trace of the level alone does gather them and leaves the choice to TraceTakes.
    constexpr uint32_t ACTOR_FLAGS = TRACE_HitPawns | TRACE_HitMovers | TRACE_HitLevel | TRACE_HitOthers;
    const FCollisionHit* Taken = nullptr;
    for (const FCollisionHit* Each =
             MultiLineCheck(GMem, End, Start, Extent, (TraceFlags & ACTOR_FLAGS) != 0,
                            (TraceFlags & TRACE_HitLevel) ? GetLevelInfo() : nullptr, NodeFlags);
         Each && !Taken; Each = Each->Next)
    {
        // The source and its owners never stop their own trace; the walk ends on an owner loop.
        const bool bSourceOrOwner = Source && AActor::ChainReaches(Source, Each->Actor, &AActor::Owner, "Owner");
        if (!bSourceOrOwner && TraceTakes(Each->Actor, TraceFlags))
            Taken = Each;
    }
    if (Taken)
    {
        Hit = *Taken;
        Hit.Next = nullptr;
    }
    else
    {
        // Unlike SinglePointCheck, a miss resets the caller's record; NudgeAndPointCheck reads
        // Hit.Time straight after the call without looking at the result.
        Hit = FCollisionHit();
    }
    Mark.Pop();
    return Taken == nullptr;
}

// The iterator natives of actors: each runs its ForEach loop itself (VoForEach.h), storing the
// next matching actor (and what belongs to it) into its out parameters before each pass of
// the body. The level-list iterators scan the actor list once per loop, reading its length
// anew at every step, so that actors the body spawns are found later in the same loop and
// the empty slots that destroyed actors leave are skipped.
#include <algorithm>

#include "VoEngineNatives.h"
#include "Actor/Lists/VoForEach.h"
#include "VoNativeTrace.h"

#include "VoActor.h"
#include "VoCollisionHash.h"
#include "VoLevel.h"
#include "VoMem.h"
#include "VoZoneClasses.h"
#include "Geometry/VoVectorOps.h"

namespace
{
UClass* ClassOrActor(UClass* BaseClass)
{
    return BaseClass ? BaseClass : AActor::StaticClass();
}

// The iterators whose only parameters are the class and the out actor, over the level's list.
template<class FMatches> void RunLevelIterator(AActor* Caller, FFrame& Stack, const char* ExecName, FMatches Matches)
{
    const FNativeTrace Trace(Caller);
    P_GET_OBJECT(UClass, BaseClass);
    P_GET_OBJECT_REF(AActor, OutActor);
    P_FINISH;
    ForEachLevelActor(Stack, Caller, ClassOrActor(BaseClass), OutActor, Matches);
    Trace.Finish(ExecName, "0");
}

// Whether nothing of the world or its movers stands between From and Candidate.
bool IsVisibleFrom(AActor* Caller, const FVector& From, const AActor* Candidate)
{
    FCollisionHit Hit;
    return Caller->XLevel->SingleLineCheck(Hit, Caller, Candidate->Location, From, TRACE_HitMovers | TRACE_HitLevel,
                                           FVector(0.f, 0.f, 0.f), 0);
}

// ListActors and EnemyActors: Source in the out actor and Source's list entries, copied whole,
// in the out record: entry 0 before the first pass, the next one after each pass, the loop's
// end once entry 9 is stored (the body runs for entries 0 to 8). The list's element size and
// count are its property's in Source's class. A None Source ends the loop at once.
void ForEachListEntry(FFrame& Stack, const char* ListName)
{
    P_GET_OBJECT(UObject, Unused);
    P_GET_OBJECT_REF(AActor, OutActor);
    // The record's own variable, or a local as large as the larger of the two records.
    alignas(16) uint8_t RecordLocal[32] = {};
    GProperty = nullptr;
    GPropertyAddress = nullptr;
    Stack.Step(Stack.Object, RecordLocal);
    uint8_t* OutRecord = GPropertyAddress ? GPropertyAddress : RecordLocal;
    const int32_t OutSize = GPropertyAddress && GProperty ? GProperty->ElementSize : int32_t(sizeof(RecordLocal));
    P_GET_OBJECT(AActor, Source);
    P_FINISH;
    (void)Unused;
    constexpr int32_t LAST_ENTRY = 9;
    UProperty* List = Source ? Source->GetClass()->FindPropertyByName(ListName) : nullptr;
    const int32_t RecordSize = List ? std::min(List->ElementSize, OutSize) : 0;
    int32_t Entry = -1;
    RunForEach(Stack, [&] {
        if (!Source)
        {
            *OutActor = nullptr;
            return false;
        }
        ++Entry;
        *OutActor = Source;
        if (List && Entry < List->ArrayDim)
            appMemcpy(OutRecord, reinterpret_cast<uint8_t*>(Source) + List->Offset + Entry * List->ElementSize,
                      RecordSize);
        return Entry < LAST_ENTRY;
    });
}
}

VO_ENGINE_NATIVE(AActor, AllActors)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_OBJECT(UClass, BaseClass);
    P_GET_OBJECT_REF(AActor, OutActor);
    P_GET_NAME_OPTX(MatchTag, NAME_None);
    P_FINISH;
    ForEachLevelActor(Stack, Actor, ClassOrActor(BaseClass), OutActor, [&](AActor* Candidate) {
        return MatchTag == FName(NAME_None) || Candidate->Tag == MatchTag;
    });
    Trace.Finish("execAllActors", "0");
}

// The caller itself and every actor whose owner chain reaches it; a loop in a chain ends its walk.
VO_ENGINE_NATIVE(AActor, ChildActors)
{
    auto* Actor = static_cast<AActor*>(Context);
    RunLevelIterator(Actor, Stack, "execAllChildActors", [&](AActor* Candidate) {
        return AActor::ChainReaches(Candidate, Actor, &AActor::Owner, "Owner");
    });
}

VO_ENGINE_NATIVE(AActor, BasedActors)
{
    auto* Actor = static_cast<AActor*>(Context);
    RunLevelIterator(Actor, Stack, "execBasedActors", [&](AActor* Candidate) { return Candidate->Base == Actor; });
}

VO_ENGINE_NATIVE(AActor, TouchingActors)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_OBJECT(UClass, BaseClass);
    P_GET_OBJECT_REF(AActor, OutActor);
    P_FINISH;
    UClass* Wanted = ClassOrActor(BaseClass);
    int32_t Slot = 0;
    RunForEach(Stack, [&] {
        *OutActor = nullptr;
        while (Slot < 4)
        {
            AActor* Candidate = Actor->Touching[Slot++];
            if (Candidate && Candidate->IsA(Wanted))
            {
                *OutActor = Candidate;
                return true;
            }
        }
        return false;
    });
    Trace.Finish("execTouchingActors", "0");
}

// Every hit of one line check, actors and world alike, whatever the class says.
VO_ENGINE_NATIVE(AActor, TraceActors)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_OBJECT(UClass, BaseClass);
    P_GET_OBJECT_REF(AActor, OutActor);
    P_GET_VECTOR_REF(HitLocation);
    P_GET_VECTOR_REF(HitNormal);
    P_GET_VECTOR(End);
    P_GET_VECTOR_OPTX(Start, Actor->Location);
    P_GET_VECTOR_OPTX(Extent, FVector(0.f, 0.f, 0.f));
    P_FINISH;
    (void)BaseClass;
    FMemoryMark Mark(GMem);
    const FCollisionHit* Hit =
        Actor->XLevel ? Actor->XLevel->MultiLineCheck(GMem, End, Start, Extent, 1, Actor->Level, 0) : nullptr;
    RunForEach(Stack, [&] {
        if (!Hit)
        {
            *OutActor = nullptr;
            return false;
        }
        *OutActor = Hit->Actor;
        *HitLocation = Hit->Location;
        *HitNormal = Hit->Normal;
        Hit = Hit->Next;
        return true;
    });
    Mark.Pop();
    Trace.Finish("execTraceActors", "0");
}

VO_ENGINE_NATIVE(AActor, RadiusActors)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_OBJECT(UClass, BaseClass);
    P_GET_OBJECT_REF(AActor, OutActor);
    P_GET_FLOAT(Radius);
    P_GET_VECTOR_OPTX(Origin, Actor->Location);
    P_FINISH;
    ForEachLevelActor(Stack, Actor, ClassOrActor(BaseClass), OutActor, [&](AActor* Candidate) {
        const float Reach = Radius + Candidate->CollisionRadius;
        return SizeSquaredOf(Candidate->Location - Origin) < Reach * Reach;
    });
    Trace.Finish("execRadiusActors", "0");
}

VO_ENGINE_NATIVE(AActor, VisibleActors)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_OBJECT(UClass, BaseClass);
    P_GET_OBJECT_REF(AActor, OutActor);
    P_GET_FLOAT_OPTX(Radius, 0.f);
    P_GET_VECTOR_OPTX(Origin, Actor->Location);
    P_FINISH;
    ForEachLevelActor(Stack, Actor, ClassOrActor(BaseClass), OutActor, [&](AActor* Candidate) {
        return !Candidate->bHidden &&
               (Radius == 0.f || SizeSquaredOf(Candidate->Location - Origin) < Radius * Radius) &&
               IsVisibleFrom(Actor, Origin, Candidate);
    });
    Trace.Finish("execVisibleActors", "0");
}

// The colliding actors around the place, in the order the collision hash finds them.
VO_ENGINE_NATIVE(AActor, VisibleCollidingActors)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_OBJECT(UClass, BaseClass);
    P_GET_OBJECT_REF(AActor, OutActor);
    P_GET_FLOAT_OPTX(Radius, 0.f);
    P_GET_VECTOR_OPTX(Origin, Actor->Location);
    P_GET_UBOOL_OPTX(bIgnoreHidden, 0);
    P_FINISH;
    UClass* Wanted = ClassOrActor(BaseClass);
    FMemoryMark Mark(GMem);
    FCollisionHashBase* Hash = Actor->XLevel ? Actor->XLevel->Hash : nullptr;
    const FCollisionHit* Hit = Hash ? Hash->RadiusQuery(GMem, Origin, Radius != 0.f ? Radius : 1000.f) : nullptr;
    RunForEach(Stack, [&] {
        *OutActor = nullptr;
        for (; Hit; Hit = Hit->Next)
        {
            AActor* Candidate = Hit->Actor;
            if (Candidate->IsA(Wanted) && (!bIgnoreHidden || !Candidate->bHidden) &&
                IsVisibleFrom(Actor, Origin, Candidate))
            {
                *OutActor = Candidate;
                Hit = Hit->Next;
                return true;
            }
        }
        return false;
    });
    Mark.Pop();
    Trace.Finish("execVisibleCollidingActors", "0");
}

// The actors in the calling zone; those in the level's default zone are in every zone.
VO_ENGINE_NATIVE(AZoneInfo, ZoneActors)
{
    auto* Zone = static_cast<AZoneInfo*>(Context);
    RunLevelIterator(Zone, Stack, "execZoneActors", [&](AActor* Candidate) {
        return Candidate->Region.Zone == Zone || Candidate->Region.Zone == Candidate->Level;
    });
}

VO_ENGINE_NATIVE(AActor, ListActors)
{
    const FNativeTrace Trace(Context);
    ForEachListEntry(Stack, "ActorList");
    Trace.Finish("execListActors", "0");
}

VO_ENGINE_NATIVE(AActor, EnemyActors)
{
    const FNativeTrace Trace(Context);
    ForEachListEntry(Stack, "EnemyList");
    Trace.Finish("execEnemyActors", "0");
}

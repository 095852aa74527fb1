// The game's iterator natives over the level's own lists: navigation points and pawns (each
// walk watched for a loop as every walk of those lists is), the nearest navigation points of
// the level's radius cache, the actors a scanning device picks up, and ghosts; and MakeGhost,
// which takes the actor out of play or brings it back.
#include "VoEngineNatives.h"
#include "Actor/Lists/VoForEach.h"
#include "Actor/Lists/VoLevelList.h"
#include "Actor/Natives/VoNativeTrace.h"

#include "VoActor.h"
#include "VoGameplayClasses.h"
#include "VoItemClasses.h"
#include "VoLevel.h"
#include "VoNavigationClasses.h"
#include "VoOutputDevice.h"
#include "VoPawnClasses.h"
#include "VoZoneClasses.h"
#include "Geometry/VoVectorOps.h"

namespace
{
// The radius natives look at no more than the nearest entries of the level's list.
constexpr int32_t MAX_RADIUS_POINTS = 8;

bool MatchesTag(FName MatchTag, const AActor* Candidate)
{
    return MatchTag == FName(NAME_None) || Candidate->Tag == MatchTag;
}

bool IsWithin(const AActor* Candidate, const FVector& Origin, float Radius)
{
    const float Reach = Radius + Candidate->CollisionRadius;
    return SizeSquaredOf(Candidate->Location - Origin) < Reach * Reach;
}

// A loop over one of the level info's linked lists: each search goes on after the member found
// last, and one watch spans the whole loop, so a list that loops ends it with the list's warning.
template<class TMember> class FLevelListCursor
{
public:
    FLevelListCursor(const ALevelInfo* InInfo, TMember* Head, TMember* TMember::*InNext, const char* InListName)
        : Info(InInfo), Member(Head), Next(InNext), ListName(InListName)
    {
    }

    // The next member for which Test answers true, or none.
    template<class FTest> TMember* Find(FTest Test)
    {
        while (Member)
        {
            TMember* Candidate = Member;
            if (Watch.IsKept(Candidate))
            {
                GLog->Logf(NAME_Warning, "The %s list of %s is a loop", ListName, Info->GetName());
                Member = nullptr;
                return nullptr;
            }
            Watch.Pass(Candidate);
            Member = Candidate->*Next;
            if (Test(Candidate))
                return Candidate;
        }
        return nullptr;
    }

private:
    const ALevelInfo* Info;
    TMember* Member;
    TMember* TMember::*Next;
    const char* ListName;
    FLoopWatch Watch;
};

// Runs the loop over the pawn or navigation list of Caller's level; an actor in no level walks nothing.
template<class TMember, class TOut, class FTest>
void ForEachListed(FFrame& Stack, AActor* Caller, TMember* ALevelInfo::*Head, TMember* TMember::*Next,
                   const char* ListName, TOut** Out, FTest Test)
{
    ALevelInfo* Info = Caller->XLevel ? Caller->Level : nullptr;
    FLevelListCursor<TMember> Cursor(Info, Info ? Info->*Head : nullptr, Next, ListName);
    RunForEach(Stack, [&] {
        *Out = Cursor.Find(Test);
        return *Out != nullptr;
    });
}

// The nearest navigation points within Radius of Origin, copied from the level's cache before
// the loop: the body may ask the cache again, which may move or refill its lists.
template<class FTest>
void ForEachRadiusPoint(FFrame& Stack, AActor* Caller, float Radius, FVector Origin, AActor** Out, FTest Test)
{
    FNavPointCacheItem Nearest[MAX_RADIUS_POINTS];
    int32_t Count = 0;
    if (Caller->XLevel)
    {
        const TArray<FNavPointCacheItem>& Items = Caller->XLevel->NavPointsInRadius(Origin, Radius);
        for (; Count < MAX_RADIUS_POINTS && Count < Items.Num(); Count++)
            Nearest[Count] = Items(Count);
    }
    int32_t Index = 0;
    RunForEach(Stack, [&] {
        *Out = nullptr;
        while (Index < Count)
        {
            const FNavPointCacheItem& Item = Nearest[Index++];
            if (Item.Point && Item.Distance <= Radius && Test(Item.Point, Origin))
            {
                *Out = Item.Point;
                return true;
            }
        }
        return false;
    });
}

// RadiusPathNodes and RadiusVisiblePathNodes: their parameters, then the loop.
template<class FTest> void RunRadiusPathNodes(AActor* Actor, FFrame& Stack, const char* ExecName, FTest Test)
{
    const FNativeTrace Trace(Actor);
    P_GET_OBJECT(UClass, BaseClass);
    P_GET_OBJECT_REF(AActor, NavPoint);
    P_GET_FLOAT(Radius);
    P_GET_VECTOR_OPTX(Origin, Actor->Location);
    P_FINISH;
    ForEachRadiusPoint(Stack, Actor, Radius, Origin, NavPoint, [&](ANavigationPoint* Point, const FVector& From) {
        return (!BaseClass || Point->IsA(BaseClass)) && Test(Point, From);
    });
    Trace.Finish(ExecName, "0");
}

bool IsProbewandTarget(const AActor* Candidate)
{
    return Candidate->IsA(ADecoration::StaticClass()) || Candidate->IsA(AZETH_ProbewandInfo::StaticClass()) ||
           Candidate->IsA(APawn::StaticClass()) || Candidate->IsA(AInventory::StaticClass());
}
}

VO_ENGINE_NATIVE(AActor, AllPathNodes)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_OBJECT(UClass, BaseClass);
    P_GET_OBJECT_REF(AActor, NavPoint);
    P_GET_NAME_OPTX(MatchTag, NAME_None);
    P_FINISH;
    ForEachListed(Stack, Actor, &ALevelInfo::NavigationPointList, &ANavigationPoint::nextNavigationPoint,
                  "navigation point", NavPoint, [&](ANavigationPoint* Point) {
                      return (!BaseClass || Point->IsA(BaseClass)) && MatchesTag(MatchTag, Point);
                  });
    Trace.Finish("execAllPathNodes", "0");
}

VO_ENGINE_NATIVE(AActor, AllPawns)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_OBJECT(UClass, BaseClass);
    P_GET_OBJECT_REF(APawn, P);
    P_GET_NAME_OPTX(MatchTag, NAME_None);
    P_FINISH;
    UClass* Wanted = BaseClass ? BaseClass : AActor::StaticClass();
    ForEachListed(Stack, Actor, &ALevelInfo::PawnList, &APawn::nextPawn, "pawn", P, [&](APawn* Pawn) {
        return Pawn->IsA(Wanted) && MatchesTag(MatchTag, Pawn);
    });
    Trace.Finish("execAllPawns", "0");
}

VO_ENGINE_NATIVE(AActor, RadiusPawns)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_OBJECT(UClass, BaseClass);
    P_GET_OBJECT_REF(APawn, P);
    P_GET_FLOAT(Radius);
    P_GET_VECTOR_OPTX(Origin, Actor->Location);
    P_FINISH;
    UClass* Wanted = BaseClass ? BaseClass : AActor::StaticClass();
    ForEachListed(Stack, Actor, &ALevelInfo::PawnList, &APawn::nextPawn, "pawn", P,
                  [&](APawn* Pawn) { return Pawn->IsA(Wanted) && IsWithin(Pawn, Origin, Radius); });
    Trace.Finish("execRadiusPawns", "0");
}

VO_ENGINE_NATIVE(AActor, RadiusPathNodes)
{
    RunRadiusPathNodes(static_cast<AActor*>(Context), Stack, "execRadiusPathNodes",
                       [](ANavigationPoint*, const FVector&) { return true; });
}

// Only the points from which nothing of the world or the movers blocks the line to Origin.
VO_ENGINE_NATIVE(AActor, RadiusVisiblePathNodes)
{
    auto* Actor = static_cast<AActor*>(Context);
    RunRadiusPathNodes(Actor, Stack, "execRadiusVisiblePathNodes", [&](ANavigationPoint* Point, const FVector& Origin) {
        FCollisionHit Hit;
        return Actor->XLevel->SingleLineCheck(Hit, Actor, Origin, Point->Location, TRACE_HitMovers | TRACE_HitLevel,
                                              FVector(0.f, 0.f, 0.f)) != 0;
    });
}

VO_ENGINE_NATIVE(AActor, ProbewandActors)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_OBJECT_REF(AActor, A);
    P_GET_FLOAT(Radius);
    P_GET_VECTOR_OPTX(Origin, Actor->Location);
    P_FINISH;
    ForEachLevelActor(Stack, Actor, AActor::StaticClass(), A, [&](AActor* Candidate) {
        return IsProbewandTarget(Candidate) && IsWithin(Candidate, Origin, Radius);
    });
    Trace.Finish("execProbewandActors", "0");
}

// Without a tag and without bKeepGhosts the loop would bring every ghost of the level back: it
// refuses with an error line and runs no pass. A revived ghost leaves the list, and the one
// behind it moves into its place, which the next search must not step over.
VO_ENGINE_NATIVE(AActor, GhostActors)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_OBJECT(UClass, BaseClass);
    P_GET_OBJECT_REF(AActor, A);
    P_GET_NAME_OPTX(MatchTag, NAME_None);
    P_GET_UBOOL_OPTX(bKeepGhosts, 0);
    P_FINISH;
    const bool bRefused = MatchTag == FName(NAME_None) && !bKeepGhosts;
    if (bRefused)
        GLog->Logf("ERROR: Actor '%s' is iterating over ghost actors without specifying a Tag. All ghosts would have "
                   "been revived!",
                   Actor->GetName());
    UClass* Wanted = BaseClass ? BaseClass : AActor::StaticClass();
    ULevel* Level = bRefused ? nullptr : Actor->XLevel;
    int32_t Index = 0;
    bool bFirst = true;
    RunForEach(Stack, [&] {
        if (!bFirst && *A && !(*A)->bIsGhost && Index > 0)
            Index--;
        bFirst = false;
        *A = nullptr;
        while (Level && Index < Level->GhostActors.Num())
        {
            AActor* Ghost = Level->GhostActors(Index++);
            if (Ghost && Ghost->IsA(Wanted) && MatchesTag(MatchTag, Ghost))
            {
                if (!bKeepGhosts)
                    Level->ReviveGhost(Ghost);
                *A = Ghost;
                return true;
            }
        }
        return false;
    });
    Trace.Finish("execGhostActors", "0");
}

VO_ENGINE_NATIVE(AActor, MakeGhost)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_UBOOL(bGhost);
    P_FINISH;
    if (Actor->XLevel)
    {
        if (bGhost)
            Actor->XLevel->GhostActor(Actor);
        else
            Actor->XLevel->ReviveGhost(Actor);
    }
    Trace.Finish("execMakeGhost", "0");
}

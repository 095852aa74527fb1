// The route natives of Pawn and describeSpec of NavigationPoint. Each route native accounts its
// time in the level's "Path" statistic and writes the pawn's trace line.
#include "VoEngineNatives.h"

#include "Actor/Natives/VoNativeTrace.h"
#include "VoNavNetwork.h"
#include "VoPathClock.h"

namespace
{
const char* NameOrNone(const AActor* Actor)
{
    return Actor ? Actor->GetName() : "NONE";
}

// What every route native does with the node it found: special nodes send the pawn on, and a
// route that arrives at the special goal ends that goal.
AActor* AfterRoute(APawn& Pawn, AActor* First)
{
    Pawn.bSpecialPending = 0;
    Pawn.SpecialPause = 0.0f;
    if (First && First->IsProbeEnabled(NAME_SpecialHandling))
        Pawn.HandleSpecialNode(First);
    if (First && First == Pawn.SpecialGoal)
        Pawn.SpecialGoal = nullptr;
    return First;
}

// Runs a route native's search (which gives the node it ends with) on its clock, returns the
// node and writes the trace line.
template<class F> void RunRouteNative(UObject* Context, void* Result, const char* ExecName, F&& Search)
{
    auto* Pawn = static_cast<APawn*>(Context);
    const FNativeTrace Trace(Pawn);
    AActor* First = nullptr;
    {
        const FPathClock Clock(Pawn->XLevel);
        First = Search(*Pawn);
    }
    *static_cast<AActor**>(Result) = First;
    Trace.Finish(ExecName, NameOrNone(First));
}
}

VO_ENGINE_NATIVE(APawn, FindPathTo)
{
    P_GET_VECTOR(Dest);
    P_GET_UBOOL_OPTX(bQuickSearch, 0);
    P_GET_UBOOL_OPTX(bResetNodes, 1);
    P_FINISH;
    RunRouteNative(Context, Result, "execFindPathTo", [&](APawn& Pawn) {
        AActor* First = nullptr;
        Pawn.FindPathToPoint(Dest, bQuickSearch, First, bResetNodes);
        return AfterRoute(Pawn, First);
    });
}

VO_ENGINE_NATIVE(APawn, FindPathToward)
{
    P_GET_OBJECT(AActor, Goal);
    P_GET_UBOOL_OPTX(bQuickSearch, 0);
    P_GET_UBOOL_OPTX(bResetNodes, 1);
    P_FINISH;
    if (!Goal)
    {
        *static_cast<AActor**>(Result) = nullptr;
        return;
    }
    RunRouteNative(Context, Result, "execFindPathToward", [&](APawn& Pawn) {
        AActor* First = nullptr;
        Pawn.FindPathToActor(Goal, bQuickSearch, First, bResetNodes);
        return AfterRoute(Pawn, First);
    });
}

// BestWeight is written back only when the search beats it.
VO_ENGINE_NATIVE(APawn, FindBestInventoryPath)
{
    P_GET_FLOAT_REF(BestWeight);
    P_GET_UBOOL_OPTX(bCountRespawning, 0);
    P_FINISH;
    RunRouteNative(Context, Result, "execFindBestInventoryPath", [&](APawn& Pawn) -> AActor* {
        AActor* First = nullptr;
        const float Weight = Pawn.FindBestInventory(First, 1, *BestWeight, bCountRespawning);
        if (Weight <= *BestWeight)
            return nullptr;
        *BestWeight = Weight;
        return AfterRoute(Pawn, First);
    });
}

VO_ENGINE_NATIVE(APawn, FindRandomDest)
{
    P_GET_UBOOL_OPTX(bResetNodes, 1);
    P_FINISH;
    RunRouteNative(Context, Result, "execFindRandomDest", [&](APawn& Pawn) -> AActor* {
        if (bResetNodes)
            Pawn.ResetAllNavigationPoints();
        ANavigationPoint* Node = nullptr;
        return Pawn.PickRandomDestination(Node) ? Node : nullptr;
    });
}

VO_ENGINE_NATIVE(APawn, ClearPaths)
{
    P_FINISH;
    auto* Pawn = static_cast<APawn*>(Context);
    const FNativeTrace Trace(Pawn);
    {
        const FPathClock Clock(Pawn->XLevel);
        Pawn->ResetAllNavigationPoints();
    }
    Trace.Finish("execClearPaths", "0");
}

// An index outside the level's links leaves the out parameters as they were.
VO_ENGINE_NATIVE(ANavigationPoint, describeSpec)
{
    P_GET_INT(LinkIndex);
    P_GET_OBJECT_REF(AActor, Start);
    P_GET_OBJECT_REF(AActor, End);
    P_GET_INT_REF(ReachFlags);
    P_GET_INT_REF(Distance);
    P_FINISH;
    const auto* Node = static_cast<ANavigationPoint*>(Context);
    if (!Node->XLevel || !Node->XLevel->ReachLinks.IsValidIndex(LinkIndex))
        return;
    const FReachLink& Link = Node->XLevel->ReachLinks(LinkIndex);
    *Start = Link.Start;
    *End = Link.End;
    *ReachFlags = Link.ReachFlags;
    *Distance = Link.Distance;
}

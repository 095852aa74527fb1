// The script's reachability questions: pointReachable and actorReachable of Pawn.
#include <algorithm>

#include "Actor/Lists/VoNavigationList.h"
#include "Actor/Natives/VoNativeTrace.h"
#include "VoEngineNatives.h"
#include "VoItemClasses.h"
#include "VoNavigationClasses.h"
#include "VoPathClock.h"
#include "VoReachPrivate.h"

namespace
{
// A navigation point the pawn stands at.
bool StandsAt(const APawn& Pawn, const ANavigationPoint& Node)
{
    const float Reach = std::max(48.0f, Pawn.CollisionRadius);
    const float Dx = Node.Location.X - Pawn.Location.X;
    const float Dy = Node.Location.Y - Pawn.Location.Y;
    return std::fabs(Node.Location.Z - Pawn.Location.Z) < std::max(Pawn.CollisionHeight, 50.0f) &&
           Dx * Dx + Dy * Dy < Reach * Reach;
}

enum class ENodeAnswer
{
    Reachable,
    Unreachable,
    Undecided,
};

// The answer of the stored network, for a goal node in a level whose links were made for
// pawns this size: a node at the pawn that is the goal or links to it decides at once, nodes
// at the pawn that do not (unless the pawn flies) decide the other way.
ENodeAnswer AskNetwork(APawn& Pawn, ANavigationPoint* Goal)
{
    const ALevelInfo* Info = Pawn.Level;
    if (!Goal || Pawn.XLevel->ReachLinks.Num() == 0 || Info->LargestRadius < Pawn.CollisionRadius ||
        Info->LargestHeight < Pawn.CollisionHeight)
        return ENodeAnswer::Undecided;
    bool bAnyAtPawn = false;
    auto Leads = [&](ANavigationPoint* Node) {
        if (!Node || !StandsAt(Pawn, *Node))
            return false;
        bAnyAtPawn = true;
        return Node == Goal || Pawn.HasUsableLinkTo(Node, Goal);
    };
    if (Leads(Cast<ANavigationPoint>(Pawn.MoveTarget)))
        return ENodeAnswer::Reachable;
    if (FindInNavigationList(Info, Leads))
        return ENodeAnswer::Reachable;
    return bAnyAtPawn && Pawn.Physics != PHYS_Flying ? ENodeAnswer::Unreachable : ENodeAnswer::Undecided;
}

bool IsActorReachable(APawn& Pawn, AActor* Goal)
{
    AActor* Node = Goal;
    if (const auto* Item = Cast<AInventory>(Goal); Item && Item->myMarker)
        Node = Item->myMarker;
    switch (AskNetwork(Pawn, Cast<ANavigationPoint>(Node)))
    {
    case ENodeAnswer::Reachable:
        return true;
    case ENodeAnswer::Unreachable:
        return false;
    case ENodeAnswer::Undecided:
        break;
    }
    return Pawn.ActorReachable(Goal, 0) != 0;
}
}

VO_ENGINE_NATIVE(APawn, pointReachable)
{
    P_GET_VECTOR(Dest);
    P_FINISH;
    auto* Pawn = static_cast<APawn*>(Context);
    const FPathClock Clock(Pawn->XLevel);
    const FNativeTrace Trace(Pawn);
    const UBOOL bReachable = Pawn->PointReachable(Dest, 0) != 0;
    *static_cast<UBOOL*>(Result) = bReachable;
    Trace.Finish("execpointReachable", bReachable ? "1" : "0");
}

VO_ENGINE_NATIVE(APawn, actorReachable)
{
    P_GET_OBJECT(AActor, Goal);
    P_FINISH;
    auto* Pawn = static_cast<APawn*>(Context);
    const FPathClock Clock(Pawn->XLevel);
    const FNativeTrace Trace(Pawn);
    const UBOOL bReachable = Goal && IsActorReachable(*Pawn, Goal);
    *static_cast<UBOOL*>(Result) = bReachable;
    if (Goal)
        Trace.Finish("execActorReachable", Goal->GetName());
}

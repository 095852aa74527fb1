// The network's links as a pawn may use them, the pawn's test moves of a search, and the
// path display's kinds of link.
#include "VoNavNetwork.h"

#include "Actor/Lists/VoNavigationList.h"
#include "Geometry/VoVectorOps.h"
#include "VoBrushClasses.h"
#include "VoCollisionHit.h"
#include "VoEngineEvents.h"
#include "VoZoneClasses.h"

// Links are judged by a temporary FNavLinkFilter, and movers separately by a line check and
// PawnMayPassMover. The test moves really shift the pawn through FarMoveActor, so a search must
// restore its place. Resetting a node clears what the last search left in its weight, order links
// and mark, and may call a script event for its cost.
bool LinkFitsPawn(const FReachLink& Link, const APawn& Pawn)
{
    return FNavLinkFilter(Pawn, 0).Fits(Link);
}

bool LinkUsable(const FReachLink& Link, const APawn& Pawn, int32_t Mask)
{
    return FNavLinkFilter(Pawn, Mask).Admits(Link);
}

bool PawnMayPassMover(const APawn& Pawn, const AMover& Mover)
{
    // Being a player does not replace bCanOpenDoors; it only lifts the player-only limit.
    return Pawn.bCanOpenDoors && (Pawn.bIsPlayer || !Mover.bPlayerOnlyDoor);
}

bool TraceClear(APawn& Pawn, const FVector& End, const FVector& Start)
{
    FCollisionHit Hit;
    return Pawn.XLevel->SingleLineCheck(Hit, &Pawn, End, Start, TRACE_HitMovers | TRACE_HitLevel, FVector()) != 0;
}

FVector EyesOf(const APawn& Pawn)
{
    return Pawn.Location + FVector(0.0f, 0.0f, Pawn.BaseEyeHeight);
}

void MovePawnBack(APawn& Pawn, const FVector& Start)
{
    Pawn.XLevel->FarMoveActor(&Pawn, Start, 1, 1);
}

bool FitPawnAt(APawn& Pawn, const FVector& Spot)
{
    return Pawn.XLevel->FarMoveActor(&Pawn, Spot, 1, 0) != 0;
}

int32_t NodeSpecialCost(ANavigationPoint& Node, APawn& Pawn)
{
    // The result starts at 0, so an event that writes nothing adds no cost.
    FSpecialCostParms Parms{&Pawn, 0};
    Node.CallEvent(Node.FindFunctionOrFail(ENGINE_SpecialCost), &Parms);
    return Parms.ReturnValue;
}

AActor* AActor::CallSpecialHandling(APawn* Pawn)
{
    FSpecialHandlingParms Parms{Pawn, nullptr};
    CallEvent(FindFunctionOrFail(NAME_SpecialHandling), &Parms);
    return Parms.ReturnValue;
}

void APawn::ResetNavigationPoint(ANavigationPoint* Node)
{
    Node->visitedWeight = NAV_UNREACHED;
    Node->nextOrdered = Node->prevOrdered = nullptr;
    Node->bMarked = 0;
    // A special cost replaces ExtraCost and is not added to it.
    Node->cost = Node->bHasSpecialCost ? NodeSpecialCost(*Node, *this) : Node->ExtraCost;
}

void APawn::ResetAllNavigationPoints()
{
    ForEachNavigationPoint(Level, [&](ANavigationPoint* Node) { ResetNavigationPoint(Node); });
}

int32_t APawn::HasUsableLinkTo(ANavigationPoint* Node, AActor* Goal)
{
    const int32_t Mask = ReachMask();
    bool bFound = false;
    const auto Try = [&](const FReachLink& Link) {
        // The list walk cannot be stopped from here, so bFound skips the remaining links and their
        // line checks.
        if (bFound || Link.End != Goal || !LinkUsable(Link, *this, Mask))
            return;
        FCollisionHit Hit;
        XLevel->SingleLineCheck(Hit, this, Goal->Location, Node->Location, TRACE_HitMovers | TRACE_HitLevel,
                                FVector());
        const AMover* Mover = Hit.Actor ? Cast<AMover>(Hit.Actor) : nullptr;
        bFound = !Mover || PawnMayPassMover(*this, *Mover);
    };
    ForEachListedLink(*XLevel, Node->Paths, Try);
    // Pruned links count as well, as they can still answer whether Goal is reachable.
    ForEachListedLink(*XLevel, Node->PrunedPaths, Try);
    return bFound;
}

int32_t FReachLink::GetPathKind(const ALevelInfo* Info) const
{
    // The order decides for mixed flags: Jump with Swim gives 4, Walk with Door gives 6.
    if (ReachFlags & REACH_Jump)
        return 4;
    if (ReachFlags & REACH_Swim)
        return 5;
    if (ReachFlags & (REACH_Door | REACH_Special))
        return 6;
    if (!(ReachFlags & REACH_Walk))
        return 0;
    if (CollisionRadius >= Info->LargestRadius)
        return 3;
    // Width counts only for links that got past the flag tests: 2 means at least NormalRadius but
    // below LargestRadius.
    return CollisionRadius >= Info->NormalRadius ? 2 : 1;
}

// Route search toward a point or an actor: the pawn and the destination are tied to nearby
// nodes, then a cost-ordered search runs back from the destination's node to the first node
// marked as a start of the route.
#include "VoNavNetwork.h"

#include "CoreGlobals.h"
#include "Geometry/VoVectorOps.h"
#include "VoOutputDevice.h"

namespace
{
// What ties a search to the network: the nodes near the pawn, with the anchor first, and those
// near the destination; where the pawn stood, and whether it stands at the anchor.
struct FRouteEnds
{
    FNearNodeList StartList;
    FNearNodeList EndList;
    FVector Start;
    int32_t AtAnchor = 0;
};

// Collects both lists and finds the anchor; false (the pawn where it stood) when a list is
// empty or no anchor is found. EndDone says that EndList is already filled.
bool TieToNetwork(APawn& Pawn, const FVector& Dest, int32_t bReset, int32_t EndDone, FRouteEnds& Ends)
{
    int32_t StartAnchored = 0;
    FNearNodeList::Collect(Ends.StartList, Pawn, Dest, &Ends.EndList, bReset, StartAnchored, EndDone);
    if (Ends.StartList.IsEmpty() || Ends.EndList.IsEmpty())
        return false;
    Ends.Start = Pawn.Location;
    Ends.AtAnchor = StartAnchored;
    if (StartAnchored || FNearNodeList::FindAnchor(Ends.StartList, Pawn, Ends.AtAnchor))
        return true;
    MovePawnBack(Pawn, Ends.Start);
    return false;
}

// The first entry of EndList from which the pawn, fitted there, reaches the destination by
// Reaches; it becomes entry 0 with its distance as key. False when none does.
template<class F> bool PickEndNode(FNearNodeList& EndList, APawn& Pawn, const FVector& Dest, F&& Reaches)
{
    for (int32_t i = 0; i < EndList.Num(); i++)
    {
        ANavigationPoint* Node = EndList.Node(i);
        if (TraceClear(Pawn, Dest, Node->Location) && FitPawnAt(Pawn, Node->Location) && Reaches())
        {
            EndList.MakeFirst(i, appTrunc(appSqrt(static_cast<double>(EndList.Key(i)))));
            return true;
        }
    }
    return false;
}

// Searches back from EndList's first entry and fills the route: the last steps of both searches.
int32_t SearchFromEndNode(APawn& Pawn, FRouteEnds& Ends, int32_t bQuick, AActor*& First)
{
    ANavigationPoint* EndNode = Ends.EndList.Node(0);
    EndNode->visitedWeight = Ends.EndList.Key(0);
    ANavigationPoint* Found = nullptr;
    const int32_t bFound = Pawn.BreadthPathSearch(EndNode, Found, bQuick, Pawn.ReachMask());
    MovePawnBack(Pawn, Ends.Start);
    if (!bFound)
        return 0;
    if (!Ends.AtAnchor && !bQuick)
        FNearNodeList::ImproveFirstStep(Ends.StartList, Pawn, Found);
    First = Found;
    Pawn.FillRouteCache(Found);
    return 1;
}

// The route is no more than a move from the anchor: First is Direct.
int32_t DirectRoute(APawn& Pawn, const FRouteEnds& Ends, AActor* Direct, AActor*& First)
{
    First = Direct;
    MovePawnBack(Pawn, Ends.Start);
    return 1;
}
}

bool FNavOpenList::Place(ANavigationPoint* Node, ANavigationPoint* N, int32_t NewCost)
{
    if (N->prevOrdered)
    {
        N->prevOrdered->nextOrdered = N->nextOrdered;
        if (N->nextOrdered)
            N->nextOrdered->prevOrdered = N->prevOrdered;
        if (Middle == N)
        {
            if (N->prevOrdered->visitedWeight > NewCost)
                Middle = N->prevOrdered;
        }
        else if (N->visitedWeight > Middle->visitedWeight && NewCost < Middle->visitedWeight)
        {
            Count--;
        }
    }
    else
    {
        Count += NewCost > Middle->visitedWeight ? 1 : -1;
    }
    N->previousPath = Node;
    N->visitedWeight = NewCost;
    ANavigationPoint* Place = Middle->visitedWeight < NewCost ? Middle : Node;
    for (int32_t Steps = 0; Place->nextOrdered && Place->nextOrdered->visitedWeight < NewCost; Steps++)
    {
        if (Steps == MaxInsertionSteps)
            return false;
        Place = Place->nextOrdered;
    }
    if (Place->nextOrdered != N)
    {
        N->nextOrdered = Place->nextOrdered;
        if (N->nextOrdered)
            N->nextOrdered->prevOrdered = N;
        Place->nextOrdered = N;
        N->prevOrdered = Place;
    }
    return true;
}

void FNavOpenList::Advance()
{
    Count++;
    while (Advanced < appTrunc(Count * 0.5))
    {
        Advanced++;
        if (Middle->nextOrdered)
            Middle = Middle->nextOrdered;
    }
}

// No script runs within the search, so the pawn's size and the classes of the nodes stay as they
// are: each is asked once, not at every link.
int32_t APawn::BreadthPathSearch(ANavigationPoint* EndNode, ANavigationPoint*& Found, int32_t bQuick, int32_t Mask)
{
    const FNavLinkFilter Usable(*this, Mask);
    FNavPointTest IsNavPoint;
    FNavOpenList Open(EndNode);
    int32_t Expanded = 0;
    for (ANavigationPoint* Node = EndNode; Node; Node = Node->nextOrdered)
    {
        if (Node->bMarked)
        {
            EndNode->previousPath = nullptr;
            Found = Node;
            return 1;
        }
        if (!Node->bOnlyForPlayers || bIsPlayer || Node == EndNode)
        {
            bool bOverflow = false;
            ForEachListedLink(*XLevel, Node->upstreamPaths, [&](const FReachLink& Link) {
                ANavigationPoint* N = IsNavPoint(Link.Start);
                if (bOverflow || !N || !Usable.Admits(Link))
                    return;
                const int32_t NewCost =
                    (N->bMarked ? N->bestPathWeight : 0) + N->cost + Node->visitedWeight + Link.Distance;
                if (N->visitedWeight > NewCost)
                    bOverflow = !Open.Place(Node, N, NewCost);
            });
            if (bOverflow)
            {
                GLog->Logf("Breadth path list overflow from %s", EndNode->GetName());
                return 0;
            }
            Open.Advance();
        }
        Expanded++;
        if (bQuick && Expanded > NAV_QUICK_EXPANDED)
            return 0;
        if (Expanded > NAV_MAX_EXPANDED)
        {
            GLog->Logf(NAME_DevPath, "1000 navigation nodes searched from %s!", EndNode->GetName());
            return 0;
        }
    }
    return 0;
}

void APawn::FillRouteCache(ANavigationPoint* Node)
{
    for (ANavigationPoint*& Entry : RouteCache)
    {
        Entry = Node;
        if (Node)
            Node = Node->previousPath;
    }
}

int32_t APawn::FindPathToPoint(FVector Dest, int32_t bQuick, AActor*& First, int32_t bReset)
{
    First = nullptr;
    FRouteEnds Ends;
    if (!LevelHasNetwork(*this) || !TieToNetwork(*this, Dest, bReset, 0, Ends))
        return 0;
    if (Ends.AtAnchor)
    {
        if (FNearNodeList::TestDirectFromAnchor(Ends.StartList, *this, Dest))
            return DirectRoute(*this, Ends, Ends.StartList.Node(0), First);
        FNearNodeList::MarkAnchorLinks(Ends.StartList, *this);
    }
    if (!PickEndNode(Ends.EndList, *this, Dest, [&] { return PointReachable(Dest, 1) != 0; }))
    {
        MovePawnBack(*this, Ends.Start);
        return 0;
    }
    return SearchFromEndNode(*this, Ends, bQuick, First);
}

int32_t APawn::FindPathToActor(AActor* Goal, int32_t bQuick, AActor*& First, int32_t bReset)
{
    First = nullptr;
    if (!Goal || !LevelHasNetwork(*this))
        return 0;
    auto* GoalPawn = Cast<APawn>(Goal);
    if (Physics != PHYS_Flying && GoalPawn && GoalPawn->Physics == PHYS_Falling)
    {
        FVector Velocity = GoalPawn->Velocity, Landing;
        GoalPawn->PredictLanding(Velocity, Landing, 0);
        return FindPathToPoint(Landing, bQuick, First, bReset);
    }
    ANavigationPoint* GoalNode = NavPointOf(Goal);
    FRouteEnds Ends;
    if (GoalNode)
        Ends.EndList.Insert(GoalNode, 0);
    if (!TieToNetwork(*this, Goal->Location, bReset, GoalNode != nullptr, Ends))
        return 0;
    if (Ends.AtAnchor)
    {
        ANavigationPoint* Anchor = Ends.StartList.Node(0);
        if ((GoalNode && HasUsableLinkTo(Anchor, Goal)) ||
            FNearNodeList::TestDirectFromAnchor(Ends.StartList, *this, Goal->Location))
            return DirectRoute(*this, Ends, GoalNode ? Goal : Anchor, First);
        FNearNodeList::MarkAnchorLinks(Ends.StartList, *this);
    }
    if (!GoalNode && !PickEndNode(Ends.EndList, *this, Goal->Location, [&] { return ActorReachable(Goal, 1) != 0; }) &&
        !bChaseUnreachable)
    {
        MovePawnBack(*this, Ends.Start);
        return 0;
    }
    return SearchFromEndNode(*this, Ends, bQuick, First);
}

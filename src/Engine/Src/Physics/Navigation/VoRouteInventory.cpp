// The search for the item most worth its way: forward from the anchor along the links that
// leave each node, weighing each item by its desirability over the cost of reaching it.
#include "VoNavNetwork.h"

#include <algorithm>

#include "VoEngineEvents.h"
#include "VoItemClasses.h"

namespace
{
constexpr int32_t INVENTORY_EXPANDED_BEFORE_STOP = 250;
constexpr int32_t INVENTORY_EXPANDED_RESTART = 200;
constexpr int32_t INVENTORY_LEAST_START_COST = 10;
constexpr float RESPAWN_SECONDS_COUNTED = 5.0f;

// The item at the spot, when it is there to take (or, counting respawns, soon will be).
AInventory* CountedItem(ANavigationPoint& Node, int32_t bCountRespawning)
{
    auto* Spot = Cast<AInventorySpot>(&Node);
    AInventory* Item = Spot ? Spot->markedItem : nullptr;
    if (!Item)
        return nullptr;
    if (Item->IsProbeEnabled(NAME_Touch) || (bCountRespawning && Item->LatentFloat < RESPAWN_SECONDS_COUNTED))
        return Item;
    return nullptr;
}

float ItemDesireability(AInventory& Item, APawn& Pawn)
{
    FBotDesireabilityParms Parms{&Pawn, 0.0f};
    Item.CallEvent(Item.FindFunctionOrFail(ENGINE_BotDesireability), &Parms);
    return Parms.ReturnValue;
}

// Turns the chain from Best back to the route's start around, so that it leads on to Best.
void ReverseRoute(ANavigationPoint* Best)
{
    ANavigationPoint* Next = nullptr;
    while (Best)
    {
        ANavigationPoint* Back = Best->previousPath;
        Best->previousPath = Next;
        Next = Best;
        Best = Back;
    }
}
}

float APawn::BestInventorySearch(ANavigationPoint* Anchor, ANavigationPoint*& First, int32_t Mask, float BestWeight,
                                 int32_t bCountRespawning)
{
    // The anchor starts the route to an item at itself, whatever an earlier search left there.
    Anchor->startPath = Anchor;
    Anchor->previousPath = nullptr;
    FNavOpenList Open(Anchor);
    ANavigationPoint* Best = nullptr;
    int32_t Expanded = 0;
    for (ANavigationPoint* Node = Anchor; Node; Node = Node->nextOrdered)
    {
        if (Node->bMarked)
        {
            Node->startPath = Node;
            Node->previousPath = nullptr;
        }
        const float Cost = static_cast<float>(Node->visitedWeight);
        if (AInventory* Item = CountedItem(*Node, bCountRespawning); Item && Item->MaxDesireability / Cost > BestWeight)
        {
            const float Weight = ItemDesireability(*Item, *this) / Cost;
            if (Weight > BestWeight)
            {
                BestWeight = Weight;
                Best = Node;
                First = Node->startPath;
            }
        }
        bool bOverflow = false;
        ForEachListedLink(*XLevel, Node->Paths, [&](const FReachLink& Link) {
            ANavigationPoint* N = NavPointOf(Link.End);
            if (bOverflow || !N || !LinkUsable(Link, *this, Mask))
                return;
            const int32_t NewCost = Node->visitedWeight + Link.Distance + N->cost;
            if (N->visitedWeight <= NewCost)
                return;
            N->startPath = Node->startPath;
            bOverflow = !Open.Place(Node, N, NewCost);
        });
        if (bOverflow)
            return 0.0f;
        Open.Advance();
        if (++Expanded > INVENTORY_EXPANDED_BEFORE_STOP)
        {
            if (BestWeight > 0.0f)
                break;
            Expanded = INVENTORY_EXPANDED_RESTART;
        }
    }
    ReverseRoute(Best);
    return BestWeight;
}

float APawn::FindBestInventory(AActor*& First, int32_t bReset, float BestWeight, int32_t bCountRespawning)
{
    First = nullptr;
    if (!LevelHasNetwork(*this))
        return 0.0f;
    FNearNodeList StartList;
    int32_t StartAnchored = 0, EndDone = 1, AtAnchor = 0;
    FNearNodeList::Collect(StartList, *this, Location, nullptr, bReset, StartAnchored, EndDone);
    if (StartList.IsEmpty())
        return 0.0f;
    if (!StartAnchored)
    {
        if (!FNearNodeList::FindAnchor(StartList, *this, AtAnchor))
            return 0.0f;
        if (!AtAnchor)
        {
            First = StartList.Node(0);
            return NAV_OFF_NETWORK_WEIGHT;
        }
    }
    FNearNodeList::MarkAnchorLinks(StartList, *this);
    ANavigationPoint* Anchor = StartList.Node(0);
    Anchor->visitedWeight = std::max(StartList.Key(0), INVENTORY_LEAST_START_COST);
    ANavigationPoint* RouteStart = nullptr;
    const float Weight = BestInventorySearch(Anchor, RouteStart, ReachMask(), BestWeight, bCountRespawning);
    if (Weight <= BestWeight)
        return 0.0f;
    First = RouteStart;
    FillRouteCache(RouteStart);
    return Weight;
}

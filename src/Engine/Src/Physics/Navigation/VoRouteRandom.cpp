// A random destination: every node reachable from the few nodes the pawn sees near it is
// marked, then one marked node is drawn, each with the same chance.
#include "VoNavNetwork.h"

#include <vector>

#include "Actor/Lists/VoNavigationList.h"
#include "Geometry/VoVectorOps.h"
#include "VoText.h"

namespace
{
constexpr int32_t RANDOM_START_NODES = 4;
}

int32_t APawn::MarkReachableNodes(ANavigationPoint* Node, int32_t Mask)
{
    // Depth first with a stack of our own: a network may chain thousands of nodes.
    std::vector<ANavigationPoint*> Pending{Node};
    Node->bMarked = 1;
    int32_t Marked = 1;
    while (!Pending.empty())
    {
        ANavigationPoint* From = Pending.back();
        Pending.pop_back();
        ForEachListedLink(*XLevel, From->Paths, [&](const FReachLink& Link) {
            ANavigationPoint* End = NavPointOf(Link.End);
            if (!End || End->bMarked || (End->bOnlyForPlayers && !bIsPlayer) || !LinkUsable(Link, *this, Mask))
                return;
            End->bMarked = 1;
            Marked++;
            Pending.push_back(End);
        });
    }
    return Marked;
}

int32_t APawn::PickRandomDestination(ANavigationPoint*& Node)
{
    if (!LevelHasNetwork(*this))
        return 0;
    FNearNodeList Near;
    FindInNavigationList(Level, [&](ANavigationPoint* Each) {
        const float Squared = SizeSquaredOf(Each->Location - Location);
        if (Squared < NAV_RANDOM_SQUARED && TraceClear(*this, Each->Location, EyesOf(*this)))
            Near.Insert(Each, appTrunc(appSqrt(Squared)));
        return Near.Num() >= RANDOM_START_NODES;
    });
    const int32_t Mask = ReachMask();
    int32_t Total = 0;
    for (int32_t i = 0; i < Near.Num(); i++)
    {
        if (!Near.Node(i)->bMarked && ActorReachable(Near.Node(i), 1))
            Total += MarkReachableNodes(Near.Node(i), Mask);
    }
    if (Total == 0)
        return 0;
    Node = nullptr;
    FindInNavigationList(Level, [&](ANavigationPoint* Each) {
        if (!Each->bMarked)
            return false;
        Node = Each;
        if (appRandFloat() * Total <= 1.0f)
            return true;
        Total--;
        return false;
    });
    return Node != nullptr;
}

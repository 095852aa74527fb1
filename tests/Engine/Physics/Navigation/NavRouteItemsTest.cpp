// The inventory search, random destinations and special nodes, with the recorder's nodes and
// items answering "SpecialCost", "SpecialHandling" and "BotDesireability".
#include <gtest/gtest.h>

#include "NavRouteSupport.h"

namespace
{
// The line of path nodes with an inventory spot (and its recording item) at Spot's index.
FPhysicsMap ItemLineMap(std::vector<float> Xs, int32_t Spot)
{
    // Spot must be an index into Xs: the map has one node per X and the index is not checked.
    FPhysicsMap Map = LineMap(Xs);
    Map.Nodes[Spot].Class = AInventorySpot::StaticClass();
    Map.Nodes[Spot].ItemClass = ARecordingInventory::StaticClass();
    return Map;
}

float Desire(float Value)
{
    // Clears what was recorded before, so a test that counts the questions afterwards counts only
    // those of its own search.
    GTestEvents.Reset();
    GTestEvents.Answer(NAME_BotDesireability, {0, Value, nullptr});
    return Value;
}
}

PHYSICS_TEST(NavRouteInventory, OffTheNetworkThePawnGoesToTheAnchorFirst)
{
    FPhysicsLevel Map(Game, ItemLineMap({-900.0f, -450.0f, 50.0f}, 2));
    // The pawn stands on no node: node 0 is 200 units away and node 1 is 250, so node 0 is the
    // nearer one to walk to.
    ARecordingPawn* Pawn = SpawnRouter(Map, FVector(-700.0f, 0.0f, NODE_Z));
    AActor* First = nullptr;
    EXPECT_FLOAT_EQ(Pawn->FindBestInventory(First, 1, 0.0f, 0), 0.00005f);
    EXPECT_EQ(First, Map.Node(0));
}

PHYSICS_TEST(NavRouteInventory, TheItemTwoLinksOnIsWeighedByItsCost)
{
    FPhysicsMap Desc = ItemLineMap({-900.0f, -450.0f, 50.0f}, 2);
    // The 300 differs from the 450 units between the two nodes, so the expected weight shows that
    // the cost comes from the link's own distance.
    Desc.Links[0].Distance = 300;
    Desc.Links[1].Distance = 500;
    FPhysicsLevel Map(Game, Desc);
    ARecordingPawn* Pawn = SpawnRouter(Map, FVector(-900.0f, 0.0f, NODE_Z));
    Desire(4.0f);
    AActor* First = nullptr;
    // From the anchor's start cost of 10: 10 + 300 + 500.
    EXPECT_FLOAT_EQ(Pawn->FindBestInventory(First, 1, 0.0f, 0), 4.0f / 810.0f);
    // The pawn already stands on node 0, so the route begins at the next node and the spot comes
    // second in the cache.
    EXPECT_EQ(First, Map.Node(1));
    EXPECT_EQ(RouteOf(Pawn)[1], NodeName(Map.Node(2)));
    EXPECT_EQ(Map.Node(2)->previousPath, nullptr);
    EXPECT_EQ(GTestEvents.Of(NAME_BotDesireability).size(), 1u);
    // A weight to beat that is higher finds nothing.
    EXPECT_EQ(Pawn->FindBestInventory(First, 1, 1.0f, 0), 0.0f);
}

PHYSICS_TEST(NavRouteInventory, AnAnchorHoldingTheBestItemIsItsOwnRouteStart)
{
    FPhysicsLevel Map(Game, ItemLineMap({-900.0f, -450.0f, 50.0f}, 0));
    ARecordingPawn* Pawn = SpawnRouter(Map, FVector(-900.0f, 0.0f, NODE_Z));
    // What an earlier search left behind must not come back.
    Map.Node(0)->startPath = Map.Node(2);
    Desire(1.0f);
    AActor* First = nullptr;
    // The spot is where the pawn stands, so no link adds to the start cost of 10: 1 / 10 = 0.1.
    EXPECT_FLOAT_EQ(Pawn->FindBestInventory(First, 1, 0.0f, 0), 0.1f);
    EXPECT_EQ(First, Map.Node(0));
    EXPECT_EQ(Pawn->RouteCache[0], Map.Node(0));
    EXPECT_EQ(Pawn->RouteCache[1], nullptr);
}

PHYSICS_TEST(NavRouteRandom, WithNoNodeInSightNearbyThereIsNone)
{
    FPhysicsLevel Map(Game, LineMap({-900.0f, -450.0f}));
    // The nearer node is 750 units from the pawn and the farther one 1200.
    ARecordingPawn* Pawn = SpawnRouter(Map, FVector(300.0f, 0.0f, NODE_Z));
    Pawn->ResetAllNavigationPoints();
    ANavigationPoint* Node = nullptr;
    EXPECT_EQ(Pawn->PickRandomDestination(Node), 0);
}

PHYSICS_TEST(NavRouteRandom, OneReachableNodeWithoutLinksIsAlwaysChosen)
{
    // Nodes 0 and 1 far off hold the level's only link; node 2 stands alone near the pawn.
    FPhysicsMap Desc = LineMap({-900.0f, -800.0f});
    FNavNode Alone;
    Alone.Location = FVector(400.0f, 100.0f, NODE_Z);
    Desc.Nodes.push_back(Alone);
    FPhysicsLevel Map(Game, Desc);
    ARecordingPawn* Pawn = SpawnRouter(Map, FVector(300.0f, 0.0f, NODE_Z));
    // The choice is random, so a single right answer would prove little.
    for (int32_t Try = 0; Try < 8; Try++)
    {
        // Each try starts from reset nodes, not from what the try before left on them.
        Pawn->ResetAllNavigationPoints();
        ANavigationPoint* Node = nullptr;
        ASSERT_EQ(Pawn->PickRandomDestination(Node), 1);
        EXPECT_EQ(Node, Map.Node(2));
    }
}

PHYSICS_TEST(NavRouteRandom, EveryNodeReachableFromNearbyIsMarked)
{
    FPhysicsMap Desc = GridMap();
    Desc.Nodes[55].bOnlyForPlayers = true;
    FPhysicsLevel Map(Game, Desc);
    ARecordingPawn* Pawn = SpawnRouter(Map, FVector(-900.0f, -405.0f, NODE_Z));
    Pawn->ResetAllNavigationPoints();
    // The count includes the start node. Of the 100 nodes only node 55 is refused, because the
    // pawn is no player; it lies inside the grid, so its neighbours are still reached around it:
    // 100 - 1 = 99.
    EXPECT_EQ(Pawn->MarkReachableNodes(Map.Node(0), Pawn->ReachMask()), 99);
    EXPECT_FALSE(Map.Node(55)->bMarked);
    // Without a reset the marks stay, so the second call gets no farther than its start node.
    EXPECT_EQ(Pawn->MarkReachableNodes(Map.Node(0), Pawn->ReachMask()), 1);
}

PHYSICS_TEST(NavRouteSpecial, ANodeCostsWhatItsScriptSays)
{
    FPhysicsMap Desc = LineMap({-900.0f, -450.0f});
    Desc.Nodes[1].Class = ARecordingNavPoint::StaticClass();
    Desc.Nodes[1].bHasSpecialCost = true;
    Desc.Nodes[0].ExtraCost = 25;
    FPhysicsLevel Map(Game, Desc);
    ARecordingPawn* Pawn = SpawnRouter(Map, FVector(0.0f, 0.0f, NODE_Z));
    GTestEvents.Reset();
    GTestEvents.Answer(FName("SpecialCost"), {333, 0.0f, nullptr});
    // Resetting the nodes is what fills in their costs, so the script's answer has to be in place
    // before this call.
    Pawn->ResetAllNavigationPoints();
    EXPECT_EQ(Map.Node(0)->cost, 25);
    EXPECT_EQ(Map.Node(1)->cost, 333);
    const std::vector<FRecordedEvent> Asked = GTestEvents.Of(FName("SpecialCost"));
    // Node 0 has no special cost and keeps its ExtraCost of 25 without its script being asked.
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Parm<APawn*>("Pawn"), Pawn);
}

PHYSICS_TEST(NavRouteSpecial, ASpecialNodeSendsThePawnWhereItsScriptSays)
{
    // The pawn's route starts at node 1, which sends it to node 3 (reachable), to itself, or nowhere.
    FPhysicsMap Desc = LineMap({-900.0f, -450.0f, 50.0f, -450.0f});
    Desc.Nodes[1].Class = ARecordingNavPoint::StaticClass();
    // Node 3 has the same X as node 1, so it is moved aside to Y 300, about 112 units from the
    // pawn.
    Desc.Nodes[3].Location.Y = 300.0f;
    FPhysicsLevel Map(Game, Desc);
    ARecordingPawn* Pawn = SpawnRouter(Map, FVector(-500.0f, 200.0f, NODE_Z));
    struct FCase
    {
        AActor* Answer;
        bool bCanUseSpecial;
        AActor* Path;
    };
    const FCase Cases[] = {
        {Map.Node(3), true, Map.Node(3)},
        {Map.Node(3), false, nullptr},
        {Map.Node(1), true, Map.Node(1)},
        {nullptr, true, nullptr},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(NodeName(Case.Answer) + (Case.bCanUseSpecial ? " special" : ""));
        GTestEvents.Reset();
        GTestEvents.Answer(NAME_SpecialHandling, {0, 0.0f, Case.Answer});
        Pawn->bCanUseSpecialPaths = Case.bCanUseSpecial;
        // The first case sets the goal, which must not carry over into the cases after it.
        Pawn->SpecialGoal = nullptr;
        // Path goes in as the route's first node and comes back as the node to head for, or null
        // if the special node gives no way on.
        AActor* Path = Map.Node(1);
        Pawn->HandleSpecialNode(Path);
        EXPECT_EQ(Path, Case.Path);
        // Only being sent to another node sets a special goal; a node that answers with itself
        // stays the path but leaves the goal null.
        EXPECT_EQ(Pawn->SpecialGoal, Case.bCanUseSpecial && Case.Answer == Map.Node(3) ? Case.Answer : nullptr);
    }
}

// Route search toward points and actors on the test networks: anchoring, the backward search's
// order and limits, the links a pawn may not take, and the route it leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "FileTestSupport.h"
#include "NavRouteSupport.h"

namespace
{
FVector GridNode(int32_t Column, int32_t Row)
{
    return FVector(-900.0f + 90.0f * Column, -405.0f + 90.0f * Row, NODE_Z);
}

bool AreGridNeighbours(const ANavigationPoint* A, const ANavigationPoint* B)
{
    const FVector Apart = A->Location - B->Location;
    return std::fabs(std::fabs(Apart.X) + std::fabs(Apart.Y) - 90.0f) < 0.01f;
}
}

PHYSICS_TEST(NavRouteGrid, RouteLeadsNodeByNodeToTheFarCorner)
{
    FPhysicsLevel Map(Game, GridMap());
    ARecordingPawn* Pawn = SpawnRouter(Map, GridNode(0, 0));
    const FVector Start = Pawn->Location;
    AActor* First = nullptr;
    ASSERT_EQ(Pawn->FindPathToPoint(GridNode(9, 9), 0, First, 1), 1);
    // The pawn stands on node 0, so the route starts at one of its two neighbours.
    EXPECT_TRUE(First == Map.Node(1) || First == Map.Node(GRID_SIDE)) << NodeName(First);
    EXPECT_EQ(Pawn->RouteCache[0], First);
    for (int32_t i = 1; i < 16; i++)
        EXPECT_TRUE(AreGridNeighbours(Pawn->RouteCache[i - 1], Pawn->RouteCache[i])) << i;
    EXPECT_EQ(Pawn->Location.X, Start.X);
    EXPECT_EQ(Pawn->Location.Y, Start.Y);
    EXPECT_EQ(Pawn->Location.Z, Start.Z);
}

PHYSICS_TEST(NavRouteAnchor, PawnOnItsGoalNodeGetsItAndKeepsItsRoute)
{
    FPhysicsLevel Map(Game, GridMap());
    ARecordingPawn* Pawn = SpawnRouter(Map, GridNode(5, 0));
    for (ANavigationPoint*& Entry : Pawn->RouteCache)
        Entry = Map.Node(77);
    AActor* First = nullptr;
    ASSERT_EQ(Pawn->FindPathToActor(Map.Node(5), 0, First, 1), 1);
    EXPECT_EQ(First, Map.Node(5));
    for (const ANavigationPoint* Entry : Pawn->RouteCache)
        EXPECT_EQ(Entry, Map.Node(77));
    // A neighbour over a usable link comes back at once too.
    ASSERT_EQ(Pawn->FindPathToActor(Map.Node(6), 0, First, 1), 1);
    EXPECT_EQ(First, Map.Node(6));
    EXPECT_EQ(Pawn->RouteCache[0], Map.Node(77));
}

PHYSICS_TEST(NavRouteAnchor, FortyEightUnitsAwayThePawnWalksToTheAnchorFirst)
{
    FPhysicsLevel Map(Game, GridMap());
    ARecordingPawn* Pawn = SpawnRouter(Map, GridNode(0, 0) - FVector(48.0f, 0.0f, 0.0f));
    ASSERT_LT(Pawn->CollisionRadius, 48.0f);
    AActor* First = nullptr;
    ASSERT_EQ(Pawn->FindPathToPoint(GridNode(9, 9), 0, First, 1), 1);
    EXPECT_TRUE(Map.Node(0)->bMarked);
    EXPECT_EQ(Map.Node(0)->bestPathWeight, 48);
    // Standing at the anchor would have marked its neighbours instead.
    EXPECT_FALSE(Map.Node(1)->bMarked);
}

PHYSICS_TEST(NavRouteOrder, OfEqualCostsTheLastInsertedComesOutFirst)
{
    // Two marked nodes lead into the end node at the same cost: its upstream list names A first.
    FPhysicsMap Desc = HallMap("NavTie");
    for (const float Y : {-200.0f, 0.0f, 200.0f})
    {
        FNavNode Node;
        Node.Location = FVector(0.0f, Y, NODE_Z);
        Desc.Nodes.push_back(Node);
    }
    Desc.Links = {{0, 1, 100}, {2, 1, 100}};
    FPhysicsLevel Map(Game, Desc);
    ARecordingPawn* Pawn = SpawnRouter(Map, FVector(-600.0f, 0.0f, NODE_Z));
    Pawn->ResetAllNavigationPoints();
    for (const int32_t Start : {0, 2})
    {
        Map.Node(Start)->bMarked = 1;
        Map.Node(Start)->bestPathWeight = 0;
    }
    ANavigationPoint* End = Map.Node(1);
    End->visitedWeight = 0;
    ANavigationPoint* Found = nullptr;
    ASSERT_EQ(Pawn->BreadthPathSearch(End, Found, 0, Pawn->ReachMask()), 1);
    EXPECT_EQ(Found, Map.Node(2));
    EXPECT_EQ(Found->visitedWeight, 100);
    EXPECT_EQ(Found->previousPath, End);
    EXPECT_EQ(End->previousPath, nullptr);
}

PHYSICS_TEST(NavRouteLimits, QuickSearchFailsUnlessAMarkedNodeIsAmongTheFirstFive)
{
    // Seven nodes in a line; the pawn stands on the first, so the second is the marked one, and
    // back from the last it is the sixth node taken out, back from the one before it the fifth.
    FPhysicsLevel Map(Game, LineMap({-900.0f, -600.0f, -300.0f, 0.0f, 300.0f, 600.0f, 900.0f}));
    ARecordingPawn* Pawn = SpawnRouter(Map, FVector(-900.0f, 0.0f, NODE_Z));
    AActor* First = nullptr;
    EXPECT_EQ(Pawn->FindPathToPoint(FVector(900.0f, 0.0f, NODE_Z), 1, First, 1), 0);
    EXPECT_EQ(First, nullptr);
    EXPECT_EQ(Pawn->FindPathToPoint(FVector(900.0f, 0.0f, NODE_Z), 0, First, 1), 1);
    EXPECT_EQ(First, Map.Node(1));
    EXPECT_EQ(Pawn->FindPathToPoint(FVector(600.0f, 0.0f, NODE_Z), 1, First, 1), 1);
    EXPECT_EQ(First, Map.Node(1));
}

PHYSICS_TEST(NavRouteLimits, NoNodeWithin800UnitsOfThePawnOrTheDestinationFails)
{
    FPhysicsLevel Map(Game, GridMap());
    ARecordingPawn* Near = SpawnRouter(Map, GridNode(0, 0));
    ARecordingPawn* Far = SpawnRouter(Map, FVector(900.0f, 0.0f, NODE_Z));
    AActor* First = nullptr;
    EXPECT_EQ(Far->FindPathToPoint(GridNode(9, 9), 0, First, 1), 0);
    EXPECT_EQ(Near->FindPathToPoint(FVector(900.0f, 300.0f, NODE_Z), 0, First, 1), 0);
    EXPECT_EQ(First, nullptr);
}

// The line A (-900), B (-450), M (50), C (700): a pawn standing on A gets B as the route's first
// node toward C, unless a link or node on the way is refused.
struct FRefusalCase
{
    const char* Name;
    std::function<void(FPhysicsMap&)> Describe;
    std::function<void(FPhysicsLevel&, APawn&)> Prepare;
    bool bRoute;
};

PHYSICS_TEST(NavRouteRefusals, LinksAndNodesThePawnMayNotUse)
{
    const auto None = [](auto&...) {};
    const std::vector<FRefusalCase> Cases = {
        {"every link usable", None, None, true},
        {"link too narrow", [](FPhysicsMap& M) { M.Links[2].Radius = 10; }, None, false},
        {"link too low", [](FPhysicsMap& M) { M.Links[1].Height = 30; }, None, false},
        {"player-only link", [](FPhysicsMap& M) { M.Links[2].Flags |= 64; }, None, false},
        {"player-only link, player", [](FPhysicsMap& M) { M.Links[2].Flags |= 64; },
         [](FPhysicsLevel&, APawn& P) { P.bIsPlayer = 1; }, true},
        {"swimming link", [](FPhysicsMap& M) { M.Links[1].Flags = 4; }, None, false},
        {"node for players", [](FPhysicsMap& M) { M.Nodes[2].bOnlyForPlayers = true; }, None, false},
        {"node for players, player", [](FPhysicsMap& M) { M.Nodes[2].bOnlyForPlayers = true; },
         [](FPhysicsLevel&, APawn& P) { P.bIsPlayer = 1; }, true},
        {"door", None, None, true},
        {"player-only door", None, [](FPhysicsLevel& L, APawn&) { L.Mover(0)->bPlayerOnlyDoor = 1; }, false},
        {"player-only door, player", None,
         [](FPhysicsLevel& L, APawn& P) {
             L.Mover(0)->bPlayerOnlyDoor = 1;
             P.bIsPlayer = 1;
         },
         true},
        {"door, pawn opens none", None, [](FPhysicsLevel&, APawn& P) { P.bCanOpenDoors = 0; }, false},
    };
    for (const FRefusalCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FPhysicsMap Desc = LineMap({-900.0f, -450.0f, 50.0f, 700.0f});
        if (std::string(Case.Name).find("door") != std::string::npos)
        {
            // A door across the hall between A and B.
            Desc.Movers.push_back({{-675.0f, 0.0f, 256.0f}, {16.0f, 512.0f, 256.0f}, {FVector(), FVector(0, 0, 600)}, {}});
            Desc.Links[0].Flags |= 16;
        }
        Case.Describe(Desc);
        FPhysicsLevel Map(Game, Desc);
        ARecordingPawn* Pawn = SpawnRouter(Map, FVector(-900.0f, 0.0f, NODE_Z));
        Case.Prepare(Map, *Pawn);
        AActor* First = nullptr;
        EXPECT_EQ(Pawn->FindPathToPoint(FVector(700.0f, 0.0f, NODE_Z), 0, First, 1), Case.bRoute ? 1 : 0);
        EXPECT_EQ(First, Case.bRoute ? Map.Node(1) : nullptr);
    }
}

PHYSICS_TEST(NavRouteActor, AnUnreachableGoalIsChasedOnlyByAChasingPawn)
{
    FPhysicsLevel Map(Game, LineMap({-900.0f, -450.0f, 50.0f, 700.0f}));
    ARecordingPawn* Pawn = SpawnRouter(Map, FVector(-900.0f, 0.0f, NODE_Z));
    // Floating high above the last node: no walk reaches it.
    AActor* Goal = Map.Spawn<ARecordingActor>(FVector(700.0f, 0.0f, 400.0f));
    ASSERT_NE(Goal, nullptr);
    AActor* First = nullptr;
    EXPECT_EQ(Pawn->FindPathToActor(Goal, 0, First, 1), 0);
    EXPECT_EQ(First, nullptr);
    Pawn->bChaseUnreachable = 1;
    ASSERT_EQ(Pawn->FindPathToActor(Goal, 0, First, 1), 1);
    EXPECT_EQ(First, Map.Node(1));
    EXPECT_EQ(Pawn->RouteCache[2], Map.Node(3));
}

PHYSICS_TEST(NavRouteActor, TowardAFallingPawnTheRouteLeadsToWhereItLands)
{
    FPhysicsLevel Map(Game, LineMap({-900.0f, -450.0f, 50.0f, 700.0f}));
    ARecordingPawn* Pawn = SpawnRouter(Map, FVector(-900.0f, 0.0f, NODE_Z));
    auto* Goal = SpawnSolid<ARecordingPawn>(Map, FVector(620.0f, 0.0f, 400.0f), PHYS_None);
    AActor* First = nullptr;
    // Hanging in the air it is out of reach of every node.
    EXPECT_EQ(Pawn->FindPathToActor(Goal, 0, First, 1), 0);
    Goal->Physics = PHYS_Falling;
    const FVector Before = Goal->Location;
    ASSERT_EQ(Pawn->FindPathToActor(Goal, 0, First, 1), 1);
    EXPECT_EQ(First, Map.Node(1));
    EXPECT_EQ(Pawn->RouteCache[2], Map.Node(3));
    EXPECT_EQ(Goal->Location.Z, Before.Z);
}

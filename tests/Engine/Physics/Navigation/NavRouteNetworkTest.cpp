// The network as the level file gives it (damaged link lists, the path display's kinds of link),
// the search's least cost against networkx, its two messages, and the route natives.
#include <gtest/gtest.h>

#include <fstream>

#include "../../Actor/ActorNativeScene.h"
#include "../../FixtureActorSupport.h"
#include "../../ToolSupport.h"
#include "FileTestSupport.h"
#include "NavRouteSupport.h"
#include "Physics/Navigation/VoNavNetwork.h"

namespace
{
bool Contains(const std::vector<std::string>& Texts, const std::string& Text)
{
    return std::find(Texts.begin(), Texts.end(), Text) != Texts.end();
}

// A node far outside the hall: no search ties to it but by the links it is given. Its index.
int32_t AddFarNode(FPhysicsMap& Map)
{
    FNavNode Node;
    Node.Location = FVector(3000.0f, 0.0f, NODE_Z);
    Map.Nodes.push_back(Node);
    return static_cast<int32_t>(Map.Nodes.size()) - 1;
}

// The log of a route search from node 0 of the map, where a pawn stands, to node 1, which fails.
std::vector<std::string> LogOfFailedRoute(const FFixtureGame& Game, const FPhysicsMap& Desc)
{
    FPhysicsLevel Map(Game, Desc);
    ARecordingPawn* Pawn = SpawnRouter(Map, Map.Node(0)->Location);
    AActor* First = nullptr;
    int32_t Found = -1;
    const std::vector<std::string> Log =
        LogTextsOf([&] { Found = Pawn->FindPathToPoint(Map.Node(1)->Location, 0, First, 1); });
    EXPECT_EQ(Found, 0);
    return Log;
}

// Every node and the links the pawn may use, as the route oracle reads them.
void ExportNetwork(FPhysicsLevel& Map, APawn& Pawn, ANavigationPoint* End, int32_t Key, const std::string& File)
{
    std::ofstream Out(File);
    for (ANavigationPoint* Node = Map.Info->NavigationPointList; Node; Node = Node->nextNavigationPoint)
        Out << "node " << Node->GetName() << ' ' << Node->cost << ' ' << Node->bMarked << ' ' << Node->bestPathWeight
            << '\n';
    for (int32_t i = 0; i < Map.Level->ReachLinks.Num(); i++)
    {
        const FReachLink& Link = Map.Level->ReachLinks(i);
        if (Link.CollisionRadius >= Pawn.CollisionRadius && Link.CollisionHeight >= Pawn.CollisionHeight &&
            (Link.ReachFlags & Pawn.ReachMask()) == Link.ReachFlags)
            Out << "link " << Link.Start->GetName() << ' ' << Link.End->GetName() << ' ' << Link.Distance << '\n';
    }
    Out << "end " << End->GetName() << ' ' << Key << '\n';
}

// Calls a Pawn or NavigationPoint native from script with Context as its object.
class FRouteCaller
{
public:
    FRouteCaller() { Builder.LinkClass(Host); }

    AActor* FindPathTo(APawn* Pawn, const FVector& Dest)
    {
        return CallAs<AActor*>(Builder, Host, Pawn,
                               FScriptAssembler().Native(ENGINE_NATIVE_APawn_FindPathTo).VectorConst(Dest.X, Dest.Y, Dest.Z).EndParms());
    }
    AActor* FindPathToward(APawn* Pawn, AActor* Goal)
    {
        FScriptAssembler Code;
        Code.Native(ENGINE_NATIVE_APawn_FindPathToward);
        (Goal ? Code.ObjectConst(Goal) : Code.NoObject()).EndParms();
        return CallAs<AActor*>(Builder, Host, Pawn, Code);
    }
    // describeSpec into the node's own RouteCache, nextOrdered, visitedWeight and cost.
    void DescribeSpec(ANavigationPoint* Node, int32_t Index)
    {
        UClass* Class = Node->GetClass();
        CallAs(Builder, Host, Node,
               FScriptAssembler()
                   .Native(ENGINE_NATIVE_ANavigationPoint_describeSpec)
                   .IntConst(Index)
                   .Instance(Class->FindPropertyByName("RouteCache"))
                   .Instance(Class->FindPropertyByName("nextOrdered"))
                   .Instance(Class->FindPropertyByName("visitedWeight"))
                   .Instance(Class->FindPropertyByName("cost"))
                   .EndParms());
    }

private:
    FScriptBuilder Builder{UObject::GetTransientPackage()};
    UClass* Host = Builder.Class("RouteNativeCaller");
};
}

PHYSICS_TEST(NavRouteNetwork, TheFoundCostIsTheLeastThatNetworkxFinds)
{
    // Uneven node costs and link lengths, so that the least cost is not the fewest links.
    FPhysicsMap Desc = GridMap();
    for (size_t i = 0; i < Desc.Nodes.size(); i++)
        Desc.Nodes[i].ExtraCost = static_cast<int32_t>((i * 37) % 50);
    for (size_t i = 0; i < Desc.Links.size(); i++)
        Desc.Links[i].Distance = 90 + static_cast<int32_t>((i * 13) % 40) * (i % 3 == 0 ? 5 : 1);
    FPhysicsLevel Map(Game, Desc);
    // From a corner and from inside, both too far from the destination for a direct move.
    for (const FVector& From : {FVector(-900.0f, -405.0f, NODE_Z), FVector(-720.0f, -225.0f, NODE_Z)})
    {
        ARecordingPawn* Pawn = SpawnRouter(Map, From);
        AActor* First = nullptr;
        ASSERT_EQ(Pawn->FindPathToPoint(FVector(-90.0f, 405.0f, NODE_Z), 0, First, 1), 1);
        // Standing on a node, the pawn takes the found node as it is.
        auto* Found = static_cast<ANavigationPoint*>(First);
        const std::string File = (Game.System() / "route_grid.txt").string();
        ExportNetwork(Map, *Pawn, Map.Node(99), 0, File);
        std::string Printed;
        ASSERT_EQ(RunTool("route_oracle.py", "\"" + File + "\"", &Printed), "");
        EXPECT_EQ(Printed, std::to_string(Found->visitedWeight) + "\n");
        Map.Level->DestroyActor(Pawn);
    }
}

PHYSICS_TEST(NavRouteNetwork, DamagedLinkListsAreReadPastOrSkipped)
{
    FPhysicsLevel Map(Game, LineMap({-900.0f, -450.0f, 50.0f, 700.0f}));
    ARecordingPawn* Pawn = SpawnRouter(Map, FVector(-900.0f, 0.0f, NODE_Z));
    const FVector Dest(700.0f, 0.0f, NODE_Z);
    // Entries that index no link come first in each list the search reads.
    for (int32_t i = 0; i < 4; i++)
    {
        ANavigationPoint* Node = Map.Node(i);
        for (int32_t (*List)[16] : {&Node->Paths, &Node->upstreamPaths})
        {
            (*List)[2] = (*List)[0];
            (*List)[0] = 9999;
            (*List)[1] = -7;
            (*List)[3] = -1;
        }
    }
    AActor* First = nullptr;
    ASSERT_EQ(Pawn->FindPathToPoint(Dest, 0, First, 1), 1);
    EXPECT_EQ(First, Map.Node(1));
    // A link whose start is no navigation point is skipped going back, and so is one whose end
    // is none going forward.
    Map.Level->ReachLinks(1).Start = Pawn;
    EXPECT_EQ(Pawn->FindPathToPoint(Dest, 0, First, 1), 0);
    Map.Level->ReachLinks(1).Start = nullptr;
    EXPECT_EQ(Pawn->FindPathToPoint(Dest, 0, First, 1), 0);
    Map.Level->ReachLinks(1).Start = Map.Node(1);
    Map.Level->ReachLinks(0).End = nullptr;
    EXPECT_EQ(Pawn->FindBestInventory(First, 1, 0.0f, 0), 0.0f);
    EXPECT_EQ(Pawn->MarkReachableNodes(Map.Node(0), Pawn->ReachMask()), 1);
}

// The backward search's test of a link's start remembers the last navigation class it passed:
// actors of other classes, navigation points or not, are still asked in full.
PHYSICS_TEST(NavRouteNetwork, ALinkStartIsANavigationPointByItsClassAlone)
{
    FPhysicsLevel Map(Game, LineMap({-900.0f, -450.0f}));
    ARecordingPawn* Pawn = SpawnRouter(Map, FVector(-900.0f, 0.0f, NODE_Z));
    AActor* Spot = MakeFixtureObject<AInventorySpot>("Spot");
    AActor* Plain = MakeFixtureObject<AActor>("Plain");
    FNavPointTest IsNavPoint;
    for (AActor* Start : {static_cast<AActor*>(Map.Node(0)), static_cast<AActor*>(Pawn), Plain,
                          static_cast<AActor*>(nullptr), static_cast<AActor*>(Map.Node(1)), Spot, Plain, Spot,
                          static_cast<AActor*>(Pawn), static_cast<AActor*>(Map.Node(0))})
        EXPECT_EQ(IsNavPoint(Start), NavPointOf(Start)) << (Start ? Start->GetName() : "None");
}

PHYSICS_TEST(NavRouteNetwork, PathKindsForThePathDisplay)
{
    FPhysicsLevel Map(Game, HallMap("NavKinds"));
    Map.Info->NormalRadius = 40.0f;
    Map.Info->LargestRadius = 100.0f;
    struct FCase
    {
        int32_t Flags;
        int32_t Radius;
        int32_t Kind;
    };
    const FCase Cases[] = {
        {1 | 8, 200, 4}, {1 | 4, 200, 5}, {16, 200, 6}, {32, 10, 6},  {4 | 8, 10, 4}, {2, 200, 0}, {0, 200, 0},
        {1, 100, 3},     {1, 99, 2},      {1, 40, 2},   {1 | 2, 39, 1}, {1 | 64, 0, 1},
    };
    for (const FCase& Case : Cases)
    {
        FReachLink Link;
        Link.ReachFlags = Case.Flags;
        Link.CollisionRadius = Case.Radius;
        EXPECT_EQ(Link.GetPathKind(Map.Info), Case.Kind) << Case.Flags << " " << Case.Radius;
    }
}

PHYSICS_TEST(NavRouteNetwork, ThousandNodesSearchedIsDevPathFailure)
{
    // A chain of 1002 nodes far outside the hall between the pawn's neighbour and the end node.
    FPhysicsMap Desc = LineMap({-900.0f, 700.0f});
    Desc.Links.clear();
    int32_t Previous = AddFarNode(Desc);
    Desc.Links.push_back({0, Previous, 1});
    for (int32_t i = 1; i < 1002; i++)
    {
        const int32_t Next = AddFarNode(Desc);
        Desc.Links.push_back({Previous, Next, 1});
        Previous = Next;
    }
    Desc.Links.push_back({Previous, 1, 1});
    EXPECT_TRUE(Contains(LogOfFailedRoute(Game, Desc), "1000 navigation nodes searched from Node1!"));
}

PHYSICS_TEST(NavRouteNetwork, AnInsertionPast500NodesOverflowsTheList)
{
    // A chain of hubs back from the end node, each with 15 costly leaves: the leaves pile up
    // behind the roving middle, and each hub's leaves go in at the far end.
    FPhysicsMap Desc = LineMap({-900.0f, 700.0f});
    Desc.Links.clear();
    int32_t Previous = 1;
    for (int32_t Hub = 0; Hub < 80; Hub++)
    {
        const int32_t Node = AddFarNode(Desc);
        Desc.Links.push_back({Node, Previous, 1});
        for (int32_t Leaf = 0; Leaf < 15; Leaf++)
            Desc.Links.push_back({AddFarNode(Desc), Node, 100000});
        Previous = Node;
    }
    EXPECT_TRUE(Contains(LogOfFailedRoute(Game, Desc), "Breadth path list overflow from Node1"));
}

PHYSICS_TEST(NavRouteNatives, RouteNativesTraceTheirResultAndCountTheirTime)
{
    FPhysicsLevel Map(Game, LineMap({-900.0f, -450.0f, 50.0f, 700.0f}));
    ARecordingPawn* Pawn = SpawnRouter(Map, FVector(-900.0f, 0.0f, NODE_Z));
    Pawn->SetFlags(RF_TraceScript);
    Pawn->bSpecialPending = 1;
    Pawn->SpecialPause = 2.0f;
    Pawn->SpecialGoal = Map.Node(1);
    FRouteCaller Natives;
    Map.Level->Stats.FindPathCycles = 0;
    AActor* First = nullptr;
    const std::vector<std::string> Log = LogTextsOf([&] {
        First = Natives.FindPathTo(Pawn, FVector(700.0f, 0.0f, NODE_Z));
        EXPECT_EQ(Natives.FindPathToward(Pawn, nullptr), nullptr);
        EXPECT_EQ(Natives.FindPathToward(Pawn, Map.Node(3)), Map.Node(1));
    });
    EXPECT_EQ(First, Map.Node(1));
    EXPECT_EQ(Pawn->bSpecialPending, 0u);
    EXPECT_EQ(Pawn->SpecialPause, 0.0f);
    EXPECT_EQ(Pawn->SpecialGoal, nullptr) << "a route to the special goal ends it";
    EXPECT_NE(Map.Level->Stats.FindPathCycles, 0);
    std::vector<std::string> Traces;
    for (const std::string& Text : Log)
        if (Text.find("EXEC : ") != std::string::npos)
            Traces.push_back(Text.substr(Text.find("exec")));
    EXPECT_EQ(Traces, (std::vector<std::string>{"execFindPathTo (Node1)", "execFindPathToward (Node1)"}));
}

PHYSICS_TEST(NavRouteNatives, DescribeSpecReadsALinkAndLeavesAnUnknownIndexAlone)
{
    FPhysicsLevel Map(Game, LineMap({-900.0f, -450.0f, 50.0f}));
    ANavigationPoint* Node = Map.Node(2);
    FRouteCaller Natives;
    Natives.DescribeSpec(Node, 1);
    EXPECT_EQ(Node->RouteCache, Map.Node(1));
    EXPECT_EQ(Node->nextOrdered, Map.Node(2));
    EXPECT_EQ(Node->visitedWeight, 1);
    EXPECT_EQ(Node->cost, 500);
    for (const int32_t Index : {2, -1, 1 << 30})
    {
        Node->visitedWeight = 77;
        Natives.DescribeSpec(Node, Index);
        EXPECT_EQ(Node->RouteCache, Map.Node(1)) << Index;
        EXPECT_EQ(Node->visitedWeight, 77) << Index;
    }
}

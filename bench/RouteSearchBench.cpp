// Route search over a 1,000-node network: a 25 x 40 grid of path nodes in one builder room,
// each linked both ways to its neighbours, with uneven node costs and link lengths.
//
// The yardstick, timed alike in the same run: a binary-heap Dijkstra over the same links and
// costs, from the same end node back to the same marked node, on arrays built once. Both sides
// start from a reset network (the nodes' search state; the Dijkstra's distance array) and their
// least costs must agree. Beside it the floor that the search's own form sets: its cost-ordered
// open list with a middle pointer, as plain code over the same arrays. Then FindPathToward through its native, end to end with the level
// queries that tie the pawn and the goal to the network, and the level's "Path" counter that
// the native adds its cycles to, against the benchmark's own steady clock.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <queue>
#include <vector>

#include "BenchHallSupport.h"
#include "BenchSupport.h"
#include "FMallocAnsi.h"
#include "PlacedActorSupport.h"
#include "VoEngineNatives.h"
#include "VoMem.h"
#include "VoNavigationClasses.h"
#include "VoPawnClasses.h"
#include "VoPlatform.h"
#include "VoStack.h"

namespace
{
constexpr int32_t COLUMNS = 25;
constexpr int32_t ROWS = 40;
constexpr float SPACING = 80.0f;
constexpr float FLOOR = 0.0f;
constexpr float NODE_HEIGHT = 39.0f;
constexpr int32_t SEARCHES = 200;    // backward searches a round
constexpr int32_t ROUTES = 100;      // FindPathToward calls a round
constexpr int32_t UNREACHED = 10000000;

const std::initializer_list<const char*> NO_EVENTS = {};

FVector NodeSpot(int32_t Column, int32_t Row)
{
    return FVector((Column - (COLUMNS - 1) * 0.5f) * SPACING, (Row - (ROWS - 1) * 0.5f) * SPACING, FLOOR + NODE_HEIGHT);
}

FBspRoom RouteHall()
{
    const float HalfX = COLUMNS * SPACING * 0.5f + 64.0f, HalfY = ROWS * SPACING * 0.5f + 64.0f;
    FBox World;
    World.Min = FVector(-4 * HalfY, -4 * HalfY, -4 * HalfY);
    World.Max = FVector(4 * HalfY, 4 * HalfY, 4 * HalfY);
    return FBspRoom{World, {{{-HalfX, -HalfY, FLOOR}, {HalfX, HalfY, FLOOR + 256.0f}, 1}}};
}

// The reversed links as arrays: for each node, the nodes whose links lead into it and the
// cost of taking each, as the backward search adds it (the link's length and the cost of the
// node it leaves).
struct FReverseGraph
{
    std::vector<int32_t> First;  // per node, its first entry in Into; one more at the end
    std::vector<int32_t> Into;
    std::vector<int32_t> Weight;
};

// The open list of the floor: per node its cost and its neighbours in cost order.
struct FOrderedList
{
    std::vector<int32_t> Cost, Next, Prev;

    // N takes NewCost and its place in cost order, searched from the middle or from Node; how
    // the count of nodes past the middle changes.
    int32_t Place(int32_t Node, int32_t N, int32_t NewCost, int32_t& Middle)
    {
        int32_t Change = 0;
        if (Prev[N] >= 0)
        {
            Next[Prev[N]] = Next[N];
            if (Next[N] >= 0)
                Prev[Next[N]] = Prev[N];
            if (Middle == N)
            {
                if (Cost[Prev[N]] > NewCost)
                    Middle = Prev[N];
            }
            else if (Cost[N] > Cost[Middle] && NewCost < Cost[Middle])
                Change = -1;
        }
        else
            Change = NewCost > Cost[Middle] ? 1 : -1;
        Cost[N] = NewCost;
        int32_t At = Cost[Middle] < NewCost ? Middle : Node;
        while (Next[At] >= 0 && Cost[Next[At]] < NewCost)
            At = Next[At];
        if (Next[At] != N)
        {
            Next[N] = Next[At];
            if (Next[N] >= 0)
                Prev[Next[N]] = N;
            Next[At] = N;
            Prev[N] = At;
        }
        return Change;
    }
};

struct FRouteHall
{
    FScriptBuilder Builder{UObject::GetTransientPackage()};
    FBenchHall Hall;
    ULevel* Level = Hall.Level;
    std::vector<ANavigationPoint*> Nodes;
    APawn* Pawn = nullptr;
    FReverseGraph Graph;
    UFunction* TowardCall = nullptr;

    FRouteHall() : Hall(Builder, "RouteHall", RouteHall(), NO_EVENTS)
    {
        for (int32_t Row = 0; Row < ROWS; Row++)
        {
            for (int32_t Column = 0; Column < COLUMNS; Column++)
                Nodes.push_back(AddNode(NodeSpot(Column, Row), static_cast<int32_t>(Nodes.size())));
        }
        for (size_t i = 0; i + 1 < Nodes.size(); i++)
            Nodes[i]->nextNavigationPoint = Nodes[i + 1];
        Hall.Info->NavigationPointList = Nodes[0];
        for (int32_t Row = 0; Row < ROWS; Row++)
        {
            for (int32_t Column = 0; Column < COLUMNS; Column++)
            {
                const int32_t Node = Row * COLUMNS + Column;
                if (Column + 1 < COLUMNS)
                    LinkBothWays(Node, Node + 1);
                if (Row + 1 < ROWS)
                    LinkBothWays(Node, Node + COLUMNS);
            }
        }
        UClass* PawnClass = ClassWithEvents(Builder, APawn::StaticClass(), "Router", NO_EVENTS);
        Pawn = static_cast<APawn*>(Builder.Object(PawnClass, nullptr, false));
        PlaceBlockingActor(Level, Pawn, Hall.Shape, NodeSpot(COLUMNS / 2, 0), 17.0f, 39.0f);
        Pawn->Physics = PHYS_Walking;
        Pawn->bCanWalk = 1;
        Pawn->MaxStepHeight = 25.0f;
        Pawn->GroundSpeed = 400.0f;
        Pawn->BaseEyeHeight = 27.0f;
        Level->DropToFloor(Pawn);
        BuildReverseGraph();
        TowardCall = Builder.Function(PawnClass, nullptr);
        FScriptAssembler()
            .Native(ENGINE_NATIVE_APawn_FindPathToward)
            .ObjectConst(Nodes[(ROWS - 1) * COLUMNS + COLUMNS / 2])
            .EndParms()
            .InstallInto(TowardCall);
    }

    ANavigationPoint* AddNode(const FVector& Spot, int32_t Index)
    {
        auto* Node = static_cast<ANavigationPoint*>(Builder.Object(APathNode::StaticClass(), nullptr, false));
        Node->Level = Hall.Info;
        Node->XLevel = Level;
        Node->Location = Spot;
        Node->ExtraCost = (Index * 37) % 50;
        for (int32_t i = 0; i < 16; i++)
            Node->Paths[i] = Node->upstreamPaths[i] = Node->PrunedPaths[i] = -1;
        Level->Actors.AddItem(Node);
        // As in play: the node probes only what its class declares.
        Node->CreateStateFrame();
        Node->GetStateFrame()->ProbeMask = Node->GetClass()->ProbeMask;
        return Node;
    }

    void LinkBothWays(int32_t A, int32_t B)
    {
        Link(A, B);
        Link(B, A);
    }

    void Link(int32_t From, int32_t To)
    {
        const int32_t Index = Level->ReachLinks.Num();
        const int32_t Distance = 80 + (Index * 13) % 40 * (Index % 3 == 0 ? 5 : 1);
        Level->ReachLinks.AddItem({Distance, Nodes[From], Nodes[To], 60, 60, 1, 0});
        Append(Nodes[From]->Paths, Index);
        Append(Nodes[To]->upstreamPaths, Index);
    }

    static void Append(int32_t (&List)[16], int32_t Index)
    {
        for (int32_t& Entry : List)
        {
            if (Entry == -1)
            {
                Entry = Index;
                return;
            }
        }
    }

    void BuildReverseGraph()
    {
        std::vector<std::vector<std::pair<int32_t, int32_t>>> Lists(Nodes.size());
        for (int32_t i = 0; i < Level->ReachLinks.Num(); i++)
        {
            const FReachLink& Link = Level->ReachLinks(i);
            const int32_t From = IndexOf(Link.Start), To = IndexOf(Link.End);
            Lists[To].push_back({From, Link.Distance + Nodes[From]->ExtraCost});
        }
        for (const auto& List : Lists)
        {
            Graph.First.push_back(static_cast<int32_t>(Graph.Into.size()));
            for (const auto& [From, Weight] : List)
            {
                Graph.Into.push_back(From);
                Graph.Weight.push_back(Weight);
            }
        }
        Graph.First.push_back(static_cast<int32_t>(Graph.Into.size()));
    }

    int32_t IndexOf(const AActor* Node) const
    {
        const FVector& L = Node->Location;
        const int32_t Column = static_cast<int32_t>(std::lround(L.X / SPACING + (COLUMNS - 1) * 0.5f));
        const int32_t Row = static_cast<int32_t>(std::lround(L.Y / SPACING + (ROWS - 1) * 0.5f));
        return Row * COLUMNS + Column;
    }

    // The engine's backward search from the middle of the far half's first row to the marked
    // node in the middle of row 0; its cost.
    int32_t EngineSearch(int32_t Start, int32_t End)
    {
        Pawn->ResetAllNavigationPoints();
        Nodes[Start]->bMarked = 1;
        Nodes[Start]->bestPathWeight = 0;
        Nodes[End]->visitedWeight = 0;
        ANavigationPoint* Found = nullptr;
        return Pawn->BreadthPathSearch(Nodes[End], Found, 0, Pawn->ReachMask()) ? Found->visitedWeight : -1;
    }

    // The same over the arrays: a binary heap of (cost, node), stopping when the marked node
    // comes out.
    int32_t DijkstraSearch(int32_t Start, int32_t End, std::vector<int32_t>& Cost) const
    {
        Cost.assign(Nodes.size(), UNREACHED);
        using FEntry = std::pair<int32_t, int32_t>;
        std::priority_queue<FEntry, std::vector<FEntry>, std::greater<FEntry>> Open;
        Cost[End] = 0;
        Open.push({0, End});
        while (!Open.empty())
        {
            const auto [Here, Node] = Open.top();
            Open.pop();
            if (Node == Start)
                return Here;
            if (Here > Cost[Node])
                continue;
            for (int32_t i = Graph.First[Node]; i < Graph.First[Node + 1]; i++)
            {
                const int32_t Next = Graph.Into[i], Via = Here + Graph.Weight[i];
                if (Via < Cost[Next])
                {
                    Cost[Next] = Via;
                    Open.push({Via, Next});
                }
            }
        }
        return -1;
    }

    // The floor that the search's form sets: the same open list, ordered by cost with a pointer
    // kept at its middle, grown and walked as the backward search does, over the arrays.
    int32_t OrderedListSearch(int32_t Start, int32_t End, FOrderedList& List) const
    {
        const int32_t Count = static_cast<int32_t>(Nodes.size());
        List.Cost.assign(Count, UNREACHED);
        List.Next.assign(Count, -1);
        List.Prev.assign(Count, -1);
        List.Cost[End] = 0;
        int32_t Middle = End, Listed = 1, Advanced = 0;
        for (int32_t Node = End; Node >= 0; Node = List.Next[Node])
        {
            if (Node == Start)
                return List.Cost[Node];
            for (int32_t i = Graph.First[Node]; i < Graph.First[Node + 1]; i++)
            {
                const int32_t N = Graph.Into[i], NewCost = List.Cost[Node] + Graph.Weight[i];
                if (List.Cost[N] > NewCost)
                    Listed += List.Place(Node, N, NewCost, Middle);
            }
            Listed++;
            while (Advanced < Listed / 2)
            {
                Advanced++;
                if (List.Next[Middle] >= 0)
                    Middle = List.Next[Middle];
            }
        }
        return -1;
    }

    // FindPathToward the far row's middle node through the native; the node it gives.
    AActor* FindPathToward()
    {
        FFrame Frame(Pawn, TowardCall, TowardCall->Script.GetData(), nullptr);
        AActor* First = nullptr;
        Frame.Step(Pawn, &First);
        return First;
    }
};
}

int main()
{
    static FMallocAnsi Malloc;
    StartObjectBench(Malloc);
    GMem.Init(65536);
    GIsScriptable = 1;
    FRouteHall Hall;
    const int32_t Start = COLUMNS / 2, End = (ROWS / 2) * COLUMNS + COLUMNS / 2;

    std::vector<int32_t> Cost;
    const int32_t EngineCost = Hall.EngineSearch(Start, End);
    const int32_t DijkstraCost = Hall.DijkstraSearch(Start, End, Cost);
    std::printf("least cost across half the grid: backward search %d, Dijkstra %d (%s)\n", EngineCost, DijkstraCost,
                EngineCost == DijkstraCost ? "agree" : "DIFFER");

    FOrderedList List;
    const int32_t FloorCost = Hall.OrderedListSearch(Start, End, List);
    std::printf("the floor's ordered list gives %d (%s)\n", FloorCost, FloorCost == EngineCost ? "agree" : "DIFFER");

    int32_t Sink = 0;
    const auto Searches = [&] {
        return CpuSecondsOfRounds(SEARCHES, [&] { Sink += Hall.EngineSearch(Start, End); });
    };
    CompareInTurn("backward search, 1,000-node grid, half across", Searches, "binary-heap Dijkstra", [&] {
        return CpuSecondsOfRounds(SEARCHES, [&] { Sink += Hall.DijkstraSearch(Start, End, Cost); });
    }, 1e6 / SEARCHES, "us");
    CompareInTurn("backward search, 1,000-node grid, half across", Searches, "its floor, the same ordered list on "
                  "arrays", [&] {
        return CpuSecondsOfRounds(SEARCHES, [&] { Sink += Hall.OrderedListSearch(Start, End, List); });
    }, 1e6 / SEARCHES, "us");

    AActor* First = Hall.FindPathToward();
    std::printf("FindPathToward gives %s\n", First ? First->GetName() : "None");
    uint64_t Counted = 0;
    double Clocked = 0.0;
    const FSpread Routes = CpuSpread([&] {
        const auto Began = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < ROUTES; i++)
        {
            const uint32_t Before = static_cast<uint32_t>(Hall.Level->Stats.FindPathCycles);
            Sink += Hall.FindPathToward() != nullptr;
            Counted += static_cast<uint32_t>(Hall.Level->Stats.FindPathCycles) - Before;
        }
        Clocked += std::chrono::duration<double>(std::chrono::steady_clock::now() - Began).count();
    });
    std::printf("FindPathToward end to end: min %.1f us, median %.1f us\n", Routes.Min * 1e6 / ROUTES,
                Routes.Median * 1e6 / ROUTES);
    const double CountedSeconds = Counted * GSecondsPerCycle;
    std::printf("\"Path\" counter %.4f s against the steady clock's %.4f s (%.1f%%)\n", CountedSeconds, Clocked,
                100.0 * CountedSeconds / Clocked);
    return Sink == 42 ? 1 : 0;
}

// The navigation point list comes from the level file and from script, so it may loop: every
// walk along it ends when it comes back to a point it passed, each time with one warning.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../../FixtureActorSupport.h"
#include "Actor/Lists/VoNavigationList.h"
#include "FileTestSupport.h"
#include "NavRouteSupport.h"
#include "../PawnNativeCall.h"
#include "VoText.h"

namespace
{
// Four nodes from the pawn's spot along X, each linked to the next, and two far outside the
// hall. The list runs from the pawn's node to the far pair, which link to each other in a loop;
// the other near nodes drop out of it but stay linked.
struct FLoopedList
{
    explicit FLoopedList(const FFixtureGame& Game) : Map(Game, Desc())
    {
        for (int32_t i = 0; i < 6; i++)
            Nodes.push_back(Map.Node(i));
        Map.Info->LargestRadius = Map.Info->LargestHeight = 100.0f;
        Nodes[0]->nextNavigationPoint = Nodes[4];
        Nodes[5]->nextNavigationPoint = Nodes[4];
        Pawn = SpawnRouter(Map, Nodes[0]->Location);
    }

    static FPhysicsMap Desc()
    {
        FPhysicsMap Desc = LineMap({0.0f, 100.0f, 200.0f, 300.0f});
        for (const float Y : {0.0f, 100.0f})
        {
            FNavNode Far;
            Far.Location = FVector(3000.0f, Y, NODE_Z);
            Desc.Nodes.push_back(Far);
        }
        return Desc;
    }

    FPhysicsLevel Map;
    std::vector<ANavigationPoint*> Nodes;
    ARecordingPawn* Pawn = nullptr;
};

// A seed whose first draw is above nine tenths: the random pick passes over the first node.
constexpr int32_t SEED_PASSING_FIRST = 3000000;
}

PHYSICS_TEST(NavListLoop, EveryWalkEndsWithOneWarningPerWalk)
{
    struct FCase
    {
        const char* Walk;
        int32_t Walks; // how many walks along the list the call makes
        std::function<void(FLoopedList&)> Run;
    };
    const FCase Cases[] = {
        {"reset of every node", 1, [](FLoopedList& Scene) { Scene.Pawn->ResetAllNavigationPoints(); }},
        {"points in a radius", 1,
         [](FLoopedList& Scene) {
             FVector Here = Scene.Nodes[0]->Location;
             const TArray<FNavPointCacheItem>& Items = Scene.Map.Level->NavPointsInRadius(Here, 250.0f);
             ASSERT_EQ(Items.Num(), 1) << "the near node of the list, once";
             EXPECT_EQ(Items(0).Point, Scene.Nodes[0]);
         }},
        {"near nodes of a route search", 1,
         [](FLoopedList& Scene) {
             AActor* First = nullptr;
             Scene.Pawn->FindPathToPoint(Scene.Nodes[3]->Location, 0, First, 1);
         }},
        {"the network's answer to actorReachable", 1,
         [](FLoopedList& Scene) {
             FPawnNativeCall Natives;
             const UBOOL bReachable =
                 Natives.Call(Scene.Pawn, FPawnNativeCall::Numbered(ENGINE_NATIVE_APawn_actorReachable),
                              FScriptAssembler().ObjectConst(Scene.Nodes[3]));
             EXPECT_EQ(bReachable, 0) << "the node at the pawn has no link to the goal";
         }},
        {"start nodes and draw of a random destination", 2,
         [](FLoopedList& Scene) {
             appRandSeed(SEED_PASSING_FIRST);
             ANavigationPoint* Node = nullptr;
             EXPECT_EQ(Scene.Pawn->PickRandomDestination(Node), 1);
             EXPECT_EQ(Node, Scene.Nodes[0]) << "the last marked node the walk passed";
         }},
    };
    for (const FCase& Case : Cases)
    {
        FLoopedList Scene(Game);
        const std::string Warning =
            std::string("The navigation point list of ") + Scene.Map.Info->GetName() + " is a loop";
        const std::vector<std::string> Logged = LogTextsOf([&] { Case.Run(Scene); });
        EXPECT_EQ(Logged, std::vector<std::string>(Case.Walks, Warning)) << Case.Walk;
    }
}

// Lists of points made outside the level, with Tail points before a loop of Loop points (none:
// a sound list of Tail points, longer than the level has actors). The walk meets every point,
// ends within twice the steps to the loop's far end and one more round, and warns once only
// at a loop; a point found inside the loop is found.
PHYSICS_TEST(NavListLoop, TheWalkEndsAtALoopOfAnyShapeAndWalksASoundListOnce)
{
    struct FShape
    {
        int32_t Tail;
        int32_t Loop;
    };
    FPhysicsLevel Map(Game, HallMap("NavShapes"));
    std::vector<ANavigationPoint*> Points;
    for (int32_t i = 0; i < 60; i++)
        Points.push_back(MakeFixtureObject<ANavigationPoint>(("Shape" + std::to_string(i)).c_str()));
    const std::string Warning = std::string("The navigation point list of ") + Map.Info->GetName() + " is a loop";
    for (const FShape Shape : {FShape{0, 1}, FShape{1, 1}, FShape{0, 5}, FShape{3, 2}, FShape{2, 17},
                               FShape{19, 3}, FShape{Map.Level->Actors.Num() + 10, 0}})
    {
        const int32_t Count = Shape.Tail + Shape.Loop;
        ASSERT_LE(Count, static_cast<int32_t>(Points.size()));
        for (int32_t i = 0; i < Count; i++)
            Points[i]->nextNavigationPoint = i + 1 < Count ? Points[i + 1] : nullptr;
        if (Shape.Loop > 0)
            Points[Count - 1]->nextNavigationPoint = Points[Shape.Tail];
        Map.Info->NavigationPointList = Points[0];
        const std::string Name = std::to_string(Shape.Tail) + "+" + std::to_string(Shape.Loop);

        std::vector<ANavigationPoint*> Walked;
        const std::vector<std::string> Logged = LogTextsOf(
            [&] { ForEachNavigationPoint(Map.Info, [&](ANavigationPoint* Point) { Walked.push_back(Point); }); });
        EXPECT_EQ(Logged, std::vector<std::string>(Shape.Loop > 0 ? 1 : 0, Warning)) << Name;
        const std::vector<ANavigationPoint*> Once(Points.begin(), Points.begin() + Count);
        if (Shape.Loop == 0)
        {
            EXPECT_EQ(Walked, Once) << Name;
        }
        ASSERT_GE(Walked.size(), Once.size()) << Name;
        EXPECT_TRUE(std::equal(Once.begin(), Once.end(), Walked.begin())) << Name << ": every point in list order";
        EXPECT_LE(static_cast<int32_t>(Walked.size()), 2 * Count + Shape.Loop) << Name;

        ANavigationPoint* Last = Points[Count - 1];
        EXPECT_EQ(FindInNavigationList(Map.Info, [&](ANavigationPoint* Point) { return Point == Last; }), Last)
            << Name;
    }
}

// The navigation point list comes from the level file and from script, so it may loop: every
// walk along it ends after as many steps as the level has actors, each time with one warning.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "NavRouteSupport.h"
#include "PawnNativeCall.h"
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

// Skeletal mesh states through the package writer: the map tool's AnimMap holds the fixture
// mesh, its level-of-detail copy and the alternative mesh, and two actors that show them.
// Loading relinks them, spawning initialises a new one, a saved game keeps their group states,
// and both meshes' frame queries give the oracle's vertices.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../../Y3D/Y3DAnimFixtureMesh.h"
#include "Level/MapGameSupport.h"
#include "VoMesh.h"
#include "Y3DEngine.h"
#include "Y3DPoseOracleSupport.h"

namespace
{
constexpr int32_t ARMS = 1; // the fixture mesh's upper group
constexpr int32_t SAVE_FRAME = 60;

AActor* ActorNamed(ULevel* Level, const char* Name)
{
    for (int32_t i = 0; i < Level->Actors.Num(); i++)
    {
        if (Level->Actors(i) && std::string(Level->Actors(i)->GetName()) == Name)
            return Level->Actors(i);
    }
    return nullptr;
}

UMesh* MeshNamed(const char* Name)
{
    return static_cast<UMesh*>(UObject::FindObject(UMesh::StaticClass(), OUTER_ANY, Name));
}

bool AnyRelinkWarning(const std::vector<std::string>& Warnings)
{
    return std::any_of(Warnings.begin(), Warnings.end(),
                       [](const std::string& Line) { return Line.starts_with("MeshState for "); });
}

// The actor's vertices at times of its full-body animation "Wave", through its mesh's frame
// query for the unit frame, each at a new level time.
std::vector<FPoseOracleCase> FrameQueries(AActor* Actor, double& LevelTime)
{
    std::vector<FPoseOracleCase> Cases;
    for (float Frame : {0.0f, 0.3f, 0.75f})
    {
        Actor->AnimSequence = FName("Wave");
        Actor->AnimFrame = Frame;
        Y3DSyncActorAnimation(Actor);
        LevelTime += 1.0;
        Actor->XLevel->TimeSeconds = Actor->XLevel->NoPauseTimeSeconds = LevelTime;
        std::vector<FVector> World(Y3DFixture::VertexCount);
        FCoords Coords = GMath.UnitCoords;
        Actor->Mesh->GetFrameVerts(World.data(), sizeof(FVector), Coords, Actor);
        Cases.push_back({Frame, World});
    }
    return Cases;
}
} // namespace

TEST(Y3DEngineMap, LoadingRelinksBothActorsAndKeepsTheAlternativeMesh)
{
    RunInFreshProcess([] {
        FMapGame Map("AnimMap");
        ASSERT_NE(Map.Level, nullptr);
        const struct
        {
            const char* Actor;
            const char* Mesh;
        } Placed[] = {{"Looper", "AnimFixture"}, {"Poser", "AnimFixtureLod"}};
        for (const auto& Each : Placed)
        {
            SCOPED_TRACE(Each.Actor);
            AActor* Actor = ActorNamed(Map.Level, Each.Actor);
            ASSERT_NE(Actor, nullptr);
            ASSERT_NE(Actor->Y3DOurMeshState, nullptr);
            const UY3DMESHSTATE& State = *Actor->Y3DOurMeshState;
            EXPECT_TRUE(State.bLinked);
            EXPECT_STREQ(State.MeshName.Text, Each.Mesh);
            EXPECT_STREQ(State.OwnerName.Text, Each.Actor);
            EXPECT_EQ(State.Mesh, Actor->Mesh->SkeletalMesh);
            EXPECT_EQ(State.GroupStates.Count, State.Mesh->Groups.Count);
        }
        EXPECT_FALSE(AnyRelinkWarning(Map.Feedback.Warnings));

        // The alternative mesh is named by no actor: only the mesh that links it keeps it.
        UObject::GarbageCollect(RF_Native);
        UMesh* Alt = MeshNamed("AltMesh");
        ASSERT_NE(Alt, nullptr) << "collected under the mesh that links it";
        const Y3DALTMESH& Linked = MeshNamed("AnimFixture")->SkeletalMesh->AltMeshes[0];
        EXPECT_EQ(Linked.MeshObject, Alt);
        EXPECT_EQ(Linked.MeshData, Alt->SkeletalMesh);
    });
}

TEST(Y3DEngineMap, SpawningInitialisesAndASavedGameKeepsTheGroupStates)
{
    RunInFreshProcess([] {
        FMapGame Map("AnimMap");
        ASSERT_NE(Map.Level, nullptr);
        std::filesystem::current_path(Map.Game.System());
        GSys->SavePath = "..\\Save";
        AActor* Looper = ActorNamed(Map.Level, "Looper");
        ASSERT_NE(Looper, nullptr);
        AActor* Spawned = Map.Level->SpawnActor(AActor::StaticClass(), FName("Newcomer"), nullptr, nullptr,
                                                FVector(0, 128, 0), FRotator(), Looper);
        ASSERT_NE(Spawned, nullptr);
        ASSERT_NE(Spawned->Y3DOurMeshState, nullptr);
        EXPECT_NE(Spawned->Y3DOurMeshState, Looper->Y3DOurMeshState) << "a spawned actor has a state of its own";
        EXPECT_TRUE(Spawned->Y3DOurMeshState->bLinked);
        EXPECT_STREQ(Spawned->Y3DOurMeshState->GroupStates[0].AnimName.Text, "Wave") << "the initial pose";

        // Sixty frames of play at 30 a second; then the groups to keep, and the save.
        Map.Info()->TimeDilation = 1.0f;
        for (int32_t Frame = 0; Frame < SAVE_FRAME; Frame++)
            Map.Level->Tick(TICKTYPE_All, 1.0f / 30.0f);
        const float LooperFrame = Looper->AnimFrame;
        EXPECT_NE(LooperFrame, 0.0f) << "the looping animation runs";
        // The upper group "Arms": the full-body group follows the actor's own animation.
        Y3DFixture::Play(*Looper->Y3DOurMeshState, ARMS, Y3DFixture::Wave, 0.25f, Y3DPLAY_TweenThenLoop);
        Looper->Y3DOurMeshState->GroupStates[ARMS].Rate = 1.5f;
        Y3DFixture::Play(*Spawned->Y3DOurMeshState, ARMS, Y3DFixture::Wave, 0.5f, Y3DPLAY_Once);
        Map.Exec("SAVEGAME Anim");

        Map.Feedback.Warnings.clear();
        FString Error;
        ASSERT_TRUE(Map.Engine->Browse(FTravelURL(&Map.Engine->LastURL, "AnimMap?load=Anim.vxs", TRAVEL_Fresh), nullptr,
                                       Error))
            << *Error;
        EXPECT_FALSE(AnyRelinkWarning(Map.Feedback.Warnings));
        ULevel* Loaded = Map.Engine->GLevel;
        const struct
        {
            const char* Actor;
            float Time;
            int32_t PlayMode;
            float Rate;
        } Kept[] = {{"Looper", 0.25f, Y3DPLAY_TweenThenLoop, 1.5f}, {"Newcomer", 0.5f, Y3DPLAY_Once, 1.0f}};
        for (const auto& Each : Kept)
        {
            SCOPED_TRACE(Each.Actor);
            AActor* Actor = ActorNamed(Loaded, Each.Actor);
            ASSERT_NE(Actor, nullptr);
            ASSERT_NE(Actor->Y3DOurMeshState, nullptr);
            const Y3DANIMGROUPSTATE& Group = Actor->Y3DOurMeshState->GroupStates[ARMS];
            EXPECT_STREQ(Group.AnimName.Text, "Wave");
            EXPECT_EQ(Group.AnimIndex, Y3DFixture::Wave);
            EXPECT_FLOAT_EQ(Group.Time, Each.Time);
            EXPECT_EQ(Group.PlayMode, Each.PlayMode);
            EXPECT_FLOAT_EQ(Group.Rate, Each.Rate);
            EXPECT_TRUE(Actor->Y3DOurMeshState->bLinked);
        }
        EXPECT_FLOAT_EQ(ActorNamed(Loaded, "Looper")->AnimFrame, LooperFrame);
    });
}

// The vertex mesh and the level-of-detail mesh loaded from the map answer their frame queries
// with the oracle's vertices, each actor turned and scaled away from the origin.
TEST(Y3DEngineMap, FrameQueriesOfBothMeshesMatchTheOracle)
{
    RunInFreshProcess([] {
        FMapGame Map("AnimMap");
        ASSERT_NE(Map.Level, nullptr);
        double LevelTime = 10.0;
        for (const char* Name : {"Looper", "Poser"})
        {
            SCOPED_TRACE(Name);
            AActor* Actor = ActorNamed(Map.Level, Name);
            ASSERT_NE(Actor, nullptr);
            Actor->Rotation = FRotator(0, 16384, 0);
            Actor->DrawScale = 2.0f;
            const std::vector<FPoseOracleCase> Cases = FrameQueries(Actor, LevelTime);
            const FToolResult Result = RunPoseOracle(*Actor->Mesh->SkeletalMesh, *Actor, Cases);
            EXPECT_EQ(Result.ExitCode, 0) << Result.Output;
            EXPECT_NE(Result.Output.find("36 values checked, 0 failed"), std::string::npos) << Result.Output;
        }
    });
}

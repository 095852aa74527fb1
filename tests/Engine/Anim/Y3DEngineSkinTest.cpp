// Posed vertices of skeletal meshes for the renderer: the skinned skeleton against numpy, the
// counts a caller may ask for, the vertex and tween paths and the boxes.
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include "Y3DEngineScene.h"
#include "Y3DPoseOracleSupport.h"

namespace
{
// Compares the vertices drawn for a skeletal mesh actor with an outside oracle, with known key
// data and with a second run of the same code. Pose puts a sequence and frame on the actor and
// syncs them into its mesh state; the tests then set the scene's clock and ask for world vertices,
// or call the skinning function on a buffer of their own. The clock matters where boxes are
// tested, because a query at a time already seen leaves them as they were.
void ExpectNear(const FVector& Actual, const FVector& Expected, float Tolerance = 1e-4f)
{
    EXPECT_NEAR(Actual.X, Expected.X, Tolerance);
    EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance);
    EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance);
}

// An actor of the scene placed away from the origin, turned and scaled.
AActor* PlacedActor(FY3DScene& Scene)
{
    AActor* Actor = Scene.Spawn(Scene.AnimActor, FVector(100, 50, -20));
    Actor->Rotation = FRotator(0, 16384, 0);
    Actor->DrawScale = 2.0f;
    return Actor;
}

// The sync comes last because it copies the sequence and frame from the actor into the full-body
// group; setting the two properties by themselves leaves the mesh state on its old pose.
void Pose(AActor* Actor, const char* Sequence, float Frame)
{
    Actor->AnimSequence = FName(Sequence);
    Actor->AnimFrame = Frame;
    Y3DSyncActorAnimation(Actor);
}
} // namespace

FRESH_ENGINE_TEST(Y3DEngineSkin, SkinnedVerticesMatchTheOracleInEngineAxes)
{
    FY3DScene Scene;
    AActor* Actor = PlacedActor(Scene);
    std::vector<FPoseOracleCase> Cases;
    double Time = 1.0;
    for (float Frame : {0.0f, 0.3f, 0.75f})
    {
        Pose(Actor, "Wave", Frame);
        Scene.SetTimes(Time, Time);
        Time += 1.0;
        for (bool bLevelOfDetail : {false, true})
        {
            Cases.push_back({Frame, Scene.WorldVerts(Actor, bLevelOfDetail)});
            ASSERT_EQ(Cases.back().World.size(), static_cast<size_t>(Y3DFixture::VertexCount));
        }
    }
    const FToolResult Result = RunPoseOracle(*Scene.Mesh->SkeletalMesh, *Actor, Cases);
    EXPECT_EQ(Result.ExitCode, 0) << Result.Output;
    // The count is checked beside the exit code, so that an oracle which read too few cases cannot
    // pass: 3 frames at 2 detail settings with 12 vertices make 72.
    EXPECT_NE(Result.Output.find("72 values checked, 0 failed"), std::string::npos) << Result.Output;
}

FRESH_ENGINE_TEST(Y3DEngineSkin, ALargerRequestIsZeroedAndClamped)
{
    FY3DScene Scene;
    AActor* Actor = Scene.Spawn(Scene.AnimActor);
    Pose(Actor, "Wave", 0.3f);
    // Extra makes the stride larger than a vector, so a write that ignores the stride or runs past
    // a position changes a 5.0 that is checked below.
    struct FSlot
    {
        FVector Position;
        float Extra;
    };
    std::vector<FSlot> Buffer(20, FSlot{FVector(7, 7, 7), 5.0f});
    FCoords Coords = GMath.UnitCoords;
    // Goes in as the number of slots wanted and comes back as the mesh's own vertex count, 12.
    int32_t Count = 20;
    Y3DBuildSkinnedVerts(Scene.Mesh, Actor, Coords, &Buffer[0].Position, sizeof(FSlot), Actor->Y3DOurMeshState, 1,
        &Count);
    EXPECT_EQ(Count, Y3DFixture::VertexCount);
    for (size_t i = 0; i < Buffer.size(); i++)
    {
        EXPECT_EQ(Buffer[i].Extra, 5.0f) << i;
        // Slots 12 to 19 must have turned from 7 to 0; the slots before them need only have been
        // written.
        if (i >= static_cast<size_t>(Y3DFixture::VertexCount))
            EXPECT_EQ(XYZ(Buffer[i].Position), XYZ(FVector(0, 0, 0))) << i;
        else
            EXPECT_NE(XYZ(Buffer[i].Position), XYZ(FVector(7, 7, 7))) << i;
    }
    // A plain mesh's query takes its frame's vertex count whatever it is handed.
    Count = 3;
    Coords = GMath.UnitCoords;
    Y3DBuildSkinnedVerts(Scene.Mesh, Actor, Coords, &Buffer[0].Position, sizeof(FSlot), Actor->Y3DOurMeshState, 0,
        &Count);
    EXPECT_EQ(Count, Y3DFixture::VertexCount);
}

FRESH_ENGINE_TEST(Y3DEngineSkin, AVertexAnimationPlaysInKeyUnitsOrLeavesTheBufferAlone)
{
    FY3DScene Scene;
    AActor* Actor = Scene.Spawn(Scene.AnimActor);
    UY3DMESHSTATE* State = Actor->Y3DOurMeshState;
    Pose(Actor, "Morph", 0.0f);
    ASSERT_EQ(State->SkeletonPosed, 0);
    Scene.SetTimes(1.0, 1.0);
    const std::vector<FVector> Posed = Scene.WorldVerts(Actor);
    ASSERT_EQ(Posed.size(), 12u);
    // Key 0 holds vertex v at (v, -v, 2v) key steps: KeyScale/8 on x and y, KeyScale/4 on z,
    // engine axes (-z, -x, y).
    const float KeyScale = State->Mesh->KeyScale;
    // For v = 3 the key holds (3, -3, 6) steps, which is (3/8, -3/8, 6/4) of KeyScale, and in
    // engine axes (-6/4, -3/8, -3/8) of it.
    for (int32_t v = 0; v < 12; v++)
        ExpectNear(Posed[v], FVector(-2.0f * v * KeyScale / 4, -v * KeyScale / 8, -v * KeyScale / 8)) ;
    EXPECT_EQ(State->bHasPose, 1);

    // With no animation in the group there is nothing to pose: the count is still answered, but
    // the buffer keeps its 3s.
    State->GroupStates[0].AnimIndex = -1;
    std::vector<FVector> Buffer(12, FVector(3, 3, 3));
    FCoords Coords = GMath.UnitCoords;
    int32_t Count = 12;
    // The query above left this at 1, so it is cleared to show that the next call does not set it.
    State->bHasPose = 0;
    Y3DBuildSkinnedVerts(Scene.Mesh, Actor, Coords, Buffer.data(), sizeof(FVector), State, 1, &Count);
    EXPECT_EQ(Count, 12);
    EXPECT_EQ(State->bHasPose, 0);
    for (const FVector& V : Buffer)
        EXPECT_EQ(XYZ(V), XYZ(FVector(3, 3, 3)));
}

FRESH_ENGINE_TEST(Y3DEngineSkin, GrowingLevelOfDetailPassesBlendEachVertexOnce)
{
    // Builds a new scene for every run, so that no blended vertices carry over from one list of
    // requests to the other.
    const auto Blended = [](const std::vector<int32_t>& Requests) {
        FY3DScene Scene;
        AActor* Actor = Scene.Spawn(Scene.AnimActor);
        UY3DMESHSTATE* State = Actor->Y3DOurMeshState;
        Pose(Actor, "Morph", 0.0f);
        Scene.SetTimes(1.0, 1.0);
        Scene.WorldVerts(Actor);
        // Into the skeletal animation, half way.
        Actor->AnimSequence = FName("Wave");
        Actor->AnimFrame = -0.5f;
        Actor->TweenRate = 1.0f / 30.0f;
        Y3DSyncActorAnimation(Actor);
        EXPECT_EQ(State->GroupStates[0].TweenFromVertex, 1);
        Scene.SetTimes(2.0, 2.0);
        std::vector<FVector> Last;
        for (int32_t Request : Requests)
            Last = Scene.WorldVerts(Actor, true, Request);
        return Last;
    };
    const std::vector<FVector> Once = Blended({12});
    // All three requests fall at the same time. Were vertices 0 to 3 blended again by the request
    // for 9, they would move further along the tween than in the single request for 12.
    const std::vector<FVector> Growing = Blended({4, 9, 12});
    ASSERT_EQ(Once.size(), 12u);
    ASSERT_EQ(Growing.size(), 12u);
    for (size_t v = 0; v < 12; v++)
        ExpectNear(Growing[v], Once[v], 1e-5f);
}

FRESH_ENGINE_TEST(Y3DEngineSkin, TheSweptBoxLeadsByOneFrameAndWaitsForTheNextTime)
{
    FY3DScene Scene;
    AActor* Actor = Scene.Spawn(Scene.AnimActor);
    UY3DMESHSTATE* State = Actor->Y3DOurMeshState;
    Pose(Actor, "Wave", 0.0f);
    Scene.SetTimes(1.0, 1.0);
    Scene.WorldVerts(Actor);
    // A copy, since the later query changes Bounds in place; Now below is a reference and reads
    // the new box.
    const Y3DBOX3 First = State->Bounds;
    Pose(Actor, "Wave", 0.4f);
    // The same time: the vertices change, the boxes stay.
    Scene.WorldVerts(Actor);
    EXPECT_EQ(State->PrevBounds.Min, First.Min);
    EXPECT_EQ(State->SweptBounds.Max, First.Max);
    Scene.SetTimes(2.0, 2.0);
    Scene.WorldVerts(Actor);
    const Y3DBOX3& Now = State->Bounds;
    for (int32_t Axis = 0; Axis < 3; Axis++)
    {
        const float Min = Y3DComponent(Now.Min, Axis), Max = Y3DComponent(Now.Max, Axis);
        const float PrevMin = Y3DComponent(First.Min, Axis), PrevMax = Y3DComponent(First.Max, Axis);
        // A side that moved outwards is carried on by the same step: from 0 to -2 gives 2 * -2 - 0
        // = -4. A side that stayed or drew back is taken as it is.
        EXPECT_EQ(Y3DComponent(State->SweptBounds.Min, Axis), PrevMin > Min ? 2 * Min - PrevMin : Min) << Axis;
        EXPECT_EQ(Y3DComponent(State->SweptBounds.Max, Axis), Max > PrevMax ? 2 * Max - PrevMax : Max) << Axis;
    }
    EXPECT_EQ(State->PrevBounds.Min, Now.Min);
    // The mesh's render box reads the swept box.
    const FBox Box = Scene.Mesh->GetRenderBoundingBox(Actor, 0);
    EXPECT_TRUE(Box.IsValid);
    EXPECT_LT(Box.Min.X, Box.Max.X);
}

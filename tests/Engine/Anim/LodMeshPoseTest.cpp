// Level-of-detail meshes: the radius the renderer reduces by, and posing only the special
// vertices and as many ordinary ones as asked for, a tween holding the count it has cached.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "../FixtureActorSupport.h"
#include "MeshTestSupport.h"
#include "VoActor.h"

namespace
{
constexpr float UNTOUCHED = -999.0f;

struct FLodPose
{
    std::vector<FVector> Out;
    int32_t Request;
};

FLodPose PoseLod(ULodMesh& Mesh, AActor& Owner, int32_t Request)
{
    FLodPose Pose{std::vector<FVector>(Mesh.VertsPerFrame, FVector(UNTOUCHED, 0, 0)), Request};
    FCoords Coords = GMath.UnitCoords;
    Mesh.GetCachedFrame(Pose.Out.data(), sizeof(FVector), Coords, &Owner, Pose.Request);
    return Pose;
}

// Six vertices a frame, the first two special.
ULodMesh* MakeLodMesh()
{
    ULodMesh* Mesh = MakeFixtureObject<ULodMesh>("Lod");
    FillMesh(*Mesh);
    Mesh->SpecialVertCount = 2;
    Mesh->ModelVertCount = 4;
    return Mesh;
}

AActor* MakeOwner()
{
    AActor* Owner = MakeFixtureObject<AActor>("Owner");
    Owner->DrawScale = 1.0f;
    Owner->AxisScale = FVector(1, 1, 1);
    Owner->AnimSequence = FName("Walk");
    Owner->AnimFrame = 0.5f; // stored frame 3
    return Owner;
}

// How many leading vertices were written, each checked against the frame.
int32_t Posed(const FLodPose& Pose, int32_t Frame)
{
    int32_t Count = 0;
    while (Count < int32_t(Pose.Out.size()) && Pose.Out[Count].X != UNTOUCHED)
    {
        EXPECT_EQ(Pose.Out[Count].X, FrameVertex(Frame, Count).X) << Count;
        Count++;
    }
    return Count;
}

FRESH_ENGINE_TEST(LodMesh, SetScaleSetsTheRadiusFromTheLargestComponent)
{
    ULodMesh* Mesh = MakeFixtureObject<ULodMesh>("Lod");
    Mesh->BoundingSphere.W = 128.0f;
    Mesh->SetScale(FVector(-2.0f, 1.0f, 0.5f));
    EXPECT_EQ(Mesh->LodRadius, 2.0f);
    EXPECT_EQ(Mesh->MeshScale.X, -2.0f);
}

FRESH_ENGINE_TEST(LodMesh, PosesTheSpecialVerticesAndTheOrdinaryOnesAskedFor)
{
    FTestCache Cache;
    ULodMesh* Mesh = MakeLodMesh();
    AActor* Owner = MakeOwner();
    const struct
    {
        int32_t Asked, Posed, Returned;
    } Cases[] = {{0, 2, 0}, {1, 3, 1}, {4, 6, 4}, {99, 6, 4}, {-5, 2, 0}, {INT_MAX, 6, 4}};
    for (const auto& Case : Cases)
    {
        const FLodPose Pose = PoseLod(*Mesh, *Owner, Case.Asked);
        EXPECT_EQ(Posed(Pose, 3), Case.Posed) << Case.Asked;
        EXPECT_EQ(Pose.Request, Case.Returned) << Case.Asked;
    }
}

FRESH_ENGINE_TEST(LodMesh, TweenServesWhatItCachedUntilNearlyDone)
{
    FTestCache Cache;
    ULodMesh* Mesh = MakeLodMesh();
    AActor* Owner = MakeOwner();
    EXPECT_EQ(PoseLod(*Mesh, *Owner, 1).Request, 1); // three vertices of frame 3 cached

    // A tween toward Idle (frame 0) serves only the three cached vertices, as they were.
    Owner->AnimSequence = FName("Idle");
    Owner->AnimFrame = -0.5f;
    FLodPose Pose = PoseLod(*Mesh, *Owner, 4);
    EXPECT_EQ(Pose.Request, 1);
    EXPECT_EQ(Posed(Pose, 3), 3);

    // Half way: the progress is 0.5, the cached vertices move half way.
    Owner->AnimFrame = -0.25f;
    Pose = PoseLod(*Mesh, *Owner, 4);
    EXPECT_EQ(Pose.Request, 1);
    EXPECT_EQ(Pose.Out[2].X, (FrameVertex(3, 2).X + FrameVertex(0, 2).X) / 2);
    EXPECT_EQ(Pose.Out[3].X, UNTOUCHED);

    // 0.99 of the rest: progress passes 0.97, the missing vertices come from the target and
    // the cached ones stay where they were.
    Owner->AnimFrame = -0.0025f;
    Pose = PoseLod(*Mesh, *Owner, 4);
    EXPECT_EQ(Pose.Request, 4);
    EXPECT_EQ(Pose.Out[2].X, (FrameVertex(3, 2).X + FrameVertex(0, 2).X) / 2);
    EXPECT_EQ(Pose.Out[3].X, FrameVertex(0, 3).X);
    EXPECT_EQ(Pose.Out[5].X, FrameVertex(0, 5).X);
}
}

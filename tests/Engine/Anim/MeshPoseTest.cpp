// Posing vertex meshes for an owner actor: the frames a sequence blends at a frame position
// (ties at frame boundaries, the loop back to the first frame), tweens toward a new sequence,
// the owner's placement and scale, the animation owner, and the render box; packed vertices.
#include <gtest/gtest.h>

#include <vector>

#include "../FixtureActorSupport.h"
#include "MeshTestSupport.h"
#include "VoActor.h"

namespace
{
TEST(MeshVert, UnpacksEachFieldAsTwosComplement)
{
    const struct
    {
        uint32_t Packed;
        FVector Expected;
    } Cases[] = {
        {0xFFFFFFFFu, FVector(-1, -1, -1)},
        {0x3FFu, FVector(1023, 0, 0)},
        {0x400u, FVector(-1024, 0, 0)},
        {0x3FFu << 11, FVector(0, 1023, 0)},
        {0x400u << 11, FVector(0, -1024, 0)},
        {0x1FFu << 22, FVector(0, 0, 511)},
        {0x200u << 22, FVector(0, 0, -512)},
    };
    for (const auto& Case : Cases)
    {
        const FVector P = FMeshVert{Case.Packed}.Unpack();
        EXPECT_EQ(P.X, Case.Expected.X) << std::hex << Case.Packed;
        EXPECT_EQ(P.Y, Case.Expected.Y) << std::hex << Case.Packed;
        EXPECT_EQ(P.Z, Case.Expected.Z) << std::hex << Case.Packed;
    }
}

AActor* MakeOwner(const char* Name)
{
    AActor* Owner = MakeFixtureObject<AActor>(Name);
    Owner->DrawScale = 1.0f;
    Owner->AxisScale = FVector(1, 1, 1);
    return Owner;
}

std::vector<FVector> Pose(UMesh& Mesh, AActor& Owner, FCoords* Used = nullptr)
{
    std::vector<FVector> Out(Mesh.VertsPerFrame);
    FCoords Coords = GMath.UnitCoords;
    Mesh.GetFrameVerts(Out.data(), sizeof(FVector), Coords, &Owner);
    if (Used)
        *Used = Coords;
    return Out;
}

// Vertex V blended Alpha of the way from stored frame A to stored frame B.
FVector Blend(int32_t A, int32_t B, float Alpha, int32_t V)
{
    const FVector From = FrameVertex(A, V);
    return From + (FrameVertex(B, V) - From) * Alpha;
}

void ExpectNear(const FVector& Actual, const FVector& Expected, const char* What)
{
    EXPECT_NEAR(Actual.X, Expected.X, 1e-4f) << What;
    EXPECT_NEAR(Actual.Y, Expected.Y, 1e-4f) << What;
    EXPECT_NEAR(Actual.Z, Expected.Z, 1e-4f) << What;
}

FRESH_ENGINE_TEST(MeshPose, BlendsTheTwoFramesAroundTheFramePosition)
{
    FTestCache Cache;
    UMesh* Mesh = MakeFixtureObject<UMesh>("Mesh");
    FillMesh(*Mesh);
    AActor* Owner = MakeOwner("Owner");
    // Walk holds stored frames 1 to 4.
    const struct
    {
        const char* Name;
        const char* Sequence;
        float F;
        int32_t A, B;
        float Alpha;
    } Cases[] = {
        {"boundary of frame 1: frame 0 of the run at alpha 1", "Walk", 0.25f, 1, 2, 1.0f},
        {"boundary of frame 2: frame 2 of the run at alpha 0", "Walk", 0.5f, 3, 4, 0.0f},
        {"last frame blends toward the first", "Walk", 0.875f, 4, 1, 0.5f},
        {"within the first frame", "Walk", 0.1f, 1, 2, 0.4f},
        {"the end wraps to the first frame", "Walk", 1.0f, 1, 2, 0.0f},
        {"a one-frame sequence", "Idle", 0.3f, 0, 0, 0.0f},
        {"a sequence of no frames poses as none", "Empty", 0.5f, 0, 0, 0.0f},
        {"no such sequence", "Missing", 0.5f, 0, 0, 0.0f},
    };
    for (const auto& Case : Cases)
    {
        Owner->AnimSequence = FName(Case.Sequence);
        Owner->AnimFrame = Case.F;
        const std::vector<FVector> Posed = Pose(*Mesh, *Owner);
        for (int32_t V = 0; V < Mesh->VertsPerFrame; V++)
            ExpectNear(Posed[V], Blend(Case.A, Case.B, Case.Alpha, V), Case.Name);
    }
}

FRESH_ENGINE_TEST(MeshPose, TweensFromTheCachedPoseTowardTheNewSequence)
{
    FTestCache Cache;
    UMesh* Mesh = MakeFixtureObject<UMesh>("Mesh");
    FillMesh(*Mesh);
    AActor* Owner = MakeOwner("Owner");

    // A new item with F < 0 has no pose to tween from: Walk's first frame.
    Owner->AnimSequence = FName("Walk");
    Owner->AnimFrame = -0.5f;
    ExpectNear(Pose(*Mesh, *Owner)[2], FrameVertex(1, 2), "new item");

    Owner->AnimFrame = 0.5f;
    ExpectNear(Pose(*Mesh, *Owner)[2], FrameVertex(3, 2), "frame 3");
    // A new sequence starts from the cached pose with alpha 0 ...
    Owner->AnimSequence = FName("Idle");
    Owner->AnimFrame = -0.5f;
    ExpectNear(Pose(*Mesh, *Owner)[2], FrameVertex(3, 2), "tween starts");
    // ... then moves 1 - F / last frame of the remaining way to the target, frame 0.
    Owner->AnimFrame = -0.25f;
    const FVector Halfway = Blend(3, 0, 0.5f, 2);
    ExpectNear(Pose(*Mesh, *Owner)[2], Halfway, "half way");
    // Restarted on another sequence: the cached pose again.
    Owner->AnimSequence = FName("Walk");
    Owner->AnimFrame = -0.1f;
    ExpectNear(Pose(*Mesh, *Owner)[2], Halfway, "restarted");
    // A frame position past the last one (alpha outside 0..1) also holds the pose.
    Owner->AnimFrame = -0.2f;
    ExpectNear(Pose(*Mesh, *Owner)[2], Halfway, "backwards");

    // An item of another mesh is dropped: a new item poses directly.
    UMesh* Other = MakeFixtureObject<UMesh>("Other");
    FillMesh(*Other, 4);
    Owner->AnimFrame = -0.5f;
    ExpectNear(Pose(*Other, *Owner)[3], FrameVertex(1, 3), "other mesh");
}

FRESH_ENGINE_TEST(MeshPose, PlacesTheFrameByTheOwnerAndScalesIt)
{
    FTestCache Cache;
    UMesh* Mesh = MakeFixtureObject<UMesh>("Mesh");
    FillMesh(*Mesh);
    Mesh->MeshOrigin = FVector(1, 1, 1);
    Mesh->SetScale(FVector(1, 1, 3));
    AActor* Owner = MakeOwner("Owner");
    Owner->Location = FVector(100, 0, 0);
    Owner->PrePivot = FVector(0, 0, 5);
    Owner->DrawScale = 2.0f;
    Owner->AxisScale = FVector(1, 2, 1);
    Owner->AnimSequence = FName("Idle");

    // World = Location + PrePivot + scale × (P - MeshOrigin), every vertex Size bytes apart.
    struct FPadded
    {
        FVector P;
        float Pad = -7.0f;
    };
    std::vector<FPadded> Out(Mesh->VertsPerFrame);
    FCoords Coords = GMath.UnitCoords;
    Mesh->GetFrameVerts(&Out[0].P, sizeof(FPadded), Coords, Owner);
    for (int32_t V = 0; V < Mesh->VertsPerFrame; V++)
    {
        const FVector P = FrameVertex(0, V) - Mesh->MeshOrigin;
        ExpectNear(Out[V].P, FVector(100 + 2 * P.X, 4 * P.Y, 5 + 6 * P.Z), "placed");
        EXPECT_EQ(Out[V].Pad, -7.0f);
    }
    // The system used comes back: it takes mesh points to the caller's.
    ExpectNear((FrameVertex(0, 4) - Mesh->MeshOrigin).TransformPointBy(Coords), Out[4].P, "coords");

    // Particle meshes are drawn at scale 1, and the animation owner decides that.
    AActor* Leader = MakeOwner("Leader");
    Leader->bMeshParticles = 1;
    Leader->AnimSequence = FName("Walk");
    Leader->AnimFrame = 0.5f;
    Owner->Owner = Leader;
    Owner->bAnimByOwner = 1;
    const FVector P = FrameVertex(3, 4) - Mesh->MeshOrigin;
    ExpectNear(Pose(*Mesh, *Owner)[4], FVector(100 + P.X, 2 * P.Y, 5 + 3 * P.Z), "animated by the owner");
}

FRESH_ENGINE_TEST(MeshPose, RenderBoxHoldsTheNextFramesBoxesInTheWorld)
{
    UMesh* Mesh = MakeFixtureObject<UMesh>("Mesh");
    FillMesh(*Mesh);
    Mesh->BoundingBox.Min = FVector(-50, -50, -50);
    Mesh->BoundingBox.Max = FVector(50, 50, 50);
    AActor* Owner = MakeOwner("Owner");
    Owner->Location = FVector(100, 0, 0);
    Owner->DrawScale = 2.0f;
    Owner->AnimSequence = FName("Walk");

    // F + 1 = 1.25 lands on the run's frames 0 and 1: stored frames 1 and 2, X from 1 to 3.
    Owner->AnimFrame = 0.25f;
    FBox Box = Mesh->GetRenderBoundingBox(Owner, 0);
    EXPECT_EQ(Box.IsValid, 1);
    EXPECT_NEAR(Box.Min.X, 100 + 1 * 2 - 1, 1e-4f);
    EXPECT_NEAR(Box.Max.X, 100 + 3 * 2 + 1, 1e-4f);
    EXPECT_NEAR(Box.Max.Z, 1 * 2 + 1, 1e-4f);
    // An invalid box of the first frame leaves the second one's.
    Mesh->FrameBoxes(1).IsValid = 0;
    Box = Mesh->GetRenderBoundingBox(Owner, 0);
    EXPECT_NEAR(Box.Min.X, 100 + 2 * 2 - 1, 1e-4f);
    // Particle meshes take 1.5; while tweening, the mesh's own box.
    Owner->bMeshParticles = 1;
    Owner->AnimFrame = -0.5f;
    Box = Mesh->GetRenderBoundingBox(Owner, 0);
    EXPECT_NEAR(Box.Min.X, 100 - 50 * 1.5f - 1, 1e-3f);
    EXPECT_EQ(Mesh->GetRenderBoundingSphere(Owner).W, 0.0f);
}
}

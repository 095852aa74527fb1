// Posing a vertex mesh: the owner's frame blended between two stored frames, or a tween from
// the cached pose toward a new sequence; and the render box of the owner's frame.
#include "VoMeshPose.h"

#include <algorithm>
#include <cmath>

#include "Y3DSkinning.h"

namespace
{
// Where each posed frame of an owner lives in the cache: (object index × 256) + 0x1D.
constexpr uint64_t POSE_ITEM_TYPE = 0x1D;

FBox UnionOf(const FBox& A, const FBox& B)
{
    FBox Box;
    Box.Min = FVector(std::min(A.Min.X, B.Min.X), std::min(A.Min.Y, B.Min.Y), std::min(A.Min.Z, B.Min.Z));
    Box.Max = FVector(std::max(A.Max.X, B.Max.X), std::max(A.Max.Y, B.Max.Y), std::max(A.Max.Z, B.Max.Z));
    Box.IsValid = 1;
    return Box;
}

// The actor whose animation poses the owner: its Owner when it is animated by its owner and
// has one, else itself.
const AActor& AnimationOwnerOf(const AActor& Owner)
{
    return Owner.bAnimByOwner && Owner.Owner ? *Owner.Owner : Owner;
}

// The owner's item, locked; New when this call made it. The room is checked too: another
// mesh may since live at the same address.
FMeshPoseItem* LockPoseItem(UMesh& Mesh, const AActor& Owner, FResourceItem*& Item, bool& New)
{
    const uint64_t Id = static_cast<uint64_t>(Owner.GetIndex()) * 256 + POSE_ITEM_TYPE;
    auto* Pose = reinterpret_cast<FMeshPoseItem*>(GCache.Get(Id, Item, alignof(FMeshPoseItem)));
    if (Pose && (Pose->Mesh != &Mesh || Pose->VertexRoom != Mesh.VertsPerFrame))
    {
        Item->Unlock();
        GCache.Flush(Id, 0xFFFFFFFF);
        Pose = nullptr;
    }
    New = !Pose;
    if (New)
    {
        const int32_t Size = static_cast<int32_t>(sizeof(FMeshPoseItem) + sizeof(FVector) * Mesh.VertsPerFrame);
        Pose = reinterpret_cast<FMeshPoseItem*>(GCache.Create(Id, Item, Size, alignof(FMeshPoseItem), 0));
        *Pose = FMeshPoseItem{&Mesh, Mesh.VertsPerFrame, 0.0f, FName(), 0, 1.0f};
    }
    return Pose;
}

// The caller's system carried into mesh space: the owner's placement, the mesh's rotation
// and the scale (the owner's DrawScale, or 1 when its animation owner draws particles).
FCoords MeshCoords(const UMesh& Mesh, const AActor& Owner, const FCoords& Coords)
{
    FCoords Local = Coords;
    Local.Origin = Local.Origin - (Owner.Location + Owner.PrePivot);
    Local = Local * Owner.Rotation * Owner.PreRotate * Mesh.MeshRotation;
    const float S = AnimationOwnerOf(Owner).bMeshParticles ? 1.0f : Owner.DrawScale;
    const FVector Scale(S * Owner.AxisScale.X * Mesh.MeshScale.X, S * Owner.AxisScale.Y * Mesh.MeshScale.Y,
                        S * Owner.AxisScale.Z * Mesh.MeshScale.Z);
    return Local.DivideByScale(FScale(Scale, 0.0f, 0));
}

// The mesh-space box of a frame, the skeleton's bounds or the whole mesh, for the owner.
FBox LocalRenderBox(const UMesh& Mesh, const AActor& Owner)
{
    const float S = Owner.bMeshParticles ? 1.5f : Owner.DrawScale;
    const FVector& O = Mesh.MeshOrigin;
    const FVector& K = Owner.AxisScale;
    FBox Local;
    Local.IsValid = 1;
    if (Mesh.SkeletalFlag)
    {
        float Bounds[6];
        Y3DMeshStateBounds(Owner.Y3DOurMeshState, Bounds);
        const auto [a, b, c, d, e, f] = Bounds;
        Local.Min = FVector((-f - O.X) * S * K.X - 1.0f, (-d - O.Y) * S * K.Y - 1.0f, (b - O.Z) * S * K.Z - 1.0f);
        Local.Max = FVector((-c - O.X) * S * K.X + 1.0f, (-a - O.Y) * S * K.Y + 1.0f, (e - O.Z) * S * K.Z + 1.0f);
        return Local;
    }
    FBox Frame = Mesh.BoundingBox;
    const FMeshSequence* Seq = PlayableSequence(Mesh, Owner.AnimSequence);
    if (Seq && Owner.AnimFrame >= 0.0f)
    {
        const FMeshFrames Frames = FramesAt(Seq, Owner.AnimFrame + 1.0f);
        const FBox& A = Mesh.FrameBoxes(Frames.A);
        const FBox& B = Mesh.FrameBoxes(Frames.B);
        Frame = A.IsValid && B.IsValid ? UnionOf(A, B) : B;
    }
    const FVector& M = Mesh.MeshScale;
    Local.Min = FVector((Frame.Min.X - O.X) * S * K.X * M.X - 1.0f, (Frame.Min.Y - O.Y) * S * K.Y * M.Y - 1.0f,
                        (Frame.Min.Z - O.Z) * S * K.Z * M.Z - 1.0f);
    Local.Max = FVector((Frame.Max.X - O.X) * S * K.X * M.X + 1.0f, (Frame.Max.Y - O.Y) * S * K.Y * M.Y + 1.0f,
                        (Frame.Max.Z - O.Z) * S * K.Z * M.Z + 1.0f);
    return Local;
}
}

const FMeshSequence* PlayableSequence(const UMesh& Mesh, FName Name)
{
    const FMeshSequence* Seq = Mesh.FindAnimSeq(Name);
    return Seq && Seq->SeqFrameCount > 0 ? Seq : nullptr;
}

FMeshFrames FramesAt(const FMeshSequence* Seq, float F)
{
    if (!Seq)
        return {};
    const int32_t Count = Seq->SeqFrameCount;
    const float Position = static_cast<float>(Count) * (F > 0.0f ? F : 0.0f);
    const float Nearest = std::nearbyint(Position - 0.5f);
    if (!std::isfinite(Nearest))
        return {Seq->FirstFrame, Seq->FirstFrame, 0.0f};
    // In double, where every frame count is exact: the remainder stays below the count.
    const int32_t i = static_cast<int32_t>(std::fmod(static_cast<double>(Nearest), static_cast<double>(Count)));
    return {Seq->FirstFrame + i, Seq->FirstFrame + (i + 1) % Count, Position - Nearest};
}

FMeshPoseCall::FMeshPoseCall(UMesh& Mesh, const AActor& Owner, FCoords& Coords, FVector* Result, int32_t Size)
    : Pose(LockPoseItem(Mesh, Owner, Item, New)), Anim(AnimationOwnerOf(Owner)),
      Seq(PlayableSequence(Mesh, Anim.AnimSequence)), F(Anim.AnimFrame), Out{Result, Size, Coords, Mesh.MeshOrigin}
{
    Coords = MeshCoords(Mesh, Owner, Coords);
}

float FMeshPoseCall::TweenAlpha()
{
    const float Alpha = Pose->LastFrame != 0.0f ? 1.0f - F / Pose->LastFrame : -1.0f;
    if (Pose->LastSequence == Anim.AnimSequence && Alpha >= 0.0f && Alpha <= 1.0f)
        return Alpha;
    Pose->LastSequence = Anim.AnimSequence;
    return 0.0f;
}

void PoseFrames(const UMesh& Mesh, const FMeshFrames& Frames, int32_t Count, FVector* Positions,
                const FMeshPoseOutput& Out)
{
    const FMeshVert* A = Mesh.Vertices.GetData() + int64_t(Frames.A) * Mesh.VertsPerFrame;
    if (Frames.Alpha > 0.0f)
    {
        const FMeshVert* B = Mesh.Vertices.GetData() + int64_t(Frames.B) * Mesh.VertsPerFrame;
        for (int32_t v = 0; v < Count; v++)
        {
            const FVector From = A[v].Unpack();
            Positions[v] = From + (B[v].Unpack() - From) * Frames.Alpha;
            Out.Write(v, Positions[v]);
        }
        return;
    }
    for (int32_t v = 0; v < Count; v++)
    {
        Positions[v] = A[v].Unpack();
        Out.Write(v, Positions[v]);
    }
}

void TweenToward(const UMesh& Mesh, int32_t Target, float Alpha, int32_t Count, FVector* Positions,
                 const FMeshPoseOutput& Out)
{
    const FMeshVert* To = Mesh.Vertices.GetData() + int64_t(Target) * Mesh.VertsPerFrame;
    for (int32_t v = 0; v < Count; v++)
    {
        if (Alpha > 0.0f)
            Positions[v] = Positions[v] + (To[v].Unpack() - Positions[v]) * Alpha;
        Out.Write(v, Positions[v]);
    }
}

void UMesh::GetFrameVerts(FVector* Result, int32_t Size, FCoords& Coords, AActor* Owner)
{
    Vertices.Load();
    Triangles.Load();
    Connections.Load();
    VertexLinks.Load();
    if (SkeletalFlag)
    {
        int32_t Count = 0;
        Y3DBuildSkinnedVerts(this, Owner, Coords, Result, Size, Owner->Y3DOurMeshState, 0, &Count);
        return;
    }
    if (Vertices.Num() < FrameVertsNeeded())
        return;
    FMeshPoseCall Call(*this, *Owner, Coords, Result, Size);
    if (!Call.Tweening())
    {
        PoseFrames(*this, FramesAt(Call.Seq, Call.F), VertsPerFrame, Call.Pose->Positions(), Call.Out);
        Call.Pose->CachedCount = VertsPerFrame;
        return;
    }
    TweenToward(*this, Call.TweenTarget(), Call.TweenAlpha(), VertsPerFrame, Call.Pose->Positions(), Call.Out);
    Call.Pose->LastFrame = Call.F;
}

FBox UMesh::GetRenderBoundingBox(const AActor* Owner, UBOOL)
{
    if (!Owner)
        return BoundingBox;
    FCoords ToWorld = GMath.UnitCoords / MeshRotation / Owner->PreRotate / Owner->Rotation;
    ToWorld.Origin = Owner->Location + Owner->PrePivot;
    return LocalRenderBox(*this, *Owner).TransformBy(ToWorld.Transpose());
}

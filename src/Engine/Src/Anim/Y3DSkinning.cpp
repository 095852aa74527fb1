// A skeletal mesh's posed vertices for the renderer: the actor's placement gives the frame,
// then one of three paths writes the vertices into the caller's buffer (three floats at the
// start of every Stride-byte slot): the skinned skeleton, a vertex animation, or a vertex
// animation blended into the skeleton while the full-body group tweens out of it. The boxes
// advance once per level time stamp, however many passes ask.
#include "Y3DSkinning.h"

#include <algorithm>

#include "VoActor.h"
#include "VoLevel.h"
#include "VoMesh.h"
#include "Y3DEngineFrames.h"
#include "Y3DEnginePrivate.h"

namespace
{
// A vertex-key step is KeyScale/8 on x and y and KeyScale/4 on z.
constexpr double KEY_STEPS_XY = 8.0;
constexpr double KEY_STEPS_Z = 4.0;

FVector& Slot(FVector* Buffer, int32_t Stride, int32_t Index)
{
    return *reinterpret_cast<FVector*>(reinterpret_cast<uint8_t*>(Buffer) + static_cast<int64_t>(Stride) * Index);
}

struct FSkinCall
{
    UY3DMESHSTATE& State;
    const Y3DMESH& Mesh;
    FCoords& Coords;
    FVector* Buffer;
    int32_t Stride;
    int32_t& Count;
    bool bNewFrame;
};

// The caller's world frame becomes the model-to-frame system of the actor's placement.
FCoords ModelFrame(const AActor& Actor, const FCoords& World)
{
    const AActor& AnimOwner = Actor.bAnimByOwner && Actor.Owner ? *Actor.Owner : Actor;
    const float S = AnimOwner.bMeshParticles ? 1.0f : Actor.DrawScale;
    FCoords Local = World;
    Local.Origin = Local.Origin - (Actor.Location + Actor.PrePivot);
    Local = Local * Actor.Rotation * Actor.PreRotate;
    const FVector Scale(Actor.AxisScale.X * S, Actor.AxisScale.Y * S, Actor.AxisScale.Z * S);
    return Local.DivideByScale(FScale(Scale, 0.0f, 0));
}

// Model space (library axes) to the caller's frame.
Y3DTRMATRIX ModelToFrame(const FCoords& Frame)
{
    Y3DTRMATRIX Move, Axes;
    Move.SetTranslation({-Frame.Origin.X, -Frame.Origin.Y, -Frame.Origin.Z});
    Axes.SetRow(0, {Frame.XAxis.X, Frame.YAxis.X, Frame.ZAxis.X});
    Axes.SetRow(1, {Frame.XAxis.Y, Frame.YAxis.Y, Frame.ZAxis.Y});
    Axes.SetRow(2, {Frame.XAxis.Z, Frame.YAxis.Z, Frame.ZAxis.Z});
    return GY3DLibraryToEngine * Move * Axes;
}

void SkeletalPath(const FSkinCall& Call)
{
    const Y3DTRMATRIX M = ModelToFrame(Call.Coords);
    Y3DTRMATRIX Back;
    Y3DTRMATRIX::Inverse(&Back, M);
    for (int32_t i = 0; i < Call.Count; i++)
        Slot(Call.Buffer, Call.Stride, i) = FVector(0.0f, 0.0f, 0.0f);
    Call.State.Bounds.Init();
    const int32_t N = std::clamp(Call.Count, 0, Call.Mesh.VertexCount);
    Call.Count = Call.State.PosedCount = N;
    auto* Bytes = reinterpret_cast<uint8_t*>(Call.Buffer);
    Call.Mesh.RootBone.SkinIntoBuffer(Call.State.RootNode, N == 0 ? N - 1 : 0, N - 1, M, Bytes, Call.Stride,
        Y3DTRMATRIX(), &Call.State.Bounds);
    Call.State.ApplySkinAnimsToBuffer(M, Back, Bytes, N, Call.Stride);
}

// Key-space vertices (x, y, z) are engine (-z, -x, y) in key units: the frame takes the key
// scale out, then every vertex is expressed in it.
void WriteKeyVerts(const FSkinCall& Call, int32_t Count)
{
    const double KeyScale = Call.Mesh.KeyScale;
    const FVector Scale(static_cast<float>(KeyScale / KEY_STEPS_Z), static_cast<float>(KeyScale / KEY_STEPS_XY),
        static_cast<float>(KeyScale / KEY_STEPS_XY));
    Call.Coords = Call.Coords.DivideByScale(FScale(Scale, 0.0f, 0));
    const FCoords& F = Call.Coords;
    for (int32_t i = 0; i < Count; i++)
    {
        const Y3DVECT3& V = Call.State.PosedVerts[i];
        const double D[3] = {double(-V.z) - F.Origin.X, double(-V.x) - F.Origin.Y, double(V.y) - F.Origin.Z};
        const auto Along = [&D](const FVector& Axis) {
            return static_cast<float>(D[0] * Axis.X + D[1] * Axis.Y + D[2] * Axis.Z);
        };
        Slot(Call.Buffer, Call.Stride, i) = FVector(Along(F.XAxis), Along(F.YAxis), Along(F.ZAxis));
    }
}

void SizePosedVerts(Y3DMESHSTATE& State, int32_t VertexCount)
{
    if (State.PosedVerts.Count != VertexCount)
        State.PosedVerts.Init(10, VertexCount);
}

// The share of the tween done; a tween of no length is done.
float TweenShare(const Y3DANIMGROUPSTATE& Group)
{
    const float Span = Group.TweenLength - Group.PrevTweenTime;
    return Span == 0.0f ? 1.0f : (Group.TweenTime - Group.PrevTweenTime) / Span;
}

// The vertices First to Last, not yet blended in this update, move toward the skinned pose;
// level-of-detail passes with growing counts blend each vertex once.
void TweenPath(const FSkinCall& Call)
{
    Y3DMESHSTATE& State = Call.State;
    SizePosedVerts(State, Call.Mesh.VertexCount);
    const int32_t K = std::max(0, std::min({Call.Count, State.PosedVerts.Count, State.PrevPosedCount}));
    Call.Count = K;
    const int32_t Last = K - 1;
    const int32_t First = std::max(0, std::min(State.PosedCount, Last));
    if (State.PosedCount <= Last)
        State.PosedCount = K;
    const float Share = TweenShare(State.GroupStates[0]);
    if (K > 0)
    {
        Y3DTARRAY<Y3DVECT3> Skinned;
        Skinned.Init(5, K - First);
        Y3DBOX3 SkinnedBounds;
        Call.Mesh.RootBone.SkinIntoArray(State.RootNode, First, Last, Y3DTRMATRIX(), Skinned.Data, &SkinnedBounds);
        const double XY = KEY_STEPS_XY / Call.Mesh.KeyScale, Z = KEY_STEPS_Z / Call.Mesh.KeyScale;
        const float Rest = static_cast<float>(1.0 - Share);
        for (int32_t j = First; j <= Last; j++)
        {
            const Y3DVECT3& T = Skinned[j - First];
            const Y3DVECT3 Key = {float(T.x * XY), float(T.y * XY), float(T.z * Z)};
            Y3DVECT3& P = State.PosedVerts[j];
            P = {Share * Key.x + Rest * P.x, Share * Key.y + Rest * P.y, Share * Key.z + Rest * P.z};
        }
        if (Call.bNewFrame)
            Y3DBOX3::Lerp(&State.Bounds, State.Bounds, SkinnedBounds, Share);
    }
    WriteKeyVerts(Call, K);
}

// False when the full-body group plays nothing: the buffer stays as it was.
bool VertexPath(const FSkinCall& Call)
{
    Y3DMESHSTATE& State = Call.State;
    const Y3DANIMGROUPSTATE& FullBody = State.GroupStates[0];
    const int32_t Anim = FullBody.AnimIndex;
    if (Anim == -1)
        return false;
    SizePosedVerts(State, Call.Mesh.VertexCount);
    // A missing vertex animation or info samples as one without keys.
    const Y3DMESHANIM NoKeys;
    const Y3DANIMINFO NoInfo;
    const bool bKnown = Anim >= 0 && Anim < Call.Mesh.MeshAnims.Count && Anim < Call.Mesh.AnimInfos.Count;
    Call.Count = std::max(Call.Count, 0);
    (bKnown ? Call.Mesh.MeshAnims[Anim] : NoKeys)
        .Sample(bKnown ? Call.Mesh.AnimInfos[Anim] : NoInfo, FullBody, State, &State.Bounds, &Call.Count,
            Call.bNewFrame);
    State.ApplySkinAnimsKeyUnits();
    WriteKeyVerts(Call, Call.Count);
    if (Call.bNewFrame)
        State.Bounds.Scale(Call.Mesh.KeyScale * 0.125f, Call.Mesh.KeyScale * 0.125f, Call.Mesh.KeyScale * 0.25f);
    return true;
}

// The box widened by one more frame of the motion since the last one.
void SweepBounds(Y3DMESHSTATE& State)
{
    State.SweptBounds = State.Bounds;
    for (int32_t Axis = 0; Axis < 3; Axis++)
    {
        const float Min = Y3DComponent(State.Bounds.Min, Axis), Max = Y3DComponent(State.Bounds.Max, Axis);
        const float PrevMin = Y3DComponent(State.PrevBounds.Min, Axis);
        const float PrevMax = Y3DComponent(State.PrevBounds.Max, Axis);
        if (PrevMin > Min)
            Y3DComponent(State.SweptBounds.Min, Axis) = 2.0f * Min - PrevMin;
        if (Max > PrevMax)
            Y3DComponent(State.SweptBounds.Max, Axis) = 2.0f * Max - PrevMax;
    }
    State.PrevBounds = State.Bounds;
}
} // namespace

void Y3DBuildSkinnedVerts(UMesh* Mesh, AActor* Owner, FCoords& Coords, FVector* Result, int32_t Size,
    UY3DMESHSTATE* State, int32_t LodFlag, int32_t* VertexCount)
{
    // A state not yet tied to skeletal data has nothing to pose.
    if (!State || !State->Mesh)
    {
        *VertexCount = 0;
        return;
    }
    const ULevel* Level = Owner->XLevel;
    const bool bNewFrame = Level && Level->TimeSeconds > State->LastPoseTime;
    if (bNewFrame)
        State->LastPoseTime = Level->TimeSeconds;
    Coords = ModelFrame(*Owner, Coords);
    if (!LodFlag)
        *VertexCount = Mesh->VertsPerFrame;
    const FSkinCall Call{*State, *State->Mesh, Coords, Result, Size, *VertexCount, bNewFrame};
    if (!State->SkeletonPosed)
    {
        if (State->GroupStates.Count == 0 || !VertexPath(Call))
            return;
    }
    else if (State->GroupStates.Count > 0 && State->GroupStates[0].TweenFromVertex)
    {
        TweenPath(Call);
    }
    else
    {
        SkeletalPath(Call);
    }
    if (bNewFrame)
        SweepBounds(*State);
    State->bHasPose = 1;
}

void Y3DMeshStateBounds(const UY3DMESHSTATE* State, float (&Bounds)[6])
{
    if (!State)
    {
        std::fill(std::begin(Bounds), std::end(Bounds), 0.0f);
        return;
    }
    const Y3DBOX3& Box = State->SweptBounds;
    const float Values[6] = {Box.Min.x, Box.Min.y, Box.Min.z, Box.Max.x, Box.Max.y, Box.Max.z};
    std::copy(std::begin(Values), std::end(Values), Bounds);
}

// Posing a level-of-detail mesh: the special vertices and as many ordinary ones as the
// renderer asks for. A tween serves no more vertices than the cached pose holds until it is
// nearly done, when the rest come straight from the target frame.
#include "VoMeshPose.h"

#include <algorithm>

#include "Y3DSkinning.h"

namespace
{
// Past this much of the way, a tween takes the vertices it lacks from the target frame.
constexpr float TWEEN_NEARLY_DONE = 0.97f;
}

void ULodMesh::GetCachedFrame(FVector* Result, int32_t Size, FCoords& Coords, AActor* Owner, int32_t& Request)
{
    Vertices.Load();
    if (SkeletalFlag)
    {
        Y3DBuildSkinnedVerts(this, Owner, Coords, Result, Size, Owner->Y3DOurMeshState, 1, &Request);
        return;
    }
    if (Vertices.Num() < FrameVertsNeeded())
    {
        Request = 0;
        return;
    }
    // In 64 bits: a request near the integer limit must not wrap below the special vertices.
    const int32_t Count = static_cast<int32_t>(
        std::min<int64_t>(VertsPerFrame, int64_t(SpecialVertCount) + std::max<int32_t>(Request, 0)));
    FMeshPoseCall Call(*this, *Owner, Coords, Result, Size);
    FMeshPoseItem& Pose = *Call.Pose;
    if (!Call.Tweening())
    {
        Request = Count - SpecialVertCount;
        Pose.CachedCount = Count;
        PoseFrames(*this, FramesAt(Call.Seq, Call.F), Count, Pose.Positions(), Call.Out);
        return;
    }
    int32_t Posed = std::min(Pose.CachedCount, Count);
    Pose.CachedCount = Posed;
    Request = Posed - SpecialVertCount;
    if (!(Pose.LastSequence == Call.Anim.AnimSequence))
        Pose.TweenProgress = 0.0f;
    float Alpha = Call.TweenAlpha();
    Pose.TweenProgress = (1.0f - Pose.TweenProgress) * Alpha + Pose.TweenProgress;
    if (Pose.TweenProgress > TWEEN_NEARLY_DONE)
    {
        Alpha = 0.0f;
        const FMeshVert* To = Vertices.GetData() + int64_t(Call.TweenTarget()) * VertsPerFrame;
        for (int32_t v = Posed; v < Count; v++)
            Pose.Positions()[v] = To[v].Unpack();
        Posed = Count;
        Pose.CachedCount = Count;
        Request = Count - SpecialVertCount;
    }
    TweenToward(*this, Call.TweenTarget(), Alpha, Posed, Pose.Positions(), Call.Out);
    Pose.LastFrame = Call.F;
}

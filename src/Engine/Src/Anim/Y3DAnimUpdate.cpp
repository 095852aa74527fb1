// The once-a-tick update of an actor's mesh state: the actor's classic animation properties
// drive the full-body group, pawns get their head animation, the script's IK targets are
// solved, the FX vertices follow the solve and attached actors move. A finished play-once group
// becomes the owner's "Y3DAnimEnd".
#include <optional>

#include "VoActor.h"
#include "Actor/VoActorEvents.h"
#include "VoEngineEvents.h"
#include "VoLevel.h"
#include "VoMesh.h"
#include "VoOutputDevice.h"
#include "VoPawnClasses.h"
#include "VoText.h"
#include "VoZoneClasses.h"
#include "Y3DEnginePrivate.h"

namespace
{
constexpr int32_t SYNC_LINE = 502;
// Frames a second of an animation's length, for the tween arithmetic of the classic
// properties.
constexpr float FRAMES_PER_SECOND = 30.0f;

bool IsPaused(ULevel* Level)
{
    return appStricmp(*Level->GetLevelInfo()->Pauser, "") != 0;
}

// AnimType 0 picks by the animation's keys, 1 asks for a vertex animation, others skeletal.
int32_t FullBodyAnimType(const AActor* Actor, const FY3DAnimLocation& Anim)
{
    switch (Actor->AnimType)
    {
    case 0:
        return Y3DDefaultAnimType(*Anim.Mesh, Anim.Index);
    case 1:
        return Y3DANIM_Vertex;
    default:
        return Y3DANIM_Skeletal;
    }
}

void ToKeyUnits(Y3DTARRAY<Y3DVECT3>& Points, float KeyScale)
{
    const float XY = 8.0f / KeyScale;
    const float Z = 4.0f / KeyScale;
    for (int32_t i = 0; i < Points.Count; i++)
        Points[i] = {Points[i].x * XY, Points[i].y * XY, Points[i].z * Z};
}

// The actor tweens into its sequence from the pose last drawn. A tween rate of 0 would divide
// by zero: the pose holds where the tween starts, as the actor's own tick holds its frame.
void TweenIntoSequence(UY3DMESHSTATE& State, const AActor* Actor, int32_t Frames, float Length)
{
    Y3DANIMGROUPSTATE& FullBody = State.GroupStates[0];
    const int32_t Sequence = Actor->AnimSequence.GetIndex();
    if (State.LastAnimSequence != Sequence)
    {
        if (State.LastAnimSequence != -1)
            FullBody.TweenTime = 0.0f;
        State.LastAnimSequence = Sequence;
    }
    FullBody.PlayMode = Y3DPLAY_TweenThenHold;
    FullBody.Time = Length * Actor->TweenAnimFrame;
    if (Actor->TweenRate == 0.0f)
    {
        FullBody.TweenTime = FullBody.PrevTweenTime = 0.0f;
        FullBody.TweenLength = 1.0f;
        return;
    }
    const float Span = Frames * Actor->TweenRate;
    FullBody.TweenLength = static_cast<float>(1.0 / Span);
    FullBody.PrevTweenTime = FullBody.TweenTime;
    FullBody.TweenTime = (Frames * Actor->AnimFrame + 1.0f) / Span;
}

// A tween from a skeletal pose into a vertex animation starts from that pose in key units.
void StartFromSkeletalPose(UY3DMESHSTATE& State, const Y3DANIMGROUPSTATE& Old)
{
    Y3DANIMGROUPSTATE& FullBody = State.GroupStates[0];
    const Y3DANIMGROUPSTATE New = FullBody;
    FullBody = Old;
    State.PoseSkeleton();
    State.UpdateVertices();
    FullBody = New;
    ToKeyUnits(State.PosedVerts, State.Mesh->KeyScale);
}

void RecomputeFxVerts(Y3DMESHSTATE& State)
{
    for (int32_t i = 0; i < State.FxVerts.Count; i++)
        State.FxVerts[i] = {};
    State.Mesh->RootBone.SkinFxVerts(State.RootNode, State, Y3DTRMATRIX());
}
} // namespace

void Y3DSyncActorAnimation(AActor* Actor)
{
    Y3DCheckNotDeleted(Actor, SYNC_LINE);
    UY3DMESHSTATE* State = Actor->Y3DOurMeshState;
    if (!State || !State->Mesh)
        return;
    if (!Y3DHasFullBodyAnim(*State))
    {
        State->PoseSkeleton();
        return;
    }
    Y3DANIMGROUPSTATE& FullBody = State->GroupStates[0];
    FY3DAnimLocation Anim = Y3DFindAnimByName(*State->Mesh, *Actor->AnimSequence);
    if (Anim.Index < 0)
        Anim = {0, 0, State->Mesh};
    const bool bTweens = Actor->AnimFrame < 0.0f && State->bHasPose;
    const int32_t OldType = FullBody.AnimType;
    const int32_t NewType = FullBodyAnimType(Actor, Anim);
    // Only a tween from a skeletal pose into a vertex animation needs the old state whole (a
    // copy allocates its texts; the other updates allocate nothing).
    std::optional<Y3DANIMGROUPSTATE> Old;
    if (bTweens && NewType == Y3DANIM_Vertex && OldType == Y3DANIM_Skeletal)
        Old.emplace(FullBody);
    const Y3DANIMINFO& Info = Anim.Mesh->AnimInfos[Anim.Index];
    FullBody.AnimSource = Anim.Source;
    if (!(FullBody.AnimName == Info.Name))
        FullBody.AnimName = Info.Name;
    FullBody.AnimIndex = Anim.Index;
    FullBody.AnimType = NewType;
    const float Length = Info.Length;
    int32_t Frames = appTrunc(Length * FRAMES_PER_SECOND + 0.5f);
    if (Frames == 0)
        Frames = 1;
    if (bTweens)
    {
        TweenIntoSequence(*State, Actor, Frames, Length);
        if (Old)
            StartFromSkeletalPose(*State, *Old);
        else if (NewType == Y3DANIM_Skeletal && OldType == Y3DANIM_Vertex)
            FullBody.TweenFromVertex = 1;
    }
    else
    {
        if (Actor->AnimFrame >= 0.0f)
            State->LastAnimSequence = -1;
        FullBody.PlayMode = Y3DPLAY_Once;
        FullBody.Time = Length * (Actor->AnimFrame >= 0.0f ? Actor->AnimFrame : Actor->TweenAnimFrame);
        FullBody.TweenTime = FullBody.PrevTweenTime = 0.0f;
    }
    if (FullBody.PlayMode != Y3DPLAY_TweenThenHold || FullBody.AnimType != Y3DANIM_Skeletal)
        FullBody.TweenFromVertex = 0;
    State->PoseSkeleton();
}

void Y3DUpdateAnimationState(AActor* Actor)
{
    UY3DMESHSTATE* State = Actor->Y3DOurMeshState;
    if (!Y3DSkeletalMeshOf(Actor) || !State || !State->Mesh || !Actor->XLevel)
        return;
    const double Now = Actor->XLevel->NoPauseTimeSeconds;
    if (!(Now > State->LastUpdateTime))
        return;
    State->LastUpdateTime = Now;
    const bool bPlayer = Actor->IsA(AZETH_PlayerPawn::StaticClass());
    if (!bPlayer)
        Y3DSyncActorAnimation(Actor);
    if (Actor->IsA(APawn::StaticClass()) && !IsPaused(Actor->XLevel))
    {
        SendActorEvent(Actor, ENGINE_UpdateHeadAnimation);
        // The event's script may have destroyed the actor, and its state with it.
        if (Actor->bDeleteMe || Actor->Y3DOurMeshState != State)
            return;
    }
    Y3DApplyIkTargets(Actor);
    if (State->NeedsRepose == 1 || bPlayer)
        RecomputeFxVerts(*State);
    State->NeedsRepose = 0;
    Y3DUpdateAttachments(Actor);
}

void Y3DAnimEndCallback(Y3DMESHSTATE* LibraryState, const Y3DSTRING& OwnerName, const Y3DSTRING& GroupName)
{
    UY3DMESHSTATE* State = UY3DMESHSTATE::OfLibraryState(LibraryState);
    AActor* Target = State->ActorOwner;
    if (!Target)
    {
        GLog->Logf("ERROR: MeshState '%s' is not linked to its ActorOwner '%s'", State->GetName(), OwnerName.Text);
        Target = static_cast<AActor*>(UObject::FindObject(AActor::StaticClass(), OUTER_ANY, OwnerName.Text));
        if (!Target)
            return;
    }
    FY3DAnimEndParms Parms{FName(GroupName.Text)};
    Target->CallEvent(Target->FindFunctionOrFail(ENGINE_Y3DAnimEnd), &Parms);
}

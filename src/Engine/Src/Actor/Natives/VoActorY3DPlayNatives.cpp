// The skeletal animation natives that start, tween, loop, stop and wait for the animation
// groups of an actor's mesh state. They only set group-state fields: the actor tick advances
// the groups and the update poses them. Each traced native writes its line after a warning
// too.
#include "Actor/Tick/VoLatentAction.h"
#include "VoEngineNatives.h"
#include "VoY3DNatives.h"
#include "Y3DEngine.h"

namespace
{
constexpr float DEFAULT_PLAY_TWEEN = 0.2f;

// How a start treats the group's current animation.
enum class EGroupStart
{
    Play, // always restarts
    Loop, // keeps time and tween when the animation plays already
    Tween, // keeps the tween when the animation plays already, always starts at time 0
};

struct FGroupStart
{
    const char* Native;
    EGroupStart Kind;
    FName Group = NAME_None;
    FName Anim = NAME_None;
    UBOOL bSkeletal = 0;
    float Rate = 1.0f;
    float TweenSeconds = 0.0f;
    FName InheritBone = NAME_None;
    UBOOL bNoYaw = 0, bNoPitch = 0, bNoRoll = 0;
};

// The inherit bone of a start: a node of the state's tree, or the message and no change.
void SetInheritBone(FFrame& Stack, UY3DMESHSTATE& State, Y3DANIMGROUPSTATE& Group, const FGroupStart& Start)
{
    if (Start.InheritBone == FName(NAME_None))
        return;
    Y3DBONENODE* Node = Y3DFindBoneNode(State, Start.InheritBone);
    if (!Node)
    {
        Y3DNativeWarn(Stack, Start.Native, "Inherit bone cannot be found.");
        return;
    }
    Group.InheritNode = Node;
    Group.InheritBoneName = Node->Bone->Name;
    Group.InheritNoYaw = Start.bNoYaw ? 1 : 0;
    Group.InheritNoPitch = Start.bNoPitch ? 1 : 0;
    Group.InheritNoRoll = Start.bNoRoll ? 1 : 0;
}

// Play, loop and tween on the first mesh group of the name: the animation comes from the mesh
// or an alternative mesh, and the stored name is the holding mesh's text of it.
void StartGroup(AActor* Actor, FFrame& Stack, const FGroupStart& Start)
{
    UY3DMESHSTATE* State = Y3DLinkedStateOf(Actor);
    if (!State)
        return Y3DNativeWarn(Stack, Start.Native, Y3D_NO_STATE_TEXT);
    const int32_t Index = Y3DFindMeshGroup(*State, Start.Group);
    if (Index < 0)
        return Y3DNativeWarn(Stack, Start.Native, "No such anim group name");
    const FY3DAnimLocation Anim = Y3DFindAnimByName(*State->Mesh, *Start.Anim);
    if (Anim.Index < 0)
        return Y3DNativeWarn(Stack, Start.Native, "No such animation");
    Y3DANIMGROUPSTATE& Group = State->GroupStates[Index];
    Group.AnimSource = Anim.Source;
    if (Start.Kind == EGroupStart::Play || Group.AnimIndex != Anim.Index)
    {
        Group.AnimName = Anim.Mesh->AnimInfos[Anim.Index].Name;
        Group.AnimIndex = Anim.Index;
        Group.TweenTime = 0.0f;
        if (Start.Kind != EGroupStart::Tween)
            Group.Time = 0.0f;
    }
    Group.AnimType = Start.bSkeletal ? Y3DANIM_Skeletal : Y3DANIM_Vertex;
    Group.TweenLength = Start.TweenSeconds;
    switch (Start.Kind)
    {
    case EGroupStart::Play:
        Group.PlayMode = Y3DPLAY_TweenThenOnce;
        Group.Rate = Start.Rate;
        break;
    case EGroupStart::Loop:
        Group.PlayMode = Y3DPLAY_TweenThenLoop;
        Group.Rate = Start.Rate;
        break;
    case EGroupStart::Tween:
        Group.PlayMode = Y3DPLAY_TweenThenHold;
        Group.Time = 0.0f;
        Group.Rate = 1.0f;
        break;
    }
    SetInheritBone(Stack, *State, Group, Start);
}

// Reads a start's parameters in their order (the tween takes no rate and no tween by default,
// the loop a sixth that has no use), runs it and traces it, after a message too.
void ReadAndStart(AActor* Actor, FFrame& Stack, FGroupStart Start, const char* Label)
{
    P_GET_NAME(Group);
    P_GET_NAME(Anim);
    P_GET_UBOOL(bSkeletal);
    Start.Group = Group;
    Start.Anim = Anim;
    Start.bSkeletal = bSkeletal;
    if (Start.Kind != EGroupStart::Tween)
    {
        P_GET_FLOAT_OPTX(Rate, 1.0f);
        Start.Rate = Rate;
    }
    P_GET_FLOAT_OPTX(TweenSeconds, Start.Kind == EGroupStart::Tween ? 0.0f : DEFAULT_PLAY_TWEEN);
    Start.TweenSeconds = TweenSeconds;
    if (Start.Kind == EGroupStart::Loop)
    {
        P_GET_INT(Unused);
    }
    P_GET_NAME(InheritBone);
    P_GET_UBOOL(bNoYaw);
    P_GET_UBOOL(bNoPitch);
    P_GET_UBOOL(bNoRoll);
    P_FINISH;
    Start.InheritBone = InheritBone;
    Start.bNoYaw = bNoYaw;
    Start.bNoPitch = bNoPitch;
    Start.bNoRoll = bNoRoll;
    const FNativeTrace Trace(Actor);
    StartGroup(Actor, Stack, Start);
    Trace.Finish(Label, *Start.Anim);
}

// The group state a query or wait names, or its message and null.
Y3DANIMGROUPSTATE* NamedGroup(AActor* Actor, FFrame& Stack, FName Group, const char* Native, int32_t* Index = nullptr)
{
    UY3DMESHSTATE* State = Y3DLinkedStateOf(Actor);
    if (!State)
    {
        Y3DNativeWarn(Stack, Native, Y3D_NO_STATE_TEXT);
        return nullptr;
    }
    const int32_t Found = Y3DFindMeshGroup(*State, Group);
    if (Found < 0)
    {
        Y3DNativeWarn(Stack, Native, "No such anim group name");
        return nullptr;
    }
    if (Index)
        *Index = Found;
    return &State->GroupStates[Found];
}
} // namespace

VO_ENGINE_NATIVE(AActor, Y3DPlayAnim)
{
    ReadAndStart(static_cast<AActor*>(Context), Stack, {"Y3DPlayAnim", EGroupStart::Play}, "execY3DPlayAnim");
}

VO_ENGINE_NATIVE(AActor, Y3DLoopAnim)
{
    ReadAndStart(static_cast<AActor*>(Context), Stack, {"Y3DLoopAnim", EGroupStart::Loop}, "execY3DLoopAnim");
}

VO_ENGINE_NATIVE(AActor, Y3DTweenAnim)
{
    ReadAndStart(static_cast<AActor*>(Context), Stack, {"Y3DTweenAnim", EGroupStart::Tween}, "execY3DTweenAnim");
}

VO_ENGINE_NATIVE(AActor, Y3DTweenOutAnim)
{
    auto* Actor = static_cast<AActor*>(Context);
    P_GET_NAME(Group);
    P_GET_FLOAT(TweenSeconds);
    P_FINISH;
    const FNativeTrace Trace(Actor);
    if (Y3DANIMGROUPSTATE* State = NamedGroup(Actor, Stack, Group, "Y3DTweenOutAnim"))
    {
        State->PlayMode = Y3DPLAY_TweenOut;
        State->TweenTime = 0.0f;
        State->PrevTweenTime = 0.0f;
        State->TweenLength = TweenSeconds;
    }
    Trace.Finish("execY3DTweenOutAnim", *Group);
}

// The result stays unwritten after a message.
VO_ENGINE_NATIVE(AActor, Y3DIsAnimating)
{
    auto* Actor = static_cast<AActor*>(Context);
    P_GET_NAME(Group);
    P_FINISH;
    if (const Y3DANIMGROUPSTATE* State = NamedGroup(Actor, Stack, Group, "Y3DIsAnimating"))
        *static_cast<UBOOL*>(Result) = State->PlayMode != Y3DPLAY_Stopped ? 1 : 0;
}

// A loop finishes its current pass; the state code then waits until the group stops. A group
// stopped already starts no wait.
VO_ENGINE_NATIVE(AActor, Y3DFinishAnim)
{
    auto* Actor = static_cast<AActor*>(Context);
    P_GET_NAME(Group);
    P_FINISH;
    const FNativeTrace Trace(Actor);
    int32_t Index = 0;
    if (Y3DANIMGROUPSTATE* State = NamedGroup(Actor, Stack, Group, "Y3DFinishAnim", &Index))
    {
        if (State->PlayMode == Y3DPLAY_Loop)
            State->PlayMode = Y3DPLAY_Once;
        else if (State->PlayMode == Y3DPLAY_TweenThenLoop)
            State->PlayMode = Y3DPLAY_TweenThenOnce;
        if (State->PlayMode != Y3DPLAY_Stopped)
        {
            Actor->Y3DOurMeshState->FinishAnimGroup = Index;
            StartLatentAction(Actor, Stack, ENGINE_NATIVE_AActor_PollY3DFinishAnim);
        }
    }
    Trace.Finish("execY3DFinishAnim", *Group);
}

// Wakes when the watched group has stopped; at once when there is no such group any more.
VO_ENGINE_NATIVE(AActor, PollY3DFinishAnim)
{
    auto* Actor = static_cast<AActor*>(Context);
    const UY3DMESHSTATE* State = Actor->Y3DOurMeshState;
    const int32_t Group = State ? State->FinishAnimGroup : -1;
    if (Group < 0 || Group >= State->GroupStates.Count || State->GroupStates[Group].PlayMode == Y3DPLAY_Stopped)
        EndLatentAction(Actor);
}

VO_ENGINE_NATIVE(AActor, Y3DSetFullBodyAnimType)
{
    auto* Actor = static_cast<AActor*>(Context);
    P_GET_INT(Type);
    P_FINISH;
    if (!Y3DLinkedStateOf(Actor))
        return Y3DNativeWarn(Stack, "Y3DSetFullBodyAnimType", Y3D_NO_STATE_TEXT);
    Actor->AnimType = Type;
}

// The skin-animation group states of an actor's mesh state: the states past the mesh's own
// groups, each found by its tag "sk<n>", which scripts append, set, tween, queue, clear and
// copy from another actor. Their animations come from the actor's own mesh only.
#include <cstring>

#include "VoEngineNatives.h"
#include "VoY3DNatives.h"

namespace
{
// The skin state of the tag, with its animation in the own mesh; the message and false when
// either is missing. Anim may be null for a native that takes no animation.
bool FindSkinTarget(FFrame& Stack, AActor* Actor, const char* Native, FName Tag, FName Anim, bool bNamesInMessages,
                    UY3DMESHSTATE*& State, int32_t& Index, int32_t& AnimIndex)
{
    State = Y3DLinkedStateOf(Actor);
    if (!State)
    {
        Y3DNativeWarn(Stack, Native, Y3D_NO_STATE_TEXT);
        return false;
    }
    Index = Y3DFindSkinState(*State, *Tag);
    if (Index < 0)
    {
        if (bNamesInMessages)
            Stack.Logf("%s: Couldn't find AnimGroupState with this tag: %s", Native, *Tag);
        else
            Y3DNativeWarn(Stack, Native, "Couldn't find AnimGroupState with this tag");
        return false;
    }
    AnimIndex = State->Mesh->FindAnimInfo(Y3DSTRING(*Anim));
    if (AnimIndex < 0)
    {
        if (bNamesInMessages)
            Stack.Logf("%s: Couldn't find an animation with this name: %s", Native, *Anim);
        else
            Y3DNativeWarn(Stack, Native, "Couldn't find an animation with this name");
        return false;
    }
    return true;
}

struct FSkinParameters
{
    FName Tag;
    FName Anim;
    float Time = 0.0f;
    float Weight = 0.0f;
    float TweenSeconds = 0.0f;
};

FSkinParameters GetSkinParameters(FFrame& Stack, bool bTween)
{
    FSkinParameters Parameters;
    P_GET_NAME(Tag);
    P_GET_NAME(Anim);
    P_GET_FLOAT(Time);
    P_GET_FLOAT(Weight);
    Parameters = {Tag, Anim, Time, Weight, 0.0f};
    if (bTween)
    {
        P_GET_FLOAT(TweenSeconds);
        Parameters.TweenSeconds = TweenSeconds;
    }
    P_FINISH;
    return Parameters;
}

// The own mesh's animation copied by name; -1 when the mesh has none of that name.
int32_t OwnAnimIndex(const Y3DMESH& Mesh, const Y3DSTRING& Name)
{
    return Name.Len() > 0 ? Mesh.FindAnimInfo(Name) : -1;
}

// The source's play fields, from `Time` to `TweenFromVertex`, and its queue.
void CopyPlayFields(Y3DANIMGROUPSTATE& To, const Y3DANIMGROUPSTATE& From, const Y3DMESH& Mesh)
{
    To.Time = From.Time;
    To.AnimType = From.AnimType;
    To.PlayMode = From.PlayMode;
    To.Rate = From.Rate;
    To.Weight = From.Weight;
    To.PrevWeight = From.PrevWeight;
    To.PrevTime = From.PrevTime;
    To.TweenTime = From.TweenTime;
    To.PrevTweenTime = From.PrevTweenTime;
    To.TweenLength = From.TweenLength;
    To.TweenFromVertex = From.TweenFromVertex;
    To.QueuedAnimName = From.QueuedAnimName;
    To.QueuedAnimIndex = OwnAnimIndex(Mesh, From.QueuedAnimName);
    To.QueuedTime = From.QueuedTime;
    To.QueuedWeight = From.QueuedWeight;
    To.QueuedTweenLength = From.QueuedTweenLength;
    To.InheritBoneName = "";
    To.InheritNode = nullptr;
}
} // namespace

// A fresh default state at the end; its tag is the first "sk<n>" from its index on that no
// other skin state holds.
VO_ENGINE_NATIVE(AActor, Y3DPlaySkinAnim)
{
    auto* Actor = static_cast<AActor*>(Context);
    P_FINISH;
    const FNativeTrace Trace(Actor);
    UY3DMESHSTATE* State = Y3DLinkedStateOf(Actor);
    if (!State)
    {
        Y3DNativeWarn(Stack, "Y3DPlaySkinAnim", Y3D_NO_STATE_TEXT);
        Trace.Finish("execY3DPlaySkinAnim", "0");
        return;
    }
    const int32_t Appended = State->GroupStates.Add(Y3DANIMGROUPSTATE());
    const int32_t FirstSkin = State->Mesh->Groups.Count;
    Y3DSTRING& Tag = State->GroupStates[Appended].GroupName;
    for (int32_t Number = Appended;; Number++)
    {
        Tag = Y3DSTRING("sk%d", Number);
        bool bTaken = false;
        for (int32_t i = FirstSkin; i < Appended && !bTaken; i++)
            bTaken = std::strcmp(State->GroupStates[i].GroupName.Text, Tag.Text) == 0;
        if (!bTaken)
            break;
    }
    *static_cast<FName*>(Result) = FName(Tag.Text);
    Trace.Finish("execY3DPlaySkinAnim", "0");
}

namespace
{
// Set and tween: the skin state takes the own mesh's animation at once; a tween keeps what it
// held as the state it tweens from.
void StartSkin(AActor* Actor, FFrame& Stack, bool bTween)
{
    const char* Native = bTween ? "Y3DTweenSkinAnim" : "Y3DSetSkinAnim";
    const FSkinParameters Parameters = GetSkinParameters(Stack, bTween);
    const FNativeTrace Trace(Actor);
    UY3DMESHSTATE* State = nullptr;
    int32_t Index = 0, Anim = 0;
    if (FindSkinTarget(Stack, Actor, Native, Parameters.Tag, Parameters.Anim, false, State, Index, Anim))
    {
        Y3DANIMGROUPSTATE& Group = State->GroupStates[Index];
        Group.AnimName = State->Mesh->AnimInfos[Anim].Name;
        Group.AnimIndex = Anim;
        Group.PrevTime = bTween ? Group.Time : 0.0f;
        Group.PrevWeight = bTween ? Group.Weight : 0.0f;
        Group.Time = Parameters.Time;
        Group.AnimType = Y3DANIM_Skin;
        Group.Weight = Parameters.Weight;
        if (bTween)
        {
            Group.TweenLength = Parameters.TweenSeconds;
            Group.TweenTime = 0.0f;
        }
        Group.PlayMode = bTween ? Y3DPLAY_TweenThenHold : Y3DPLAY_Stopped;
    }
    Trace.Finish(bTween ? "execY3DTweenSkinAnim" : "execY3DSetSkinAnim", *Parameters.Anim);
}
} // namespace

VO_ENGINE_NATIVE(AActor, Y3DSetSkinAnim)
{
    StartSkin(static_cast<AActor*>(Context), Stack, false);
}

VO_ENGINE_NATIVE(AActor, Y3DTweenSkinAnim)
{
    StartSkin(static_cast<AActor*>(Context), Stack, true);
}

// Queued: the group tick starts it at its next advance.
VO_ENGINE_NATIVE(AActor, Y3DTweenSkinAnimDelay)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FSkinParameters Parameters = GetSkinParameters(Stack, true);
    const FNativeTrace Trace(Actor);
    UY3DMESHSTATE* State = nullptr;
    int32_t Index = 0, Anim = 0;
    if (FindSkinTarget(Stack, Actor, "Y3DTweenSkinAnimDelay", Parameters.Tag, Parameters.Anim, true, State, Index,
                       Anim))
    {
        Y3DANIMGROUPSTATE& Group = State->GroupStates[Index];
        Group.QueuedAnimName = State->Mesh->AnimInfos[Anim].Name;
        Group.QueuedAnimIndex = Anim;
        Group.QueuedTime = Parameters.Time;
        Group.QueuedWeight = Parameters.Weight;
        Group.QueuedTweenLength = Parameters.TweenSeconds;
    }
    Trace.Finish("execTweenSkinAnimDelay", *Parameters.Anim);
}

VO_ENGINE_NATIVE(AActor, Y3DClearSkinAnim)
{
    auto* Actor = static_cast<AActor*>(Context);
    P_GET_NAME(Tag);
    P_FINISH;
    const FNativeTrace Trace(Actor);
    UY3DMESHSTATE* State = Y3DLinkedStateOf(Actor);
    const int32_t Index = State ? Y3DFindSkinState(*State, *Tag) : -1;
    if (!State)
        Y3DNativeWarn(Stack, "Y3DClearSkinAnim", Y3D_NO_STATE_TEXT);
    else if (Index < 0)
        Y3DNativeWarn(Stack, "Y3DClearSkinAnim", "Couldn't find an AnimGroupState with this tag");
    else
        State->GroupStates.RemoveAt(Index);
    Trace.Finish("execY3DClearSkinAnim", *Tag);
}

// Every skin state of this actor takes the play fields of the source's state of the same tag,
// when its animation is one of the own mesh's.
VO_ENGINE_NATIVE(AActor, Y3DCopySkinAnimState)
{
    auto* Actor = static_cast<AActor*>(Context);
    P_GET_OBJECT(AActor, Source);
    P_FINISH;
    UY3DMESHSTATE* State = Y3DLinkedStateOf(Actor);
    if (!State)
        return Y3DNativeWarn(Stack, "Y3DCopySkinAnimState", "This Actor doesn't use a Y3D mesh");
    const UY3DMESHSTATE* From = Y3DLinkedStateOf(Source);
    if (!From)
        return Y3DNativeWarn(Stack, "Y3DCopySkinAnimState", "Source Actor doesn't use a Y3D mesh");
    for (int32_t i = 0; i < State->GroupStates.Count; i++)
    {
        Y3DANIMGROUPSTATE& Group = State->GroupStates[i];
        if (Group.GroupName.Find("sk") < 0)
            continue;
        const Y3DANIMGROUPSTATE* Match = nullptr;
        for (int32_t j = 0; j < From->GroupStates.Count && !Match; j++)
            if (std::strcmp(From->GroupStates[j].GroupName.Text, Group.GroupName.Text) == 0)
                Match = &From->GroupStates[j];
        const int32_t Anim = Match ? OwnAnimIndex(*State->Mesh, Match->AnimName) : -1;
        if (Anim < 0)
            continue;
        Group.AnimName = State->Mesh->AnimInfos[Anim].Name;
        Group.AnimSource = 0;
        Group.AnimIndex = Anim;
        CopyPlayFields(Group, *Match, *State->Mesh);
    }
}

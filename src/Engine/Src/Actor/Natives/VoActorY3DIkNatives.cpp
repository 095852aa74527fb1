// The skeletal animation natives that attach one actor to another at named attach points and
// give the mesh's IK chains their targets. The attach state lives in the host's state; the
// next update computes its transform and moves the child. An IK target is kept twice: the
// library's target, which the solver reads, and the engine's record, which may follow an
// actor and is saved with the state.
#include "VoEngineNatives.h"
#include "VoY3DNatives.h"

namespace
{
const Y3DATTACHPT* FindPointNamed(const Y3DMESH& Mesh, FName Point)
{
    const Y3DSTRING Name(*Point);
    for (int32_t i = 0; i < Mesh.AttachPoints.Count; i++)
        if (Mesh.AttachPoints[i].Name.EqualsNoCase(Name))
            return &Mesh.AttachPoints[i];
    return nullptr;
}

// The point named on the mesh, or its first for None, into Out; the message and false when
// there is no such point. Side picks the texts: "to" for the host, "from" for the child.
bool ChooseAttachPoint(FFrame& Stack, const Y3DMESH& Mesh, FName Point, const AActor* Owner, bool bHost,
                       Y3DSTRING& Out)
{
    if (Point == FName(NAME_None))
    {
        if (Mesh.AttachPoints.Count == 0)
        {
            if (bHost)
                Stack.Logf("Y3DAttach: Object being attached 'to' %s has no attachment points.", Owner->GetName());
            else
                Stack.Logf("Y3DAttach: Object being attached %s has no attachment points.", Owner->GetName());
            return false;
        }
        Out = Mesh.AttachPoints[0].Name;
        return true;
    }
    const Y3DATTACHPT* Found = FindPointNamed(Mesh, Point);
    if (!Found)
    {
        Stack.Logf(bHost ? "Y3DAttach: Attach to point %s doesn't exist on object %s"
                         : "Y3DAttach: Attach from point %s doesn't exist on object %s",
                   *Point, Owner->GetName());
        return false;
    }
    Out = Found->Name;
    return true;
}

// What an IK setter sets besides the chain.
struct FIkSetting
{
    const char* Native;
    const char* Label;
    int32_t Kind; // Y3DIK_Position or Y3DIK_Orientation
    bool bFollows; // relative to an actor
    AActor* TargetActor = nullptr;
    FVector Offset;
    FRotator Rotation;
    float Weight = 0.0f;
};

// The shared procedure of the four setters: the library target of the chain (from the mesh or
// an alternative mesh), the engine's record of it (a fresh default record when there is none),
// then the values. The message of a setter that cannot set, or nothing.
const char* SetIkTarget(AActor* Actor, FName Chain, const FIkSetting& Setting)
{
    UY3DMESHSTATE* State = Y3DLinkedStateOf(Actor);
    if (!State)
        return "Actor is not a Y3D mesh.";
    const int32_t Target = Y3DFindIkTarget(*State, Chain);
    if (Target < 0)
        return "No such Ik chain name.";
    if (Setting.bFollows && !Setting.TargetActor)
        return "No target actor."; /* chosen */
    int32_t Record = Y3DFindIkRecord(*State, Chain);
    if (Record < 0)
        Record = State->IkTargetRecords.Add(Y3DIKTARVEX());
    Y3DIKTARVEX& Kept = State->IkTargetRecords[Record];
    Kept.ChainName = *Chain;
    Kept.TargetIndex = Target;
    Kept.Relative = Setting.bFollows ? 1 : 0;
    Kept.TargetActor = Setting.TargetActor;
    Kept.TargetActorName = Setting.TargetActor ? Setting.TargetActor->GetName() : "";
    if (Setting.Kind == Y3DIK_Position)
        Kept.TargetOffset = Setting.Offset;
    else
        Kept.TargetRotation = Setting.Rotation;
    Y3DIKTARGET& Solved = State->IKTargets[Target];
    Solved.Active = 1;
    Solved.TargetKind = Setting.Kind;
    Solved.BlendWeight = Setting.Weight;
    return nullptr;
}

// A setter's call: its message when it cannot set; traced either way.
void CallIkSetter(AActor* Actor, FFrame& Stack, FName Chain, const FIkSetting& Setting)
{
    const FNativeTrace Trace(Actor);
    if (const char* Failure = SetIkTarget(Actor, Chain, Setting))
        Y3DNativeWarn(Stack, Setting.Native, Failure);
    Trace.Finish(Setting.Label, *Chain);
}

// The calling actor is the child. A failed point lookup takes back the attach state this call
// appended or reused, never another child's.
void AttachChild(AActor* Actor, FFrame& Stack, AActor* Host, FName HostPoint, FName ChildPoint)
{
    UY3DMESHSTATE* HostState = Y3DLinkedStateOf(Host);
    UY3DMESHSTATE* ChildState = Y3DLinkedStateOf(Actor);
    if (!HostState || !ChildState)
        return Y3DNativeWarn(Stack, "Y3DAttach", "Actor is not a Y3D mesh");
    Y3DTARRAY<Y3DATTACHSTATE>& Attached = HostState->AttachStates;
    int32_t Index = -1;
    for (int32_t i = 0; i < Attached.Count && Index < 0; i++)
        if (Attached[i].ChildState == ChildState)
            Index = i;
    if (Index < 0)
        Index = Attached.Add(Y3DATTACHSTATE());
    Y3DATTACHSTATE& Attach = Attached[Index];
    Attach.ChildName = Actor->GetName();
    Attach.ChildState = ChildState;
    if (!ChooseAttachPoint(Stack, *HostState->Mesh, HostPoint, Host, true, Attach.HostAttachPoint) ||
        !ChooseAttachPoint(Stack, *ChildState->Mesh, ChildPoint, Actor, false, Attach.ChildAttachPoint))
        Attached.RemoveAt(Index);
}

// The first attach state of the host that names the calling actor goes.
void DetachChild(AActor* Actor, FFrame& Stack, AActor* Host)
{
    UY3DMESHSTATE* HostState = Y3DLinkedStateOf(Host);
    if (!HostState)
        return Y3DNativeWarn(Stack, "Y3DDetach", "Actor is not a Y3D mesh");
    const Y3DSTRING Child(Actor->GetName());
    for (int32_t i = 0; i < HostState->AttachStates.Count; i++)
    {
        if (HostState->AttachStates[i].ChildName.EqualsNoCase(Child))
        {
            HostState->AttachStates.RemoveAt(i);
            return;
        }
    }
}

// The trace detail of the attach natives, written after a message too: the host's name.
const char* HostName(const AActor* Host)
{
    return Host ? Host->GetName() : "None";
}
} // namespace

VO_ENGINE_NATIVE(AActor, Y3DAttach)
{
    auto* Actor = static_cast<AActor*>(Context);
    P_GET_OBJECT(AActor, Host);
    P_GET_NAME(HostPoint);
    P_GET_NAME(ChildPoint);
    P_FINISH;
    const FNativeTrace Trace(Actor);
    AttachChild(Actor, Stack, Host, HostPoint, ChildPoint);
    Trace.Finish("execY3DAttach", HostName(Host));
}

VO_ENGINE_NATIVE(AActor, Y3DDetach)
{
    auto* Actor = static_cast<AActor*>(Context);
    P_GET_OBJECT(AActor, Host);
    P_FINISH;
    const FNativeTrace Trace(Actor);
    DetachChild(Actor, Stack, Host);
    Trace.Finish("execY3Detach", HostName(Host));
}

VO_ENGINE_NATIVE(AActor, Y3DSetIkTargetPosition)
{
    P_GET_NAME(Chain);
    P_GET_OBJECT(AActor, TargetActor);
    P_GET_VECTOR(TargetOffset);
    P_GET_FLOAT(IkWeight);
    P_FINISH;
    CallIkSetter(static_cast<AActor*>(Context), Stack, Chain,
                {"Y3DSetIkTargetPosition", "execY3DSetIkTargetPosition", Y3DIK_Position, true, TargetActor,
                 TargetOffset, FRotator(), IkWeight});
}

VO_ENGINE_NATIVE(AActor, Y3DSetIkTargetPositionAbs)
{
    P_GET_NAME(Chain);
    P_GET_VECTOR(TargetPosition);
    P_GET_FLOAT(IkWeight);
    P_FINISH;
    CallIkSetter(static_cast<AActor*>(Context), Stack, Chain,
                {"Y3DSetIkTargetPositionAbs", "execY3DSetIkTargetPositionAbs", Y3DIK_Position, false, nullptr,
                 TargetPosition, FRotator(), IkWeight});
}

VO_ENGINE_NATIVE(AActor, Y3DSetIkTargetOrientation)
{
    P_GET_NAME(Chain);
    P_GET_OBJECT(AActor, TargetActor);
    P_GET_ROTATOR(TargetRotation);
    P_GET_FLOAT(IkWeight);
    P_FINISH;
    CallIkSetter(static_cast<AActor*>(Context), Stack, Chain,
                {"Y3DSetIkTargetOrientation", "execY3DSetIkTargetOrientation", Y3DIK_Orientation, true, TargetActor,
                 FVector(), TargetRotation, IkWeight});
}

VO_ENGINE_NATIVE(AActor, Y3DSetIkTargetOrientationAbs)
{
    P_GET_NAME(Chain);
    P_GET_ROTATOR(TargetRotation);
    P_GET_FLOAT(IkWeight);
    P_FINISH;
    CallIkSetter(static_cast<AActor*>(Context), Stack, Chain,
                {"Y3DSetIkTargetOrientationAbs", "execY3DSetIkTargetOrientationAbs", Y3DIK_Orientation, false,
                 nullptr, FVector(), TargetRotation, IkWeight});
}

// The target goes inactive and the record goes, each when there is one; traced in every case.
VO_ENGINE_NATIVE(AActor, Y3DClearIkTarget)
{
    auto* Actor = static_cast<AActor*>(Context);
    P_GET_NAME(Chain);
    P_FINISH;
    const FNativeTrace Trace(Actor);
    UY3DMESHSTATE* State = Y3DLinkedStateOf(Actor);
    if (!State)
    {
        Y3DNativeWarn(Stack, "Y3DClearIkTarget", "Actor is not a Y3D mesh.");
        Trace.Finish("execY3DClearIkTarget", *Chain);
        return;
    }
    const int32_t Target = Y3DFindIkTarget(*State, Chain);
    if (Target < 0)
        Y3DNativeWarn(Stack, "Y3DClearIkTarget", "No such Ik chain name.");
    else
    {
        State->IKTargets[Target].Active = 0;
        State->IKTargets[Target].TargetKind = Y3DIK_Position;
    }
    const int32_t Record = Y3DFindIkRecord(*State, Chain);
    if (Record < 0)
        Stack.Logf("Y3DClearIkTarget: Ik Chain '%s' not active.", *Chain);
    else
        State->IkTargetRecords.RemoveAt(Record);
    Trace.Finish("execY3DClearIkTarget", *Chain);
}

VO_ENGINE_NATIVE(AActor, Y3DApplyIKOnBasePose)
{
    auto* Actor = static_cast<AActor*>(Context);
    P_GET_NAME(Chain);
    P_GET_UBOOL(bOnBasePose);
    P_FINISH;
    UY3DMESHSTATE* State = Y3DLinkedStateOf(Actor);
    if (!State)
        return Y3DNativeWarn(Stack, "Y3DApplyIKOnBasePose", "Actor is not a Y3D mesh.");
    const int32_t Target = Y3DFindIkTarget(*State, Chain);
    if (Target < 0)
        return Y3DNativeWarn(Stack, "Y3DApplyIKOnBasePose", "No such Ik chain name.");
    State->IKTargets[Target].ResetChain = bOnBasePose ? 1 : 0;
}

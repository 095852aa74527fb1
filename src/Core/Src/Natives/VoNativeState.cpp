// State natives of script: state changes, the state's name and ancestry, and the switches
// of probe events.
//
// They act on the context object's state frame. An object without one is in no state: its
// state name is None, a state change to a named state fails, and probes cannot be switched.
#include "VoNative.h"
#include "Script/VoScriptPrivate.h"

namespace
{
// The current state's name; None when the object has no state frame or is in no state.
FName CurrentStateName(UObject* Object)
{
    const FStateFrame* Frame = Object->GetStateFrame();
    return Frame && Frame->StateNode && Frame->StateNode != Object->GetClass() ? Frame->StateNode->GetFName()
                                                                                : FName(NAME_None);
}

uint64_t ProbeBit(FName Probe)
{
    return uint64_t(1) << (Probe.GetIndex() - PROBE_NAME_FIRST);
}
}

// Without operands: back to the Begin label of the current state, without a state change.
// The move to the label is a jump of the runaway count: a state that goes to itself restarts
// its code without a state change, which no bound of state changes would ever end.
VO_OBJECT_NATIVE(GotoState)
{
    const FName Current = CurrentStateName(Context);
    P_GET_NAME_OPTX(State, Current);
    P_GET_NAME(Label);
    P_FINISH;
    const int32_t Outcome = State == Current ? 1 : Context->GotoState(State);
    if (Outcome == 1)
    {
        CountJump(Stack);
        if (!Context->GotoLabel(Label == FName(NAME_None) ? FName(NAME_Begin) : Label) && Label != FName(NAME_None))
            Stack.Logf("GotoState (%s %s): Label not found", *State, *Label);
    }
    else if (Outcome == 0 && State != FName(NAME_None) && State != FName(NAME_Auto))
        Stack.Logf("GotoState (%s %s): State not found", *State, *Label);
}

// A probe is enabled only when the class or the state declares it and the state lets
// script switch it (its ignore mask).
VO_OBJECT_NATIVE(Enable)
{
    P_GET_NAME(Probe);
    FStateFrame* Frame = Context->GetStateFrame();
    if (IsProbeName(Probe) && Frame)
    {
        const UState* State = Frame->StateNode;
        const uint64_t Bit = ProbeBit(Probe);
        if ((Context->GetClass()->ProbeMask | State->ProbeMask) & State->IgnoreMask & Bit)
            Frame->ProbeMask |= Bit;
    }
    else
        Stack.Logf("Enable: '%s' is not a probe function", *Probe);
    P_FINISH;
}

VO_OBJECT_NATIVE(Disable)
{
    P_GET_NAME(Probe);
    P_FINISH;
    FStateFrame* Frame = Context->GetStateFrame();
    if (IsProbeName(Probe) && Frame)
        Frame->ProbeMask &= ~ProbeBit(Probe);
    else
        Stack.Logf("Disable: '%s' is not a probe function", *Probe);
}

// The state or one it derives from has the name; in no state, the class and its supers.
VO_OBJECT_NATIVE(IsInState)
{
    P_GET_NAME(StateName);
    P_FINISH;
    const FStateFrame* Frame = Context->GetStateFrame();
    bool Found = false;
    for (const UState* State = Frame ? Frame->StateNode : nullptr; State && !Found;
         State = Cast<UState>(State->SuperField))
        Found = State->GetFName() == StateName;
    SetBoolResult(Result, Found);
}

// In no state, the class's own name; without a state frame, None.
VO_OBJECT_NATIVE(GetStateName)
{
    P_FINISH;
    const FStateFrame* Frame = Context->GetStateFrame();
    *static_cast<FName*>(Result) = Frame && Frame->StateNode ? Frame->StateNode->GetFName() : FName(NAME_None);
}

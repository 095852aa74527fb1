// States and labels of an object's state code: GotoState with its EndState and BeginState
// events, GotoLabel through the label tables of the state and its supers, and one statement
// of state code run for its owner.
#include "CoreGlobals.h"
#include "VoScriptPrivate.h"
#include "VoScriptEntry.h"

namespace
{
// The first automatic state among the class's fields, then its supers'.
UState* FindAutoState(UClass* Class)
{
    for (UStruct* Level = Class; Level; Level = Level->GetSuperStruct())
    {
        for (UField* Field = Level->Children; Field; Field = Field->Next)
        {
            UState* State = Cast<UState>(Field);
            if (State && (State->StateFlags & STATE_Auto))
                return State;
        }
    }
    return nullptr;
}

bool ProbeBit(uint64_t Mask, EName Probe)
{
    return (Mask >> (Probe - PROBE_NAME_FIRST)) & 1;
}

// Sends EndState or BeginState; true when the event itself switched the state.
bool SendStateEvent(UObject* Object, EName Event)
{
    Object->ClearFlags(RF_StateSwitched);
    if (UFunction* Function = Object->FindFunctionOrFail(Event))
        Object->CallEvent(Function, nullptr);
    return Object->GetFlags() & RF_StateSwitched;
}

// The label's code offset in the state's label table, or -1. Each entry is a name index and
// a code offset; a table that runs past the script or an offset outside it is refused.
int32_t FindLabel(UState* State, FName Label)
{
    const int32_t ScriptSize = State->Script.Num();
    for (int32_t Entry = State->LabelTableOffset; Entry + 8 <= ScriptSize; Entry += 8)
    {
        int32_t NameIndex, CodeOffset;
        appMemcpy(&NameIndex, &State->Script(Entry), 4);
        appMemcpy(&CodeOffset, &State->Script(Entry + 4), 4);
        if (NameIndex == NAME_None)
            break;
        if (NameIndex == Label.GetIndex())
            return CodeOffset;
    }
    return -1;
}
}

int32_t UObject::GotoState(FName NewState)
{
    if (!StateFrame)
        return 0;
    if (GetFlags() & RF_TraceScript)
        TraceCall(this, 0, "**", "STATE", NewState);
    StateFrame->LatentAction = 0;
    // A frame in no state may hold None as its state as well as its class.
    const bool InNoState = !StateFrame->StateNode || StateFrame->StateNode == Class;
    const FName Current = InNoState ? FName(NAME_None) : StateFrame->StateNode->GetFName();
    UState* Target;
    if (NewState == FName(NAME_Auto))
    {
        Target = FindAutoState(Class);
        NewState = Target ? Target->GetFName() : FName(NAME_None);
    }
    else
        Target = FindState(NewState);
    if (!Target)
    {
        Target = Class;
        NewState = NAME_None;
    }
    if (!(Current == FName(NAME_None)) && !(NewState == Current) && ProbeBit(StateFrame->ProbeMask, NAME_EndState) &&
        !(GetFlags() & RF_InEndState))
    {
        SetFlags(RF_InEndState);
        const bool Switched = SendStateEvent(this, NAME_EndState);
        ClearFlags(RF_InEndState);
        if (Switched)
            return 2;
    }
    StateFrame->Node = Target;
    StateFrame->StateNode = Target;
    StateFrame->Code = nullptr;
    StateFrame->ProbeMask = (Class->ProbeMask | Target->ProbeMask) & Target->IgnoreMask;
    if (NewState == FName(NAME_None))
        return 0;
    if (!(NewState == Current) && ProbeBit(StateFrame->ProbeMask, NAME_BeginState) &&
        SendStateEvent(this, NAME_BeginState))
        return 2;
    SetFlags(RF_StateSwitched);
    return 1;
}

int32_t UObject::GotoLabel(FName Label)
{
    if (GetFlags() & RF_TraceScript)
        TraceCall(this, 0, "**", "LABEL", Label);
    if (!StateFrame)
        return 0;
    StateFrame->LatentAction = 0;
    if (!(Label == FName(NAME_None)))
    {
        for (UState* State = StateFrame->StateNode; State; State = Cast<UState>(State->SuperField))
        {
            if (State->LabelTableOffset == NO_OFFSET16)
                continue;
            const int32_t Offset = FindLabel(State, Label);
            if (Offset < 0)
                continue;
            StateFrame->Node = State;
            StateFrame->Code = nullptr;
            StateFrame->JumpTo(Offset);
            return 1;
        }
    }
    StateFrame->Code = nullptr;
    return 0;
}

void RunScriptStatement(FFrame& Frame)
{
    const uint32_t Offset = static_cast<uint32_t>(Frame.Code - Frame.Node->Script.GetData());
    if (Offset >= static_cast<uint32_t>(Frame.Node->Script.Num()))
        Frame.ReportCodeOutOfRange(static_cast<int32_t>(Offset));
    // Sized like a function's statement scratch: a value too large for it is a fatal script
    // error through the scratch's guard, never a write past its end.
    alignas(16) uint8_t Scratch[SCRIPT_SCRATCH_SIZE];
    FScratchGuard Guard(Scratch, SCRIPT_SCRATCH_SIZE, true);
    StepStatement(Frame, Scratch);
}

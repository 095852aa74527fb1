// Calls from native code into script: events and functions with a parameter block laid
// out like the function's parameters, and the probe mask that filters events.
#include "CoreGlobals.h"
#include "Object/VoObjPrivate.h"
#include "VoPlatform.h"
#include "VoScriptEntry.h"
#include "VoScriptPrivate.h"

namespace
{
bool MayRunEvent(UObject* Object, UFunction* Function, void* Parms)
{
    if (!GIsScriptable || !Object->IsProbeEnabled(Function->GetFName()) || Object->IsBeingDeleted())
        return false;
    if (Function->iNative)
        return false;
    return !((Function->FunctionFlags & FUNC_Native) && Object->TryRemoteCall(Function, Parms, nullptr));
}

// Whether running the event's script could not change a thing: its body returns at once, it
// gives back no value, it is not one sent elsewhere, and the call stays within the depth limit
// that would otherwise make it fatal. Idle actors receive such events every tick.
bool ReturnsAtOnce(const UFunction* Function)
{
    return Function->Script.Num() >= 2 && Function->Script(0) == EX_Return && Function->Script(1) == EX_Nothing
           && Function->ReturnValueOffset == NO_OFFSET16 && !(Function->FunctionFlags & FUNC_Net)
           && Function->Func == &UObject::ExecScriptFunction && GScriptCallDepth < SCRIPT_MAX_CALL_DEPTH;
}

// Copies a parameter block, a few bytes as a rule, in line: a library call for each copy in
// and out was a tenth of an event's time. Blocks of up to 16 bytes take two moves that may
// overlap, as the library's own small copies do.
[[gnu::always_inline]] inline void CopyParms(uint8_t* To, const uint8_t* From, int32_t Size)
{
    const auto Move = [&](int32_t Width) {
        uint64_t Head = 0, Tail = 0;
        appMemcpy(&Head, From, Width);
        appMemcpy(&Tail, From + Size - Width, Width);
        appMemcpy(To, &Head, Width);
        appMemcpy(To + Size - Width, &Tail, Width);
    };
    if (Size > 16)
        appMemcpy(To, From, Size);
    else if (Size >= 8)
        Move(8);
    else if (Size >= 4)
        Move(4);
    else
        for (int32_t i = 0; i < Size; i++)
            To[i] = From[i];
}

// Runs the function on a copy of Parms extended to its locals, and copies the parameters
// (out parameters and the return value among them) back.
void RunEvent(UObject* Object, UFunction* Function, uint8_t* Parms)
{
    uint8_t* Locals = VO_STACK_BLOCK(Function->PropertiesSize);
    const int32_t ParmsSize = Function->ParmsSize < Function->PropertiesSize ? Function->ParmsSize
                                                                              : Function->PropertiesSize;
    CopyParms(Locals, Parms, ParmsSize);
    const int32_t LocalsSize = StackBlockSize(Function->PropertiesSize) - ParmsSize;
    if (LocalsSize > 0)
        appMemset(Locals + ParmsSize, 0, LocalsSize);
    FFrame NewStack(Object, Function, Function->Script.GetData(), Locals);
    void* Result = Function->ReturnValueOffset != NO_OFFSET16 ? Locals + Function->ReturnValueOffset : nullptr;
    // The script executor called by name rather than through the pointer, which every event of
    // a script function would otherwise take.
    if (Function->Func == &UObject::ExecScriptFunction)
        UObject::ExecScriptFunction(Object, NewStack, Result);
    else
        Function->Func(Object, NewStack, Result);
    CopyParms(Parms, Locals, ParmsSize);
    for (UProperty* Property = Function->ConstructorLink; Property; Property = Property->ConstructorLinkNext)
    {
        if (Property->Offset >= Function->ParmsSize)
            Property->DestroyValue(Locals + Property->Offset);
    }
}
}

void UObject::CallEvent(UFunction* Function, void* Parms)
{
    if (!MayRunEvent(this, Function, Parms))
        return;
    if (GGarbageStress)
        CollectGarbageUnderStress();
    const bool Traced = GetFlags() & RF_TraceScript;
    // A traced object writes its trace lines for an empty event too.
    if (!Traced && ReturnsAtOnce(Function))
        return;
    const FScriptEntry Entry;
    double Start = 0.0;
    if (Traced)
    {
        TraceCall(this, 2, "++", "EVENT", Function->GetFName());
        Start = appClockSeconds();
    }
    RunEvent(this, Function, static_cast<uint8_t*>(Parms));
    if (Traced)
        TraceScriptf(-2, "-- [%.2f][%d] EVENT: %s - %s - %s", (appClockSeconds() - Start) * 1000.0,
                     static_cast<int32_t>(GFrameCounter), GetName(), *GetStateName(), Function->GetName());
}

UBOOL UObject::IsProbeEnabled(FName ProbeName) const
{
    if (!IsProbeName(ProbeName) || !StateFrame)
        return 1;
    return (StateFrame->ProbeMask >> (ProbeName.GetIndex() - PROBE_NAME_FIRST)) & 1;
}

// Calls from script: arguments evaluated straight into the callee's block on the machine
// stack, the body run statement by statement, out parameters copied back.
#include "CoreGlobals.h"
#include "Object/VoObjPrivate.h"
#include "VoPlatform.h"
#include "VoScriptCode.h"

// Runs calls made from script and the bodies of script functions. CallFunctionFromStack hands a
// native the caller's frame to take its arguments from; for a script function it zeroes a block,
// has ReadArguments fill it, runs the body in a new frame, then copies out parameters back and
// destroys the block's values. The body goes through ExecScriptFunction to RunScriptBody, which
// picks translated code or the token walk. The caller's Code must stand at the first argument on
// entry.
FScriptScratch GScriptScratch;
constinit bool GStringNatives[EX_Max] = {};

namespace
{
// A parameter whose argument addressed a caller's variable, to be written back.
struct FOutParm
{
    UProperty* Property;
    uint8_t* Address;
};

// Evaluates the caller's arguments into Locals, recording out parameters that addressed a
// variable. An argument for which the function has no parameter is a fatal script error.
int32_t ReadArguments(FFrame& Stack, UFunction* Function, uint8_t* Locals, FOutParm* Outs, int32_t MaxOuts)
{
    int32_t NumOuts = 0;
    if (*Stack.Code == EX_EndFunctionParms)
    {
        Stack.Code++;
        return 0;
    }
    for (UField* Field = Function->Children; *Stack.Code != EX_EndFunctionParms; Field = Field->Next)
    {
        UProperty* Parm = RequireOperand<UProperty>(Stack, Cast<UProperty>(Field), "parameter");
        // Cleared for each argument, so that one which addresses no variable does not inherit the
        // address left by the argument before it.
        GPropertyAddress = nullptr;
        Stack.Step(Stack.Object, Locals + Parm->Offset);
        if ((Parm->PropertyFlags & CPF_OutParm) && GPropertyAddress)
        {
            if (NumOuts == MaxOuts)
                Stack.Fatalf("Too many out parameters for %s", Function->GetName());
            Outs[NumOuts++] = {Parm, GPropertyAddress};
        }
    }
    Stack.Code++;
    return NumOuts;
}

// The token at Code; fatal when the body runs off its code (no return, or a Stop).
uint8_t RequireCode(FFrame& Stack, UFunction* Function)
{
    // Unsigned, so a Code before the start of the script wraps to a huge offset and one comparison
    // catches both ends.
    const uintptr_t Offset =
        reinterpret_cast<uintptr_t>(Stack.Code) - reinterpret_cast<uintptr_t>(Function->Script.GetData());
    if (Offset >= static_cast<uintptr_t>(Function->Script.Num()))
        Stack.Fatalf("Function %s runs off its code", Function->GetName());
    return *Stack.Code;
}

void CallNative(UObject* Callee, FFrame& Stack, void* Result, UFunction* Function)
{
    if (Callee->GetFlags() & RF_TraceScript)
        TraceCall(Callee, 0, "**", "EXEC ", Function->GetFName());
    UProperty* Discarded = DiscardedReturnValue(Function, Result);
    Function->Func(Callee, Stack, Result);
    if (Discarded)
        Discarded->DestroyValue(Result);
}

// The body as stored tokens, statement by statement, and the return value.
void WalkScriptFunction(UFunction* Function, FFrame& Stack, void* Result, uint8_t* Scratch)
{
    {
        FScratchGuard Guard(Scratch, SCRIPT_SCRATCH_SIZE, true);
        while (RequireCode(Stack, Function) != EX_Return)
            StepStatement(Stack, Scratch);
    }
    // EX_Return is followed by the expression for the value, which must also begin inside the
    // script.
    Stack.Code++;
    RequireCode(Stack, Function);
    if (Result)
        return Stack.Step(Stack.Object, Result);
    // A return value nobody asked for lands in the scratch.
    appMemset(Scratch, 0, 16);
    FScratchGuard Guard(Scratch, SCRIPT_SCRATCH_SIZE, true);
    UProperty* Discarded = DiscardedReturnValue(Function, Scratch);
    Stack.Step(Stack.Object, Scratch);
    if (Discarded)
        Discarded->DestroyValue(Scratch);
}

void RunTracedBody(UObject* Callee, FFrame& NewStack, void* Result, UFunction* Function)
{
    TraceCall(Callee, 2, "++", "FUNC ", Function->GetFName());
    const double Start = appClockSeconds();
    UObject::ExecScriptFunction(Callee, NewStack, Result);
    int32_t ResultWord = 0;
    if (Result)
        appMemcpy(&ResultWord, Result, sizeof(ResultWord));
    // Clock seconds times 1000 print as milliseconds, so 0.0125 shows as 12.50; the result shows
    // only as 0 or 1.
    Callee->TraceScriptf(-2, "-- [%.2f][%d] FUNC : %s - %s - %s (%d)", (appClockSeconds() - Start) * 1000.0,
                         static_cast<int32_t>(GFrameCounter), Callee->GetName(), *Callee->GetStateName(),
                         Function->GetName(), ResultWord != 0);
}
}

void UObject::CallFunctionFromStack(FFrame& Stack, void* Result, UFunction* Function)
{
    if (GGarbageStress)
        CollectGarbageUnderStress();
    if (Function->iNative)
        return CallNative(this, Stack, Result, Function);
    UBOOL TakenElsewhere = 0;
    if (Function->FunctionFlags & FUNC_Native)
    {
        // Overrides fill the block with up to the function's parameters.
        const int32_t RemoteSize = Function->ParmsSize > SCRIPT_SCRATCH_SIZE ? Function->ParmsSize
                                                                               : SCRIPT_SCRATCH_SIZE;
        uint8_t* RemoteParms = VO_STACK_BLOCK(RemoteSize);
        appMemset(RemoteParms, 0, RemoteSize);
        TakenElsewhere = TryRemoteCall(Function, RemoteParms, &Stack);
        if (!TakenElsewhere)
            return CallNative(this, Stack, Result, Function);
    }
    UProperty* Discarded = DiscardedReturnValue(Function, Result);
    uint8_t* Locals = VO_STACK_BLOCK(Function->PropertiesSize);
    appMemset(Locals, 0, StackBlockSize(Function->PropertiesSize));
    FFrame NewStack(this, Function, Function->Script.GetData(), Locals);

    const int32_t MaxOuts = Function->NumParms > SCRIPT_MAX_OUT_PARMS ? Function->NumParms : SCRIPT_MAX_OUT_PARMS;
    FOutParm* Outs = static_cast<FOutParm*>(__builtin_alloca(MaxOuts * sizeof(FOutParm)));
    // Also runs when the call was taken elsewhere, so that the argument list is still stepped
    // through and the caller's Code ends past EX_EndFunctionParms.
    const int32_t NumOuts = ReadArguments(Stack, Function, Locals, Outs, MaxOuts);

    if (!TakenElsewhere)
    {
        if (GetFlags() & RF_TraceScript)
            RunTracedBody(this, NewStack, Result, Function);
        else
            ExecScriptFunction(this, NewStack, Result);
    }
    // Last to first, so when one variable was passed for two out parameters the first parameter's
    // value stays: if they end as 1 and 2, the variable gets 2, then 1. This has to come before
    // DestroyValues, which ends the values being copied from.
    for (int32_t i = NumOuts - 1; i >= 0; i--)
        Outs[i].Property->CopyCompleteValue(Outs[i].Address, Locals + Outs[i].Property->Offset);
    Function->DestroyValues(Locals);
    if (Discarded)
        Discarded->DestroyValue(Result);
}

void UObject::ExecScriptFunction(UObject* Context, FFrame& Stack, void* Result)
{
    UFunction* Function = static_cast<UFunction*>(Stack.Node);
    // Only a replicated function may be taken elsewhere.
    if ((Function->FunctionFlags & FUNC_Net) && Context->TryRemoteCall(Function, Stack.Locals, nullptr))
        return;
    RunScriptBody(Context, Stack, Result, FindScriptCode(Function));
}

void RunScriptBody(UObject* Context, FFrame& Stack, void* Result, FScriptCode* Code)
{
    auto* Function = static_cast<UFunction*>(Stack.Node);
    // Without a translation the probe test is made for every function; with one, IsProbe spares it
    // for names that are no probe event. A refused call leaves Result as it was.
    if ((!Code || Code->IsProbe) && !Context->IsProbeEnabled(Function->GetFName()))
        return;
    const uint32_t Singular = Function->FunctionFlags & FUNC_Singular;
    // The FUNC_Singular bit is tested and set directly in the object's flags, so both sets of
    // flags must agree on that bit. While it is set, another singular function on the same object
    // returns at once; for other functions Singular is 0 and the test fails.
    if (Singular & Context->GetFlags())
        return;
    Context->SetFlags(Singular);
    // A depth equal to SCRIPT_MAX_CALL_DEPTH still runs; the next nested call is the fatal one.
    if (++GScriptCallDepth > SCRIPT_MAX_CALL_DEPTH)
        Stack.Fatalf("Infinite script recursion (%i calls) detected", SCRIPT_MAX_CALL_DEPTH);

    alignas(16) uint8_t Scratch[SCRIPT_SCRATCH_SIZE];
    if (Code)
        RunScriptCode(*Code, Stack, Result, Scratch);
    else
        WalkScriptFunction(Function, Stack, Result, Scratch);

    // Only a call that found the flag clear gets here, so this cannot clear it under an outer
    // singular call.
    Context->ClearFlags(Singular);
    GScriptCallDepth--;
}

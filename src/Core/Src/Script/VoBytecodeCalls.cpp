// Call tokens of functions by name and by object, and the natives that set and clear
// object flags (script's only way to switch the trace on).
#include "VoNativeTable.h"
#include "VoScriptPrivate.h"

namespace
{
// A function found by name; fatal through the frame when the lookup gives none.
UFunction* RequireFunction(FFrame& Stack, UObject* Context, UBOOL Global)
{
    const FName Name = Stack.ReadName();
    return RequireOperand<UFunction>(Stack, Context->FindFunctionOrFail(Name, Global), "function");
}
}

VO_OBJECT_NATIVE(VirtualFunction)
{
    Context->CallFunctionFromStack(Stack, Result, RequireFunction(Stack, Context, 0));
}

VO_OBJECT_NATIVE(GlobalFunction)
{
    Context->CallFunctionFromStack(Stack, Result, RequireFunction(Stack, Context, 1));
}

VO_OBJECT_NATIVE(FinalFunction)
{
    UFunction* Function = RequireOperand<UFunction>(Stack, Stack.ReadObject(), "function");
    Context->CallFunctionFromStack(Stack, Result, Function);
}

VO_OBJECT_NATIVE(SetFlags)
{
    P_GET_INT(Flags);
    P_FINISH;
    Context->SetFlags(static_cast<uint32_t>(Flags));
}

VO_OBJECT_NATIVE(ClearFlags)
{
    P_GET_INT(Flags);
    P_FINISH;
    Context->ClearFlags(static_cast<uint32_t>(Flags));
}

// What the interpreter's sources share: the stack blocks of a call, the statement scratch
// and its check, and the object flags that only the interpreter uses.
#pragma once

#include "VoProp.h"
#include "VoScript.h"

// Set on an object while its EndState event runs.
inline constexpr uint32_t RF_InEndState = 0x00002000;

// A block on the machine stack: the size rounded up to 8 bytes, at least 8.
inline int32_t StackBlockSize(int32_t Size)
{
    return Size > 0 ? (Size + 7) & ~7 : 8;
}
#define VO_STACK_BLOCK(Size) static_cast<uint8_t*>(__builtin_alloca(StackBlockSize(Size)))

// The fixed-size scratch block that a statement, a switch or an assignment through None
// is evaluated into. A value that does not fit (a large structure or static array) is a
// fatal script error instead of an overflow: every copy of a property's value into a
// result goes through CopyToResult, which knows the scratch in use.
// A scratch that discards its value (a statement's, an assignment's through None) lets a
// called function free what its return value owns as soon as it is written there.
struct FScriptScratch
{
    uint8_t* Data = nullptr;
    int32_t Size = 0;
    bool Discards = false;
};
extern FScriptScratch GScriptScratch;

// Makes Block the scratch in use until the guard ends, then restores the previous one.
class FScratchGuard
{
public:
    FScratchGuard(uint8_t* Block, int32_t Size, bool Discards)
        : Saved(GScriptScratch)
    {
        GScriptScratch = {Block, Size, Discards};
    }
    ~FScratchGuard() { GScriptScratch = Saved; }
    FScratchGuard(const FScratchGuard&) = delete;
    FScratchGuard& operator=(const FScratchGuard&) = delete;

private:
    FScriptScratch Saved;
};

// The end of the expression at iCode of Struct's code, or INDEX_NONE where iCode lies outside
// the code or the expression runs past its end: a walk from an offset that a package gave.
int32_t MeasureScriptExpression(UStruct* Struct, int32_t iCode);

// The natives, by number, whose return value is a string: set from each registered native's
// entry, and for a native that registers none from its declaration made in memory.
extern bool GStringNatives[EX_Max];

// The return value among a function's parameters (the leading CPF_Parm fields), or null.
inline UProperty* FindReturnParm(UFunction* Function)
{
    for (UField* Field = Function->Children; Field; Field = Field->Next)
    {
        auto* Parm = Cast<UProperty>(Field);
        if (!Parm || !(Parm->PropertyFlags & CPF_Parm))
            return nullptr;
        if (Parm->PropertyFlags & CPF_ReturnParm)
            return Parm;
    }
    return nullptr;
}

// Frees the string that a value written into a scratch block left there and zeroes its place.
inline void ReleaseString(uint8_t* Block)
{
    reinterpret_cast<FString*>(Block)->~FString();
    appMemset(Block, 0, sizeof(FString));
}

// Fatal when Result is the scratch in use and Size bytes do not fit in it.
inline void CheckResultSize(FFrame& Stack, void* Result, int32_t Size)
{
    if (Result == GScriptScratch.Data && Size > GScriptScratch.Size)
        Stack.Fatalf("Value of %i bytes exceeds the %i-byte scratch", Size, GScriptScratch.Size);
}

// Every element of Property's value at Src into Result.
inline void CopyCompleteToResult(FFrame& Stack, void* Result, UProperty* Property, const void* Src)
{
    CheckResultSize(Stack, Result, Property->ArrayDim * Property->ElementSize);
    Property->CopyCompleteValue(Result, Src);
}

// One element of Property's value at Src into Result.
inline void CopySingleToResult(FFrame& Stack, void* Result, UProperty* Property, const void* Src)
{
    CheckResultSize(Stack, Result, Property->ElementSize);
    Property->CopySingleValue(Result, Src);
}

// Fatal when an object operand that must name a T names no object (damaged code, or a
// reference that the collector cleared). The operand's class was checked when the code was
// loaded (SerializeScriptToken), so the hot path pays for a null test only.
template<class T> T* RequireOperand(FFrame& Stack, UObject* Operand, const char* What)
{
    if (!Operand)
        Stack.Fatalf("Missing %s operand", What);
    return static_cast<T*>(Operand);
}

// The return value of Function when Result is a scratch that discards it, else null. Its place
// is zeroed, so the value is written there as into a fresh variable, and whatever the value
// owns can be freed as soon as the call is over.
inline UProperty* DiscardedReturnValue(UFunction* Function, void* Result)
{
    if (!Result || Result != GScriptScratch.Data || !GScriptScratch.Discards)
        return nullptr;
    UProperty* Parm = FindReturnParm(Function);
    // A value too large for the scratch is fatal when the function writes it.
    if (!Parm || Parm->ElementSize > GScriptScratch.Size)
        return nullptr;
    appMemset(Result, 0, Parm->ElementSize);
    return Parm;
}

// A statement that is a native called by its number names no function, so the table of
// string natives tells whether its value left a string in the scratch.
inline bool IsStringNativeCall(const uint8_t* Statement)
{
    if (Statement[0] >= EX_FirstNative)
        return GStringNatives[Statement[0]];
    if (Statement[0] >= EX_ExtendedNative)
        return GStringNatives[(Statement[0] - EX_ExtendedNative) * 256 + Statement[1]];
    return false;
}

// Runs the statement at the frame's Code into Scratch, the scratch in use. The head of the
// scratch is zeroed first: a string that a native left there must not be overwritten in part
// and then assigned to by the next statement. A string a native left is freed again.
inline void StepStatement(FFrame& Stack, uint8_t* Scratch)
{
    appMemset(Scratch, 0, 16);
    const uint8_t* Statement = Stack.Code;
    Stack.Step(Stack.Object, Scratch);
    // Past the step, so that an extended native's second byte was read as its operand.
    if (IsStringNativeCall(Statement))
        ReleaseString(Scratch);
}

// Fatal past SCRIPT_MAX_JUMPS jumps, unless the command line says "norunaway".
void ReportRunaway(FFrame& Stack);

// Counts a jump against the runaway limit.
inline void CountJump(FFrame& Stack)
{
    if (++GScriptJumpCount > SCRIPT_MAX_JUMPS)
        ReportRunaway(Stack);
}

// Writes a trace line for a call: "<prefix> [-.--][frame] <kind>: object - state - name".
void TraceCall(UObject* Object, int32_t IndentChange, const char* Prefix, const char* Kind, FName Function);

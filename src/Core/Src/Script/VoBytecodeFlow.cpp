// Flow tokens: jumps with the runaway check, switch and case, stop, assert, labels, and the
// tokens that do nothing or end an argument list. Every code offset taken from the code is
// checked against the script before Code moves there.
#include "CoreGlobals.h"
#include "VoCmdLine.h"
#include "VoNativeTable.h"
#include "VoParse.h"
#include "VoScriptPrivate.h"

namespace
{
const FDeferredOption NoRunaway("norunaway");
}

void ReportRunaway(FFrame& Stack)
{
    GScriptJumpCount = 0;
    if (!ParseParam(appCmdLine(), *NoRunaway))
        Stack.Fatalf("Runaway loop detected (over %i iterations)", SCRIPT_MAX_JUMPS);
}

namespace
{
// Whether the value expression at Code yields a string, which the one who discards it must
// release: string constants, conversions to string, and string variables.
bool IsStringToken(uint8_t Token)
{
    return Token == EX_StringConst || Token == EX_UnicodeStringConst ||
           (Token >= EX_ByteToString && Token <= EX_RotatorToString);
}

// The switch value and the case values compare as Size bytes, or as strings without case.
bool CaseMatches(const uint8_t* Value, const uint8_t* CaseValue, uint8_t Size)
{
    if (Size > 0)
        return appMemcmp(Value, CaseValue, Size) == 0;
    return appStricmp(**reinterpret_cast<const FString*>(Value), **reinterpret_cast<const FString*>(CaseValue)) == 0;
}
}

VO_OBJECT_NATIVE(Jump)
{
    const uint16_t Offset = Stack.ReadWord();
    CountJump(Stack);
    Stack.JumpTo(Offset);
}

VO_OBJECT_NATIVE(JumpIfNot)
{
    const uint16_t Offset = Stack.ReadWord();
    CountJump(Stack);
    P_GET_UBOOL(Condition);
    if (!Condition)
        Stack.JumpTo(Offset);
}

// The chain of cases: each Case token carries the offset of the next one (0xFFFF for the
// default) and its value. Code stops at the statements of the first case that matches.
VO_OBJECT_NATIVE(Switch)
{
    const uint8_t Size = Stack.ReadByte();
    alignas(16) uint8_t Value[SCRIPT_SCRATCH_SIZE];
    alignas(16) uint8_t CaseValue[SCRIPT_SCRATCH_SIZE];
    appMemset(Value, 0, sizeof(Value));
    appMemset(CaseValue, 0, sizeof(CaseValue));
    {
        FScratchGuard Guard(Value, sizeof(Value), false);
        Stack.Step(Stack.Object, Value);
    }
    Stack.Code++;
    for (uint16_t Next = Stack.ReadWord(); Next != 0xFFFF; Next = Stack.ReadWord())
    {
        {
            FScratchGuard Guard(CaseValue, sizeof(CaseValue), false);
            Stack.Step(Stack.Object, CaseValue);
        }
        if (CaseMatches(Value, CaseValue, Size))
            break;
        // Past the next Case token's byte, onto its word, which must lie inside the code too.
        Stack.JumpTo(Next + 2);
        Stack.Code--;
    }
    if (Size == 0)
    {
        ReleaseString(Value);
        ReleaseString(CaseValue);
    }
}

// Met in normal flow, after the previous case's statements: its value is skipped over by
// evaluating it, and the case's statements follow.
VO_OBJECT_NATIVE(Case)
{
    if (Stack.ReadWord() == 0xFFFF)
        return;
    alignas(16) uint8_t Discarded[SCRIPT_SCRATCH_SIZE];
    appMemset(Discarded, 0, 16);
    const bool IsString = IsStringToken(*Stack.Code);
    {
        FScratchGuard Guard(Discarded, sizeof(Discarded), true);
        GProperty = nullptr;
        Stack.Step(Stack.Object, Discarded);
    }
    if (IsString || Cast<UStrProperty>(GProperty))
        ReleaseString(Discarded);
}

VO_OBJECT_NATIVE(Stop)
{
    Stack.Code = nullptr;
}

VO_OBJECT_NATIVE(Assert)
{
    const uint16_t Line = Stack.ReadWord();
    P_GET_UBOOL(Condition);
    if (!Condition)
        Stack.Fatalf("Assertion failed, line %i", Line);
}

VO_OBJECT_NATIVE(Nothing)
{
}

// As an expression (an omitted optional argument) it stays where it is, for the next read.
VO_OBJECT_NATIVE(EndFunctionParms)
{
    Stack.Code--;
}

// A move of the state code to a label is a jump: state code that goes back to its own label
// without waiting loops as a backward jump does, and the runaway count ends it the same way.
VO_OBJECT_NATIVE(GotoLabel)
{
    P_GET_NAME(Label);
    CountJump(Stack);
    if (!Context->GotoLabel(Label))
        Stack.Logf("GotoLabel (%s): Label not found", *Label);
}

VO_OBJECT_NATIVE(EatString)
{
    FString Discarded;
    Stack.Step(Context, &Discarded);
}

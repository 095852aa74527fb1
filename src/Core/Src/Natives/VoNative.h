// What the natives of the base object class share (VoNative*.cpp).
//
// The handlers follow the operand rules of the interpreter (VoScript.h): operands evaluated
// in declaration order into locals, out operands through GPropertyAddress, the end token
// skipped after the last one. No numeric handler reports an error or allocates: every edge
// value has a defined result, which the rules below fix.
#pragma once

#include "VoNativeTable.h"
#include "VoText.h"

// Float to int for script: toward zero, INT32_MIN for a NaN or a value outside the int range
// (appTrunc).
inline int32_t ScriptFloatToInt(float Value)
{
    return appTrunc(Value);
}

// The reciprocal that vector and rotator divisions multiply by: computed in double
// precision and rounded to float once. A zero divisor gives an infinity.
inline float ScriptReciprocal(float Divisor)
{
    return static_cast<float>(1.0 / static_cast<double>(Divisor));
}

// Assigns A, Separator and B joined to the string at Result, which may be A or B itself; a
// string of the same length is overwritten in place.
void JoinStrings(void* Result, const FString& A, const char* Separator, const FString& B);

// Writes a bool result as exactly 0 or 1.
inline void SetBoolResult(void* Result, bool Value)
{
    *static_cast<UBOOL*>(Result) = Value ? 1 : 0;
}

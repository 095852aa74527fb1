// Byte, int and bool operators of script, with the integer maths functions and Rand.
//
// Bytes wrap modulo 256 and ints modulo 2^32 (the build compiles with -fwrapv, so signed
// overflow is defined); the two cases where the hardware would trap, division by zero and
// INT32_MIN / -1, are decided before dividing. Comparisons and logic yield exactly 0 or 1.
#include "VoNative.h"

// Byte assignments: A is an out operand; the result is A afterwards unless said otherwise.

VO_OBJECT_NATIVE(MultiplyEqual_ByteByte)
{
    P_GET_BYTE_REF(A);
    P_GET_BYTE(B);
    P_FINISH;
    *static_cast<uint8_t*>(Result) = *A = static_cast<uint8_t>(*A * B);
}

// A zero divisor leaves A as it was and yields 0.
VO_OBJECT_NATIVE(DivideEqual_ByteByte)
{
    P_GET_BYTE_REF(A);
    P_GET_BYTE(B);
    P_FINISH;
    *static_cast<uint8_t*>(Result) = B ? (*A = static_cast<uint8_t>(*A / B)) : 0;
}

VO_OBJECT_NATIVE(AddEqual_ByteByte)
{
    P_GET_BYTE_REF(A);
    P_GET_BYTE(B);
    P_FINISH;
    *static_cast<uint8_t*>(Result) = *A = static_cast<uint8_t>(*A + B);
}

VO_OBJECT_NATIVE(SubtractEqual_ByteByte)
{
    P_GET_BYTE_REF(A);
    P_GET_BYTE(B);
    P_FINISH;
    *static_cast<uint8_t*>(Result) = *A = static_cast<uint8_t>(*A - B);
}

VO_OBJECT_NATIVE(AddAdd_PreByte)
{
    P_GET_BYTE_REF(A);
    P_FINISH;
    *static_cast<uint8_t*>(Result) = ++*A;
}

VO_OBJECT_NATIVE(SubtractSubtract_PreByte)
{
    P_GET_BYTE_REF(A);
    P_FINISH;
    *static_cast<uint8_t*>(Result) = --*A;
}

VO_OBJECT_NATIVE(AddAdd_Byte)
{
    P_GET_BYTE_REF(A);
    P_FINISH;
    *static_cast<uint8_t*>(Result) = (*A)++;
}

VO_OBJECT_NATIVE(SubtractSubtract_Byte)
{
    P_GET_BYTE_REF(A);
    P_FINISH;
    *static_cast<uint8_t*>(Result) = (*A)--;
}

// Int operators.

VO_OBJECT_NATIVE(Complement_PreInt)
{
    P_GET_INT(A);
    P_FINISH;
    *static_cast<int32_t*>(Result) = ~A;
}

VO_OBJECT_NATIVE(Subtract_PreInt)
{
    P_GET_INT(A);
    P_FINISH;
    *static_cast<int32_t*>(Result) = -A;
}

VO_OBJECT_NATIVE(Multiply_IntInt)
{
    P_GET_INT(A);
    P_GET_INT(B);
    P_FINISH;
    *static_cast<int32_t*>(Result) = A * B;
}

// Toward zero; a zero divisor gives 0 and INT32_MIN / -1 the wrapped INT32_MIN, both of
// which the hardware would trap on.
VO_OBJECT_NATIVE(Divide_IntInt)
{
    P_GET_INT(A);
    P_GET_INT(B);
    P_FINISH;
    *static_cast<int32_t*>(Result) = B == 0 ? 0 : B == -1 ? -A : A / B;
}

VO_OBJECT_NATIVE(Add_IntInt)
{
    P_GET_INT(A);
    P_GET_INT(B);
    P_FINISH;
    *static_cast<int32_t*>(Result) = A + B;
}

VO_OBJECT_NATIVE(Subtract_IntInt)
{
    P_GET_INT(A);
    P_GET_INT(B);
    P_FINISH;
    *static_cast<int32_t*>(Result) = A - B;
}

// Shift counts use their low five bits, as the hardware does.
VO_OBJECT_NATIVE(LessLess_IntInt)
{
    P_GET_INT(A);
    P_GET_INT(B);
    P_FINISH;
    *static_cast<int32_t*>(Result) = static_cast<int32_t>(static_cast<uint32_t>(A) << (B & 31));
}

VO_OBJECT_NATIVE(GreaterGreater_IntInt)
{
    P_GET_INT(A);
    P_GET_INT(B);
    P_FINISH;
    *static_cast<int32_t*>(Result) = A >> (B & 31);
}

VO_OBJECT_NATIVE(GreaterGreaterGreater_IntInt)
{
    P_GET_INT(A);
    P_GET_INT(B);
    P_FINISH;
    *static_cast<int32_t*>(Result) = static_cast<int32_t>(static_cast<uint32_t>(A) >> (B & 31));
}

VO_OBJECT_NATIVE(Less_IntInt)
{
    P_GET_INT(A);
    P_GET_INT(B);
    P_FINISH;
    SetBoolResult(Result, A < B);
}

VO_OBJECT_NATIVE(Greater_IntInt)
{
    P_GET_INT(A);
    P_GET_INT(B);
    P_FINISH;
    SetBoolResult(Result, A > B);
}

VO_OBJECT_NATIVE(LessEqual_IntInt)
{
    P_GET_INT(A);
    P_GET_INT(B);
    P_FINISH;
    SetBoolResult(Result, A <= B);
}

VO_OBJECT_NATIVE(GreaterEqual_IntInt)
{
    P_GET_INT(A);
    P_GET_INT(B);
    P_FINISH;
    SetBoolResult(Result, A >= B);
}

VO_OBJECT_NATIVE(EqualEqual_IntInt)
{
    P_GET_INT(A);
    P_GET_INT(B);
    P_FINISH;
    SetBoolResult(Result, A == B);
}

VO_OBJECT_NATIVE(NotEqual_IntInt)
{
    P_GET_INT(A);
    P_GET_INT(B);
    P_FINISH;
    SetBoolResult(Result, A != B);
}

VO_OBJECT_NATIVE(And_IntInt)
{
    P_GET_INT(A);
    P_GET_INT(B);
    P_FINISH;
    *static_cast<int32_t*>(Result) = A & B;
}

VO_OBJECT_NATIVE(Xor_IntInt)
{
    P_GET_INT(A);
    P_GET_INT(B);
    P_FINISH;
    *static_cast<int32_t*>(Result) = A ^ B;
}

VO_OBJECT_NATIVE(Or_IntInt)
{
    P_GET_INT(A);
    P_GET_INT(B);
    P_FINISH;
    *static_cast<int32_t*>(Result) = A | B;
}

// Int assignments: A is an out operand; the result is A afterwards.

VO_OBJECT_NATIVE(MultiplyEqual_IntFloat)
{
    P_GET_INT_REF(A);
    P_GET_FLOAT(B);
    P_FINISH;
    *static_cast<int32_t*>(Result) = *A = ScriptFloatToInt(static_cast<float>(*A) * B);
}

// A zero divisor sets A to 0; a NaN divisor divides (and gives INT32_MIN).
VO_OBJECT_NATIVE(DivideEqual_IntFloat)
{
    P_GET_INT_REF(A);
    P_GET_FLOAT(B);
    P_FINISH;
    *static_cast<int32_t*>(Result) = *A = B == 0.0f ? 0 : ScriptFloatToInt(static_cast<float>(*A) / B);
}

VO_OBJECT_NATIVE(AddEqual_IntInt)
{
    P_GET_INT_REF(A);
    P_GET_INT(B);
    P_FINISH;
    *static_cast<int32_t*>(Result) = *A += B;
}

VO_OBJECT_NATIVE(SubtractEqual_IntInt)
{
    P_GET_INT_REF(A);
    P_GET_INT(B);
    P_FINISH;
    *static_cast<int32_t*>(Result) = *A -= B;
}

VO_OBJECT_NATIVE(AddAdd_PreInt)
{
    P_GET_INT_REF(A);
    P_FINISH;
    *static_cast<int32_t*>(Result) = ++*A;
}

VO_OBJECT_NATIVE(SubtractSubtract_PreInt)
{
    P_GET_INT_REF(A);
    P_FINISH;
    *static_cast<int32_t*>(Result) = --*A;
}

VO_OBJECT_NATIVE(AddAdd_Int)
{
    P_GET_INT_REF(A);
    P_FINISH;
    *static_cast<int32_t*>(Result) = (*A)++;
}

VO_OBJECT_NATIVE(SubtractSubtract_Int)
{
    P_GET_INT_REF(A);
    P_FINISH;
    *static_cast<int32_t*>(Result) = (*A)--;
}

// Int functions.

// A range of 0 or less draws nothing, so that the generator's sequence stays as it was.
VO_OBJECT_NATIVE(Rand)
{
    P_GET_INT(Max);
    P_FINISH;
    *static_cast<int32_t*>(Result) = Max > 0 ? appRand() % Max : 0;
}

VO_OBJECT_NATIVE(Min)
{
    P_GET_INT(A);
    P_GET_INT(B);
    P_FINISH;
    *static_cast<int32_t*>(Result) = A < B ? A : B;
}

VO_OBJECT_NATIVE(Max)
{
    P_GET_INT(A);
    P_GET_INT(B);
    P_FINISH;
    *static_cast<int32_t*>(Result) = A > B ? A : B;
}

// With reversed bounds (A > B) a value not below A gives B.
VO_OBJECT_NATIVE(Clamp)
{
    P_GET_INT(V);
    P_GET_INT(A);
    P_GET_INT(B);
    P_FINISH;
    *static_cast<int32_t*>(Result) = V < A ? A : V < B ? V : B;
}

// Bool operators: an operand is true when it is not 0.

VO_OBJECT_NATIVE(Not_PreBool)
{
    P_GET_UBOOL(A);
    P_FINISH;
    SetBoolResult(Result, !A);
}

VO_OBJECT_NATIVE(EqualEqual_BoolBool)
{
    P_GET_UBOOL(A);
    P_GET_UBOOL(B);
    P_FINISH;
    SetBoolResult(Result, !A == !B);
}

VO_OBJECT_NATIVE(NotEqual_BoolBool)
{
    P_GET_UBOOL(A);
    P_GET_UBOOL(B);
    P_FINISH;
    SetBoolResult(Result, !A != !B);
}

// The same operator as NotEqual_BoolBool under another number.
VO_OBJECT_NATIVE(XorXor_BoolBool)
{
    UObjectNatives::execNotEqual_BoolBool(Context, Stack, Result);
}

// The short-circuit operators: A, an EX_Skip marker with the byte count of B and its end
// token, then B. When A decides the result, B is skipped unevaluated.
VO_OBJECT_NATIVE(AndAnd_BoolBool)
{
    P_GET_UBOOL(A);
    P_GET_SKIP_OFFSET(SkipCount);
    if (!A)
    {
        SetBoolResult(Result, false);
        Stack.SkipCode(SkipCount);
        return;
    }
    P_GET_UBOOL(B);
    P_FINISH;
    SetBoolResult(Result, B != 0);
}

VO_OBJECT_NATIVE(OrOr_BoolBool)
{
    P_GET_UBOOL(A);
    P_GET_SKIP_OFFSET(SkipCount);
    if (A)
    {
        SetBoolResult(Result, true);
        Stack.SkipCode(SkipCount);
        return;
    }
    P_GET_UBOOL(B);
    P_FINISH;
    SetBoolResult(Result, B != 0);
}

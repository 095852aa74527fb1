// Float operators and maths natives of script.
//
// Arithmetic is IEEE single precision without checks: a zero divisor gives an infinity or a
// NaN, comparisons are exact (every comparison with a NaN is false but not-equal). The
// runtime-library functions (sine, power, remainder ...) take their operands widened to
// double and round the result to float once, as do the parts of Smerp that are specified in
// double precision. The build keeps each float operation separate (-ffp-contract=off), so
// results match step by step.
#include "VoNative.h"

#include <cmath>

namespace
{
// One-operand runtime-library function: widened, computed in double, rounded once.
template<double (*Function)(double)> void ExecDoubleFunction(FFrame& Stack, void* Result)
{
    P_GET_FLOAT(A);
    P_FINISH;
    *static_cast<float*>(Result) = static_cast<float>(Function(A));
}
}

VO_OBJECT_NATIVE(Subtract_PreFloat)
{
    P_GET_FLOAT(A);
    P_FINISH;
    *static_cast<float*>(Result) = -A; // IEEE negation flips the sign bit only: 0 gives -0
}

VO_OBJECT_NATIVE(MultiplyMultiply_FloatFloat)
{
    P_GET_FLOAT(A);
    P_GET_FLOAT(B);
    P_FINISH;
    *static_cast<float*>(Result) = static_cast<float>(appPow(A, B));
}

VO_OBJECT_NATIVE(Multiply_FloatFloat)
{
    P_GET_FLOAT(A);
    P_GET_FLOAT(B);
    P_FINISH;
    *static_cast<float*>(Result) = A * B;
}

VO_OBJECT_NATIVE(Divide_FloatFloat)
{
    P_GET_FLOAT(A);
    P_GET_FLOAT(B);
    P_FINISH;
    *static_cast<float*>(Result) = A / B;
}

VO_OBJECT_NATIVE(Percent_FloatFloat)
{
    P_GET_FLOAT(A);
    P_GET_FLOAT(B);
    P_FINISH;
    *static_cast<float*>(Result) = static_cast<float>(appFmod(A, B));
}

VO_OBJECT_NATIVE(Add_FloatFloat)
{
    P_GET_FLOAT(A);
    P_GET_FLOAT(B);
    P_FINISH;
    *static_cast<float*>(Result) = A + B;
}

VO_OBJECT_NATIVE(Subtract_FloatFloat)
{
    P_GET_FLOAT(A);
    P_GET_FLOAT(B);
    P_FINISH;
    *static_cast<float*>(Result) = A - B;
}

VO_OBJECT_NATIVE(Less_FloatFloat)
{
    P_GET_FLOAT(A);
    P_GET_FLOAT(B);
    P_FINISH;
    SetBoolResult(Result, A < B);
}

VO_OBJECT_NATIVE(Greater_FloatFloat)
{
    P_GET_FLOAT(A);
    P_GET_FLOAT(B);
    P_FINISH;
    SetBoolResult(Result, A > B);
}

VO_OBJECT_NATIVE(LessEqual_FloatFloat)
{
    P_GET_FLOAT(A);
    P_GET_FLOAT(B);
    P_FINISH;
    SetBoolResult(Result, A <= B);
}

VO_OBJECT_NATIVE(GreaterEqual_FloatFloat)
{
    P_GET_FLOAT(A);
    P_GET_FLOAT(B);
    P_FINISH;
    SetBoolResult(Result, A >= B);
}

VO_OBJECT_NATIVE(EqualEqual_FloatFloat)
{
    P_GET_FLOAT(A);
    P_GET_FLOAT(B);
    P_FINISH;
    SetBoolResult(Result, A == B);
}

VO_OBJECT_NATIVE(NotEqual_FloatFloat)
{
    P_GET_FLOAT(A);
    P_GET_FLOAT(B);
    P_FINISH;
    SetBoolResult(Result, A != B);
}

// Near-equality: the single-precision difference, widened, strictly below 0.0001.
VO_OBJECT_NATIVE(ComplementEqual_FloatFloat)
{
    P_GET_FLOAT(A);
    P_GET_FLOAT(B);
    P_FINISH;
    SetBoolResult(Result, std::fabs(static_cast<double>(A - B)) < 0.0001);
}

// Float assignments: A is an out operand; the result is A afterwards.

VO_OBJECT_NATIVE(MultiplyEqual_FloatFloat)
{
    P_GET_FLOAT_REF(A);
    P_GET_FLOAT(B);
    P_FINISH;
    *static_cast<float*>(Result) = *A *= B;
}

VO_OBJECT_NATIVE(DivideEqual_FloatFloat)
{
    P_GET_FLOAT_REF(A);
    P_GET_FLOAT(B);
    P_FINISH;
    *static_cast<float*>(Result) = *A /= B;
}

VO_OBJECT_NATIVE(AddEqual_FloatFloat)
{
    P_GET_FLOAT_REF(A);
    P_GET_FLOAT(B);
    P_FINISH;
    *static_cast<float*>(Result) = *A += B;
}

VO_OBJECT_NATIVE(SubtractEqual_FloatFloat)
{
    P_GET_FLOAT_REF(A);
    P_GET_FLOAT(B);
    P_FINISH;
    *static_cast<float*>(Result) = *A -= B;
}

// Float functions.

VO_OBJECT_NATIVE(Abs)
{
    P_GET_FLOAT(A);
    P_FINISH;
    *static_cast<float*>(Result) = std::fabs(A);
}

VO_OBJECT_NATIVE(Sin)
{
    ExecDoubleFunction<appSin>(Stack, Result);
}

VO_OBJECT_NATIVE(Cos)
{
    ExecDoubleFunction<appCos>(Stack, Result);
}

VO_OBJECT_NATIVE(Tan)
{
    ExecDoubleFunction<appTan>(Stack, Result);
}

VO_OBJECT_NATIVE(Atan)
{
    ExecDoubleFunction<appAtan>(Stack, Result);
}

VO_OBJECT_NATIVE(Exp)
{
    ExecDoubleFunction<appExp>(Stack, Result);
}

VO_OBJECT_NATIVE(Loge)
{
    ExecDoubleFunction<appLoge>(Stack, Result);
}

VO_OBJECT_NATIVE(Sqrt)
{
    ExecDoubleFunction<appSqrt>(Stack, Result);
}

VO_OBJECT_NATIVE(Square)
{
    P_GET_FLOAT(A);
    P_FINISH;
    *static_cast<float*>(Result) = A * A;
}

// One draw: k / 32767 for k in 0..32767, so both 0 and 1 occur.
VO_OBJECT_NATIVE(FRand)
{
    P_FINISH;
    *static_cast<float*>(Result) = appRandFloat();
}

VO_OBJECT_NATIVE(FMin)
{
    P_GET_FLOAT(A);
    P_GET_FLOAT(B);
    P_FINISH;
    *static_cast<float*>(Result) = A < B ? A : B;
}

VO_OBJECT_NATIVE(FMax)
{
    P_GET_FLOAT(A);
    P_GET_FLOAT(B);
    P_FINISH;
    *static_cast<float*>(Result) = A > B ? A : B;
}

// With reversed bounds (A > B) the minimum wins when it lies above V, the maximum otherwise.
VO_OBJECT_NATIVE(FClamp)
{
    P_GET_FLOAT(V);
    P_GET_FLOAT(A);
    P_GET_FLOAT(B);
    P_FINISH;
    *static_cast<float*>(Result) = Clamp(V, A, B);
}

// Alpha is not clamped: it extrapolates beyond A and B.
VO_OBJECT_NATIVE(Lerp)
{
    P_GET_FLOAT(Alpha);
    P_GET_FLOAT(A);
    P_GET_FLOAT(B);
    P_FINISH;
    *static_cast<float*>(Result) = (B - A) * Alpha + A;
}

// The smooth step 3a^2 - 2a^3 in double precision over the single-precision span B - A.
VO_OBJECT_NATIVE(Smerp)
{
    P_GET_FLOAT(Alpha);
    P_GET_FLOAT(A);
    P_GET_FLOAT(B);
    P_FINISH;
    const double Alpha2 = static_cast<double>(Alpha) * Alpha;
    const double Step = 3.0 * Alpha2 - 2.0 * Alpha2 * Alpha;
    *static_cast<float*>(Result) = static_cast<float>(Step * static_cast<double>(B - A) + A);
}

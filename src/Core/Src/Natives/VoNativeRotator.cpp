// Rotator operators and functions of script.
//
// Rotator components are 32-bit ints at 65536 units per turn. Arithmetic never folds a
// component into one turn (65536 and 0 differ); only Normalize does. Scaling goes through
// single-precision floats and truncates with the script's float-to-int rule.
#include "VoNative.h"

namespace
{
FRotator Scale(const FRotator& R, float Factor)
{
    return FRotator(ScriptFloatToInt(static_cast<float>(R.Pitch) * Factor),
                    ScriptFloatToInt(static_cast<float>(R.Yaw) * Factor),
                    ScriptFloatToInt(static_cast<float>(R.Roll) * Factor));
}

FRotator Sum(const FRotator& A, const FRotator& B)
{
    return FRotator(A.Pitch + B.Pitch, A.Yaw + B.Yaw, A.Roll + B.Roll);
}

FRotator Difference(const FRotator& A, const FRotator& B)
{
    return FRotator(A.Pitch - B.Pitch, A.Yaw - B.Yaw, A.Roll - B.Roll);
}

bool Identical(const FRotator& A, const FRotator& B)
{
    return A.Pitch == B.Pitch && A.Yaw == B.Yaw && A.Roll == B.Roll;
}

// A component folded into -32768..32767.
int32_t NormalizeAxis(int32_t Angle)
{
    return static_cast<int16_t>(static_cast<uint16_t>(Angle));
}

void SetRotatorResult(void* Result, const FRotator& Value)
{
    *static_cast<FRotator*>(Result) = Value;
}

// The three axes of a frame into out vectors.
void StoreAxes(const FCoords& Frame, FVector* X, FVector* Y, FVector* Z)
{
    *X = Frame.XAxis;
    *Y = Frame.YAxis;
    *Z = Frame.ZAxis;
}
}

VO_OBJECT_NATIVE(EqualEqual_RotatorRotator)
{
    P_GET_ROTATOR(A);
    P_GET_ROTATOR(B);
    P_FINISH;
    SetBoolResult(Result, Identical(A, B));
}

VO_OBJECT_NATIVE(NotEqual_RotatorRotator)
{
    P_GET_ROTATOR(A);
    P_GET_ROTATOR(B);
    P_FINISH;
    SetBoolResult(Result, !Identical(A, B));
}

VO_OBJECT_NATIVE(Multiply_RotatorFloat)
{
    P_GET_ROTATOR(A);
    P_GET_FLOAT(B);
    P_FINISH;
    SetRotatorResult(Result, Scale(A, B));
}

VO_OBJECT_NATIVE(Multiply_FloatRotator)
{
    P_GET_FLOAT(A);
    P_GET_ROTATOR(B);
    P_FINISH;
    SetRotatorResult(Result, Scale(B, A));
}

VO_OBJECT_NATIVE(Divide_RotatorFloat)
{
    P_GET_ROTATOR(A);
    P_GET_FLOAT(B);
    P_FINISH;
    SetRotatorResult(Result, Scale(A, ScriptReciprocal(B)));
}

VO_OBJECT_NATIVE(MultiplyEqual_RotatorFloat)
{
    P_GET_ROTATOR_REF(A);
    P_GET_FLOAT(B);
    P_FINISH;
    SetRotatorResult(Result, *A = Scale(*A, B));
}

VO_OBJECT_NATIVE(DivideEqual_RotatorFloat)
{
    P_GET_ROTATOR_REF(A);
    P_GET_FLOAT(B);
    P_FINISH;
    SetRotatorResult(Result, *A = Scale(*A, ScriptReciprocal(B)));
}

VO_OBJECT_NATIVE(Add_RotatorRotator)
{
    P_GET_ROTATOR(A);
    P_GET_ROTATOR(B);
    P_FINISH;
    SetRotatorResult(Result, Sum(A, B));
}

VO_OBJECT_NATIVE(Subtract_RotatorRotator)
{
    P_GET_ROTATOR(A);
    P_GET_ROTATOR(B);
    P_FINISH;
    SetRotatorResult(Result, Difference(A, B));
}

VO_OBJECT_NATIVE(AddEqual_RotatorRotator)
{
    P_GET_ROTATOR_REF(A);
    P_GET_ROTATOR(B);
    P_FINISH;
    SetRotatorResult(Result, *A = Sum(*A, B));
}

VO_OBJECT_NATIVE(SubtractEqual_RotatorRotator)
{
    P_GET_ROTATOR_REF(A);
    P_GET_ROTATOR(B);
    P_FINISH;
    SetRotatorResult(Result, *A = Difference(*A, B));
}

// B's inverse turn applied first, then A's, read back as one rotator.
VO_OBJECT_NATIVE(Multiply_RotatorRotator)
{
    P_GET_ROTATOR(A);
    P_GET_ROTATOR(B);
    P_FINISH;
    SetRotatorResult(Result, (GMath.UnitCoords / B / A).OrthoRotation());
}

VO_OBJECT_NATIVE(GetAxes)
{
    P_GET_ROTATOR(R);
    P_GET_VECTOR_REF(X);
    P_GET_VECTOR_REF(Y);
    P_GET_VECTOR_REF(Z);
    P_FINISH;
    StoreAxes(GMath.UnitCoords / R, X, Y, Z);
}

VO_OBJECT_NATIVE(GetUnAxes)
{
    P_GET_ROTATOR(R);
    P_GET_VECTOR_REF(X);
    P_GET_VECTOR_REF(Y);
    P_GET_VECTOR_REF(Z);
    P_FINISH;
    StoreAxes(GMath.UnitCoords * R, X, Y, Z);
}

VO_OBJECT_NATIVE(OrthoRotation)
{
    P_GET_VECTOR(X);
    P_GET_VECTOR(Y);
    P_GET_VECTOR(Z);
    P_FINISH;
    SetRotatorResult(Result, FCoords(FVector(0, 0, 0), X, Y, Z).OrthoRotation());
}

VO_OBJECT_NATIVE(Normalize)
{
    P_GET_ROTATOR(R);
    P_FINISH;
    SetRotatorResult(Result, FRotator(NormalizeAxis(R.Pitch), NormalizeAxis(R.Yaw), NormalizeAxis(R.Roll)));
}

// Yaw is drawn before pitch, and roll only when asked for: the order of draws is fixed so
// that a run from a given seed repeats.
VO_OBJECT_NATIVE(RotRand)
{
    P_GET_UBOOL(bRoll);
    P_FINISH;
    FRotator Random;
    Random.Yaw = 2 * appRand();
    Random.Pitch = 2 * appRand();
    Random.Roll = bRoll ? 2 * appRand() : 0;
    SetRotatorResult(Result, Random);
}

// Vector operators and functions of script.
//
// Component arithmetic is single precision; lengths take the square root of the
// single-precision sum in double; a division multiplies by the reciprocal computed in double
// (ScriptReciprocal). Comparisons are exact, without tolerance.
#include "VoNative.h"

namespace
{
float Dot(const FVector& A, const FVector& B)
{
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}

FVector ComponentProduct(const FVector& A, const FVector& B)
{
    return FVector(A.X * B.X, A.Y * B.Y, A.Z * B.Z);
}

bool Identical(const FVector& A, const FVector& B)
{
    return A.X == B.X && A.Y == B.Y && A.Z == B.Z;
}

void SetVectorResult(void* Result, const FVector& Value)
{
    *static_cast<FVector*>(Result) = Value;
}
}

VO_OBJECT_NATIVE(Subtract_PreVector)
{
    P_GET_VECTOR(A);
    P_FINISH;
    SetVectorResult(Result, -A);
}

VO_OBJECT_NATIVE(Multiply_VectorFloat)
{
    P_GET_VECTOR(A);
    P_GET_FLOAT(B);
    P_FINISH;
    SetVectorResult(Result, A * B);
}

VO_OBJECT_NATIVE(Multiply_FloatVector)
{
    P_GET_FLOAT(A);
    P_GET_VECTOR(B);
    P_FINISH;
    SetVectorResult(Result, B * A);
}

VO_OBJECT_NATIVE(Multiply_VectorVector)
{
    P_GET_VECTOR(A);
    P_GET_VECTOR(B);
    P_FINISH;
    SetVectorResult(Result, ComponentProduct(A, B));
}

VO_OBJECT_NATIVE(Divide_VectorFloat)
{
    P_GET_VECTOR(A);
    P_GET_FLOAT(B);
    P_FINISH;
    SetVectorResult(Result, A * ScriptReciprocal(B));
}

VO_OBJECT_NATIVE(Add_VectorVector)
{
    P_GET_VECTOR(A);
    P_GET_VECTOR(B);
    P_FINISH;
    SetVectorResult(Result, A + B);
}

VO_OBJECT_NATIVE(Subtract_VectorVector)
{
    P_GET_VECTOR(A);
    P_GET_VECTOR(B);
    P_FINISH;
    SetVectorResult(Result, A - B);
}

// A expressed in the frame turned by B.
VO_OBJECT_NATIVE(GreaterGreater_VectorRotator)
{
    P_GET_VECTOR(A);
    P_GET_ROTATOR(B);
    P_FINISH;
    SetVectorResult(Result, A.TransformVectorBy(GMath.UnitCoords * B));
}

// A expressed in the frame turned back by B: undoes GreaterGreater_VectorRotator.
VO_OBJECT_NATIVE(LessLess_VectorRotator)
{
    P_GET_VECTOR(A);
    P_GET_ROTATOR(B);
    P_FINISH;
    SetVectorResult(Result, A.TransformVectorBy(GMath.UnitCoords / B));
}

VO_OBJECT_NATIVE(EqualEqual_VectorVector)
{
    P_GET_VECTOR(A);
    P_GET_VECTOR(B);
    P_FINISH;
    SetBoolResult(Result, Identical(A, B));
}

VO_OBJECT_NATIVE(NotEqual_VectorVector)
{
    P_GET_VECTOR(A);
    P_GET_VECTOR(B);
    P_FINISH;
    SetBoolResult(Result, !Identical(A, B));
}

VO_OBJECT_NATIVE(Dot_VectorVector)
{
    P_GET_VECTOR(A);
    P_GET_VECTOR(B);
    P_FINISH;
    *static_cast<float*>(Result) = Dot(A, B);
}

VO_OBJECT_NATIVE(Cross_VectorVector)
{
    P_GET_VECTOR(A);
    P_GET_VECTOR(B);
    P_FINISH;
    SetVectorResult(Result, FVector(A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X));
}

// Vector assignments: A is an out operand; the result is A afterwards.

VO_OBJECT_NATIVE(MultiplyEqual_VectorFloat)
{
    P_GET_VECTOR_REF(A);
    P_GET_FLOAT(B);
    P_FINISH;
    SetVectorResult(Result, *A = *A * B);
}

VO_OBJECT_NATIVE(MultiplyEqual_VectorVector)
{
    P_GET_VECTOR_REF(A);
    P_GET_VECTOR(B);
    P_FINISH;
    SetVectorResult(Result, *A = ComponentProduct(*A, B));
}

VO_OBJECT_NATIVE(DivideEqual_VectorFloat)
{
    P_GET_VECTOR_REF(A);
    P_GET_FLOAT(B);
    P_FINISH;
    SetVectorResult(Result, *A = *A * ScriptReciprocal(B));
}

VO_OBJECT_NATIVE(AddEqual_VectorVector)
{
    P_GET_VECTOR_REF(A);
    P_GET_VECTOR(B);
    P_FINISH;
    SetVectorResult(Result, *A = *A + B);
}

VO_OBJECT_NATIVE(SubtractEqual_VectorVector)
{
    P_GET_VECTOR_REF(A);
    P_GET_VECTOR(B);
    P_FINISH;
    SetVectorResult(Result, *A = *A - B);
}

// Vector functions.

VO_OBJECT_NATIVE(VSize)
{
    P_GET_VECTOR(A);
    P_FINISH;
    *static_cast<float*>(Result) = A.Size();
}

VO_OBJECT_NATIVE(VSize2D)
{
    P_GET_VECTOR(A);
    P_FINISH;
    *static_cast<float*>(Result) = A.Size2D();
}

VO_OBJECT_NATIVE(VSizeSquared)
{
    P_GET_VECTOR(A);
    P_FINISH;
    *static_cast<float*>(Result) = Dot(A, A);
}

VO_OBJECT_NATIVE(Normal)
{
    P_GET_VECTOR(A);
    P_FINISH;
    SetVectorResult(Result, A.SafeNormal());
}

// Replaces three axes with those of the inverse of their frame; no result.
VO_OBJECT_NATIVE(Invert)
{
    P_GET_VECTOR_REF(X);
    P_GET_VECTOR_REF(Y);
    P_GET_VECTOR_REF(Z);
    P_FINISH;
    const FCoords Inverse = FCoords(FVector(0, 0, 0), *X, *Y, *Z).Inverse();
    *X = Inverse.XAxis;
    *Y = Inverse.YAxis;
    *Z = Inverse.ZAxis;
}

// Draws X, Y, Z per attempt until the point lies in the unit ball, then scales it to length 1.
VO_OBJECT_NATIVE(VRand)
{
    P_FINISH;
    SetVectorResult(Result, RandomUnitVector());
}

// V reflected at the plane through the origin whose normal is N.
VO_OBJECT_NATIVE(MirrorVectorByNormal)
{
    P_GET_VECTOR(V);
    P_GET_VECTOR(N);
    P_FINISH;
    const FVector U = N.SafeNormal();
    const float Along = Dot(V, U);
    SetVectorResult(Result, V - FVector(U.X * 2.0f, U.Y * 2.0f, U.Z * 2.0f) * Along);
}

// Vectors, boxes, spheres and the global tables.
#include "VoMath.h"

#include "VoArchive.h"
#include "VoText.h"

// Script structures and package data share these layouts.
static_assert(sizeof(FVector) == 12 && sizeof(FPlane) == 16 && sizeof(FRotator) == 12);
static_assert(sizeof(FCoords) == 48 && sizeof(FColor) == 4);

// Filled by its constructor during static initialisation, so the constructor of a static in
// another source file must not rely on these tables.
const FGlobalMath GMath;

// Squared length in single precision, X first.
static float SizeSquared(const FVector& V)
{
    return V.X * V.X + V.Y * V.Y + V.Z * V.Z;
}

// Square root in double precision, narrowed once.
static float NarrowSqrt(float S)
{
    return static_cast<float>(appSqrt(S));
}

float FVector::Size() const
{
    return NarrowSqrt(SizeSquared(*this));
}

float FVector::Size2D() const
{
    return NarrowSqrt(X * X + Y * Y);
}

FVector FVector::SafeNormal() const
{
    // Works on a copy; a vector too short to normalise gives the zero vector, not its own small
    // value.
    FVector Normal = *this;
    return Normal.Normalize() ? Normal : FVector(0.0f, 0.0f, 0.0f);
}

bool FVector::Normalize()
{
    const float S = SizeSquared(*this);
    // The limit is on the squared length, so vectors shorter than 0.0001 are refused and left
    // unchanged.
    if (static_cast<double>(S) < 1e-8)
        return false;
    *this = *this * static_cast<float>(1.0 / NarrowSqrt(S));
    return true;
}

namespace
{
// An angle in rotator units, toward zero; a NaN angle (of a vector with a NaN component,
// which script can make) is INT32_MIN, as script's float-to-int conversion gives.
int32_t AngleUnits(double Radians)
{
    // The cast drops the fraction: half a turn is 32767.5 units and becomes 32767.
    const double Units = Radians * 65535.0 / (2.0 * PI);
    return Units == Units ? static_cast<int32_t>(Units) : INT32_MIN;
}
}

FRotator FVector::Rotation() const
{
    // 65535 units per turn, one short of a rotator's turn: +Y gives a yaw of 16383.
    return FRotator(AngleUnits(appAtan2(Z, Size2D())), AngleUnits(appAtan2(Y, X)), 0);
}

FVector RandomUnitVector()
{
    FVector V;
    float S;
    // Points are drawn in the cube from -1 to 1 and those outside the unit sphere are rejected.
    // Scaling every point of the cube instead would crowd the directions towards its corners.
    // About 52% of evenly spread draws are kept.
    do
    {
        V.X = 2.0f * appRandFloat() - 1.0f;
        V.Y = 2.0f * appRandFloat() - 1.0f;
        V.Z = 2.0f * appRandFloat() - 1.0f;
        // Summed Y first, unlike SizeSquared; in single precision the order can change the last
        // bit.
        S = V.Y * V.Y + V.X * V.X + V.Z * V.Z;
    } while (S > 1.0f || S == 0.0f); // three zeros have no direction: draw again
    return V * static_cast<float>(1.0 / appSqrt(S));
}

FBox::FBox(const FVector* Points, int32_t Count)
{
    for (int32_t i = 0; i < Count; i++)
    {
        const FVector& P = Points[i];
        // The first point becomes both corners, so values held in Min and Max beforehand cannot
        // widen the box.
        if (!IsValid)
        {
            Min = Max = P;
            IsValid = 1;
            continue;
        }
        if (P.X < Min.X) Min.X = P.X;
        if (P.Y < Min.Y) Min.Y = P.Y;
        if (P.Z < Min.Z) Min.Z = P.Z;
        if (P.X > Max.X) Max.X = P.X;
        if (P.Y > Max.Y) Max.Y = P.Y;
        if (P.Z > Max.Z) Max.Z = P.Z;
    }
}

FBox FBox::TransformBy(const FCoords& Coords) const
{
    FVector Corners[8];
    for (int32_t i = 0; i < 8; i++)
    {
        // The low three bits of i choose the corner: i = 5 takes Max.X, Min.Y and Max.Z. All eight
        // are needed because a rotation can make any of them the outermost on an axis.
        const FVector Corner((i & 1) ? Max.X : Min.X, (i & 2) ? Max.Y : Min.Y, (i & 4) ? Max.Z : Min.Z);
        Corners[i] = Corner.TransformPointBy(Coords);
    }
    return FBox(Corners, 8);
}

FSphere::FSphere(const FVector* Points, int32_t Count)
{
    if (Count == 0)
        return;
    // The centre is that of the points' bounding box and the radius reaches the farthest point.
    // The sphere encloses them all but need not be the smallest that does.
    const FBox Box(Points, Count);
    const FVector Centre = (Box.Min + Box.Max) * 0.5f;
    float R2 = 0.0f;
    for (int32_t i = 0; i < Count; i++)
    {
        const float D2 = SizeSquared(Centre - Points[i]);
        if (D2 > R2)
            R2 = D2;
    }
    X = Centre.X;
    Y = Centre.Y;
    Z = Centre.Z;
    // The extra 0.1% keeps the farthest points inside despite rounding.
    W = static_cast<float>(appSqrt(R2) * 1.001);
}

FGlobalMath::FGlobalMath()
    : WorldMin(-32700.0f, -32700.0f, -32700.0f),
      WorldMax(32700.0f, 32700.0f, 32700.0f),
      UnitCoords(FVector(0, 0, 0), FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1)),
      UnitScale(FVector(1, 1, 1), 0.0f, 5),
      ViewCoords(FVector(0, 0, 0), FVector(0, 1, 0), FVector(0, 0, -1), FVector(1, 0, 0))
{
    // One full turn over NUM_ANGLES entries; the entry a quarter of the way in holds 1.
    for (int32_t i = 0; i < NUM_ANGLES; i++)
        SinTable[i] = static_cast<float>(appSin(static_cast<double>(static_cast<float>(i)) * 2.0 * PI / NUM_ANGLES));
    // Entry i is the root of i / NUM_SQRTS, so the inputs run from 0 up to, but not including, 1.
    for (int32_t i = 0; i < NUM_SQRTS; i++)
        SqrtTable[i] = static_cast<float>(appSqrt(static_cast<double>(i) / NUM_SQRTS));
}

// In this and the operators below, the order of the fields is the stored layout; changing it would
// misread existing data.
FArchive& operator<<(FArchive& Ar, FVector& V)
{
    return Ar << V.X << V.Y << V.Z;
}

FArchive& operator<<(FArchive& Ar, FRotator& R)
{
    return Ar << R.Pitch << R.Yaw << R.Roll;
}

FArchive& operator<<(FArchive& Ar, FPlane& P)
{
    return Ar << static_cast<FVector&>(P) << P.W;
}

FArchive& operator<<(FArchive& Ar, FSphere& S)
{
    Ar << static_cast<FVector&>(S);
    // Data up to version 61 has no radius; on loading it, W keeps the value it had.
    if (Ar.PackageVersion > 61)
        Ar << S.W;
    return Ar;
}

FArchive& operator<<(FArchive& Ar, FCoords& C)
{
    return Ar << C.Origin << C.XAxis << C.YAxis << C.ZAxis;
}

FArchive& operator<<(FArchive& Ar, FBox& B)
{
    return Ar << B.Min << B.Max << B.IsValid;
}

FArchive& operator<<(FArchive& Ar, FScale& S)
{
    return Ar << S.Scale << S.ShearRate << S.ShearAxis;
}

FArchive& operator<<(FArchive& Ar, FColor& C)
{
    return Ar << C.R << C.G << C.B << C.A;
}

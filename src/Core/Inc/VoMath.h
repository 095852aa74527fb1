// Vector maths: the records every subsystem shares and the global tables of `GMath`.
//
// Angles are rotator units, 65536 per turn; their sines and cosines come from `GMath`'s
// table, never from the runtime library, and the tables ignore an angle's two lowest bits.
// Precision is part of the meaning: sums of squares are single precision with the square
// root taken in double; the dot products of the frame operations are double precision from
// the float inputs, narrowed once per component. Angle conversions truncate toward zero.
// `GMath` is filled during static initialisation and is constant afterwards.
#pragma once

#include <cmath>

#include <emmintrin.h>

#include "CoreTypes.h"

class FArchive;
struct FRotator;
struct FCoords;
struct FScale;

inline constexpr double PI = 3.14159265358979323846;

// The nearest integer, halves to even: how the engine turns a float into a grid cell or a
// bucket. It is the processor's rounding conversion itself, one instruction where a call to
// the runtime's nearbyint cost many: a value outside the 32-bit range (or NaN) gives its
// INT32_MIN instead of the undefined behaviour of a C++ cast.
inline int32_t appRoundHalfEven(double X)
{
    return _mm_cvtsd_si32(_mm_set_sd(X));
}

// Min when X < Min, else X when X < Max, else Max.
inline float Clamp(float X, float Min, float Max)
{
    return X < Min ? Min : X < Max ? X : Max;
}

struct FVector
{
    float X = 0.0f, Y = 0.0f, Z = 0.0f;

    constexpr FVector() = default;
    constexpr FVector(float InX, float InY, float InZ) : X(InX), Y(InY), Z(InZ) {}

    FVector operator+(const FVector& V) const { return FVector(X + V.X, Y + V.Y, Z + V.Z); }
    FVector operator-(const FVector& V) const { return FVector(X - V.X, Y - V.Y, Z - V.Z); }
    FVector operator-() const { return FVector(-X, -Y, -Z); }
    FVector operator*(float Scale) const { return FVector(X * Scale, Y * Scale, Z * Scale); }
    friend FVector operator*(float Scale, const FVector& V) { return V * Scale; }

    float Size() const;
    float Size2D() const;
    // The unit vector, or (0,0,0) when the squared length is below 1e-8.
    FVector SafeNormal() const;
    // Made a unit vector in place and true, or left as it is and false when the squared
    // length is below 1e-8.
    bool Normalize();
    // The rotator pointing along the vector, at 65535 units per turn.
    FRotator Rotation() const;
    // The point expressed in a frame: (p - Origin) dotted with each axis.
    FVector TransformPointBy(const FCoords& Coords) const;
    // The direction expressed in a frame: dotted with each axis, the origin ignored.
    FVector TransformVectorBy(const FCoords& Coords) const;
};

// A random direction of length 1, drawn by rejection from `appRandFloat`, three draws a try;
// a try outside the unit ball, or at its centre, is drawn again.
FVector RandomUnitVector();

struct FRotator
{
    int32_t Pitch = 0, Yaw = 0, Roll = 0;

    constexpr FRotator() = default;
    constexpr FRotator(int32_t InPitch, int32_t InYaw, int32_t InRoll) : Pitch(InPitch), Yaw(InYaw), Roll(InRoll) {}
};

struct FPlane : public FVector
{
    float W = 0.0f;

    constexpr FPlane() = default;
    constexpr FPlane(float InX, float InY, float InZ, float InW) : FVector(InX, InY, InZ), W(InW) {}
    constexpr FPlane(const FVector& V, float InW) : FVector(V), W(InW) {}
};

// A frame: a point p expressed in it is ((p - Origin)·XAxis, (p - Origin)·YAxis, (p - Origin)·ZAxis).
struct FCoords
{
    FVector Origin, XAxis, YAxis, ZAxis;

    constexpr FCoords() = default;
    constexpr FCoords(const FVector& InOrigin, const FVector& InX, const FVector& InY, const FVector& InZ)
        : Origin(InOrigin), XAxis(InX), YAxis(InY), ZAxis(InZ)
    {
    }

    // Re-expresses this frame in another one.
    FCoords& operator*=(const FCoords& Other);
    // Turned by the yaw, then the pitch, then the roll frame.
    FCoords operator*(const FRotator& R) const;
    // The inverse turn: roll, pitch, then yaw undone.
    FCoords operator/(const FRotator& R) const;
    // The general inverse, for frames that need not be orthonormal.
    FCoords Inverse() const;
    // The inverse of an orthonormal frame: the axes transposed, the origin carried along.
    FCoords Transpose() const;
    // Sheared by the scale's snapped shear rate, then scaled: the origin divided by the
    // scale, each axis multiplied by it.
    FCoords DivideByScale(const FScale& Scale) const;
    // The counterpart: scaled the other way first, then sheared by the negated rate.
    FCoords MultiplyByScale(const FScale& Scale) const;
    // The rotator of an orthonormal frame, at 65536 units per turn.
    FRotator OrthoRotation() const;
};

struct FBox
{
    FVector Min, Max;
    uint8_t IsValid = 0;

    constexpr FBox() = default;
    // The box around the points; no points give the invalid box at the origin.
    FBox(const FVector* Points, int32_t Count);

    // The smallest box holding the eight corners expressed in the frame; always valid.
    FBox TransformBy(const FCoords& Coords) const;
};

// The centre and, in W, the radius.
struct FSphere : public FPlane
{
    constexpr FSphere() = default;
    // Centred on the points' box, 0.1% larger than the farthest point needs.
    FSphere(const FVector* Points, int32_t Count);
};

struct FScale
{
    FVector Scale;
    float ShearRate = 0.0f;
    uint8_t ShearAxis = 0; // 0 none, 1 to 6 an axis pair

    constexpr FScale() = default;
    constexpr FScale(const FVector& InScale, float InShearRate, uint8_t InShearAxis)
        : Scale(InScale), ShearRate(InShearRate), ShearAxis(InShearAxis)
    {
    }
};

// The shear rate a scale applies: large rates lose 0.15, rates just above 0.55 snap to 0.5,
// small ones lose 0.05, and rates within 0.05 of zero (or NaN) become 0.
float SnapShearRate(float Rate);

// Four bytes in the order R, G, B, A.
struct FColor
{
    uint8_t R = 0, G = 0, B = 0, A = 0;

    constexpr FColor() = default;
    constexpr FColor(uint8_t InR, uint8_t InG, uint8_t InB, uint8_t InA) : R(InR), G(InG), B(InB), A(InA) {}
};

class FGlobalMath
{
public:
    static constexpr int32_t NUM_ANGLES = 16384;
    static constexpr int32_t NUM_SQRTS = 16384;

    FVector WorldMin;
    FVector WorldMax;
    FCoords UnitCoords;
    FScale UnitScale;
    FCoords ViewCoords;
    float SinTable[NUM_ANGLES];
    float SqrtTable[NUM_SQRTS];

    FGlobalMath();

    float SinTab(int32_t Angle) const { return SinTable[(static_cast<uint32_t>(Angle) & 0xFFFF) >> 2]; }
    float CosTab(int32_t Angle) const { return SinTable[((static_cast<uint32_t>(Angle) + 16384) & 0xFFFF) >> 2]; }
};

extern const FGlobalMath GMath;

// Archive forms: each field in order through the scalar operators. A box takes 25 bytes; a
// sphere holds its radius W only in packages above version 61.
FArchive& operator<<(FArchive& Ar, FVector& V);
FArchive& operator<<(FArchive& Ar, FRotator& R);
FArchive& operator<<(FArchive& Ar, FPlane& P);
FArchive& operator<<(FArchive& Ar, FSphere& S);
FArchive& operator<<(FArchive& Ar, FCoords& C);
FArchive& operator<<(FArchive& Ar, FBox& B);
FArchive& operator<<(FArchive& Ar, FScale& S);
FArchive& operator<<(FArchive& Ar, FColor& C);

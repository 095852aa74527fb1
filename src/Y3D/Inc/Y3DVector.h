// Vectors of the animation library and the helpers that work on them.
//
// The library works in its own axes and in radians, in single precision; square roots and
// trigonometry go through the core's double-precision functions and are narrowed to float.
// Operations that produce a vector write it where the caller says and return that pointer;
// nothing allocates.
#pragma once

#include "CoreTypes.h"

class FArchive;

struct Y3DVECT2
{
    static constexpr const char* SectionName = "Y3DVECT2";
    static constexpr int32_t MinArchiveBytes = 8;

    float x = 0.0f;
    float y = 0.0f;
};

struct Y3DVECT3
{
    static constexpr const char* SectionName = "Y3DVECT3";
    static constexpr int32_t MinArchiveBytes = 12;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    bool operator==(const Y3DVECT3& Other) const = default;
};

FArchive& operator<<(FArchive& Ar, Y3DVECT2& V);
FArchive& operator<<(FArchive& Ar, Y3DVECT3& V);

// The ordinary cross product A × B.
Y3DVECT3* Y3DCross(Y3DVECT3* Out, const Y3DVECT3& A, const Y3DVECT3& B);
// V / |V|; a vector of length exactly 0 gives (1, 0, 0).
Y3DVECT3* Y3DNormalize(Y3DVECT3* Out, const Y3DVECT3& V);
// The angle of the turn from From to To in [-π, π], positive counter-clockwise; a zero vector
// counts as (1, 0).
float Y3DSignedAngle2D(const Y3DVECT2& From, const Y3DVECT2& To);
// -asin(Value) with Value clamped to [-1, 1].
float Y3DNegAsinClamped(float Value);

// The helpers every other operation of the library is written with.
inline float Y3DDot(const Y3DVECT3& A, const Y3DVECT3& B)
{
    return A.x * B.x + A.y * B.y + A.z * B.z;
}
// Component 0, 1 or 2 (x, y, z).
inline float& Y3DComponent(Y3DVECT3& V, int32_t Index)
{
    return Index == 0 ? V.x : (Index == 1 ? V.y : V.z);
}
inline float Y3DComponent(const Y3DVECT3& V, int32_t Index)
{
    return Index == 0 ? V.x : (Index == 1 ? V.y : V.z);
}
// The length, its root taken in double precision.
float Y3DLength(const Y3DVECT3& V);
// Value clamped to [-1, 1], the domain of asin and acos.
inline float Y3DClampUnit(float Value)
{
    return Value < -1.0f ? -1.0f : (Value > 1.0f ? 1.0f : Value);
}

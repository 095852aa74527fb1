// The vector products the engine's queries, moves and physics share, on float components in the
// order the engine evaluates them.
#pragma once

#include <cmath>

#include "VoMath.h"

inline float DotOf(const FVector& A, const FVector& B)
{
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}

inline float SizeSquaredOf(const FVector& V)
{
    return DotOf(V, V);
}

inline FVector CrossOf(const FVector& A, const FVector& B)
{
    return FVector(A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X);
}

inline bool SameVector(const FVector& A, const FVector& B)
{
    return A.X == B.X && A.Y == B.Y && A.Z == B.Z;
}

inline bool SameRotation(const FRotator& A, const FRotator& B)
{
    return A.Pitch == B.Pitch && A.Yaw == B.Yaw && A.Roll == B.Roll;
}

// No component is NaN or infinite: a place the collision hash can find an actor at again.
inline bool IsFinitePlace(const FVector& V)
{
    return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z);
}

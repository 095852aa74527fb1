// The checks and moves from which walking, falling and swimming are made: every probe a single
// line check with the mover as source, every move a MoveActor with the mover's own rotation
// into a fresh hit record.
#pragma once

#include <cmath>

#include "Geometry/VoVectorOps.h"
#include "VoLevel.h"
#include "VoZoneClasses.h"

// Movers and the level's geometry.
inline constexpr uint32_t TRACE_World = TRACE_HitMovers | TRACE_HitLevel;
// Everything that blocks, zones excepted.
inline constexpr uint32_t TRACE_Blocking =
    TRACE_HitPawns | TRACE_HitMovers | TRACE_HitLevel | TRACE_HitOthers | TRACE_OnlyTargets;

inline FCollisionHit CheckLine(AActor& Actor, const FVector& Start, const FVector& End,
                               const FVector& Extent = FVector(), uint32_t TraceFlags = TRACE_World)
{
    FCollisionHit Hit;
    Actor.XLevel->SingleLineCheck(Hit, &Actor, End, Start, TraceFlags, Extent);
    return Hit;
}

inline FCollisionHit MoveBy(AActor& Actor, const FVector& Delta)
{
    FCollisionHit Hit;
    Actor.XLevel->MoveActor(&Actor, Delta, Actor.Rotation, Hit);
    return Hit;
}

// A move into a record the caller keeps, reset first.
inline void MoveInto(AActor& Actor, const FVector& Delta, FCollisionHit& Hit)
{
    Hit = FCollisionHit();
    Actor.XLevel->MoveActor(&Actor, Delta, Actor.Rotation, Hit);
}

inline bool Blocked(const FCollisionHit& Hit)
{
    return Hit.Time < 1.0f;
}

inline bool IsZeroVector(const FVector& V)
{
    return V.X == 0.0f && V.Y == 0.0f && V.Z == 0.0f;
}

// Every component below 0.0001 in magnitude.
inline bool IsTinyVector(const FVector& V)
{
    return std::fabs(V.X) < 0.0001f && std::fabs(V.Y) < 0.0001f && std::fabs(V.Z) < 0.0001f;
}

// The zone the actor stands in; the level's own info outside every zone info.
inline AZoneInfo* ZoneOf(const AActor& Actor)
{
    return Actor.Region.Zone ? Actor.Region.Zone : Actor.Level;
}

// Down along the zone's gravity: (0, 0, -1), or (0, 0, 1) where gravity pulls up.
inline FVector GravityDown(const AActor& Actor)
{
    return FVector(0.0f, 0.0f, ZoneOf(Actor)->ZoneGravity.Z > 0.0f ? 1.0f : -1.0f);
}

// (1 - Time) as the rest of a move scales: formed in double precision.
inline float TimeLeftOf(float Time)
{
    return static_cast<float>(1.0 - static_cast<double>(Time));
}

inline FVector DividedBy(const FVector& V, float Divisor)
{
    return FVector(V.X / Divisor, V.Y / Divisor, V.Z / Divisor);
}

// The horizontal distance between two points.
inline float HorizontalDistance(const FVector& A, const FVector& B)
{
    return FVector(A.X - B.X, A.Y - B.Y, 0.0f).Size();
}

// An actor outside every zone: the log line on the authority side (for those that log), then
// "FellOutOfWorld".
void FallOutOfWorld(AActor& Actor, bool bLogs);

// Whether the zone at Point is water.
bool IsWaterAt(const AActor& Actor, const FVector& Point);

// The raisers of "HitWall" and "MayFall".
void EventHitWall(AActor& Actor, const FVector& HitNormal, AActor* Wall);
void EventMayFall(AActor& Actor);

// What the reachability tests share: their test moves (no touches, pawns never block), the far
// moves back to where a test began, and the zone rules that refuse a way.
#pragma once

#include "CoreGlobals.h"
#include "VoPawnClasses.h"
#include "Physics/VoPawnMoves.h"

// A test move by Delta into a fresh record.
inline FCollisionHit TestMove(APawn& Pawn, const FVector& Delta)
{
    FCollisionHit Hit;
    Pawn.XLevel->MoveActor(&Pawn, Delta, Pawn.Rotation, Hit, 1, 1, 0, 0);
    return Hit;
}

// A test move into a record the caller keeps, reset first.
inline void TestMoveInto(APawn& Pawn, const FVector& Delta, FCollisionHit& Hit)
{
    Hit = FCollisionHit();
    Pawn.XLevel->MoveActor(&Pawn, Delta, Pawn.Rotation, Hit, 1, 1, 0, 0);
}

// Back to Spot in one jump, without looking for room.
inline void MoveBackTo(APawn& Pawn, const FVector& Spot)
{
    Pawn.XLevel->FarMoveActor(&Pawn, Spot, 1, 1);
}

// When the pawn fits at Dest (or at a free spot the level finds nearby), Dest becomes that
// spot; the pawn stays where it was.
inline void SnapToFreeSpot(APawn& Pawn, FVector& Dest)
{
    const FVector Here = Pawn.Location;
    if (Pawn.XLevel->FarMoveActor(&Pawn, Dest, 1, 0))
    {
        Dest = Pawn.Location;
        MoveBackTo(Pawn, Here);
    }
}

// The zone of a region; the level's own info outside every zone info.
inline AZoneInfo* ZoneOfRegion(const AActor& Actor, const FPointRegion& Region)
{
    return Region.Zone ? Region.Zone : Actor.Level;
}

// A pain zone hurts the pawn unless its damage is the kind the pawn shrugs off.
inline bool ZoneHurts(const APawn& Pawn, const AZoneInfo* Zone)
{
    return Zone->bZonePain && Zone->DamageType != Pawn.ReducedDamageType;
}

inline bool IsInWater(const AActor& Actor)
{
    return ZoneOf(Actor)->bZoneIsWater;
}

// What the step and the loops share: whether the pawn got at least MinDist from Start, and
// where it is left when it did not.
inline bool MovedFarEnough(APawn& Pawn, const FVector& Start, float MinDist, int32_t bAdjust)
{
    if (SizeSquaredOf(Pawn.Location - Start) >= MinDist * MinDist)
        return true;
    if (bAdjust)
        MoveBackTo(Pawn, Start);
    return false;
}

// A floor the pawn can stand on, in double precision (no float equals 0.7 there, so this is
// also the negation of "steeper than 0.7").
inline bool IsWalkableFloor(const FCollisionHit& Hit)
{
    return static_cast<double>(Hit.Normal.Z) > 0.7;
}

// Whether the step's move ended on the goal.
inline bool TouchedGoal(const FCollisionHit& Hit, const AActor* Goal)
{
    return Goal && Hit.Actor == Goal;
}

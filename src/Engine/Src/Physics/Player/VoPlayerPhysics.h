// What the game's player pawn's own modes share: its facing, the turn toward a wall it means to
// climb, the zones of its feet and chest, the level's note of the node a move hit, and the
// tick length its routines work with.
#pragma once

#include "VoPawnClasses.h"
#include "Physics/VoPawnMoves.h"

// The X axis of the actor's Rotation.
inline FVector FacingOf(const AActor& Actor)
{
    return (GMath.UnitCoords / Actor.Rotation).XAxis;
}

// The actor turns to face the wall whose normal is given.
inline void FaceWall(AActor& Actor, const FVector& WallNormal)
{
    Actor.Rotation = (-WallNormal).Rotation();
}

// The zone of a region, the level's own info outside every zone info.
inline AZoneInfo* ZoneOfRegion(const AActor& Actor, const FPointRegion& Region)
{
    return Region.Zone ? Region.Zone : Actor.Level;
}

inline bool IsChestInWater(const AZETH_PlayerPawn& Player)
{
    return ZoneOfRegion(Player, Player.ChestRegion)->bZoneIsWater;
}

// The level notes the node of the last wall a player's move hit.
inline void NoteHitNode(const AActor& Actor, int32_t Node)
{
    Actor.XLevel->Model->LastHitNode = Node;
}

// The player's routines take a tick of negative length for one of none: nothing they divide
// by it may run, and their velocity stays.
inline float PlayerTickTime(float DeltaTime)
{
    return DeltaTime > 0.0f ? DeltaTime : 0.0f;
}

// V brought down to the zone's terminal speed when it reaches it. A zone of no terminal speed
// holds every move still: a still V stays as it is, where scaling it by 0 / 0 made it NaN.
inline FVector CappedAtTerminal(const FVector& V, float Terminal)
{
    const float Speed = V.Size();
    return Speed >= Terminal && Speed > 0.0f ? V * (Terminal / Speed) : V;
}

// The collision hash: the level's spatial index of the actors that collide with actors.
//
// The world is a grid of cubes 256 units on a side; every actor with bCollideActors is linked
// into each cube that its collision box touches, and a query tests only the actors linked into
// the cubes of its own box, each actor once. The level owns one hash while its actor collision
// is on and keeps it current: an actor is unhashed before it moves and hashed again after.
// Query results are hit records on the memory stack the caller passes (usually GMem), which
// the caller marks before the query and releases after using the list. Main thread only.
#pragma once

#include "CoreTypes.h"
#include "VoCollisionHit.h"
#include "VoMath.h"

class AActor;
class FMemoryStack;

class FCollisionHashBase
{
public:
    virtual ~FCollisionHashBase() = default;

    // Clears the counts of actors hashed and links added in this frame.
    virtual void ResetFrameCounters() = 0;
    // Links the actor into every cube of its collision box; it must collide with actors.
    virtual void HashActor(AActor* Actor) = 0;
    // Removes every link of the actor, which must stand where it was hashed.
    virtual void UnhashActor(AActor* Actor) = 0;
    // Every hashed actor whose primitive a box of half-size Extent hits on its way from Start
    // to End; the last found first.
    virtual FCollisionHit* LineQuery(FMemoryStack& Mem, const FVector& End, const FVector& Start,
                                     const FVector& Extent, uint8_t ExtraNodeFlags) = 0;
    // Every hashed actor whose primitive overlaps a box of half-size Extent at Location; the
    // last found first.
    virtual FCollisionHit* PointQuery(FMemoryStack& Mem, const FVector& Location, const FVector& Extent,
                                      uint8_t ExtraNodeFlags) = 0;
    // Every hashed actor whose Location lies strictly within Radius of Location; the last
    // found first. Only Next and Actor of the records matter.
    virtual FCollisionHit* RadiusQuery(FMemoryStack& Mem, const FVector& Location, float Radius) = 0;
    // Every hashed actor whose cylinder overlaps Actor's primitive placed at Location and
    // Rotation, in the order found; never Actor itself nor a moving brush. Actor stays put.
    virtual FCollisionHit* EncroachQuery(FMemoryStack& Mem, AActor* Actor, FVector Location, FRotator Rotation,
                                         uint8_t ExtraNodeFlags) = 0;
    // A hook called with the actor as hashing begins and as unhashing ends; empty here.
    virtual void NoteActor(AActor* Actor) = 0;
};

// A new, empty hash; the level deletes it when its actor collision ends.
FCollisionHashBase* NewCollisionHash();

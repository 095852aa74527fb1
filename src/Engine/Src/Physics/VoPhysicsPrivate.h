// What the physics dispatch of actors and pawns shares: the tables of mode routines, the
// velocity that the key and point modes derive from their move, the turn of an actor in place
// and the pending touch.
#pragma once

#include <array>

#include "VoActor.h"

// Modes 0 to PHYS_Swarm have a routine per class; a higher value acts as PHYS_None.
inline constexpr int32_t PHYS_ModeCount = PHYS_Swarm + 1;

// A class's routine for each mode, null where the mode moves nothing in that class.
template<class T> using TModeRoutine = void (*)(T& Actor, float DeltaTime);
template<class T> using TModeTable = std::array<TModeRoutine<T>, PHYS_ModeCount>;

template<class T> void RunModeRoutine(const TModeTable<T>& Table, T& Actor, float DeltaTime)
{
    if (Actor.Physics < PHYS_ModeCount && Table[Actor.Physics])
        Table[Actor.Physics](Actor, DeltaTime);
}

// Velocity = the move since OldLocation over DeltaTime (the reciprocal in double precision).
// A tick of no time (or a negative one) keeps the velocity it had.
void DeriveVelocity(AActor& Actor, float DeltaTime);

// Modes 8 to 10 place the actor by points or keys: it moves from where it stands now, and its
// velocity is the move they made.
template<void (AActor::*Routine)(float), class T = AActor> void MoveAlongKeys(T& Actor, float DeltaTime)
{
    Actor.OldLocation = Actor.Location;
    (Actor.*Routine)(DeltaTime);
    DeriveVelocity(Actor, DeltaTime);
}

// The rotation step of AActor::PerformPhysics: PHYS_Rotating turns every axis, PHYS_RotatingYaw
// and PHYS_RotatingPitch one, when any RotationRate is not a whole number of turns.
void TurnByRotationMode(AActor& Actor, float DeltaTime);

// Gives the actor NewRotation in place, when it differs from its Rotation.
void TurnInPlace(AActor& Actor, const FRotator& NewRotation);

// "PostTouch" of the first pending toucher, then that toucher leaves the chain: one per call.
void ServePendingTouch(AActor& Actor);

// A pawn standing on another pawn accelerates 100 units per second² away from that pawn's
// centre, horizontally, so that it does not stay on top of it.
void PushOffPawnBelow(APawn& Pawn);

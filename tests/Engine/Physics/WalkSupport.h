// Walkers for the walking and falling tests: recording pawns and actors of the common sizes,
// colliding with the world, standing on the physics maps.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "../Actor/ActorNativeScene.h"
#include "FileTestSupport.h"
#include "PhysicsMapSupport.h"
#include "VoTestRecorderClasses.h"

inline constexpr float WALKER_RADIUS = 17.0f;
inline constexpr float WALKER_HEIGHT = 39.0f;
inline constexpr float WALKER_STEP = 25.0f;

// An actor of T (or of Class, a script class below T) at Location that collides with the
// world and blocks, at rest.
template<class T>
T* SpawnSolid(FPhysicsLevel& Map, const FVector& Location, uint8_t Physics, UClass* Class = T::StaticClass())
{
    T* Made = static_cast<T*>(Map.Level->SpawnActor(Class, NAME_None, nullptr, nullptr, Location, FRotator()));
    Made->bMovable = 1;
    Made->SetCollision(1, 1, 1);
    Made->bCollideWorld = 1;
    Made->SetCollisionSize(WALKER_RADIUS, WALKER_HEIGHT);
    Made->Velocity = Made->Acceleration = FVector();
    Made->Rotation = Made->DesiredRotation = Made->RotationRate = FRotator();
    Made->Mass = 100.0f;
    Made->Physics = Physics;
    Made->Role = ROLE_Authority;
    Made->OldLocation = Made->Location;
    return Made;
}

// The speeds, step and wall notice of a common creature.
inline void GiveWalkerSpeeds(APawn* Pawn)
{
    Pawn->GroundSpeed = 400.0f;
    Pawn->AirSpeed = 400.0f;
    Pawn->AccelRate = 2048.0f;
    Pawn->DesiredSpeed = 1.0f;
    Pawn->MaxStepHeight = WALKER_STEP;
    Pawn->MinHitWall = -1.0f;
}

// A walking pawn of T with the speeds of a common creature, standing on the floor below
// Location (nothing below leaves it where it is).
template<class T> T* SpawnWalker(FPhysicsLevel& Map, const FVector& Location, UClass* Class = T::StaticClass())
{
    T* Pawn = SpawnSolid<T>(Map, Location, PHYS_Walking, Class);
    GiveWalkerSpeeds(Pawn);
    Pawn->AirControl = 0.05f;
    Map.Level->DropToFloor(Pawn);
    Pawn->OldLocation = Pawn->Location;
    return Pawn;
}

// The pawn heads along +X at GroundSpeed.
inline void HeadAlongX(APawn* Pawn)
{
    Pawn->Velocity = FVector(Pawn->GroundSpeed, 0.0f, 0.0f);
    Pawn->Acceleration = FVector(Pawn->AccelRate, 0.0f, 0.0f);
}

// How often Physics (a call that moves the actor) logs that the actor fell out of the world.
template<class F> int64_t FallOutLinesOf(AActor* Actor, F Physics)
{
    const std::vector<std::string> Texts = LogTextsOf(Physics);
    const std::string Line = std::string(Actor->GetName()) + " fell out of the world!";
    return std::count(Texts.begin(), Texts.end(), Line);
}

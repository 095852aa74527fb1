// The game's player pawn on the physics maps: a recording player of the walkers' size with the
// heights of its ducked, standing, reaching and hand boxes, and the maps of ledges and beams
// that its probes meet.
#pragma once

#include "Physics/VoPawnMoves.h"
#include "Physics/Player/VoPlayerProbes.h"
#include "../WalkSupport.h"

inline constexpr float PLAYER_DUCK_HEIGHT = 20.0f;
inline constexpr float PLAYER_ARM_HEIGHT = 20.0f;
inline constexpr float PLAYER_HAND_HEIGHT = 8.0f;
// The feet of a player placed with PlacePlayer float this far above the floor.
inline constexpr float PLAYER_FEET_GAP = 0.5f;

// The class default radius, by which the wall handling measures ledges (its default object is
// no pawn to the sanitizer).
[[gnu::no_sanitize("vptr")]] inline void SetPlayerDefaultRadius(float Radius)
{
    reinterpret_cast<AZETH_PlayerPawn*>(CheckedDefaultObject(AZETH_PlayerPawn::StaticClass()))->CollisionRadius =
        Radius;
}

// A walking recording player at Location, standing on the floor below it, facing +X, the
// walkers' radius its default one, and the program's step node forgotten.
inline ARecordingZethPlayer* SpawnPlayer(FPhysicsLevel& Map, const FVector& Location)
{
    auto* Player = SpawnWalker<ARecordingZethPlayer>(Map, Location);
    Player->StandCollisionHeight = WALKER_HEIGHT;
    Player->DuckCollisionHeight = PLAYER_DUCK_HEIGHT;
    Player->ArmCollisionHeight = PLAYER_ARM_HEIGHT;
    Player->HandCollisionHeight = PLAYER_HAND_HEIGHT;
    Player->ChestHeight = 0.5f;
    Player->Rotation = FRotator();
    SetPlayerDefaultRadius(WALKER_RADIUS);
    ResetLastStepNode();
    return Player;
}

// Puts the player with its feet PLAYER_FEET_GAP above the floor, at (X, Y).
inline void PlacePlayer(FPhysicsLevel& Map, APawn* Player, float X, float Y)
{
    ASSERT_TRUE(Map.Level->FarMoveActor(Player, FVector(X, Y, FLOOR_Z + Player->CollisionHeight + PLAYER_FEET_GAP),
                                        1, 1));
    Player->OldLocation = Player->Location;
}

// A solid box standing in the hall.
inline void AddSolid(FPhysicsMap& Map, const FVector& Min, const FVector& Max)
{
    Map.Room.Boxes.push_back({Min, Max, 0});
}

// A ledge of the height and depth along +X from X 0, across the hall, with a wall behind it
// as high as the hall (none for a depth of 0, the ledge then reaching 256).
inline FPhysicsMap LedgeBoxMap(float Height, float Depth)
{
    FPhysicsMap Map = StepMap(Height);
    if (Depth > 0.0f)
    {
        Map.Room.Boxes.back().Max.X = Depth;
        AddSolid(Map, FVector(Depth, -HALL_HALF_Y, FLOOR_Z), FVector(256.0f, HALL_HALF_Y, FLOOR_Z + 400.0f));
    }
    return Map;
}

// The player moves along +X into what stands ahead: the hit of that move.
inline FCollisionHit RunInto(APawn* Player, float Distance = 40.0f)
{
    FCollisionHit Hit;
    Player->XLevel->MoveActor(Player, FVector(Distance, 0.0f, 0.0f), Player->Rotation, Hit);
    return Hit;
}

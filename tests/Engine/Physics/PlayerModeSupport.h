// The game's player pawn in its own modes (falling, swimming, climbing, hanging) on the physics
// maps: its heights, a shallow pool to swim in and the answers its scripts give to
// "ChangePhysics".
#pragma once

#include <cmath>

#include "VoEngineEvents.h"
#include "WalkSupport.h"

inline constexpr float PLAYER_STAND = 39.0f;
inline constexpr float PLAYER_ARM = 20.0f;
inline constexpr float PLAYER_HAND = 6.0f;
inline constexpr float PLAYER_CHEST = 0.5f;
inline constexpr float PLAYER_SWIM_SPEED = 200.0f;
inline constexpr float NO_WATER_HEIGHT = -9999999.0f;

// The player with its arms lowered (CollisionHeight the standing height) or raised (standing
// and arm heights), in Physics, its zones as that mode sees them.
inline ARecordingZethPlayer* SpawnPlayer(FPhysicsLevel& Map, const FVector& Location, uint8_t Physics,
                                         bool bArmsRaised = false)
{
    auto* Player = SpawnSolid<ARecordingZethPlayer>(Map, Location, Physics);
    Player->SetCollisionSize(WALKER_RADIUS, PLAYER_STAND + (bArmsRaised ? PLAYER_ARM : 0.0f));
    Player->StandCollisionHeight = PLAYER_STAND;
    Player->ArmCollisionHeight = PLAYER_ARM;
    Player->HandCollisionHeight = PLAYER_HAND;
    Player->DuckCollisionHeight = 24.0f;
    Player->ChestHeight = PLAYER_CHEST;
    Player->WaterHeight = NO_WATER_HEIGHT;
    Player->GroundSpeed = 400.0f;
    Player->WaterSpeed = PLAYER_SWIM_SPEED;
    Player->AccelRate = 2048.0f;
    Player->AirControl = 0.05f;
    Player->MaxStepHeight = WALKER_STEP;
    Player->LedgeItem = -1;
    // The zones of feet and chest as the mode places them.
    Map.Level->FarMoveActor(Player, Location, 0, 1);
    Player->OldLocation = Player->Location;
    Player->bJustFarMoved = 0;
    return Player;
}

// The scripts take every "ChangePhysics" and set Mode, the one the test expects.
inline void TakeModeChange(AActor* Player, uint8_t Mode)
{
    GTestEvents.Answer(ENGINE_ChangePhysics, {1});
    GTestEvents.React({ENGINE_ChangePhysics, Player, Mode});
}

// The modes the player asked its scripts for, in order.
inline std::vector<int32_t> RequestedModes(const AActor* Player)
{
    std::vector<int32_t> Modes;
    for (const FRecordedEvent& Event : GTestEvents.Of(ENGINE_ChangePhysics, Player))
        Modes.push_back(Event.Parm<uint8_t>("NewPhysics"));
    return Modes;
}

inline bool IsFiniteVector(const FVector& V)
{
    return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z);
}

// The zone map with its water pool only 40 deep: a swimmer's feet clear its floor, and its
// -X end (X -768) is a wall from the pool's floor to the hall's.
inline constexpr float SHALLOW_POOL_FLOOR = FLOOR_Z - 40.0f;
inline FPhysicsMap ShallowPoolMap()
{
    FPhysicsMap Map = ZoneMap();
    Map.Name = "PhysShallowPool";
    Map.Room.Boxes[1].Min.Z = SHALLOW_POOL_FLOOR;
    return Map;
}

// The game's player pawn in its own modes (falling, swimming, climbing, hanging) on the physics
// maps: its heights, a shallow pool to swim in and the answers its scripts give to
// "ChangePhysics".
#pragma once

#include <cmath>

#include "PlayerSupport.h"
#include "VoEngineEvents.h"

inline constexpr float PLAYER_SWIM_SPEED = 200.0f;
inline constexpr float NO_WATER_HEIGHT = -9999999.0f;

// The recording player in Physics at Location, with its arms lowered (CollisionHeight the
// standing height) or raised (standing and arm heights), its zones as that mode sees them.
inline ARecordingZethPlayer* SpawnPlayerInMode(FPhysicsLevel& Map, const FVector& Location, uint8_t Physics,
                                               bool bArmsRaised = false)
{
    auto* Player = SpawnPlayer(Map, Location);
    Player->SetCollisionSize(WALKER_RADIUS, WALKER_HEIGHT + (bArmsRaised ? PLAYER_ARM_HEIGHT : 0.0f));
    Player->Physics = Physics;
    Player->WaterHeight = NO_WATER_HEIGHT;
    Player->WaterSpeed = PLAYER_SWIM_SPEED;
    Player->LedgeItem = -1;
    Map.Level->FarMoveActor(Player, Location, 0, 1);
    Player->OldLocation = Player->Location;
    Player->Velocity = FVector();
    Player->bJustFarMoved = 0;
    return Player;
}

// The scripts take every "ChangePhysics" and set Mode, the one the test expects.
inline void TakeModeChange(AActor* Player, uint8_t Mode)
{
    GTestEvents.Answer(ENGINE_ChangePhysics, {1});
    GTestEvents.React({ENGINE_ChangePhysics, Player, Mode, NAME_None, false, false});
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

// The zone map with its water pool only 64 deep: a swimmer floating at the surface clears its
// floor, and its -X end (X -768) is a wall from the pool's floor to the hall's.
inline constexpr float SHALLOW_POOL_FLOOR = FLOOR_Z - 64.0f;
inline FPhysicsMap ShallowPoolMap()
{
    FPhysicsMap Map = ZoneMap();
    Map.Name = "PhysShallowPool";
    Map.Room.Boxes[1].Min.Z = SHALLOW_POOL_FLOOR;
    return Map;
}

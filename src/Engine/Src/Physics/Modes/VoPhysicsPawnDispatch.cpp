// The physics of pawns: the engine's pawns (players, cameras and scouts among them), the game's
// pawns with their stepping pivot, and the game's player pawn, whose turns and touches its
// script makes.
#include <algorithm>

#include "Geometry/VoVectorOps.h"
#include "VoPawnClasses.h"
#include "Physics/VoPhysicsPrivate.h"

namespace
{
constexpr TModeTable<APawn> PAWN_MODES = [] {
    TModeTable<APawn> Modes{};
    Modes[PHYS_Walking] = [](APawn& P, float Dt) { P.PhysicsWalking(Dt, 0); };
    Modes[PHYS_Falling] = [](APawn& P, float Dt) { P.PhysicsFalling(Dt, 0); };
    Modes[PHYS_Swimming] = [](APawn& P, float Dt) { P.PhysicsSwimming(Dt, 0); };
    Modes[PHYS_Flying] = [](APawn& P, float Dt) { P.PhysicsFlying(Dt, 0); };
    Modes[PHYS_Interpolating] = MoveAlongKeys<&AActor::PhysicsInterpolating, APawn>;
    Modes[PHYS_PathInterpolating] = MoveAlongKeys<&AActor::PhysicsPathInterpolating, APawn>;
    Modes[PHYS_SurfaceWalking] = [](APawn& P, float Dt) { P.PhysicsSurfaceWalking(Dt, 0); };
    Modes[PHYS_FrictionlessFlying] = [](APawn& P, float Dt) { P.PhysicsFrictionlessFlying(Dt, 0); };
    Modes[PHYS_RunAlongFacing] = [](APawn& P, float Dt) { P.PhysicsRunAlongFacing(Dt, 0); };
    Modes[PHYS_SwimToDestination] = [](APawn& P, float Dt) { P.PhysicsSwimToDestination(Dt, 0); };
    return Modes;
}();

constexpr TModeTable<AZETH_Pawn> GAME_PAWN_MODES = [] {
    TModeTable<AZETH_Pawn> Modes{};
    Modes[PHYS_Walking] = [](AZETH_Pawn& P, float Dt) { P.PhysicsWalking(Dt, 0); };
    Modes[PHYS_Falling] = [](AZETH_Pawn& P, float Dt) { P.PhysicsFalling(Dt, 0); };
    Modes[PHYS_Swimming] = [](AZETH_Pawn& P, float Dt) { P.PhysicsSwimming(Dt, 0); };
    Modes[PHYS_Flying] = [](AZETH_Pawn& P, float Dt) { P.PhysicsFlying(Dt, 0); };
    Modes[PHYS_Interpolating] = MoveAlongKeys<&AActor::PhysicsInterpolating, AZETH_Pawn>;
    Modes[PHYS_PathInterpolating] = MoveAlongKeys<&AActor::PhysicsPathInterpolating, AZETH_Pawn>;
    Modes[PHYS_SurfaceWalking] = [](AZETH_Pawn& P, float Dt) { P.PhysicsSurfaceWalking(Dt, 0); };
    Modes[PHYS_FrictionlessFlying] = [](AZETH_Pawn& P, float Dt) { P.PhysicsFrictionlessFlying(Dt, 0); };
    return Modes;
}();

// The player's tick set OldLocation before "PlayerTick": the key modes' velocity is the move
// of the whole tick.
template<void (AActor::*Routine)(float)> void MoveAlongKeysSinceTickStart(AZETH_PlayerPawn& Player, float DeltaTime)
{
    (Player.*Routine)(DeltaTime);
    DeriveVelocity(Player, DeltaTime);
}

constexpr TModeTable<AZETH_PlayerPawn> GAME_PLAYER_MODES = [] {
    TModeTable<AZETH_PlayerPawn> Modes{};
    Modes[PHYS_Walking] = [](AZETH_PlayerPawn& P, float Dt) { P.PhysicsWalking(Dt, 0); };
    Modes[PHYS_Falling] = [](AZETH_PlayerPawn& P, float Dt) { P.PhysicsFalling(Dt, 0); };
    Modes[PHYS_Swimming] = [](AZETH_PlayerPawn& P, float Dt) { P.PhysicsSwimming(Dt, 0); };
    Modes[PHYS_Flying] = [](AZETH_PlayerPawn& P, float Dt) { P.PhysicsFlying(Dt, 0); };
    Modes[PHYS_Interpolating] = MoveAlongKeysSinceTickStart<&AActor::PhysicsInterpolating>;
    Modes[PHYS_PathInterpolating] = MoveAlongKeysSinceTickStart<&AActor::PhysicsPathInterpolating>;
    Modes[PHYS_Clamber] = [](AZETH_PlayerPawn& P, float Dt) { P.PhysicsClamber(Dt, 0); };
    Modes[PHYS_Ladder] = [](AZETH_PlayerPawn& P, float Dt) { P.PhysicsLadder(Dt, 0); };
    Modes[PHYS_Hanging] = [](AZETH_PlayerPawn& P, float Dt) { P.PhysicsHanging(Dt, 0); };
    return Modes;
}();

// Frictionless flight turns by its own rule, surface walking not at all; a pawn otherwise
// turns when it is a player, has a turn to make or may bank.
void TurnPawn(APawn& Pawn, float DeltaTime, const FVector& VelocityBefore)
{
    if (Pawn.Physics == PHYS_FrictionlessFlying)
        Pawn.RotateTowardDesired(DeltaTime);
    else if (Pawn.Physics != PHYS_SurfaceWalking &&
             (Pawn.IsA(APlayerPawn::StaticClass()) || !SameRotation(Pawn.Rotation, Pawn.DesiredRotation) ||
              Pawn.RotationRate.Roll > 0))
        Pawn.UpdateRotation(DeltaTime, VelocityBefore);
}

// The move timer runs down and the average physics step follows the tick's.
void CountPhysicsTime(APawn& Pawn, float DeltaTime)
{
    Pawn.MoveTimer -= DeltaTime;
    Pawn.AvgPhysicsTime = static_cast<float>(0.8 * Pawn.AvgPhysicsTime + 0.2 * DeltaTime);
}

// After the pawn is done with its physics: turned, timed, one toucher served. A pawn that a
// step destroyed takes no further step.
void FinishPawnPhysics(APawn& Pawn, float DeltaTime, const FVector& VelocityBefore)
{
    if (Pawn.bDeleteMe)
        return;
    TurnPawn(Pawn, DeltaTime, VelocityBefore);
    CountPhysicsTime(Pawn, DeltaTime);
    if (!Pawn.bDeleteMe)
        ServePendingTouch(Pawn);
}

// A step taken while walking shows as an offset of the mesh that eases back to nothing.
void EasePivot(AZETH_Pawn& Pawn, float ZBefore, float DeltaTime)
{
    if (Pawn.Physics == PHYS_Walking && Pawn.Location.Z != ZBefore)
        Pawn.PivotOffset.Z += ZBefore - Pawn.Location.Z;
    if (Pawn.PivotOffset.Z == 0.0f)
        return;
    const double Offset = Pawn.PivotOffset.Z;
    Pawn.PivotOffset.Z = static_cast<float>(Offset - Offset * std::min(1.0, 10.0 * DeltaTime));
    Pawn.PrePivot = Pawn.OriginalPrePivot + Pawn.PivotOffset;
}
}

void APawn::PerformPhysics(float DeltaTime)
{
    const FVector VelocityBefore = Velocity;
    RunModeRoutine(PAWN_MODES, *this, DeltaTime);
    FinishPawnPhysics(*this, DeltaTime, VelocityBefore);
}

void AZETH_Pawn::PerformPhysics(float DeltaTime)
{
    const FVector VelocityBefore = Velocity;
    const float ZBefore = Location.Z;
    RunModeRoutine(GAME_PAWN_MODES, *this, DeltaTime);
    EasePivot(*this, ZBefore, DeltaTime);
    FinishPawnPhysics(*this, DeltaTime, VelocityBefore);
}

void AZETH_PlayerPawn::PerformPhysics(float DeltaTime)
{
    RunModeRoutine(GAME_PLAYER_MODES, *this, DeltaTime);
    CountPhysicsTime(*this, DeltaTime);
}

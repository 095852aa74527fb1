// The latent moves of script AI: a move sets its goal, steers once and waits in the state
// frame on its poll, which steers every tick until the pawn arrives or gives up. A new move
// replaces whatever move was running.
#include <algorithm>

#include "Actor/Tick/VoLatentAction.h"
#include "Actor/Natives/VoNativeTrace.h"
#include "VoEngineNatives.h"
#include "VoPawnClasses.h"
#include "VoZoneClasses.h"

#include "VoAiMoves.h"
#include "Physics/VoPawnMoves.h"

namespace
{
bool IsPawn(const AActor* Actor)
{
    return Actor && Actor->IsA(APawn::StaticClass());
}

// A script's speed wish within 0 ... MaxDesiredSpeed.
float ClampedSpeed(const APawn& Pawn, float Speed)
{
    return std::max(0.0f, std::min(Pawn.MaxDesiredSpeed, Speed));
}

// Strafing players run at full speed, creatures at 0.8 of it.
float StrafeSpeed(const APawn& Pawn)
{
    return Pawn.bIsPlayer ? Pawn.MaxDesiredSpeed : static_cast<float>(0.8 * Pawn.MaxDesiredSpeed);
}

// MoveTo and MoveTo2 alike: only the poll and the first turn differ.
void StartMoveTo(APawn& Pawn, FFrame& Stack, const FVector& Dest, float Speed, int32_t Poll)
{
    Pawn.bSpeedReduced = 0;
    Pawn.MoveTarget = nullptr;
    Pawn.DesiredSpeed = ClampedSpeed(Pawn, Speed);
    Pawn.SetMoveTimer((Dest - Pawn.Location).Size());
    StartLatentAction(&Pawn, Stack, Poll);
    Pawn.Destination = Pawn.Focus = Dest;
}

void StartStrafe(APawn& Pawn, const FVector& Dest)
{
    Pawn.bSpeedReduced = 0;
    Pawn.DesiredSpeed = StrafeSpeed(Pawn);
    Pawn.SetMoveTimer((Dest - Pawn.Location).Size());
}

// The turn and the steer with which a move begins; their answers do not count yet.
void BeginSteering(APawn& Pawn)
{
    Pawn.FaceToward(Pawn.Focus);
    Pawn.SteerToward(Pawn.Destination);
}

void EndWhenSteered(APawn& Pawn)
{
    if (Pawn.SteerToward(Pawn.Destination))
        EndLatentAction(&Pawn);
}

// Where a pawn heading for Target aims: a flying pawn at a pawn's chest, a surface walker
// at the foot of the target on its own surface.
FVector ApproachPoint(const APawn& Pawn, const AActor& Target)
{
    FVector Point = Target.Location;
    if (Pawn.Physics == PHYS_Flying && IsPawn(&Target))
        Point.Z = static_cast<float>(Point.Z + 0.7 * Target.CollisionHeight);
    else if (Pawn.Physics == PHYS_SurfaceWalking)
        Point = Point - Pawn.Floor * Target.CollisionRadius;
    return Point;
}

bool AltersDestination(const APawn& Pawn)
{
    return Pawn.bUseAlterDestination && Pawn.Physics == PHYS_Walking;
}
}

VO_ENGINE_NATIVE(APawn, MoveTo)
{
    auto* Pawn = static_cast<APawn*>(Context);
    P_GET_VECTOR(Dest);
    P_GET_FLOAT_OPTX(Speed, 1.0f);
    P_FINISH;
    const FNativeTrace Trace(Pawn);
    StartMoveTo(*Pawn, Stack, Dest, Speed, ENGINE_NATIVE_APawn_PollMoveTo);
    BeginSteering(*Pawn);
    Trace.Finish("execMoveTo", "0");
}

VO_ENGINE_NATIVE(APawn, PollMoveTo)
{
    auto* Pawn = static_cast<APawn*>(Context);
    Pawn->FaceToward(Pawn->Focus);
    EndWhenSteered(*Pawn);
}

// MoveTo without turning toward the goal.
VO_ENGINE_NATIVE(APawn, MoveTo2)
{
    auto* Pawn = static_cast<APawn*>(Context);
    P_GET_VECTOR(Dest);
    P_GET_FLOAT_OPTX(Speed, 1.0f);
    P_FINISH;
    const FNativeTrace Trace(Pawn);
    StartMoveTo(*Pawn, Stack, Dest, Speed, ENGINE_NATIVE_AZETH_Pawn_PollMoveTo2);
    Pawn->SteerToward(Pawn->Destination);
    Trace.Finish("execMoveTo2", "0");
}

// Found by number, so it polls any pawn, not only the game's own.
VO_ENGINE_NATIVE(AZETH_Pawn, PollMoveTo2)
{
    EndWhenSteered(*static_cast<APawn*>(Context));
}

VO_ENGINE_NATIVE(APawn, MoveToward)
{
    auto* Pawn = static_cast<APawn*>(Context);
    P_GET_OBJECT(AActor, Target);
    P_GET_FLOAT_OPTX(Speed, 1.0f);
    P_FINISH;
    if (!Target)
        return;
    const FNativeTrace Trace(Pawn);
    Pawn->bSpeedReduced = 0;
    Pawn->DesiredSpeed = ClampedSpeed(*Pawn, Speed);
    // A pawn moves on; its chaser looks again soon.
    if (IsPawn(Target))
        Pawn->MoveTimer = 1.2f;
    else
        Pawn->SetMoveTimer((Target->Location - Pawn->Location).Size());
    Pawn->MoveTarget = Target;
    Pawn->Destination = Pawn->Focus = Target->Location;
    StartLatentAction(Pawn, Stack, ENGINE_NATIVE_APawn_PollMoveToward);
    BeginSteering(*Pawn);
    Trace.Finish("execMoveToward", "0");
}

// Follows the target where it goes; the events of a step (AlterDestination, Touch) may change
// the goal or drop the target.
VO_ENGINE_NATIVE(APawn, PollMoveToward)
{
    auto* Pawn = static_cast<APawn*>(Context);
    if (!Pawn->MoveTarget)
    {
        EndLatentAction(Pawn);
        return;
    }
    Pawn->Destination = Pawn->Focus = ApproachPoint(*Pawn, *Pawn->MoveTarget);
    Pawn->FaceToward(Pawn->Focus);
    const float Speed = Pawn->DesiredSpeed;
    if (AltersDestination(*Pawn))
        Pawn->EventAlterDestination();
    if (Pawn->SteerToward(Pawn->Destination))
    {
        EndLatentAction(Pawn);
        return;
    }
    AActor* Target = Pawn->MoveTarget;
    if (!Target)
        return;
    if (AltersDestination(*Pawn))
        Pawn->Destination = Target->Location;
    if (IsPawn(Target))
    {
        // A moving target is chased at full wish, never slowed for arrival.
        Pawn->DesiredSpeed = Speed;
        if (!Pawn->bCanSwim && ZoneOf(*Target)->bZoneIsWater)
            Pawn->MoveTimer = -1.0f;
    }
}

VO_ENGINE_NATIVE(APawn, StrafeTo)
{
    auto* Pawn = static_cast<APawn*>(Context);
    P_GET_VECTOR(Dest);
    P_GET_VECTOR(FocusPoint);
    P_FINISH;
    const FNativeTrace Trace(Pawn);
    Pawn->MoveTarget = nullptr;
    StartStrafe(*Pawn, Dest);
    StartLatentAction(Pawn, Stack, ENGINE_NATIVE_APawn_PollStrafeTo);
    Pawn->Destination = Dest;
    Pawn->Focus = FocusPoint;
    BeginSteering(*Pawn);
    Trace.Finish("execStrafeTo", "0");
}

VO_ENGINE_NATIVE(APawn, PollStrafeTo)
{
    auto* Pawn = static_cast<APawn*>(Context);
    Pawn->FaceToward(Pawn->Focus);
    EndWhenSteered(*Pawn);
}

VO_ENGINE_NATIVE(APawn, StrafeFacing)
{
    auto* Pawn = static_cast<APawn*>(Context);
    P_GET_VECTOR(Dest);
    P_GET_OBJECT(AActor, FaceTarget);
    P_FINISH;
    if (!FaceTarget)
        return;
    const FNativeTrace Trace(Pawn);
    StartStrafe(*Pawn, Dest);
    Pawn->Destination = Dest;
    Pawn->FaceTarget = FaceTarget;
    Pawn->Focus = FaceTarget->Location;
    StartLatentAction(Pawn, Stack, ENGINE_NATIVE_APawn_PollStrafeFacing);
    BeginSteering(*Pawn);
    Trace.Finish("execStrafeFacing", "0");
}

// A change AlterDestination makes to Destination lasts this one step.
VO_ENGINE_NATIVE(APawn, PollStrafeFacing)
{
    auto* Pawn = static_cast<APawn*>(Context);
    if (!Pawn->FaceTarget)
    {
        EndLatentAction(Pawn);
        return;
    }
    Pawn->Focus = Pawn->FaceTarget->Location;
    const FVector Dest = Pawn->Destination;
    Pawn->FaceToward(Pawn->Focus);
    if (AltersDestination(*Pawn))
        Pawn->EventAlterDestination();
    if (Pawn->SteerToward(Pawn->Destination))
        EndLatentAction(Pawn);
    Pawn->Destination = Dest;
}

// Physics mode changes with the choice of the floor an actor stands on, and the script natives
// that change the mode and move smoothly.
#include "Actor/Natives/VoNativeTrace.h"
#include "VoEngineNatives.h"
#include "VoLevel.h"
#include "VoPawnClasses.h"

namespace
{
constexpr float FLOOR_PROBE = 8.0f;
// Pawns, movers, the world and other actors that block.
constexpr uint32_t FLOOR_TRACE = TRACE_HitPawns | TRACE_HitMovers | TRACE_HitLevel | TRACE_HitOthers | TRACE_OnlyTargets;

// What stands within 8 units below the actor's cylinder, or null.
AActor* FloorBelow(AActor* Actor)
{
    FCollisionHit Hit;
    Actor->XLevel->SingleLineCheck(Hit, Actor, Actor->Location - FVector(0.0f, 0.0f, FLOOR_PROBE), Actor->Location,
                                   FLOOR_TRACE,
                                   FVector(Actor->CollisionRadius, Actor->CollisionRadius, Actor->CollisionHeight));
    return Hit.Actor;
}

bool IsFloorMode(uint8_t Physics)
{
    return Physics == PHYS_None || Physics == PHYS_Walking || Physics == PHYS_Rotating ||
           Physics == PHYS_FrictionSlide || Physics == PHYS_SurfaceWalking;
}

const char* PhysicsName(uint8_t Physics)
{
    static const char* const Names[] = {"PHYS_None", "PHYS_Walking", "PHYS_Falling", "PHYS_Swimming"};
    return Physics < 4 ? Names[Physics] : "PHYS_????";
}
}

void AActor::SetPhysics(uint8_t NewPhysics, AActor* NewFloor)
{
    if (Physics == NewPhysics)
        return;
    AActor* NewBase = nullptr;
    if (NewPhysics == PHYS_Falling)
    {
        if (auto* Player = Cast<AZETH_PlayerPawn>(this))
            Player->FallHeight = Location.Z;
    }
    else if (IsFloorMode(NewPhysics))
    {
        NewBase = NewFloor ? NewFloor : FloorBelow(this);
    }
    Physics = NewPhysics;
    if (NewBase != Base)
        SetBase(NewBase, 1);
    if (Physics == PHYS_None || Physics == PHYS_Rotating)
        Velocity = Acceleration = FVector();
}

void AActor::FindBaseBelow()
{
    AActor* Floor = FloorBelow(this);
    if (Floor != Base)
        SetBase(Floor, 1);
}

VO_ENGINE_NATIVE(AActor, SetPhysics)
{
    P_GET_BYTE(NewPhysics);
    P_FINISH;
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    Actor->SetPhysics(NewPhysics);
    Trace.Finish("execSetPhysics", PhysicsName(NewPhysics));
}

VO_ENGINE_NATIVE(AActor, MoveSmooth)
{
    P_GET_VECTOR(Delta);
    P_FINISH;
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    Actor->bJustFarMoved = 0; // the teleport flag: this move is no teleport
    const UBOOL Moved = Actor->MoveSmooth(Delta) != 0;
    *static_cast<UBOOL*>(Result) = Moved;
    Trace.Finish("execMoveSmooth", Moved ? "1" : "0");
}

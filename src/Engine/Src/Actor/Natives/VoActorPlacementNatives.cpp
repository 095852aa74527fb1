// The script natives through which an actor moves and turns itself, sets its timer, runs its
// physics by hand and traces lines, and through which a warp zone carries places, velocities
// and rotations across its portal. Each is a thin bridge to an operation of the level or of
// the actor; an actor outside a level cannot be placed and traces nothing.
#include "VoEngineNatives.h"
#include "VoNativeTrace.h"

#include "VoActor.h"
#include "VoCollisionHit.h"
#include "VoLevel.h"
#include "VoModel.h"
#include "VoZoneClasses.h"

namespace
{
const char* ResultText(UBOOL bResult)
{
    return bResult ? "1" : "0";
}

// A move by Delta to NewRotation with a fresh hit record and every option off.
UBOOL MoveWithDefaults(AActor* Actor, const FVector& Delta, const FRotator& NewRotation)
{
    FCollisionHit Hit;
    return Actor->XLevel ? Actor->XLevel->MoveActor(Actor, Delta, NewRotation, Hit) : 0;
}

// The texture the trace hit: the surface's of a BSP node of the world (none at node 0 or
// below), else the actor's skin or texture.
void NoteHitTexture(AActor* Actor, const FCollisionHit& Hit)
{
    Actor->HitTexture = nullptr;
    Actor->HitSurface = -1;
    if (!Hit.Actor)
        return;
    if (Hit.Actor->IsA(ALevelInfo::StaticClass()))
    {
        if (Hit.Item > 0)
        {
            UModel* Model = Actor->XLevel->Model;
            Actor->HitSurface = Hit.Item;
            Actor->HitTexture = Model->Surfs(Model->Nodes(Hit.Item).Surf).Texture;
        }
        return;
    }
    Actor->HitTexture = Hit.Actor->Skin ? Hit.Actor->Skin : Hit.Actor->Texture;
}

// Carries the three through Frame: the place as a point, the velocity as a direction and the
// rotation as the unit frame turned back by it and re-expressed in Frame.
void CarryThrough(FFrame& Stack, const FCoords& Frame)
{
    P_GET_VECTOR_REF(Location);
    P_GET_VECTOR_REF(Velocity);
    P_GET_ROTATOR_REF(Rotation);
    P_FINISH;
    *Location = Location->TransformPointBy(Frame);
    *Velocity = Velocity->TransformVectorBy(Frame);
    FCoords Turned = GMath.UnitCoords / *Rotation;
    Turned *= Frame;
    *Rotation = Turned.OrthoRotation();
}
}

VO_ENGINE_NATIVE(AActor, SetLocation)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_VECTOR(NewLocation);
    P_FINISH;
    const UBOOL bMoved = Actor->XLevel ? Actor->XLevel->FarMoveActor(Actor, NewLocation) : 0;
    *static_cast<UBOOL*>(Result) = bMoved;
    Trace.Finish("execSetLocation", ResultText(bMoved));
}

VO_ENGINE_NATIVE(AActor, SetRotation)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_ROTATOR(NewRotation);
    P_FINISH;
    const UBOOL bMoved = MoveWithDefaults(Actor, FVector(0.f, 0.f, 0.f), NewRotation);
    *static_cast<UBOOL*>(Result) = bMoved;
    Trace.Finish("execSetRotation", ResultText(bMoved));
}

VO_ENGINE_NATIVE(AActor, Move)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_VECTOR(Delta);
    P_FINISH;
    const UBOOL bMoved = MoveWithDefaults(Actor, Delta, Actor->Rotation);
    *static_cast<UBOOL*>(Result) = bMoved;
    Trace.Finish("execMove", ResultText(bMoved));
}

// A new timer starts counting from 0, also when one was running.
VO_ENGINE_NATIVE(AActor, SetTimer)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_FLOAT(NewTimerRate);
    P_GET_UBOOL(bLoop);
    P_FINISH;
    Actor->bTimerRepeats = bLoop ? 1 : 0;
    Actor->TimerRate = NewTimerRate;
    Actor->TimerCounter = 0.f;
    Trace.Finish("execSetTimer", "0");
}

// A client's own pawn (an autonomous proxy) runs its physics elsewhere.
VO_ENGINE_NATIVE(AActor, PerformPhysics)
{
    auto* Actor = static_cast<AActor*>(Context);
    P_GET_FLOAT(DeltaTime);
    P_FINISH;
    if (Actor->Physics != PHYS_None && Actor->Role != ROLE_AutonomousProxy)
        Actor->PerformPhysics(DeltaTime);
}

// The first thing hit between the two points: actors (those that block or are targets) only
// when asked, movers and the world always.
VO_ENGINE_NATIVE(AActor, Trace)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_VECTOR_REF(HitLocation);
    P_GET_VECTOR_REF(HitNormal);
    P_GET_VECTOR(TraceEnd);
    P_GET_VECTOR_OPTX(TraceStart, Actor->Location);
    P_GET_UBOOL_OPTX(bTraceActors, Actor->bCollideActors);
    P_GET_VECTOR_OPTX(Extent, FVector(0.f, 0.f, 0.f));
    P_FINISH;
    const uint32_t TraceFlags =
        bTraceActors ? TRACE_HitPawns | TRACE_HitMovers | TRACE_HitLevel | TRACE_HitOthers | TRACE_OnlyTargets
                     : TRACE_HitMovers | TRACE_HitLevel;
    FCollisionHit Hit;
    if (Actor->XLevel)
        Actor->XLevel->SingleLineCheck(Hit, Actor, TraceEnd, TraceStart, TraceFlags, Extent, 0);
    NoteHitTexture(Actor, Hit);
    *HitLocation = Hit.Location;
    *HitNormal = Hit.Normal;
    *static_cast<AActor**>(Result) = Hit.Actor;
    Trace.Finish("execTrace", Hit.Actor ? Hit.Actor->GetName() : "0");
}

VO_ENGINE_NATIVE(AWarpZoneInfo, Warp)
{
    CarryThrough(Stack, static_cast<AWarpZoneInfo*>(Context)->WarpCoords.Transpose());
}

VO_ENGINE_NATIVE(AWarpZoneInfo, UnWarp)
{
    CarryThrough(Stack, static_cast<AWarpZoneInfo*>(Context)->WarpCoords);
}

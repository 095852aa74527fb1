// The script natives that change an actor's collision, base and owner.
#include "VoEngineNatives.h"
#include "VoNativeTrace.h"

#include "VoActor.h"

// Each argument left out keeps the current value; the actor is rehashed all the same.
VO_ENGINE_NATIVE(AActor, SetCollision)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    // The defaults are read before anything changes: an actor with flags 1, 1, 0 called with only
    // a first argument of 0 passes on 0, 1, 0.
    P_GET_UBOOL_OPTX(NewCollideActors, Actor->bCollideActors);
    P_GET_UBOOL_OPTX(NewBlockActors, Actor->bBlockActors);
    P_GET_UBOOL_OPTX(NewBlockPlayers, Actor->bBlockPlayers);
    P_FINISH;
    Actor->SetCollision(NewCollideActors, NewBlockActors, NewBlockPlayers);
    Trace.Finish("execSetCollision", "0");
}

// The script gets 1 back whatever the values, since the result is a constant and takes nothing
// from the call on the actor.
VO_ENGINE_NATIVE(AActor, SetCollisionSize)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_FLOAT(NewRadius);
    P_GET_FLOAT(NewHeight);
    P_FINISH;
    Actor->SetCollisionSize(NewRadius, NewHeight);
    *static_cast<UBOOL*>(Result) = 1;
    Trace.Finish("execSetCollisionSize", "1");
}

// A script None arrives as a null NewBase and is handed on without a check here.
VO_ENGINE_NATIVE(AActor, SetBase)
{
    P_GET_OBJECT(AActor, NewBase);
    P_FINISH;
    static_cast<AActor*>(Context)->SetBase(NewBase, 1);
}

VO_ENGINE_NATIVE(AActor, SetOwner)
{
    P_GET_OBJECT(AActor, NewOwner);
    P_FINISH;
    static_cast<AActor*>(Context)->SetOwner(NewOwner);
}

// Unlike SetCollisionSize, this hands ResizeCollision's own result to the script.
VO_ENGINE_NATIVE(AActor, ResizeActor)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    // Each read takes the next argument off the script stack, so the five must stay in the order
    // the script declares them.
    P_GET_FLOAT(NewRadius);
    P_GET_FLOAT(NewHeight);
    P_GET_UBOOL(bKeepBottom);
    P_GET_UBOOL(bUseFreeSpot);
    P_GET_UBOOL(bKeepTop);
    P_FINISH;
    const UBOOL bResized = Actor->ResizeCollision(NewRadius, NewHeight, bKeepBottom, bUseFreeSpot, bKeepTop);
    *static_cast<UBOOL*>(Result) = bResized;
    Trace.Finish("execResizeActor", bResized ? "1" : "0");
}

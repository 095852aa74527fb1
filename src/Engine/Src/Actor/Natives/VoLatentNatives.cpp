// The latent natives of actors that wait on time, animation and interpolation, and their
// polls (VoLatentAction.h tells how a wait runs).
#include "Actor/Tick/VoLatentAction.h"
#include "VoEngineNatives.h"
#include "VoNativeTrace.h"

#include "VoActor.h"

VO_ENGINE_NATIVE(AActor, Sleep)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_FLOAT(Seconds);
    P_FINISH;
    StartLatentAction(Actor, Stack, ENGINE_NATIVE_AActor_PollSleep);
    Actor->LatentFloat = Seconds;
    Trace.Finish("execSleep", "0");
}

// Wakes in the tick nearest to the end of the time: once less than half a tick is left.
VO_ENGINE_NATIVE(AActor, PollSleep)
{
    auto* Actor = static_cast<AActor*>(Context);
    const float DeltaSeconds = PollDeltaSeconds(Result);
    Actor->LatentFloat -= DeltaSeconds;
    if (Actor->LatentFloat < 0.5f * DeltaSeconds)
        EndLatentAction(Actor);
}

// A looping animation becomes one that ends at its next sequence end. Waits only while the
// actor animates (a sequence and a rate in effect) and the sequence has not reached its end.
VO_ENGINE_NATIVE(AActor, FinishAnim)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_FINISH;
    if (Actor->bAnimLooping)
    {
        Actor->bAnimLooping = 0;
        Actor->bAnimEnded = 0;
    }
    const float Rate = Actor->AnimFrame >= 0.f ? Actor->AnimRate : Actor->TweenRate;
    if (Actor->AnimSequence != FName(NAME_None) && Rate != 0.f && Actor->AnimFrame < 1.f)
        StartLatentAction(Actor, Stack, ENGINE_NATIVE_AActor_PollFinishAnim);
    Trace.Finish("execFinishAnim", "0");
}

VO_ENGINE_NATIVE(AActor, PollFinishAnim)
{
    auto* Actor = static_cast<AActor*>(Context);
    if (Actor->bAnimEnded)
        EndLatentAction(Actor);
}

// Waits at least until the next tick's poll, even when no interpolation runs.
VO_ENGINE_NATIVE(AActor, FinishInterpolation)
{
    P_FINISH;
    StartLatentAction(static_cast<AActor*>(Context), Stack, ENGINE_NATIVE_AActor_PollFinishInterpolation);
}

VO_ENGINE_NATIVE(AActor, PollFinishInterpolation)
{
    auto* Actor = static_cast<AActor*>(Context);
    if (!Actor->bInterpolating)
        EndLatentAction(Actor);
}

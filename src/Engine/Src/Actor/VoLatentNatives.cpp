// The latent natives of actors that wait on time, animation and interpolation, and their
// polls. A latent native stores the number of its poll in the state frame; the state code
// stops after that statement, and each tick the runner (VoActorStateCode.cpp) calls the poll
// with the tick's delta time until the poll clears the number again.
#include "VoEngineNatives.h"
#include "VoNativeTrace.h"

#include "VoActor.h"

namespace
{
// Makes the state code wait on Poll. Only state code can wait: an object without it (a
// latent native reached from damaged code) is warned about and goes on at once.
void StartLatentAction(AActor* Actor, FFrame& Stack, int32_t Poll)
{
    if (FStateFrame* Frame = Actor->GetStateFrame())
        Frame->LatentAction = Poll;
    else
        Stack.Logf("%s: latent action without state code", Stack.Node->GetName());
}

// Ends the wait: the statement after the latent call runs in this same tick.
void EndLatentAction(AActor* Actor)
{
    if (FStateFrame* Frame = Actor->GetStateFrame())
        Frame->LatentAction = 0;
}

// A poll's result pointer carries the tick's delta time.
float PollDeltaSeconds(const void* Result)
{
    return Result ? *static_cast<const float*>(Result) : 0.f;
}
}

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

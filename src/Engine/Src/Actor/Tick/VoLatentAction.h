// The latent action slot of an actor's state frame: a latent native stores the number of its
// poll there; the state code stops after that statement, and each tick the runner
// (VoActorStateCode.cpp) calls the poll with the tick's delta time until the poll clears it.
#pragma once

#include "VoActor.h"
#include "VoScript.h"

// Makes the state code wait on Poll. Only state code can wait: an object without it (a
// latent native reached from damaged code) is warned about and goes on at once.
inline void StartLatentAction(AActor* Actor, FFrame& Stack, int32_t Poll)
{
    if (FStateFrame* Frame = Actor->GetStateFrame())
        Frame->LatentAction = Poll;
    else
        Stack.Logf("%s: latent action without state code", Stack.Node->GetName());
}

// Ends the wait: the statement after the latent call runs in this same tick.
inline void EndLatentAction(AActor* Actor)
{
    if (FStateFrame* Frame = Actor->GetStateFrame())
        Frame->LatentAction = 0;
}

// The latent action running, 0 for none.
inline int32_t LatentActionOf(const AActor* Actor)
{
    const FStateFrame* Frame = Actor->GetStateFrame();
    return Frame ? Frame->LatentAction : 0;
}

// A poll's result pointer carries the tick's delta time.
inline float PollDeltaSeconds(const void* Result)
{
    return Result ? *static_cast<const float*>(Result) : 0.f;
}

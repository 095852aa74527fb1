// Script events that native code sends to actors: found by name (a missing event is fatal)
// and sent through CallEvent, which drops them until the level has begun play.
#pragma once

#include "VoActor.h"

// An event without parameters.
inline void SendActorEvent(AActor* Target, FName Event)
{
    Target->CallEvent(Target->FindFunctionOrFail(Event), nullptr);
}

// An event whose one parameter is another actor.
inline void SendActorEvent(AActor* Target, FName Event, AActor* Other)
{
    struct
    {
        AActor* Other;
    } Parms{Other};
    Target->CallEvent(Target->FindFunctionOrFail(Event), &Parms);
}

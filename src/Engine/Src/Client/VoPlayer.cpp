// The player: whatever owns a player pawn.
#include "VoClientClasses.h"

#include "CoreGlobals.h"
#include "VoLevel.h"
#include "VoPawnClasses.h"

void UPlayer::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    Ar << Actor;
}

void UPlayer::Destroy()
{
    if (GIsRunning && Actor)
    {
        Actor->Player = nullptr;
        Actor->XLevel->DestroyActor(Actor);
        Actor = nullptr;
    }
    UObject::Destroy();
}

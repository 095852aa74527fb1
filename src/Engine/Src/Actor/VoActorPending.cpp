// The steps of spawning and destruction whose owners have not landed: they do nothing yet,
// because an actor must be spawnable and destroyable before the audio
// subsystem, the net driver and the game's localisation
// exist (VoActorPending.h).
#include "VoActorPending.h"

#include "VoActor.h"

void AActor::LocalizeClassProperties()
{
}

void AActor::LocalizeOwnProperties()
{
}

void StopActorSounds(ULevel*, AActor*)
{
}

// The actor's operations whose behaviour comes with replication and network receive. Each holds
// its place in the virtual table and, until it is built, stops the program with a fatal error
// that names it rather than doing nothing.
//
// Below them, the steps of spawning and destruction whose owners have not landed: they do
// nothing yet, because an actor must be spawnable and destroyable before the skeletal mesh
// state, the audio subsystem, the dialog engine's notification, the net driver and the game's
// localisation exist (VoActorPending.h).
#include "VoActorPending.h"

#include "VoActor.h"

#include "VoOutputDevice.h"

namespace
{
[[noreturn]] void NotBuilt(const char* Operation)
{
    appErrorf("%s is not built yet", Operation);
}
}

int32_t* AActor::ListReplicatedProperties(uint8_t*, FPropertyRetirement*, int32_t*, UPackageMap*)
{
    NotBuilt("AActor::ListReplicatedProperties");
}

float AActor::ComputeNetPriority(uint8_t*, float, float)
{
    NotBuilt("AActor::ComputeNetPriority");
}

void AActor::SnapshotForNetReceive()
{
    NotBuilt("AActor::SnapshotForNetReceive");
}

void AActor::ApplyNetReceive()
{
    NotBuilt("AActor::ApplyNetReceive");
}

void AActor::LocalizeClassProperties()
{
}

void AActor::LocalizeOwnProperties()
{
}

void Y3DActorInit(AActor*)
{
}

void DestroyMeshStateAttachments(ULevel*, AActor*)
{
}

void StopActorSounds(ULevel*, AActor*)
{
}

void NotifyDialogActorDestroyed(ULevel*, AActor*)
{
}

void NotifyNetDriversActorDestroyed(ULevel*, AActor*)
{
}

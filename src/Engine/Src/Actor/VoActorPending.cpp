// The actor's operations whose behaviour comes with replication, network receive and the game's
// localisation. Each holds its place in the virtual table and, until it is built, stops the
// program with a fatal error that names it rather than doing nothing.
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
    NotBuilt("AActor::LocalizeClassProperties");
}

void AActor::LocalizeOwnProperties()
{
    NotBuilt("AActor::LocalizeOwnProperties");
}

// The actor's operations whose behaviour comes with the level tick, physics and the game's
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

int32_t AActor::Tick(float, ELevelTickType)
{
    NotBuilt("AActor::Tick");
}

void AActor::PerformPhysics(float)
{
    NotBuilt("AActor::PerformPhysics");
}

void AActor::LocalizeClassProperties()
{
    NotBuilt("AActor::LocalizeClassProperties");
}

void AActor::LocalizeOwnProperties()
{
    NotBuilt("AActor::LocalizeOwnProperties");
}

// The steps of spawning and destruction whose owners have not landed: they do nothing yet,
// because an actor must be spawnable and destroyable before the net driver and the game's
// localisation exist. A step whose absence a player would notice warns once, the first
// time it is reached, so that a log shows what is still missing.
#include "CoreGlobals.h"
#include "VoActor.h"

namespace
{
// Warns that Step is reached before its owner landed, the first time only.
void AnnounceOnce(bool& Announced, const char* Step)
{
    if (Announced)
        return;
    Announced = true;
    GLog->Logf(NAME_Warning, "%s is not built yet: it does nothing", Step);
}
}

void AActor::LocalizeClassProperties()
{
    static bool Announced = false;
    AnnounceOnce(Announced, "AActor::LocalizeClassProperties");
}

void AActor::LocalizeOwnProperties()
{
    static bool Announced = false;
    AnnounceOnce(Announced, "AActor::LocalizeOwnProperties");
}

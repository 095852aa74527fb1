// The awaited level operations (VoGameEngineAwaited.h): each stops the program with the name
// of the operation that is not built yet.
#include "VoGameEngineAwaited.h"

#include "CoreGlobals.h"
#include "VoEngine.h"
#include "VoOutputDevice.h"

namespace
{
[[noreturn]] void NotBuilt(const char* Operation)
{
    appErrorf("%s is not built yet", Operation);
}
}








UPendingLevel* AwaitedNewNetPendingLevel(UGameEngine*, const FTravelURL&)
{
    NotBuilt("UNetPendingLevel");
}

void AwaitedTickPendingLevel(UGameEngine*, float)
{
    NotBuilt("UPendingLevel::Tick");
}

void AwaitedPendingProgress(UPendingLevel*, FString&, FString&)
{
    NotBuilt("UPendingLevel's progress lines");
}

void AwaitedVerifyPendingPackages(UPendingLevel*)
{
    NotBuilt("The pending level's package verification");
}

UBOOL AwaitedIsLonePlayer(UPendingLevel*)
{
    NotBuilt("UPendingLevel::LonePlayer");
}

void AwaitedTakePendingDrivers(UPendingLevel*, ULevel*)
{
    NotBuilt("The pending level's drivers");
}

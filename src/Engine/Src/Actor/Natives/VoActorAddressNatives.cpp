// The natives that read network addresses: the level's URL, the net driver's own address
// and a remote player's.
#include "VoActor.h"
#include "VoEngineNatives.h"
#include "VoInfoClasses.h"
#include "VoLevel.h"
#include "VoNetClasses.h"
#include "VoPawnClasses.h"
#include "VoZoneClasses.h"

VO_ENGINE_NATIVE(ALevelInfo, GetLocalURL)
{
    P_FINISH;
    const ULevel* Level = static_cast<ALevelInfo*>(Context)->XLevel;
    *static_cast<FString*>(Result) = Level ? Level->URL.ToString() : FString();
}

// "host:port" of the level's URL.
VO_ENGINE_NATIVE(ALevelInfo, GetAddressURL)
{
    P_FINISH;
    const ULevel* Level = static_cast<ALevelInfo*>(Context)->XLevel;
    *static_cast<FString*>(Result) = Level ? FString::Printf("%s:%i", *Level->URL.Host, Level->URL.Port) : FString();
}

// The net driver's own address; "" for a level without one.
VO_ENGINE_NATIVE(AGameInfo, GetNetworkNumber)
{
    P_FINISH;
    const ULevel* Level = static_cast<AGameInfo*>(Context)->XLevel;
    *static_cast<FString*>(Result) = Level && Level->NetDriver ? Level->NetDriver->GetLocalAddressText() : FString();
}

// The remote address of a player that is a network connection; "" for a local player.
VO_ENGINE_NATIVE(APlayerPawn, GetPlayerNetworkAddress)
{
    P_FINISH;
    auto* Connection = Cast<UNetConnection>(static_cast<APlayerPawn*>(Context)->Player);
    *static_cast<FString*>(Result) = Connection ? Connection->GetRemoteAddressText() : FString();
}

// The player's login spawn: the pawn class from the player starts or the URL, the game's Login,
// and the actors the player carried from the last level.
#include "VoLevel.h"

#include "VoOutputDevice.h"

APlayerPawn* ULevel::SpawnPlayActor(UPlayer*, ENetRole, const FTravelURL&, FString&)
{
    appErrorf("ULevel::SpawnPlayActor is not built yet");
}

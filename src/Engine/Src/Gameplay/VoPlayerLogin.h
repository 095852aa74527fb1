// The player's login spawn and its travelling actors: the pieces of ULevel::SpawnPlayActor.
#pragma once

#include "VoTemplate.h"

class AActor;
class AGameInfo;
class APlayerPawn;
struct FTravelURL;
class UClass;
class ULevel;
class UPackageMap;

// One actor the player carried from the last level: the pawn itself or one spawned for it,
// with the name it had there and the property lines of its travel text.
struct FTraveller
{
    AActor* Actor = nullptr;
    FString Name;
    TArray<FString> Lines;
};
using FTravellers = TArray<FTraveller>;

// The pawn class for a player arriving with URL: the first start that fits the URL's portal
// (a tagged start beats one that takes any portal), else the URL's CLASS=, else the fallback
// player class; null when none of them loads.
UClass* FindPawnClass(const ULevel& Level, const FTravelURL& URL, UPackageMap* Sandbox);
// The same for a local player, for whom no loadable class at all is fatal.
UClass* ChoosePawnClass(const ULevel& Level, const FTravelURL& URL, UPackageMap* Sandbox);
// The travellers of a travel text, in the order of its blocks: classes that derive from the
// player pawn are the pawn itself, other classes are spawned beside it; classes that cannot
// be loaded or spawned are logged and left out.
FTravellers ReadTravellers(ULevel& Level, APlayerPawn* Pawn, const char* Text, UPackageMap* Sandbox);
// Sets each traveller's travel properties from its lines; a reference to an actor takes the
// traveller of that name, and keeps its value when none has it.
void ApplyTravelValues(FTravellers& Travellers);
// The events of arrival, in their order: the travellers' TravelPreAccept (last first), the
// game's AcceptInventory, the travellers' TravelPostAccept (last first), the pawn's
// TravelPostAccept and the game's PostLogin.
void AcceptTravellers(AGameInfo* Game, APlayerPawn* Pawn, FTravellers& Travellers);

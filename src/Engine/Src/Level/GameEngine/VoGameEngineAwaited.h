// The level operations that the game engine calls and whose own code lands with the level's
// network login. Each is one call point here, so that the game engine's
// steps read as they will run; until its owner lands, reaching one is a fatal error naming it.
#pragma once

#include "VoActor.h"
#include "VoLevel.h"

class UPendingLevel;

// The packages of a pending level's connection: opened and their imports verified.
void AwaitedVerifyPendingPackages(UPendingLevel* Pending);
// Whether the pending level sends no join.
UBOOL AwaitedIsLonePlayer(UPendingLevel* Pending);
// The level takes the pending level's drivers, their notify target becomes the level.
void AwaitedTakePendingDrivers(UPendingLevel* Pending, ULevel* Level);
// The pending level of a network or demo browse and its tick.
UPendingLevel* AwaitedNewNetPendingLevel(UGameEngine* Engine, const FTravelURL& URL);
void AwaitedTickPendingLevel(UGameEngine* Engine, float DeltaSeconds);
// The two connecting lines of a pending level (its demo's map, or its host and map).
void AwaitedPendingProgress(UPendingLevel* Pending, FString& Line1, FString& Line2);

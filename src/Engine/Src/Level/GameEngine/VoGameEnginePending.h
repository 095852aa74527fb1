// The game engine's side of a pending level: making it for a network browse, ticking it until
// it fails or is ready, its connecting lines, and what loading its map asks of it.
#pragma once

#include "VoActor.h"
#include "VoLevel.h"

class UPendingLevel;

// A net pending level for the URL; null, with "Networking Failed" shown, when its driver could
// not start.
UPendingLevel* NewNetPendingLevel(UGameEngine* Engine, const FTravelURL& URL);
// Ticks the engine's pending level; a failed one is reported and dropped, a ready one's map is
// loaded and, unless it plays alone, joined.
void TickPendingLevel(UGameEngine* Engine, float DeltaSeconds);
// The two connecting lines of a pending level (its demo's map, or its host and map).
void PendingProgressLines(UPendingLevel* Pending, FString& Line1, FString& Line2);
// Opens the reader of every package of the pending level's server connection for the GUID the
// server named, then verifies their imports; a failure is thrown.
void VerifyPendingPackages(UPendingLevel* Pending);
// Tells the server which generation of each package this side has, where the two differ.
void SendHaveLines(UPendingLevel* Pending);
// The level takes the pending level's drivers; their notify target becomes the level.
void TakePendingDrivers(UPendingLevel* Pending, ULevel* Level);

// The game engine's side of a pending level: making it for a network browse, ticking it until
// it fails or is ready, its connecting lines, what loading its map asks of it, and what the
// player sees of a connection that failed or was lost.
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
// The two connecting lines of a pending level: its demo's map, or its host with its port and,
// once the server's welcome named it, the map the server serves.
void PendingProgressLines(UPendingLevel* Pending, FString& Line1, FString& Line2);
// Opens the reader of every package of the pending level's server connection for the GUID the
// server named, then verifies their imports; a failure is thrown.
void VerifyPendingPackages(UPendingLevel* Pending);
// Tells the server which generation of each package this side has, where the two differ.
void SendHaveLines(UPendingLevel* Pending);
// The level takes the pending level's drivers; their notify target becomes the level.
void TakePendingDrivers(UPendingLevel* Pending, ULevel* Level);

// The URL's host with its port ("127.0.0.1:7777"): a player who mistyped the port sees it.
FString HostAndPort(const FTravelURL& URL);
// A connection to the URL's server failed or was lost (VoConnectionFailure.cpp): the failure,
// its reason and the commands that join again (the localised progress text RejoinKey, given
// the server's host and port) stay on the HUD until the player acts or newer lines come.
void ShowConnectionFailure(UGameEngine* Engine, const FString& Reason, const char* RejoinKey, const FTravelURL& URL);
// New progress lines replace a failure that waited for the player.
void ForgetHeldFailure();

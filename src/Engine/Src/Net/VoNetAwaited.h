// The parts of the network layer that the level's commands reach and whose own code lands with
// the demo files and the pending levels: one call point each, so that the level's steps read as
// they will run. Until its owner lands, each refuses with a text saying so; none ends the game,
// since a console command reaches them.
#pragma once

#include "VoEngineClasses.h"
#include "VoTravelURL.h"

// The pending level that plays the demo of URL back, made the game engine's; null with Error
// when the demo did not open.
UPendingLevel* OpenDemoPlayback(UGameEngine* Engine, const FTravelURL& URL, FString& Error);

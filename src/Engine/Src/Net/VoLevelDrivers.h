// What the level's network commands share: a driver of a configured class, and the game engine
// that owns the level.
#pragma once

#include "VoEngineClasses.h"

// A driver of the class the key names, in the transient package; a class that is missing or no
// driver is a fatal error, as for every configured subsystem.
UNetDriver* NewConfiguredDriver(const char* ClassKey);
// The level's engine as a game engine; any other engine is the fatal failed cast.
UGameEngine* CastEngineToGameEngine(UEngine* Engine);

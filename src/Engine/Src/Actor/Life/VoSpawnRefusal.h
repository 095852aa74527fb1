// Why a level refuses to spawn an actor of a class, asked before a spawn by whoever must not
// spawn at all when it would fail (a received actor channel checks its bunch first).
#pragma once

class UClass;

// Null when actors of the class may be spawned, else the reason as the spawn's warning gives
// it, a format with the class's name for its one argument.
const char* SpawnRefusalOf(UClass* Class);

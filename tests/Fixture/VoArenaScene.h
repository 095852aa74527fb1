// The arena scene's script classes in the script's package (ArenaScene.h), which the fixture
// tool builds into SampleGame.u.
#pragma once

#include <vector>

#include "VoFixtureScript.h"

// What the arena's script reads of Engine's classes, public as a script compiler's imports make
// it (called before Engine.u is written).
void PrepareArenaImports();
// Builds ArenaShot, ArenaSlowShot, ArenaLauncher, ArenaTarget, ArenaTrigger, ArenaWalker and
// ArenaWalkerBack; the classes to save.
std::vector<UClass*> BuildArenaScene(FFixtureScript& Script);

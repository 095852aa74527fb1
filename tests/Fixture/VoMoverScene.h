// The mover scene's script classes in the script's package (MoverScene.h), which the fixture
// tool builds into SampleGame.u.
#pragma once

#include <vector>

#include "VoFixtureScript.h"

// What the mover scene's script reads of Engine's classes, public as a script compiler's
// imports make it (called before Engine.u is written).
void PrepareMoverImports();
// Builds KeyMover (the scene's movers' base: its key moves and its answer to an encroachment),
// ShuttleMover, MoverLift, MoverPusher, MoverCrusher, MoverDoor, MoverWalker, MoverRider,
// MoverStander, MoverVictim and MoverCrate; the classes to save.
std::vector<UClass*> BuildMoverScene(FFixtureScript& Script);

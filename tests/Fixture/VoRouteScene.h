// The route scene's script classes in the script's package (RouteScene.h), which the fixture
// tool builds into SampleGame.u.
#pragma once

#include <vector>

#include "VoFixtureScript.h"

// What the route scene's script reads of Engine's classes, public as a script compiler's imports
// make it (called before Engine.u is written).
void PrepareRouteImports();
// Builds RouteGate, RouteSwitch and RoutePawn; the classes to save.
std::vector<UClass*> BuildRouteScene(FFixtureScript& Script);

// The travel scene's script classes in the script's package (TravelScene.h), which the fixture
// tool builds into SampleGame.u.
#pragma once

#include <vector>

#include "VoFixtureScript.h"

// What the travel scene's script reads of Engine's classes, public as a script compiler's
// imports make it (called before Engine.u is written).
void PrepareTravelImports();
// Builds TravelStateAsker, TravelTimerAsker, TravelGate, TravelFaller, TravelSaver,
// TravelBeginSaver, TravelWalker, TravelRestarter, TravelReconnecter, TravelSender,
// TravelChanger and TravelLateGame (after the sample game's classes); the classes to save.
std::vector<UClass*> BuildTravelScene(FFixtureScript& Script);

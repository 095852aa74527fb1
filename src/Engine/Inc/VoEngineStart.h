// Engine start: what the program does between the Core's start-up and its main loop.
//
// On the first start of a client the configuration gets its defaults: save slots named, an
// unknown render device replaced, the render devices' and the client's settings written where
// missing, F12 bound to "Metrics". "FirstRun" in the main ini then holds at least 338, so the
// save slots are named again only when the "FirstRun" switch forces it. The marker
// "Running.ini" is created before the engine class loads and removed by an orderly exit, so a
// start that finds it knows that the last run did not end cleanly, unless a run still going on
// in the folder holds it (its lock, which the system drops when that run ends however it ends).
#pragma once

#include "CoreTypes.h"

class UClass;
class UEngine;

// The marker file of a running game, in the working folder.
inline constexpr const char* RUNNING_INI = "Running.ini";

// Removes the marker when this run made it, before a fatal error that is a refusal rather
// than a fault: a server whose port is taken has said why it ends and did not crash. A
// marker that was there before (another run's in this folder, or a crashed run's) stays.
void ReleaseRunningMarker();

// The orderly exit's removal of the marker, which leaves the marker of another run that is
// going on in this folder where it is.
void RemoveRunningMarker();

// Prepares the configuration, leaves the marker, creates the game engine that
// "ini:Engine.Engine.GameEngine" names and starts it. Never null: every failure is fatal.
UEngine* InitEngine();

// The engine class that "ini:Engine.Engine.GameEngine" names, loaded with Base as the class it
// must derive from, constructed in the transient package and started.
UEngine* StartConfiguredEngine(UClass* Base, uint32_t LoadFlags);

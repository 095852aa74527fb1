// What the sample game's scenes (the arena, the movers) share in their script: a latent sleep,
// an event that changes state, and the defaults that keep a scene's actors awake, colliding and
// walking.
#pragma once

#include "VoFixtureScript.h"

// Sleep(Seconds) as a statement of state code.
void EmitSleep(FScriptAssembler& Code, float Seconds);
// A state's event that changes state: event <Name>(Actor Other) { GotoState(<Next>); }
void BuildStateChangingEvent(FFixtureScript& Script, UStruct* Owner, const char* Name, const char* Next);
// A state without code or functions of its own, which a saved level's state frame may name.
UState* BuildPlainState(FFixtureScript& Script, UClass* Class, const char* Name);
// It neither sleeps when nobody looks nor stands outside the collision it is given.
void GiveSceneDefaults(UClass* Class, float Radius, float Height);
// An AI pawn's defaults: a walker on the floor that blocks and is blocked, at full health, and
// walks at 200 units a second.
void GiveWalkerDefaults(UClass* Walker);

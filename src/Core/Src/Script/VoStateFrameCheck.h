// The check of a state frame that a load restored (a package's object, a map's actor, a saved
// game's): the frame decides which state's functions every call by name finds first and where
// the tick resumes the state code, so a frame the object's class could never have reached is
// dropped, with a warning, to the class's default state and the load goes on.
#pragma once

#include "VoTemplate.h"
#include "VoStack.h"

// Puts Object's frame back into its class's default state (no state, no code, every probe
// enabled, no latent action) with a warning that names the object and Reason.
void DropStateFrame(UObject* Object, const char* Reason);

// Checks the frame of each object of a load that has one, dropping those that fail. The code
// of the load must have been verified: a code position must start a statement the walk met.
void CheckLoadedStateFrames(const TArray<UObject*>& Loaded);

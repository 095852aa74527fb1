// The default palette ramp of the procedural textures: four runs of 64 from black through
// blue to white.
#pragma once

#include "VoTexture.h"

// Overwrites R, G and B of the 256 colours; A stays as it is.
void FillDefaultRamp(UPalette& Palette);

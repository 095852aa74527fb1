// What the textures built on a source texture (wet and ice) share: bringing the source's
// texels in, and enlarging a smaller source to their own size.
#pragma once

#include "VoTexture.h"

// Locks Texture at Time and lets it go, which loads its texels and advances its animation;
// nothing when it is none or Self.
void TouchSource(UTexture* Texture, UTexture* Self, double Time);
// Whether mip 0 holds all USize x VSize texels.
bool HoldsTexels(UTexture* Texture);
// Fills Out (Target's USize x VSize bytes) with Source's mip 0, each texel repeated by the
// power of two that Target is larger.
void EnlargeSource(uint8_t* Out, const UTexture& Target, UTexture& Source);

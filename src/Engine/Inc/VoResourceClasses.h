// The Engine package's resources: textures and palettes, fonts, sounds and music, meshes and
// models with the arrays of a level's geometry, the animation classes, and the level itself.
// Their owners give them their property lists.
#pragma once

#include "VoClassSchema.h"
#include "VoEngineClasses.h"
#include "VoFliTexture.h"
#include "VoLevel.h"
#include "VoModel.h"
#include "VoPolys.h"
#include "VoPrimitive.h"
#include "VoTexture.h"

VO_DECLARE_PLAIN_CLASS(UScriptedTexture, UTexture)
VO_DECLARE_PLAIN_CLASS(UFont, UObject)
VO_DECLARE_PLAIN_CLASS(USound, UObject)
VO_DECLARE_PLAIN_CLASS(UMusic, UObject)
VO_DECLARE_PLAIN_CLASS(UMesh, UPrimitive)
VO_DECLARE_PLAIN_CLASS(ULodMesh, UMesh)
VO_DECLARE_PLAIN_CLASS(UY3DMESHSTATE, UObject)
VO_DECLARE_PLAIN_CLASS(URenderIterator, UObject)

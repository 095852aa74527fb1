// The Engine package's resources: textures and palettes, fonts, sounds and music, meshes and
// models with the arrays of a level's geometry, the animation classes, and the level itself.
// Their owners give them their property lists.
#pragma once

#include "VoClassSchema.h"
#include "VoEngineClasses.h"
#include "VoFliTexture.h"
#include "VoFont.h"
#include "VoLevel.h"
#include "VoMesh.h"
#include "VoModel.h"
#include "VoPolys.h"
#include "VoPrimitive.h"
#include "VoScriptedTexture.h"
#include "VoSound.h"
#include "VoTexture.h"
#include "Y3DMeshStateObject.h"

VO_DECLARE_PLAIN_CLASS(URenderIterator, UObject)

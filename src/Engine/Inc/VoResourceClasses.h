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

// How an actor stands for several render items: its outer is the actor. The base class walks
// one item, the actor itself; script subclasses give their own items.
#define VO_PROPERTIES_URenderIterator(V, B, BOOLS) \
    V(Int, _, ItemCount, 1, 0, N)                  \
    V(Int, _, ItemIndex, 1, 0, N)                  \
    V(Object, APlayerPawn, Observer, 1, 0, N)

class URenderIterator : public UObject
{
    DECLARE_CLASS(URenderIterator, UObject)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_URenderIterator)

    // Checks the outer and the size against the script class; no items and no observer.
    void ConstructFields();

    virtual void Init(APlayerPawn* InObserver);
    virtual void First();
    virtual void Next();
    virtual UBOOL IsDone();
    virtual AActor* GetCurrent();
};
VO_CLASS_SCHEMA(URenderIterator)

// Effect actors with element pools, for the tests of the spark, fire, swarm, helix and chain
// modes: the actors stand in a physics map's hall, their pools are made as the effects' scripts
// make them (a pool head named by MultiMesh) and filled through the pool's own AllocElement.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PhysicsMapSupport.h"
#include "VoEffectClasses.h"
#include "VoTexture.h"
#include "Physics/VoEffectPhysics.h"
#include "VoText.h"

// Where the effect actors of the tests stand: in the hall, clear of its step.
inline const FVector EFFECT_SPOT(-512.0f, 0.0f, 128.0f);

// Gives the actor an empty pool: a fresh pool head, outer the actor.
inline UZETH_MultiMesh& GivePool(AActor& Actor)
{
    Actor.MultiMesh = static_cast<UZETH_MultiMesh*>(
        UObject::ConstructObject(UZETH_MultiMesh::StaticClass(), &Actor, NAME_None, 0, nullptr, GError));
    return *Actor.MultiMesh;
}

// A live element taken from the actor's pool: it comes first in the walk.
inline UZETH_MultiMesh& AddElement(AActor& Actor)
{
    return *UZETH_MultiMesh::AllocElement(Actor.MultiMesh, &Actor);
}

// The live elements of the actor's pool in the order the modes visit them.
inline std::vector<UZETH_MultiMesh*> LiveElements(const AActor& Actor)
{
    std::vector<UZETH_MultiMesh*> Live;
    for (UZETH_DllObject* Node = Actor.MultiMesh ? Actor.MultiMesh->Next : nullptr; Node && !Node->bFree;
         Node = Node->Next)
        Live.push_back(static_cast<UZETH_MultiMesh*>(Node));
    return Live;
}

// A texture of no image, for the modes that choose among textures.
inline UTexture* MakeTexture(AActor& Outer)
{
    return static_cast<UTexture*>(
        UObject::ConstructObject(UTexture::StaticClass(), &Outer, NAME_None, 0, nullptr, GError));
}

// Ticks of the actor's physics in the mode.
inline void RunMode(AActor& Actor, uint8_t Mode, float DeltaTime, int32_t Ticks = 1)
{
    Actor.Physics = Mode;
    for (int32_t i = 0; i < Ticks; i++)
        Actor.PerformPhysics(DeltaTime);
}

inline float Distance(const FVector& A, const FVector& B)
{
    return (A - B).Size();
}

inline bool IsFinite(const FVector& V)
{
    return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z);
}

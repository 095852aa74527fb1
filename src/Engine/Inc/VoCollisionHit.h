// The hit record of moves, traces and point checks.
//
// Every query fills a fresh record: Time 1.0 means nothing was hit, otherwise the fraction of
// the move done before the hit. Records of one query are linked through Next, nearest first.
#pragma once

#include "CoreTypes.h"
#include "VoMath.h"

class AActor;
class UPrimitive;

struct FCollisionHit
{
    FCollisionHit* Next;
    AActor* Actor;        // the actor hit; the level's info actor for the level's own geometry
    FVector Location;
    FVector Normal;
    UPrimitive* Primitive;
    float Time;
    int32_t Item;         // the BSP node hit on the level's geometry, else -1

    explicit FCollisionHit(float InTime = 1.f, FCollisionHit* InNext = nullptr);
};

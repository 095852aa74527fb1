// Collision changes that keep the level's collision hash in step: an actor that collides
// with actors is hashed with the cylinder it really has.
#include "VoActor.h"
#include "VoCollisionHash.h"

namespace
{
// Runs Change with the actor out of the hash, when it is hashed at all.
template<class TChange> void Rehash(AActor* Actor, TChange Change)
{
    FCollisionHashBase* Hash = Actor->GetLevelHash();
    if (Hash && Actor->bCollideActors)
        Hash->UnhashActor(Actor);
    Change();
    if (Hash && Actor->bCollideActors)
        Hash->HashActor(Actor);
}
}

void AActor::SetCollision(UBOOL NewCollideActors, UBOOL NewBlockActors, UBOOL NewBlockPlayers)
{
    Rehash(this, [&] {
        bCollideActors = NewCollideActors & 1;
        bBlockActors = NewBlockActors & 1;
        bBlockPlayers = NewBlockPlayers & 1;
    });
}

void AActor::SetCollisionSize(float NewRadius, float NewHeight)
{
    Rehash(this, [&] {
        CollisionRadius = NewRadius;
        CollisionHeight = NewHeight;
    });
}

// Collision changes that keep the level's collision hash in step: an actor that collides
// with actors is hashed with the cylinder it really has.
#include "VoActor.h"
#include "VoCollisionHash.h"
#include "VoLevel.h"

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

// Whether the actor, with its new cylinder, fits at Place: clear of the world's geometry
// (where the level may first move Place to room nearby) and encroaching on no one. The
// encroachment test brings the actor's touching up to date.
bool FitsAt(AActor* Actor, FVector& Place, UBOOL bFindSpot)
{
    ULevel* Level = Actor->XLevel;
    const FVector Extent(Actor->CollisionRadius, Actor->CollisionRadius, Actor->CollisionHeight);
    FCollisionHit Hit;
    const UBOOL bClear = bFindSpot ? Level->FindFreeSpot(Extent, Place, 0, 0)
                                   : Level->SinglePointCheck(Hit, Place, Extent, 0, Level->GetLevelInfo(), 0);
    return bClear && !Level->CheckEncroachment(Actor, Place, Actor->Rotation, 1);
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

UBOOL AActor::ResizeCollision(float NewRadius, float NewHeight, UBOOL bKeepBottom, UBOOL bFindSpot, UBOOL bKeepTop)
{
    if (bStatic)
        return 0;
    if (NewRadius == CollisionRadius && NewHeight == CollisionHeight)
        return 1;
    FVector Place = Location;
    bool bResized = true;
    Rehash(this, [&] {
        const float OldRadius = CollisionRadius;
        const float OldHeight = CollisionHeight;
        CollisionRadius = NewRadius;
        CollisionHeight = NewHeight;
        if (bKeepBottom)
            Place.Z += NewHeight - OldHeight;
        if (bKeepTop)
            Place.Z -= NewHeight - OldHeight;
        // Only actors that collide with the world must fit; the others change size anywhere.
        if (!bCollideWorld && !bPlacementCheck)
            return;
        bResized = FitsAt(this, Place, bFindSpot);
        XLevel->UnhashAfterScript(this); // the encroachment's touch events ran script
        if (bResized)
        {
            bJustFarMoved = 1;
            Location = Place;
        }
        else
        {
            CollisionRadius = OldRadius;
            CollisionHeight = OldHeight;
        }
    });
    if (!bResized)
        return 0;
    // An actor that need not fit keeps its Location; only OldLocation takes the shifted place.
    if (bKeepBottom || bKeepTop)
        OldLocation = Place;
    XLevel->UpdateActorZone(this, 0, 0);
    return 1;
}

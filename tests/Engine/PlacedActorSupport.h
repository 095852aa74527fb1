// An actor put into a level as the movement tests and the MoveActor benchmark want it: in the
// level's list and its collision hash, movable, colliding with and blocking everything, with
// the cylinder given and its zone set without events. The level needs its info and a hash.
#pragma once

#include "VoCollisionHash.h"
#include "VoLevel.h"
#include "VoResourceClasses.h"
#include "VoZoneClasses.h"

inline void PlaceBlockingActor(ULevel* Level, AActor* Actor, UMesh* Shape, const FVector& Location, float Radius,
                               float Height)
{
    Actor->Level = Level->GetLevelInfo();
    Actor->XLevel = Level;
    Actor->Mesh = Shape;
    Actor->bMovable = 1;
    Actor->bCollideActors = Actor->bCollideWorld = Actor->bBlockActors = Actor->bBlockPlayers = 1;
    Actor->Location = Location;
    Actor->CollisionRadius = Radius;
    Actor->CollisionHeight = Height;
    Level->Actors.AddItem(Actor);
    Level->Hash->HashActor(Actor);
    Level->UpdateActorZone(Actor, 1, 0);
}

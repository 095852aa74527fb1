// The player pawn's chest: the point whose zone decides whether the player's chest is under
// water, which the standing height places even while the pawn ducks or crawls.
#include "VoPawnClasses.h"

float AZETH_PlayerPawn::ChestOffset() const
{
    const float Height = Physics == PHYS_Swimming ? CollisionHeight : StandCollisionHeight;
    return Height * ChestHeight;
}

FVector AZETH_PlayerPawn::GetChestLocation() const
{
    return FVector(Location.X, Location.Y, Location.Z + ChestOffset());
}

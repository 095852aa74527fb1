// Small queries and moves of pawns: the collision box, the player's snap to a point, the turn
// toward DesiredRotation.
#include "VoPawnClasses.h"
#include "Physics/VoPawnMoves.h"

FVector APawn::GetCollisionExtent() const
{
    return FVector(CollisionRadius, CollisionRadius, CollisionHeight);
}

void APawn::RotateTowardDesired(float DeltaTime)
{
    AActor::UpdateRotation(DeltaTime);
}

// The far move would make the snap look like the whole move of the tick: OldLocation stays,
// and the camera may keep its place through LocationOffset.
int32_t AZETH_PlayerPawn::SnapTo(const FVector& Dest, int32_t bOffsetCamera)
{
    const FVector Saved = OldLocation;
    const int32_t Result = XLevel->FarMoveActor(this, Dest, 1, 1);
    OldLocation = Saved;
    if (bOffsetCamera && !SameVector(Saved, Location))
        LocationOffset = LocationOffset + (Saved - Location);
    return Result;
}

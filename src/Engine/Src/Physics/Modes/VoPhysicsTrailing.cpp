// Trailing: an actor glued to its Owner. A sprite keeps to the owner (offset by its own
// PrePivot, or held behind it at the distance of its Mass); anything else stands at the owner
// and faces as the owner does, or away from where the owner moves.
#include "Physics/VoPawnMoves.h"

namespace
{
constexpr int32_t DRAW_SPRITE = 1;
// Where an actor trailing a still owner faces.
constexpr FRotator STILL_OWNER_FACING(16384, 0, 0);

FVector SpriteTarget(const AActor& Actor, const AActor& Owner)
{
    if (Actor.bTrailOwnerPrePivot)
        return Owner.Location + Actor.PrePivot;
    if (Actor.bTrailOwnerRotation)
        return Owner.Location - (GMath.UnitCoords / Owner.Rotation).XAxis * Actor.Mass;
    return Owner.Location;
}

FRotator TrailFacing(const AActor& Actor, const AActor& Owner)
{
    if (Actor.bTrailOwnerRotation)
        return Owner.Rotation;
    if (!IsTinyVector(Owner.Velocity))
        return (-Owner.Velocity).Rotation();
    return STILL_OWNER_FACING;
}
}

void AActor::PhysicsTrailing()
{
    if (!Owner)
        return;
    if (DrawType == DRAW_SPRITE)
    {
        XLevel->FarMoveActor(this, SpriteTarget(*this, *Owner), 0, 1);
        return;
    }
    XLevel->FarMoveActor(this, Owner->Location, 0, 1);
    if (bDeleteMe || !Owner)
        return;
    FCollisionHit Hit;
    XLevel->MoveActor(this, FVector(), TrailFacing(*this, *Owner), Hit);
}

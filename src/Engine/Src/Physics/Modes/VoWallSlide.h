// The slide along a wall that flight and the friction slide share: the rest of a blocked move
// runs along the wall, and along a second wall by the crease of the two.
#pragma once

#include "Physics/VoPawnMoves.h"

// Hit blocked the move by Delta. Notify(Actor, Normal, Wall) reports each wall met; an actor
// that a report destroyed moves no further.
template<class TNotify>
void SlideAlongWalls(AActor& Actor, const FVector& Delta, const FVector& DesiredDir, const FCollisionHit& Hit,
                     TNotify Notify)
{
    FVector OldHitNormal = Hit.Normal;
    Notify(Actor, OldHitNormal, Hit.Actor);
    if (Actor.bDeleteMe)
        return;
    FVector Slide = (Delta - OldHitNormal * DotOf(Delta, OldHitNormal)) * TimeLeftOf(Hit.Time);
    if (DotOf(Slide, Delta) < 0.0f)
        return;
    const FCollisionHit Second = MoveBy(Actor, Slide);
    if (!Blocked(Second) || Actor.bDeleteMe)
        return;
    FVector SecondNormal = Second.Normal;
    Notify(Actor, SecondNormal, Second.Actor);
    if (Actor.bDeleteMe)
        return;
    AActor::AdjustForSecondWall(DesiredDir, Slide, SecondNormal, OldHitNormal, Second.Time);
    MoveBy(Actor, Slide);
}

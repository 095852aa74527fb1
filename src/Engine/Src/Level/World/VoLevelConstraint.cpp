// A pawn's movement constraint: an actor whose cylinder the pawn stays inside or outside of,
// as its script allows each time a move would cross the edge.
#include <cmath>

#include "VoEngineEvents.h"
#include "VoLevel.h"
#include "VoPawnClasses.h"

namespace
{
// Strictly inside the constraint's height and its radius, taken as a sphere's.
bool IsInsideConstraint(const AActor* Constraint, const FVector& Location)
{
    return std::fabs(Location.Z - Constraint->Location.Z) < Constraint->CollisionHeight &&
           (Location - Constraint->Location).Size() < Constraint->CollisionRadius;
}

// The pawn's answer to a crossing; no answer (or no script yet) forbids it.
UBOOL AsksToCross(APawn* Pawn, FName Event)
{
    FBoolResultParms Parms{};
    Pawn->CallEvent(Pawn->FindFunctionOrFail(Event), &Parms);
    return Parms.ReturnValue;
}
}

UBOOL ULevel::CheckMovementConstraint(APawn* Pawn, const FVector& Location)
{
    if (!Pawn->MovementConstraintActor)
        return 0;
    const bool bInside = IsInsideConstraint(Pawn->MovementConstraintActor, Location);
    if (bInside != static_cast<bool>(Pawn->bOutsideConstraint))
        return 0; // on the side the pawn is on
    if (!AsksToCross(Pawn, bInside ? ENGINE_CanIEnterMovementConstraint : ENGINE_CanIExitMovementConstraint))
        return 1;
    Pawn->bOutsideConstraint = !bInside;
    return 0;
}

UBOOL ULevel::ConstraintForbids(AActor* Actor, const FVector& Location)
{
    auto* Pawn = Actor->bPawnActor ? Cast<APawn>(Actor) : nullptr;
    return Pawn && CheckMovementConstraint(Pawn, Location);
}

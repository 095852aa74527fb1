// What the latent move natives of pawns share with their steering.
#pragma once

#include "VoPawnClasses.h"

// The unit vector of the actor's Rotation.
FVector FacingOf(const AActor& Actor);

// A pawn that cannot strafe while swimming or flying: it always accelerates along its facing
// and steers only by turning.
bool IsGlider(const APawn& Pawn);

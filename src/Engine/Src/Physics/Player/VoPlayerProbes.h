// What the player's obstacle probes and its walking share: the kind of an obstacle hit, the
// texture of a node of the level's geometry, and the step node that walking remembers.
#pragma once

#include "VoPawnClasses.h"

// The obstacle that a hit names, as the player's SurfaceHitType records it.
enum ESurfaceHit : uint8_t
{
    SURFHIT_None = 0,   // no actor, or no node named
    SURFHIT_Actor = 1,  // an actor that is neither the level's geometry nor a mover
    SURFHIT_Mover = 2,
    SURFHIT_Level = 3,  // the level's geometry
    SURFHIT_Ladder = 4, // the level's geometry with a climbable texture
};

ESurfaceHit ClassifySurfaceHit(const FCollisionHit& Hit);

inline bool IsLevelGeometry(ESurfaceHit Kind)
{
    return Kind == SURFHIT_Level || Kind == SURFHIT_Ladder;
}

// The texture of the surface of the node a hit names, in the model it hit (the level's when
// the hit names none); null when the surface has none.
UTexture* HitSurfaceTexture(const AActor& Actor, const FCollisionHit& Hit);

// The BSP node of the obstacle that the player's last step up climbed: one value for every
// player, kept between ticks, NO_STEP_NODE when walking has not stepped.
inline constexpr int32_t NO_STEP_NODE = -2;
extern int32_t GLastStepNode;
// Forgets the last step, as at program start.
void ResetLastStepNode();

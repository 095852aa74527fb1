// The reach flags a pawn's abilities allow.
#include "VoLevel.h"
#include "VoPawnClasses.h"

// Each ability adds its flag; as a link needs all its flags in the mask, one with Walk and Jump is
// closed to a pawn that cannot jump.
int32_t APawn::ReachMask() const
{
    int32_t Mask = 0;
    if (bCanWalk)
        Mask |= REACH_Walk;
    if (bCanFly)
        Mask |= REACH_Fly;
    if (bCanSwim)
        Mask |= REACH_Swim;
    if (bCanJump)
        Mask |= REACH_Jump;
    if (bCanOpenDoors)
        Mask |= REACH_Door;
    if (bCanUseSpecialPaths)
        Mask |= REACH_Special;
    if (bIsPlayer)
        Mask |= REACH_PlayerOnly;
    return Mask;
}

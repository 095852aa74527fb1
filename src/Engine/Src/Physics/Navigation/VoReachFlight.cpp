// Ballistic flight for the reachability tests: where a pawn in free flight comes down, and
// whether a jump toward a point gets closer to it.
#include "VoReachPrivate.h"

namespace
{
inline constexpr float FLIGHT_STEP = 0.1f;
inline constexpr int32_t FLIGHT_STEPS = 35;    // a flight still airborne after this many gives up
inline constexpr float FLIGHT_SPEED_LIMIT_SQUARED = 2500000.0f;

// A flight step that hit something too steep to land on slides along it (and along a second
// wall); true when one of those moves comes down on walkable floor.
bool SlideLands(APawn& Pawn, const FVector& Delta, const FCollisionHit& Hit)
{
    const FVector OldNormal = Hit.Normal;
    FVector Slide = (Delta - Hit.Normal * DotOf(Delta, Hit.Normal)) * TimeLeftOf(Hit.Time);
    if (DotOf(Slide, Delta) < 0.0f)
        return false;
    const FCollisionHit Second = TestMove(Pawn, Slide);
    if (!Blocked(Second))
        return false;
    bool bLanded = IsWalkableFloor(Second);
    AActor::AdjustForSecondWall(Delta.SafeNormal(), Slide, Second.Normal, OldNormal, Second.Time);
    bLanded |= IsWalkableFloor(TestMove(Pawn, Slide));
    return bLanded;
}
}

void APawn::PredictLanding(FVector& Vel, FVector& Landing, int32_t bStay)
{
    const FVector Start = Location;
    for (int32_t Steps = 1;; Steps++)
    {
        const AZoneInfo* Zone = ZoneOf(*this);
        Vel = Vel * (1.0f - FLIGHT_STEP * Zone->ZoneFluidFriction) + Zone->ZoneGravity * FLIGHT_STEP;
        const FVector Delta = (Vel + Zone->ZoneVelocity) * FLIGHT_STEP;
        const FCollisionHit Hit = TestMove(*this, Delta);
        bool bLanded = IsInWater(*this);
        if (!bLanded && Blocked(Hit))
            bLanded = IsWalkableFloor(Hit) || SlideLands(*this, Delta, Hit);
        // Outside the world, too long or too fast: no landing, even on this last step.
        if (Region.ZoneNumber == 0 || Steps > FLIGHT_STEPS || SizeSquaredOf(Vel) > FLIGHT_SPEED_LIMIT_SQUARED)
        {
            MoveBackTo(*this, Start);
            break;
        }
        if (bLanded)
            break;
    }
    Landing = Location;
    if (!bStay)
        MoveBackTo(*this, Start);
}

int32_t APawn::TestJump(FVector Dest, FVector& JumpVel, FVector& Landing, int32_t bStay)
{
    const FVector Start = Location;
    JumpVel.Z = JumpZ;
    ComputeJumpVelocity(Dest, JumpVel);
    FVector Flight = JumpVel;
    PredictLanding(Flight, Landing, 1);
    int32_t bGains = 0;
    if (!ZoneHurts(*this, ZoneOfRegion(*this, FootRegion)) && (bCanSwim || !IsInWater(*this)))
        bGains = (Dest - Start).Size() - (Dest - Location).Size() > 8.0f;
    if (!bStay)
        MoveBackTo(*this, Start);
    return bGains;
}

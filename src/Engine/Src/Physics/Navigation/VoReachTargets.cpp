// Whether a pawn could reach a point or an actor: the cheap refusals (distance, zones, sight)
// first, then the loop test of the pawn's movement.
#include <algorithm>
#include <cmath>

#include "VoItemClasses.h"
#include "VoMarkerClasses.h"
#include "VoNavigationClasses.h"
#include "VoReachPrivate.h"

namespace
{
inline constexpr float FAR_SQUARED = 640000.0f; // 800 units
inline constexpr float POINT_REACH_RADIUS = 15.0f;

FVector EyesOf(const APawn& Pawn)
{
    return Pawn.Location + FVector(0.0f, 0.0f, Pawn.BaseEyeHeight);
}

// How near the pawn must come to an actor goal to have reached it. For a pawn goal within
// melee reach already, 0 with bInReach set.
float ReachRadiusFor(const APawn& Pawn, const AActor& Goal, float DistSquared, bool& bInReach)
{
    bInReach = false;
    if (Goal.IsA(APawn::StaticClass()))
    {
        const float Melee = std::min(1.5f * Pawn.CollisionRadius, Pawn.MeleeRange);
        const float Radius = Pawn.CollisionRadius + Melee + Goal.CollisionRadius;
        if (Radius * Radius >= DistSquared)
        {
            bInReach = true;
            return 0.0f;
        }
        return DistSquared > FAR_SQUARED ? std::max(std::sqrt(DistSquared) - 800.0f, Radius) : Radius;
    }
    if (Goal.IsA(AInventory::StaticClass()) || Goal.IsA(ATrigger::StaticClass()))
        return Goal.CollisionRadius + Pawn.CollisionRadius - 2.0f;
    return POINT_REACH_RADIUS;
}

// Touching the goal counts as arriving only for pawns, blocking actors and warp markers: an
// item that blocks nothing is reached by distance alone.
AActor* ArrivalGoal(AActor* Goal)
{
    const bool bArrivesByTouch = Goal->IsA(APawn::StaticClass()) || Goal->bBlockActors ||
                                 Goal->IsA(AWarpZoneMarker::StaticClass());
    return bArrivesByTouch ? Goal : nullptr;
}
}

int32_t APawn::PointReachable(FVector Dest, int32_t bKnowVisible)
{
    const FVector Away = Dest - Location;
    if (Away.X * Away.X + Away.Y * Away.Y > FAR_SQUARED)
        return 0;
    const AZoneInfo* DestZone = XLevel->Model->ZoneRegionAt(Level, Dest).Zone;
    if (!DestZone)
        DestZone = Level;
    if (!IsInWater(*this) && !bCanSwim && DestZone->bZoneIsWater)
        return 0;
    if (!ZoneOfRegion(*this, FootRegion)->bZonePain && ZoneHurts(*this, DestZone))
        return 0;
    if (!bKnowVisible && Blocked(CheckLine(*this, EyesOf(*this), Dest)))
        return 0;
    SnapToFreeSpot(*this, Dest);
    return TestReach(Dest, POINT_REACH_RADIUS, nullptr);
}

int32_t APawn::ActorReachable(AActor* Goal, int32_t bKnowVisible)
{
    if (!Goal)
        return 0;
    const float DistSquared = SizeSquaredOf(Goal->Location - Location);
    if (auto* GoalPawn = Cast<APawn>(Goal))
    {
        if (ZoneHurts(*this, ZoneOfRegion(*Goal, GoalPawn->FootRegion)))
            return 0;
    }
    else if (!GIsEditor && (DistSquared > FAR_SQUARED || ZoneHurts(*this, ZoneOf(*Goal))))
    {
        return 0;
    }
    if (ZoneOf(*Goal)->bZoneIsWater && !bCanSwim)
        return 0;
    if (!bKnowVisible)
    {
        const FCollisionHit Sight = CheckLine(*this, EyesOf(*this), Goal->Location);
        if (Blocked(Sight) && Sight.Actor != Goal)
            return 0;
    }
    bool bInReach = false;
    const float ReachRadius = ReachRadiusFor(*this, *Goal, DistSquared, bInReach);
    if (bInReach)
        return 1;
    FVector Dest = Goal->Location;
    SnapToFreeSpot(*this, Dest);
    return TestReach(Dest, ReachRadius, ArrivalGoal(Goal));
}

// The loops of the reachability tests: steps toward a point, flying, swimming or walking, each
// handing over to another kind of movement where the way leads into or out of water or air,
// and the pawn put back where it began.
#include <algorithm>
#include <cmath>

#include "VoNavigationClasses.h"
#include "VoReachPrivate.h"

namespace
{
inline constexpr int32_t MAX_REACH_STEPS = 101;
inline constexpr float FULL_STEP_PROGRESS = 4.1f;
inline constexpr float LAST_STEP_PROGRESS = 8.0f;

// A loop test's start: where the pawn stood and how it moved, given back at the end.
class FReachLoop
{
public:
    explicit FReachLoop(APawn& InPawn) : Pawn(InPawn), Location(InPawn.Location), Velocity(InPawn.Velocity) {}

    // A goal that is a warp zone's marker counts as reached in that zone. The flags when
    // reached, else 0.
    int32_t Finish(bool bSuccess, int32_t Flags, AActor* Goal) const
    {
        if (!bSuccess)
            if (const auto* Marker = Cast<AWarpZoneMarker>(Goal))
                bSuccess = Marker->markedWarpZone == Pawn.Region.Zone;
        MoveBackTo(Pawn, Location);
        Pawn.Velocity = Velocity;
        return bSuccess ? Flags : 0;
    }

private:
    APawn& Pawn;
    FVector Location;
    FVector Velocity;
};

// The next step along Dir: all of it when it is shorter than a full step (which must then make
// more progress), else a full step.
void NextStep(const FVector& Dir, float DistSquared, float StepLength, FVector& Delta, float& MinDist)
{
    if (DistSquared < StepLength * StepLength)
    {
        Delta = Dir;
        MinDist = LAST_STEP_PROGRESS;
    }
    else
    {
        Delta = Dir.SafeNormal() * StepLength;
        MinDist = FULL_STEP_PROGRESS;
    }
}

// The flying and swimming loops' answer when the pawn is within reach of Dest already.
inline constexpr int32_t STEP_Arrived = 2;

// One repetition of the flying or swimming loop: STEP_Arrived when the pawn is close enough
// to Dest, else the result of Step(Delta, MinDist) toward it.
template<class FStep> int32_t StepThroughSpace(APawn& Pawn, const FVector& Dest, float ReachRadius, FStep Step)
{
    const FVector Dir = Dest - Pawn.Location;
    const float DistSquared = SizeSquaredOf(Dir);
    if (DistSquared <= ReachRadius * ReachRadius && std::fabs(Dir.Z) <= Pawn.CollisionHeight)
        return STEP_Arrived;
    FVector Delta;
    float MinDist;
    NextStep(Dir, DistSquared, std::max(200.0f, Pawn.CollisionRadius), Delta, MinDist);
    return Step(Delta, MinDist);
}

// The walking loop's arrival: on Dest's level, or on a slope whose fall or rise between the
// pawn and the goal the collision sizes cover.
bool ArrivesWalking(const APawn& Pawn, float Dz, float HeightTolerance, float FloorNormalZ, const AActor* Goal)
{
    if (std::fabs(Dz) < HeightTolerance)
        return true;
    if (!(FloorNormalZ > 0.7f && FloorNormalZ < 0.95f))
        return false;
    const float Slope = std::sqrt(1.0f / (FloorNormalZ * FloorNormalZ) - 1.0f);
    if (Dz < 0.0f && Slope * Pawn.CollisionRadius + Pawn.CollisionHeight > -Dz)
        return true;
    const float GoalRadius = Goal ? Goal->CollisionRadius : 46.0f;
    return GoalRadius > Pawn.CollisionRadius &&
           Slope * (GoalRadius + 15.0f - Pawn.CollisionRadius) + HeightTolerance > Dz;
}
}

int32_t APawn::TestFlyReach(FVector Dest, float ReachRadius, int32_t ReachFlags, AActor* Goal)
{
    ReachFlags |= REACH_Fly;
    const FReachLoop Loop(*this);
    bool bSuccess = false;
    for (int32_t i = 0; i < MAX_REACH_STEPS; i++)
    {
        const int32_t Step = StepThroughSpace(*this, Dest, ReachRadius, [&](FVector& Delta, float MinDist) {
            return FlyStep(Delta, Goal, MinDist, 0);
        });
        bSuccess = Step == REACHSTEP_TouchedGoal || Step == STEP_Arrived;
        if (Step != REACHSTEP_Moved)
            break;
        if (IsInWater(*this))
        {
            if (bCanSwim && !ZoneHurts(*this, ZoneOf(*this)))
            {
                ReachFlags = TestSwimReach(Dest, ReachRadius, ReachFlags, Goal);
                bSuccess = ReachFlags != 0;
            }
            break;
        }
    }
    return Loop.Finish(bSuccess, ReachFlags, Goal);
}

int32_t APawn::TestSwimReach(FVector Dest, float ReachRadius, int32_t ReachFlags, AActor* Goal)
{
    ReachFlags |= REACH_Swim;
    const FReachLoop Loop(*this);
    bool bSuccess = false;
    for (int32_t i = 0; i < MAX_REACH_STEPS; i++)
    {
        const int32_t Step = StepThroughSpace(*this, Dest, ReachRadius, [&](FVector& Delta, float MinDist) {
            return SwimStep(Delta, Goal, MinDist, 0);
        });
        if (Step == STEP_Arrived)
        {
            bSuccess = true;
            break;
        }
        bSuccess = Step == REACHSTEP_TouchedGoal;
        if (IsInWater(*this))
        {
            if (ZoneHurts(*this, ZoneOf(*this)))
            {
                bSuccess = false;
                break;
            }
            if (Step != REACHSTEP_Moved)
                break;
            continue;
        }
        // Out of the water: on by air, or climbing out onto a bank not far above.
        if (bCanFly)
        {
            ReachFlags = TestFlyReach(Dest, ReachRadius, ReachFlags, Goal);
            bSuccess = ReachFlags != 0;
        }
        else if (bCanWalk && Dest.Z < Location.Z + 50.0f + MaxStepHeight)
        {
            const float Climb = std::max(MaxStepHeight + CollisionHeight, Dest.Z - Location.Z);
            if (!Blocked(TestMove(*this, FVector(0.0f, 0.0f, Climb))))
            {
                bSuccess = TestFlyReach(Dest, ReachRadius, ReachFlags, Goal) != 0;
                ReachFlags = REACH_Walk;
            }
        }
        break;
    }
    return Loop.Finish(bSuccess, ReachFlags, Goal);
}

int32_t APawn::TestWalkReach(FVector Dest, float ReachRadius, int32_t ReachFlags, AActor* Goal)
{
    ReachFlags |= REACH_Walk;
    const FReachLoop Loop(*this);
    float StepLength = GIsEditor ? 16.0f : std::max(128.0f, CollisionRadius);
    bool bSuccess = false;

    // Aim at the height a pawn standing on the floor under Dest would have.
    FCollisionHit Hit = CheckLine(*this, Dest, Dest - FVector(0.0f, 0.0f, 53.0f));
    if (Blocked(Hit))
        Dest.Z = Dest.Z - 50.0f * Hit.Time + CollisionHeight;
    const float HeightTolerance = Goal ? std::max(CollisionHeight, Goal->CollisionHeight) : CollisionHeight;

    int32_t Step = REACHSTEP_Moved;
    for (int32_t i = 0; i < MAX_REACH_STEPS && Step == REACHSTEP_Moved; i++)
    {
        const FVector Dir(Dest.X - Location.X, Dest.Y - Location.Y, 0.0f);
        const float DistSquared = SizeSquaredOf(Dir);
        const float Dz = Dest.Z - Location.Z;
        const double Rise = static_cast<double>(Dz) - static_cast<double>(HeightTolerance);
        if (Dz > HeightTolerance && 0.8 * Rise * Rise > static_cast<double>(DistSquared))
            break; // too steep above
        if (DistSquared <= ReachRadius * ReachRadius)
        {
            bSuccess = ArrivesWalking(*this, Dz, HeightTolerance, Hit.Normal.Z, Goal);
            break;
        }
        FVector Delta;
        float MinDist;
        NextStep(Dir, DistSquared, StepLength, Delta, MinDist);
        Step = WalkStep(Delta, Hit, Goal, MinDist, 0);
        if (Step == REACHSTEP_TouchedGoal)
        {
            bSuccess = true;
            Step = REACHSTEP_Blocked;
        }
        else if (Step != REACHSTEP_Moved)
        {
            if (Region.ZoneNumber == 0)
            {
                bSuccess = false;
                Step = REACHSTEP_Blocked;
            }
            else if (bCanFly)
            {
                ReachFlags = TestFlyReach(Dest, ReachRadius, ReachFlags, Goal);
                bSuccess = ReachFlags != 0;
                Step = REACHSTEP_Blocked;
            }
            else if (bCanJump)
            {
                ReachFlags |= REACH_Jump;
                FVector JumpVel = Dir.SafeNormal() * GroundSpeed;
                FVector Landing;
                Step = Step == REACHSTEP_Fall ? TestJump(Dest, JumpVel, Landing, 1) : TestHighStep(JumpVel);
            }
            else if (Step == REACHSTEP_Fall && StepLength > MaxStepHeight)
            {
                StepLength = MaxStepHeight; // on in short steps along the edge
                Step = REACHSTEP_Moved;
            }
        }
        if (ZoneHurts(*this, ZoneOfRegion(*this, FootRegion)))
        {
            bSuccess = false;
            Step = REACHSTEP_Blocked;
        }
        if (IsInWater(*this))
        {
            Step = REACHSTEP_Blocked;
            if (bCanSwim && !ZoneHurts(*this, ZoneOf(*this)))
            {
                ReachFlags = TestSwimReach(Dest, ReachRadius, ReachFlags, Goal);
                bSuccess = ReachFlags != 0;
            }
        }
    }
    return Loop.Finish(bSuccess, ReachFlags, Goal);
}

int32_t APawn::TestReach(FVector Dest, float ReachRadius, AActor* Goal)
{
    if (IsInWater(*this))
        return TestSwimReach(Dest, ReachRadius, 0, Goal);
    if (Physics == PHYS_Walking || Physics == PHYS_Swimming)
        return TestWalkReach(Dest, ReachRadius, 0, Goal);
    if (Physics == PHYS_Flying)
        return TestFlyReach(Dest, ReachRadius, 0, Goal);
    return 0;
}

// The single steps of the reachability tests: one test move toward the destination, flying,
// swimming or walking, and the high step a creature may try where walking is blocked.
#include "VoNavigationClasses.h"
#include "VoReachPrivate.h"

namespace
{
// The assist's raised step when it has one.
void RaiseByAssist(const AActor* Actor, FVector& Up)
{
    const auto* Assist = Cast<AZETH_NavigationAssist>(const_cast<AActor*>(Actor));
    if (Assist && Assist->MaxStepHeightOverride > 0.0f)
        Up = FVector(0.0f, 0.0f, Assist->MaxStepHeightOverride);
}

// The step up: MaxStepHeight against gravity, unless a navigation assist that the pawn
// overlaps raises it. The editor has no touches, so it looks for overlaps among every actor;
// the last assist found wins.
FVector StepUpOf(const APawn& Pawn, float GravitySign)
{
    FVector Up(0.0f, 0.0f, -GravitySign * Pawn.MaxStepHeight);
    if (GIsEditor)
    {
        const TArray<AActor*>& Actors = Pawn.XLevel->Actors;
        for (int32_t i = 0; i < Actors.Num(); i++)
            if (Actors(i) && Actors(i)->IsA(AZETH_NavigationAssist::StaticClass()) &&
                Actors(i)->CollisionCylindersOverlap(&Pawn))
                RaiseByAssist(Actors(i), Up);
    }
    else
    {
        for (const AActor* Actor : Pawn.Touching)
            RaiseByAssist(Actor, Up);
    }
    return Up;
}

// The first half of a fly or swim step blocked early: the rest of Delta from MaxStepHeight
// higher. True when that move touched the goal.
bool RetryHigher(APawn& Pawn, FVector& Delta, const FCollisionHit& Blocker, AActor* Goal)
{
    Delta = Delta * TimeLeftOf(Blocker.Time);
    TestMove(Pawn, FVector(0.0f, 0.0f, Pawn.MaxStepHeight));
    return TouchedGoal(TestMove(Pawn, Delta), Goal);
}

int32_t EndOfStep(APawn& Pawn, const FVector& Start, float MinDist, int32_t bAdjust)
{
    return MovedFarEnough(Pawn, Start, MinDist, bAdjust) ? REACHSTEP_Moved : REACHSTEP_Blocked;
}
}

int32_t APawn::FlyStep(FVector& Delta, AActor* Goal, float MinDist, int32_t bAdjust)
{
    const FVector Start = Location;
    const FCollisionHit Hit = TestMove(*this, Delta);
    if (TouchedGoal(Hit, Goal))
        return REACHSTEP_TouchedGoal;
    if (Blocked(Hit) && RetryHigher(*this, Delta, Hit, Goal))
        return REACHSTEP_TouchedGoal;
    return EndOfStep(*this, Start, MinDist, bAdjust);
}

int32_t APawn::SwimStep(FVector& Delta, AActor* Goal, float MinDist, int32_t bAdjust)
{
    const FVector Start = Location;
    const FCollisionHit Hit = TestMove(*this, Delta);
    if (TouchedGoal(Hit, Goal))
        return REACHSTEP_TouchedGoal;
    if (!IsInWater(*this))
    {
        // Out of the water: back to the last point found in it.
        FVector Wet = Start;
        FVector Surface = Location;
        FindWaterSurface(Wet, Surface);
        if (!SameVector(Surface, Location))
            TestMove(*this, Surface - Location);
        return REACHSTEP_Blocked;
    }
    if (Blocked(Hit) && RetryHigher(*this, Delta, Hit, Goal))
        return REACHSTEP_TouchedGoal;
    return EndOfStep(*this, Start, MinDist, bAdjust);
}

int32_t APawn::WalkStep(FVector& Delta, FCollisionHit& Hit, AActor* Goal, float MinDist, int32_t bAdjust)
{
    const FVector Start = Location;
    Delta.Z = 0.0f;
    const float GravitySign = ZoneOf(*this)->ZoneGravity.Z > 0.0f ? 1.0f : -1.0f;
    TestMoveInto(*this, Delta, Hit);
    const bool bTouched = TouchedGoal(Hit, Goal);
    if (!bTouched && Blocked(Hit))
    {
        const FVector Up = StepUpOf(*this, GravitySign);
        Delta = Delta * TimeLeftOf(Hit.Time);
        TestMoveInto(*this, Up, Hit);
        TestMoveInto(*this, Delta, Hit);
        if (TouchedGoal(Hit, Goal))
            return REACHSTEP_TouchedGoal;
        // Down by the pawn's own step, however high an assist let it climb.
        TestMoveInto(*this, FVector(0.0f, 0.0f, GravitySign * MaxStepHeight), Hit);
        if (TouchedGoal(Hit, Goal))
            return REACHSTEP_TouchedGoal;
        if (Blocked(Hit) && !IsWalkableFloor(Hit))
        {
            MoveBackTo(*this, Start);
            return REACHSTEP_Blocked;
        }
    }
    // The floor within a step and a little below.
    const FVector Before = Location;
    TestMoveInto(*this, FVector(0.0f, 0.0f, GravitySign * (MaxStepHeight + 2.0f)), Hit);
    if (!Blocked(Hit))
    {
        MoveBackTo(*this, bAdjust ? Start : Before);
        return REACHSTEP_Fall;
    }
    if (!IsWalkableFloor(Hit))
    {
        MoveBackTo(*this, Start);
        return REACHSTEP_Fall;
    }
    if (!MovedFarEnough(*this, Start, MinDist, bAdjust))
        return REACHSTEP_Blocked;
    return bTouched ? REACHSTEP_TouchedGoal : REACHSTEP_Moved;
}

int32_t APawn::TestHighStep(FVector Dir)
{
    const float StepHeight = MaxStepHeight;
    MaxStepHeight = 48.0f;
    FVector Delta = Dir.SafeNormal() * StepHeight;
    FCollisionHit Hit;
    const int32_t Step = WalkStep(Delta, Hit, nullptr, 4.1f, 1);
    MaxStepHeight = StepHeight;
    return Step == REACHSTEP_TouchedGoal ? REACHSTEP_Moved : Step;
}

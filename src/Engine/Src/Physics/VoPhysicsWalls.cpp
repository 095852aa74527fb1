// Walls met by the moving modes: whether a wall is worth a "HitWall", and the step up a pawn
// tries when its move is blocked.
#include <cmath>

#include "VoPawnClasses.h"
#include "VoPawnMoves.h"

namespace
{
constexpr double LOW_WALL_NORMAL_Z = 0.2;
// A wall this low is stepped again from the top of the step while this much move is left.
constexpr float RESTEP_MOVE_LEFT = 144.0f;
constexpr float STEEPEST_STEP_TOP = 0.75f;
}

void AActor::NotifyHitWall(FVector& HitNormal, AActor* Wall)
{
    if (!Wall || Wall->IsA(APawn::StaticClass()))
        return;
    auto* Pawn = Cast<APawn>(this);
    if (!Pawn)
    {
        EventHitWall(*this, HitNormal, Wall);
        return;
    }
    if (IsZeroVector(Acceleration))
        return;
    FVector Dir = (Pawn->Destination - Location).SafeNormal();
    if (Physics == PHYS_Walking)
    {
        Dir.Z = 0.0f;
        HitNormal.Z = 0.0f;
    }
    // A wall the pawn walks along, not into, is no news.
    if (DotOf(Dir, HitNormal) > Pawn->MinHitWall)
        return;
    if (IsProbeEnabled(NAME_HitWall))
        EventHitWall(*this, HitNormal, Wall);
    else if (Physics != PHYS_Falling)
    {
        Pawn->bWallBlockedMove = 1;
        Pawn->MoveTimer = -1.0f;
    }
}

void APawn::ClimbStep(const FVector& GravDir, const FVector& DesiredDir, FVector& Delta, FCollisionHit& Hit)
{
    const FVector StepDown = GravDir * MaxStepHeight;
    MoveInto(*this, -StepDown, Hit);
    MoveInto(*this, Delta, Hit);
    const float ForwardTime = Hit.Time;
    if (Blocked(Hit))
    {
        if (std::fabs(static_cast<double>(Hit.Normal.Z)) < LOW_WALL_NORMAL_Z &&
            SizeSquaredOf(Delta) * ForwardTime > RESTEP_MOVE_LEFT)
        {
            FVector Rest = Delta * TimeLeftOf(ForwardTime);
            ClimbStep(GravDir, DesiredDir, Rest, Hit);
            if (Physics == PHYS_Falling)
                return;
        }
        else
        {
            NotifyHitWall(Hit.Normal, Hit.Actor);
            const FVector OldHitNormal = Hit.Normal;
            const FVector OldDelta = Delta;
            Delta = (Delta - Hit.Normal * DotOf(Delta, Hit.Normal)) * TimeLeftOf(ForwardTime);
            if (DotOf(Delta, OldDelta) >= 0.0f)
            {
                MoveInto(*this, Delta, Hit);
                if (Blocked(Hit))
                {
                    NotifyHitWall(Hit.Normal, Hit.Actor);
                    if (Physics == PHYS_Falling)
                        return;
                    AdjustForSecondWall(DesiredDir, Delta, Hit.Normal, OldHitNormal, Hit.Time);
                    MoveInto(*this, Delta, Hit);
                }
            }
        }
    }
    // Down again; a top too steep to stand on undoes the step.
    MoveInto(*this, StepDown, Hit);
    if (Blocked(Hit) && Hit.Normal.Z < STEEPEST_STEP_TOP)
    {
        MoveInto(*this, -Delta * ForwardTime, Hit);
        MoveInto(*this, StepDown, Hit);
        if (Blocked(Hit))
            NotifyHitWall(Hit.Normal, Hit.Actor);
    }
    // What the step down did not use slides along the surface it reached.
    const FVector Slide = (StepDown - Hit.Normal * DotOf(StepDown, Hit.Normal)) * TimeLeftOf(Hit.Time);
    if (DotOf(Slide, StepDown) >= 0.0f)
        MoveInto(*this, Slide, Hit);
}

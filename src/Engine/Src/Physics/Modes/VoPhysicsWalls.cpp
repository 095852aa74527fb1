// Walls met by the moving modes: whether a wall is worth a "HitWall", and the step up a pawn
// tries when its move is blocked.
#include <cmath>

#include "VoNavigationClasses.h"
#include "VoPawnClasses.h"
#include "Physics/VoPawnMoves.h"

namespace
{
constexpr double LOW_WALL_NORMAL_Z = 0.2;
// A wall this low is stepped again from the top of the step while this much move is left.
constexpr float RESTEP_MOVE_LEFT = 144.0f;

// Whether a pawn that accelerates in Dir (flattened with the normal while it walks) runs into
// the wall rather than along it: then "HitWall", or, where the state disables it, the move is
// marked as blocked.
void NotifyPawnOfWall(APawn& Pawn, FVector Dir, FVector& HitNormal, AActor* Wall)
{
    if (Pawn.Physics == PHYS_Walking)
    {
        Dir.Z = 0.0f;
        HitNormal.Z = 0.0f;
    }
    if (DotOf(Dir, HitNormal) > Pawn.MinHitWall)
        return;
    if (Pawn.IsProbeEnabled(NAME_HitWall))
        EventHitWall(Pawn, HitNormal, Wall);
    else if (Pawn.Physics != PHYS_Falling)
    {
        Pawn.bWallBlockedMove = 1;
        Pawn.MoveTimer = -1.0f;
    }
}

bool IgnoresWall(const AActor* Wall)
{
    return !Wall || Wall->IsA(APawn::StaticClass());
}

// The first part of a step up: up, then forward by Delta. A low wall met with much of the move
// left is stepped again from there (Restep); another wall is slid along, and a second one by
// the crease of the two, each reported through Notify. False when the pawn fell meanwhile.
template<class TRestep, class TNotify>
bool ClimbForward(APawn& Pawn, const FVector& Up, const FVector& DesiredDir, FVector& Delta, FCollisionHit& Hit,
                  float& ForwardTime, TRestep Restep, TNotify Notify)
{
    MoveInto(Pawn, Up, Hit);
    MoveInto(Pawn, Delta, Hit);
    ForwardTime = Hit.Time;
    if (!Blocked(Hit))
        return true;
    if (std::fabs(static_cast<double>(Hit.Normal.Z)) < LOW_WALL_NORMAL_Z &&
        SizeSquaredOf(Delta) * ForwardTime > RESTEP_MOVE_LEFT)
    {
        FVector Rest = Delta * (1.0f - ForwardTime);
        Restep(Rest);
        return Pawn.Physics != PHYS_Falling;
    }
    Notify(Hit.Normal, Hit.Actor);
    const FVector OldHitNormal = Hit.Normal;
    const FVector OldDelta = Delta;
    Delta = (Delta - Hit.Normal * DotOf(Delta, Hit.Normal)) * TimeLeftOf(ForwardTime);
    if (DotOf(Delta, OldDelta) < 0.0f)
        return true;
    MoveInto(Pawn, Delta, Hit);
    if (!Blocked(Hit))
        return true;
    Notify(Hit.Normal, Hit.Actor);
    if (Pawn.Physics == PHYS_Falling)
        return false;
    AActor::AdjustForSecondWall(DesiredDir, Delta, Hit.Normal, OldHitNormal, Hit.Time);
    MoveInto(Pawn, Delta, Hit);
    return true;
}

// The rest of a step down slides along the surface it reached, unless that leads back up.
void SlideRestOfStepDown(APawn& Pawn, const FVector& StepDown, const FCollisionHit& Down, FCollisionHit& Hit)
{
    const FVector Slide = (StepDown - Down.Normal * DotOf(StepDown, Down.Normal)) * TimeLeftOf(Down.Time);
    if (DotOf(Slide, StepDown) >= 0.0f)
        MoveInto(Pawn, Slide, Hit);
}
}

void AActor::NotifyHitWall(FVector& HitNormal, AActor* Wall)
{
    if (IgnoresWall(Wall))
        return;
    auto* Pawn = Cast<APawn>(this);
    if (!Pawn)
        EventHitWall(*this, HitNormal, Wall);
    else if (!IsZeroVector(Acceleration))
        NotifyPawnOfWall(*Pawn, (Pawn->Destination - Location).SafeNormal(), HitNormal, Wall);
}

void AZETH_Pawn::NotifyHitWall(FVector HitNormal, AActor* Wall)
{
    if (!IgnoresWall(Wall) && !IsZeroVector(Acceleration))
        NotifyPawnOfWall(*this, Acceleration.SafeNormal(), HitNormal, Wall);
}

void APawn::ClimbStep(const FVector& GravDir, const FVector& DesiredDir, FVector& Delta, FCollisionHit& Hit)
{
    const FVector StepDown = GravDir * MaxStepHeight;
    float ForwardTime = 1.0f;
    auto Restep = [&](FVector& Rest) { ClimbStep(GravDir, DesiredDir, Rest, Hit); };
    auto Notify = [&](FVector& Normal, AActor* Wall) { NotifyHitWall(Normal, Wall); };
    if (!ClimbForward(*this, -StepDown, DesiredDir, Delta, Hit, ForwardTime, Restep, Notify))
        return;
    // Down again; a top too steep to stand on undoes the step.
    MoveInto(*this, StepDown, Hit);
    if (Blocked(Hit) && Hit.Normal.Z < 0.75f)
    {
        MoveInto(*this, -Delta * ForwardTime, Hit);
        MoveInto(*this, StepDown, Hit);
        if (Blocked(Hit))
            NotifyHitWall(Hit.Normal, Hit.Actor);
    }
    const FCollisionHit Last = Hit;
    SlideRestOfStepDown(*this, StepDown, Last, Hit);
}

void AZETH_Pawn::ClimbStep(const FVector& GravDir, const FVector& DesiredDir, FVector& Delta, FCollisionHit& Hit)
{
    const FVector StepDown = GravDir * MaxStepHeight;
    FVector Up = -StepDown;
    for (int32_t i = 0; i < 4; i++)
    {
        auto* Assist = Cast<AZETH_NavigationAssist>(Touching[i]);
        if (Assist && Assist->MaxStepHeightOverride > 0.0f)
            Up = FVector(0.0f, 0.0f, Assist->MaxStepHeightOverride);
    }
    float ForwardTime = 1.0f;
    auto Restep = [&](FVector& Rest) { ClimbStep(GravDir, DesiredDir, Rest, Hit); };
    auto Notify = [&](const FVector& Normal, AActor* Wall) { NotifyHitWall(Normal, Wall); };
    if (!ClimbForward(*this, Up, DesiredDir, Delta, Hit, ForwardTime, Restep, Notify))
        return;
    // Down by the step height, whatever raised the step.
    MoveInto(*this, StepDown, Hit);
    const FCollisionHit Down = Hit;
    if (Blocked(Down) && static_cast<double>(Down.Normal.Z) < 0.7)
    {
        FCollisionHit Undo;
        MoveInto(*this, -Delta * ForwardTime, Undo);
        MoveInto(*this, StepDown, Undo);
        NotifyHitWall(Down.Normal, Down.Actor);
    }
    if (Blocked(Down) && Down.Normal.Z < 0.5f)
        SlideRestOfStepDown(*this, StepDown, Down, Hit);
}

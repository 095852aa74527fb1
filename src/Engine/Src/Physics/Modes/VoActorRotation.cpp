// The turning of actors in place: one axis toward its desired angle, the modes that turn an
// actor at its RotationRate, and the event of its arrival.
#include <algorithm>
#include <span>

#include "Actor/VoActorEvents.h"
#include "Geometry/VoVectorOps.h"
#include "VoEngineEvents.h"
#include "VoLevel.h"
#include "Physics/VoPhysicsPrivate.h"

namespace
{
constexpr int64_t FULL_TURN = 65536;
constexpr int64_t HALF_TURN = 32768;

using FAxis = int32_t FRotator::*;
constexpr FAxis ALL_AXES[] = {&FRotator::Yaw, &FRotator::Pitch, &FRotator::Roll};
constexpr FAxis YAW_AXIS[] = {&FRotator::Yaw};
constexpr FAxis PITCH_AXIS[] = {&FRotator::Pitch};

int32_t WithinTurn(int64_t Angle)
{
    return static_cast<int32_t>(Angle & (FULL_TURN - 1));
}

// The turn in Step's direction, stopped at Des.
int64_t TurnInStepDirection(int64_t Cur, int64_t Des, int64_t Step)
{
    if (Step > 0)
        return std::min(Step, Cur <= Des ? Des - Cur : Des + FULL_TURN - Cur);
    return std::max(Step, Cur >= Des ? Des - Cur : Des - (Cur + FULL_TURN));
}

// The turn of at most Size the shorter way round; half a turn away goes down from below and up
// from above.
int64_t TurnShorterWay(int64_t Cur, int64_t Des, int64_t Size)
{
    if (Cur <= Des)
        return Des - Cur < HALF_TURN ? std::min(Size, Des - Cur) : -std::min(Size, Cur - Des + FULL_TURN);
    return Cur - Des < HALF_TURN ? -std::min(Size, Cur - Des) : std::min(Size, Des - Cur + FULL_TURN);
}

bool AxesAtDesired(const AActor& Actor, std::span<const FAxis> Axes)
{
    return std::all_of(Axes.begin(), Axes.end(),
                       [&](FAxis Axis) { return Actor.Rotation.*Axis == Actor.DesiredRotation.*Axis; });
}

// Turns the axes at RotationRate as the actor's two rotation flags say; "EndedRotation" on the
// tick that they arrive at DesiredRotation.
void TurnAxes(AActor& Actor, std::span<const FAxis> Axes, float DeltaTime)
{
    if (!Actor.bFixedRotationDir && !Actor.bRotateToDesired)
        return;
    if (Actor.bRotateToDesired && AxesAtDesired(Actor, Axes))
        return;
    FRotator NewRotation = Actor.Rotation;
    for (FAxis Axis : Axes)
    {
        const int32_t Step = appTrunc(static_cast<float>(Actor.RotationRate.*Axis) * DeltaTime);
        if (Step != 0 && (!Actor.bRotateToDesired || Actor.Rotation.*Axis != Actor.DesiredRotation.*Axis))
            NewRotation.*Axis = Actor.RotateAxis(Actor.Rotation.*Axis, Actor.DesiredRotation.*Axis, Step);
    }
    TurnInPlace(Actor, NewRotation);
    if (Actor.bRotateToDesired && AxesAtDesired(Actor, Axes))
        Actor.EventEndedRotation();
}

// A rate of whole turns a second turns nothing.
bool HasTurningRate(const FRotator& Rate)
{
    return ((Rate.Pitch | Rate.Yaw | Rate.Roll) & (FULL_TURN - 1)) != 0;
}
}

int32_t AActor::RotateAxis(int32_t Current, int32_t Desired, int32_t Step) const
{
    const int64_t Cur = WithinTurn(Current);
    const int64_t Des = WithinTurn(Desired);
    if (Step == 0)
        return static_cast<int32_t>(Cur);
    if (bFixedRotationDir)
        return WithinTurn(Cur + (bRotateToDesired ? TurnInStepDirection(Cur, Des, Step) : Step));
    if (!bRotateToDesired)
        return static_cast<int32_t>(Cur);
    return WithinTurn(Cur + TurnShorterWay(Cur, Des, std::abs(static_cast<int64_t>(Step))));
}

void AActor::UpdateRotation(float DeltaTime)
{
    TurnAxes(*this, ALL_AXES, DeltaTime);
}

void AActor::EventEndedRotation()
{
    SendActorEvent(this, ENGINE_EndedRotation);
}

void TurnByRotationMode(AActor& Actor, float DeltaTime)
{
    if (!HasTurningRate(Actor.RotationRate))
        return;
    if (Actor.Physics == PHYS_Rotating)
        Actor.UpdateRotation(DeltaTime);
    else if (Actor.Physics == PHYS_RotatingYaw)
        TurnAxes(Actor, YAW_AXIS, DeltaTime);
    else if (Actor.Physics == PHYS_RotatingPitch)
        TurnAxes(Actor, PITCH_AXIS, DeltaTime);
}

void TurnInPlace(AActor& Actor, const FRotator& NewRotation)
{
    if (SameRotation(NewRotation, Actor.Rotation))
        return;
    FCollisionHit Hit;
    Actor.XLevel->MoveActor(&Actor, FVector(), NewRotation, Hit);
}

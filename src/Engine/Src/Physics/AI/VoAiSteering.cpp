// How script moves steer a pawn: they never move it, they set Acceleration (the wish to move)
// and DesiredRotation (the wish to turn), which the pawn's physics carry out.
#include <algorithm>
#include <cmath>

#include "Actor/VoClassDefaults.h"
#include "Actor/VoActorEvents.h"
#include "VoEngineEvents.h"
#include "VoItemClasses.h"
#include "VoPawnClasses.h"

#include "VoAiMoves.h"
#include "Physics/VoPawnMoves.h"

namespace
{
// The arrival box: 16 units around the goal horizontally, at least 48 vertically.
constexpr float ArrivalRadiusSquared = 256.0f;
constexpr float ArrivalMinHeight = 48.0f;
// A falling pawn steers only where gravity is weaker than 0.9 of its zone class's own.
constexpr double AirSteeringGravity = 0.9;
// Above this speed a walker's sideways drift is corrected.
constexpr float DriftSpeed = 100.0f;

// Air control: in weak gravity a falling pawn steers level toward Dest; it gives up on a
// goal more than 100 above it once it falls. Normal gravity leaves it alone.
UBOOL SteerWhileFalling(APawn& Pawn, const FVector& Dest, FVector Direction)
{
    const AZoneInfo* Zone = ZoneOf(Pawn);
    const float ClassGravityZ =
        VO_READ_CLASS_DEFAULTS(AZoneInfo, Zone->GetClass()->GetDefaultObject(), Defaults.ZoneGravity.Z);
    if (Zone->ZoneGravity.Z <= AirSteeringGravity * ClassGravityZ)
        return 0;
    Direction.Z = 0.0f;
    Pawn.Acceleration = Direction.SafeNormal() * Pawn.AccelRate;
    return Pawn.Velocity.Z < 0.0f && Dest.Z > Pawn.Location.Z + 100.0f;
}

// A pawn heading for an item touches it once it stands on it, on every call.
void TouchItemUnderfoot(APawn& Pawn)
{
    AActor* Item = Pawn.MoveTarget;
    if (!Item || !Item->IsA(AInventory::StaticClass()))
        return;
    const float Reach = std::max(Pawn.CollisionHeight, 50.0f);
    const FVector Apart = Pawn.Location - Item->Location;
    if (std::fabs(Apart.Z) < Reach && Apart.X * Apart.X + Apart.Y * Apart.Y < Pawn.CollisionRadius * Pawn.CollisionRadius)
        SendActorEvent(Item, ENGINE_Touch, &Pawn);
}

// Turns a fast walker's acceleration against the part of its velocity off Direction.
void CorrectDrift(APawn& Pawn, const FVector& Direction, float Speed)
{
    const FVector VelDir = Pawn.Velocity * (1.0f / Speed);
    const double Along = static_cast<double>(VelDir.X) * Direction.X + static_cast<double>(VelDir.Y) * Direction.Y +
                         static_cast<double>(VelDir.Z) * Direction.Z;
    const auto Correction = static_cast<float>(0.2 * (1.0 - Along) * Speed);
    Pawn.Acceleration = Pawn.Acceleration - (VelDir - Direction) * Correction;
}
}

FVector FacingOf(const AActor& Actor)
{
    return (GMath.UnitCoords / Actor.Rotation).XAxis;
}

bool IsGlider(const APawn& Pawn)
{
    return !Pawn.bCanStrafe && (Pawn.Physics == PHYS_Swimming || Pawn.Physics == PHYS_Flying);
}

UBOOL APawn::SteerToward(const FVector& Dest)
{
    FVector Direction = Dest - Location;
    if (Physics == PHYS_Walking)
        Direction.Z = 0.0f;
    else if (Physics == PHYS_Falling)
        return SteerWhileFalling(*this, Dest, Direction);
    TouchItemUnderfoot(*this);

    const float Distance = Direction.Size();
    const bool Glider = IsGlider(*this);
    if (Direction.X * Direction.X + Direction.Y * Direction.Y < ArrivalRadiusSquared &&
        std::fabs(Direction.Z) < std::max(ArrivalMinHeight, CollisionHeight))
    {
        if (!Glider)
            Acceleration = FVector();
        return 1;
    }
    if (Glider)
        Direction = FacingOf(*this);
    else if (Distance > 0.0f)
        Direction = Direction * static_cast<float>(1.0 / Distance);
    Acceleration = Direction * AccelRate;

    if (MoveTimer < 0.0f)
        return 1;
    if (MoveTarget && MoveTarget->IsA(APawn::StaticClass()))
        return Distance < MoveTarget->CollisionRadius + CollisionRadius + 0.8 * MeleeRange;

    const float Speed = Velocity.Size();
    if (!Glider && Speed > DriftSpeed)
        CorrectDrift(*this, Direction, Speed);
    // Slows down before the goal so as not to overshoot it.
    if (Distance < 1.4 * AvgPhysicsTime * Speed)
    {
        if (!bSpeedReduced)
        {
            DesiredSpeed *= 0.5f;
            bSpeedReduced = 1;
        }
        if (Speed > 0.0f)
            DesiredSpeed = std::min(DesiredSpeed, 200.0f / Speed);
        return Glider;
    }
    return 0;
}

UBOOL APawn::FaceToward(const FVector& FocalPoint)
{
    if (Physics == PHYS_SurfaceWalking)
        return 1;
    DesiredRotation = (FocalPoint - Location).Rotation();
    DesiredRotation.Yaw &= 65535;
    if (Physics == PHYS_Walking && !(MoveTarget && MoveTarget->IsA(APawn::StaticClass())))
        DesiredRotation.Pitch = 0;
    // Only the yaw decides, across the wrap at a whole turn.
    const int32_t YawDiff = std::abs(DesiredRotation.Yaw - (Rotation.Yaw & 65535));
    return YawDiff < 2000 || YawDiff > 63535;
}

void APawn::SetMoveTimer(float MoveSize)
{
    float Speed = 200.0f;
    if (Physics == PHYS_Walking || Physics == PHYS_Falling || Physics == PHYS_SurfaceWalking)
        Speed = GroundSpeed;
    else if (Physics == PHYS_Swimming)
        Speed = WaterSpeed;
    else if (Physics == PHYS_Flying)
        Speed = AirSpeed;
    Speed *= DesiredSpeed;
    MoveTimer = Speed == 0.0f ? 0.5f : static_cast<float>(MoveSize * 1.3 / Speed + 1.0);
}

void APawn::EventAlterDestination()
{
    SendActorEvent(this, ENGINE_AlterDestination);
}

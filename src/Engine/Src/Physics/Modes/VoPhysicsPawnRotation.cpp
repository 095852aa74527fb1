// The turn of a pawn: yaw toward DesiredRotation at its rate and pitch at once within its
// limit (the player's view sets its own), and a roll that banks into turns and levels out.
#include <algorithm>

#include "Geometry/VoVectorOps.h"
#include "VoPawnClasses.h"
#include "Physics/VoPhysicsPrivate.h"

namespace
{
constexpr int32_t FULL_TURN = 65536;
constexpr int32_t HALF_TURN = 32768;
constexpr int32_t PITCH_DOWN_BIT = 0x8000;
// A walking pawn slower than this levels out (the square of 200 units a second).
constexpr float SLOW_WALK_SQUARED = 40000.0f;
// A velocity change of at most 100 units a second per second makes no bank.
constexpr float STEADY_CHANGE_SQUARED = 10000.0f;
constexpr float WALKING_BANK = 4096.0f;
constexpr float MOVING_BANK = 28000.0f;
constexpr float LEVELLING_RATE = 8.0f;
constexpr float BANKING_RATE = 5.0f;

// Within the pitch limit: down from level by at most Limit, up by at most Limit.
int32_t LimitedPitch(int32_t DesiredPitch, int32_t Limit)
{
    const int32_t Pitch = DesiredPitch & (FULL_TURN - 1);
    if (DesiredPitch & PITCH_DOWN_BIT)
        return std::max(Pitch, FULL_TURN - Limit);
    return std::min(Pitch, Limit);
}

// Back toward level from whichever side is nearer.
int32_t LevelledRoll(int32_t Roll, float DeltaTime)
{
    const float Alpha = std::min(1.0f, LEVELLING_RATE * DeltaTime);
    const float Value = static_cast<float>(Roll);
    if (Roll < HALF_TURN)
        return appTrunc((1.0f - Alpha) * Value);
    return appTrunc(Value + (static_cast<float>(FULL_TURN) - Value) * Alpha);
}

// The roll a pawn leans to, from the sideways part of its change of velocity. A pawn that
// cannot walk (GroundSpeed 0) has no lean to scale it by and banks toward level.
int32_t TargetRoll(const APawn& Pawn, const FVector& VelocityChange, const FRotator& Facing)
{
    const FVector Right = (GMath.UnitCoords / FRotator(Facing.Pitch, Facing.Yaw, 0)).YAxis;
    const double Side = static_cast<double>(VelocityChange.X) * Right.X + static_cast<double>(VelocityChange.Y) * Right.Y +
                        static_cast<double>(VelocityChange.Z) * Right.Z;
    const double Scale = Pawn.Physics == PHYS_Walking ? WALKING_BANK : MOVING_BANK;
    const double Target = Pawn.GroundSpeed != 0.0f ? Side * Scale / Pawn.GroundSpeed : 0.0;
    const int32_t Limit = Pawn.RotationRate.Roll;
    if (Side > 0.0)
        return std::min(Limit, appTrunc(Target));
    return std::max(FULL_TURN - Limit, appTrunc(Target + FULL_TURN));
}

// Toward TargetRoll, from the roll's side of the turn nearer to it.
int32_t BankedRoll(int32_t Roll, int32_t Target, float DeltaTime)
{
    Roll &= FULL_TURN - 1;
    if (Target > HALF_TURN && Roll < HALF_TURN)
        Roll += FULL_TURN;
    else if (Target <= HALF_TURN && Roll > HALF_TURN)
        Roll -= FULL_TURN;
    const float Beta = std::min(1.0f, BANKING_RATE * DeltaTime);
    return appTrunc((1.0f - Beta) * static_cast<float>(Roll) + Beta * static_cast<float>(Target));
}

// A tick of no time has no change of velocity to bank by: the roll stays.
int32_t NewRoll(const APawn& Pawn, const FVector& VelocityBefore, const FRotator& Facing, float DeltaTime)
{
    if (Pawn.RotationRate.Roll <= 0)
        return 0;
    if (DeltaTime == 0.0f)
        return Pawn.Rotation.Roll;
    const FVector Change = Pawn.Velocity - VelocityBefore;
    const FVector ChangePerSecond(Change.X / DeltaTime, Change.Y / DeltaTime, Change.Z / DeltaTime);
    if ((Pawn.Physics == PHYS_Walking && SizeSquaredOf(Pawn.Velocity) < SLOW_WALK_SQUARED) ||
        SizeSquaredOf(ChangePerSecond) <= STEADY_CHANGE_SQUARED)
        return LevelledRoll(Pawn.Rotation.Roll, DeltaTime);
    return BankedRoll(Pawn.Rotation.Roll, TargetRoll(Pawn, ChangePerSecond, Facing), DeltaTime);
}
}

void APawn::UpdateRotation(float DeltaTime, const FVector& VelocityBefore)
{
    FRotator NewRotation = Rotation;
    if (!IsA(APlayerPawn::StaticClass()))
    {
        bRotateToDesired = 1;
        bFixedRotationDir = 0;
        if (DesiredRotation.Yaw != Rotation.Yaw)
            NewRotation.Yaw = RotateAxis(Rotation.Yaw, DesiredRotation.Yaw,
                                         appTrunc(static_cast<float>(RotationRate.Yaw) * DeltaTime));
        if (DesiredRotation.Pitch != Rotation.Pitch)
            NewRotation.Pitch = LimitedPitch(DesiredRotation.Pitch, RotationRate.Pitch);
    }
    NewRotation.Roll = NewRoll(*this, VelocityBefore, NewRotation, DeltaTime);
    TurnInPlace(*this, NewRotation);
}

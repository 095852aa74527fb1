// The velocity update of the walking, flying and swimming modes: braking when there is no
// acceleration, otherwise steering toward it, then friction, buoyancy and the speed limit.
// The engine's pawns brake in steps of 0.03 seconds; the game's player brakes in one step and
// has speed reductions of its own.
#include <algorithm>

#include "VoPawnClasses.h"
#include "Physics/VoPawnMoves.h"

namespace
{
constexpr float BRAKE_STEP = 0.03f;

// One braking step of Time seconds: the velocity loses 2 x Time x FB of itself.
FVector BrakeStep(const FVector& Velocity, float Time, float FB)
{
    return Velocity - Velocity * 2.0f * Time * FB;
}

// The average over DeltaTime of a velocity that decays in steps of 0.03 seconds, counting only
// the steps that still go the first way; nothing once it turned round or fell below 10.
FVector BrakeInSteps(FVector Velocity, float DeltaTime, float FB)
{
    const FVector Start = Velocity;
    FVector Sum;
    float Rest = DeltaTime;
    auto Step = [&](float Time) {
        Velocity = BrakeStep(Velocity, Time, FB);
        if (DotOf(Velocity, Start) > 0.0f)
            Sum = Sum + DividedBy(Velocity * Time, DeltaTime);
    };
    for (; static_cast<double>(Rest) > 0.03; Rest -= BRAKE_STEP)
        Step(BRAKE_STEP);
    Step(Rest);
    if (DotOf(Sum, Start) < 0.0f || SizeSquaredOf(Sum) < 100.0f)
        return FVector();
    return Sum;
}

// Velocity turned toward AccelDir, its size kept.
FVector SteerToward(const FVector& Velocity, const FVector& AccelDir, float DeltaTime, float FB)
{
    const float Speed = Velocity.Size();
    return Velocity - (Velocity - AccelDir * Speed) * DeltaTime * FB;
}

// A restricted pawn accelerates at 30 percent of AccelRate at most, others at AccelRate.
FVector LimitAcceleration(const FVector& Acceleration, const FVector& AccelDir, float AccelRate, bool bRestricted)
{
    const double Limit = static_cast<double>(AccelRate) * AccelRate * (bRestricted ? 0.09 : 1.0);
    if (static_cast<double>(SizeSquaredOf(Acceleration)) > Limit)
        return AccelDir * AccelRate * (bRestricted ? 0.3f : 1.0f);
    return Acceleration;
}

// The speed limit; a restricted pawn above 30 percent of it slows down by the braking factor
// and never below those 30 percent.
FVector LimitSpeed(const FVector& Velocity, float MaxSpeed, bool bRestricted, float DeltaTime, float FB)
{
    const float SpeedSquared = SizeSquaredOf(Velocity);
    if (bRestricted && static_cast<double>(SpeedSquared) > 0.09 * MaxSpeed * MaxSpeed)
    {
        const float Speed = Velocity.Size();
        const float Reciprocal = static_cast<float>(1.0 / static_cast<double>(Speed));
        return Velocity * Reciprocal * std::max(0.3f * MaxSpeed, (1.0f - 2.0f * DeltaTime * FB) * Speed);
    }
    if (SpeedSquared > MaxSpeed * MaxSpeed)
        return Velocity.SafeNormal() * MaxSpeed;
    return Velocity;
}

float Reduced(float MaxSpeed, double Factor)
{
    return static_cast<float>(MaxSpeed * Factor);
}

// The player's limit under its movement bits: one of the second pair alone slows to 80
// percent (50 when restricted), the second bit of the first pair alone to 80; bSlowed takes
// 75 percent of what is left.
float PlayerSpeedLimit(const AZETH_PlayerPawn& Player, float MaxSpeed, bool bRestricted)
{
    const bool FirstPair = Player.bMovePairA1 || Player.bMovePairA2;
    if ((Player.bMovePairB1 || Player.bMovePairB2) && !FirstPair)
        MaxSpeed = Reduced(MaxSpeed, bRestricted ? 0.5 : 0.8);
    else if (Player.bMovePairA2 && !Player.bMovePairA1)
        MaxSpeed = Reduced(MaxSpeed, 0.8);
    if (Player.bSlowed)
        MaxSpeed = Reduced(MaxSpeed, 0.75);
    return MaxSpeed;
}
}

void APawn::ComputeVelocity(FVector AccelDir, float DeltaTime, float MaxSpeed, float Friction, int32_t Fluid,
                            int32_t Brake, int32_t Buoyant)
{
    const float FB = std::max(static_cast<float>(Fluid), Friction);
    const bool bCautious = bCautiousWalk && IsA(APlayerPawn::StaticClass());
    if (Brake && IsZeroVector(Acceleration))
    {
        // A tick of no time has nothing to average over: the velocity stays.
        if (DeltaTime > 0.0f)
            Velocity = BrakeInSteps(Velocity, DeltaTime, FB);
    }
    else
    {
        Acceleration = LimitAcceleration(Acceleration, AccelDir, AccelRate, bCautious);
        Velocity = ::SteerToward(Velocity, AccelDir, DeltaTime, FB);
    }
    Velocity = Velocity * (1.0f - static_cast<float>(Fluid) * Friction * DeltaTime) + Acceleration * DeltaTime;
    if (!IsA(APlayerPawn::StaticClass()))
        MaxSpeed *= DesiredSpeed;
    // A pawn without mass has no buoyancy to weigh against its weight.
    if (Buoyant && Mass > 0.0f)
        Velocity = Velocity + ZoneOf(*this)->ZoneGravity * DeltaTime * (1.0f - Buoyancy / Mass);
    if (bCautious)
    {
        const float SpeedSquared = SizeSquaredOf(Velocity);
        if (SpeedSquared > 0.09f * MaxSpeed * MaxSpeed)
        {
            const float Speed = std::max(0.3f * MaxSpeed, (1.0f - 2.0f * DeltaTime * FB) * Velocity.Size());
            Velocity = Velocity.SafeNormal() * Speed;
        }
    }
    else if (SizeSquaredOf(Velocity) > MaxSpeed * MaxSpeed)
        Velocity = Velocity.SafeNormal() * MaxSpeed;
}

void AZETH_PlayerPawn::ComputeVelocity(FVector AccelDir, float DeltaTime, float MaxSpeed, float Friction,
                                       int32_t Fluid, int32_t Brake)
{
    const bool bRestricted = bCautiousWalk || bForcedDuck;
    const float FB = std::max(static_cast<float>(Fluid), Friction);
    MaxSpeed = PlayerSpeedLimit(*this, MaxSpeed, bRestricted);
    if (Brake && IsZeroVector(Acceleration))
    {
        if (DeltaTime > 0.0f)
        {
            const FVector Before = Velocity;
            Velocity = BrakeStep(Before, DeltaTime, FB);
            if (DotOf(Velocity, Before) < 0.0f || SizeSquaredOf(Velocity) < 5.0f)
                Velocity = FVector();
        }
    }
    else
    {
        Acceleration = LimitAcceleration(Acceleration, AccelDir, AccelRate, bRestricted);
        Velocity = ::SteerToward(Velocity, AccelDir, DeltaTime, FB);
    }
    Velocity = Velocity * (1.0f - static_cast<float>(Fluid) * Friction * DeltaTime) + Acceleration * DeltaTime;
    Velocity = LimitSpeed(Velocity, MaxSpeed, bRestricted, DeltaTime, FB);
}

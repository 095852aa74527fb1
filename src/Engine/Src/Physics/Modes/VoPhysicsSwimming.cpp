// Swimming: up to three moves a tick through the water, each ending at the surface or sliding
// along a wall, and the game's swimming toward a destination, which steers after its moves.
#include "VoPawnClasses.h"
#include "Physics/VoPawnMoves.h"
#include "Physics/VoPhysicsPrivate.h"

namespace
{
constexpr int32_t MAX_SWIM_MOVES = 3;
// The moves stop once less than this share of the tick's move is left.
constexpr double LEAST_MOVE_LEFT = 0.01;
// Mode 35 steers toward Destination from farther than this.
constexpr float ARRIVAL_DISTANCE = 20.0f;

// The velocity of the tick under fluid friction and buoyancy, then the moves it makes with the
// zone's current; Iterations counts the moves already made.
void Swim(APawn& Pawn, float DeltaTime, int32_t Iterations)
{
    Pawn.bJustFarMoved = 0;
    Pawn.OldLocation = Pawn.Location;
    const AZoneInfo* Zone = ZoneOf(Pawn);
    const FVector AccelDir = IsZeroVector(Pawn.Acceleration) ? FVector() : Pawn.Acceleration.SafeNormal();
    Pawn.ComputeVelocity(AccelDir, DeltaTime, Pawn.WaterSpeed, Zone->ZoneFluidFriction, 1, 0, 1);
    FVector Delta = (Zone->ZoneVelocity + Pawn.Velocity) * DeltaTime;
    double Left = 1.0;
    while (Iterations < MAX_SWIM_MOVES && !Pawn.bDeleteMe)
    {
        FCollisionHit Hit;
        if (Pawn.MoveWhileSwimming(Delta, Hit))
            return;
        Iterations++;
        Left -= Left * Hit.Time;
        if (!(Left > LEAST_MOVE_LEFT))
            return;
    }
}
}

// The velocity is the move's, even after a teleport.
void APawn::PhysicsSwimming(float DeltaTime, int32_t Iterations)
{
    Swim(*this, DeltaTime, Iterations);
    if (!bDeleteMe)
        DeriveVelocity(*this, DeltaTime);
}

// The velocity is kept from the tick's start and steered toward Destination, so the next tick
// moves with it; the pawn faces along it.
void APawn::PhysicsSwimToDestination(float DeltaTime, int32_t Iterations)
{
    Swim(*this, DeltaTime, Iterations);
    if (bDeleteMe)
        return;
    const FVector ToDest = Destination - Location;
    const float Dist = ToDest.Size();
    FVector Steer;
    if (Dist > ARRIVAL_DISTANCE)
    {
        Steer = ToDest * AccelRate * static_cast<float>(1.0 / static_cast<double>(Dist));
        LastSeenPos = Steer;
    }
    Velocity = Velocity + Steer * DeltaTime;
    if (SizeSquaredOf(Velocity) > WaterSpeed * WaterSpeed)
        Velocity = Velocity.SafeNormal() * WaterSpeed;
    Rotation = Velocity.Rotation();
}

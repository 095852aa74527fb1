// Flight: pawns under their own acceleration (PHYS_Flying with the zone's fluid friction and
// drift, PHYS_FrictionlessFlying without either), stepping over low obstacles and sliding along
// walls; other actors in frictionless flight keep their velocity for ever.
#include <cmath>

#include "VoPawnClasses.h"
#include "Physics/VoPawnMoves.h"
#include "Physics/VoPhysicsPrivate.h"
#include "VoWallSlide.h"

namespace
{
// A pawn climbs a wall steeper than this while no more than these shares of its speed go down
// along gravity (less than 0.2 of it up).
constexpr double STEP_WALL_NORMAL_Z = 0.2;
constexpr double STEP_MOST_SINKING = 0.5;
constexpr double STEP_LEAST_SINKING = -0.2;
// A zone drift a flying pawn other than a player feels: above 300 units a second.
constexpr float STRONG_DRIFT_SQUARED = 90000.0f;

// An actor that collides with the world and has left it logs that it did and, unless it is a
// player, is destroyed. True when it is outside: then it does nothing else this tick.
bool FlewOutOfWorld(AActor& Actor, bool bIsPlayer)
{
    if (!Actor.bCollideWorld || Actor.Region.ZoneNumber != 0)
        return false;
    GLog->Logf("%s flew out of the world!", Actor.GetName());
    if (!bIsPlayer)
        Actor.XLevel->DestroyActor(&Actor);
    return true;
}

void NotifyWall(AActor& Actor, FVector& Normal, AActor* Wall)
{
    Actor.NotifyHitWall(Normal, Wall);
}

// A blocked flight: a low wall met while flying about level is stepped over, and the height
// the step gained does not count toward the velocity; any other wall is slid along.
void StepOrSlide(APawn& Pawn, const FVector& Delta, FCollisionHit& Hit)
{
    const FVector Down = GravityDown(Pawn);
    const double Sinking = DotOf(Pawn.Velocity.SafeNormal(), Down);
    if (std::fabs(static_cast<double>(Hit.Normal.Z)) < STEP_WALL_NORMAL_Z && Sinking > STEP_LEAST_SINKING &&
        Sinking < STEP_MOST_SINKING)
    {
        const float ZBefore = Pawn.Location.Z;
        FVector Rest = Delta * TimeLeftOf(Hit.Time);
        Pawn.ClimbStep(Down, Delta.SafeNormal(), Rest, Hit);
        Pawn.OldLocation.Z += Pawn.Location.Z - ZBefore;
        return;
    }
    SlideAlongWalls(Pawn, Delta, Delta.SafeNormal(), Hit, NotifyWall);
}

// One tick of a pawn's flight: its velocity from Friction, its move with the zone's Drift.
void FlyPawn(APawn& Pawn, float DeltaTime, float Friction, const FVector& Drift)
{
    if (FlewOutOfWorld(Pawn, Pawn.bIsPlayer))
        return;
    const FVector AccelDir = IsZeroVector(Pawn.Acceleration) ? FVector() : Pawn.Acceleration.SafeNormal();
    Pawn.ComputeVelocity(AccelDir, DeltaTime, Pawn.AirSpeed, Friction, 1, 0, 0);
    Pawn.bJustFarMoved = 0;
    Pawn.OldLocation = Pawn.Location;
    const FVector Delta = (Pawn.Velocity + Drift) * DeltaTime;
    FCollisionHit Hit = MoveBy(Pawn, Delta);
    if (Blocked(Hit) && !Pawn.bDeleteMe)
        StepOrSlide(Pawn, Delta, Hit);
    if (!Pawn.bJustFarMoved && !Pawn.bDeleteMe)
        DeriveVelocity(Pawn, DeltaTime);
}
}

void APawn::PhysicsFlying(float DeltaTime, int32_t)
{
    const AZoneInfo* Zone = ZoneOf(*this);
    const bool bDrifts = IsA(APlayerPawn::StaticClass()) || SizeSquaredOf(Zone->ZoneVelocity) > STRONG_DRIFT_SQUARED;
    FlyPawn(*this, DeltaTime, Zone->ZoneFluidFriction, bDrifts ? Zone->ZoneVelocity : FVector());
}

void APawn::PhysicsFrictionlessFlying(float DeltaTime, int32_t)
{
    FlyPawn(*this, DeltaTime, 0.0f, FVector());
}

void AActor::PhysicsFrictionlessFlying(float DeltaTime, int32_t)
{
    if (FlewOutOfWorld(*this, false))
        return;
    OldLocation = Location;
    const FVector Delta = Velocity * DeltaTime;
    const FCollisionHit Hit = MoveBy(*this, Delta);
    if (Blocked(Hit) && !bDeleteMe)
        SlideAlongWalls(*this, Delta, Delta.SafeNormal(), Hit, NotifyWall);
}

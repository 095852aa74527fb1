// Running along its facing (mode 32): the pawn runs at GroundSpeed wherever it faces, hugging
// the ground just below or above where the run would take it, and falls where there is none.
#include "VoPawnClasses.h"
#include "Physics/VoPawnMoves.h"

namespace
{
// The ground is looked for this far above and below the point the run reaches.
constexpr float GROUND_SEARCH = 10.0f;
// The pawn runs this far above the ground it found.
constexpr float GROUND_LIFT = 2.0f;
// Units a second the pawn climbs over what blocks its run.
constexpr float CLIMB_SPEED = 60.0f;
constexpr double STEEPEST_FLOOR_Z = 0.6;
// The acceleration the mode gives its pawns.
constexpr float RUN_ACCEL_RATE = 300.0f;

// Lets go of the ground: "Falling" after the mode changed.
void StartFalling(APawn& Pawn)
{
    Pawn.SetPhysics(PHYS_Falling);
    Pawn.EventFalling();
}

// The run toward Target over the ground found there: straight at GroundSpeed to just above
// it, and over what blocks that run.
void RunOverGround(APawn& Pawn, const FVector& Target, float GroundZ, float DeltaTime)
{
    const FVector OverGround(Target.X, Target.Y, GroundZ);
    Pawn.Velocity = (OverGround - Pawn.Location).SafeNormal() * Pawn.GroundSpeed;
    if (!Blocked(MoveBy(Pawn, Pawn.Velocity * DeltaTime)) || Pawn.bDeleteMe)
        return;
    if (Target.Z > GroundZ)
    {
        MoveBy(Pawn, Target - Pawn.Location);
        return;
    }
    MoveBy(Pawn, FVector(0.0f, 0.0f, CLIMB_SPEED * DeltaTime));
    if (!Pawn.bDeleteMe)
        MoveBy(Pawn, FVector(Pawn.Velocity.X * DeltaTime, Pawn.Velocity.Y * DeltaTime, 0.0f));
}
}

void APawn::PhysicsRunAlongFacing(float DeltaTime, int32_t)
{
    Velocity.Z = 0.0f;
    Acceleration.Z = 0.0f;
    const bool bNoInput = Acceleration.X == 0.0f && Acceleration.Y == 0.0f;
    const FVector AccelDir = bNoInput ? Acceleration : Acceleration.SafeNormal();
    AccelRate = RUN_ACCEL_RATE;
    // Only for what it does to the acceleration: the run sets its own velocity.
    ComputeVelocity(AccelDir, DeltaTime, GroundSpeed, ZoneOf(*this)->ZoneGroundFriction, 0, 1, 0);
    OldLocation = Location;
    Velocity = (GMath.UnitCoords / Rotation).XAxis * GroundSpeed;
    const FVector Target = Location + Velocity * DeltaTime;
    const FVector Extent = GetCollisionExtent();
    const FVector Above = Target + FVector(0.0f, 0.0f, GROUND_SEARCH);
    const FCollisionHit Ground = CheckLine(*this, Above, Target - FVector(0.0f, 0.0f, GROUND_SEARCH), Extent);
    if (!Blocked(Ground))
        StartFalling(*this);
    else
        RunOverGround(*this, Target, Above.Z - 2.0f * GROUND_SEARCH * Ground.Time + GROUND_LIFT, DeltaTime);
    if (bDeleteMe)
        return;
    const FCollisionHit Floor = CheckLine(*this, Location, Location - FVector(0.0f, 0.0f, GROUND_SEARCH), Extent);
    if (!Blocked(Floor))
        StartFalling(*this);
    else if (static_cast<double>(Floor.Normal.Z) < STEEPEST_FLOOR_Z)
        EventHitWall(*this, Floor.Normal, Floor.Actor);
}

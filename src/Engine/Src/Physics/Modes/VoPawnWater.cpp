// Water: the search for the surface between a point in water and one out of it, the entry of
// a walking or falling pawn into water, and the swimming move that keeps a pawn in it.
#include "VoPawnClasses.h"
#include "Physics/VoPawnMoves.h"

namespace
{
// Far from the origin the midpoints stop closing in, and a NaN never does: the search ends
// after this many halvings whatever the distance left.
constexpr int32_t MAX_HALVINGS = 64;
constexpr float NO_WATER_HEIGHT = -9999999.0f;
constexpr float STRONGEST_ENTRY_SPEED = 4000.0f;

// Halves the segment from Wet to Dry, keeping one end in water and one out, until they lie
// closer than the square root of 0.1.
void BisectSurface(const AActor& Actor, FVector& Wet, FVector& Dry)
{
    for (int32_t Halving = 0; Halving < MAX_HALVINGS; Halving++)
    {
        const FVector Mid = (Wet + Dry) * 0.5f;
        if (IsWaterAt(Actor, Mid))
            Wet = Mid;
        else
            Dry = Mid;
        if (SizeSquaredOf(Dry - Wet) < 0.1f)
            return;
    }
}
}

void APawn::FindWaterSurface(FVector& Wet, FVector& Dry)
{
    BisectSurface(*this, Wet, Dry);
    Dry = Wet;
}

void AZETH_PlayerPawn::FindWaterSurface(FVector& Wet, FVector& Dry)
{
    BisectSurface(*this, Wet, Dry);
    WaterHeight = NO_WATER_HEIGHT;
    if (IsWaterAt(*this, Wet) && !IsWaterAt(*this, Dry))
        WaterHeight = Wet.Z;
    Dry = Wet;
}

void APawn::EnterWater(const FVector& VelocityBefore, float DeltaTime, float RemainingTime, int32_t Iterations)
{
    FVector Wet = Location;
    FVector Surface = OldLocation;
    FindWaterSurface(Wet, Surface);
    float TimeBack = 0.0f;
    if (!SameVector(Surface, Location))
    {
        const float Back = (Location - Surface).Size();
        const float Total = (Location - OldLocation).Size();
        MoveBy(*this, Surface - Location);
        TimeBack = DeltaTime * Back / Total;
        RemainingTime += TimeBack;
    }
    // The entry velocity is the one whose average with the velocity before is the move; a
    // move of no time has none, and the velocity stays.
    const float MoveTime = DeltaTime - TimeBack;
    if (!bJustFarMoved && !bBounce && MoveTime > 0.0f)
    {
        Velocity = (Location - OldLocation) * static_cast<float>(1.0 / static_cast<double>(MoveTime));
        Velocity = Velocity * 2.0f - VelocityBefore;
        if (SizeSquaredOf(Velocity) > STRONGEST_ENTRY_SPEED * STRONGEST_ENTRY_SPEED)
            Velocity = Velocity.SafeNormal() * STRONGEST_ENTRY_SPEED;
    }
    // A slow sinking gets a dive in proportion to the horizontal speed.
    if (Velocity.Z > -160.0f && Velocity.Z < 0.0f)
        Velocity.Z = static_cast<float>(-80.0 - 0.7 * static_cast<double>(Velocity.Size2D()));
    if (RemainingTime > 0.01f)
        PhysicsSwimming(RemainingTime, Iterations);
}

UBOOL APawn::MoveWhileSwimming(FVector& Delta, FCollisionHit& Hit)
{
    const FVector Start = Location;
    MoveInto(*this, Delta, Hit);
    Delta = Delta * TimeLeftOf(Hit.Time);
    if (!ZoneOf(*this)->bZoneIsWater)
    {
        // Out of the water: up or down to its surface, or back where the move began.
        FVector Wet = Start;
        FVector Surface = Location;
        FindWaterSurface(Wet, Surface);
        FCollisionHit Level;
        MoveInto(*this, FVector(0.0f, 0.0f, Surface.Z - Location.Z), Level);
        if (Blocked(Level))
        {
            MoveInto(*this, Start - Location, Level);
            Hit.Normal = FVector(Level.Normal.X, Level.Normal.Y, 0.0f).SafeNormal();
            Hit.Time = 0.0f;
            Delta.Z = 0.0f;
        }
    }
    if (!Blocked(Hit))
        return 0;
    const FVector Dir = Delta.SafeNormal();
    if (DotOf(Hit.Normal, Dir) < MinHitWall)
    {
        EventHitWall(*this, Hit.Normal, Hit.Actor);
        return 1;
    }
    Delta = Delta - Hit.Normal * DotOf(Delta, Hit.Normal);
    return 0;
}

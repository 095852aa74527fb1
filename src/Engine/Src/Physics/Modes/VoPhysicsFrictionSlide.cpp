// The friction slide: an actor sliding along the ground under the zone's friction, in slices
// of at most 0.1 seconds, held to the floor, down slopes too slippery to hold it, and off
// edges into a fall.
#include <algorithm>

#include "VoPawnClasses.h"
#include "Physics/VoPawnMoves.h"
#include "Physics/VoPhysicsPrivate.h"
#include "VoWallSlide.h"

namespace
{
constexpr int32_t MAX_SLICES = 8;
constexpr double LONGEST_SLICE = 0.1;
constexpr double SHORTEST_FALL = 0.005;
constexpr float FLOOR_PROBE = 16.0f;
constexpr double STANDING_NORMAL_Z = 0.7;
// A slope holds the actor while its normal's Z times the ground friction reaches this.
constexpr float HOLDING_GRIP = 3.3f;
// Blocked moves of a bouncing actor that get the rest of their slice back, a call.
constexpr int32_t TIMED_BOUNCES = 2;

void RaiseHitWall(AActor& Actor, FVector& Normal, AActor* Wall)
{
    EventHitWall(Actor, Normal, Wall);
}

// One call of the friction slide: what its slices share.
class FFrictionSlide
{
public:
    FFrictionSlide(AActor& InActor, float InDeltaTime, int32_t InIterations)
        : Actor(InActor), DeltaTime(InDeltaTime), Remaining(InDeltaTime),
          Iterations(InIterations), Down(GravityDown(InActor) * FLOOR_PROBE)
    {
    }

    void Run();

private:
    enum class ESliceEnd
    {
        Next, // the next slice follows
        Stop, // the call ends here: the actor fell, or was destroyed
    };

    AActor& Actor;
    const float DeltaTime;
    float Remaining;
    int32_t Iterations;
    const FVector Down;
    FVector Move;
    int32_t Bounces = 0;

    void UpdateVelocity();
    ESliceEnd Slice();
    void MoveAlong(const FVector& Delta, float Tick);
    ESliceEnd KeepToFloor(const FVector& Delta, const FVector& SliceStart, float Tick);
    float SlideDownSlope(const FVector& Normal);
    ESliceEnd LeaveFloor(const FVector& Delta, const FVector& SliceStart, float Tick);
};

void FFrictionSlide::Run()
{
    UpdateVelocity();
    Actor.bJustFarMoved = 0;
    Actor.OldLocation = Actor.Location;
    while (Remaining > 0.0f && Iterations < MAX_SLICES)
    {
        Iterations++;
        if (Slice() == ESliceEnd::Stop)
            return;
    }
    if (!Actor.bJustFarMoved)
        DeriveVelocity(Actor, DeltaTime);
}

// Ground friction turns the velocity toward the acceleration, fluid friction slows it, then
// the acceleration adds to it; the move drifts with the zone.
void FFrictionSlide::UpdateVelocity()
{
    const AZoneInfo& Zone = *ZoneOf(Actor);
    FVector& Velocity = Actor.Velocity;
    const FVector VelDir = Velocity.SafeNormal();
    const FVector AccelDir = Actor.Acceleration.SafeNormal();
    const float Speed = Velocity.Size();
    Velocity = Velocity - (VelDir - AccelDir) * Speed * DeltaTime * Zone.ZoneGroundFriction;
    Velocity = Velocity * (1.0f - DeltaTime * Zone.ZoneFluidFriction) + Actor.Acceleration * DeltaTime;
    Move = Velocity + Zone.ZoneVelocity;
}

FFrictionSlide::ESliceEnd FFrictionSlide::Slice()
{
    const float Tick =
        static_cast<double>(Remaining) > LONGEST_SLICE ? std::min(0.1f, Remaining * 0.5f) : Remaining;
    Remaining -= Tick;
    const FVector Delta = Move * Tick;
    const FVector SliceStart = Actor.Location;
    if (!IsTinyVector(Delta))
        MoveAlong(Delta, Tick);
    if (Actor.bDeleteMe)
        return ESliceEnd::Stop;
    return KeepToFloor(Delta, SliceStart, Tick);
}

// A wall met: "HitWall", then a bouncing actor gets the rest of the slice back (twice a call),
// any other slides along the wall.
void FFrictionSlide::MoveAlong(const FVector& Delta, float Tick)
{
    const FCollisionHit Hit = MoveBy(Actor, Delta);
    if (!Blocked(Hit) || Actor.bDeleteMe)
        return;
    if (!Actor.bBounce)
    {
        SlideAlongWalls(Actor, Delta, Move.SafeNormal(), Hit, RaiseHitWall);
        return;
    }
    FVector Normal = Hit.Normal;
    RaiseHitWall(Actor, Normal, Hit.Actor);
    if (Bounces++ < TIMED_BOUNCES)
        Remaining += TimeLeftOf(Hit.Time) * Tick;
}

// Held down to the floor: a slope too slippery to hold the actor slides it down, firm ground
// under it makes the next slice follow, none ends the slide.
FFrictionSlide::ESliceEnd FFrictionSlide::KeepToFloor(const FVector& Delta, const FVector& SliceStart, float Tick)
{
    const float ZBefore = Actor.Location.Z;
    const FCollisionHit Floor = MoveBy(Actor, Down);
    if (Actor.bDeleteMe)
        return ESliceEnd::Stop;
    float FloorZ = Floor.Normal.Z;
    const float Grip = Floor.Normal.Z * ZoneOf(Actor)->ZoneGroundFriction;
    if (Blocked(Floor) && Floor.Normal.Z < 1.0f && Grip < HOLDING_GRIP)
    {
        FloorZ = std::max(FloorZ, SlideDownSlope(Floor.Normal));
        if (Actor.bDeleteMe)
            return ESliceEnd::Stop;
    }
    if (Blocked(Floor) && static_cast<double>(FloorZ) >= STANDING_NORMAL_Z)
    {
        if (Floor.Actor != Actor.Base)
            Actor.SetBase(Floor.Actor, 1);
        return Actor.bDeleteMe ? ESliceEnd::Stop : ESliceEnd::Next;
    }
    MoveBy(Actor, FVector(0.0f, 0.0f, ZBefore - Actor.Location.Z));
    if (Actor.bDeleteMe)
        return ESliceEnd::Stop;
    return LeaveFloor(Delta, SliceStart, Tick);
}

// The slide down a slope as walking makes it, for the whole tick: the Z of the normal of what
// it met.
float FFrictionSlide::SlideDownSlope(const FVector& Normal)
{
    const AZoneInfo& Zone = *ZoneOf(Actor);
    const FVector Pull = DividedBy(Zone.ZoneGravity * DeltaTime * DeltaTime,
                                   2.0f * std::max(0.5f, Zone.ZoneGroundFriction));
    const FVector Slide = Pull - Normal * DotOf(Pull, Normal);
    if (DotOf(Slide, Pull) < 0.0f)
        return 0.0f;
    return MoveBy(Actor, Slide).Normal.Z;
}

// Off the floor: the time the slice did not slide along the ground is given back, "Falling",
// and an actor still sliding falls for what is left of the tick.
FFrictionSlide::ESliceEnd FFrictionSlide::LeaveFloor(const FVector& Delta, const FVector& SliceStart, float Tick)
{
    const float Size = Delta.Size();
    const float Made = Size > 0.0f ? std::min(1.0f, HorizontalDistance(Actor.Location, SliceStart) / Size) : 1.0f;
    Remaining += Tick * (1.0f - Made);
    Actor.EventFalling();
    if (Actor.bDeleteMe)
        return ESliceEnd::Stop;
    if (Actor.Physics == PHYS_FrictionSlide)
        Actor.SetPhysics(PHYS_Falling);
    if (Actor.Physics == PHYS_Falling)
    {
        if (!Actor.bJustFarMoved && DeltaTime > Remaining)
        {
            Actor.Velocity.X = (Actor.Location.X - Actor.OldLocation.X) / (DeltaTime - Remaining);
            Actor.Velocity.Y = (Actor.Location.Y - Actor.OldLocation.Y) / (DeltaTime - Remaining);
        }
        Actor.Velocity.Z = 0.0f;
        if (static_cast<double>(Remaining) > SHORTEST_FALL)
            Actor.PhysicsFalling(Remaining, Iterations);
        return ESliceEnd::Stop;
    }
    // Another mode took over: the actor slides on for the time left, once.
    MoveBy(Actor, Move * Remaining);
    Remaining = 0.0f;
    return Actor.bDeleteMe ? ESliceEnd::Stop : ESliceEnd::Next;
}
}

void AActor::PhysicsFrictionSlide(float DeltaTime, int32_t Iterations)
{
    FFrictionSlide(*this, DeltaTime, Iterations).Run();
}

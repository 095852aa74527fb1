// Surface walking: a pawn that clings to any surface, walls and ceilings included, with its
// Floor as its local up. It moves in the plane of its surface in slices of at most 0.05
// seconds, is pressed back onto the surface after each, takes the next surface met over an
// edge, and falls when it loses every surface or pushes itself off a wall.
#include <algorithm>

#include "VoPawnClasses.h"
#include "Physics/VoPawnMoves.h"
#include "Physics/VoPhysicsPrivate.h"

namespace
{
constexpr int32_t MAX_SLICES = 8;
constexpr double LONGEST_SLICE = 0.05;
constexpr double SHORTEST_FALL = 0.005;
// A surface this steep is a wall: accelerating away from it this directly lets go of it.
constexpr double WALL_FLOOR_Z = 0.6;
constexpr double PUSH_OFF = 0.9;
// A move into a surface this directly, or one along a ceiling this far from the floor, ends
// the clinging there.
constexpr double INTO_SURFACE = 0.9;
constexpr double OFF_CEILING = 0.7;
constexpr float STRONG_DRIFT_SQUARED = 90000.0f;
// Taken off the pitch of the floor's rotator, the pawn's up axis lies along the floor.
constexpr int32_t QUARTER_TURN = 16384;

// Where FindSurface looks for a surface, in its order.
constexpr FVector SURFACE_PROBES[] = {
    FVector(0.0f, 0.0f, -1.0f), FVector(0.0f, -1.0f, 0.0f), FVector(0.0f, 1.0f, 0.0f),
    FVector(-1.0f, 0.0f, 0.0f), FVector(1.0f, 0.0f, 0.0f),
};

// A pawn that lost its surface and now falls: its horizontal velocity is what it moved from
// From in the time spent, and it falls for the time left.
void FallForTimeLeft(APawn& Pawn, const FVector& From, float DeltaTime, float Remaining, int32_t Iterations)
{
    if (!Pawn.bJustFarMoved && Remaining < DeltaTime)
    {
        const float Spent = DeltaTime - Remaining;
        Pawn.Velocity.X = (Pawn.Location.X - From.X) / Spent;
        Pawn.Velocity.Y = (Pawn.Location.Y - From.Y) / Spent;
    }
    if (static_cast<double>(Remaining) > SHORTEST_FALL)
        Pawn.PhysicsFalling(Remaining, Iterations);
}

// "Falling", and a pawn still clinging lets go. True when the pawn now falls: then it has
// fallen for the time left.
bool LetGo(APawn& Pawn, const FVector& From, float DeltaTime, float Remaining, int32_t Iterations)
{
    Pawn.EventFalling();
    if (Pawn.bDeleteMe)
        return true;
    if (Pawn.Physics == PHYS_SurfaceWalking)
        Pawn.SetPhysics(PHYS_Falling);
    if (Pawn.Physics != PHYS_Falling)
        return false;
    FallForTimeLeft(Pawn, From, DeltaTime, Remaining, Iterations);
    return true;
}

// One call of surface walking: what its slices share.
class FSurfaceWalk
{
public:
    FSurfaceWalk(APawn& InPawn, float InDeltaTime, int32_t InIterations)
        : Pawn(InPawn), DeltaTime(InDeltaTime), Remaining(InDeltaTime), Iterations(InIterations),
          Reach(static_cast<float>(static_cast<double>(InPawn.MaxStepHeight) + 4.0)),
          Extent(InPawn.GetCollisionExtent())
    {
    }

    void Run();

private:
    APawn& Pawn;
    const float DeltaTime;
    float Remaining;
    int32_t Iterations;
    // How far the pawn is pressed back onto its surface.
    const float Reach;
    const FVector Extent;
    FVector AccelDir;
    FVector Move;
    FVector MoveDir;

    void UpdateVelocity();
    FVector Probe() const { return -Pawn.Floor * Reach; }
    bool HoldsSurface();
    bool PushesOff();
    bool Slice(const FVector& SurfMove);
    bool MeetSurface(const FVector& Delta, FCollisionHit& Hit);
    bool Stick();
};

void FSurfaceWalk::Run()
{
    UpdateVelocity();
    const AZoneInfo* Zone = ZoneOf(Pawn);
    const bool bDrifts = SizeSquaredOf(Zone->ZoneVelocity) > STRONG_DRIFT_SQUARED;
    Move = Pawn.Velocity + (bDrifts ? Zone->ZoneVelocity : FVector());
    // A pawn at rest has no direction: its slices move nothing, yet it is still held on.
    MoveDir = Move.SafeNormal();
    Pawn.DesiredRotation = Pawn.Rotation;
    if (!HoldsSurface() || PushesOff())
        return;
    const FVector SurfMove = (MoveDir - Pawn.Floor * DotOf(MoveDir, Pawn.Floor)).SafeNormal() * Move.Size();
    Pawn.bJustFarMoved = 0;
    Pawn.OldLocation = Pawn.Location;
    while (Remaining > 0.0f && Iterations < MAX_SLICES)
    {
        Iterations++;
        if (!Slice(SurfMove))
            return;
    }
    if (!Pawn.bJustFarMoved)
        DeriveVelocity(Pawn, DeltaTime);
}

// Braking without acceleration, otherwise a turn toward it; then the acceleration, and the
// speed the pawn desires at most (players too).
void FSurfaceWalk::UpdateVelocity()
{
    const float Friction = ZoneOf(Pawn)->ZoneGroundFriction;
    FVector& Velocity = Pawn.Velocity;
    if (IsZeroVector(Pawn.Acceleration))
    {
        const FVector Old = Velocity;
        Velocity = Velocity - Velocity * 2.0f * DeltaTime * Friction;
        if (DotOf(Velocity, Old) < 0.0f)
            Velocity = FVector();
    }
    else
    {
        AccelDir = Pawn.Acceleration.SafeNormal();
        if (SizeSquaredOf(Pawn.Acceleration) > Pawn.AccelRate * Pawn.AccelRate)
            Pawn.Acceleration = AccelDir * Pawn.AccelRate;
        Velocity = Velocity - (Velocity - AccelDir * Velocity.Size()) * DeltaTime * Friction;
    }
    Velocity = Velocity + Pawn.Acceleration * DeltaTime;
    Iterations++;
    const float MaxSpeed = Pawn.GroundSpeed * Pawn.DesiredSpeed;
    if (SizeSquaredOf(Velocity) > MaxSpeed * MaxSpeed)
        Velocity = Velocity.SafeNormal() * MaxSpeed;
}

// The surface the pawn clings to is still there, or another within reach; false when none is
// and the call ends.
bool FSurfaceWalk::HoldsSurface()
{
    if (!IsTinyVector(Pawn.Floor) && Blocked(CheckLine(Pawn, Pawn.Location, Pawn.Location + Probe(), Extent)))
        return true;
    return Pawn.FindSurface(Pawn.Location, DeltaTime, DeltaTime, Iterations) != 0;
}

// The pawn stands up along its floor; accelerating away from a wall it lets go and falls.
bool FSurfaceWalk::PushesOff()
{
    FRotator Upright = Pawn.Floor.Rotation();
    Upright.Pitch -= QUARTER_TURN;
    Upright.Roll = 0;
    Pawn.DesiredRotation = Upright;
    if (!(static_cast<double>(Pawn.Floor.Z) < WALL_FLOOR_Z &&
          static_cast<double>(DotOf(AccelDir, Pawn.Floor)) > PUSH_OFF))
        return false;
    Pawn.Floor = FVector();
    Pawn.EventFalling();
    if (Pawn.bDeleteMe)
        return true;
    Pawn.SetPhysics(PHYS_Falling);
    Pawn.PhysicsFalling(DeltaTime, Iterations);
    return true;
}

// One slice: the move along the surface, then the press back onto it. False when the call
// ends.
bool FSurfaceWalk::Slice(const FVector& SurfMove)
{
    const float Tick =
        static_cast<double>(Remaining) > LONGEST_SLICE ? std::min(0.05f, Remaining * 0.5f) : Remaining;
    Remaining -= Tick;
    const FVector Delta = SurfMove * Tick;
    if (!IsTinyVector(Delta))
    {
        FCollisionHit Hit;
        Pawn.XLevel->MoveActor(&Pawn, Delta, Pawn.DesiredRotation, Hit);
        if (Pawn.bDeleteMe || (Blocked(Hit) && !MeetSurface(Delta, Hit)))
            return false;
    }
    return Stick();
}

// The move met a surface: one facing up becomes the floor, one facing down may end the
// clinging; either way the pawn steps over it from its floor. False when the call ends.
bool FSurfaceWalk::MeetSurface(const FVector& Delta, FCollisionHit& Hit)
{
    const FVector N = Hit.Normal;
    if (N.Z >= 0.0f)
    {
        if ((DotOf(MoveDir, N) < 0.0f && DotOf(MoveDir, Pawn.Floor) < 0.0f) ||
            static_cast<double>(DotOf(MoveDir, (N + Pawn.Floor).SafeNormal())) > INTO_SURFACE)
            EventHitWall(Pawn, N, Hit.Actor);
        Pawn.Floor = N;
    }
    else if (DotOf(MoveDir, N) < 0.0f)
        EventHitWall(Pawn, N, Hit.Actor);
    else if (static_cast<double>(DotOf(MoveDir, Pawn.Floor)) > OFF_CEILING &&
             LetGo(Pawn, Pawn.OldLocation, DeltaTime, Remaining, Iterations))
        return false;
    if (Pawn.bDeleteMe)
        return false;
    FVector Rest = Delta * TimeLeftOf(Hit.Time);
    Pawn.ClimbStep(-Pawn.Floor, Delta.SafeNormal(), Rest, Hit);
    if (Pawn.bDeleteMe)
        return false;
    if (Pawn.Physics != PHYS_Falling)
        return true;
    if (static_cast<double>(Remaining) > SHORTEST_FALL)
        Pawn.PhysicsFalling(Remaining, Iterations);
    return false;
}

// Presses the pawn back onto its surface, taking what it lands on as its floor and base; a
// surface gone is looked for around. False when none is found and the call ends.
bool FSurfaceWalk::Stick()
{
    const FCollisionHit Hit = MoveBy(Pawn, Probe());
    if (Pawn.bDeleteMe)
        return false;
    if (!Blocked(Hit))
        return Pawn.FindSurface(Pawn.OldLocation, DeltaTime, Remaining, Iterations) != 0;
    Pawn.Floor = Hit.Normal;
    if (Hit.Actor && Hit.Actor != Pawn.Base && !Hit.Actor->IsA(APawn::StaticClass()))
        Pawn.SetBase(Hit.Actor, 1);
    return true;
}
}

UBOOL APawn::FindSurface(const FVector& FromLocation, float DeltaTime, float RemainingTime, int32_t Iterations)
{
    const FVector Extent = GetCollisionExtent();
    for (const FVector& Dir : SURFACE_PROBES)
    {
        const FCollisionHit Hit = CheckLine(*this, Location, Location + Dir * MaxStepHeight, Extent);
        if (Blocked(Hit))
        {
            Floor = Hit.Normal;
            return 1;
        }
    }
    LetGo(*this, FromLocation, DeltaTime, RemainingTime, Iterations);
    return 0;
}

void APawn::PhysicsSurfaceWalking(float DeltaTime, int32_t Iterations)
{
    FSurfaceWalk(*this, DeltaTime, Iterations).Run();
}

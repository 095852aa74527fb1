// Walking: the pawn moves along the ground in slices of at most 0.05 seconds, keeps a small gap
// to the floor, climbs steps up to MaxStepHeight, holds back at ledges unless it may leave the
// ground, and hands over to falling, flying or swimming when the ground or the zone changes.
#include <algorithm>
#include <cmath>

#include "VoPawnClasses.h"
#include "Physics/VoPawnMoves.h"
#include "Physics/VoPhysicsPrivate.h"
#include "VoStack.h"

namespace
{
constexpr int32_t MAX_SLICES = 8;
constexpr double LONGEST_SLICE = 0.05;
constexpr double STANDING_NORMAL_Z = 0.7;
// Where a standing pawn keeps its floor: lifted to 2.1 when closer than 1.9, pulled down when
// farther than 2.4.
constexpr float FLOOR_GAP = 2.1f;
constexpr float FLOOR_TOO_CLOSE = 1.9f;
constexpr float FLOOR_TOO_FAR = 2.4f;

bool RunsStateCode(const APawn& Pawn)
{
    const FStateFrame* Frame = Pawn.GetStateFrame();
    return Frame && Frame->Code;
}

bool IsSteepSlope(const FVector& Normal)
{
    return static_cast<double>(Normal.Z) > 0.01 && static_cast<double>(Normal.Z) < 0.7;
}

// How a slice ended the call, if it did.
enum class ESliceEnd
{
    Next,     // the next slice follows
    Finish,   // the call ends with the velocity of the displacement
    Stop,     // the call ends here: another mode took over or the pawn was put back
};

// The step up a walker tries after a blocked move.
using FClimb = void (*)(APawn& Pawn, const FVector& GravDir, const FVector& DesiredDir, FVector& Delta,
                        FCollisionHit& Hit);

void ClimbAsPawn(APawn& Pawn, const FVector& GravDir, const FVector& DesiredDir, FVector& Delta, FCollisionHit& Hit)
{
    Pawn.ClimbStep(GravDir, DesiredDir, Delta, Hit);
}

void ClimbAsGamePawn(APawn& Pawn, const FVector& GravDir, const FVector& DesiredDir, FVector& Delta,
                     FCollisionHit& Hit)
{
    static_cast<AZETH_Pawn&>(Pawn).ClimbStep(GravDir, DesiredDir, Delta, Hit);
}

// One call of walking: what its slices share.
class FWalk
{
public:
    FWalk(APawn& InPawn, float InDeltaTime, int32_t InIterations, FClimb InClimb)
        : Pawn(InPawn), Climb(InClimb), DeltaTime(InDeltaTime), Remaining(InDeltaTime), Iterations(InIterations),
          bPlayer(InPawn.IsA(APlayerPawn::StaticClass())), Down(GravityDown(InPawn)),
          Extent(InPawn.GetCollisionExtent())
    {
    }

    void Run();

private:
    APawn& Pawn;
    const FClimb Climb;
    const float DeltaTime;
    float Remaining;
    int32_t Iterations;
    const bool bPlayer;
    const FVector Down;
    const FVector Extent;
    FVector AccelDir;
    FVector DesiredMove;
    bool bWalkedOff = false;
    bool bMayFallFired = false;
    // Of the current slice.
    float Tick = 0.0f;
    FVector Delta;
    FVector DeltaDir;
    FVector SliceStart;

    void StartMove();
    ESliceEnd Slice();
    bool StandsOnItsBase();
    void KeepFromLedge();
    void HoldAtLedge(float Dist, const FVector& Probe, float HalfR);
    void AvoidSteepSlope();
    ESliceEnd MoveAndClimb();
    ESliceEnd KeepToFloor();
    ESliceEnd LeaveFloor(const FCollisionHit& Floor);
    ESliceEnd HandOver(float Rest);
    ESliceEnd EnterWater();
    float TimeNotWalked() const;
    bool HasDrop(const FVector& From, float Depth, float HalfR) const;
    void MayFall();
};

void FWalk::Run()
{
    StartMove();
    ESliceEnd End = ESliceEnd::Next;
    while (End == ESliceEnd::Next && DeltaTime > 0.0f && Iterations < MAX_SLICES && Remaining > 0.0f)
    {
        Iterations++;
        End = Slice();
    }
    if (End == ESliceEnd::Stop)
        return;
    // A tick of no time has no displacement to derive a velocity from.
    if (!Pawn.bJustFarMoved && DeltaTime > 0.0f)
    {
        const float Reciprocal = static_cast<float>(1.0 / static_cast<double>(DeltaTime));
        Pawn.Velocity.X = (Pawn.Location.X - Pawn.OldLocation.X) * Reciprocal;
        Pawn.Velocity.Y = (Pawn.Location.Y - Pawn.OldLocation.Y) * Reciprocal;
    }
    Pawn.Velocity.Z = 0.0f;
}

// The velocity of the tick and the move it asks for; a player, or any pawn in a strong
// current, drifts with the zone.
void FWalk::StartMove()
{
    AZoneInfo* Zone = ZoneOf(Pawn);
    Pawn.Velocity.Z = 0.0f;
    Pawn.Acceleration.Z = 0.0f;
    const bool bNoInput = Pawn.Acceleration.X == 0.0f && Pawn.Acceleration.Y == 0.0f;
    AccelDir = bNoInput ? FVector() : Pawn.Acceleration.SafeNormal();
    Pawn.ComputeVelocity(AccelDir, DeltaTime, Pawn.GroundSpeed, Zone->ZoneGroundFriction, 0, 1, 0);
    DesiredMove = FVector(Pawn.Velocity.X, Pawn.Velocity.Y, 0.0f);
    if (bPlayer || SizeSquaredOf(Zone->ZoneVelocity) > 90000.0f)
    {
        DesiredMove.X += Zone->ZoneVelocity.X * 25.0f * DeltaTime;
        DesiredMove.Y += Zone->ZoneVelocity.Y * 25.0f * DeltaTime;
    }
    Pawn.bJustFarMoved = 0;
    Pawn.OldLocation = Pawn.Location;
}

ESliceEnd FWalk::Slice()
{
    Tick = Remaining;
    if (static_cast<double>(Remaining) > LONGEST_SLICE &&
        (bPlayer || SizeSquaredOf(DesiredMove) * Remaining * Remaining > 400.0f))
        Tick = std::min(0.05f, Remaining * 0.5f);
    Delta = DesiredMove * Tick;
    DeltaDir = Delta.SafeNormal();
    SliceStart = Pawn.Location;
    if (IsTinyVector(Delta))
    {
        Pawn.bOnSteepSlope = 0;
        if (StandsOnItsBase())
            return ESliceEnd::Finish;
        Remaining = 0.0f;
    }
    else
    {
        Remaining -= Tick;
        if ((!bPlayer || Pawn.bCautiousWalk) && !Pawn.bCanFly)
            KeepFromLedge();
        if (Pawn.bOnSteepSlope)
            AvoidSteepSlope();
        const ESliceEnd End = MoveAndClimb();
        if (End != ESliceEnd::Next)
            return End;
    }
    return KeepToFloor();
}

// A pawn at rest 4.1 to 4.6 units above its base stays where it is.
bool FWalk::StandsOnItsBase()
{
    const FVector Feet = Pawn.Location - FVector(0.0f, 0.0f, Pawn.CollisionHeight);
    const FCollisionHit Hit = CheckLine(Pawn, Feet, Feet - FVector(0.0f, 0.0f, 20.0f));
    const float Gap = 20.0f * Hit.Time;
    return Blocked(Hit) && Pawn.Base && Hit.Actor == Pawn.Base && Gap >= 4.1f && Gap <= 4.6f;
}

// Whether a box of half width HalfR falls through Depth below From.
bool FWalk::HasDrop(const FVector& From, float Depth, float HalfR) const
{
    return !Blocked(CheckLine(Pawn, From, From + Down * Depth, FVector(HalfR, HalfR, Extent.Z)));
}

// Looks ahead of the move for a drop deeper than a step; at one, the pawn is steered along or
// away from the edge.
void FWalk::KeepFromLedge()
{
    const float R = Pawn.CollisionRadius;
    const float H = Pawn.CollisionHeight;
    const float S = Pawn.MaxStepHeight;
    FVector Probe = AccelDir * R;
    if (!Pawn.bBackAwayFromLedges)
        Probe = Probe * 0.5f;
    const float HalfR = std::min(14.0f, R * 0.5f);
    const FVector Ahead = Pawn.Location + Delta + Probe;
    if (Blocked(CheckLine(Pawn, Pawn.Location, Ahead)))
        return;
    const float Dist = Delta.Size();
    const float Reach = std::max(S + 4.0f + H, H + 4.0f + R + Dist);
    const FCollisionHit Ground = CheckLine(Pawn, Ahead, Ahead + Down * Reach);
    if (Blocked(Ground))
    {
        const double NZ = Ground.Normal.Z;
        const double Depth = Reach * Ground.Time;
        if (NZ <= 0.7 || Depth <= H + S + 4.0f ||
            Depth <= std::sqrt(1.0 - NZ * NZ) * (R + Dist) / NZ + H + 4.0)
            return;
    }
    if (!HasDrop(Ahead, static_cast<float>(static_cast<double>(S) + 4.0), HalfR))
        return;
    HoldAtLedge(Dist, Probe, HalfR);
}

void FWalk::HoldAtLedge(float Dist, const FVector& Probe, float HalfR)
{
    const float R = Pawn.CollisionRadius;
    const float H = Pawn.CollisionHeight;
    const float S = Pawn.MaxStepHeight;
    DeltaDir = DividedBy(Delta, Dist);
    const FVector Beyond = Pawn.Location + AccelDir * Dist + Probe;
    const FCollisionHit Edge =
        CheckLine(Pawn, Beyond + Down * (H + 6.0f), Pawn.Location + Down * (H + 6.0f) - AccelDir * (2.0f * R));
    bool bTurned = false;
    bool bBlocked = false;
    if (Blocked(Edge) && Pawn.bBackAwayFromLedges)
    {
        Delta = FVector(Edge.Normal.X, Edge.Normal.Y, 0.0f) * -1.0f * Pawn.DesiredSpeed * Pawn.GroundSpeed * Tick;
        Pawn.MoveTimer = Pawn.bAbortMoveAtLedge ? -1.0f : Pawn.MoveTimer - 0.25f;
    }
    else if (Blocked(Edge))
    {
        FVector Along = FVector(Edge.Normal.Y, -Edge.Normal.X, 0.0f).SafeNormal();
        if (DotOf(Along, AccelDir) < 0.0f)
            Along = -Along;
        const double Cos = DotOf(Along, AccelDir);
        bTurned = Cos < 0.5 || (Pawn.bCanJump && Cos < 0.7);
        Delta = Along * Pawn.GroundSpeed * Tick * (Cos >= 0.7 ? Pawn.DesiredSpeed : std::min(0.8f, Pawn.DesiredSpeed));
    }
    else
    {
        bTurned = true;
        Delta = FVector(DeltaDir.Y, -DeltaDir.X, 0.0f) * std::min(0.8f, Pawn.DesiredSpeed) * Pawn.GroundSpeed * Tick;
        const bool bSideFree = !Blocked(CheckLine(Pawn, Pawn.Location, Pawn.Location + Delta, Extent));
        if (bSideFree && HasDrop(Pawn.Location + Delta, S + 6.0f, R))
            Delta = -Delta;
        else
            bBlocked = true;
    }
    const FVector Start = Pawn.Location;
    if (bPlayer)
    {
        bTurned = false;
        const FVector End = Start + Delta + Probe;
        if (!bBlocked && !Blocked(CheckLine(Pawn, Start, End, Extent)) && HasDrop(End, S + 6.0f, HalfR))
        {
            Pawn.Acceleration = FVector();
            Delta = FVector();
        }
    }
    if (Pawn.bCanJump && bTurned)
    {
        if (RunsStateCode(Pawn) && !Pawn.IsProbeEnabled(NAME_MayFall))
            Delta = AccelDir * Dist;
        else if (!bMayFallFired)
        {
            bTurned = false;
            MayFall();
            if (Pawn.bCanJump)
            {
                Delta = AccelDir * Dist;
                bWalkedOff = true;
            }
        }
    }
    if (Pawn.bCanJump)
        return;
    if (bTurned)
    {
        const FVector Straight = DeltaDir * Dist;
        const FVector Reach = Start + DeltaDir * (R + Dist);
        if (Blocked(CheckLine(Pawn, Start, Reach, Extent)) ||
            (!HasDrop(Reach, S + 6.0f, R) && !HasDrop(Start + Straight, S + 6.0f, R)))
        {
            Delta = Straight;
            return;
        }
        const double Chance = appRandFloat();
        Pawn.MoveTimer = 2.0f * Tick > Chance ? -1.0f : static_cast<float>(Pawn.MoveTimer - 0.1);
    }
    if (bBlocked)
        return;
    const FVector End = Start + Delta + Probe;
    const FCollisionHit Wall = CheckLine(Pawn, Start, End, Extent);
    if (Blocked(Wall))
    {
        if (DotOf(DeltaDir, Wall.Normal) < Pawn.MinHitWall)
            Pawn.MoveTimer = -1.0f;
        return;
    }
    if (!HasDrop(End, S + 6.0f, R))
        return;
    // Nothing to stand on ahead: the pawn stops at the ledge, backing off when it already
    // stands over nothing.
    const bool bOverNothing = HasDrop(Start, S + 6.0f, HalfR);
    Pawn.MoveTimer = -1.0f;
    Pawn.Acceleration = FVector();
    Remaining = 0.0f;
    Delta = bOverNothing ? DeltaDir * (-Pawn.GroundSpeed * Tick) : FVector();
}

// On a slope too steep to walk up, the move loses its part up the slope; a player looks for
// such a slope ahead.
void FWalk::AvoidSteepSlope()
{
    const float Along = std::max(30.0f, Delta.Size() + 4.0f);
    const FCollisionHit Slope = CheckLine(Pawn, Pawn.Location, Pawn.Location + DeltaDir * Along, Extent);
    if (Blocked(Slope) && IsSteepSlope(Slope.Normal))
    {
        const FVector Across = FVector(Slope.Normal.X, Slope.Normal.Y, 0.0f).SafeNormal();
        Delta = Delta - Across * DotOf(Delta, Across);
        return;
    }
    Pawn.bOnSteepSlope = 0;
    if (!bPlayer)
        return;
    const FVector From = Pawn.Location + FVector(0.0f, 0.0f, Pawn.MaxStepHeight + 4.0f - Pawn.CollisionHeight);
    const FVector Looks[3] = {
        Delta * 100.0f,
        FVector(Delta.X + Delta.Y, Delta.Y - Delta.X, Delta.Z).SafeNormal() * 100.0f,
        FVector(Delta.X - Delta.Y, Delta.X + Delta.Y, Delta.Z).SafeNormal() * 100.0f,
    };
    for (const FVector& Look : Looks)
    {
        const FCollisionHit Ahead = CheckLine(Pawn, From, From + Look);
        if (Blocked(Ahead) && IsSteepSlope(Ahead.Normal))
        {
            Pawn.bOnSteepSlope = 1;
            return;
        }
    }
}

ESliceEnd FWalk::MoveAndClimb()
{
    const bool bWasSteep = Pawn.bOnSteepSlope;
    FCollisionHit Hit = MoveBy(Pawn, Delta);
    if (!bWasSteep)
        Pawn.bOnSteepSlope = Blocked(Hit) && IsSteepSlope(Hit.Normal);
    if (Blocked(Hit))
    {
        FVector Rest = Delta * TimeLeftOf(Hit.Time);
        Climb(Pawn, Down, Delta.SafeNormal(), Rest, Hit);
    }
    if (Pawn.bDeleteMe)
        return ESliceEnd::Stop;
    if (Pawn.Physics == PHYS_Falling)
    {
        Remaining += TimeNotWalked();
        Pawn.EventFalling();
        return HandOver(Remaining);
    }
    if (Pawn.Physics == PHYS_Swimming)
        return EnterWater();
    return ESliceEnd::Next;
}

// What a slice did not walk of its time, by the horizontal distance made.
float FWalk::TimeNotWalked() const
{
    const float Size = Delta.Size();
    const float Made = Size > 0.0f ? std::min(1.0f, HorizontalDistance(Pawn.Location, SliceStart) / Size) : 1.0f;
    return Tick * (1.0f - Made);
}

// The pawn left walking with Rest seconds of the tick: falling or flying take them over.
ESliceEnd FWalk::HandOver(float Rest)
{
    if (Pawn.bDeleteMe)
        return ESliceEnd::Stop;
    if (Pawn.Physics == PHYS_Falling)
    {
        if (Rest > 0.01f)
            Pawn.PhysicsFalling(Rest, Iterations);
    }
    else if (Pawn.Physics == PHYS_Flying)
    {
        Pawn.Velocity = FVector(0.0f, 0.0f, Pawn.AirSpeed);
        Pawn.Acceleration = FVector(0.0f, 0.0f, Pawn.AccelRate);
        if (Rest > 0.01f)
            Pawn.PhysicsFlying(Rest, Iterations);
    }
    return ESliceEnd::Stop;
}

ESliceEnd FWalk::EnterWater()
{
    Pawn.EnterWater(Pawn.Velocity, Tick, Remaining, Iterations);
    return ESliceEnd::Stop;
}

// Keeps the pawn FLOOR_GAP above its floor; a floor to stand on ends the slice, a slope with
// too little friction slides the pawn down it.
ESliceEnd FWalk::KeepToFloor()
{
    const float S = Pawn.MaxStepHeight;
    const FVector Probe = Down * (S + 2.0f);
    FCollisionHit Floor = CheckLine(Pawn, Pawn.Location, Pawn.Location + Probe, Extent, TRACE_Blocking);
    const float FloorDist = (S + 2.0f) * Floor.Time;
    if (Blocked(Floor) && (Floor.Actor != Pawn.Base || FloorDist > FLOOR_TOO_FAR))
    {
        Floor = MoveBy(Pawn, Probe);
        if (Floor.Actor != Pawn.Base)
            Pawn.SetBase(Floor.Actor, 1);
        if (Pawn.bDeleteMe)
            return ESliceEnd::Stop;
        if (Pawn.Physics == PHYS_Swimming)
            return EnterWater();
    }
    else if (FloorDist < FLOOR_TOO_CLOSE)
    {
        MoveBy(Pawn, FVector(0.0f, 0.0f, FLOOR_GAP - FloorDist));
        Floor.Time = 0.0f;
    }
    if (bWalkedOff || !Blocked(Floor) || static_cast<double>(Floor.Normal.Z) < STANDING_NORMAL_Z)
        return LeaveFloor(Floor);
    const AZoneInfo* Zone = ZoneOf(Pawn);
    const FVector& N = Floor.Normal;
    if (N.Z < 1.0f && N.Z * Zone->ZoneGroundFriction < 3.3f)
    {
        const FVector Pull =
            DividedBy(Zone->ZoneGravity * DeltaTime * DeltaTime, 2.0f * std::max(0.5f, Zone->ZoneGroundFriction));
        const FVector Slide = Pull - N * DotOf(Pull, N);
        if (DotOf(Slide, Pull) >= 0.0f)
            MoveBy(Pawn, Slide);
        if (Pawn.bDeleteMe)
            return ESliceEnd::Stop;
        if (Pawn.Physics == PHYS_Swimming)
            return EnterWater();
    }
    return ESliceEnd::Next;
}

void FWalk::MayFall()
{
    bMayFallFired = true;
    EventMayFall(Pawn);
}

// No floor to stand on: a pawn that may jump and is not cautious falls, every other pawn is
// put back where the tick began.
ESliceEnd FWalk::LeaveFloor(const FCollisionHit& Floor)
{
    if (!bWalkedOff)
    {
        if (Pawn.bCanJump && !bMayFallFired)
            MayFall();
        if (Pawn.bDeleteMe)
            return ESliceEnd::Stop;
        if (!Pawn.bCanJump || Pawn.bCautiousWalk)
        {
            Pawn.Velocity = FVector();
            Pawn.Acceleration = FVector();
            Pawn.XLevel->FarMoveActor(&Pawn, Pawn.OldLocation);
            Pawn.MoveTimer = -1.0f;
            return ESliceEnd::Stop;
        }
    }
    if (Blocked(Floor))
        Pawn.bOnSteepSlope = 1;
    const float Rest = IsZeroVector(Delta) ? 0.0f : Remaining + TimeNotWalked();
    Pawn.Velocity.Z = 0.0f;
    Pawn.EventFalling();
    if (Pawn.bDeleteMe)
        return ESliceEnd::Stop;
    if (Pawn.Physics == PHYS_Walking)
        Pawn.SetPhysics(PHYS_Falling);
    if (!bWalkedOff && Pawn.Physics == PHYS_Falling)
    {
        if (!Pawn.bJustFarMoved && DeltaTime > Rest)
        {
            Pawn.Velocity.X = (Pawn.Location.X - Pawn.OldLocation.X) / (DeltaTime - Rest);
            Pawn.Velocity.Y = (Pawn.Location.Y - Pawn.OldLocation.Y) / (DeltaTime - Rest);
        }
        if (Rest > 0.01f)
            Pawn.PhysicsFalling(Rest, Iterations);
        return ESliceEnd::Stop;
    }
    MoveBy(Pawn, DesiredMove * Rest);
    Remaining = 0.0f;
    return ESliceEnd::Finish;
}
}

void PushOffPawnBelow(APawn& Pawn)
{
    if (const auto* Under = Cast<APawn>(Pawn.Base))
    {
        const FVector Away(Pawn.Location.X - Under->Location.X, Pawn.Location.Y - Under->Location.Y, 0.0f);
        Pawn.Acceleration = Pawn.Acceleration + Away.SafeNormal() * 100.0f;
    }
}

void APawn::PhysicsWalking(float DeltaTime, int32_t Iterations)
{
    if (Region.ZoneNumber == 0)
    {
        FallOutOfWorld(*this, true);
        return;
    }
    FWalk(*this, DeltaTime, Iterations, ClimbAsPawn).Run();
}

void AZETH_Pawn::PhysicsWalking(float DeltaTime, int32_t Iterations)
{
    if (Region.ZoneNumber == 0)
    {
        FallOutOfWorld(*this, true);
        return;
    }
    PushOffPawnBelow(*this);
    FWalk(*this, DeltaTime, Iterations, ClimbAsGamePawn).Run();
}

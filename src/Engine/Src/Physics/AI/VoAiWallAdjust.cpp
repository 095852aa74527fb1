// The way around whatever blocks a pawn's way to its Destination: a step to the side, up or
// down (a new Destination), or a jump. Every probe is a trace against movers and the level's
// geometry, clear only when it reaches its end.
#include <cmath>

#include "Actor/Natives/VoNativeTrace.h"
#include "VoEngineNatives.h"
#include "VoPawnClasses.h"
#include "VoText.h"

#include "Physics/Navigation/VoPathClock.h"
#include "Physics/VoPawnMoves.h"

namespace
{
// How far ahead of a side step the way must be free.
constexpr float ForwardReach = 14.0f;
// The height a jump must clear.
constexpr float JumpClearance = 48.0f;
// Goals this far above a pawn that cannot see them are not worth going around to.
constexpr float MaxUnseenRise = 256.0f;

class FWallProbe
{
public:
    explicit FWallProbe(APawn& InPawn) : Pawn(InPawn), Box(InPawn.CollisionRadius, InPawn.CollisionRadius, InPawn.CollisionHeight) {}

    bool LineClear(const FVector& Start, const FVector& End) const { return Clear(CheckLine(Pawn, Start, End)); }
    bool BoxClear(const FVector& Start, const FVector& End) const { return Clear(CheckLine(Pawn, Start, End, Box)); }
    FCollisionHit BoxTrace(const FVector& Start, const FVector& End) const { return CheckLine(Pawn, Start, End, Box); }
    // A box move by Delta and on from there by Forward, both clear.
    bool StepClear(const FVector& Delta, const FVector& Forward) const
    {
        const FVector There = Pawn.Location + Delta;
        return BoxClear(Pawn.Location, There) && BoxClear(There, There + Forward);
    }

private:
    static bool Clear(const FCollisionHit& Hit) { return Hit.Time == 1.0f; }

    APawn& Pawn;
    FVector Box;
};

bool IsFluidMode(const APawn& Pawn)
{
    return Pawn.Physics == PHYS_Swimming || Pawn.Physics == PHYS_Flying;
}

FVector Up(float Height)
{
    return FVector(0.0f, 0.0f, Height);
}

void JumpAlong(APawn& Pawn, const FVector& JumpDir)
{
    Pawn.Velocity.X = JumpDir.X * Pawn.GroundSpeed;
    Pawn.Velocity.Y = JumpDir.Y * Pawn.GroundSpeed;
    Pawn.Acceleration = JumpDir * Pawn.AccelRate;
    Pawn.bAdjustJumped = 1;
    Pawn.Velocity.Z = Pawn.JumpZ;
    Pawn.SetPhysics(PHYS_Falling);
}

UBOOL MoveDestination(APawn& Pawn, const FVector& Delta)
{
    Pawn.Destination = Pawn.Location + Delta;
    return 1;
}

// A player that may jump jumps over an obstacle it clears 48 up, half the time away from the
// wall just ahead rather than straight on.
bool PlayerJumps(APawn& Pawn, const FWallProbe& Probe, const FVector& Dir, const FVector& Forward)
{
    const FVector Loc = Pawn.Location;
    const FCollisionHit Rise = Probe.BoxTrace(Loc, Loc + Up(JumpClearance));
    if (!(Rise.Time > 0.5f))
        return false;
    const FVector Mid = Loc + Up(JumpClearance * Rise.Time);
    if (!Probe.BoxClear(Mid, Mid + Forward))
        return false;
    FVector JumpDir = Dir;
    if (appRandFloat() < 0.5f)
    {
        const FCollisionHit Ahead = Probe.BoxTrace(Loc, Loc + Forward);
        if (Ahead.Time < 1.0f)
            JumpDir = -Ahead.Normal;
    }
    JumpAlong(Pawn, JumpDir);
    return true;
}

// A pawn in the air or water goes over or under: up unless it just found up closed, then down
// unless it just found down closed.
UBOOL ClimbOrDive(APawn& Pawn, const FWallProbe& Probe, const FVector& Forward, int32_t Tried)
{
    const float H = Pawn.CollisionHeight;
    if (Tried != 1 && Probe.StepClear(Up(H), Forward))
        return MoveDestination(Pawn, Up(H));
    if (Tried == -1 || !Probe.StepClear(Up(-H), Forward))
        return 0;
    return MoveDestination(Pawn, Up(-H));
}
}

UBOOL APawn::PickWallAdjust()
{
    if (Physics == PHYS_Falling)
        return 0;
    const FWallProbe Probe(*this);
    const FVector Loc = Location;
    const float R = CollisionRadius;
    const float H = CollisionHeight;
    const FVector Dest = Destination;
    const FVector ViewPoint = Loc + Up(BaseEyeHeight);
    const bool Fluid = IsFluidMode(*this);

    FVector Dir(Dest.X - Loc.X, Dest.Y - Loc.Y, 0.0f);
    const float ZDiff = Dest.Z - Loc.Z;
    float AdjustDist = R + 16.0f;
    if (bIsPlayer)
        AdjustDist = static_cast<float>(AdjustDist + 0.5 * R);
    int32_t Tried = 0; // +1 when up was tried, -1 when down was

    const float FlatSquared = Dir.X * Dir.X + Dir.Y * Dir.Y;
    if (ZDiff < H)
    {
        if (FlatSquared - R * R < 0.0f)
            return 0;
        // Swimmers and fliers right above or below their goal try the other way first.
        if (Fluid && FlatSquared < 4.0f * H * H)
        {
            const bool Below = Dest.Z <= Loc.Z;
            const FVector Step = Up(Below ? H : -H);
            Tried = Below ? 1 : -1;
            if (Probe.BoxClear(Loc, Loc + Step) && Probe.BoxClear(Loc + Step, Loc + Step + Dir.SafeNormal() * R))
                return MoveDestination(*this, Step);
        }
    }

    const float Dist = Dir.Size();
    if (Dist == 0.0f)
        return 0;
    Dir = DividedBy(Dir, Dist);

    if (!Probe.LineClear(ViewPoint, Dest))
    {
        if (Fluid)
        {
            if (ZDiff > 0.0f && Probe.BoxClear(Loc, Loc + Up(2.0f * H)))
                return MoveDestination(*this, Up(H));
        }
        else
        {
            if (ZDiff > MaxUnseenRise)
                return 0;
            AdjustDist += R;
        }
    }

    // The side from which the goal can be seen.
    const FVector Right(Dir.Y, -Dir.X, 0.0f);
    const FVector Perp = Right * 1.42f * R;
    FVector Side = Right;
    bool bOtherSideUntested = true;
    if (!Probe.LineClear(ViewPoint + Perp, Dest))
    {
        if (!Probe.LineClear(ViewPoint - Perp, Dest))
            return 0;
        Side = -Right;
        bOtherSideUntested = false;
    }
    const FVector Forward = Dir * ForwardReach;

    const bool bPlayerMayJump = bIsPlayer && bCanJump && Physics == PHYS_Walking;
    if (bPlayerMayJump && PlayerJumps(*this, Probe, Dir, Forward))
        return 1;

    FVector SideStep = Side * AdjustDist;
    if (Probe.StepClear(SideStep, Forward))
        return MoveDestination(*this, SideStep);
    if (bOtherSideUntested)
    {
        if (!Probe.LineClear(ViewPoint - Perp, Dest))
            return 0;
        SideStep = -SideStep;
        if (Probe.StepClear(SideStep, Forward))
            return MoveDestination(*this, SideStep);
    }

    if (Physics != PHYS_Walking)
        return ClimbOrDive(*this, Probe, Forward, Tried);
    // A creature that may jump jumps only once both sides are closed.
    if (bPlayerMayJump || !bCanJump || !Probe.StepClear(Up(JumpClearance), Forward))
        return 0;
    JumpAlong(*this, Dir);
    return 1;
}

// Counted in the level's "Path" statistic.
VO_ENGINE_NATIVE(APawn, PickWallAdjust)
{
    auto* Pawn = static_cast<APawn*>(Context);
    P_FINISH;
    const FNativeTrace Trace(Pawn);
    UBOOL Adjusted = 0;
    {
        const FPathClock Clock(Pawn->XLevel);
        Adjusted = Pawn->PickWallAdjust();
    }
    *static_cast<UBOOL*>(Result) = Adjusted;
    Trace.Finish("execPickWallAdjust", Adjusted ? "1" : "0");
}

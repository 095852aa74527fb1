// Falling: gravity, zone friction and air control integrated in slices of at most 0.1
// seconds, each cut at the top of a jump, sliding along walls, into water or onto a floor.
#include <algorithm>
#include <cmath>

#include "VoItemClasses.h"
#include "VoPawnClasses.h"
#include "Physics/VoPawnMoves.h"

namespace
{
constexpr int32_t MAX_MOVES = 8;
constexpr double LONGEST_SLICE = 0.1;
constexpr double SHORTEST_APEX_PART = 0.015;
constexpr double FLOOR_NORMAL_Z = 0.7;
constexpr float NO_SPEED_CAP = -1.0f;

// The velocity at the middle of a slice of Time from V0.
FVector HalfStepVelocity(const AActor& Actor, const FVector& V0, float Time)
{
    const AZoneInfo* Zone = ZoneOf(Actor);
    const FVector& G = Zone->ZoneGravity;
    const FVector& A = Actor.Acceleration;
    if (Zone->bZoneIsWater)
    {
        const float Buoyed = static_cast<float>(1.0 - Actor.Buoyancy / std::max(1.0, static_cast<double>(Actor.Mass)));
        return (G * Buoyed + A) * 0.5f * Time + V0 * (1.0f - 2.0f * Zone->ZoneFluidFriction * Time);
    }
    const auto* Decoration = Cast<ADecoration>(const_cast<AActor*>(&Actor));
    if (Decoration && Decoration->bHalfGravity)
        return V0 + (G * 0.5f + A) * 0.5f * Time;
    const auto* Player = Cast<APlayerPawn>(const_cast<AActor*>(&Actor));
    if (Player && V0.Z < 0.0f && Player->FootRegion.Zone && Player->FootRegion.Zone->bZoneIsWater)
        return (G + A) * 0.5f * Time + V0 * (1.0f - Time * Player->FootRegion.Zone->ZoneFluidFriction);
    return V0 + (G + A) * 0.5f * Time;
}

// Air control: a pawn steers with AirControl of its AccelRate (less when the steer would take
// it into something), gets up to speed from a standstill, and never speeds up horizontally
// beyond GroundSpeed. The horizontal speed it may not exceed this call, or NO_SPEED_CAP.
float LimitAirControl(APawn& Pawn, float DeltaTime)
{
    float Control = Pawn.AirControl;
    if (Pawn.AirControl > 0.15f)
    {
        const FVector Steer = Pawn.Acceleration.SafeNormal() * Pawn.AirControl * Pawn.AccelRate;
        const FVector End = Pawn.Location + FVector((Pawn.Velocity.X + Steer.X) * DeltaTime,
                                                    (Pawn.Velocity.Y + Steer.Y) * DeltaTime, 0.0f);
        if (CheckLine(Pawn, Pawn.Location, End, Pawn.GetCollisionExtent()).Actor)
            Control = 0.05f;
    }
    Pawn.Acceleration.Z = 0.0f;
    const float Speed2D = Pawn.Velocity.Size2D();
    float MaxAccel = Control * Pawn.AccelRate;
    float SpeedCap = NO_SPEED_CAP;
    if (Speed2D < 10.0f)
        MaxAccel += (10.0f - Speed2D) / DeltaTime;
    else if (Speed2D >= Pawn.GroundSpeed)
    {
        if (Control <= 0.05f)
            MaxAccel = 1.0f;
        else
            SpeedCap = Speed2D;
    }
    if (Pawn.Acceleration.Size() > MaxAccel)
        Pawn.Acceleration = Pawn.Acceleration.SafeNormal() * MaxAccel;
    return SpeedCap;
}

// The zone's drift. The flag bit that marks pawns (bit 24 of the first flag word) also makes an
// actor resist drift: it feels only a strong one, except the player, who always drifts.
FVector ZoneDrift(const AActor& Actor)
{
    const FVector& Drift = ZoneOf(Actor)->ZoneVelocity;
    if (Actor.bPawnActor && !Actor.IsA(APlayerPawn::StaticClass()) && SizeSquaredOf(Drift) <= 40000.0f)
        return FVector();
    return Drift;
}

bool IsFloor(const FVector& Normal)
{
    return Normal.Z > FLOOR_NORMAL_Z;
}

enum class EWallEnd
{
    Slid,
    Landed,
};

// A wall met in the air: the rest of the move slides along it, and along a second wall by
// their crease; a wedge between two upward slopes, or a floor reached, is a landing.
EWallEnd SlideAlongWall(AActor& Actor, const FVector& Delta, const FCollisionHit& Hit, int32_t Iterations)
{
    FVector Normal = Hit.Normal;
    Actor.NotifyHitWall(Normal, Hit.Actor);
    if (Actor.bDeleteMe)
        return EWallEnd::Landed;
    const FVector OldHitNormal = Normal;
    FVector Slide = (Delta - Normal * DotOf(Delta, Normal)) * TimeLeftOf(Hit.Time);
    if (DotOf(Slide, Delta) < 0.0f)
        return EWallEnd::Slid;
    FCollisionHit Second = MoveBy(Actor, Slide);
    if (!Blocked(Second) || Actor.bDeleteMe)
        return Actor.bDeleteMe ? EWallEnd::Landed : EWallEnd::Slid;
    if (IsFloor(Second.Normal))
    {
        Actor.HandleLanding(Second.Normal, Second.Actor, 0.0f, Iterations);
        return EWallEnd::Landed;
    }
    Actor.NotifyHitWall(Second.Normal, Second.Actor);
    if (Actor.bDeleteMe)
        return EWallEnd::Landed;
    AActor::AdjustForSecondWall(Delta.SafeNormal(), Slide, Second.Normal, OldHitNormal, Second.Time);
    const bool bWedged = OldHitNormal.Z > 0.0f && Second.Normal.Z > 0.0f && Slide.Z == 0.0f &&
                         DotOf(OldHitNormal, Second.Normal) < 0.0f;
    const FCollisionHit Third = MoveBy(Actor, Slide);
    if (Actor.bDeleteMe)
        return EWallEnd::Landed;
    if (bWedged || Third.Normal.Z > FLOOR_NORMAL_Z)
    {
        Actor.HandleLanding(Third.Normal, Third.Actor, 0.0f, Iterations);
        return EWallEnd::Landed;
    }
    return EWallEnd::Slid;
}

// The velocity the slice leaves: the end velocity whose average with V0 is the move made, or
// the move's own rate when the actor sped its fall less than gravity would; at most the
// zone's terminal velocity.
FVector VelocityAfterSlice(const AActor& Actor, const FVector& V0, const FVector& Drift, float Time)
{
    const FVector Made = DividedBy(Actor.Location - Actor.OldLocation, Time) - Drift;
    FVector Velocity = (V0.Z > Made.Z || V0.Z >= 0.0f) ? Made * 2.0f - V0 : Made;
    const float Terminal = ZoneOf(Actor)->ZoneTerminalVelocity;
    if (Velocity.Size() > Terminal)
        Velocity = Velocity.SafeNormal() * Terminal;
    return Velocity;
}
}

void AActor::PhysicsFalling(float DeltaTime, int32_t Iterations)
{
    if (Region.ZoneNumber == 0)
    {
        FallOutOfWorld(*this, IsA(AInventory::StaticClass()) || IsA(ADecoration::StaticClass()) ||
                                  IsA(APawn::StaticClass()));
        return;
    }
    const FVector KeptAcceleration = Acceleration;
    auto* Pawn = Cast<APawn>(this);
    const float SpeedCap = Pawn ? LimitAirControl(*Pawn, DeltaTime) : NO_SPEED_CAP;
    float Remaining = DeltaTime;
    bool bSplit = false;
    int32_t Bounces = 0;
    while (DeltaTime > 0.0f && Iterations < MAX_MOVES)
    {
        float Tick = static_cast<double>(Remaining) <= LONGEST_SLICE ? Remaining : std::min(0.1f, Remaining * 0.5f);
        Remaining -= Tick;
        bJustFarMoved = 0;
        OldLocation = Location;
        FVector V0 = Velocity;
        FVector V = HalfStepVelocity(*this, V0, Tick);
        // A slice that passes the top of a jump ends there; the next one is never cut.
        if (!bSplit && (V.Z > 0.0f) != (V0.Z > 0.0f) && std::fabs(V0.Z) > 5.0f && std::fabs(V.Z) > 5.0f)
        {
            bSplit = true;
            const float Up = std::fabs(V0.Z) / (std::fabs(V0.Z) + std::fabs(V.Z));
            if (static_cast<double>(Up * Tick) > SHORTEST_APEX_PART &&
                static_cast<double>((1.0f - Up) * Tick) > SHORTEST_APEX_PART)
            {
                Remaining += (1.0f - Up) * Tick;
                Tick = Up * Tick;
                V = HalfStepVelocity(*this, V0, Tick);
            }
        }
        else
            bSplit = false;
        if (SpeedCap != NO_SPEED_CAP && V.Size2D() > SpeedCap)
        {
            const float Scale = SpeedCap / V.Size2D();
            V.X *= Scale;
            V.Y *= Scale;
        }
        Velocity = V;
        const FVector Drift = ZoneDrift(*this);
        const FVector Delta = (V + Drift) * Tick;
        const FCollisionHit Hit = MoveBy(*this, Delta);
        if (bDeleteMe)
            return;
        Iterations++;
        if (Pawn && Physics == PHYS_Swimming)
        {
            Pawn->EnterWater(V0, Tick, TimeLeftOf(Hit.Time) * Tick + Remaining, Iterations);
            return;
        }
        if (Blocked(Hit))
        {
            auto* Decoration = Cast<ADecoration>(this);
            if (Decoration && Hit.Actor && Hit.Actor->IsA(APlayerPawn::StaticClass()) && Decoration->numLandings > 0)
                Decoration->numLandings--;
            if (bBounce)
            {
                EventHitWall(*this, Hit.Normal, Hit.Actor);
                if (bDeleteMe || Physics == PHYS_None)
                    return;
                if (Bounces++ < 2)
                    Remaining += TimeLeftOf(Hit.Time) * Tick;
            }
            else if (IsFloor(Hit.Normal))
            {
                if (!bJustFarMoved && static_cast<double>(Hit.Time) > 0.1 && Hit.Time * Tick > 0.003f)
                    Velocity = DividedBy(Location - OldLocation, Hit.Time * Tick);
                HandleLanding(Hit.Normal, Hit.Actor, TimeLeftOf(Hit.Time) * Tick + Remaining, Iterations);
                return;
            }
            else
            {
                if (SlideAlongWall(*this, Delta, Hit, Iterations) == EWallEnd::Landed)
                    return;
                V0.X = (Location.X - OldLocation.X) / Tick;
                V0.Y = (Location.Y - OldLocation.Y) / Tick;
            }
        }
        if (!bJustFarMoved && !bBounce)
            Velocity = VelocityAfterSlice(*this, V0, Drift, Tick);
        if (!(Remaining > 0.0f))
            break;
    }
    Acceleration = KeptAcceleration;
}

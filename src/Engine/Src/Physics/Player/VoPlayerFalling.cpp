// The game's player falling: gravity 1.4 times the zone's, damped in the air, in up to four
// passes that slide along walls, land on floors and reach out for ladders and ledges while the
// pawn's cylinder includes its raised arms.
#include <algorithm>
#include <vector>

#include "Physics/VoPhysicsPrivate.h"
#include "VoPlayerPhysics.h"

namespace
{
constexpr int32_t MAX_PASSES = 4;
constexpr int32_t LAST_PASS = MAX_PASSES - 1;
constexpr float PLAYER_GRAVITY_SCALE = 1.4f;
constexpr float LOW_SPEED = 10.0f;
constexpr float LANDING_NORMAL_Z = 0.65f;
constexpr float REACH_LENGTH = 6.0f;
constexpr float UPRIGHT_WALL_Z = 0.1f;
constexpr float FACING_AWAY = 0.85f;
constexpr float SHORTEST_HOLD = 4.0f;
constexpr float LEVEL_LEDGE_Z = 0.9f;

// Air control, with a bonus that brings a pawn without horizontal speed up to speed within the
// tick; a tick of no time has nothing to divide the bonus by and gets none.
void LimitFallingAcceleration(AZETH_PlayerPawn& Player, float DeltaTime)
{
    float MaxAccel = Player.AirControl * Player.AccelRate;
    const float Speed2D = Player.Velocity.Size2D();
    if (Speed2D < LOW_SPEED && DeltaTime > 0.0f)
        MaxAccel += (LOW_SPEED - Speed2D) / DeltaTime;
    if (SizeSquaredOf(Player.Acceleration) > MaxAccel * MaxAccel)
        Player.Acceleration = Player.Acceleration.SafeNormal() * MaxAccel;
}

// Gravity and acceleration: in water at the feet damped by the fluid's friction, in the air
// scaled by (1 - 2.2 DeltaTime), never below half; then the zone's terminal velocity.
void Accelerate(AZETH_PlayerPawn& Player, float DeltaTime)
{
    const AZoneInfo* Zone = ZoneOf(Player);
    const FVector Pull = Player.Acceleration + Zone->ZoneGravity * PLAYER_GRAVITY_SCALE;
    const AZoneInfo* Feet = ZoneOfRegion(Player, Player.FootRegion);
    if (Feet->bZoneIsWater)
    {
        const float Kept = 1.0f - DeltaTime * Feet->ZoneFluidFriction;
        Player.Velocity = Player.Velocity * Kept + Pull * DeltaTime;
    }
    else
    {
        const double Damping = std::clamp(1.0 - 2.2 * DeltaTime, 0.5, 1.0);
        Player.Velocity = Player.Velocity + Pull * static_cast<float>(Damping * DeltaTime);
    }
    Player.Velocity = CappedAtTerminal(Player.Velocity, Zone->ZoneTerminalVelocity);
}

// Whether a wall in front fits the reach: level geometry, upright, not behind the pawn.
bool IsReachableWall(const FCollisionHit& Wall, const FVector& Facing)
{
    return Blocked(Wall) && Wall.Item >= 0 && Wall.Normal.Z > -UPRIGHT_WALL_Z && Wall.Normal.Z < UPRIGHT_WALL_Z &&
           DotOf(Facing, Wall.Normal) < FACING_AWAY;
}

enum class EReach
{
    Nothing,
    Taken, // the scripts took the new mode: the fall ends
};

// The hang point E below the ledge at S: the path there is checked with the pawn's box; a
// path blocked within 4 units of E moves E to where it stops and is checked once more.
bool FindHangPoint(AZETH_PlayerPawn& Player, FVector& E)
{
    const FVector Extent = Player.GetCollisionExtent();
    FCollisionHit Path = CheckLine(Player, Player.Location, E, Extent, TRACE_Blocking);
    if (!Blocked(Path))
        return true;
    const float Part = Path.Time * 0.98f;
    const float PX = Player.Location.X + (E.X - Player.Location.X) * Part;
    const float PY = Player.Location.Y + (E.Y - Player.Location.Y) * Part;
    const float DX = PX - E.X;
    const float DY = PY - E.Y;
    if (DX * DX + DY * DY >= SHORTEST_HOLD * SHORTEST_HOLD)
        return false;
    E.X = PX;
    E.Y = PY;
    return !Blocked(CheckLine(Player, Player.Location, E, Extent, TRACE_Blocking));
}

// A ledge at the top of the reach: deep and level enough, a free path to the hang point and a
// hold for hands and grip there. The pawn turns to the wall and asks for PHYS_Hanging; a
// refusal turns it back.
EReach ReachForLedge(AZETH_PlayerPawn& Player, const FCollisionHit& Wall, const FVector& ReachStart,
                     const FVector& Reach, const FVector& Facing)
{
    const float R = Player.CollisionRadius;
    FVector S = ReachStart + Reach * Wall.Time + Wall.Normal;
    S.Z -= Player.ArmCollisionHeight;
    FCollisionHit LedgeWall = Wall;
    const float Fraction =
        Player.ProbeLedge(LedgeWall, 2.0f * (Player.ArmCollisionHeight + Player.HandCollisionHeight),
                          Player.StandCollisionHeight, S, Facing * R, FVector(R, R, Player.HandCollisionHeight));
    Player.LedgeDepth = R * Fraction;
    if (!(Player.LedgeDepth >= SHORTEST_HOLD && Player.LedgeNormal.Z > LEVEL_LEDGE_Z && Player.LedgeItem >= 0))
        return EReach::Nothing;
    FVector E(S.X, S.Y, Player.LedgeHeight - Player.StandCollisionHeight - Player.ArmCollisionHeight);
    if (!FindHangPoint(Player, E))
        return EReach::Nothing;
    FVector HandPoint = E;
    if (!Player.CheckHandHold(Wall.Normal, HandPoint) || !Player.CheckLedgeGrip(Wall.Normal, E))
        return EReach::Nothing;
    const FRotator Before = Player.Rotation;
    FaceWall(Player, Wall.Normal);
    if (!Player.EventChangePhysics(PHYS_Hanging))
    {
        Player.Rotation = Before;
        return EReach::Nothing;
    }
    Player.SnapTo(E, 1);
    return EReach::Taken;
}

// The reach of a falling pawn whose arms are raised: a ladder straight ahead, or else a ledge
// to hang from. A refused ladder keeps the turn toward it.
EReach ReachOut(AZETH_PlayerPawn& Player, const FVector& Move)
{
    if (Player.CollisionHeight != Player.StandCollisionHeight + Player.ArmCollisionHeight)
        return EReach::Nothing;
    const FVector Facing = FacingOf(Player);
    const FVector Reach = Facing * REACH_LENGTH;
    if (!(DotOf(Move, Reach) > -1.0f))
        return EReach::Nothing;
    const float R = Player.CollisionRadius;
    const FVector Start = Player.Location + FVector(0.0f, 0.0f, Player.StandCollisionHeight);
    const FCollisionHit Wall = CheckLine(Player, Start, Start + Reach,
                                         FVector(R, R, Player.ArmCollisionHeight + Player.HandCollisionHeight));
    if (!IsReachableWall(Wall, Facing))
        return EReach::Nothing;
    if (Player.CheckLadder(Wall, Reach, true, false, true, true))
    {
        FaceWall(Player, Wall.Normal);
        if (Player.EventChangePhysics(PHYS_Ladder))
            return EReach::Taken;
    }
    return ReachForLedge(Player, Wall, Start, Reach, Facing);
}

// A floor, or a steep node met again in the last pass without progress.
bool IsLanding(const AZETH_PlayerPawn& Player, const FCollisionHit& Hit, bool bRepeated, int32_t Pass,
               float Remaining)
{
    return Hit.Normal.Z > LANDING_NORMAL_Z ||
           (Player.Velocity.Z <= 1.0f && bRepeated && Pass == LAST_PASS && Remaining > 0.99f);
}

void LandOnFloor(AZETH_PlayerPawn& Player, const FCollisionHit& Hit, float TimeLeft, int32_t Pass)
{
    Player.FloorNormal = Hit.Normal;
    Player.EventLanded(Hit.Normal);
    Player.SetPhysics(PHYS_Walking, Hit.Actor);
    Player.Acceleration = Player.Acceleration.SafeNormal();
    if (TimeLeft > 0.01f)
        Player.PhysicsWalking(TimeLeft, Pass + 1);
}
}

void AZETH_PlayerPawn::PhysicsFalling(float DeltaTime, int32_t Iterations)
{
    DeltaTime = PlayerTickTime(DeltaTime);
    bJustFarMoved = 0;
    LimitFallingAcceleration(*this, DeltaTime);
    Accelerate(*this, DeltaTime);
    const FVector Move = Velocity + ZoneOf(*this)->ZoneVelocity;
    const FVector Dir = Move.SafeNormal();
    FVector Delta = Move * DeltaTime;
    float Remaining = 1.0f;
    FVector OldHitNormal;
    std::vector<int32_t> NodesHit;
    bool bRepeated = false;
    for (; Iterations < MAX_PASSES; Iterations++)
    {
        const int32_t Pass = Iterations;
        FCollisionHit Hit;
        MoveInto(*this, Delta, Hit);
        if (bDeleteMe)
            return;
        if (Physics == PHYS_Swimming)
        {
            // The search runs from the chest's point in the water back toward where the tick
            // began: the other way round it never brackets the surface.
            const FVector Chest(0.0f, 0.0f, ChestHeight * CollisionHeight);
            FVector Wet = Location + Chest;
            FVector Dry = OldLocation + Chest;
            FindWaterSurface(Wet, Dry);
            return;
        }
        Remaining -= Hit.Time * Remaining;
        if (Blocked(Hit))
        {
            if (std::find(NodesHit.begin(), NodesHit.end(), Hit.Item) != NodesHit.end())
                bRepeated = true;
            else
                NodesHit.push_back(Hit.Item);
            if (IsLanding(*this, Hit, bRepeated, Pass, Remaining))
            {
                LandOnFloor(*this, Hit, DeltaTime * Remaining, Pass);
                return;
            }
            if (Pass == 0)
            {
                const FVector Report(DotOf(Hit.Normal, Delta.SafeNormal()), Velocity.Size2D(), 0.0f);
                EventHitWall(*this, Report, Hit.Actor);
                if (bDeleteMe)
                    return;
                Delta = (Delta - Hit.Normal * DotOf(Delta, Hit.Normal)) * TimeLeftOf(Hit.Time);
            }
            else
                AActor::AdjustForSecondWall(Dir, Delta, Hit.Normal, OldHitNormal, Hit.Time);
            OldHitNormal = Hit.Normal;
        }
        if (ReachOut(*this, Move) == EReach::Taken || bDeleteMe)
            return;
        if (Remaining <= 0.01f)
            break;
    }
    DeriveVelocity(*this, DeltaTime);
}

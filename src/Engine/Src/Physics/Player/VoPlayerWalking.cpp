// The player's walking: no time slices and no ledge caution, but up to three moves a tick, each
// blocked one handed to the wall handling and the ladder test, a "HitWall" that tells how hard
// the pawn met the wall, and a floor step that keeps it on the ground, slides it off steep
// slopes or starts its fall.
#include <cmath>

#include "VoNavigationClasses.h"
#include "Physics/VoPawnMoves.h"
#include "Physics/VoPhysicsPrivate.h"
#include "VoPlayerPhysics.h"
#include "VoPlayerProbes.h"

namespace
{
constexpr int32_t MOVES_PER_TICK = 3;
constexpr double MIN_TIME_LEFT = 0.01;
constexpr double HEAD_ON = -0.8;
constexpr double STEEP_FLOOR_Z = 0.65;
constexpr float PUSHING_SPEED = 10.0f; // slower than this the pawn counts as pushing
constexpr double GUIDE_MIN_DISTANCE = 0.1;

// Pulls the pawn onto the line through each guiding assist it touches and accelerates toward,
// along the assist's facing; whether any guiding assist is touched.
bool GuideAlongAssists(AZETH_PlayerPawn& Player, float DeltaTime)
{
    bool bGuided = false;
    for (AActor* Touched : Player.Touching)
    {
        const auto* Assist = Cast<AZETH_NavigationAssist>(Touched);
        if (!Assist || !Assist->bGuidePawns)
            continue;
        bGuided = true;
        const FVector ToAssist = Assist->Location - Player.Location;
        const FVector Push = Player.Acceleration * DeltaTime;
        const double Distance = std::sqrt(static_cast<double>(ToAssist.X) * ToAssist.X +
                                          static_cast<double>(ToAssist.Y) * ToAssist.Y);
        if (!(Push.Size() > 0.0f) || !(Distance > GUIDE_MIN_DISTANCE) ||
            !(Push.X * ToAssist.X + Push.Y * ToAssist.Y > 0.0f))
            continue;
        const FVector Axis = (GMath.UnitCoords / Assist->Rotation).XAxis;
        const float AccelZ = Player.Acceleration.Z;
        Player.Acceleration = Axis * DotOf(Player.Acceleration, Axis);
        Player.Acceleration.Z = AccelZ;
        // A tick of no time has no pull to give.
        if (DeltaTime <= 0.0f)
            continue;
        const float Along = ToAssist.X * Axis.X + ToAssist.Y * Axis.Y;
        const float PerSecond = static_cast<float>(1.0 / static_cast<double>(DeltaTime));
        Player.Acceleration.X += (Assist->Location.X - (Player.Location.X + Axis.X * Along)) * PerSecond;
        Player.Acceleration.Y += (Assist->Location.Y - (Player.Location.Y + Axis.Y * Along)) * PerSecond;
    }
    return bGuided;
}

// The tick's move along the plane of the last floor, within the zone's terminal velocity.
FVector WalkDelta(AZETH_PlayerPawn& Player, float DeltaTime)
{
    const AZoneInfo* Zone = ZoneOf(Player);
    const FVector Move = CappedAtTerminal(Player.Velocity + Zone->ZoneVelocity, Zone->ZoneTerminalVelocity);
    FVector Delta = Move * DeltaTime;
    return Delta - Player.FloorNormal * DotOf(Delta, Player.FloorNormal);
}

// The move loop of one walking step: up to three moves, each blocked one handled. False when
// "ChangePhysics" took the pawn into another mode.
class FPlayerWalkMoves
{
public:
    FPlayerWalkMoves(AZETH_PlayerPawn& InPlayer, float InDeltaTime, int32_t Iterations, bool bInGuided)
        : Player(InPlayer), DeltaTime(InDeltaTime), Iter(Iterations), bGuided(bInGuided)
    {
    }

    bool Run(FVector Delta)
    {
        while (!IsTinyVector(Delta) && static_cast<double>(Remaining) > MIN_TIME_LEFT && Iter < MOVES_PER_TICK)
        {
            FCollisionHit Hit;
            MoveInto(Player, Delta, Hit);
            Delta = Delta * TimeLeftOf(Hit.Time);
            Remaining -= Remaining * Hit.Time;
            if (!Blocked(Hit))
            {
                Iter++;
                continue;
            }
            const EPass Pass = HandleBlock(Hit, Delta);
            if (Pass == EPass::Left)
                return false;
            if (Pass == EPass::Stop)
                break;
            Iter++;
        }
        return true;
    }

private:
    enum class EPass
    {
        Next,
        Stop,
        Left, // the pawn took another mode
    };

    AZETH_PlayerPawn& Player;
    const float DeltaTime;
    int32_t Iter;
    const bool bGuided;
    float Remaining = 1.0f;

    // Asks the scripts for the mode, facing the wall: whether they took it.
    bool TakeMode(const FCollisionHit& Hit, EPhysicsMode Mode)
    {
        Player.Rotation = (-Hit.Normal).Rotation();
        return Player.EventChangePhysics(Mode) != 0;
    }

    EPass HandleBlock(FCollisionHit& Hit, FVector& Delta)
    {
        GLastStepNode = NO_STEP_NODE;
        float Handled = 0.0f;
        if (Player.HandleWallHit(Hit, Delta, Handled) && TakeMode(Hit, PHYS_Clamber))
            return EPass::Left;
        if (Handled > 0.0f)
        {
            // A step up or a forced duck dealt with that much of the move.
            Player.bStepAdjusted = 1;
            GLastStepNode = Hit.Item;
            Delta = Delta * static_cast<float>(1.0 - static_cast<double>(Handled));
            Remaining -= Handled * Remaining;
            return EPass::Next;
        }
        if (Hit.Item >= 0 && Player.CheckLadder(Hit, Delta, true, false, true, true) && TakeMode(Hit, PHYS_Ladder))
            return EPass::Left;
        if (IsTinyVector(Delta))
            return EPass::Stop;
        return Slide(Hit, Delta);
    }

    // Along the wall, and "HitWall" with how squarely it was met, the horizontal speed and the
    // speed left along the wall; a head-on hit stops the pawn for this tick.
    EPass Slide(const FCollisionHit& Hit, FVector& Delta)
    {
        const float Length = Delta.Size();
        const float Dot = DotOf(Hit.Normal, Delta * static_cast<float>(1.0 / static_cast<double>(Length)));
        const float Speed2D = FVector(Player.Velocity.X, Player.Velocity.Y, 0.0f).Size();
        Delta = Delta - Hit.Normal * (Length * Dot);
        if (bGuided)
            return EPass::Next;
        if (Player.IsProbeEnabled(NAME_HitWall))
        {
            const float AlongWall = Remaining * FVector(Delta.X, Delta.Y, 0.0f).Size() / DeltaTime;
            EventHitWall(Player, FVector(Dot, Speed2D, AlongWall), Hit.Actor);
        }
        return static_cast<double>(Dot) < HEAD_ON ? EPass::Stop : EPass::Next;
    }
};

// The floor under the pawn after its moves: it stands, slides off a steep floor or falls.
void FindFloor(AZETH_PlayerPawn& Player, float DeltaTime)
{
    FVector Down(0.0f, 0.0f, -static_cast<float>(static_cast<double>(Player.MaxStepHeight) + 2.0));
    FCollisionHit Floor;
    MoveInto(Player, Down, Floor);
    if (Floor.Item > 0)
        Player.FloorTexture = HitSurfaceTexture(Player, Floor);
    if (Blocked(Floor) && static_cast<double>(Floor.Normal.Z) < STEEP_FLOOR_Z && !Player.bStepAdjusted &&
        GLastStepNode != Floor.Item)
    {
        // Down the slope; whatever the slide meets holds the pawn, even another steep floor.
        Down = Down - Floor.Normal * DotOf(Down, Floor.Normal);
        MoveInto(Player, Down, Floor);
        if (Blocked(Floor) && static_cast<double>(Floor.Normal.Z) < STEEP_FLOOR_Z)
            Player.bStepAdjusted = 1;
    }
    if (Blocked(Floor))
    {
        if (Floor.Actor != Player.Base)
            Player.SetBase(Floor.Actor, 1);
        Player.FloorNormal = Floor.Normal;
    }
    const bool bOnStepNode = GLastStepNode != -1 && GLastStepNode == Floor.Item;
    if ((!Blocked(Floor) || static_cast<double>(Player.FloorNormal.Z) < STEEP_FLOOR_Z) && !Player.bStepAdjusted &&
        !bOnStepNode)
    {
        // Back to the walking height (or off the slide), and over to the scripts.
        Player.FloorNormal = FVector();
        MoveBy(Player, Down * -Floor.Time);
        Player.EventFalling();
        if (Player.Physics == PHYS_Walking)
            Player.SetPhysics(PHYS_Falling);
        Player.PushToAutoDuckTimer = 0.0f;
        return;
    }
    if (Player.bJustFarMoved)
        return;
    if (!Player.bStepAdjusted && DeltaTime > 0.0f)
        DeriveVelocity(Player, DeltaTime);
    if (Player.Velocity.Size() > PUSHING_SPEED)
        Player.PushToAutoDuckTimer = 0.0f;
    // Camera and mesh keep their height through steps.
    const float Dz = Player.OldLocation.Z - Player.Location.Z;
    Player.LocationOffset.Z += Dz;
    Player.PivotOffset.Z += Dz;
}
}

void AZETH_PlayerPawn::PhysicsWalking(float DeltaTime, int32_t Iterations)
{
    bStepAdjusted = 0;
    const bool bGuided = GuideAlongAssists(*this, DeltaTime);
    PushOffPawnBelow(*this);
    bJustFarMoved = 0;
    Acceleration.Z = 0.0f;
    PushToAutoDuckTimer += DeltaTime;
    const FVector AccelDir =
        Acceleration.X == 0.0f && Acceleration.Y == 0.0f ? Acceleration : Acceleration.SafeNormal();
    // A tick of no time (or a negative one) would brake or speed the pawn up by nothing sound.
    if (DeltaTime > 0.0f)
        ComputeVelocity(AccelDir, DeltaTime, GroundSpeed, ZoneOf(*this)->ZoneGroundFriction, 0, 1);
    if (!FPlayerWalkMoves(*this, DeltaTime, Iterations, bGuided).Run(WalkDelta(*this, DeltaTime)))
        return;
    FindFloor(*this, DeltaTime);
    if (Physics == PHYS_Swimming)
    {
        // As in falling, the search runs from the chest's point in the water back toward where
        // the tick began: the other way round it never brackets the surface.
        const FVector Chest(0.0f, 0.0f, ChestHeight * CollisionHeight);
        FVector Wet = Location + Chest;
        FVector Dry = OldLocation + Chest;
        FindWaterSurface(Wet, Dry);
    }
}

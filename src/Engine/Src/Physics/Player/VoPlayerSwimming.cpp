// The game's player swimming: buoyancy that lifts the chest to the surface, up to three passes
// that slide along walls, and at the surface the ways out of the water (a clamber, a step up
// onto land, a ladder). The chest is kept in the water after every move below the surface.
#include <algorithm>
#include <cmath>

#include "VoPlayerPhysics.h"

namespace
{
constexpr int32_t MAX_PASSES = 3;
constexpr float NO_SURFACE_KNOWN = -100000.0f;
constexpr float FULL_LIFT = 100.0f;
constexpr float STRONG_DIVE = -240.0f;
constexpr float WALKABLE_Z = 0.65f;
constexpr float SURFACE_MARGIN = 0.1f;

// Buoyancy: below a known surface the pawn is lifted by as many units a second as the surface
// lies above its chest (at most 100), unless it dives hard; within one unit it floats there.
void FloatTowardSurface(AZETH_PlayerPawn& Player)
{
    Player.bAtWaterSurface = 0;
    if (!(Player.WaterHeight > NO_SURFACE_KNOWN))
        return;
    const float Below = std::clamp(Player.WaterHeight - (Player.Location.Z + Player.ChestOffset()), 0.0f, FULL_LIFT);
    if (Below < FULL_LIFT && Player.Acceleration.Z > STRONG_DIVE)
    {
        Player.Acceleration.Z = std::max(Player.Acceleration.Z, Below);
        if (Below < 1.0f)
            Player.bAtWaterSurface = 1;
    }
}

// The share of a move from From to To that takes the chest back under water when it rose Out
// units above the surface, the limit taken for a move without rise.
double ShareToGoBack(float Out, float From, float To)
{
    const float Rise = To - From;
    if (Rise == 0.0f)
        return Out > 0.0f ? 1.0 : 0.0;
    return 1.0 - static_cast<double>(std::clamp(1.0f - Out / Rise, 0.0f, 1.0f));
}

// A slide that still sinks Sink units: stretched so its Z part covers them.
void StretchToSink(FVector& Slide, float Sink)
{
    if (Slide.Z != 0.0f)
        Slide = Slide * static_cast<float>(std::fabs(static_cast<double>(Sink) / Slide.Z) + SURFACE_MARGIN);
}

// Down by D, sliding along a slope too steep to stand on, and along a second wall.
void SinkBy(AZETH_PlayerPawn& Player, const FVector& D, float Out)
{
    const float Z0 = Player.Location.Z;
    const FCollisionHit First = MoveBy(Player, D);
    if (!Blocked(First) || !(First.Normal.Z < WALKABLE_Z))
        return;
    const FVector N1 = First.Normal;
    FVector Slide = (D - N1 * DotOf(D, N1)) * TimeLeftOf(First.Time);
    StretchToSink(Slide, Out - (Z0 - Player.Location.Z));
    const FCollisionHit Second = MoveBy(Player, Slide);
    if (!Blocked(Second))
        return;
    AActor::AdjustForSecondWall(FVector(0.0f, 0.0f, -1.0f), Slide, Second.Normal, N1, Second.Time);
    StretchToSink(Slide, Out - (Z0 - Player.Location.Z));
    MoveBy(Player, Slide);
}

// The wall handling at the surface; true when the swim step ends here.
bool LeaveWaterAt(AZETH_PlayerPawn& Player, FCollisionHit& Hit, const FVector& Delta)
{
    NoteHitNode(Player, Hit.Item);
    Player.RefineHitNode(Hit, Player.Location, Player.CollisionRadius, Player.CollisionHeight);
    Player.XLevel->Model->LastRefinedNode = Hit.Item;
    const FVector Across(Delta.X, Delta.Y, 0.0f);
    float Handled = 0.0f;
    if (Player.HandleWallHit(Hit, Across, Handled))
    {
        FaceWall(Player, Hit.Normal);
        return Player.EventChangePhysics(PHYS_Clamber) != 0;
    }
    if (Handled > 0.0f)
    {
        // Stepped up out of the water: back down onto what it stepped on.
        MoveBy(Player, FVector(0.0f, 0.0f, -(Player.MaxStepHeight + 2.0f)));
        if (IsChestInWater(Player))
            return false;
        Player.OldLocation = Player.Location;
        Player.EventLanded(Hit.Normal);
        Player.SetPhysics(PHYS_Walking, nullptr);
        return true;
    }
    if (Hit.Item >= 0 && Player.CheckLadder(Hit, Across, true, false, true, true))
    {
        FaceWall(Player, Hit.Normal);
        return Player.EventChangePhysics(PHYS_Ladder) != 0;
    }
    return false;
}
}

int32_t AZETH_PlayerPawn::HoldAtWaterSurface(const FVector& From, const FVector& To)
{
    const FVector Chest(0.0f, 0.0f, ChestOffset());
    if (!IsChestInWater(*this))
    {
        FVector Wet = From;
        FVector Surface = To + Chest;
        FindWaterSurface(Wet, Surface);
        const float Out = (To.Z + Chest.Z) - Surface.Z + SURFACE_MARGIN;
        FVector Back(0.0f, 0.0f, -Out);
        if (From.Z + Chest.Z <= Surface.Z && IsWaterAt(*this, From + Chest))
            Back = (From - To) * static_cast<float>(ShareToGoBack(Out, From.Z, To.Z));
        const float Z0 = Location.Z;
        SinkBy(*this, Back, Out);
        if (!IsChestInWater(*this))
        {
            EventLanded(FVector(0.0f, 0.0f, 1.0f));
            return 1;
        }
        PivotOffset.Z -= Location.Z - Z0;
        LocationOffset.Z -= Location.Z - Z0;
    }
    FVector Wet = Location;
    FVector Dry = Location + FVector(0.0f, 0.0f, CollisionHeight + 100.0f);
    FindWaterSurface(Wet, Dry);
    return 0;
}

void AZETH_PlayerPawn::PhysicsSwimming(float DeltaTime, int32_t Iterations)
{
    DeltaTime = PlayerTickTime(DeltaTime);
    bJustFarMoved = 0;
    FVector OldHitNormal(0.0f, 0.0f, -1.0f);
    float LastNormalZ = -1.0f;
    if (HoldAtWaterSurface(Location, Location))
        return;
    FloatTowardSurface(*this);
    const FVector AccelDir = IsZeroVector(Acceleration) ? FVector() : Acceleration.SafeNormal();
    ComputeVelocity(AccelDir, DeltaTime, WaterSpeed, ZoneOfRegion(*this, ChestRegion)->ZoneFluidFriction, 1, 0);
    FVector Delta = (ZoneOf(*this)->ZoneVelocity + Velocity) * DeltaTime;
    const FVector Dir = Delta.SafeNormal();
    float Remaining = 1.0f;
    do
    {
        if (Iterations >= MAX_PASSES)
            break;
        const int32_t Pass = Iterations++;
        const FVector Start = Location;
        if (bAtWaterSurface && Delta.Z > 0.0f && LastNormalZ < WALKABLE_Z)
            Delta.Z = 0.0f;
        FCollisionHit Hit;
        MoveInto(*this, Delta, Hit);
        if (bDeleteMe)
            return;
        const float Time = Hit.Time;
        if (!bAtWaterSurface)
        {
            if (HoldAtWaterSurface(Start, Start + Delta))
                return;
        }
        else if (Blocked(Hit) && (LeaveWaterAt(*this, Hit, Delta) || bDeleteMe))
            return;
        Remaining -= Time * Remaining;
        if (Time < 1.0f)
        {
            const FVector N = Hit.Normal;
            if (bAtWaterSurface && N.Z > 0.0f && N.Z < WALKABLE_Z)
            {
                OldHitNormal = FVector(0.0f, 0.0f, -1.0f);
                AActor::AdjustForSecondWall(Dir, Delta, N, OldHitNormal, Time);
            }
            else if (Pass == 0)
                Delta = (Delta - N * DotOf(Delta, N)) * TimeLeftOf(Time);
            else
                AActor::AdjustForSecondWall(Dir, Delta, N, OldHitNormal, Time);
            OldHitNormal = N;
            LastNormalZ = N.Z;
        }
    } while (Remaining > 0.01f);
    if (bAtWaterSurface)
        Velocity.Z = 0.0f;
}

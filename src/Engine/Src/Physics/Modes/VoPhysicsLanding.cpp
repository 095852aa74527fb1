// What a landing does: a launching zone throws the actor again, a pawn on an edge is nudged to
// a free spot, a decoration resting on an edge slides off and a carcass on a slope tumbles;
// otherwise "Landed", and a pawn walks on for the rest of the tick.
#include "VoItemClasses.h"
#include "VoPawnClasses.h"
#include "Physics/VoPawnMoves.h"

namespace
{
constexpr uint8_t MOST_EDGE_LANDINGS = 5;

// Nothing within 0.2 R + 8 below: the pawn landed on an edge and is put on a free spot nearby
// with a little random sideways push. False when there is floor, or no other spot.
bool NudgeOffEdge(APawn& Pawn)
{
    const FVector Extent = Pawn.GetCollisionExtent();
    const float Reach = static_cast<float>(0.2 * static_cast<double>(Pawn.CollisionRadius) + 8.0);
    const FVector Below = Pawn.Location - FVector(0.0f, 0.0f, Reach);
    if (Blocked(CheckLine(Pawn, Pawn.Location, Below, Extent * 0.9f, TRACE_Blocking)))
        return false;
    FVector Spot = Pawn.Location;
    if (!Pawn.XLevel->FindFreeSpot(Extent * 1.1f, Spot, 0, 0) || SameVector(Spot, Pawn.Location))
        return false;
    Pawn.XLevel->FarMoveActor(&Pawn, Spot);
    Pawn.Velocity.X += appRandFloat() * 60.0f - 30.0f;
    Pawn.Velocity.Y += appRandFloat() * 60.0f - 30.0f;
    return true;
}

// A decoration whose middle rests on no actor feels with four corners: with clear corners on
// more than one of them and on both diagonals it slides toward the clear side.
bool SlideOffEdge(ADecoration& Decoration)
{
    const float R = Decoration.CollisionRadius;
    const float H = Decoration.CollisionHeight;
    const FVector& At = Decoration.Location;
    if (CheckLine(Decoration, At - FVector(0.0f, 0.0f, 0.8f * H), At - FVector(0.0f, 0.0f, H + R + 8.0f), FVector(),
                  TRACE_Blocking)
            .Actor)
        return false;
    constexpr float CORNERS[4][2] = {{1.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}};
    bool Clear[4];
    float ClearX = 0.0f;
    float ClearY = 0.0f;
    int32_t ClearCount = 0;
    for (int32_t i = 0; i < 4; i++)
    {
        const FVector Corner = At + FVector(CORNERS[i][0] * 0.5f * R, CORNERS[i][1] * 0.5f * R, 0.0f);
        Clear[i] = !Blocked(CheckLine(Decoration, Corner, Corner - FVector(0.0f, 0.0f, 8.0f),
                                      FVector(0.5f * R, 0.5f * R, H), TRACE_Blocking));
        ClearCount += Clear[i];
        ClearX += Clear[i] ? CORNERS[i][0] : 0.0f;
        ClearY += Clear[i] ? CORNERS[i][1] : 0.0f;
    }
    if (ClearCount <= 1 || !(Clear[0] || Clear[2]) || !(Clear[1] || Clear[3]))
        return false;
    Decoration.numLandings++;
    Decoration.Velocity = FVector(ClearX, ClearY, 0.5f) * 2.0f * Clamp(-Decoration.Velocity.Z, 30.0f, 30.0f + R);
    return true;
}

// A carcass that may tumble does on a slope.
bool TumbleDownSlope(ADecoration& Decoration, const FVector& HitNormal)
{
    auto* Carcass = Cast<ACarcass>(&Decoration);
    if (!Carcass || !Carcass->bTumbleOnSlopes || static_cast<double>(HitNormal.Z) >= 0.9)
        return false;
    if (appRandFloat() < 0.2f)
        Carcass->numLandings++;
    Carcass->Velocity = HitNormal * 120.0f;
    Carcass->Velocity.Z = 70.0f;
    return true;
}

// Whether the decoration goes on moving instead of landing; a run of five such landings ends
// in a real one.
bool KeepsMoving(ADecoration& Decoration, const FVector& HitNormal)
{
    if (Decoration.numLandings < MOST_EDGE_LANDINGS && (SlideOffEdge(Decoration) || TumbleDownSlope(Decoration, HitNormal)))
        return true;
    Decoration.numLandings = 0;
    return false;
}
}

void AActor::HandleLanding(const FVector& HitNormal, AActor* HitActor, float RemainingTime, int32_t Iterations)
{
    // Actors that resist zone drift (the pawn bit, as in falling) are not launched.
    const AZoneInfo* Zone = ZoneOf(*this);
    if (!bPawnActor && Zone->bZoneLaunch && !IsZeroVector(Zone->ZoneVelocity))
    {
        Velocity = Zone->ZoneVelocity + FVector(0.0f, 0.0f, 80.0f);
        return;
    }
    auto* Pawn = Cast<APawn>(this);
    auto* Decoration = Cast<ADecoration>(this);
    if ((Pawn && NudgeOffEdge(*Pawn)) || (Decoration && KeepsMoving(*Decoration, HitNormal)))
        return;
    EventLanded(HitNormal);
    if (bDeleteMe)
        return;
    if (Physics == PHYS_Falling)
    {
        SetPhysics(Pawn ? PHYS_Walking : PHYS_None, HitActor);
        if (!Pawn)
            Velocity = FVector();
    }
    if (Pawn && Physics == PHYS_Walking)
    {
        Acceleration = Acceleration.SafeNormal();
        if (static_cast<double>(RemainingTime) > 0.01)
            Pawn->PhysicsWalking(RemainingTime, Iterations);
    }
}

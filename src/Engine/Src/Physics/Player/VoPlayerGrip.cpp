// The grip tests of the player pawn: the ledge's top beyond the wall, the wall's edge the hands
// hold, and a hold for a hand at the top of the reach.
#include <cmath>

#include "Physics/VoPawnMoves.h"
#include "VoPlayerProbes.h"

namespace
{
constexpr float LEVEL_NORMAL_Z = 0.9f;
constexpr float LOOK_DOWN = 2.0f;
constexpr float FACING_WALL = 0.99f;
constexpr float GRIP_REACH = 1.6f;     // in collision radii
constexpr float GRIP_BELOW_TOP = 2.0f; // the edge is looked for this far below the ledge's top
constexpr float HAND_WIDTH = 8.0f;     // each hand this far to a side of the grip's middle

// A trace a little down from Point that finds a level top.
FCollisionHit LookDown(AActor& Actor, const FVector& Point)
{
    return CheckLine(Actor, Point, Point - FVector(0.0f, 0.0f, LOOK_DOWN));
}

bool FindsLevelTop(const FCollisionHit& Hit)
{
    return Blocked(Hit) && std::fabs(Hit.Normal.Z) > LEVEL_NORMAL_Z;
}
}

bool AZETH_PlayerPawn::FindLedgeTop(const FVector& WallNormal, FVector Point)
{
    // Just beyond the wall's face, then 10 units deeper, then 4 more.
    const double Beyond = static_cast<double>(CollisionRadius) + 10.0;
    Point.X = static_cast<float>(Point.X - WallNormal.X * Beyond);
    Point.Y = static_cast<float>(Point.Y - WallNormal.Y * Beyond);
    Point.Z = LedgeHeight + 1.0f;
    if (FindsLevelTop(LookDown(*this, Point)))
        return true;
    Point = Point - WallNormal * 10.0f;
    if (FindsLevelTop(LookDown(*this, Point)))
        return true;
    Point = Point - WallNormal * 4.0f;
    return FindsLevelTop(LookDown(*this, Point));
}

bool AZETH_PlayerPawn::CheckLedgeGrip(const FVector& WallNormal, FVector Point)
{
    const FVector Side(-WallNormal.Y, WallNormal.X, 0.0f);
    Point.Z = LedgeHeight - GRIP_BELOW_TOP;
    const FCollisionHit Face = CheckLine(
        *this, Point, Point - FVector(WallNormal.X, WallNormal.Y, 0.0f) * (CollisionRadius * GRIP_REACH));
    if (!Blocked(Face) || DotOf(Face.Normal, WallNormal) <= FACING_WALL)
        return false;
    const FVector Edge = Face.Location;
    Point = FVector(Edge.X - 0.9f * WallNormal.X, Edge.Y - 0.9f * WallNormal.Y, Edge.Z + 3.0f) + Side * HAND_WIDTH;
    const FCollisionHit FirstHand = LookDown(*this, Point);
    if (!FindsLevelTop(FirstHand))
        return false;
    Point = Point - Side * (2.0f * HAND_WIDTH);
    const FCollisionHit SecondHand = LookDown(*this, Point);
    if (!FindsLevelTop(SecondHand))
        return false;
    // A ledge held by a mover carries the pawn with it.
    if (SecondHand.Actor != Base)
        SetBase(SecondHand.Actor, 1);
    return true;
}

bool AZETH_PlayerPawn::CheckHandHold(FVector WallNormal, FVector& Point)
{
    const FVector Extent(CollisionRadius, CollisionRadius, HandCollisionHeight);
    const FVector Reach(0.0f, 0.0f, 2.0f * HandCollisionHeight);
    const FVector IntoWall = WallNormal * -4.0f;
    Point.Z += StandCollisionHeight + ArmCollisionHeight;
    if (Blocked(CheckLine(*this, Point, Point + Reach, Extent)))
        return false;
    Point = Point + Reach;
    if (Blocked(CheckLine(*this, Point, Point + IntoWall, Extent)))
        return false;
    Point = Point + IntoWall;
    const float Time = CheckLine(*this, Point, Point - Reach, Extent).Time;
    Point.Z -= Reach.Z * Time; // the hand rests on what it found
    return Time < 1.0f;
}

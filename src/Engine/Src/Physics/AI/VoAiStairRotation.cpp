// The view pitch of a pawn on stairs: when the floor ahead climbs or drops like stairs the
// view tilts up (5400) or down (-5000), smoothly, and levels out again on flat ground.
#include <algorithm>
#include <cstdlib>

#include "VoEngineNatives.h"
#include "VoPawnClasses.h"

#include "Physics/VoPawnMoves.h"

namespace
{
constexpr int32_t StairsUp = 5400;
constexpr int32_t StairsDown = -5000;
// Longer frames are hitches: the view keeps its pitch.
constexpr float MaxStairFrame = 0.33f;

// How far down from Point the floor lies, the whole Down when none is within it.
float FloorDepth(APawn& Pawn, const FVector& Point, float Down, const FVector& Extent)
{
    return Down * CheckLine(Pawn, Point, Point - FVector(0.0f, 0.0f, Down), Extent).Time;
}

// The pitch the floor ahead calls for.
int32_t StairPitch(APawn& Pawn, int32_t Pitch)
{
    const FVector Extent(Pawn.CollisionRadius, Pawn.CollisionRadius, 1.0f);
    const FVector LookDir = (GMath.UnitCoords / FRotator(0, Pawn.ViewRotation.Yaw, Pawn.ViewRotation.Roll)).XAxis;
    const FVector ViewPoint = Pawn.Location + FVector(0.0f, 0.0f, Pawn.BaseEyeHeight);
    const float Reach = Pawn.BaseEyeHeight + Pawn.CollisionHeight;

    const float Dist = 2.0f * Reach * CheckLine(Pawn, ViewPoint, ViewPoint + LookDir * (2.0f * Reach), Extent).Time;
    if (!(Dist > 0.8 * Reach))
        return 0;
    const float Down = 3.0f * Reach;
    const FCollisionHit Below = [&] {
        const FVector Mid = ViewPoint + LookDir * (0.5f * Dist);
        return CheckLine(Pawn, Mid, Mid - FVector(0.0f, 0.0f, Down), Extent);
    }();
    if (!(Below.Time < 1.0f))
        return 0;
    const float Drop = Down * Below.Time;
    const double Half = 0.7 * Reach;
    const FVector Far = ViewPoint + LookDir * Dist;
    if (Drop < Half - 6.0)
        return FloorDepth(Pawn, Far, Down, Extent) < Drop - 10.0f ? StairsUp : std::max(Pitch, 0);
    if (Drop > Half + 6.0)
    {
        if (CheckLine(Pawn, Pawn.Location, Pawn.Location + LookDir * (0.9f * Dist)).Time < 1.0f)
            return 0;
        return FloorDepth(Pawn, Far, Down, Extent) > Drop + 10.0f ? StairsDown : std::min(Pitch, 0);
    }
    return 0;
}

// A step of the way from Pitch toward Stair: slow far off, fast near.
int32_t SmoothStairPitch(int32_t Pitch, int32_t Stair, float DeltaTime)
{
    const int32_t Diff = std::abs(Pitch - Stair);
    if (Diff == 0)
        return Stair;
    const int32_t Rate = Diff < 1000 ? 8000 / Diff : 8;
    const float Alpha = std::min(1.0f, Rate * DeltaTime);
    return static_cast<int32_t>((1.0f - Alpha) * Pitch + Stair * Alpha);
}
}

VO_ENGINE_NATIVE(APawn, FindStairRotation)
{
    auto& Pawn = *static_cast<APawn*>(Context);
    P_GET_FLOAT(DeltaTime);
    P_FINISH;
    int32_t Pitch = Pawn.ViewRotation.Pitch;
    auto& Out = *static_cast<int32_t*>(Result);
    if (DeltaTime > MaxStairFrame)
    {
        Out = Pitch;
        return;
    }
    if (Pitch > 32768)
        Pawn.ViewRotation.Pitch = Pitch = (Pitch & 65535) - 65536;
    Out = SmoothStairPitch(Pitch, StairPitch(Pawn, Pitch), DeltaTime);
}

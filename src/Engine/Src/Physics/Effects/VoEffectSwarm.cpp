// The swarm (mode 54): elements chase targets inside a box that the pool head gives (its Vect1
// and Vect2 are the minimum and maximum corners), at a speed of at most 10. From time to time
// each draws a new target in the box, or (any but the first) follows the element before it;
// with the head tagged, elements below the top gather near the middle of the top face.
// Elements are never freed.
#include <algorithm>

#include "VoEffectPhysics.h"
#include "VoText.h"

namespace
{
constexpr float SWARM_TOP_MARGIN = 5.0f;
constexpr float SWARM_MAX_SPEED = 10.0f;

struct FSwarmBox
{
    FVector Min, Max, Size;
    float Top;
    bool bGather;
};

// A point of the top face near its middle, within ±30% of the box's size of it.
float NearMiddle(float Min, float Size)
{
    return float(Min + ((2.0 * appRandFloat() - 1.0) * 0.3 + 0.5) * Size);
}

// Called when the element's time for its target is up: a new time, and a new target or the
// element before it to follow.
void Retarget(UZETH_MultiMesh& Element, const FSwarmBox& Box, int32_t Index)
{
    Element.Phase = float(appRandFloat() + 0.3);
    SetTagged(Element, Index > 0 && appRandFloat() < 0.5f);
    if (!IsTagged(Element))
    {
        const float X = appRandFloat() * Box.Size.X;
        const float Y = appRandFloat() * Box.Size.Y;
        const float Z = appRandFloat() * Box.Size.Z;
        Element.Vect1 = Box.Min + FVector(X, Y, Z);
    }
    if (Box.bGather && Element.Location.Z < Box.Top)
    {
        Element.Vect1.Z = Box.Max.Z;
        Element.Vect1.X = NearMiddle(Box.Min.X, Box.Size.X);
        Element.Vect1.Y = NearMiddle(Box.Min.Y, Box.Size.Y);
    }
}

// The target of a follower: a little around where the element before it now is.
FVector Around(const FVector& Leader)
{
    const float X = float(Leader.X + (4.0 * appRandFloat() - 2.0));
    const float Y = float(Leader.Y + (4.0 * appRandFloat() - 2.0));
    const float Z = float(Leader.Z + (4.0 * appRandFloat() - 2.0));
    return FVector(X, Y, Z);
}

// Pulls toward the target with this tick's strength Pull (0 to 1); closer than 1 unit, the
// element has arrived and retargets on its next tick.
void Chase(UZETH_MultiMesh& Element, float Pull, float DeltaTime)
{
    Element.Acceleration = Element.Vect1 - Element.Location;
    const float Distance = Element.Acceleration.Size();
    if (Distance < 1.0f)
        Element.Phase = 0.0f;
    else
        Element.Acceleration = Element.Acceleration * ((Pull * 25.0f + 5.0f) / Distance);
    Element.Velocity = Element.Velocity + Element.Acceleration * DeltaTime;
    const float Speed = Element.Velocity.Size();
    if (Speed > SWARM_MAX_SPEED)
        Element.Velocity = Element.Velocity * (SWARM_MAX_SPEED / Speed);
    Element.Location = Element.Location + Element.Velocity * DeltaTime;
    Element.Rotation = Element.Velocity.Rotation();
}

FVector KeptInside(const FVector& Point, const FSwarmBox& Box)
{
    return FVector(std::max(std::min(Point.X, Box.Max.X), Box.Min.X), std::max(std::min(Point.Y, Box.Max.Y), Box.Min.Y),
                   std::max(std::min(Point.Z, Box.Max.Z), Box.Min.Z));
}
}

void AActor::PhysicsSwarm(float DeltaTime)
{
    UZETH_MultiMesh* Pool = MultiMesh;
    if (!Pool)
        return;
    const FSwarmBox Box = {Pool->Vect1, Pool->Vect2, Pool->Vect2 - Pool->Vect1, Pool->Vect2.Z - SWARM_TOP_MARGIN,
                           IsTagged(*Pool)};
    FVector Previous = Box.Min;
    int32_t Index = 0;
    ForEachPiece(*this, [&](UZETH_MultiMesh& Element) {
        const float Pull = appRandFloat();
        Element.Phase -= DeltaTime;
        if (Element.Phase < 0.0f)
            Retarget(Element, Box, Index);
        if (!Box.bGather && IsTagged(Element))
            Element.Vect1 = Around(Previous);
        Chase(Element, Pull, DeltaTime);
        Element.Location = KeptInside(Element.Location, Box);
        Previous = Element.Location;
        Index++;
        return true;
    });
}

// The chain of segments of a chain spark (mode 21): each element is a segment's end, laid at
// its base point on a cubic curve with a random jitter, and drawn back to the element before
// it. The pool head describes the curve: Vect2 its first point, Location, Velocity and
// Acceleration the offsets of its other three control points, Phase the curve parameter per
// segment; tagged, it adds a sideways wave of amplitude AxisScale and frequency Angle. The
// base points are laid again only when the chain asks for a rebuild. Elements are never freed.
#include <cmath>

#include "VoEffectPhysics.h"

namespace
{
// The point of the chain's curve at parameter T.
FVector BasePoint(const UZETH_MultiMesh& Pool, float T)
{
    const float U = 1.0f - T;
    const float B1 = 3.0f * T * U * U;
    const float B2 = 3.0f * T * T * U;
    const float B3 = T * T * T;
    FVector Point = Pool.Vect2 + Pool.Location * B1 + Pool.Velocity * B2 + Pool.Acceleration * B3;
    if (IsTagged(Pool))
        Point = Point + Pool.AxisScale * float(std::sin(double(Pool.Angle * T)));
    return Point;
}

// Points the segment from the element back to the one before it and makes it that long.
void ReachBack(UZETH_MultiMesh& Element, const FVector& Before)
{
    const FVector Segment = Before - Element.Location;
    Element.Rotation = Segment.Rotation();
    Element.AxisScale.X = Segment.Size();
}
}

// The chain is laid out anew each tick, whatever time passed. A chain without elements keeps
// its rebuild request for when it has some.
void AActor::PhysicsChainSpark(float)
{
    AZETH_ChainSpark* Chain = Cast<AZETH_ChainSpark>(this);
    UZETH_MultiMesh* Pool = MultiMesh;
    if (!Chain || !Pool || !Pool->Next || Pool->Next->bFree)
        return;
    const bool bRebuild = Chain->bRebuildChain;
    Chain->bRebuildChain = false;
    const int32_t Last = int16_t(Chain->NumSegments) - 1;
    float T = 0.0f;
    int32_t Index = 0;
    const UZETH_MultiMesh* Previous = nullptr;
    ForEachPiece(*this, [&](UZETH_MultiMesh& Element) {
        if (bRebuild)
        {
            Element.Vect1 = BasePoint(*Pool, T);
            T += Pool->Phase;
        }
        Element.ScaleGlow = ScaleGlow;
        const float Jitter = Index == 0 || Index == Last ? Element.Use2 : Element.Use1;
        Element.Location = Element.Vect1 + RandomUnitVector() * Jitter;
        if (Previous)
            ReachBack(Element, Previous->Location);
        Previous = &Element;
        Index++;
        return true;
    });
    Chain->TipLocation = Previous->Location; // the walk met at least the first element
}

// Leaf hulls in the world: the planes of one hull, with their sign codes and box, and the
// candidate separating planes that pairs of them give.
#pragma once

#include "VoModel.h"

// Node planes as the queries see them: carried into the world by the owner's frame, or as
// stored without an owner.
struct FWorldFrame
{
    bool HasOwner = false;
    FCoords Coords;

    explicit FWorldFrame(AActor* Owner);
    FPlane Carry(const FPlane& Plane) const;
};

// A candidate separating plane of a hull; one without a normal (parallel planes) is not
// usable.
struct FEdgePlane
{
    FPlane Plane;
    bool Usable;
};

struct FBspHull
{
    FPlane Planes[MAX_HULL_PLANES];
    int32_t NodeIndices[MAX_HULL_PLANES];
    uint8_t SignCodes[MAX_HULL_PLANES];
    int32_t Count = 0;
    FBox Box;

    // The hull that starts at LeafHulls[Start] (checked when the model loaded).
    FBspHull(const UModel& Model, int32_t Start, const FWorldFrame& Frame);

    // The six faces that bound the hull by its box, in the order they are tested.
    void BoxFaces(FPlane (&Faces)[6]) const;

    // Calls Visit(Plane, Usable) for every candidate separating plane in order, until Visit
    // returns false; an unusable candidate (parallel planes) comes with Usable false.
    template<class TVisit> void ForEachEdgePlane(TVisit&& Visit) const;

private:
    // Hulls of this many planes and more keep their candidates between checks: the pairs
    // grow with the square of the planes, and deriving each candidate is most of a check.
    static constexpr int32_t KEPT_FROM_PLANES = 16;

    // ForEachEdgePlane, each candidate derived as it comes.
    template<class TVisit> void DeriveEdgePlanes(TVisit&& Visit) const;
    // The candidate of planes j and k for axis A (0, 1, 2); false when the pair gives none.
    bool EdgePlane(int32_t j, int32_t k, int32_t A, FPlane& Plane, bool& Usable) const;
    // Every candidate in order, derived once for the hull's planes and kept until another
    // hull takes its place (VoBspHull.cpp).
    const TArray<FEdgePlane>& KeptEdgePlanes() const;

    // Where the hull is stored, the key of the kept candidates; never followed.
    const UModel* Model;
    int32_t Start;
    // Whether the planes are the stored ones (no owner): only then are they the same at
    // every check.
    bool Stored;
};

template<class TVisit> void FBspHull::ForEachEdgePlane(TVisit&& Visit) const
{
    if (!Stored || Count < KEPT_FROM_PLANES)
    {
        DeriveEdgePlanes(Visit);
        return;
    }
    const TArray<FEdgePlane>& Kept = KeptEdgePlanes();
    for (int32_t i = 0; i < Kept.Num() && Visit(Kept(i).Plane, Kept(i).Usable); i++)
    {
    }
}

template<class TVisit> void FBspHull::DeriveEdgePlanes(TVisit&& Visit) const
{
    for (int32_t j = 0; j < Count; j++)
    {
        for (int32_t k = 0; k < j; k++)
        {
            for (int32_t A = 0; A < 3; A++)
            {
                FPlane Plane;
                bool Usable = false;
                if (EdgePlane(j, k, A, Plane, Usable) && !Visit(Plane, Usable))
                    return;
            }
        }
    }
}

// Whether a node bounds solid space for a walk whose mask is Mask.
inline bool CountsAsBoundary(const FBspNode& Node, uint32_t Mask)
{
    return Node.NumVertices > 0 && !(Node.NodeFlags & Mask);
}

// The in/out state after crossing to one side of a node: 1 in front, 0 behind, or unchanged
// when the node does not count.
inline int32_t StateAfter(const FBspNode& Node, uint32_t Mask, bool Front, int32_t State)
{
    return CountsAsBoundary(Node, Mask) ? (Front ? 1 : 0) : State;
}

inline float PlaneDot(const FPlane& Plane, const FVector& P)
{
    return Plane.X * P.X + Plane.Y * P.Y + Plane.Z * P.Z - Plane.W;
}

inline float ExtentReach(const FVector& N, const FVector& E)
{
    return std::fabs(N.X * E.X) + std::fabs(N.Y * E.Y) + std::fabs(N.Z * E.Z);
}

// The polygon clip of the occlusion traversal: a node's polygon in view space, clipped to
// what the frame can show.
#include <algorithm>
#include <cmath>
#include <new>

#include "Raster/VoRaster.h"
#include "State/VoRenderMemory.h"
#include "State/VoRenderStats.h"
#include "VoClip.h"
#include "VoModel.h"

namespace
{
FClipModel GClipModel;

// The node's points, then one output list per clipping plane: left, right, top, bottom,
// portal, depth.
constexpr int32_t NUM_CLIP_LISTS = 7;
FTransformedPoint* GClipLists[NUM_CLIP_LISTS][MAX_CLIP_POINTS];
float GClipDistances[MAX_CLIP_POINTS];

// The cached transform of model point iPoint, made on first use in this traversal.
FTransformedPoint* CachedPoint(int32_t iPoint)
{
    FStampedPoint& Entry = GStampedPoints[iPoint];
    if (Entry.Stamp != GTraversalStamp)
    {
        Entry.Stamp = GTraversalStamp;
        Entry.Point = new (GRenderPointStack.PushBytes(sizeof(FTransformedPoint), 8)) FTransformedPoint;
        TransformModelPoint(*Entry.Point, *GClipModel.Frame, GClipModel.Points[iPoint]);
        GRenderStats.PointsTransformed++;
    }
    return Entry.Point;
}

FTransformedPoint* NewCrossing(const FSceneFrame& Frame, const FTransformedPoint& A, const FTransformedPoint& B,
                               float DistA, float DistB)
{
    auto* Point = new (GRenderItemStack.PushBytes(sizeof(FTransformedPoint), 8)) FTransformedPoint;
    if (DistA == DistB)
    {
        // Zeros of both signs: the edge lies in the plane (it runs from the eye along the eye's
        // own plane). The end the sign drops is put back, so the edge stays whole and nothing
        // divides zero by zero.
        Point->ViewPoint = std::signbit(DistA) ? A.ViewPoint : B.ViewPoint;
    }
    else
    {
        const float T = DistA / (DistA - DistB);
        Point->ViewPoint = A.ViewPoint + (B.ViewPoint - A.ViewPoint) * T;
    }
    Point->Outcode = 0;
    Point->ProjScale = Frame.Projection.Z / Point->ViewPoint.Z;
    ProjectTransformedPoint(Frame, *Point);
    return Point;
}

// Keeps the points whose distance has a clear sign bit (so -0.0 is outside) and adds a point
// on every edge whose ends differ in sign, walking from the last point round to it. A list
// that bad data would grow past the work arrays gives nothing.
int32_t ClipToPlane(FTransformedPoint* const* In, int32_t Count, FTransformedPoint** Out)
{
    const FSceneFrame& Frame = *GClipModel.Frame;
    int32_t OutCount = 0;
    for (int32_t i = 0, Previous = Count - 1; i < Count; Previous = i++)
    {
        const float DistA = GClipDistances[Previous];
        const float DistB = GClipDistances[i];
        const bool KeepA = !std::signbit(DistA);
        const bool Crosses = std::signbit(DistA) != std::signbit(DistB);
        if (OutCount + KeepA + Crosses > MAX_CLIP_POINTS)
            return 0;
        if (KeepA)
            Out[OutCount++] = In[Previous];
        if (Crosses)
            Out[OutCount++] = NewCrossing(Frame, *In[Previous], *In[i], DistA, DistB);
    }
    return OutCount;
}

struct FSideSlope
{
    uint8_t Outcode;
    float FSceneFrame::*Slope;
    float FVector::*Axis;
    float AxisSign;
};

constexpr FSideSlope SIDE_SLOPES[] = {
    {OUT_Left, &FSceneFrame::SlopeLeft, &FVector::X, 1.0f},
    {OUT_Right, &FSceneFrame::SlopeRight, &FVector::X, -1.0f},
    {OUT_Top, &FSceneFrame::SlopeTop, &FVector::Y, 1.0f},
    {OUT_Bottom, &FSceneFrame::SlopeBottom, &FVector::Y, -1.0f},
};

void SlopeDistances(FTransformedPoint* const* In, int32_t Count, const FSideSlope& Side)
{
    const float Slope = GClipModel.Frame->*Side.Slope;
    for (int32_t i = 0; i < Count; i++)
    {
        const FVector& V = In[i]->ViewPoint;
        GClipDistances[i] = V.Z * Slope + V.*Side.Axis * Side.AxisSign;
    }
}

// Distances to Plane; true when some point lies behind it.
bool PlaneDistances(FTransformedPoint* const* In, int32_t Count, const FPlane& Plane)
{
    bool Behind = false;
    for (int32_t i = 0; i < Count; i++)
    {
        const FVector& V = In[i]->ViewPoint;
        GClipDistances[i] = V.X * Plane.X + V.Y * Plane.Y + V.Z * Plane.Z - Plane.W;
        Behind |= GClipDistances[i] < 0.0f;
    }
    return Behind;
}
}

void SetClipModel(const FClipModel& Model)
{
    GClipModel = Model;
    ReserveStampedPoints(Model.NumPoints);
}

void SetClipModel(const FSceneFrame& Frame, const UModel& Model)
{
    SetClipModel(FClipModel{&Frame, Model.Nodes.GetData(), Model.Verts.GetData(), Model.Points.GetData(),
                            Model.Points.Num()});
}

EPolygonReach PolygonReach(int32_t iNode, FPixelRect& Rect, bool& PointInView)
{
    // Beyond this a projection is not worth bounding (a point almost at the eye's plane); the
    // float sums below stay exact enough for the margins well inside it.
    constexpr float FAR_PIXELS = 1.0e6f;
    // Past the truncation to integers (at most one pixel) and the raster's own rounding of
    // points, crossings and edge steps (about one more).
    constexpr int32_t MARGIN = 3;
    const FBspNode& Node = GClipModel.Nodes[iNode];
    const FSceneFrame& Frame = *GClipModel.Frame;
    uint8_t AllOut = OUT_AllSides;
    PointInView = false;
    bool Bounded = true;
    float MinX = FAR_PIXELS, MaxX = -FAR_PIXELS, MinY = FAR_PIXELS, MaxY = -FAR_PIXELS;
    for (int32_t i = 0; i < Node.NumVertices; i++)
    {
        const FTransformedPoint& P = *CachedPoint(GClipModel.Verts[Node.VertPool + i].PointIndex);
        AllOut &= P.Outcode;
        PointInView |= P.Outcode == 0;
        const float X = P.ProjScale * P.ViewPoint.X + Frame.PixelCenterX;
        const float Y = P.ProjScale * P.ViewPoint.Y + Frame.PixelCenterY;
        // Written so that NaN leaves it unbounded too.
        Bounded &= P.ViewPoint.Z > 0.0f && std::fabs(X) < FAR_PIXELS && std::fabs(Y) < FAR_PIXELS;
        MinX = std::min(MinX, X);
        MaxX = std::max(MaxX, X);
        MinY = std::min(MinY, Y);
        MaxY = std::max(MaxY, Y);
    }
    if (Node.NumVertices == 0 || AllOut)
        return EPolygonReach::Outside;
    if (!Bounded)
        return EPolygonReach::Unbounded;
    Rect = {static_cast<int32_t>(MinX) - MARGIN, static_cast<int32_t>(MinY) - MARGIN,
            static_cast<int32_t>(MaxX) + MARGIN, static_cast<int32_t>(MaxY) + MARGIN};
    return EPolygonReach::Bounded;
}

namespace
{
// The node's points into the first work list, with the AND and the OR of their outcodes.
int32_t GatherPoints(int32_t iNode, uint8_t& AllOut, uint8_t& AnyOut)
{
    const FBspNode& Node = GClipModel.Nodes[iNode];
    FTransformedPoint** List = GClipLists[0];
    AllOut = OUT_AllSides;
    AnyOut = 0;
    for (int32_t i = 0; i < Node.NumVertices; i++)
    {
        List[i] = CachedPoint(GClipModel.Verts[Node.VertPool + i].PointIndex);
        AllOut &= List[i]->Outcode;
        AnyOut |= List[i]->Outcode;
    }
    return Node.NumVertices;
}

// The gathered points clipped against the side slopes they cross, then the frame's portal and
// depth planes when set.
int32_t ClipGathered(int32_t Count, uint8_t AnyOut, FTransformedPoint**& Out)
{
    FTransformedPoint** List = GClipLists[0];
    int32_t Next = 1;
    const auto ClipInto = [&] {
        FTransformedPoint** Clipped = GClipLists[Next++];
        Count = ClipToPlane(List, Count, Clipped);
        List = Clipped;
        return Count > 0;
    };
    for (const FSideSlope& Side : SIDE_SLOPES)
    {
        if (!(AnyOut & Side.Outcode))
            continue;
        SlopeDistances(List, Count, Side);
        if (!ClipInto())
            return 0;
    }
    const FSceneFrame& Frame = *GClipModel.Frame;
    for (const FPlane* Plane : {&Frame.PortalPlane, &Frame.DepthClip})
        if (Plane->W != 0.0f && PlaneDistances(List, Count, *Plane) && !ClipInto())
            return 0;
    Out = List;
    return Count;
}

// Whether a plane, when set, keeps the point in a clip against it.
bool PlaneKeeps(const FPlane& Plane, const FVector& V)
{
    return Plane.W == 0.0f || !std::signbit(V.X * Plane.X + V.Y * Plane.Y + V.Z * Plane.Z - Plane.W);
}

// Whether a gathered point is sure to outlast every clip: inside all four slopes, and on the
// kept side of the portal and depth planes.
bool KeepsAGatheredPoint(int32_t Count)
{
    const FSceneFrame& Frame = *GClipModel.Frame;
    for (int32_t i = 0; i < Count; i++)
    {
        const FTransformedPoint& P = *GClipLists[0][i];
        if (P.Outcode == 0 && PlaneKeeps(Frame.PortalPlane, P.ViewPoint) && PlaneKeeps(Frame.DepthClip, P.ViewPoint))
            return true;
    }
    return false;
}
}

int32_t ClipPolygon(int32_t iNode, FTransformedPoint**& Out)
{
    GRenderStats.Transforms++;
    uint8_t AllOut, AnyOut;
    const int32_t Count = GatherPoints(iNode, AllOut, AnyOut);
    if (Count == 0 || AllOut)
        return 0;
    GRenderStats.Clips++;
    return ClipGathered(Count, AnyOut, Out);
}

bool ClipLeavesPoints(int32_t iNode, bool PointInView)
{
    GRenderStats.Transforms++;
    const FSceneFrame& Frame = *GClipModel.Frame;
    if (PointInView && Frame.PortalPlane.W == 0.0f && Frame.DepthClip.W == 0.0f)
    {
        GRenderStats.Clips++;
        return true;
    }
    uint8_t AllOut, AnyOut;
    const int32_t Count = GatherPoints(iNode, AllOut, AnyOut);
    if (Count == 0 || AllOut)
        return false;
    GRenderStats.Clips++;
    FTransformedPoint** Out = nullptr;
    return KeepsAGatheredPoint(Count) || ClipGathered(Count, AnyOut, Out) > 0;
}

// The decal clip: a decal's quad cut to the view pyramid of one visible polygon of its surface
// and turned into lit, projected vertices for the device.
#include <algorithm>
#include <cmath>

#include "Raster/VoRaster.h"
#include "VoClip.h"
#include "VoEffectClasses.h"
#include "VoModel.h"

namespace
{
// Every edge plane of a convex polygon adds at most one point to the quad; a polygon that
// float rounding made slightly concave may add more for a moment, so each cut writes into a
// second list twice the size and a cut that would pass it drops the decal.
constexpr int32_t MAX_DECAL_POINTS = MAX_CLIP_POINTS + 4;
constexpr int32_t DECAL_LIST_SIZE = 2 * MAX_DECAL_POINTS;

FVector GDecalPoints[2][DECAL_LIST_SIZE];
float GDecalDistances[DECAL_LIST_SIZE];
FVector GDecalPolygon[MAX_CLIP_POINTS];
FTransVertex GDecalVertices[DECAL_LIST_SIZE];
FTransVertex* GDecalVertexPointers[DECAL_LIST_SIZE];

float Dot(const FVector& A, const FVector& B)
{
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}

FVector Cross(const FVector& A, const FVector& B)
{
    return FVector(A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X);
}

// Scaled to length 1, or left as it is when its squared length is below 1e-8.
FVector Normalized(const FVector& V)
{
    const float Square = Dot(V, V);
    return Square >= 1e-8f ? V * static_cast<float>(1.0 / std::sqrt(static_cast<double>(Square))) : V;
}

// Cuts In by the plane (Normal, Offset), keeping the side where P . Normal - Offset is not
// negative. A point goes in after every edge that runs strictly from one side to the other.
// Returns the new count, or -1 when the cut would not fit.
int32_t CutByPlane(const FVector* In, int32_t Count, const FVector& Normal, float Offset, FVector* Out)
{
    for (int32_t i = 0; i < Count; i++)
        GDecalDistances[i] = Dot(In[i], Normal) - Offset;
    int32_t OutCount = 0;
    for (int32_t j = 0; j < Count; j++)
    {
        const int32_t k = j + 1 < Count ? j + 1 : 0;
        const float DistJ = GDecalDistances[j];
        const float DistK = GDecalDistances[k];
        const bool Crosses = (DistJ > 0.0f && DistK < 0.0f) || (DistJ < 0.0f && DistK > 0.0f);
        if (OutCount + 2 > DECAL_LIST_SIZE)
            return -1;
        if (!(DistJ < 0.0f))
            Out[OutCount++] = In[j];
        if (Crosses)
        {
            const FVector Edge = In[k] - In[j];
            Out[OutCount++] = In[j] + Edge * ((Offset - Dot(In[j], Normal)) / Dot(Edge, Normal));
        }
    }
    return OutCount;
}

// The projected vertex of a world point. A point beyond a slope has no screen position from
// the transform: it is projected anyway and held on the screen.
void MakeVertex(const FSceneFrame& Frame, const FVector& Point, FTransVertex& Vertex)
{
    TransformModelPoint(Vertex, Frame, Point);
    if (Vertex.Outcode == 0)
        return;
    ProjectTransformedPoint(Frame, Vertex);
    Vertex.PixelX = Clamp(Vertex.PixelX, 0.0f, static_cast<float>(Frame.X - 1));
    Vertex.PixelY = Clamp(Vertex.PixelY, 0.0f, static_cast<float>(Frame.Y - 1));
}
}

int32_t ClipDecal(const FSceneFrame& Frame, const FDecalQuad& Decal, FTransformedPoint* const* Poly, int32_t NumPts,
                  FTransVertex**& Out)
{
    if (NumPts > MAX_CLIP_POINTS)
        return 0;
    const FVector Lift = Normalized(Decal.SurfaceNormal);
    FVector* Points = GDecalPoints[0];
    int32_t Count = 4;
    for (int32_t i = 0; i < 4; i++)
        Points[i] = Decal.Corners[i] + Decal.BasePoint + Lift;
    for (int32_t i = 0; i < NumPts; i++)
        GDecalPolygon[i] = Poly[i]->ViewPoint.TransformPointBy(Frame.ViewToWorld);

    const FVector& Eye = Frame.WorldToView.Origin;
    for (int32_t i = 0, Previous = NumPts - 1; i < NumPts; Previous = i++)
    {
        const FVector& V = GDecalPolygon[Previous];
        const FVector& W = GDecalPolygon[i];
        const FVector Normal = Cross(V - W, Eye - W);
        FVector* Cut = Points == GDecalPoints[0] ? GDecalPoints[1] : GDecalPoints[0];
        Count = CutByPlane(Points, Count, Normal, Dot(W, Normal), Cut);
        if (Count <= 0)
            return 0;
        Points = Cut;
    }

    const float Brightness = std::clamp(Decal.AmbientGlow / 256.0f + Decal.ScaleGlow * 0.5f, 0.0f, 1.0f);
    const FVector AxisU = Normalized(Decal.Corners[1] - Decal.Corners[0]);
    const FVector AxisV = Normalized(Decal.Corners[3] - Decal.Corners[0]);
    for (int32_t i = 0; i < Count; i++)
    {
        FTransVertex& Vertex = GDecalVertices[i];
        MakeVertex(Frame, Points[i], Vertex);
        const FVector Offset = Points[i] - Decal.BasePoint - Decal.Corners[0];
        Vertex.U = Dot(Offset, AxisU) / Decal.DrawScale;
        Vertex.V = Dot(Offset, AxisV) / Decal.DrawScale;
        Vertex.Light = FPlane(Brightness, Brightness, Brightness, 0.0f);
        Vertex.Fog = FPlane(0.0f, 0.0f, 0.0f, 0.0f);
        GDecalVertexPointers[i] = &Vertex;
    }
    Out = GDecalVertexPointers;
    return Count;
}

int32_t ClipDecal(const FSceneFrame& Frame, const FSurfaceDecal& Decal, const UModel& Model, const FBspSurf& Surf,
                  FTransformedPoint* const* Poly, int32_t NumPts, FTransVertex**& Out)
{
    FDecalQuad Quad;
    std::copy(Decal.Corners, Decal.Corners + 4, Quad.Corners);
    Quad.BasePoint = Model.Points(Surf.BasePoint);
    Quad.SurfaceNormal = Model.Vectors(Surf.Normal);
    Quad.AmbientGlow = Decal.Actor->AmbientGlow;
    Quad.ScaleGlow = Decal.Actor->ScaleGlow;
    Quad.DrawScale = Decal.Actor->DrawScale;
    return ClipDecal(Frame, Quad, Poly, NumPts, Out);
}

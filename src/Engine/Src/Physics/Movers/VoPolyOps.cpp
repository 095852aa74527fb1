// The polygon operations that the moving-brush tracker cuts and places polygons with.
#include "Geometry/VoVectorOps.h"
#include "VoOutputDevice.h"
#include "VoPolys.h"

#include <utility>

void FPoly::SplitInHalf(FPoly& Other)
{
    const int32_t Count = NumVertices;
    if (Count < 4 || Count > MAX_VERTICES)
        appErrorf("FPoly::SplitInHalf: %i Vertices", Count);
    Other = *this;
    const int32_t Half = Count / 2;
    for (int32_t i = 0; i < Count - Half; i++)
        Other.Vertices[i] = Vertices[Half + i];
    Other.Vertices[Count - Half] = Vertices[0];
    Other.NumVertices = Count - Half + 1;
    NumVertices = Half + 1;
    PolyFlags |= PF_SPLIT_HALF;
    Other.PolyFlags |= PF_SPLIT_HALF;
}

namespace
{
// The signed distance of a point from the plane, in single precision.
float PlaneDistance(const FPlane& Plane, const FVector& Point)
{
    return DotOf(Point, Plane) - Plane.W;
}

// One part of a polygon being cut: its vertices, and whether it outgrew the vertex slots.
struct FSplitPart
{
    FVector Vertices[FPoly::MAX_VERTICES];
    int32_t Count = 0;
    bool bOverflow = false;

    void Add(const FVector& Vertex)
    {
        if (Count == FPoly::MAX_VERTICES)
            bOverflow = true;
        else
            Vertices[Count++] = Vertex;
    }

    // Writes the part into Poly with the cut polygon's plane and flags; an overflowed part
    // has no vertices.
    void WriteTo(FPoly& Poly, const FPoly& Source) const
    {
        Poly.NumVertices = bOverflow ? 0 : Count;
        for (int32_t i = 0; i < Poly.NumVertices; i++)
            Poly.Vertices[i] = Vertices[i];
        Poly.Base = Source.Base;
        Poly.Normal = Source.Normal;
        Poly.PolyFlags = Source.PolyFlags;
    }
};
}

int32_t FPoly::SplitByPlane(const FPlane& Plane, FPoly* Front, FPoly* Back) const
{
    if (NumVertices == 0)
        return SP_Coplanar;
    bool bFront[MAX_VERTICES];
    bool HasFront = false, HasBack = false;
    for (int32_t i = 0; i < NumVertices; i++)
    {
        const float Distance = PlaneDistance(Plane, Vertices[i]);
        bFront[i] = Distance >= 0.0f;
        HasFront |= Distance > THRESH_SPLIT_POLY_WITH_PLANE;
        HasBack |= Distance < -THRESH_SPLIT_POLY_WITH_PLANE;
    }
    if (!HasFront || !HasBack)
        return HasFront ? SP_Front : HasBack ? SP_Back : SP_Coplanar;
    if (!Front)
        return SP_Split;

    // Parts are gathered apart, so that Front or Back may be this polygon.
    FSplitPart Parts[2]; // back, front
    int32_t Prev = NumVertices - 1;
    for (int32_t i = 0; i < NumVertices; Prev = i++)
    {
        if (bFront[i] != bFront[Prev])
        {
            const FVector Edge = Vertices[i] - Vertices[Prev];
            const float Time = (Plane.W - DotOf(Vertices[Prev], Plane)) / DotOf(Plane, Edge);
            const FVector Cross = Vertices[Prev] + Edge * Time;
            Parts[0].Add(Cross);
            Parts[1].Add(Cross);
        }
        Parts[bFront[i]].Add(Vertices[i]);
    }
    Parts[1].WriteTo(*Front, *this);
    Parts[0].WriteTo(*Back, *this);
    return SP_Split;
}

void FPoly::TransformBy(const FModelCoords& Coords, const FVector& PreSubtract, const FVector& PostAdd,
                        float Orientation)
{
    TextureU = TextureU.TransformVectorBy(Coords.VectorXform);
    TextureV = TextureV.TransformVectorBy(Coords.VectorXform);
    Base = (Base - PreSubtract).TransformVectorBy(Coords.PointXform) + PostAdd;
    for (int32_t i = 0; i < NumVertices; i++)
        Vertices[i] = (Vertices[i] - PreSubtract).TransformVectorBy(Coords.PointXform) + PostAdd;
    if (Orientation < 0.0f)
        for (int32_t i = 0; i < NumVertices / 2; i++)
            std::swap(Vertices[i], Vertices[NumVertices - 1 - i]);
    Normal = Normal.TransformVectorBy(Coords.VectorXform).SafeNormal();
}

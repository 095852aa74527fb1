// Polygon lists: the editable polygons of a brush and the object that stores them.
#pragma once

#include "VoClassSchema.h"
#include "VoEngineClasses.h"

// One polygon: an outline of up to MAX_VERTICES corners with its plane, texture axes, flags
// and links.
// A point transform and a vector transform, each taken as dot products with a frame's axes.
struct FModelCoords
{
    FCoords PointXform;
    FCoords VectorXform;
};

struct FPoly
{
    static constexpr int32_t MAX_VERTICES = 16;
    // Transient: no stored polygon keeps it.
    static constexpr uint32_t PF_TRANSIENT = 0x10000000;
    // Set on both halves of a split in half.
    static constexpr uint32_t PF_SPLIT_HALF = 0x80000000;
    // How far from a plane a vertex may lie and still count as on it.
    static constexpr float THRESH_SPLIT_POLY_WITH_PLANE = 0.25f;

    // Where a polygon lies against a plane (SplitByPlane).
    enum ESplitType : int32_t
    {
        SP_Coplanar = 0,
        SP_Front = 1,
        SP_Back = 2,
        SP_Split = 3,
    };

    FVector Base;
    FVector Normal;
    FVector TextureU;
    FVector TextureV;
    FVector Vertices[MAX_VERTICES];
    uint32_t PolyFlags = 0;
    AActor* PolyActor = nullptr;
    UTexture* Texture = nullptr;
    FName PolyName;
    int32_t NumVertices = 0;
    int32_t iSurfLink = 0;
    int32_t iPolyLink = 0;
    int16_t PanU = 0;
    int16_t PanV = 0;

    // Keeps vertices 0..n/2 and gives Other (a copy of the rest of the polygon) vertices
    // n/2..n-1 and 0: the halves share the edge from vertex n/2 to vertex 0. Fewer than 4
    // or more than 16 vertices is a fatal error.
    void SplitInHalf(FPoly& Other);
    // Which side of the plane the polygon lies on, vertices within 0.25 counting as on it.
    // A spanning polygon with Front given is cut into Front and Back (vertices, Base, Normal
    // and PolyFlags written); a part that would need more than 16 vertices (a polygon of
    // 16, or one that is not convex) comes back with none.
    int32_t SplitByPlane(const FPlane& Plane, FPoly* Front, FPoly* Back) const;
    // Moves the polygon through a frame: the texture axes and the normal as vectors, Base and
    // the vertices as points less PreSubtract, plus PostAdd. A negative Orientation reverses
    // the winding, as a mirroring transform needs.
    void TransformBy(const FModelCoords& Coords, const FVector& PreSubtract, const FVector& PostAdd,
                     float Orientation);
};

// The record a package holds: the vertex count first, then only the vertices in use. A
// stored count outside 0..16 makes the load fail.
FArchive& operator<<(FArchive& Ar, FPoly& Poly);

#define VO_PROPERTIES_UPolys(V, B, BOOLS)                                                                      \
    V(Slot, TArray<FPoly>, Polygons, 1, CPF_Native | CPF_Const, N) /* chosen */

class UPolys : public UObject
{
    DECLARE_CLASS(UPolys, UObject)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UPolys)

    void ConstructFields();
    // The UObject part, then the count twice as raw ints and each polygon's record.
    void Serialize(FArchive& Ar) override;
};
VO_CLASS_SCHEMA(UPolys)

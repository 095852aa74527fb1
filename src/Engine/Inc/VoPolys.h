// Polygon lists: the editable polygons of a brush and the object that stores them.
#pragma once

#include "VoClassSchema.h"
#include "VoEngineClasses.h"

// One polygon: an outline of up to MAX_VERTICES corners with its plane, texture axes, flags
// and links.
struct FPoly
{
    static constexpr int32_t MAX_VERTICES = 16;
    // Transient: no stored polygon keeps it.
    static constexpr uint32_t PF_TRANSIENT = 0x10000000;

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

// Vertex meshes and level-of-detail meshes: every animation frame stores every vertex packed
// into 32 bits; named sequences pick runs of frames, and posing blends two frames of the
// owner's sequence (or tweens from the last pose toward a new sequence) into the caller's
// coordinate system. Posed frames live in the resource cache, one item per owner actor.
//
// A loaded mesh has every sequence inside its frames and every frame inside its vertices and
// frame boxes, and a level-of-detail mesh's remap inside its stored frames: the loader
// refuses anything else, so posing indexes without checks; it checks only that lazily loaded
// vertices did arrive (a reader closed before their first use leaves them out). A sequence of no frames poses as
// no sequence. A mesh may instead hold a skeletal mesh of the animation library, which then
// poses it.
#pragma once

#include "VoClassSchema.h"
#include "VoEngineClasses.h"
#include "VoPrimitive.h"

struct Y3DMESH;

// One vertex: X in bits 0-10, Y in bits 11-21, Z in bits 22-31, each two's complement.
struct FMeshVert
{
    uint32_t Packed = 0;

    FVector Unpack() const
    {
        return FVector(static_cast<float>(static_cast<int32_t>(Packed << 21) >> 21),
                       static_cast<float>(static_cast<int32_t>(Packed << 10) >> 21),
                       static_cast<float>(static_cast<int32_t>(Packed) >> 22));
    }
};
static_assert(sizeof(FMeshVert) == 4);

struct FMeshUV
{
    uint8_t U = 0;
    uint8_t V = 0;
};

struct FMeshTri
{
    uint16_t VertexIndex[3] = {}; // within a frame
    FMeshUV Tex[3];
    uint32_t PolyFlags = 0;
    int32_t TextureIndex = 0; // skin number
};
static_assert(sizeof(FMeshTri) == 20);

// Per vertex, read by the scene renderer.
struct FMeshVertConnect
{
    int32_t ConnectValueA = 0;
    int32_t ConnectValueB = 0;
};
static_assert(sizeof(FMeshVertConnect) == 8);

struct FMeshNotify
{
    float Time = 0.0f;
    FName Function;
};

struct FMeshSequence
{
    FName SeqName;
    FName SeqGroup;
    int32_t FirstFrame = 0;
    int32_t SeqFrameCount = 0;
    float Rate = 30.0f; // frames per second
    TArray<FMeshNotify> Notifies;
};

// Level-of-detail faces: three wedges and a material.
struct FLodFace
{
    uint16_t WedgeIndex[3] = {};
    uint16_t MaterialIndex = 0;
};

// A vertex with a texture coordinate of its own.
struct FLodWedge
{
    uint16_t VertexIndex = 0;
    FMeshUV Tex;
};

struct FLodMaterial
{
    uint32_t PolyFlags = 0;
    int32_t TextureIndex = 0; // skin number
};

FArchive& operator<<(FArchive& Ar, FMeshVert& Vert);
FArchive& operator<<(FArchive& Ar, FMeshTri& Tri);
FArchive& operator<<(FArchive& Ar, FMeshVertConnect& Connect);
FArchive& operator<<(FArchive& Ar, FMeshNotify& Notify);
FArchive& operator<<(FArchive& Ar, FMeshSequence& Sequence);
FArchive& operator<<(FArchive& Ar, FLodFace& Face);
FArchive& operator<<(FArchive& Ar, FLodWedge& Wedge);
FArchive& operator<<(FArchive& Ar, FLodMaterial& Material);

#define VO_PROPERTIES_UMesh(V, B, BOOLS)                                                                       \
    V(Slot, TLazyArray<FMeshVert>, Vertices, 1, CPF_Native | CPF_Const, N) /* chosen */                        \
    V(Slot, TLazyArray<FMeshTri>, Triangles, 1, CPF_Native | CPF_Const, N) /* chosen */                        \
    V(Slot, TArray<FMeshSequence>, Sequences, 1, CPF_Native | CPF_Const, N) /* chosen */                       \
    V(Slot, TLazyArray<FMeshVertConnect>, Connections, 1, CPF_Native | CPF_Const, N) /* chosen */              \
    V(Slot, TArray<FBox>, FrameBoxes, 1, CPF_Native | CPF_Const, N) /* chosen */                               \
    V(Slot, TArray<FSphere>, FrameSpheres, 1, CPF_Native | CPF_Const, N) /* chosen */                          \
    V(Slot, TLazyArray<int32_t>, VertexLinks, 1, CPF_Native | CPF_Const, N) /* chosen */                       \
    V(Slot, TArray<UTexture*>, Skins, 1, CPF_Native | CPF_Const, N) /* chosen */                               \
    V(Slot, TArray<int32_t>, ExtraValues, 1, CPF_Native | CPF_Const, N) /* chosen */                           \
    V(Int, _, SkeletalFlag, 1, CPF_Native | CPF_Const, N) /* chosen */                                         \
    V(Slot, Y3DMESH*, SkeletalMesh, 1, CPF_Native | CPF_Const, N) /* chosen */                                 \
    V(Int, _, VertsPerFrame, 1, CPF_Native | CPF_Const, N) /* chosen */                                        \
    V(Int, _, FrameCount, 1, CPF_Native | CPF_Const, N) /* chosen */                                           \
    V(Int, _, AndPolyFlags, 1, CPF_Native | CPF_Const, N) /* chosen */                                         \
    V(Int, _, OrPolyFlags, 1, CPF_Native | CPF_Const, N) /* chosen */                                          \
    V(Struct, FVector, MeshScale, 1, CPF_Native | CPF_Const, N) /* chosen */                                   \
    V(Struct, FVector, MeshOrigin, 1, CPF_Native | CPF_Const, N) /* chosen */                                  \
    V(Struct, FRotator, MeshRotation, 1, CPF_Native | CPF_Const, N) /* chosen */                               \
    V(Int, _, EditPoly, 1, CPF_Native | CPF_Const, N) /* chosen */                                             \
    V(Int, _, EditVertex, 1, CPF_Native | CPF_Const, N) /* chosen */

class UMesh : public UPrimitive
{
    DECLARE_CLASS(UMesh, UPrimitive)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UMesh)

    // Every array empty, no skeletal data, scale (1, 1, 1), AndPolyFlags -1, the rest zero.
    void ConstructFields();
    // Releases the skeletal data.
    void Destroy() override;
    // Version 65 carries one dropped word at the end, 66 on the extra values. A mesh whose
    // sequences, frames or skins leave their data fails to load.
    void Serialize(FArchive& Ar) override;

    // The owner's collision cylinder, a zero extent passed on as exactly zero.
    UBOOL LineCheck(FCollisionHit& Hit, AActor* Owner, const FVector& End, const FVector& Start,
                    const FVector& Extent, uint32_t ExtraNodeFlags) override;
    // The box of the owner's frame (or of the whole mesh while it tweens) in the world.
    FBox GetRenderBoundingBox(const AActor* Owner, UBOOL Exact) override;
    // Always the zero sphere.
    FSphere GetRenderBoundingSphere(const AActor* Owner) override;

    // The first sequence of that name, or null.
    virtual const FMeshSequence* FindAnimSeq(FName Name) const;
    virtual FMeshSequence* FindAnimSeq(FName Name);
    // Every vertex of the owner's current frame in Coords, Size bytes apart from Result; Coords
    // comes back as the mesh-to-caller system used.
    virtual void GetFrameVerts(FVector* Result, int32_t Size, FCoords& Coords, AActor* Owner);
    // The owner's skin for the index, else the mesh's; null for an index the mesh has no
    // skin for.
    virtual UTexture* GetSkinTexture(int32_t Index, AActor* Owner);
    virtual void SetScale(const FVector& Scale);

protected:
    // The vertices that posing may read: every frame, and frame 0 of a mesh without frames.
    int64_t FrameVertsNeeded() const;
    // Everything Serialize stores, without the checks of a load; the number of vertices stored.
    int32_t SerializeMesh(FArchive& Ar);
    // The checks of a loaded mesh, with the number of vertices stored in its frames.
    void ValidateLoaded(int32_t StoredVertices) const;
};
VO_CLASS_SCHEMA(UMesh)

#define VO_PROPERTIES_ULodMesh(V, B, BOOLS)                                                                    \
    V(Slot, TArray<uint16_t>, CollapsePoints, 1, CPF_Native | CPF_Const, N) /* chosen */                       \
    V(Slot, TArray<uint16_t>, FaceLevels, 1, CPF_Native | CPF_Const, N) /* chosen */                           \
    V(Slot, TArray<FLodFace>, Faces, 1, CPF_Native | CPF_Const, N) /* chosen */                                \
    V(Slot, TArray<uint16_t>, CollapseWedges, 1, CPF_Native | CPF_Const, N) /* chosen */                       \
    V(Slot, TArray<FLodWedge>, Wedges, 1, CPF_Native | CPF_Const, N) /* chosen */                              \
    V(Slot, TArray<FLodMaterial>, Materials, 1, CPF_Native | CPF_Const, N) /* chosen */                        \
    V(Slot, TArray<FLodFace>, SpecialFaces, 1, CPF_Native | CPF_Const, N) /* chosen */                         \
    V(Int, _, ModelVertCount, 1, CPF_Native | CPF_Const, N) /* chosen */                                       \
    V(Int, _, SpecialVertCount, 1, CPF_Native | CPF_Const, N) /* chosen */                                     \
    V(Float, _, LodRadius, 1, CPF_Native | CPF_Const, N) /* chosen */                                          \
    V(Float, _, LodFactor, 1, CPF_Native | CPF_Const, N) /* chosen */                                          \
    V(Int, _, LodMinVerts, 1, CPF_Native | CPF_Const, N) /* chosen */                                          \
    V(Float, _, LodSwitch, 1, CPF_Native | CPF_Const, N) /* chosen */                                          \
    V(Float, _, LodDistanceOffset, 1, CPF_Native | CPF_Const, N) /* chosen */                                  \
    V(Float, _, LodExtra, 1, CPF_Native | CPF_Const, N) /* chosen */                                           \
    V(Slot, TArray<uint16_t>, AnimVertRemap, 1, CPF_Native | CPF_Const, N) /* chosen */                        \
    V(Int, _, StoredFrameVerts, 1, CPF_Native | CPF_Const, N) /* chosen */

// The first SpecialVertCount vertices of every frame are always posed; the renderer drops
// ordinary ones from the end as the mesh gets smaller on screen.
class ULodMesh : public UMesh
{
    DECLARE_CLASS(ULodMesh, UMesh)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_ULodMesh)

    void ConstructFields();
    // Never stores the plain triangle list. Loading puts the stored frames' vertices in posing
    // order through AnimVertRemap, which it then empties.
    void Serialize(FArchive& Ar) override;
    // The scale, and the radius the renderer reduces by: the sphere's radius / 128 times the
    // largest scale component.
    void SetScale(const FVector& Scale) override;

    // The special vertices and up to Request ordinary ones of the owner's frame, Size bytes
    // apart from Result; Request comes back as the number of ordinary vertices posed, which
    // a tween can hold below the number asked for.
    void GetCachedFrame(FVector* Result, int32_t Size, FCoords& Coords, AActor* Owner, int32_t& Request);

private:
    // The checks of a loaded remap: every entry inside a stored frame, every frame stored.
    void ValidateRemap() const;
    void RemapAnimVerts();
    // The checks of a loaded level-of-detail mesh past its mesh part.
    void ValidateLodLoaded() const;
};
VO_CLASS_SCHEMA(ULodMesh)

// BSP models: the tree of planes that a level (and every brush and mover) is made of, the
// pools its nodes and surfaces index into, its collision hulls and zones, and the database
// objects that held the big arrays in old packages.
//
// Every index is a position in another array of the model, -1 meaning none. A loaded model
// has every index in range and a tree that no walk can loop in: the loader refuses anything
// else, so the queries index without checks.
#pragma once

#include "VoClassSchema.h"
#include "VoCollisionHit.h"
#include "VoEngineClasses.h"
#include "VoPolys.h"
#include "VoPrimitive.h"

class ADecal;

// Node flags.
enum EBspNodeFlags : uint8_t
{
    NF_NotCsg = 0x01,        // the plane bounds no solid space: walks keep their state across it
    NF_ShootThrough = 0x02,
    NF_NotVisBlocking = 0x04,
    NF_PolyOccluded = 0x08,
    NF_BoxOccluded = 0x10,   // set by the scene renderer
    NF_BrightCorners = 0x10,
    NF_IsNew = 0x20,         // counts as no collision boundary either
    NF_IsFront = 0x40,       // in front of the last classified sphere
    NF_IsBack = 0x80,        // behind it
    NF_LOADED_MASK = 0x1F,   // the flags a package keeps
};

// Surface flags the model itself reads.
inline constexpr uint32_t PF_ForcedSurfaceNode = 0x00001000;

struct FBspNode
{
    FPlane Plane;            // a point P is in front when Plane·P - W is above 0
    uint64_t ZoneMask = 0;
    int32_t VertPool = 0;
    int32_t Surf = 0;
    int32_t Back = -1;
    int32_t Front = -1;
    int32_t Coplanar = -1;
    int32_t CollisionBound = -1;
    int32_t RenderBound = -1;
    uint8_t BackZone = 0;
    uint8_t FrontZone = 0;
    uint8_t NumVertices = 0;
    uint8_t NodeFlags = 0;
    int32_t BackLeaf = -1;
    int32_t FrontLeaf = -1;
};
static_assert(sizeof(FBspNode) == 64);

// A decal stuck on a surface: its corners relative to the surface's base point, the decal
// actor that owns it and the nodes of the surface it overlaps.
struct FSurfaceDecal
{
    FVector Corners[4];
    ADecal* Actor = nullptr;
    TArray<int32_t> CoveredNodes;
};

struct FBspSurf
{
    UTexture* Texture = nullptr;
    uint32_t PolyFlags = 0;
    int32_t BasePoint = 0;
    int32_t Normal = 0;
    int32_t TextureU = 0;
    int32_t TextureV = 0;
    int32_t LightMap = -1;
    int32_t BrushPoly = -1;
    int16_t PanU = 0;
    int16_t PanV = 0;
    AActor* Actor = nullptr;
    float RenderStamp = 0.0f;   // the level time its light map was last lit; never stored
    TArray<FSurfaceDecal> Decals; // never stored
    TArray<int32_t> SurfNodes;  // rebuilt after loading
};

struct FVert
{
    int32_t PointIndex = 0;
    int32_t SideIndex = 0;
};

struct FZoneRecord
{
    AZoneInfo* ZoneActor = nullptr;
    uint64_t Connectivity = 0;
    uint64_t Visibility = 0;
    float LastSeenTime = 0.0f; // level time the renderer last looked into the zone; never stored
};

struct FSurfLightMap
{
    int32_t BitsOffset = 0;
    int32_t FirstLight = -1;
    FVector Pan;
    float UScale = 0.0f;
    float VScale = 0.0f;
    int32_t UClamp = 0;
    int32_t VClamp = 0;
};

struct FBspLeaf
{
    int32_t IndexA = 0;
    int32_t ActorLights = -1;
    int32_t ViewLights = -1;
    uint64_t Mask = 0;
};

// The zone and leaf that hold a point.
struct FZoneRegion
{
    AZoneInfo* Zone = nullptr;
    int32_t Leaf = -1;
    uint8_t ZoneNumber = 0;
};

inline constexpr int32_t MAX_ZONES = 64;
// A leaf hull: up to MAX_HULL_PLANES node references, a -1, then the six floats of its box.
inline constexpr int32_t MAX_HULL_PLANES = 64;
inline constexpr int32_t HULL_FLIP = 0x40000000; // the face is the node's plane reversed

// Every zone as a new model has it: no actor, connected to itself, seeing all.
void ResetZoneRecords(FZoneRecord (&Zones)[MAX_ZONES]);

FArchive& operator<<(FArchive& Ar, FBspNode& Node);
FArchive& operator<<(FArchive& Ar, FBspSurf& Surf);
FArchive& operator<<(FArchive& Ar, FVert& Vert);
FArchive& operator<<(FArchive& Ar, FSurfLightMap& LightMap);
FArchive& operator<<(FArchive& Ar, FBspLeaf& Leaf);
FArchive& operator<<(FArchive& Ar, FZoneRecord& Zone);

#define VO_PROPERTIES_UModel(V, B, BOOLS)                                                                      \
    V(Object, UPolys, Polys, 1, CPF_Native | CPF_Const, N) /* chosen */                                        \
    V(Slot, TArray<FBspNode>, Nodes, 1, CPF_Native | CPF_Const, N) /* chosen */                                \
    V(Slot, TArray<FVert>, Verts, 1, CPF_Native | CPF_Const, N) /* chosen */                                   \
    V(Slot, TArray<FVector>, Vectors, 1, CPF_Native | CPF_Const, N) /* chosen */                               \
    V(Slot, TArray<FVector>, Points, 1, CPF_Native | CPF_Const, N) /* chosen */                                \
    V(Slot, TArray<FBspSurf>, Surfs, 1, CPF_Native | CPF_Const, N) /* chosen */                                \
    V(Slot, TArray<FSurfLightMap>, LightMaps, 1, CPF_Native | CPF_Const, N) /* chosen */                       \
    V(Slot, TArray<uint8_t>, LightBits, 1, CPF_Native | CPF_Const, N) /* chosen */                             \
    V(Slot, TArray<FBox>, Bounds, 1, CPF_Native | CPF_Const, N) /* chosen */                                   \
    V(Slot, TArray<int32_t>, LeafHulls, 1, CPF_Native | CPF_Const, N) /* chosen */                             \
    V(Slot, TArray<FBspLeaf>, Leaves, 1, CPF_Native | CPF_Const, N) /* chosen */                               \
    V(Slot, TArray<AActor*>, Lights, 1, CPF_Native | CPF_Const, N) /* chosen */                                \
    V(Int, _, RootOutside, 1, CPF_Native | CPF_Const, N) /* chosen */                                          \
    V(Int, _, SavedWord, 1, CPF_Native | CPF_Const, N) /* chosen */                                            \
    V(Int, _, NumSharedSides, 1, CPF_Native | CPF_Const, N) /* chosen */                                       \
    V(Int, _, NumZones, 1, CPF_Native | CPF_Const, N) /* chosen */                                             \
    V(Slot, FZoneRecord, Zones, MAX_ZONES, CPF_Native | CPF_Const, N) /* chosen */                             \
    V(Slot, TArray<int32_t>, ForcedSurfaceNodes, 1, CPF_Native | CPF_Const, N) /* chosen */                    \
    V(Int, _, iFirstDynamicNode, 1, CPF_Native | CPF_Const, N) /* chosen */                                    \
    V(Int, _, LastHitNode, 1, CPF_Native | CPF_Const, N) /* chosen */                                          \
    V(Int, _, LastRefinedNode, 1, CPF_Native | CPF_Const, N) /* chosen */

class UModel : public UPrimitive
{
    DECLARE_CLASS(UModel, UPrimitive)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UModel)

    // Every array empty, the outside empty, then ClearModel(1, 0).
    void ConstructFields();
    // Empties the tree and its pools; with ClearSurfaces the vectors, points and surfaces as
    // well; with NewPolys a fresh, empty polygon list in the model's outer.
    void ClearModel(UBOOL ClearSurfaces, UBOOL NewPolys);
    // Version 62 on: the arrays inline; up to 61: from the database objects. A model whose
    // indices leave their arrays, or whose links could make a walk loop, fails to load.
    void Serialize(FArchive& Ar) override;
    // Each surface learns its nodes.
    void PostLoad() override;
    // The box and sphere of the polygons' vertices; without polygons a zero, invalid box.
    void BuildBounds();
    // Appends the nodes of forced surfaces and logs how many there are.
    void CountForcedSurfaceNodes();
    void ShrinkArrays();
    void RecordPolysChange();

    // The queries: 1 when clear, 0 on a hit, which fills Hit (VoBspTrace.cpp).
    UBOOL PointCheck(FCollisionHit& Hit, AActor* Owner, const FVector& Location, const FVector& Extent,
                     uint32_t ExtraNodeFlags) override;
    UBOOL LineCheck(FCollisionHit& Hit, AActor* Owner, const FVector& End, const FVector& Start,
                    const FVector& Extent, uint32_t ExtraNodeFlags) override;
    FBox GetRenderBoundingBox(const AActor* Owner, UBOOL Exact) override;
    FBox GetCollisionBoundingBox(const AActor* Owner) override;
    // Whether the whole segment lies in empty space, on the stored planes.
    uint8_t LineClear(const FVector& A, const FVector& B) const;
    // The zone and leaf at Point; Zone falls back on the given actor.
    FZoneRegion ZoneRegionAt(AZoneInfo* Zone, const FVector& Point) const;
    // Marks the nodes the walk visits as in front of or behind the sphere (centre, radius W).
    void ClassifyNodesBySphere(const FSphere& Sphere);
    // The surface of the first node of Node's coplanar chain whose polygon holds Point (a
    // point in its plane); -1 when none does or Node is -1 (VoDecalClip.cpp).
    int32_t FindNodeContainingPoint(int32_t Node, const FVector& Point) const;

private:
    void ValidateLoaded() const;
    void TakeDatabaseArrays(FArchive& Ar, UObject* const (&Databases)[5]);
};
VO_CLASS_SCHEMA(UModel)

// Appends to Out every node of the surface whose polygon the quadrilateral of Corners (in the
// surface's plane) overlaps; a node touched at a point counts.
void ClipDecalToSurface(const UModel& Model, const FBspSurf& Surf, const FVector (&Corners)[4],
                        TArray<int32_t>& Out);

// The database objects of packages up to version 61: each holds one of the model's arrays
// until the model takes it over. Saving writes the UObject part only.
#define VO_PROPERTIES_UBspNodes(V, B, BOOLS)                                                                   \
    V(Slot, TArray<FBspNode>, Items, 1, CPF_Native | CPF_Const, N) /* chosen */                                \
    V(Int, _, NumZones, 1, CPF_Native | CPF_Const, N) /* chosen */                                             \
    V(Slot, FZoneRecord, Zones, MAX_ZONES, CPF_Native | CPF_Const, N) /* chosen */

class UBspNodes : public UObject
{
    DECLARE_CLASS(UBspNodes, UObject)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UBspNodes)

    void ConstructFields();
    void Serialize(FArchive& Ar) override;
};
VO_CLASS_SCHEMA(UBspNodes)

#define VO_PROPERTIES_UBspSurfs(V, B, BOOLS)                                                                   \
    V(Slot, TArray<FBspSurf>, Items, 1, CPF_Native | CPF_Const, N) /* chosen */

class UBspSurfs : public UObject
{
    DECLARE_CLASS(UBspSurfs, UObject)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UBspSurfs)

    void ConstructFields();
    void Serialize(FArchive& Ar) override;
};
VO_CLASS_SCHEMA(UBspSurfs)

#define VO_PROPERTIES_UVectors(V, B, BOOLS)                                                                    \
    V(Slot, TArray<FVector>, Items, 1, CPF_Native | CPF_Const, N) /* chosen */

class UVectors : public UObject
{
    DECLARE_CLASS(UVectors, UObject)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UVectors)

    void ConstructFields();
    void Serialize(FArchive& Ar) override;
};
VO_CLASS_SCHEMA(UVectors)

#define VO_PROPERTIES_UVerts(V, B, BOOLS)                                                                      \
    V(Slot, TArray<FVert>, Items, 1, CPF_Native | CPF_Const, N) /* chosen */                                   \
    V(Int, _, NumSharedSides, 1, CPF_Native | CPF_Const, N) /* chosen */

class UVerts : public UObject
{
    DECLARE_CLASS(UVerts, UObject)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UVerts)

    void ConstructFields();
    void Serialize(FArchive& Ar) override;
};
VO_CLASS_SCHEMA(UVerts)

// The traced scene: what the hardware base keeps on the CPU for ray-traced shadows and hands to
// a backend that traces (the level's BSP triangles, the opacity masks of its masked textures,
// its movers with their transforms, the frame's meshes and lights), and the records of one
// traced surface or mesh that a backend turns into the GPU address a draw carries.
//
// Rules:
// - The level part lives from the first SetTraceLevel of a level until another level is drawn
//   or ForgetTraceLevel; Generation advances with each rebuild or forget, and a backend
//   rebuilds its level structures when it differs from the one it built.
// - The frame part lives from Lock to the next Lock.
// - Mesh triangle indices stay local to their instance's vertex range; mover geometry is in
//   brush-local coordinates, the level's and the meshes' in world coordinates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "VoActor.h"
#include "VoMath.h"
#include "VoTemplate.h"
#include "VoTexture.h"
#include "VoTraceRecords.h"

class AMover;
class ULevel;
class UModel;
struct FSceneFrame;

// At most this many lights shadow one surface, and this many one mesh.
inline constexpr int32_t MAX_TRACE_SURFACE_LIGHTS = 16;
inline constexpr int32_t MAX_TRACE_MESH_LIGHTS = 4;
// The zones that have a bounce colour.
inline constexpr int32_t MAX_BOUNCE_ZONES = 64;

// The mask and texture coordinates (in texture repeats) of one masked triangle.
struct FTraceMaskedTriangle
{
    int32_t Mask = -1;
    float U0 = 0.0f, V0 = 0.0f, U1 = 0.0f, V1 = 0.0f, U2 = 0.0f, V2 = 0.0f;
};

struct FTraceGeometry
{
    TArray<FVector> Vertices;
    TArray<int32_t> Opaque; // three vertex indices a triangle
    TArray<uint32_t> OpaqueFlags; // the source polygon's PolyFlags, one a triangle
    TArray<int32_t> Masked; // three vertex indices a triangle
    TArray<FTraceMaskedTriangle> MaskedTris;

    int32_t NumOpaque() const { return Opaque.Num() / 3; }
    int32_t NumMasked() const { return Masked.Num() / 3; }
    // Keeps the storage for the next frame.
    void Reset();
};

// The opacity of one masked texture: one bit a texel, row-major, set when the texel is opaque.
struct FTraceMaskTexture
{
    UTexture* Texture = nullptr;
    int32_t USize = 0, VSize = 0;
    float UMapping = 1.0f, VMapping = 1.0f; // the texture's size in world texels
    TArray<uint32_t> Bits;

    bool Opaque(int32_t U, int32_t V) const
    {
        int32_t K = V * USize + U;
        return (Bits(K / 32) >> (K % 32)) & 1u;
    }
};

struct FTraceMover
{
    AMover* Actor = nullptr;
    UModel* Brush = nullptr;
    FTraceGeometry Geometry;
    float Transform[3][4] = {}; // rows: world = (row0 . (p, 1), row1 . (p, 1), row2 . (p, 1))
    int32_t Shown = 0;
};

struct FTraceMeshInstance
{
    AActor* Actor = nullptr;
    int32_t FirstVertex = 0, NumVertices = 0;
    int32_t FirstOpaque = 0, NumOpaque = 0; // triangles of the mesh geometry's Opaque
    int32_t FirstMasked = 0, NumMasked = 0;
    int32_t Group = 0; // the index of the actor's first instance this frame
};

// Free distances around a light: along -X, -Y, -Z, then +X, +Y, +Z, each 0 to 24.
struct FTraceRoom
{
    FVector Location;
    float Free[6] = {};
};

// How a frame sees the world, for a backend's rays from the eye.
struct FTraceView
{
    FVector Origin;
    FVector ScreenX, ScreenY, ViewZ; // world directions of the frame's axes
    float CentreX = 0.0f, CentreY = 0.0f;
    float Perspective = 0.0f; // screen x = CentreX + x * Perspective / z
    int32_t OffsetX = 0, OffsetY = 0, Width = 0, Height = 0;

    static FTraceView Of(const FSceneFrame& Frame);
};

struct FTraceSurfaceInfo
{
    FTraceView View;
    FVector Normal; // unit, world
    int32_t Ignore = -1; // the surface's mover in the mover list, -1 when none
    int32_t Masked = 0;
    int32_t NumLights = 0;
    int32_t Lights[MAX_TRACE_SURFACE_LIGHTS] = {}; // frame light indices, strongest first
    int32_t Baked[MAX_TRACE_SURFACE_LIGHTS] = {};
    FVector Bounce;
};

struct FTraceMeshInfo
{
    FTraceView View;
    int32_t Group = -1; // the lit actor's mesh group, -1 when it added no mesh
    int32_t NumLights = 0;
    int32_t Lights[MAX_TRACE_MESH_LIGHTS] = {};
    FPlane Colors[MAX_TRACE_MESH_LIGHTS]; // x the colour scale; W 1 for a NoBounce light
    FVector Bounce;
};

// The surface light list handed over for the surface drawn next.
struct FTraceSurfaceHandOver
{
    UBOOL Pending = 0;
    AActor* Actor = nullptr;
    int32_t Zone = 0;
    TArray<FTraceSurfaceLight> Lights;
};

// The lights of the actor whose polygons follow.
struct FTraceMeshSelection
{
    UBOOL Prepared = 0;
    FTraceMeshLighting Lighting;
    TArray<FTraceMeshLight> Lights; // the copied list; Lighting.Lights points nowhere
    FTraceMeshInfo Info;
    int32_t NumChosen = 0;
    int32_t ChosenEntry[MAX_TRACE_MESH_LIGHTS] = {}; // index in Lights
    uint64_t Address = 0;
    FPlane AddressScale; // the colour scale the address was made with
};

struct FTracedScene
{
    ULevel* Level = nullptr;
    int32_t Generation = 0;
    FTraceGeometry LevelGeometry;
    TArray<FTraceMover> Movers;
    TArray<FTraceMaskTexture> Masks;
    TMap<UTexture*, int32_t> MaskIndex; // -1 for a texture that cannot have a mask
    UBOOL FirstFrameLogged = 0;

    UBOOL FrameBegun = 0;
    FTraceGeometry MeshGeometry;
    TArray<FTraceMeshInstance> Meshes;
    TArray<FTraceLightInfo> Lights;
    TMap<AActor*, int32_t> LightIndex;
    TArray<FTraceRoom> Rooms;
    TMap<AActor*, FTraceRoom> RoomCache;
    FTraceView View;

    FTraceSurfaceHandOver Surface;
    FTraceMeshSelection Mesh;

    ULevel* BounceLevel = nullptr;
    FVector BounceColors[MAX_BOUNCE_ZONES];

    // The bounce colour of a zone of the traced level, 0 when it has none.
    FVector BounceOf(int32_t Zone) const;
    int32_t ShownMovers() const;
    // Forgets the level's geometry, movers, masks and bounce light; the level stays named.
    void EmptyLevelPart();
};

// The renderer's records as a tracing backend reads them: 64-bit layouts in their fields' order.
// FPlane's fields sit in a base and a derived struct, which makes these records non-standard
// layout; they have no virtual base, so GCC lays them out plainly and offsetof answers exactly.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(FTraceLightInfo, Location) == 8 && offsetof(FTraceLightInfo, Direction) == 20);
static_assert(offsetof(FTraceLightInfo, Color) == 32 && offsetof(FTraceLightInfo, Radius) == 48);
static_assert(offsetof(FTraceLightInfo, Motion) == 52 && offsetof(FTraceLightInfo, Effect) == 53);
static_assert(offsetof(FTraceLightInfo, Cone) == 54 && offsetof(FTraceLightInfo, SpecialLit) == 56);
static_assert(offsetof(FTraceLightInfo, Phase) == 60 && sizeof(FTraceLightInfo) == 64);
static_assert(offsetof(FTraceSurfaceLight, Baked) == 8 && sizeof(FTraceSurfaceLight) == 16);
static_assert(offsetof(FTraceMeshLight, Location) == 8 && offsetof(FTraceMeshLight, Color) == 20);
static_assert(offsetof(FTraceMeshLight, Radius) == 32 && offsetof(FTraceMeshLight, NoBounce) == 36);
static_assert(sizeof(FTraceMeshLight) == 40);
static_assert(offsetof(FTraceMeshLighting, Ambient) == 8 && offsetof(FTraceMeshLighting, Scale) == 20);
static_assert(offsetof(FTraceMeshLighting, Specular) == 24 && offsetof(FTraceMeshLighting, Lights) == 32);
static_assert(offsetof(FTraceMeshLighting, NumLights) == 40 && sizeof(FTraceMeshLighting) == 48);
static_assert(offsetof(FTraceTriangle, PolyFlags) == 12 && offsetof(FTraceTriangle, Texture) == 16);
static_assert(offsetof(FTraceTriangle, U) == 24 && offsetof(FTraceTriangle, V) == 36 && sizeof(FTraceTriangle) == 48);
#pragma GCC diagnostic pop

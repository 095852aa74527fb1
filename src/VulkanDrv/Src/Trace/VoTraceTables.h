// What the Vulkan device's traced shadows keep apart from the Vulkan calls: the GPU tables the
// traced programs read through buffer device addresses, and the bookkeeping of a frame's
// acceleration-structure builds (instance list and custom indices, the frame's lights, the mesh
// cache, the top level's capacity and the scratch buffer's slices).
//
// Rules:
// - The records' layouts are shared with the GLSL programs (Shaders/VoTraceShading.glsl):
//   addresses are 64-bit and 8-byte aligned, every field is a 32-bit word or a float.
// - A custom index holds its kind in bits 20 and up and the mover index or mesh group in the 20
//   bits under them; what does not fit in 20 bits gets no instance and is never ignored.
// - Nothing here calls Vulkan, so all of it runs without a device.
#pragma once

#include <cstddef>
#include <cstdint>

#include "VoTemplate.h"
#include "VoTracedScene.h"

namespace TraceKind
{
inline constexpr uint32_t Mover = 0x100000;
inline constexpr uint32_t Mesh = 0x200000;
inline constexpr uint32_t IndexBits = 0xFFFFF;
inline constexpr uint32_t None = 0xFFFFFFFF;
}

// Instance masks: the shading leaves kinds out of a ray by them.
namespace TraceMask
{
inline constexpr uint8_t LevelOpaque = 0x01;
inline constexpr uint8_t Mover = 0x02;
inline constexpr uint8_t Mesh = 0x04;
inline constexpr uint8_t LevelMasked = 0x08;
}

// A mesh cache record is evicted after this many builds unused; refitted this many times, then built anew.
inline constexpr int32_t TRACE_CACHE_LIFETIME = 60;
inline constexpr int32_t TRACE_MAX_REFITS = 30;
// The top level's least capacity in instances.
inline constexpr uint32_t TRACE_MIN_CAPACITY = 256;
// The bit of a surface record's light entry for a light already baked into the light map.
inline constexpr uint32_t TRACE_BAKED_LIGHT = 0x80000000;

struct FTraceFrame
{
    uint64_t Instances = 0;
    uint64_t Masks = 0;
    uint32_t NumInstances = 1;
    uint32_t NumMasks = 1;
};

struct FTraceInstance
{
    uint64_t Tris = 0;
    uint32_t NumTris = 0;
    uint32_t Geometry = TraceKind::None; // the masked geometry's index in the structure
};

struct FMaskedTri
{
    uint32_t Mask = 0;
    uint32_t Pad = 0;
    float UV0[2] = {}, UV1[2] = {}, UV2[2] = {};
};

struct FTraceMask
{
    uint64_t Bits = 0;
    uint32_t USize = 0, VSize = 0;
};

struct FTraceLight
{
    float Location[4] = {}; // w the radius
    float Color[4] = {};
    float Direction[4] = {}; // w 1 - cone / 256
    uint32_t Effect = 0;
    uint32_t Ignore = TraceKind::None;
    uint32_t Moves = 0;
    float Phase = 0.0f;
    float RoomLo[4] = {}; // xyz free room along -X, -Y, -Z; w the soft shadows' radius
    float RoomHi[4] = {};
};

// The view part that surface and mesh records share.
struct FTraceViewRecord
{
    float Origin[4] = {};
    float XAxis[4] = {}; // w the view's centre x
    float YAxis[4] = {}; // w the view's centre y
    float ZAxis[4] = {}; // w 1 / the perspective factor, 0 when it is 0
};

// A traced surface's record; NumLights light entries follow it.
struct FTraceSurface
{
    FTraceViewRecord View;
    float Normal[4] = {};
    float Bounce[4] = {};
    uint64_t Lights = 0;
    uint32_t Ignore = TraceKind::None;
    uint32_t NumLights = 0;
    uint32_t Debug = 0;
    uint32_t FrameLights = 0;
    uint64_t Frame = 0;
    uint32_t Masked = 0;
    uint32_t Light[1] = {}; // the first of NumLights
};
inline constexpr uint32_t TRACE_SURFACE_BYTES = 132;

struct FTraceMesh
{
    FTraceViewRecord View;
    float Color[MAX_TRACE_MESH_LIGHTS][4] = {}; // w 1 for a light that gives no bounce
    float Bounce[4] = {};
    uint64_t Lights = 0;
    uint32_t Ignore = TraceKind::None;
    uint32_t NumLights = 0;
    uint32_t Debug = 0;
    uint32_t FrameLights = 0;
    uint64_t Frame = 0;
    uint32_t Light[MAX_TRACE_MESH_LIGHTS] = {};
};

// The BVH view's push constants.
struct FTraceDebugConstants
{
    float Origin[4] = {}, XAxis[4] = {}, YAxis[4] = {}, ZAxis[4] = {};
    float Center[2] = {};
    float InvProjZ = 0.0f;
    float Pad = 0.0f;
    uint64_t Frame = 0;
};

static_assert(sizeof(FTraceFrame) == 24 && offsetof(FTraceFrame, NumMasks) == 20);
static_assert(sizeof(FTraceInstance) == 16 && offsetof(FTraceInstance, Geometry) == 12);
static_assert(sizeof(FMaskedTri) == 32 && offsetof(FMaskedTri, UV2) == 24);
static_assert(sizeof(FTraceMask) == 16 && offsetof(FTraceMask, VSize) == 12);
static_assert(sizeof(FTraceLight) == 96 && offsetof(FTraceLight, Effect) == 48 && offsetof(FTraceLight, Phase) == 60);
static_assert(offsetof(FTraceLight, RoomLo) == 64 && offsetof(FTraceLight, RoomHi) == 80);
static_assert(offsetof(FTraceSurface, Normal) == 64 && offsetof(FTraceSurface, Lights) == 96);
static_assert(offsetof(FTraceSurface, Ignore) == 104 && offsetof(FTraceSurface, FrameLights) == 116);
static_assert(offsetof(FTraceSurface, Frame) == 120 && offsetof(FTraceSurface, Masked) == 128);
static_assert(offsetof(FTraceSurface, Light) == TRACE_SURFACE_BYTES);
static_assert(sizeof(FTraceMesh) == 192 && offsetof(FTraceMesh, Color) == 64 && offsetof(FTraceMesh, Bounce) == 128);
static_assert(offsetof(FTraceMesh, Lights) == 144 && offsetof(FTraceMesh, Ignore) == 152);
static_assert(offsetof(FTraceMesh, FrameLights) == 164 && offsetof(FTraceMesh, Frame) == 168);
static_assert(offsetof(FTraceMesh, Light) == 176);
static_assert(sizeof(FTraceDebugConstants) == 88 && offsetof(FTraceDebugConstants, Center) == 64);
static_assert(offsetof(FTraceDebugConstants, InvProjZ) == 72 && offsetof(FTraceDebugConstants, Frame) == 80);

// Kind + Index as a custom index, None when Index is negative or needs more than 20 bits.
uint32_t TraceCustomIndex(uint32_t Kind, int32_t Index);

// The index of the masked geometry in a structure of these triangle counts: 1 after an opaque
// geometry, 0 alone, None without masked triangles.
uint32_t MaskedGeometryIndex(int32_t NumOpaque, int32_t NumMasked);

// One light's record; Room is null without soft shadows.
FTraceLight MakeTraceLight(const FTraceLightInfo& Light, uint32_t Ignore, const FTraceRoom* Room);

// The frame's lights in its light order, each ignoring its own actor's instances (Out has one
// record a light).
void FillTraceLights(const FTracedScene& Scene, FTraceLight* Out);

// Where an instance's structure comes from.
enum class ETraceSource : uint8_t
{
    LevelOpaque,
    LevelMasked,
    Mover,
    Mesh,
};

// One instance of the top level with what its FTraceInstance describes.
struct FTraceInstancePlan
{
    ETraceSource Source = ETraceSource::LevelOpaque;
    int32_t Index = 0; // the mover or mesh instance
    uint32_t CustomIndex = 0;
    uint8_t Mask = 0;
    uint32_t Geometry = TraceKind::None;
    const FTraceMaskedTriangle* Tris = nullptr; // its masked triangles, NumTris of them
    int32_t NumTris = 0;
};

// The frame's instances in order: level opaque, level masked, shown movers that have a structure
// (MoverBuilt(i)), the mesh instances. Those whose custom index can't be made are left out.
void PlanTraceInstances(const FTracedScene& Scene, const TArray<uint8_t>& MoverBuilt, TArray<FTraceInstancePlan>& Out);

// The mesh cache's key: the sizes and a checksum of the index triplets, opaque then masked.
struct FTraceMeshKey
{
    int32_t NumVertices = 0, NumOpaque = 0, NumMasked = 0;
    uint32_t Crc = 0;

    bool operator==(const FTraceMeshKey& Other) const
    {
        return NumVertices == Other.NumVertices && NumOpaque == Other.NumOpaque && NumMasked == Other.NumMasked &&
               Crc == Other.Crc;
    }
};
FTraceMeshKey TraceMeshKeyOf(const FTraceGeometry& Geometry, const FTraceMeshInstance& Instance);

// The bookkeeping half of one cached mesh structure; the device keeps the structure itself at the
// same index.
struct FTraceCacheEntry
{
    AActor* Actor = nullptr;
    FTraceMeshKey Key;
    int32_t Updates = 0; // refits since the last full build
    int32_t LastUsed = 0;
    bool Built = false; // has a structure
};

// How one mesh instance is built this frame.
struct FTraceCacheUse
{
    int32_t Entry = 0;
    bool Refit = false;
};

// The first entry of the actor and key not used in this build, else a new one; refitted while it
// has a structure and fewer than TRACE_MAX_REFITS updates, else built in full. Marks it used and
// built.
FTraceCacheUse UseTraceCacheEntry(TArray<FTraceCacheEntry>& Cache, AActor* Actor, const FTraceMeshKey& Key, int32_t Build);

// Whether the entry has gone unused for longer than the cache keeps one.
inline bool TraceCacheEntryStale(const FTraceCacheEntry& Entry, int32_t Build)
{
    return Build - Entry.LastUsed > TRACE_CACHE_LIFETIME;
}

// The top level's capacity for Count instances: twice the count, at least TRACE_MIN_CAPACITY.
uint32_t TraceCapacityFor(uint32_t Count);
// How many of Count instances a top level of Capacity keeps (the first ones); WarnNow is set the
// first time any is dropped in the device's life, which Warned remembers.
uint32_t KeepTraceInstances(uint32_t Capacity, uint32_t Count, bool& Warned, bool& WarnNow);

// The scratch buffer shared by a frame's builds: each build's slice at an aligned offset, the
// top level's last.
struct FTraceScratchPlan
{
    TArray<uint64_t> Offsets; // one a bottom-level build
    uint64_t TopOffset = 0;
    uint64_t Total = 0;
};
uint64_t AlignTraceScratch(uint64_t Size, uint64_t Alignment);
FTraceScratchPlan PlanTraceScratch(const TArray<uint64_t>& BuildSizes, uint64_t TopSize, uint64_t Alignment);
// The scratch buffer's size when it must grow: max(Needed, 2 x Old).
uint64_t GrownTraceScratch(uint64_t Needed, uint64_t Old);

// The masks' word offsets in the masks buffer (running sums); returns the total words.
uint32_t TraceMaskOffsets(const TArray<FTraceMaskTexture>& Masks, TArray<uint32_t>& Offsets);
// The FTraceMask array at ArrayAddress (NumMasks records, or the one always-opaque record) and the
// trailing word 0xFFFFFFFF, written to Out; returns the number of records.
uint32_t WriteTraceMasks(const TArray<FTraceMaskTexture>& Masks, const TArray<uint32_t>& Offsets,
                         uint64_t BitsAddress, uint64_t ArrayAddress, uint8_t* Out);
inline uint32_t TraceMaskTableBytes(int32_t NumMasks)
{
    return static_cast<uint32_t>(NumMasks > 0 ? NumMasks : 1) * sizeof(FTraceMask) + 4;
}

// The frame-wide parts of a surface or mesh record.
struct FTraceRecordFrame
{
    uint64_t Lights = 0, Frame = 0;
    uint32_t Debug = 0, FrameLights = 0;
};
inline uint32_t TraceSurfaceBytes(int32_t NumLights)
{
    return TRACE_SURFACE_BYTES + 4 * static_cast<uint32_t>(NumLights);
}
// Writes TraceSurfaceBytes(Info.NumLights) bytes at Out.
void WriteTraceSurface(const FTraceSurfaceInfo& Info, const FTraceRecordFrame& Frame, uint8_t* Out);
FTraceMesh MakeTraceMesh(const FTraceMeshInfo& Info, const FTraceRecordFrame& Frame);
FTraceViewRecord MakeTraceViewRecord(const FTraceView& View);

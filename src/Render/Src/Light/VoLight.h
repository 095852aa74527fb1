// The lighting module: the fast tables, the light manager and its light list, the light effects
// and the two ways an effect's lattice enters a light map.
//
// The manager has no data of its own: its state is the module state below, valid from a set-up
// call to the matching finish call, shared by every caller and never nested. All of it runs on
// the main thread. Per-call memory comes from GMem after the mark the set-up call took, and the
// finish call releases it with the cache items the call locked.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>

#include "VoCache.h"
#include "VoMath.h"
#include "VoMem.h"
#include "VoTexture.h"
#include "VoTraceRecords.h"
#include "VoTransformedPoint.h"

class AActor;
class ALevelInfo;
class AZoneInfo;
class ULevel;
class UModel;
class URender;
struct FCoords;
struct FDrawListEntry;
struct FLightLink;
struct FSceneFrame;
struct FSurfLightMap;
struct FVolumetricLink;

// The tables Init builds; read only afterwards.
inline constexpr int32_t NUM_FALLOFF = 4096;
extern float LightSqrtTable[2048];
extern float LightInvSqrtMantissa[1024];
extern float LightInvSqrtExponent[512];
extern float LightFalloffTable[NUM_FALLOFF];
extern uint32_t ShadowFilterTable[128][4];
extern uint8_t FogBlendTable[128][128];

// LightFalloffTable at each of Count indices (0 .. 4095) as the plain light's AVX-512 walk makes
// the values instead of reading the table; false, with nothing written, without AVX-512.
bool ComputedFalloffs(const int32_t* Indices, float* Out, int32_t Count);

// The widest vector instructions the plain light's walk and the lattice's adds take: the
// processor's widest by default. Every form gives the same bytes; tests narrow it to check each
// form against the same answers.
enum class ELightVectors : uint8_t
{
    None,
    Avx2,
    Avx512
};
ELightVectors WidestLightVectors();
extern ELightVectors GLightVectors;

// Mantissa[i] = (1 + i/1024)^Power and Exponent[i] = (2^((i mod 256) - 127))^Power, a NaN
// stored as 0.
void BuildPowerTables(float* Mantissa, float* Exponent, double Power);

// The square root of a positive float to a 10-bit mantissa, by table.
inline float FastSqrt(float X)
{
    const uint32_t Bits = std::bit_cast<uint32_t>(X);
    return std::bit_cast<float>(((Bits >> 1) & 0x3F800000u) +
                                std::bit_cast<uint32_t>(LightSqrtTable[(Bits >> 13) & 0x7FF]));
}

// 1 / sqrt(X) for a positive float, by table.
inline float FastInvSqrt(float X)
{
    const uint32_t Bits = std::bit_cast<uint32_t>(X);
    return LightInvSqrtMantissa[(Bits >> 13) & 0x3FF] * LightInvSqrtExponent[Bits >> 23];
}

// The nearest integer to X - 0.5, ties to even: how lighting turns a level into a byte.
inline int32_t RoundDown(double X)
{
    return appRoundHalfEven(X - 0.5);
}

struct FLightEntry;
using FLightEffectRoutine = void (*)(FTextureInfo& LightMap, FLightEntry& Entry, const uint8_t* ShadowBytes,
                                     uint8_t* Lattice);

// One row of the effect table.
struct FLightEffect
{
    FLightEffectRoutine Routine;
    uint32_t bLatticeChanges; // the lattice depends on the level time
    uint32_t bApplyChanges;   // the light varies from frame to frame though its lattice does not
};
inline constexpr int32_t NUM_LIGHT_EFFECTS = 21;
extern const FLightEffect LightEffectTable[NUM_LIGHT_EFFECTS];

// The table row of a LightEffect value: row 0 for values past the table.
inline const FLightEffect& LightEffectOf(uint8_t Effect)
{
    return LightEffectTable[Effect < NUM_LIGHT_EFFECTS ? Effect : 0];
}

// The X axis of the unit frame turned the way the light faces.
FVector LightDirection(AActor& Light);
// The light's class of change: 0 unchanging static, 1 static but changing, 2 dynamic.
int32_t LightChangeClass(AActor& Light);

// One record of the light list.
struct FLightEntry
{
    AActor* Actor = nullptr;
    int32_t Opt = 0; // 0 baked static, 1 changing static, 2 dynamic, 3 no light of its own
    FVector Location; // view space
    float Radius = 0.0f;
    float RRadius = 0.0f;
    float RRadiusMult = 0.0f; // squared distance to falloff index
    float Brightness = 0.0f;
    float PlaneDistance = 0.0f;
    uint8_t* Lattice = nullptr;
    uint8_t* ShadowBits = nullptr;
    int32_t IsVolumetric = 0;
    int32_t Modulates = 0;
    int32_t Shadowed = 0;
    int32_t MinU = 0, MaxU = 0, MinV = 0, MaxV = 0;
    float VolRadius = 0.0f, VolRadiusSquared = 0.0f;
    float VolBrightness = 0.0f;
    float LocationSizeSquared = 0.0f;
    float RVolRadius = 0.0f, RVolRadiusSquared = 0.0f;
    int32_t VolInside = 0;
    FLightEffectRoutine EffectRoutine = nullptr;
    uint32_t EffectFlags[2] = {};
    FPlane Color;
    FPlane VolColor;
    FColor* Palette = nullptr;    // 256 BGRA entries
    FColor* VolPalette = nullptr; // 256 BGRA entries

    // Fills the entry from its actor for the frame; with a light map, also its colour palette.
    void ComputeFromActor(FTextureInfo* LightMap, FSceneFrame* Frame);
};

// The handles of the cache items one lighting call locked; past its fixed room it grows on GMem.
class FLockStack
{
public:
    // Inline within the fixed room: a surface whose cached map is found locks one item.
    void Push(FResourceItem* Item)
    {
        if (Count < FIXED)
            Fixed[Count++] = Item;
        else
            PushGrown(Item);
    }
    // Unlocks every item, newest first, and empties the stack.
    void UnlockAll()
    {
        if (Grown)
            UnlockGrown();
        while (Count > 0)
            Fixed[--Count]->Unlock();
    }
    int32_t Num() const { return Count; }
    // Whether the stack has spilled onto GMem (memory under it must not be popped until the finish).
    bool HasGrown() const { return Grown != nullptr; }

private:
    void PushGrown(FResourceItem* Item);
    // Unlocks the items past the fixed room, newest first, and lets go of their block.
    void UnlockGrown();

    static constexpr int32_t FIXED = 256;
    FResourceItem* Fixed[FIXED] = {};
    FResourceItem** Grown = nullptr; // on GMem, valid until the call's finish pops it
    int32_t GrownMax = 0;
    int32_t Count = 0;
};

// The module state of one lighting call.
struct FLightState
{
    static constexpr int32_t MAX_LIGHTS = 256;

    uint32_t MasterFrame = 0; // master frames begun, the frame signal of per-frame work
    FSceneFrame* Frame = nullptr;
    ULevel* Level = nullptr;
    ALevelInfo* LevelInfo = nullptr;
    double Time = 0.0; // the level's TimeSeconds, which the light effects follow
    int32_t Unclamped = 0;
    int32_t Animate = 0;
    std::optional<FMemoryMark> Mark; // of GMem, taken by the set-up call
    FLockStack LockStack;
    FLightEntry LightList[MAX_LIGHTS];
    FLightEntry* LastLight = LightList;
    FLightEntry* VolumetricList[MAX_LIGHTS] = {};
    FLightEntry** LastVolumetric = VolumetricList;
    AActor* Actor = nullptr;
    float SurfaceStamp = 0.0f;
    UBOOL LightsChanged = 0;
    int32_t OptCounts[3] = {};
    // The light map being lit: its lattice in world space and its texel rows.
    FVector LatticeBase, LatticeStepU, LatticeStepV;
    FTextureInfo* LightMap = nullptr;
    int32_t LatticeTexels = 0;   // UClamp x VClamp of the light map, for the statistics
    UBOOL bTraceLightsSet = 0;   // SetupActorTrace handed lights to the device
    // The actor being lit: its candidate lights (strongest first once sorted), the stamp that
    // marks a light as one of them, its glow and the ambient light of its zone.
    static constexpr int32_t MAX_CANDIDATES = 120;
    AActor* CandidateLights[MAX_CANDIDATES] = {};
    int32_t NumCandidates = 0;
    int32_t LightStamp = 0;
    float ActorScaleGlow = 0.0f;
    FPlane AmbientColor;
    // The surface being lit: its mapping frame (world space), whether the lattice was derived
    // from it yet, the zone whose ambient light it takes, and its two maps.
    FCoords SurfaceCoords;
    UBOOL bSurfaceGeometry = 0;
    AZoneInfo* Zone = nullptr;
    FTextureInfo LightMapInfo;
    FTextureInfo FogMapInfo;
    FTextureMip LightMapMip;
    FTextureMip FogMapMip;
};
extern FLightState GLight;

// Takes the mark of GMem that the call's finish pops. Inline: every lit surface takes one.
inline void MarkLightMemory()
{
    GLight.Mark.emplace(GMem);
}
inline void PopLightMemory()
{
    if (!GLight.Mark)
        return;
    GLight.Mark->Pop();
    GLight.Mark.reset();
}

// Adds the lattice of an entry to the map's texels through its palette; RandomStart is the first
// index into the random tables of the flickering effects.
void ApplyLattice(FTextureInfo& LightMap, uint8_t Effect, int32_t RandomStart, FLightEntry& Entry,
                  const FColor* Source, FColor* Dest);
// Multiplies the map's texels by the entry's lattice through its palette (effect 20).
void ModulateLattice(FTextureInfo& LightMap, FLightEntry& Entry, const FColor* Source, FColor* Dest);

// The surface step of a light entry: once per lighting call the lattice of the surface's
// mapping frame, then the light's plane distance and its rectangle on the map.
void LightSurfaceStep(FLightEntry& Entry, FTextureInfo& LightMap, FSceneFrame& Frame);

// The model whose light maps a surface of the level uses: the mover's brush for a surface the
// moving-brush tracker reports as dynamic, else the level's model.
UModel* LightModelOf(ULevel& Level, int32_t iSurf);
// The surface's light-map record when the model holds it and its clamps are sizes a map can
// have; null otherwise (the surface is drawn unlit).
const FSurfLightMap* UsableLightMap(const UModel& Model, int32_t LightMapIndex);
// The bytes of one light's block of stored shadow bits on a light map.
int32_t ShadowBlockBytes(const FSurfLightMap& Record);

// What one surface's lighting call works on: the draw entry, the model that holds the surface's
// light map with its record, and the mover when the surface is a bDynamicLightMover mover's.
class AMover;
class FIllumTimer;
struct FSurfaceLightCall
{
    FSceneFrame* Frame = nullptr;
    FDrawListEntry* Entry = nullptr;
    UModel* Model = nullptr;
    const FSurfLightMap* Record = nullptr;
    int32_t LightMapIndex = 0;
    AMover* Mover = nullptr;
    // Set when the light list was left empty because the cached static map may serve as it
    // is: the static map gathers it with this before a rebuild.
    void (*GatherLate)(const FSurfaceLightCall& Call) = nullptr;
    // The call's timer, told when the call does more than find its cached map.
    FIllumTimer* Timer = nullptr;
};
// The cache id of one of the surface's maps (0x18 static, 0x31 dynamic, 0x26 fog).
uint64_t LightMapCacheID(const FSurfaceLightCall& Call, uint8_t Kind);
// Points a map record at the light map's sizes, pan and scales, with its cache id.
void SetupMapInfo(FTextureInfo& Info, const FSurfaceLightCall& Call, uint8_t Kind);
// The same from the light-map record and the map's cache id.
void FillMapInfo(FTextureInfo& Info, const FSurfLightMap& Record, uint64_t CacheID);
// Where a static map's cache item holds its MaxColor and its texels.
inline constexpr int32_t STATIC_MAX_COLOR = 28;
inline constexpr int32_t STATIC_TEXELS = 32;
// The static map's texels (ambient and unchanging static lights), from the cache or rebuilt
// (after the call's GatherLate, when set), and its cache record, locked for the call.
FColor* StaticLightMap(const FSurfaceLightCall& Call, FResourceItem*& Item);
// The static texels with the changing and dynamic lights added; reused within one frame.
FColor* DynamicLightMap(const FSurfaceLightCall& Call, const FColor* Static, UBOOL Merged);

// The 3 x 3 tent filter of a light's stored shadow bits (null: fully lit) as one byte per
// lattice point, 8 x ((UClamp + 7) / 8) bytes a row and VClamp rows: 254 where all nine bits
// around a point are set, 127 everywhere without bits.
void ExpandShadowBits(const FTextureInfo& LightMap, const uint8_t* Bits, uint8_t* Out);

// The volumetric fog map of the surface being lit, on GMem, from the volumetric entries of
// the light list; false when no entry lights fog.
UBOOL BuildFogMap(FSceneFrame& Frame, FTextureInfo& FogMap);
// The clamped fog density (0..1) that a volumetric entry lays on the ray from the eye to P (view
// space).
float VolumeFogDensity(const FLightEntry& Entry, const FVector& P);

// The interface of the light manager, in its table order.
class FLightManagerBase
{
public:
    virtual void Init() = 0;
    virtual void Exit() = 0;
    virtual uint32_t SetupForActor(FSceneFrame* Frame, AActor* Actor, FVolumetricLink* LeafLights,
                                   FLightLink* Volumetrics) = 0;
    virtual void SetupForSurface(FSceneFrame* Frame, const FCoords& SurfaceCoords, FDrawListEntry* Entry,
                                 FTextureInfo*& LightMap, FTextureInfo*& FogMap, UBOOL Merged) = 0;
    virtual void FinishSurface() = 0;
    virtual void FinishActor() = 0;
    virtual void SetupActorTrace(AActor* Actor) = 0;
    virtual float PickShadowLight(const FVector& Point, AActor*& ShadowLightActor) = 0;
    virtual FPlane LightVertex(FPlane& Out, const FTransVertex& Vertex, uint32_t PolyFlags) = 0;
    virtual FPlane FogVertex(FPlane& Out, const FVector& Point, uint32_t PolyFlags) = 0;

protected:
    ~FLightManagerBase() = default;
};

class FLightManager final : public FLightManagerBase
{
public:
    void Init() override;
    void Exit() override;
    uint32_t SetupForActor(FSceneFrame* Frame, AActor* Actor, FVolumetricLink* LeafLights,
                           FLightLink* Volumetrics) override;
    void SetupForSurface(FSceneFrame* Frame, const FCoords& SurfaceCoords, FDrawListEntry* Entry,
                         FTextureInfo*& LightMap, FTextureInfo*& FogMap, UBOOL Merged) override;
    void FinishSurface() override;
    void FinishActor() override;
    void SetupActorTrace(AActor* Actor) override;
    float PickShadowLight(const FVector& Point, AActor*& ShadowLightActor) override;
    FPlane LightVertex(FPlane& Out, const FTransVertex& Vertex, uint32_t PolyFlags) override;
    FPlane FogVertex(FPlane& Out, const FVector& Point, uint32_t PolyFlags) override;

    // A master frame begins: what the lighting asks once a frame is asked again, and the light
    // watch compares each model's light runs with its last copy before the model's next surface.
    static void BeginMasterFrame();
    // The frame's lights to the device, once a frame while it traces shadows.
    static void LightFrame(URender* Render, FSceneFrame* Frame);
    // Appends one entry for Light (Actor is the actor being lit, null for a surface); false
    // when the light is refused.
    static UBOOL AddLight(AActor* Actor, AActor* Light);
    // Makes Light a candidate of Actor with fade Fade when it reaches the actor and is not one
    // yet; its LightingTag becomes its strength there.
    static void AddCandidateLight(AActor* Actor, AActor* Light, uint8_t Fade);
    // Strongest first; lights of equal strength keep their candidate order.
    static void SortCandidateLights(AActor** Candidates, int32_t Count);
};
extern FLightManagerBase* GLightManager;

// LightVertex and FogVertex of Count vertices of the actor that SetupForActor chose lights for,
// into each vertex's Light and Fog: the same values, called directly once a batch, the lights
// taken outermost and the vertices four at a time where no glint needs branches.
void LightVertices(FTransVertex* const* Vertices, int32_t Count, uint32_t PolyFlags);
void FogVertices(FTransVertex* const* Vertices, int32_t Count, uint32_t PolyFlags);
// Whether FogVertices reckons any fog for vertices of PolyFlags; without, each gets clear fog.
bool VerticesTakeFog(uint32_t PolyFlags);
// The positions and unit normals LightVertices reads, one array a coordinate, for a caller that
// has them at hand in lanes: Padded entries an array (Count rounded up to the batch's width),
// 64-byte aligned, the entries past Count repeating the last vertex's.
struct FVertexLanes
{
    float* P[3];
    float* N[3];
    int32_t Padded;

    // The placed vertex V's position and normal into the lanes at Lane.
    void Put(int32_t Lane, const FTransVertex& V) const
    {
        P[0][Lane] = V.ViewPoint.X;
        P[1][Lane] = V.ViewPoint.Y;
        P[2][Lane] = V.ViewPoint.Z;
        N[0][Lane] = V.Normal.X;
        N[1][Lane] = V.Normal.Y;
        N[2][Lane] = V.Normal.Z;
    }
};
// The lanes of Count vertices on GMem, unfilled; freed by the caller's mark.
FVertexLanes MakeVertexLanes(int32_t Count);
// LightVertices of vertices whose ViewPoint and Normal the caller also put in Lanes.
void LightVertexLanes(FTransVertex* const* Vertices, int32_t Count, const FVertexLanes& Lanes, uint32_t PolyFlags);

// 1 while URender::DrawActor draws an actor on its own: its lights are not traced and no
// mesh feeds the traced-shadow scene.
extern int32_t GRenderTraceOff;

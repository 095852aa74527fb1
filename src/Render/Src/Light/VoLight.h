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
#include "VoTraceRecords.h"
#include "VoTransformedPoint.h"

class AActor;
class ALevelInfo;
class ULevel;
class URender;
struct FCoords;
struct FDrawListEntry;
struct FLightLink;
struct FSceneFrame;
struct FTextureInfo;
struct FVolumetricLink;

// The tables Init builds; read only afterwards.
inline constexpr int32_t NUM_FALLOFF = 4096;
extern float LightSqrtTable[2048];
extern float LightInvSqrtMantissa[1024];
extern float LightInvSqrtExponent[512];
extern float LightFalloffTable[NUM_FALLOFF];
extern uint32_t ShadowFilterTable[128][4];
extern uint8_t FogBlendTable[128][128];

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

// Whether a static light's light never changes: steady and an effect of two zero flag words.
UBOOL IsUnchangingLight(const AActor& Light);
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
    void Push(FResourceItem* Item);
    // Unlocks every item, newest first, and empties the stack.
    void UnlockAll();
    int32_t Num() const { return Count; }

private:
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
};
extern FLightState GLight;

// Takes the mark of GMem that the call's finish pops.
void MarkLightMemory();
void PopLightMemory();

// Adds the lattice of an entry to the map's texels through its palette; RandomStart is the first
// index into the random tables of the flickering effects.
void ApplyLattice(FTextureInfo& LightMap, uint8_t Effect, int32_t RandomStart, FLightEntry& Entry,
                  const FColor* Source, FColor* Dest);
// Multiplies the map's texels by the entry's lattice through its palette (effect 20).
void ModulateLattice(FTextureInfo& LightMap, FLightEntry& Entry, const FColor* Source, FColor* Dest);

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

    // The frame's lights to the device, once a frame while it traces shadows.
    static void LightFrame(URender* Render, FSceneFrame* Frame);
    // Appends one entry for Light (Actor is the actor being lit, null for a surface); false
    // when the light is refused.
    static UBOOL AddLight(AActor* Actor, AActor* Light);
};
extern FLightManagerBase* GLightManager;

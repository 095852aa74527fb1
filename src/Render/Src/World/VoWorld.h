// The world surface draw: a frame's draw lists in their three passes, each surface handed to
// the device with its texture layers, light map and fog map, decals over it, coronas of the
// visible lights over the world, and the flat colours of the debug render modes.
//
// Per-frame arrays live on GMem for one DrawWorld; the corona table persists in the cache.
#pragma once

#include <cstdint>
#include <type_traits>

#include "VoClientClasses.h"

class AActor;
class UCanvas;
struct FDrawListEntry;
struct FSceneFrame;
struct FSurfaceInfo;
struct FTextureInfo;

// What takes a picked hit proxy.
class FHitReceiver
{
public:
    virtual void Receive(HHitProxy& Hit) = 0;

protected:
    ~FHitReceiver() = default;
};

// The hit proxy of a BSP surface: what a picked pixel of the surface answers. The viewport
// pushes the proxy's bytes from its HHitProxy base, so the record stays a plain one (a table
// pointer in front of the base would put bytes outside what is pushed).
struct HBspSurf : HHitProxy
{
    explicit HBspSurf(int32_t InSurfIndex) : SurfIndex(InSurfIndex) {}
    // True for "HBspSurf" and "HHitProxy".
    static bool IsA(const char* Name);
    void Send(FHitReceiver& Receiver) { Receiver.Receive(*this); }

    int32_t SurfIndex = -1;
};
static_assert(!std::is_polymorphic_v<HBspSurf> && sizeof(HBspSurf) == 8);

// One corona being shown; 32 of them live in one cache item.
struct FCoronaEntry
{
    AActor* Actor;
    int32_t ActorIndex; // in the level's actor list, -1 when it was not found
    float Brightness;   // 0 .. 1
};
static_assert(sizeof(FCoronaEntry) == 16);
inline constexpr int32_t MAX_CORONAS = 32;
inline constexpr uint64_t CORONA_CACHE_ID = 39;
// The clock of the previous corona update; set to the clock when first read.
extern double GCoronaClock;
extern bool GCoronaClockSet;

// One visible surface of draw pass Pass (0, 1 or 2), with its layers, lighting and decals.
void DrawSurfaceEntry(FSceneFrame& Frame, FDrawListEntry& Entry, int32_t Pass);
// The flat colour of the debug render modes (RendMap 2, 3 and 4) for the entry.
FColor DebugSurfaceColor(const FSceneFrame& Frame, const FDrawListEntry& Entry);
// Whether the render mode colours surfaces flatly.
bool IsDebugColorMode(int32_t RendMap);
// The decals of the entry's surface, clipped onto its polygons.
void DrawSurfaceDecals(FSceneFrame& Frame, FDrawListEntry& Entry);
// Fades the coronas of the lights visible from the eye in and the others out, and draws them.
void DrawCoronas(FSceneFrame& Frame);
// A texture as a surface draws it: Texture, or the level's default, updated and resolved to its
// current animation frame; null when there is neither.
UTexture* ResolveSurfaceTexture(const FSceneFrame& Frame, UTexture* Texture);
// Locks a texture the way surfaces and decals lock it.
void LockSurfaceTexture(const FSceneFrame& Frame, UTexture& Texture, FTextureInfo& Info);

// The renderer's per-frame statistics: counts and cycle times of the frame since the last
// PreRender, which zeroes them. A timed stretch takes appCycles off its counter at its start
// and adds appCycles - 34 at its end (34 cycles being what the measurement costs); the pages
// show a cycle counter as counter * GSecondsPerCycle * 1000 milliseconds. Cycle counters are
// unsigned so that their wrap around the clock is defined. IllumTime times its quietest calls
// one in 16 (Light/VoIllumTimer.h).
#pragma once

#include <cstdint>

#include "VoPlatform.h"

struct FRenderStats
{
    uint32_t ShadowTime;
    int32_t ShadowTris;
    int32_t ShadowNum;
    uint32_t FogTime;
    uint32_t ExTime;
    uint32_t MeshTime;
    uint32_t MeshGetFrameTime;
    uint32_t MeshProcessTime;
    uint32_t MeshLightSetTime;
    uint32_t MeshLightTime;
    uint32_t MeshSubTime;  // nothing times it
    uint32_t MeshClipTime; // nothing times it
    uint32_t MeshTmapTime;
    int32_t MeshCount;
    int32_t MeshPolyCount;
    int32_t MeshSubCount;
    int32_t VertLights;
    int32_t MeshLights;
    int32_t MeshVtrics;
    int32_t NumActors;
    uint32_t FilterTime;
    uint32_t OcclusionTime;
    uint32_t OccClipTime;
    uint32_t OccRasterTime;
    uint32_t OccSpanTime;
    int32_t NodesVisited;
    int32_t NodesTotal;
    int32_t RasterAccepted;
    int32_t RasterRejected;
    int32_t Transforms;
    int32_t Clips;
    uint32_t BoxTime;
    int32_t BoxChecks;
    int32_t BoxBacks;
    int32_t BoxIn;
    int32_t BoxOutPyr;
    int32_t BoxSpanOcc;
    int32_t PointsTransformed;
    uint32_t IllumTime;
    uint32_t PolyVTime;
    int32_t Sprites;
    int32_t DynamicLeafItems;
    int32_t DynamicFinalChunks;
    int32_t DynamicLightItems;
    int32_t DynamicVisible;
    int32_t DynamicLights;
    int32_t MemBytes;
    int32_t ItemStackBytes;
    int32_t OccStartZone;
    int32_t ZonesTotal;
    int32_t ZonesVisible;
    int32_t ZonesRejected;
    int32_t LightMapTexels;
    int32_t LightMapBytes;
    int32_t EffectTexels;
    int32_t EffectCalls;
};
static_assert(sizeof(FRenderStats) == 56 * 4, "one 32-bit word per counter");

extern FRenderStats GRenderStats;

// Every counter back to 0.
void ResetRenderStats();

// Times the scope into one cycle counter of GRenderStats.
class FRenderTimer
{
public:
    explicit FRenderTimer(uint32_t& InCounter) : Counter(InCounter) { Counter -= appCycles(); }
    ~FRenderTimer() { Counter += appCycles() - MEASUREMENT_CYCLES; }
    FRenderTimer(const FRenderTimer&) = delete;
    FRenderTimer& operator=(const FRenderTimer&) = delete;

private:
    static constexpr uint32_t MEASUREMENT_CYCLES = 34;
    uint32_t& Counter;
};

// The occlusion traversal's tables that live from the renderer's start to its end: the dynamics
// cache, the light lists and their touched lists, the zones' pixel bitmaps, and the frame's
// device and viewer.
#include "VoLevel.h"
#include "VoMalloc.h"
#include "VoText.h"
#include "VoOcclusion.h"
#include "VoPawnClasses.h"
#include "VoRenderDevice.h"

FDynamicsCacheEntry* GDynamicsCache = nullptr;
int32_t GWorldDrawCount = 0;
bool GRejectBeforeRaster = true;
FLightLink** GSurfLights = nullptr;
int32_t GSurfLightsMax = 0;
FVolumetricLink** GLeafLights = nullptr;
int32_t GLeafLightsMax = 0;
int32_t GTouchedSurfs[MAX_TOUCHED_SURFS];
int32_t GTouchedSurfCount = 0;
int32_t GTouchedLeaves[MAX_TOUCHED_LEAVES];
int32_t GTouchedLeafCount = 0;

namespace
{
constexpr int32_t DYNAMICS_CACHE_BYTES = MAX_NODES * static_cast<int32_t>(sizeof(FDynamicsCacheEntry));
static_assert(DYNAMICS_CACHE_BYTES == 1048576);

// Per zone the words of its bitmap and how many there are room for.
uint64_t* GZoneCoverage[MAX_ZONES] = {};
int32_t GZoneCoverageMax[MAX_ZONES] = {};

// The level whose model was last found too big, so that it is logged once.
const ULevel* GLevelTooBig = nullptr;

template <class T> void FreeTable(T*& Table, int32_t* Max = nullptr)
{
    if (Table)
        GMalloc->Free(Table);
    Table = nullptr;
    if (Max)
        *Max = 0;
}
}

void InitOcclusionTables()
{
    GDynamicsCache = static_cast<FDynamicsCacheEntry*>(GMalloc->Malloc(DYNAMICS_CACHE_BYTES, "FDynamicsCache"));
    appMemset(GDynamicsCache, 0, DYNAMICS_CACHE_BYTES);
}

void ExitOcclusionTables()
{
    FreeTable(GDynamicsCache);
    FreeTable(GSurfLights, &GSurfLightsMax);
    FreeTable(GLeafLights, &GLeafLightsMax);
    for (int32_t Zone = 0; Zone < MAX_ZONES; Zone++)
        FreeTable(GZoneCoverage[Zone], &GZoneCoverageMax[Zone]);
    GLevelTooBig = nullptr;
}

// A bitmap is as large as the frame: allocating it once a zone and keeping it keeps warm frames
// off the heap, and a memory stack's first-fit reuse of chunks could not promise that.
uint64_t* ZoneCoverageWords(int32_t Zone, int32_t Words)
{
    if (Words > GZoneCoverageMax[Zone])
    {
        FreeTable(GZoneCoverage[Zone], &GZoneCoverageMax[Zone]);
        GZoneCoverage[Zone] = static_cast<uint64_t*>(
            GMalloc->Malloc(static_cast<uint32_t>(Words) * sizeof(uint64_t), "ZoneCoverage"));
        GZoneCoverageMax[Zone] = Words;
    }
    return GZoneCoverage[Zone];
}

// A model past the dynamics cache or the point cache is package data the renderer cannot
// draw: it is left out, said once per level, never fatal.
bool IsModelDrawable(const ULevel& Level)
{
    const UModel& Model = *Level.Model;
    if (Model.Nodes.Num() <= MAX_NODES && Model.Points.Num() <= MAX_POINTS)
        return true;
    if (GLevelTooBig != &Level)
    {
        GLevelTooBig = &Level;
        GLog->Logf(NAME_Warning, "Level %s is not drawn: its model has %i nodes and %i points, more than %i and %i",
                   Level.GetPathText(), Model.Nodes.Num(), Model.Points.Num(), MAX_NODES, MAX_POINTS);
    }
    return false;
}

APlayerPawn* ViewActorOf(const FSceneFrame& Frame)
{
    return Frame.Viewport ? Frame.Viewport->Actor : nullptr;
}

URenderDevice* DeviceOf(const FSceneFrame& Frame)
{
    return Frame.Viewport ? Frame.Viewport->RenDev : nullptr;
}

bool DrawsFromSpans(const URenderDevice* Device)
{
    return Device && Device->CapabilityWords[0] != 0;
}

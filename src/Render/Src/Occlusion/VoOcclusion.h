// The occlusion traversal: a front-to-back walk of a level's BSP tree that asks one span buffer
// per zone which pixels are still open, closes the pixels of every opaque surface it finds,
// opens zones through the pixels of their portals and makes child frames for sky zones, mirrors
// and warp zones. Its output is the frame's three draw lists.
//
// One traversal at a time (its raster, clip and edge planes are module state); main thread
// only. Everything it makes is on GMem and GRenderItemStack and dies with DrawWorld's marks.
#pragma once

#include <cstdint>

#include "Clip/VoClip.h"
#include "VoDrawList.h"
#include "VoModel.h"
#include "VoRender.h"
#include "VoSceneFrame.h"

class APlayerPawn;
class URenderDevice;
struct FDynamicItem;

// A dot product in float, left to right.
inline float Dot(const FVector& A, const FVector& B)
{
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}

// Surface flags the traversal reads.
enum EOcclusionPolyFlags : uint32_t
{
    PF_Invisible = 0x00000001,
    PF_Masked = 0x00000002,
    PF_Translucent = 0x00000004,
    PF_Modulated = 0x00000040,
    PF_FakeBackdrop = 0x00000080, // the sky shows through
    PF_TwoSided = 0x00000100,
    PF_Forced = 0x00001000,       // drawn in the forced pass only
    PF_Portal = 0x04000000,
    PF_Mirrored = 0x08000000,
    PF_Occlude = 0x80000000,      // an entry that stands for what is seen through it
    PF_NoMerge = 0x04010047,      // entries with any of these are never merged
    PF_NoOcclude = 0x00000047,    // surfaces that close no pixels
};

// Node flags the traversal keeps between frames.
inline constexpr uint8_t NODE_PolyHidden = NF_PolyOccluded; // the polygon was hidden at its last test
inline constexpr uint8_t NODE_BoxHidden = NF_BoxOccluded;   // the subtree's box was hidden at its last test

// Whether the traversal rejects a surface by its points' screen rectangle before its raster.
// The test is conservative, so the lists, the node marks and the counts are the same either way;
// off, every surface takes the exact path, which is what the test of that promise compares
// against.
extern bool GRejectBeforeRaster;

// How deep portals nest: frames of depth 3 open none.
inline constexpr int32_t MAX_PORTAL_DEPTH = 3;
// The largest model the dynamics cache and the point cache have room for.
inline constexpr int32_t MAX_NODES = 65536;
inline constexpr int32_t MAX_POINTS = 128000;

// Two dynamic item lists a node: 0 on its front side, 1 on its back side.
struct FDynamicsCacheEntry
{
    FDynamicItem* Items[2];
};
extern FDynamicsCacheEntry* GDynamicsCache;
// The number of DrawWorld calls; staggers the re-test of visible subtrees' boxes.
extern int32_t GWorldDrawCount;

// The per-surface and per-leaf dynamic light lists, kept between frames and cleared entry by
// entry through the touched lists.
extern FLightLink** GSurfLights;
extern int32_t GSurfLightsMax;
extern FVolumetricLink** GLeafLights;
extern int32_t GLeafLightsMax;
inline constexpr int32_t MAX_TOUCHED_SURFS = 2048;
inline constexpr int32_t MAX_TOUCHED_LEAVES = 1024;
extern int32_t GTouchedSurfs[MAX_TOUCHED_SURFS];
extern int32_t GTouchedSurfCount;
extern int32_t GTouchedLeaves[MAX_TOUCHED_LEAVES];
extern int32_t GTouchedLeafCount;

// Allocates the dynamics cache (zero-filled) and frees it with the light lists.
void InitOcclusionTables();
void ExitOcclusionTables();

// Room for Words words of Zone's bitmap of open pixels, kept from one traversal to the next and
// grown when a frame needs more; freed by ExitOcclusionTables.
uint64_t* ZoneCoverageWords(int32_t Zone, int32_t Words);

// Whether the model fits the renderer's tables. A model that does not is not drawn; the first
// time in a level it is logged.
bool IsModelDrawable(const ULevel& Level);

// The frame's viewport actor, render device and whether the device draws from spans.
APlayerPawn* ViewActorOf(const FSceneFrame& Frame);
URenderDevice* DeviceOf(const FSceneFrame& Frame);
bool DrawsFromSpans(const URenderDevice* Device);

// The planes through the eye along the edges of a clipped polygon, for the volumetric test;
// their count.
int32_t ComputeEdgePlanes(FTransformedPoint* const* Points, int32_t NumPts, FPlane* Planes);

// The child frames of surfaces: a sky zone seen through a sky surface, a mirror, a warp zone
// seen through a portal. Span holds the surface's pixels.
void MakeSkyFrame(URender& Render, FSceneFrame& Frame, FSpanBuffer& Span, AZoneInfo& SkyZone);
void MakeMirrorFrame(URender& Render, FSceneFrame& Frame, FSpanBuffer& Span, const FPlane& MirrorPlane, int32_t StartZone);
void MakeWarpFrame(URender& Render, FSceneFrame& Frame, FSpanBuffer& Span, const FPlane& PortalPlane, bool IsFront,
                   int32_t SurfIndex, class AWarpZoneInfo& Warp);
// The coordinates seen through a warp zone: into the zone's frame, out of its other side's.
FCoords WarpedCoords(const FCoords& WorldToView, const class AWarpZoneInfo& Warp);

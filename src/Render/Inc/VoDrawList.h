// What the occlusion traversal hands to the world draw: per visible surface and zone one draw
// entry with the surface's open pixels (a device that draws from spans) or its clipped
// polygons (any other device), and the lights that reach it. A frame keeps three lists:
// 0 mirror and portal surfaces, 1 opaque surfaces, 2 surfaces that close no pixels.
//
// Every record lives on GRenderItemStack or GMem for one DrawWorld and is never freed alone.
#pragma once

#include <cstdint>

#include "VoMath.h"
#include "VoSpanBuffer.h"

class AActor;
class AZoneInfo;
struct FTransformedPoint;

// One light in a list of lights.
struct FLightLink
{
    AActor* Light;
    FLightLink* Next;
};

// A light whose volume may reach into the view, with its place in the frame's view space.
struct FVolumetricLink
{
    FVector ViewLocation;
    AActor* Light;
    FVolumetricLink* Next;
    int32_t InVolume; // the light's volume sphere reaches the place

    // Whether the light's volume sphere reaches inside every edge plane of a polygon (planes
    // through the eye, facing out of it); true without planes.
    bool TouchesPolygon(const FPlane* Planes, int32_t NumPlanes) const;
};

// A clipped polygon kept for a device that does not draw from spans: NumPts point pointers
// follow the record.
struct FSavedPolygon
{
    FSavedPolygon* Next;
    int32_t NumPts;

    FTransformedPoint** Points() { return reinterpret_cast<FTransformedPoint**>(this + 1); }
    const FTransformedPoint* const* Points() const { return reinterpret_cast<const FTransformedPoint* const*>(this + 1); }
};
static_assert(sizeof(FSavedPolygon) % alignof(FTransformedPoint*) == 0);

// One visible BSP surface seen in one zone.
struct FDrawListEntry
{
    int32_t NodeIndex;  // the node whose polygon was found visible first
    int32_t SurfIndex;
    int32_t ZoneNumber; // on the viewer's side of the node
    int32_t SortKey;    // (zone actor index << 26) + texture index + (palette index << 12)
    uint32_t PolyFlags; // as the traversal settled them
    FSpanBuffer Spans;
    AZoneInfo* ZoneInfo; // the zone's actor, or the level info
    FDrawListEntry* Next;
    FDrawListEntry* NextOfSurface; // the next entry of the same surface in this traversal
    FLightLink* VolumeLights;
    FSavedPolygon* SavedPolys;
    FLightLink* DynamicLights;
};

// The two records by which the renderer hands one visible BSP surface to a render device's
// DrawSurface: what to draw it with (its texture layers and flags) and where (its mapping frame
// in view space, its visible pixels or clipped polygons). The field order is the contract
// between the renderer and the devices and must not change.
#pragma once

#include <cstdint>

#include "VoMath.h"

class ULevel;
struct FSavedPolygon;
struct FSpanBuffer;
struct FTextureInfo;

// PolyFlags bit of the debug colour modes: draw the surface in FlatColor.
inline constexpr uint32_t PF_FlatShaded = 0x40000000;

struct FSurfaceInfo
{
    uint32_t PolyFlags = 0;
    FColor FlatColor;                      // set only with PF_FlatShaded
    ULevel* Level = nullptr;
    FTextureInfo* Texture = nullptr;       // always present
    FTextureInfo* LightMap = nullptr;      // null when unlit
    FTextureInfo* MacroTexture = nullptr;
    FTextureInfo* DetailTexture = nullptr;
    FTextureInfo* FogMap = nullptr;        // null without volumetric fog
};

struct FSurfaceFacet
{
    FCoords MapCoords;   // origin the base point, X the texture U vector, Y V, Z the normal
    FCoords MapUncoords; // not filled by the world draw
    FSpanBuffer* Span = nullptr;
    FSavedPolygon* Polys = nullptr; // null when the device draws from spans
};

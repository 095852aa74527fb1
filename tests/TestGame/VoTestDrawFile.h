// What the recording render device was handed in one frame, written as an ImageMagick draw
// file and a record of each surface's texels, so that a frame a real device drew can be
// checked against it.
//
// The draw file ("<name>.mvg") fills each screen polygon with the colour a hardware device
// gives it: the texture's colour (its mean, which is its only colour for a solid texture)
// times the vertex colour (white for a world surface, the mean of the vertices' light for a
// gouraud polygon, the tile's colour for a tile). World surfaces come back to front (the
// renderer hands them front to back), then gouraud polygons and tiles in the order they came.
// The texel record ("<name>.surfaces", one line a drawn thing) holds its kind, its polygons,
// its texture's texels and, for a lit surface, its light map's lattice:
//   <kind> <polyflags> polygons <n> <values a point> (<points> (<value>...)...)...
//   texture <w> <h> <hex RGB> lightmap <u> <v> <row texels> <hex RGB> | lightmap none
// A point of a gouraud polygon or a tile is <x> <y>. A point of a surface also carries what a
// hardware device shades it from, so that a lit frame can be recomputed texel by texel:
//   <x> <y> <w> <texture u> <texture v> <light-map u> <light-map v>
// w is the reciprocal depth the device interpolates by; the texture and light-map positions are
// in texels of the first mip, 0.5 being the first texel's middle (light-map positions 0 without
// a light map). Coordinates are pixel positions of the viewport, 0.5 being the first pixel's middle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "VoMath.h"

struct FSceneFrame;
struct FSurfaceFacet;
struct FSurfaceInfo;
struct FTextureInfo;
struct FTransVertex;

class FTestDrawFile
{
public:
    // Forgets the last frame's records.
    void BeginFrame() { Things.clear(); }
    void AddSurface(const FSceneFrame& Frame, const FSurfaceInfo& Surface, const FSurfaceFacet& Facet);
    void AddGouraud(const FSceneFrame& Frame, const FTextureInfo& Texture, FTransVertex* const* Pts, int32_t NumPts,
                    uint32_t PolyFlags);
    void AddTile(const FSceneFrame& Frame, const FTextureInfo& Texture, float X, float Y, float XL, float YL,
                 const FPlane& Color, uint32_t PolyFlags);
    // Writes Base + ".mvg" and Base + ".surfaces" (Base a path the file manager takes).
    void Write(const char* Base) const;

private:
    struct FThing
    {
        FThing(const char* InKind, uint32_t InPolyFlags) : Kind(InKind), PolyFlags(InPolyFlags) {}
        const char* Kind;
        uint32_t PolyFlags;
        int32_t PointValues = 2;                  // values a point: x, y and, for a surface, its mapping
        std::vector<std::vector<float>> Polygons; // PointValues a point
        FPlane Color{1, 1, 1, 1};                 // 0..1 a channel
        int32_t TextureWidth = 0, TextureHeight = 0;
        std::string TextureTexels; // hex RGB, row by row
        int32_t LightU = 0, LightV = 0, LightRow = 0;
        std::string LightTexels;
    };

    std::vector<FThing> Things;
};

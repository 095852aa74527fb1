// The records of a point seen in a frame. FTransformedPoint is a model point transformed and
// projected for one frame; FTransVertex, what the mesh and decal code hand to a render
// device's gouraud polygons, starts with the same six fields and in the same order, so every
// producer and every device reads both the same way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "VoMath.h"

// Which of the frame's side slopes a view-space point lies beyond.
enum EViewOutcode : uint8_t
{
    OUT_Left = 0x04,
    OUT_Right = 0x08,
    OUT_Top = 0x10,
    OUT_Bottom = 0x20,
    OUT_AllSides = OUT_Left | OUT_Right | OUT_Top | OUT_Bottom,
};

// The six fields both records open with. PixelX, PixelY and PixelLine hold the screen position
// only when Outcode is 0 or after clipping.
#define VO_TRANSFORMED_POINT_FIELDS                                                                               \
    FVector ViewPoint; /* position in view space */                                                              \
    uint8_t Outcode;   /* EViewOutcode bits, 0 inside every slope */                                             \
    float PixelX;                                                                                                \
    float PixelY;                                                                                                \
    int32_t PixelLine; /* PixelY - 0.5 rounded to the nearest integer, halves to even */                          \
    float ProjScale;   /* Projection.Z / ViewPoint.Z */

struct FTransformedPoint
{
    VO_TRANSFORMED_POINT_FIELDS
};

struct FTransVertex
{
    VO_TRANSFORMED_POINT_FIELDS
    FPlane Normal; // unit vertex normal, W = Normal . ViewPoint; left unfilled by some producers
    FPlane Light;  // R, G, B and 0; R = -1 marks a vertex not yet lit
    FPlane Fog;    // volumetric fog R, G, B and opacity
    float U, V;    // texture coordinates in texels
};

#undef VO_TRANSFORMED_POINT_FIELDS

static_assert(sizeof(FTransformedPoint) == 32);
static_assert(offsetof(FTransformedPoint, ViewPoint) == 0 && offsetof(FTransformedPoint, Outcode) == 12);
static_assert(offsetof(FTransformedPoint, PixelX) == 16 && offsetof(FTransformedPoint, PixelY) == 20);
static_assert(offsetof(FTransformedPoint, PixelLine) == 24 && offsetof(FTransformedPoint, ProjScale) == 28);

// FPlane's fields sit in a base and a derived struct, which makes FTransVertex non-standard
// layout; it has no virtual base, so GCC lays it out plainly and offsetof answers exactly.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(FTransVertex, ViewPoint) == offsetof(FTransformedPoint, ViewPoint));
static_assert(offsetof(FTransVertex, Outcode) == offsetof(FTransformedPoint, Outcode));
static_assert(offsetof(FTransVertex, PixelX) == offsetof(FTransformedPoint, PixelX));
static_assert(offsetof(FTransVertex, PixelY) == offsetof(FTransformedPoint, PixelY));
static_assert(offsetof(FTransVertex, PixelLine) == offsetof(FTransformedPoint, PixelLine));
static_assert(offsetof(FTransVertex, ProjScale) == offsetof(FTransformedPoint, ProjScale));
static_assert(offsetof(FTransVertex, Normal) == 32 && offsetof(FTransVertex, Light) == 48);
static_assert(offsetof(FTransVertex, Fog) == 64 && offsetof(FTransVertex, U) == 80 && offsetof(FTransVertex, V) == 84);
#pragma GCC diagnostic pop
static_assert(sizeof(FTransVertex) == 88);

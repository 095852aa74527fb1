// What the traced scene's files share: the PolyFlags it leaves out, the vector products it
// evaluates, the texture formats masks and colours are read from, and the light choices.
#pragma once

#include <algorithm>
#include <cstdint>

#include "VoMath.h"
#include "VoTemplate.h"

class AActor;
class ULevel;
class UTexture;
struct FTextureInfo;
struct FTextureMip;

namespace TraceFlags
{
// Polygons of the level and movers that cast no traced shadow: invisible, translucent, modulated
// and the editor's non-solid ones.
inline constexpr uint32_t SceneSkipped = 0x1 | 0x4 | 0x40 | 0x4000000;
// Mesh triangles that cast none: the above less the editor's bit, plus alpha-blended and darkening.
inline constexpr uint32_t MeshSkipped = 0x1 | 0x4 | 0x40 | 0x20000 | 0x20000000;
// Mesh polygons that get no record: the above plus unlit.
inline constexpr uint32_t MeshUnrecorded = MeshSkipped | 0x400000;
// Surfaces that give no bounce light: the scene's plus fake backdrops and unlit.
inline constexpr uint32_t BounceSkipped = SceneSkipped | 0x80 | 0x400000;
inline constexpr uint32_t Masked = 0x2;
inline constexpr uint32_t FlatShaded = 0x40000000;
}

// The light effects the traced scene treats apart.
namespace TraceEffect
{
inline constexpr uint8_t Spot = 8;
inline constexpr uint8_t StaticSpot = 12;
inline constexpr uint8_t Unidirectional = 13;
inline constexpr uint8_t Shell = 14;
inline constexpr uint8_t Cylinder = 17;
}

inline constexpr int32_t MAX_BSP_TRACE_VERTICES = 24;
inline constexpr int32_t MAX_MOVER_TRACE_VERTICES = 16;

inline float Dot(const FVector& A, const FVector& B)
{
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}

inline FVector Cross(const FVector& A, const FVector& B)
{
    return FVector(A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X);
}

inline float SizeSquared(const FVector& V)
{
    return Dot(V, V);
}

inline float MaxChannel(const FVector& C)
{
    return std::max(C.X, std::max(C.Y, C.Z));
}

// The mip a mask is read from: the first whose sides are both at most 1024, else the last.
const FTextureMip* MaskMipOf(const FTextureInfo& Info);

// Whether a mip of the format holds all the bytes of its texels (BC1: all its blocks).
bool MipHoldsTexels(const FTextureMip& Mip, int32_t Format);

// Sets the bit of every opaque texel of the mip into Bits ((USize x VSize + 31) / 32 words,
// zeroed); returns the number of opaque texels.
int32_t FillMaskBits(const FTextureMip& Mip, const FTextureInfo& Info, TArray<uint32_t>& Bits);

// A light's colour at a point with the given normal, each channel at most Top (of 255) before
// it becomes light (x 2 / 255): the CPU twin of the traced shading, without animated effects.
struct FTraceLightInfo;
FVector BounceLightAt(const FTraceLightInfo& Light, const FVector& Point, const FVector& Normal, float Top);

// A strength-sorted selection of at most Capacity entries: a new entry enters a full list only
// when stronger than the weakest, and equal strengths keep the earlier entry ahead.
template<int32_t Capacity> struct TStrongest
{
    int32_t Count = 0;
    float Strength[Capacity] = {};
    int32_t Entry[Capacity] = {};

    void Offer(float NewStrength, int32_t NewEntry)
    {
        if (Count == Capacity && !(NewStrength > Strength[Capacity - 1]))
            return;
        int32_t Slot = Count < Capacity ? Count++ : Capacity - 1;
        while (Slot > 0 && NewStrength > Strength[Slot - 1])
        {
            Strength[Slot] = Strength[Slot - 1];
            Entry[Slot] = Entry[Slot - 1];
            Slot--;
        }
        Strength[Slot] = NewStrength;
        Entry[Slot] = NewEntry;
    }
};

// A light's strength at a distance: its brightest channel, faded towards its radius but never
// below 1%.
inline float LightStrength(float Brightest, float Distance, float Radius)
{
    return Brightest * std::max(0.01f, 1.0f - Distance / Radius);
}

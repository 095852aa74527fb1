// The PolyFlags bits that the hardware base turns into render state.
#pragma once

#include <cstdint>

namespace PolyFlag
{
inline constexpr uint32_t AddNothing = 0x1;          // blend (zero, one): draws nothing of its colour
inline constexpr uint32_t Masked = 0x2;              // alpha test
inline constexpr uint32_t Translucent = 0x4;         // blend (one, one minus source colour)
inline constexpr uint32_t Modulated = 0x40;          // blend (destination colour, source colour)
inline constexpr uint32_t PointFiltered = 0x800;     // stage 0 without smoothing
inline constexpr uint32_t AlphaBlend = 0x20000;      // blend (source alpha, one minus source alpha)
inline constexpr uint32_t SecondStage = 0x1000000;   // stage 1 is drawn in the same pass
inline constexpr uint32_t Premultiplied = 0x10000000; // blend (one, one minus source alpha)
inline constexpr uint32_t Darken = 0x20000000;       // blend (zero, source colour)
inline constexpr uint32_t VertexFog = 0x40000000;
inline constexpr uint32_t DepthWrite = 0x80000000;

// The bits whose change SetBlendState looks at, and those of them that choose the blending.
inline constexpr uint32_t StateBits = 0xF1020847;
inline constexpr uint32_t BlendBits = 0x30020045;
// Polygons that blend with what lies behind them write no depth.
inline constexpr uint32_t SeeThrough = Darken | AlphaBlend | Modulated | Translucent;
// Polygons that distance fog colours as they are; the others fade to black or take none.
inline constexpr uint32_t FogAsIs = Premultiplied | Darken | AlphaBlend | Modulated | Translucent;
}

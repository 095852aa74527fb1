// The records that the hardware base hands to its backends and their shaders: the batch vertex,
// the render-state key with its shader constants, and the base part of a texture record.
//
// Rules of these records:
// - Their sizes and offsets are the vertex layout and the constant block that both backends'
//   built-in shaders read; every one is held by a static_assert below.
// - A state key is compared and copied as raw bytes, so it is zeroed whole before it is
//   filled: no byte of it is ever left over from an earlier key.
// - Colours of a vertex are stored blue, green, red, alpha.
#pragma once

#include <cstddef>
#include <cstdint>

// One colour of a vertex as the shaders read it (8-bit unsigned normalised, BGRA).
struct FHardwareColor
{
    uint8_t B = 0, G = 0, R = 0, A = 0;
};

// A batch vertex: every new one starts as 76 zero bytes.
struct FHardwareVertex
{
    float Position[4];  // X, Y in viewport pixels, Z the depth value, W the reciprocal-depth weight
    float TexCoord[4];  // U, V of stage 0, then of stage 1, scaled to 0..1 of the texture
    FHardwareColor Diffuse;
    FHardwareColor Specular; // the fog colour that vertex fog adds
    float TraceShares[4];
    float TraceShort[4];
    FHardwareColor Over; // the part of the vertex light above full brightness
};
static_assert(sizeof(FHardwareVertex) == 76);
static_assert(offsetof(FHardwareVertex, Position) == 0 && offsetof(FHardwareVertex, TexCoord) == 16);
static_assert(offsetof(FHardwareVertex, Diffuse) == 32 && offsetof(FHardwareVertex, Specular) == 36);
static_assert(offsetof(FHardwareVertex, TraceShares) == 40 && offsetof(FHardwareVertex, TraceShort) == 56);
static_assert(offsetof(FHardwareVertex, Over) == 72);

// Bits of SceneConstants::Flags, which tell the main fragment program what to do.
namespace SceneFlags
{
inline constexpr uint32_t Textured = 0x1;       // stage 0 is sampled
inline constexpr uint32_t DetailPass = 0x2;     // the detail-texture pass
inline constexpr uint32_t SecondStage = 0x4;    // stage 1 is sampled
inline constexpr uint32_t VertexFog = 0x8;      // the specular colour is added
inline constexpr uint32_t AlphaTest = 0x10;     // fragments of alpha 127/255 and below are dropped
inline constexpr uint32_t DistanceFog = 0x20;   // colours fade to FogColor towards FogEnd
inline constexpr uint32_t SurfaceTrace = 0x40;  // TraceData is a surface's
inline constexpr uint32_t PolygonTrace = 0x80;  // TraceData is a polygon's
inline constexpr uint32_t TraceAO = 0x100;
inline constexpr uint32_t TraceSoftShadows = 0x200;
inline constexpr uint32_t Stage0HalfScale = 0x400; // stage 0's texels hold half their colour
inline constexpr uint32_t Stage1HalfScale = 0x800;
inline constexpr uint32_t Overbright = 0x1000;  // the vertices carry light above full in Over
}

// The shader constants of a batch: Direct3D 12's root constants, Vulkan's push constants.
struct SceneConstants
{
    float FogColor[4];
    float ScreenScale[2]; // 2 / frame width, 2 / frame height
    float FogEnd;
    float FogScale; // 1 / (fog end - fog start), 0 when the two are equal
    uint32_t Flags; // SceneFlags
    uint32_t Pad;
    uint32_t TraceData[2]; // a 64-bit GPU address, low word first

    void SetTraceData(uint64_t Address)
    {
        TraceData[0] = static_cast<uint32_t>(Address);
        TraceData[1] = static_cast<uint32_t>(Address >> 32);
    }
};
static_assert(sizeof(SceneConstants) == 48);
static_assert(offsetof(SceneConstants, FogColor) == 0 && offsetof(SceneConstants, ScreenScale) == 16);
static_assert(offsetof(SceneConstants, FogEnd) == 24 && offsetof(SceneConstants, FogScale) == 28);
static_assert(offsetof(SceneConstants, Flags) == 32 && offsetof(SceneConstants, Pad) == 36);
static_assert(offsetof(SceneConstants, TraceData) == 40);

// The base part of a texture record. A backend's BackendCreateTexture allocates the record with
// its own fields after this part and fills the first five; the base fills the rest.
struct FHardwareTexture
{
    uint64_t CacheId = 0;
    int32_t Compressed = 0; // BC1 rather than 8-bit BGRA
    int32_t Width = 0, Height = 0;
    int32_t MipCount = 0;
    int32_t FirstSourceMip = 0; // the mip of the texture uploaded as the record's mip 0
    float UFactor = 0.0f, VFactor = 0.0f; // texture coordinates to 0..1
    uint8_t Color[4] = {0, 0, 0, 0};
    int32_t HalfScale = 0; // the texels hold half the real colour
};

// Bits of FHardwareState::PipelineBits.
namespace PipelineBits
{
inline constexpr uint32_t Lines = 0x1;
inline constexpr uint32_t Blending = 0x2;
inline constexpr int32_t SourceShift = 2;      // 3 bits of blend code
inline constexpr int32_t DestinationShift = 5; // 3 bits of blend code
inline constexpr uint32_t Traced = 0x100;
}

// The render-state key of a batch: what a backend binds before it draws.
struct FHardwareState
{
    uint32_t PipelineBits;
    uint32_t DepthWrite;
    uint32_t DepthCompare; // 0 never, 1 less, 2 equal, 3 less or equal, 4 greater, 5 not equal,
                           // 6 greater or equal, 7 always
    uint32_t DepthBias;    // 0..31
    FHardwareTexture* Stage0Texture; // the white texture when stage 0 is unused
    FHardwareTexture* Stage1Texture;
    uint32_t Stage0Sampler; // bit 0 point filtering, bit 1 mip-mapped
    uint32_t Stage1Sampler; // bit 1 mip-mapped
    SceneConstants Scene;
};
static_assert(sizeof(FHardwareState) == 88);
static_assert(offsetof(FHardwareState, PipelineBits) == 0 && offsetof(FHardwareState, DepthWrite) == 4);
static_assert(offsetof(FHardwareState, DepthCompare) == 8 && offsetof(FHardwareState, DepthBias) == 12);
static_assert(offsetof(FHardwareState, Stage0Texture) == 16 && offsetof(FHardwareState, Stage1Texture) == 24);
static_assert(offsetof(FHardwareState, Stage0Sampler) == 32 && offsetof(FHardwareState, Stage1Sampler) == 36);
static_assert(offsetof(FHardwareState, Scene) == 40);

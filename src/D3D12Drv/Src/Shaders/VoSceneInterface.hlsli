// What the main vertex and pixel programs share: the scene constants of every batch (the last
// 48 bytes of the hardware state key) as 12 root constants at b0, and the values passed from
// the vertex program to the pixel program. The Vulkan device's GLSL programs are their twins.
cbuffer SceneConstants : register(b0)
{
    float4 FogColor;
    float2 ScreenScale; // 2 / frame width, 2 / frame height
    float FogEnd;
    float FogScale;
    uint Flags;
    uint Pad;
    uint2 TraceData; // read only by the Vulkan device's traced-shadow programs
};

// Bits of Flags.
static const uint FLAG_TEXTURED = 0x1u;
static const uint FLAG_DETAIL_PASS = 0x2u;
static const uint FLAG_SECOND_STAGE = 0x4u;
static const uint FLAG_VERTEX_FOG = 0x8u;
static const uint FLAG_ALPHA_TEST = 0x10u;
static const uint FLAG_DISTANCE_FOG = 0x20u;
static const uint FLAG_STAGE0_HALF_SCALE = 0x400u;
static const uint FLAG_STAGE1_HALF_SCALE = 0x800u;
static const uint FLAG_OVERBRIGHT = 0x1000u;

struct FSceneVarying
{
    float4 Position : SV_Position;
    float4 TexCoord : TEXCOORD0;
    float4 Diffuse : COLOR0;
    float4 Specular : COLOR1;
    float FogCoord : FOG;
    float4 Over : COLOR2;
};

// What the main vertex and fragment programs share: the scene constants of every batch (the
// last 48 bytes of the hardware state key) as push constants.
layout(push_constant) uniform SceneConstants
{
    vec4 FogColor;
    vec2 ScreenScale; // 2 / frame width, 2 / frame height
    float FogEnd;
    float FogScale;
    uint Flags;
    uint Pad;
    uvec2 TraceData; // read only by the traced-shadow programs
} C;

// Bits of Flags.
const uint FLAG_TEXTURED = 0x1u;
const uint FLAG_DETAIL_PASS = 0x2u;
const uint FLAG_SECOND_STAGE = 0x4u;
const uint FLAG_VERTEX_FOG = 0x8u;
const uint FLAG_ALPHA_TEST = 0x10u;
const uint FLAG_DISTANCE_FOG = 0x20u;
const uint FLAG_STAGE0_HALF_SCALE = 0x400u;
const uint FLAG_STAGE1_HALF_SCALE = 0x800u;
const uint FLAG_OVERBRIGHT = 0x1000u;

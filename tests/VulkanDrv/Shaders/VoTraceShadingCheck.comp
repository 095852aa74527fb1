// Runs the traced shading's pure functions over a table of cases, one invocation a case, so
// that a test compares them with the CPU and with a float32 recomputation.
#version 450
#extension GL_GOOGLE_include_directive : require
#include "VoTraceShading.glsl"

struct CheckCase
{
    TraceLight Light;
    vec4 Point;  // w the share's top
    vec4 Normal; // w 1 for a baked light
    vec4 Pixel;  // xy the pixel, z the noise's salt, w an angle of the turn tables
    vec4 Mod;    // xy CMod's operands
    vec4 UV01;
    vec4 UV2Bary; // zw the barycentrics
    uvec4 Words;  // x the hash's input, yz the mask's size
};

struct CheckResult
{
    vec4 Share;    // w the illumination at source 254
    vec4 Turns;    // Animated, SinTab, CosTab, CMod
    vec4 AcrossU;  // w PixelNoise
    vec4 AcrossV;  // w Hash
    uvec4 MaskBit; // x the mask bit
};

layout(local_size_x = 1) in;
layout(std430, set = 0, binding = 0) readonly buffer Cases { CheckCase Case[]; };
layout(std430, set = 0, binding = 1) writeonly buffer Results { CheckResult Result[]; };

void main()
{
    uint I = gl_GlobalInvocationID.x;
    CheckCase K = Case[I];
    vec3 V = K.Point.xyz - K.Light.Location.xyz;
    vec3 U, W;
    Across(normalize(K.Normal.xyz), U, W);
    Result[I].Share = vec4(Share(K.Light, K.Point.xyz, K.Normal.xyz, K.Normal.w > 0.5, K.Point.w),
                           Illumination(K.Light, K.Point.xyz, K.Normal.xyz, 254.0));
    Result[I].Turns = vec4(Animated(K.Light.Effect, V, V.x * V.x + V.y * V.y + V.z * V.z, K.Light.Phase),
                           SinTab(K.Pixel.w), CosTab(K.Pixel.w), CMod(K.Mod.x, K.Mod.y));
    Result[I].AcrossU = vec4(U, PixelNoise(K.Pixel.xy, K.Pixel.z));
    Result[I].AcrossV = vec4(W, Hash(K.Words.x));
    Result[I].MaskBit = uvec4(MaskBitOf(K.UV01.xy, K.UV01.zw, K.UV2Bary.xy, K.UV2Bary.zw, K.Words.yz), 0u, 0u, 0u);
}

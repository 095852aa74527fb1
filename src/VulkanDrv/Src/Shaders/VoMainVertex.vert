// The main vertex program: viewport pixels to clip space, pixel row 0 at the top with the
// positive-height viewport; everything else passes through.
#version 450
#extension GL_GOOGLE_include_directive : require
#include "VoSceneInterface.glsl"

layout(location = 0) in vec4 InPosition;
layout(location = 1) in vec4 InTexCoord;
layout(location = 2) in vec4 InDiffuse;
layout(location = 3) in vec4 InSpecular;
layout(location = 4) in vec4 InTraceShares;
layout(location = 5) in vec4 InTraceShort;
layout(location = 6) in vec4 InOver;

layout(location = 0) out vec4 TexCoord;
layout(location = 1) out vec4 Diffuse;
layout(location = 2) out vec4 Specular;
layout(location = 3) out float FogCoord;
layout(location = 4) out vec4 TraceShares;
layout(location = 5) out vec4 TraceShort;
layout(location = 6) out vec4 Over;

void main()
{
    vec4 Position = vec4(InPosition.xy * C.ScreenScale - 1.0, InPosition.z, 1.0);
    // Dividing by w makes the rasteriser interpolate perspective-correctly. The test is
    // unordered, so a NaN w divides too; a w of 0 (only a caller's) is drawn undivided.
    if (InPosition.w != 0.0)
        Position /= InPosition.w;
    gl_Position = Position;
    TexCoord = InTexCoord;
    Diffuse = InDiffuse;
    Specular = InSpecular;
    FogCoord = InPosition.z;
    TraceShares = InTraceShares;
    TraceShort = InTraceShort;
    Over = InOver;
}

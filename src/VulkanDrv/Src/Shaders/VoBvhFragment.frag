// The BVH view: what the eye's rays hit in the frame's acceleration structures, tinted by kind
// (level, movers, meshes), darker on back faces and blended over the frame; the sky stays.
#version 460
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_demote_to_helper_invocation : require
#define TRACE_SET 0
#include "VoTraceRecords.glsl"

layout(push_constant) uniform TraceDebugConstants
{
    vec4 Origin;
    vec4 XAxis;
    vec4 YAxis;
    vec4 ZAxis;
    vec2 Center;
    float InvProjZ;
    float Pad;
    TraceFrame Frame;
} D;

layout(location = 0) in vec2 TexCoord;
layout(location = 0) out vec4 OutColor;

void main()
{
    GTraceFrame = D.Frame;
    vec2 P = (gl_FragCoord.xy - D.Center) * D.InvProjZ;
    vec3 Direction = normalize(D.XAxis.xyz * P.x + D.YAxis.xyz * P.y + D.ZAxis.xyz);
    rayQueryEXT Query;
    rayQueryInitializeEXT(Query, TraceScene, gl_RayFlagsNoneEXT, 0xFFu, D.Origin.xyz, 1.0, Direction, 1000000.0);
    WalkQuery(Query, 0xFFFFFFFFu, 0xFFFFFFFFu);
    if (rayQueryGetIntersectionTypeEXT(Query, true) == gl_RayQueryCommittedIntersectionNoneEXT)
    {
        demote;
        return;
    }
    uint Kind = min(rayQueryGetIntersectionInstanceCustomIndexEXT(Query, true) >> 20, 2u);
    uint Primitive = uint(rayQueryGetIntersectionPrimitiveIndexEXT(Query, true));
    uint Instance = uint(rayQueryGetIntersectionInstanceIdEXT(Query, true));
    float Shade = 0.7 + 0.3 * Hash(Primitive * 7919u + Instance * 104729u);
    if (!rayQueryGetIntersectionFrontFaceEXT(Query, true))
        Shade *= 0.6;
    const vec3 Tints[3] = vec3[3](vec3(0.45, 0.55, 0.75), vec3(1.0, 0.55, 0.15), vec3(0.25, 0.95, 0.35));
    OutColor = vec4(Shade * Tints[Kind], 0.75);
}

// The traced fragment program: the main fragment program with the light that traced shadows take
// away, from the light-map texel of a surface or from the vertex light of a mesh, part given
// back as bounce light, times the ambient occlusion, and the RTDEBUG colourings.
#version 460
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_demote_to_helper_invocation : require
#define TRACE_SET 2
#include "VoMainShading.glsl"
#include "VoTraceRecords.glsl"

const uint FLAG_SURFACE_TRACE = 0x40u;
const uint FLAG_POLYGON_TRACE = 0x80u;
const uint FLAG_TRACE_AO = 0x100u;
const uint FLAG_TRACE_SOFT = 0x200u;
const uint DEBUG_SHADOW = 1u;
const uint DEBUG_LIGHTS = 2u;
const uint DEBUG_AO = 4u;
const uint TRACE_NONE = 0xFFFFFFFFu;
const uint BAKED_LIGHT = 0x80000000u;
const float GOLDEN_TURN = 2.3999631;

layout(buffer_reference, std430, buffer_reference_align = 16) readonly buffer TraceSurface
{
    vec4 Origin;
    vec4 XAxis;
    vec4 YAxis;
    vec4 ZAxis;
    vec4 Normal;
    vec4 Bounce;
    TraceLights Lights;
    uint Ignore;
    uint NumLights;
    uint Debug;
    uint FrameLights;
    TraceFrame Frame;
    uint Masked;
    uint Light[];
};

layout(buffer_reference, std430, buffer_reference_align = 16) readonly buffer TraceMesh
{
    vec4 Origin;
    vec4 XAxis;
    vec4 YAxis;
    vec4 ZAxis;
    vec4 Color[4];
    vec4 Bounce;
    TraceLights Lights;
    uint Ignore;
    uint NumLights;
    uint Debug;
    uint FrameLights;
    TraceFrame Frame;
    uint Light[4];
};

bool TraceDebugShown = false;
vec3 TraceDebugColor = vec3(0.0);

float ShareTop()
{
    return (C.Flags & (FLAG_STAGE0_HALF_SCALE | FLAG_STAGE1_HALF_SCALE)) != 0u ? 255.0 : 127.0;
}

// The pixel's world position from the view of its record.
vec3 PixelInWorld(vec4 Origin, vec4 XAxis, vec4 YAxis, vec4 ZAxis, out float Z)
{
    Z = 1.0 / gl_FragCoord.w;
    vec2 Along = (gl_FragCoord.xy - vec2(XAxis.w, YAxis.w)) * Z * ZAxis.w;
    return Origin.xyz + XAxis.xyz * Along.x + YAxis.xyz * Along.y + ZAxis.xyz * Z;
}

uint LightMask(TraceLight L)
{
    return L.Moves != 0u ? 0xFFu : 0xF7u;
}

bool Blocked(vec3 From, vec3 Direction, float Far, uint Mask, uint Ignore, uint Also)
{
    uint Flags = gl_RayFlagsTerminateOnFirstHitEXT;
    if (Ignore != TRACE_NONE || Also != TRACE_NONE)
        Flags |= gl_RayFlagsNoOpaqueEXT;
    rayQueryEXT Query;
    rayQueryInitializeEXT(Query, TraceScene, Flags, Mask, From, 0.0, Direction, max(Far, 0.0));
    WalkQuery(Query, Ignore, Also);
    return rayQueryGetIntersectionTypeEXT(Query, true) != gl_RayQueryCommittedIntersectionNoneEXT;
}

float Nearest(vec3 From, vec3 Direction, float Far, uint Ignore)
{
    rayQueryEXT Query;
    rayQueryInitializeEXT(Query, TraceScene, Ignore != TRACE_NONE ? gl_RayFlagsNoOpaqueEXT : gl_RayFlagsNoneEXT, 0xFFu,
                          From, 0.0, Direction, Far);
    WalkQuery(Query, Ignore, TRACE_NONE);
    if (rayQueryGetIntersectionTypeEXT(Query, true) == gl_RayQueryCommittedIntersectionNoneEXT)
        return Far;
    return rayQueryGetIntersectionTEXT(Query, true);
}

// The mean over the pixel's 2 x 2 quad.
vec3 QuadMean(vec3 Value)
{
    vec2 Parity = mod(floor(gl_FragCoord.xy), 2.0);
    vec3 Row = Value + (Parity.x < 0.5 ? 0.5 : -0.5) * dFdxFine(Value);
    return Row + (Parity.y < 0.5 ? 0.5 : -0.5) * dFdyFine(Row);
}

float QuadMean(float Value)
{
    return QuadMean(vec3(Value)).x;
}

// The share (0 to 1) of four samples over the light's room that something blocks.
float SoftBlocked(vec3 P, vec3 Out, float Off, bool Towards, TraceLight L, uint Mask, uint Also, float Turn)
{
    vec3 ToLight = L.Location.xyz - P;
    if (length(ToLight) <= 1.0)
        return 0.0;
    vec3 U, V;
    Across(normalize(ToLight), U, V);
    float Count = 0.0;
    for (int i = 0; i < 4; i++)
    {
        float Radius = L.RoomLo.w * sqrt((float(i) + 0.5) / 4.0);
        float Angle = GOLDEN_TURN * float(i) + 2.0 * TRACE_PI * Turn;
        vec3 Target = L.Location.xyz + clamp((U * cos(Angle) + V * sin(Angle)) * Radius, -L.RoomLo.xyz, L.RoomHi.xyz);
        vec3 From = P + Out * Off;
        if (Towards && distance(Target, P) > 1.0)
            From = P + normalize(Target - P) * Off;
        float Distance = distance(Target, From);
        if (Distance <= 2.0)
            continue;
        if (Blocked(From, (Target - From) / Distance, Distance - 1.0, Mask, L.Ignore, Also))
            Count += 1.0;
    }
    return Count / 4.0;
}

float Occlusion(vec3 P, vec3 N, float Off, uint Ignore)
{
    vec3 U, V;
    Across(N, U, V);
    float Turn = PixelNoise(gl_FragCoord.xy, 7.0) * 2.0 * TRACE_PI;
    vec3 From = P + N * Off;
    float Hidden = 0.0;
    for (int i = 0; i < 8; i++)
    {
        float R2 = (float(i) + 0.5) / 8.0;
        float R = sqrt(R2);
        float Angle = GOLDEN_TURN * float(i) + Turn;
        vec3 Direction = U * R * cos(Angle) + V * R * sin(Angle) + N * sqrt(1.0 - R2);
        Hidden += 1.0 - Nearest(From, Direction, 96.0, Ignore) / 96.0;
    }
    return Hidden / 8.0;
}

float AOScale(vec3 P, vec3 N, float Off, uint Ignore, uint Debug)
{
    float Scale = 1.0 - clamp(QuadMean(Occlusion(P, N, Off, Ignore)), 0.0, 1.0);
    if (Debug == DEBUG_AO)
    {
        TraceDebugShown = true;
        TraceDebugColor = vec3(Scale);
    }
    return Scale;
}

float Luminance(vec3 Color)
{
    return dot(Color, vec3(0.3, 0.59, 0.11));
}

void ShowTraceDebug(uint Debug, vec3 Before, vec3 After, int Traced)
{
    if (Debug == DEBUG_SHADOW)
    {
        float Grey = Luminance(After);
        float Gone = Luminance(Before - After);
        TraceDebugColor = min(vec3(0.8 * Grey + 3.0 * Gone, 0.8 * Grey, 0.8 * Grey), vec3(1.0));
        TraceDebugShown = true;
    }
    else if (Debug == DEBUG_LIGHTS)
    {
        const vec3 Palette[5] = vec3[5](vec3(0.5, 0.5, 0.5), vec3(0.2, 0.4, 1.0), vec3(0.2, 0.9, 0.3),
                                        vec3(1.0, 0.9, 0.2), vec3(1.0, 0.2, 0.2));
        TraceDebugColor = Palette[clamp(Traced, 0, 4)] * (0.4 + 0.6 * min(Luminance(Before), 1.0));
        TraceDebugShown = true;
    }
}

vec3 Shadowed(vec3 LightMap)
{
    TraceSurface S = TraceSurface(C.TraceData);
    GTraceFrame = S.Frame;
    uint NumLights = min(S.NumLights, 16u);
    uint LastLight = max(S.FrameLights, 1u) - 1u;
    float Z;
    vec3 P = PixelInWorld(S.Origin, S.XAxis, S.YAxis, S.ZAxis, Z);
    vec3 N = S.Normal.xyz;
    vec3 Expected = vec3(0.0);
    float Power[4] = float[4](0.0, 0.0, 0.0, 0.0);
    uint Kept[4] = uint[4](0u, 0u, 0u, 0u);
    vec3 Shares[4] = vec3[4](vec3(0.0), vec3(0.0), vec3(0.0), vec3(0.0));
    for (uint i = 0u; i < NumLights; i++)
    {
        uint Entry = S.Light[i];
        uint Index = min(Entry & 0x7FFFFFFFu, LastLight);
        vec3 Light = Share(S.Lights.Light[Index], P, N, (Entry & BAKED_LIGHT) != 0u, ShareTop());
        Expected += Light;
        float Strength = max(Light.r, max(Light.g, Light.b));
        for (int k = 0; k < 4; k++)
        {
            if (Strength > Power[k])
            {
                for (int j = 3; j > k; j--)
                {
                    Power[j] = Power[j - 1];
                    Kept[j] = Kept[j - 1];
                    Shares[j] = Shares[j - 1];
                }
                Power[k] = Strength;
                Kept[k] = Entry;
                Shares[k] = Light;
                break;
            }
        }
    }
    float Off = 0.5 + Z / 2048.0;
    vec3 Out = dot(N, S.Origin.xyz - P) < 0.0 ? -N : N;
    bool Soft = (C.Flags & FLAG_TRACE_SOFT) != 0u;
    vec3 Taken = vec3(0.0);
    int Traced = 0;
    for (int k = 0; k < 4 && Power[k] > 0.0; k++)
    {
        TraceLight L = S.Lights.Light[min(Kept[k] & 0x7FFFFFFFu, LastLight)];
        bool IsBaked = (Kept[k] & BAKED_LIGHT) != 0u;
        bool Towards = S.Masked != 0u && distance(L.Location.xyz, P) > 1.0;
        vec3 From = Towards ? P + normalize(L.Location.xyz - P) * Off : P + Out * Off;
        float Distance = distance(L.Location.xyz, From);
        if (Distance <= 2.0)
            continue;
        Traced++;
        vec3 Direction = (L.Location.xyz - From) / Distance;
        uint Mask = IsBaked ? 0x06u : LightMask(L);
        if (IsBaked && Blocked(From, Direction, Distance - 1.0, 0x01u, TRACE_NONE, TRACE_NONE))
        {
            Expected -= Shares[k];
            continue;
        }
        if (Soft)
            Taken += Shares[k] * SoftBlocked(P, Out, Off, S.Masked != 0u, L, Mask, S.Ignore, PixelNoise(gl_FragCoord.xy, float(k)));
        else if (Blocked(From, Direction, Distance - 1.0, Mask, L.Ignore, S.Ignore))
            Taken += Shares[k];
    }
    if (Soft)
        Taken = QuadMean(Taken);
    vec3 Short = max(Expected - LightMap, vec3(0.0));
    vec3 Result = max(LightMap - max(Taken - Short, vec3(0.0)), vec3(0.0));
    Result += min(LightMap - Result, S.Bounce.rgb);
    if ((C.Flags & FLAG_TRACE_AO) != 0u)
        Result *= AOScale(P, Out, Off, TRACE_NONE, S.Debug);
    ShowTraceDebug(S.Debug, LightMap, Result, Traced);
    return Result;
}

vec3 MeshShadowed(vec3 Lit, vec4 Shares, vec4 ShortGone)
{
    TraceMesh M = TraceMesh(C.TraceData);
    GTraceFrame = M.Frame;
    vec3 Short = ShortGone.xyz;
    uint NumLights = min(M.NumLights, 4u);
    uint LastLight = max(M.FrameLights, 1u) - 1u;
    float Z;
    vec3 P = PixelInWorld(M.Origin, M.XAxis, M.YAxis, M.ZAxis, Z);
    bool AO = (C.Flags & FLAG_TRACE_AO) != 0u;
    vec3 N = vec3(0.0, 0.0, 1.0);
    if (AO)
    {
        vec3 Across = cross(dFdxFine(P), dFdyFine(P));
        if (dot(Across, Across) > 0.0)
            N = normalize(Across);
        if (dot(N, M.Origin.xyz - P) < 0.0)
            N = -N;
    }
    float Off = 0.5 + Z / 2048.0;
    bool Soft = (C.Flags & FLAG_TRACE_SOFT) != 0u;
    vec3 Taken = vec3(0.0), Seen = vec3(0.0);
    int Traced = 0;
    for (uint k = 0u; k < NumLights; k++)
    {
        if (!(Shares[k] > 0.0))
            continue;
        TraceLight L = M.Lights.Light[min(M.Light[k], LastLight)];
        float Distance = distance(L.Location.xyz, P);
        if (Distance <= Off + 2.0)
            continue;
        Traced++;
        vec3 Direction = (L.Location.xyz - P) / Distance;
        vec3 Before = Taken;
        if (Soft)
            Taken += M.Color[k].rgb * Shares[k] *
                     SoftBlocked(P, vec3(0.0), Off, true, L, LightMask(L), M.Ignore, PixelNoise(gl_FragCoord.xy, float(k)));
        else if (Blocked(P + Direction * Off, Direction, Distance - Off - 1.0, LightMask(L), L.Ignore, M.Ignore))
            Taken += M.Color[k].rgb * Shares[k];
        if (!(M.Color[k].w > 0.5))
            Seen += Taken - Before;
    }
    if (Soft)
    {
        Taken = QuadMean(Taken);
        Seen = QuadMean(Seen);
    }
    vec3 Result = max(Lit - max(Taken - Short, vec3(0.0)), vec3(0.0));
    vec3 Shortfall = max(Short + vec3(ShortGone.w), vec3(0.0));
    vec3 Had = clamp(Seen - Shortfall, vec3(0.0), Lit - Result);
    Result += min(Had, M.Bounce.rgb);
    if (AO)
        Result *= AOScale(P, N, Off, M.Ignore, M.Debug);
    ShowTraceDebug(M.Debug, Lit, Result, Traced);
    return Result;
}

void TraceBegin()
{
    TraceDebugShown = false;
    TraceDebugColor = vec3(0.0);
}

void TraceTexels(inout vec4 Texel, inout vec4 Texel1, inout vec4 Lit)
{
    bool Kept = !Has(FLAG_ALPHA_TEST) || Texel.a * Lit.a >= ALPHA_TEST_MIDPOINT || Has(FLAG_TRACE_AO | FLAG_TRACE_SOFT);
    if (!Kept)
        return;
    if (Has(FLAG_SURFACE_TRACE))
    {
        if (Has(FLAG_SECOND_STAGE))
            Texel1.rgb = Shadowed(Texel1.rgb);
        else
            Texel.rgb = Shadowed(Texel.rgb);
    }
    if (Has(FLAG_POLYGON_TRACE))
        Lit.rgb = MeshShadowed(Lit.rgb, TraceShares, TraceShort);
}

void TraceEnd(inout vec4 Color)
{
    if (TraceDebugShown)
        Color.rgb = TraceDebugColor;
}

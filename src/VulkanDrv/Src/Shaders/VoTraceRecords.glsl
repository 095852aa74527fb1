// The device's traced-shadow tables as the programs read them through 64-bit addresses, and the
// ray queries over the frame's top-level structure (set TRACE_SET, binding 0). The layouts are
// the device's records (Trace/VoTraceTables.h).
#extension GL_EXT_buffer_reference : require
#extension GL_EXT_buffer_reference_uvec2 : require
#extension GL_EXT_ray_query : require
#include "VoTraceShading.glsl"

layout(set = TRACE_SET, binding = 0) uniform accelerationStructureEXT TraceScene;

layout(buffer_reference, std430, buffer_reference_align = 4) readonly buffer MaskWords
{
    uint Word[];
};

struct MaskedTri
{
    uint Mask;
    uint Pad;
    vec2 UV0;
    vec2 UV1;
    vec2 UV2;
};

layout(buffer_reference, std430, buffer_reference_align = 16) readonly buffer MaskedTris
{
    MaskedTri Tri[];
};

struct TraceInstance
{
    MaskedTris Tris;
    uint NumTris;
    uint Geometry;
};

layout(buffer_reference, std430, buffer_reference_align = 16) readonly buffer TraceInstances
{
    TraceInstance Instance[];
};

struct TraceMask
{
    MaskWords Bits;
    uint USize;
    uint VSize;
};

layout(buffer_reference, std430, buffer_reference_align = 16) readonly buffer TraceMasks
{
    TraceMask Mask[];
};

layout(buffer_reference, std430, buffer_reference_align = 8) readonly buffer TraceFrame
{
    TraceInstances Instances;
    TraceMasks Masks;
    uint NumInstances;
    uint NumMasks;
};

layout(buffer_reference, std430, buffer_reference_align = 16) readonly buffer TraceLights
{
    TraceLight Light[];
};

// The frame whose tables the hits are tested against.
TraceFrame GTraceFrame;

// Whether a candidate hit stops the ray: any opaque triangle, a masked one where its mask is set.
bool HitStops(uint Instance, uint Geometry, uint Primitive, vec2 Barycentrics)
{
    TraceInstance Record = GTraceFrame.Instances.Instance[min(Instance, GTraceFrame.NumInstances - 1u)];
    if (Geometry != Record.Geometry)
        return true;
    MaskedTri Tri = Record.Tris.Tri[min(Primitive, max(Record.NumTris, 1u) - 1u)];
    TraceMask Mask = GTraceFrame.Masks.Mask[min(Tri.Mask, GTraceFrame.NumMasks - 1u)];
    uint Bit = MaskBitOf(Tri.UV0, Tri.UV1, Tri.UV2, Barycentrics, uvec2(Mask.USize, Mask.VSize));
    return ((Mask.Bits.Word[Bit >> 5] >> (Bit & 31u)) & 1u) != 0u;
}

// Walks a started query, passing over candidates whose custom index is Ignore or Also and
// confirming the rest that HitStops stops.
void WalkQuery(rayQueryEXT Query, uint Ignore, uint Also)
{
    while (rayQueryProceedEXT(Query))
    {
        if (rayQueryGetIntersectionTypeEXT(Query, false) != gl_RayQueryCandidateIntersectionTriangleEXT)
            continue;
        uint Custom = rayQueryGetIntersectionInstanceCustomIndexEXT(Query, false);
        if (Custom == Ignore || Custom == Also)
            continue;
        if (HitStops(rayQueryGetIntersectionInstanceIdEXT(Query, false), rayQueryGetIntersectionGeometryIndexEXT(Query, false),
                     rayQueryGetIntersectionPrimitiveIndexEXT(Query, false), rayQueryGetIntersectionBarycentricsEXT(Query, false)))
            rayQueryConfirmIntersectionEXT(Query);
    }
}

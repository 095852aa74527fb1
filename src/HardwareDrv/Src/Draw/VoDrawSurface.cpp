// BSP surfaces: the texture and its light map in one pass when the device multitextures and
// the surface has no macro texture, otherwise a pass per layer, each later one modulating what
// the first drew; then the detail texture in three rounds of nearer distances, or else the fog
// map; in the editor a selected surface gets an overlay.
//
// The first pass keeps every vertex's position and its (u, v) on the surface's mapping in a
// process-wide scratch array that later passes read; the array is freed at exit.
#include <algorithm>
#include <vector>

#include "Batch/VoPolyFlags.h"
#include "CoreGlobals.h"
#include "VoDrawList.h"
#include "VoHardwareRenderDevice.h"
#include "VoSceneFrame.h"
#include "VoSurfaceInfo.h"
#include "VoTexture.h"
#include "VoTransformedPoint.h"
#include "VoVertexColor.h"

namespace
{
constexpr uint32_t PF_Selected = 0x2000000;
constexpr float DETAIL_DISTANCE = 380.0f;
constexpr float DETAIL_STEP = 4.223f;
constexpr int32_t DETAIL_ROUNDS = 3;
constexpr uint32_t DETAIL_DEPTH_BIAS = 15;
constexpr float LIGHT_MAP_CENTRE = 0.5f; // light-map texels sit at the lattice points
constexpr uint8_t DETAIL_GREY = 128;

// One vertex of the surface as the first pass placed it.
struct FSurfaceVertex
{
    float X, Y, Z, W; // viewport position and depth mapping
    float U, V;       // on the surface's mapping, before any layer's pan and scale
    float Depth;      // the point's view depth, for the detail rounds
};

// The surface drawing's scratch: grown to the largest surface, released by its exit record.
std::vector<FSurfaceVertex> GSurfaceScratch;

float Dot(const FVector& A, const FVector& B)
{
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}

FPlane Times(const FPlane& A, const FPlane& B)
{
    return FPlane(A.X * B.X, A.Y * B.Y, A.Z * B.Z, A.W * B.W);
}

// Texture coordinates of a layer at a scratch vertex: c is the layer's texel centre offset.
void LayerCoords(const FSurfaceVertex& Point, const FTextureInfo& Layer, const FTextureStage& Stage, float c,
                 float* Out)
{
    Out[0] = (Point.U - Layer.Pan.X + c * Layer.UScale) * Stage.UFactor;
    Out[1] = (Point.V - Layer.Pan.Y + c * Layer.VScale) * Stage.VFactor;
}

int32_t CountPoints(const FSavedPolygon* Polys)
{
    int32_t Count = 0;
    for (const FSavedPolygon* Poly = Polys; Poly; Poly = Poly->Next)
        Count += Poly->NumPts;
    return Count;
}

// The detail round's cut of one polygon, at most one vertex more than it has.
std::vector<FHardwareVertex> GDetailScratch;

// One polygon of a detail round cut at depth Distance into GDetailScratch: a vertex on every
// crossing edge, fully faded, and the vertices in front faded by how near they are to it.
int32_t ClipDetailPolygon(const FSavedPolygon& Poly, const FSurfaceVertex* Points, const FSceneFrame& Frame,
                          const FTextureInfo& Detail, const FTextureStage& Stage, float Distance, float Scale,
                          float DepthScale, float DepthBias)
{
    const int32_t n = Poly.NumPts;
    if (GDetailScratch.size() < static_cast<size_t>(n) + 1)
        GDetailScratch.resize(static_cast<size_t>(n) + 1);
    int32_t Count = 0;
    auto Add = [&](float X, float Y, float W, float U, float V, uint8_t Alpha) {
        FHardwareVertex& Vertex = GDetailScratch[Count++] = FHardwareVertex{};
        SetPosition(Vertex, X, Y, W, DepthScale, DepthBias);
        Vertex.TexCoord[0] = (U - Detail.Pan.X) * Stage.UFactor * Scale;
        Vertex.TexCoord[1] = (V - Detail.Pan.Y) * Stage.VFactor * Scale;
        Vertex.Diffuse.B = Vertex.Diffuse.G = Vertex.Diffuse.R = DETAIL_GREY;
        Vertex.Diffuse.A = Alpha;
    };
    for (int32_t i = 0; i < n; i++)
    {
        const int32_t Before = (i + n - 1) % n;
        const FSurfaceVertex& Previous = Points[Before];
        const FSurfaceVertex& Current = Points[i];
        if ((Previous.Depth < Distance) != (Current.Depth < Distance))
        {
            const FTransformedPoint& P0 = *Poly.Points()[Before];
            const FTransformedPoint& P1 = *Poly.Points()[i];
            const float t = (Current.Depth - Distance) / (Current.Depth - Previous.Depth);
            auto Lerp = [t](float From, float To) { return To + (From - To) * t; };
            const float X = Lerp(P0.PixelX * Previous.Depth, P1.PixelX * Current.Depth) / Distance;
            const float Y = Lerp(P0.PixelY * Previous.Depth, P1.PixelY * Current.Depth) / Distance;
            Add(static_cast<float>(Frame.OriginX) + X - 0.5f, static_cast<float>(Frame.OriginY) + Y - 0.5f,
                1.0f / Distance, Lerp(Previous.U, Current.U), Lerp(Previous.V, Current.V), 0);
        }
        if (Current.Depth < Distance)
        {
            const float Fade = std::min(255.0f, (Distance / Current.Depth - 1.0f) * 100.0f + 0.5f);
            Add(Current.X, Current.Y, Current.W, Current.U, Current.V, static_cast<uint8_t>(Fade));
        }
    }
    return Count;
}
}

// The first pass: every polygon placed, its mapping kept, with stage 0 (and stage 1 for the
// light map of a one-pass surface).
void UHardwareRenderDevice::EmitSurfaceFirstPass(FSceneFrame& Frame, FSurfaceInfo& Surface, FSurfaceFacet& Facet,
                                                 const FHardwareColor& Diffuse, UBOOL OnePass)
{
    const FCoords& Map = Facet.MapCoords;
    const FTextureStage& Base = RenderState.Stages[0];
    const FTextureStage& Light = RenderState.Stages[1];
    FSurfaceVertex* Scratch = GSurfaceScratch.data();
    for (const FSavedPolygon* Poly = Facet.Polys; Poly; Poly = Poly->Next)
    {
        Stats.Polygons++;
        FHardwareVertex* Vertex = AddFan(Poly->NumPts);
        for (int32_t i = 0; i < Poly->NumPts; i++, Vertex++, Scratch++)
        {
            const FTransformedPoint& Point = *Poly->Points()[i];
            const float W = Point.ProjScale * Frame.InvProjection.Z;
            SetPosition(*Vertex, static_cast<float>(Frame.OriginX) + Point.PixelX - 0.5f,
                        static_cast<float>(Frame.OriginY) + Point.PixelY - 0.5f, W, DepthMappingScale,
                        DepthMappingBias);
            const FVector Offset = Point.ViewPoint - Map.Origin;
            *Scratch = FSurfaceVertex{Vertex->Position[0], Vertex->Position[1], Vertex->Position[2], W,
                                      Dot(Offset, Map.XAxis), Dot(Offset, Map.YAxis), Point.ViewPoint.Z};
            LayerCoords(*Scratch, *Surface.Texture, Base, 0.0f, Vertex->TexCoord);
            if (OnePass)
                LayerCoords(*Scratch, *Surface.LightMap, Light, LIGHT_MAP_CENTRE, Vertex->TexCoord + 2);
            Vertex->Diffuse = Diffuse;
        }
    }
}

// A later pass: the layer bound to stage 0, every polygon again from the scratch.
void UHardwareRenderDevice::EmitSurfaceLayer(FSurfaceFacet& Facet, FTextureInfo& Layer, float Centre,
                                             const FHardwareColor& Diffuse)
{
    const FTextureStage& Stage = RenderState.Stages[0];
    const FSurfaceVertex* Scratch = GSurfaceScratch.data();
    for (const FSavedPolygon* Poly = Facet.Polys; Poly; Poly = Poly->Next)
    {
        Stats.Polygons++;
        FHardwareVertex* Vertex = AddFan(Poly->NumPts);
        for (int32_t i = 0; i < Poly->NumPts; i++, Vertex++, Scratch++)
        {
            SetPosition(*Vertex, Scratch->X, Scratch->Y, Scratch->W, DepthMappingScale, DepthMappingBias);
            LayerCoords(*Scratch, Layer, Stage, Centre, Vertex->TexCoord);
            Vertex->Diffuse = Diffuse;
        }
    }
}

// The detail texture in three rounds, each nearer and finer: the part of every polygon in
// front of the round's distance, faded out towards it.
void UHardwareRenderDevice::EmitSurfaceDetail(FSceneFrame& Frame, FSurfaceFacet& Facet, FTextureInfo& Detail)
{
    if (!GIsEditor && Detail.Texture)
        Detail.Texture->MaxColor = FColor(0xFF, 0xFF, 0xFF, 0xFF);
    bool Bound = false;
    float Distance = DETAIL_DISTANCE, Scale = 1.0f;
    for (int32_t Round = 0; Round < DETAIL_ROUNDS; Round++, Distance /= DETAIL_STEP, Scale *= DETAIL_STEP)
    {
        const FSurfaceVertex* Scratch = GSurfaceScratch.data();
        for (const FSavedPolygon* Poly = Facet.Polys; Poly; Scratch += Poly->NumPts, Poly = Poly->Next)
        {
            const int32_t n = Poly->NumPts;
            if (std::none_of(Scratch, Scratch + n, [&](const FSurfaceVertex& P) { return P.Depth < Distance; }))
                continue;
            if (!Bound)
            {
                SetBlendState(PolyFlag::Modulated);
                RenderState.TextureMode = TEXMODE_Detail;
                RenderState.DepthBias = DETAIL_DEPTH_BIAS;
                CacheTexture(0, Detail, PolyFlag::Modulated, 0);
                Bound = true;
            }
            const int32_t Count = ClipDetailPolygon(*Poly, Scratch, Frame, Detail, RenderState.Stages[0], Distance,
                                                    Scale, DepthMappingScale, DepthMappingBias);
            if (Count < 3)
                continue;
            Stats.Polygons++;
            std::copy_n(GDetailScratch.data(), Count, AddFan(Count));
        }
    }
    if (Bound)
    {
        RenderState.TextureMode = TEXMODE_Textured;
        RenderState.DepthBias = 0;
    }
}

// The editor's selection: every polygon again, adding a bluish tint.
void UHardwareRenderDevice::EmitSurfaceSelection(FSurfaceFacet& Facet, uint32_t PolyFlags)
{
    SetBlendState(PolyFlag::Modulated | PolyFlag::Translucent | PolyFlag::Masked | PolyFlag::AddNothing);
    FHardwareRenderState& State = RenderState;
    State.Blending = 1;
    State.SourceBlend = BLEND_One;
    State.DestinationBlend = BLEND_OneMinusSourceColor;
    State.TextureMode = TEXMODE_Untextured;
    State.VertexFog = 1;
    State.DepthCompare = (PolyFlags & PolyFlag::Masked) ? DEPTH_LessEqual : DEPTH_Equal;
    FHardwareColor Tint;
    Tint.B = 60;
    Tint.G = 5;
    Tint.R = 10;
    Tint.A = 255;
    const FSurfaceVertex* Scratch = GSurfaceScratch.data();
    for (const FSavedPolygon* Poly = Facet.Polys; Poly; Poly = Poly->Next)
    {
        FHardwareVertex* Vertex = AddFan(Poly->NumPts);
        for (int32_t i = 0; i < Poly->NumPts; i++, Vertex++, Scratch++)
        {
            SetPosition(*Vertex, Scratch->X, Scratch->Y, Scratch->W, DepthMappingScale, DepthMappingBias);
            Vertex->Specular = Tint;
        }
    }
    State.TextureMode = TEXMODE_Textured;
    State.DepthCompare = DEPTH_LessEqual;
    State.VertexFog = 0;
    SetBlendState(0);
}

void UHardwareRenderDevice::DrawSurface(FSceneFrame* Frame, FSurfaceInfo& Surface, FSurfaceFacet& Facet)
{
    Stats.Surfaces++;
    FTextureInfo* Detail = (Surface.FogMap || !DetailTextures) ? nullptr : Surface.DetailTexture;
    const bool Selected = GIsEditor && (Surface.PolyFlags & PF_Selected);
    const size_t Points = static_cast<size_t>(CountPoints(Facet.Polys));
    if (GSurfaceScratch.size() < Points)
        GSurfaceScratch.resize(Points + Points * 3 / 8 + 32);
    const uint32_t PolyFlags = Surface.PolyFlags;
    // The trace record shades the pass that carries the light map.
    const uint64_t TraceRecord = TracedActive ? SurfaceTraceData(*Frame, Surface, Facet) : 0;
    if (TracedActive)
        TraceFlag = SceneFlags::SurfaceTrace;
    CacheTexture(0, *Surface.Texture, PolyFlags, 0);
    const bool OnePass = UseMultitexture && Surface.LightMap && !Surface.MacroTexture;
    if (OnePass)
    {
        TraceData = TraceRecord;
        CacheTexture(1, *Surface.LightMap, PolyFlags, 0);
        SetBlendState(PolyFlags | PolyFlag::SecondStage);
        const FHardwareColor Diffuse =
            HardwareColorOf(Times(RenderState.Stages[0].Color, RenderState.Stages[1].Color), 255);
        EmitSurfaceFirstPass(*Frame, Surface, Facet, Diffuse, 1);
    }
    else
    {
        SetBlendState(PolyFlags & ~PolyFlag::SecondStage);
        FPlane Running = RenderState.Stages[0].Color;
        const bool Alone = !Surface.MacroTexture && !Surface.LightMap;
        EmitSurfaceFirstPass(*Frame, Surface, Facet, HardwareColorOf(Alone ? Running : FPlane(1, 1, 1, 1), 255), 0);
        const std::pair<FTextureInfo*, float> Layers[2] = {{Surface.MacroTexture, 0.0f},
                                                           {Surface.LightMap, LIGHT_MAP_CENTRE}};
        for (int32_t i = 0; i < 2; i++)
        {
            FTextureInfo* Layer = Layers[i].first;
            if (!Layer)
                continue;
            SetBlendState(PolyFlag::Modulated);
            if (PolyFlags & PolyFlag::Masked)
                RenderState.DepthCompare = DEPTH_Equal;
            CacheTexture(0, *Layer, PolyFlag::Modulated, 0);
            Running = Times(Running, RenderState.Stages[0].Color);
            TraceData = Layer == Surface.LightMap ? TraceRecord : 0;
            const bool Last = i == 1 || !Surface.LightMap;
            EmitSurfaceLayer(Facet, *Layer, Layers[i].second, HardwareColorOf(Last ? Running : FPlane(1, 1, 1, 1), 255));
        }
    }
    TraceData = 0;
    if (Detail)
    {
        if (PolyFlags & PolyFlag::Masked)
            RenderState.DepthCompare = DEPTH_Equal;
        EmitSurfaceDetail(*Frame, Facet, *Detail);
    }
    else if (Surface.FogMap)
    {
        SetBlendState(PolyFlag::Premultiplied);
        if (PolyFlags & PolyFlag::Masked)
            RenderState.DepthCompare = DEPTH_Equal;
        CacheTexture(0, *Surface.FogMap, PolyFlag::Premultiplied, 0);
        EmitSurfaceLayer(Facet, *Surface.FogMap, LIGHT_MAP_CENTRE, HardwareColorOf(RenderState.Stages[0].Color, 255));
    }
    RenderState.DepthCompare = DEPTH_LessEqual;
    if (Selected)
        EmitSurfaceSelection(Facet, PolyFlags);
}

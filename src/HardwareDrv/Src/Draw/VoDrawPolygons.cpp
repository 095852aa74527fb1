// Mesh and sprite polygons and tiles: a texture on stage 0, the render state from PolyFlags,
// then a fan of vertices.
#include "Batch/VoPolyFlags.h"
#include "VoHardwareRenderDevice.h"
#include "VoSceneFrame.h"
#include "VoTexture.h"
#include "VoTransformedPoint.h"
#include "VoVertexColor.h"

namespace
{
constexpr uint8_t VERTEX_FOG_ALPHA = 120;
// Modulated polygons and tiles take this grey in place of their light, texture and tile colours.
constexpr uint8_t MODULATED_GREY = 240;

// Screen position plus the frame's offset less half a pixel; W from the point's reciprocal
// depth and the frame's factor; Z from W through the depth mapping.
void SetPointPosition(FHardwareVertex& Vertex, const FSceneFrame& Frame, const FTransVertex& Point,
                      float DepthScale, float DepthBias)
{
    // An origin of 100 and a PixelX of 50 give 149.5.
    SetPosition(Vertex, static_cast<float>(Frame.OriginX) + Point.PixelX - 0.5f,
                static_cast<float>(Frame.OriginY) + Point.PixelY - 0.5f, Point.ProjScale * Frame.InvProjection.Z,
                DepthScale, DepthBias);
}

FHardwareColor Grey(uint8_t Level, uint8_t Alpha)
{
    FHardwareColor Color;
    Color.B = Color.G = Color.R = Level;
    Color.A = Alpha;
    return Color;
}

// Blue, green, red of Value(channel) for the light channels X, Y, Z (red, green, blue).
template<class F> FHardwareColor ChannelsOf(F Value, uint8_t Alpha)
{
    // Value is called with 0, 1 and 2 and returns a channel where 1.0 stands for 255; Alpha is
    // stored unchanged.
    FHardwareColor Color;
    Color.R = RoundToByte(Value(0) * 255.0f);
    Color.G = RoundToByte(Value(1) * 255.0f);
    Color.B = RoundToByte(Value(2) * 255.0f);
    Color.A = Alpha;
    return Color;
}

float Channel(const FPlane& Plane, int32_t Index)
{
    return Index == 0 ? Plane.X : Index == 1 ? Plane.Y : Plane.Z;
}
}

void UHardwareRenderDevice::DrawGouraudPolygon(FSceneFrame* Frame, FTextureInfo& Info, FTransVertex** Pts,
                                               int32_t NumPts, uint32_t PolyFlags, FSpanBuffer*)
{
    Stats.Polygons++;
    // The comparison holds only if the fog bit is set and none of the four blend bits is:
    // VertexFog with Masked passes, VertexFog with Modulated does not.
    const bool VertexFog = UseVertexFog && (PolyFlags & (PolyFlag::VertexFog | PolyFlag::Darken |
                                                         PolyFlag::AlphaBlend | PolyFlag::Modulated |
                                                         PolyFlag::Translucent)) == PolyFlag::VertexFog;
    const uint8_t Alpha = VertexFog ? VERTEX_FOG_ALPHA : 255;
    CacheTexture(0, Info, PolyFlags, 0);
    // These vertices carry coordinates for stage 0 only, so the second stage is switched off
    // whatever the caller's flags say.
    SetBlendState(PolyFlags & ~PolyFlag::SecondStage);
    // Set before AddFan, which builds the state key from it. Alpha-blended and modulated polygons
    // are left out because their branches below write no Over colour.
    OverbrightPolygon = UnclampedLightMapsOn && !(PolyFlags & (PolyFlag::AlphaBlend | PolyFlag::Modulated));
    if (TracedActive)
    {
        // The trace data and its flag also go into the key, so they too must be set before AddFan.
        TraceData = MeshTraceData(PolyFlags);
        TraceFlag = SceneFlags::PolygonTrace;
    }
    const FTextureStage& Stage = RenderState.Stages[0];
    const FPlane& Tex = Stage.Color;
    // All state has to be final here: AddFan compares the key and may draw the pending batch.
    FHardwareVertex* Vertex = AddFan(NumPts);
    for (int32_t i = 0; i < NumPts; i++, Vertex++)
    {
        const FTransVertex& Point = *Pts[i];
        if (TraceData)
            SetVertexShares(*Vertex, Point);
        SetPointPosition(*Vertex, *Frame, Point, DepthMappingScale, DepthMappingBias);
        // U is in texture units and the stage's factor scales it: with a factor of 1/256, a U of
        // 128 becomes 0.5.
        Vertex->TexCoord[0] = Point.U * Stage.UFactor;
        Vertex->TexCoord[1] = Point.V * Stage.VFactor;
        const FPlane& Light = Point.Light;
        if (PolyFlags & PolyFlag::AlphaBlend)
        {
            // ColorScale dims both colour and alpha. With unclamped light maps on, light is capped
            // at 1 first: light 1.5, texture colour 0.8 and scale 0.5 give 0.4, not 0.6. Alpha is
            // cut to a whole byte, so 0.5 gives 127.
            const float Scale = ColorScale;
            const bool Clamp = UnclampedLightMapsOn;
            Vertex->Diffuse = ChannelsOf(
                [&](int32_t c) {
                    const float L = Clamp ? std::min(Channel(Light, c), 1.0f) : Channel(Light, c);
                    return L * Channel(Tex, c) * Scale;
                },
                static_cast<uint8_t>(std::clamp(Scale * 255.0f, 0.0f, 255.0f)));
            continue;
        }
        // AlphaBlend is tested before Modulated, the same order in which ChooseBlending picks the
        // blend factors.
        if (PolyFlags & PolyFlag::Modulated)
        {
            Vertex->Diffuse = Grey(MODULATED_GREY, 255);
            continue;
        }
        if (OverbrightPolygon)
        {
            // The product of texture colour and light is split in two: 0.9 x 1.5 = 1.35 puts 1.0
            // into Diffuse and 0.35 into Over. Anything above 2 is lost.
            Vertex->Diffuse =
                ChannelsOf([&](int32_t c) { return std::min(1.0f, Channel(Tex, c) * Channel(Light, c)); }, Alpha);
            Vertex->Over = ChannelsOf(
                [&](int32_t c) { return std::clamp(Channel(Tex, c) * Channel(Light, c) - 1.0f, 0.0f, 1.0f); }, 0);
        }
        else
            Vertex->Diffuse = ChannelsOf([&](int32_t c) { return Channel(Tex, c) * Channel(Light, c); }, Alpha);
        // The two branches that continue early miss no fog, since VertexFog is false for their
        // flags.
        if (VertexFog)
            Vertex->Specular = ChannelsOf([&](int32_t c) { return Channel(Point.Fog, c); }, 255);
    }
    // Every later fan reads both members, so leaving them set would make the next tile overbright
    // or traced.
    OverbrightPolygon = 0;
    TraceData = 0;
}

// A tile of a palette whose middle entry is see-through blends as (one, one minus source
// alpha) unless it is translucent. The span and fog arguments are not used.
void UHardwareRenderDevice::DrawTile(FSceneFrame* Frame, FTextureInfo& Info, float X, float Y, float XL, float YL,
                                     float U, float V, float UL, float VL, FSpanBuffer*, float Z, FPlane Color,
                                     FPlane, uint32_t PolyFlags)
{
    Stats.Tiles++;
    PolyFlags &= ~PolyFlag::SecondStage;
    // Added before the two calls below so that both see it. A tile that is also modulated or
    // alpha-blended keeps that blending, because those come earlier in BLEND_PRECEDENCE.
    if (Info.Palette && !(PolyFlags & PolyFlag::Translucent) && Info.Palette[128].A != 255)
        PolyFlags |= PolyFlag::Premultiplied;
    SetBlendState(PolyFlags);
    CacheTexture(0, Info, PolyFlags, 0);
    const FTextureStage& Stage = RenderState.Stages[0];
    // Z is a divisor and must not be 0. All four corners share one W, so the tile lies at a single
    // depth; a Z of 4 gives 0.25.
    const float W = 1.0f / Z;
    const float Left = static_cast<float>(Frame->OriginX) + X - 0.5f;
    const float Top = static_cast<float>(Frame->OriginY) + Y - 0.5f;
    // The corners run around the rectangle, top left, bottom left, bottom right, top right, so the
    // fan's two triangles fill it; another order would make them overlap.
    const float Corners[4][4] = {
        {Left, Top, U, V}, {Left, Top + YL, U, V + VL}, {Left + XL, Top + YL, U + UL, V + VL}, {Left + XL, Top, U + UL, V}};
    // The alpha is 255 in both cases, so Color.W does not make a tile fade.
    const FHardwareColor Diffuse =
        (PolyFlags & PolyFlag::Modulated)
            ? Grey(MODULATED_GREY, 255)
            : HardwareColorOf(FPlane(Stage.Color.X * Color.X, Stage.Color.Y * Color.Y, Stage.Color.Z * Color.Z,
                                     Stage.Color.W * Color.W),
                              255);
    FHardwareVertex* Vertex = AddFan(4);
    for (const auto& Corner : Corners)
    {
        SetPosition(*Vertex, Corner[0], Corner[1], W, DepthMappingScale, DepthMappingBias);
        Vertex->TexCoord[0] = Corner[2] * Stage.UFactor;
        Vertex->TexCoord[1] = Corner[3] * Stage.VFactor;
        Vertex->Diffuse = Diffuse;
        Vertex++;
    }
}

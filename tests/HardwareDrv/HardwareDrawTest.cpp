// The hardware base's drawing operations over RB: the vertices each one hands to the backend,
// computed here from the inputs as the operations are described, and the state keys they bind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "HardwareSceneSupport.h"
#include "SurfaceFixtureSupport.h"
#include "TextureFixtureSupport.h"
#include "VoDrawList.h"
#include "VoSceneFrame.h"
#include "VoSurfaceInfo.h"
#include "VoTransformedPoint.h"

namespace
{
// Each test starts a recording backend, draws between Lock and Unlock, and then reads the recorded
// calls back, comparing vertices, indices and state with values worked out from the same inputs.
// The helpers supply those inputs: a polygon with its pointer array, a frame with an offset and a
// depth factor, and textures from fixtures. Several cases often share one backend, so each case
// empties the call list and sets the device options it depends on before drawing. Positions and
// weights are mostly compared exactly, while texture coordinates are allowed a few float steps.
struct FPointInput
{
    float X, Y, ProjScale, U, V;
    FPlane Light, Fog;
};

// Transformed points as the renderer hands them to DrawGouraudPolygon.
struct FPolygon
{
    std::vector<FTransVertex> Points;
    std::vector<FTransVertex*> Pointers;

    explicit FPolygon(const std::vector<FPointInput>& Inputs)
    {
        // Points gets its full size before any address is taken, because growing it later would
        // leave Pointers dangling. For the same reason a copy of an FPolygon would still point
        // into the original.
        Points.resize(Inputs.size());
        for (size_t i = 0; i < Inputs.size(); i++)
        {
            FTransVertex& P = Points[i];
            // Clears the fields that the inputs don't cover, so a draw never reads leftover
            // memory.
            std::memset(static_cast<void*>(&P), 0, sizeof(P));
            P.PixelX = Inputs[i].X;
            P.PixelY = Inputs[i].Y;
            P.ProjScale = Inputs[i].ProjScale;
            P.U = Inputs[i].U;
            P.V = Inputs[i].V;
            P.Light = Inputs[i].Light;
            P.Fog = Inputs[i].Fog;
        }
        for (FTransVertex& P : Points)
            Pointers.push_back(&P);
    }
};

// A frame at (10, 20) in the viewport whose reciprocal depths become weights by a factor 1/2.
FSceneFrame MakeFrame()
{
    FSceneFrame Frame;
    Frame.OriginX = 10;
    Frame.OriginY = 20;
    Frame.X = 320;
    Frame.Y = 240;
    // Only Z matters for the weights: a ProjScale of 2 gives W = 2 * 0.5 = 1.
    Frame.InvProjection = FVector(0, 0, 0.5f);
    return Frame;
}

// Clamps before rounding to nearest, so 0.5 gives 127.5 and then 128, while 1.5 stops at 255
// instead of wrapping in the byte.
uint8_t Round255(float Value)
{
    return uint8_t(std::floor(std::clamp(Value * 255.0f, 0.0f, 255.0f) + 0.5f));
}

// The order is blue, green, red, alpha, so every expected list in these tests has to be written
// that way round.
std::vector<uint8_t> Bytes(const FHardwareColor& C)
{
    return {C.B, C.G, C.R, C.A};
}

// The weights come out as 1, 0.5 and 0.25 under MakeFrame. The second vertex has red 1.5 and blue
// 2.5, which exercises both the clamp to 1 and the part of the light above it.
const std::vector<FPointInput> TRIANGLE = {
    {100.0f, 50.0f, 2.0f, 0.0f, 0.0f, FPlane(0.5f, 0.25f, 1.0f, 0), FPlane(0.1f, 0.2f, 0.3f, 1)},
    {140.5f, 60.0f, 1.0f, 4.0f, 0.0f, FPlane(1.5f, 0.5f, 2.5f, 0), FPlane(0.0f, 0.0f, 0.0f, 0)},
    {120.0f, 90.25f, 0.5f, 2.0f, 6.0f, FPlane(0.0f, 0.8f, 0.3f, 0), FPlane(1.0f, 1.0f, 1.0f, 1)},
};

// The one batch of a frame that draws Draw.
template<class F> const FRecordedCall* DrawOneBatch(FStartedBackend& Started, F Draw)
{
    // The recorded batches are counted from the last time Calls was emptied, so callers that draw
    // more than once clear it first. They are read after Unlock, so geometry gathered up to the
    // end of the frame is included.
    Started.Lock();
    Draw();
    Started.Device->Unlock(1);
    const auto Batches = Started.Device->CallsOf("DrawBatch");
    // An ASSERT can't be used in a function that returns a value, so a missing batch comes back as
    // null and the caller asserts on it.
    EXPECT_EQ(Batches.size(), 1u);
    return Batches.empty() ? nullptr : Batches.back();
}
}

struct FGouraudCase
{
    uint32_t PolyFlags;
    UBOOL UseVertexFog, Unclamped;
    // Passed to SetColorScale for every case, but the expected colours use it only when PolyFlags
    // has 0x20000.
    float ColorScale;
};

// Positions, depth, texture coordinates and every colour rule of a Gouraud polygon.
HARDWARE_TEST(HardwareDraw, GouraudPolygonsFillTheirVertices)
{
    // The second and third cases differ only in bit 0x4, which is enough to turn the fog off. The
    // fourth and fifth differ only in Unclamped, which limits the light to 1 before it is scaled.
    const FGouraudCase Cases[] = {
        {0, 0, 0, 0.0f},          {0x40000000, 1, 0, 0.0f}, {0x40000004, 1, 0, 0.0f}, {0x20000, 0, 0, 0.5f},
        {0x20000, 0, 1, 0.5f},    {0x40, 0, 0, 0.0f},       {0, 0, 1, 0.0f},          {0x40000000, 1, 1, 0.0f},
    };
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    FSceneFrame Frame = MakeFrame();
    FTextureFixture Texture(3, TEXF_P8, {{4, 8}});
    // U is divided by width times scale, 4 * 2 = 8, so the second vertex's U of 4 becomes 0.5.
    Texture.Info.UScale = 2.0f;
    for (const FGouraudCase& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << Case.PolyFlags << " fog " << Case.UseVertexFog
                                        << " unclamped " << Case.Unclamped);
        // The device outlives the case, so all three settings are written each time, zeros
        // included.
        Device->UseVertexFog = Case.UseVertexFog;
        Device->UnclampedLightMapsOn = Case.Unclamped;
        Device->SetColorScale(Case.ColorScale);
        Device->Calls.clear();
        FPolygon Polygon(TRIANGLE);
        const FRecordedCall* Batch = DrawOneBatch(Started, [&] {
            Device->DrawGouraudPolygon(&Frame, Texture.Info, Polygon.Pointers.data(), 3, Case.PolyFlags, nullptr);
        });
        ASSERT_NE(Batch, nullptr);
        EXPECT_EQ(Device->Stats.Polygons, 1);
        ASSERT_EQ(Batch->Vertices.size(), 3u);
        EXPECT_EQ(Batch->Indices, (std::vector<uint32_t>{0, 1, 2}));
        // Fog needs the option and 0x40000000, with none of the mask's other bits set: 0x40000004
        // & 0x60020044 is 0x40000004, so that case is not fogged.
        const bool Fogged = Case.UseVertexFog && (Case.PolyFlags & 0x60020044) == 0x40000000;
        // Either of the bits 0x20000 and 0x40 rules out the overbright colour, even with Unclamped
        // on.
        const bool Overbright = Case.Unclamped && !(Case.PolyFlags & 0x20040);
        EXPECT_EQ((Batch->State.Scene.Flags & SceneFlags::Overbright) != 0, Overbright);
        // The polygon's overbright mark must not outlast the draw, or it would affect the next
        // one.
        EXPECT_EQ(Device->OverbrightPolygon, 0u);
        for (size_t i = 0; i < 3; i++)
        {
            const FPointInput& In = TRIANGLE[i];
            const FHardwareVertex& V = Batch->Vertices[i];
            const float W = In.ProjScale * 0.5f;
            EXPECT_EQ(V.Position[0], 10.0f + In.X - 0.5f);
            EXPECT_EQ(V.Position[1], 20.0f + In.Y - 0.5f);
            EXPECT_EQ(V.Position[3], W);
            // This equals 1.000030517578125 * (1 - W): a weight of 1 gives depth 0, and 0.25 gives
            // about 0.75, with values nearing the far end as W falls to 0.
            EXPECT_EQ(V.Position[2], W * -1.000030517578125f + 1.000030517578125f);
            EXPECT_FLOAT_EQ(V.TexCoord[0], In.U / (4 * 2.0f));
            EXPECT_FLOAT_EQ(V.TexCoord[1], In.V / 8);
            const float L[3] = {In.Light.X, In.Light.Y, In.Light.Z};
            const float F[3] = {In.Fog.X, In.Fog.Y, In.Fog.Z};
            // Specular and Over start as four zero bytes, which is what a vertex must hold when
            // neither fog nor overbright applies.
            std::vector<uint8_t> Diffuse, Specular(4, 0), Over(4, 0);
            if (Case.PolyFlags & 0x20000)
            {
                for (int c : {2, 1, 0})
                    Diffuse.push_back(Round255((Case.Unclamped ? std::min(L[c], 1.0f) : L[c]) * Case.ColorScale));
                // Alpha is cut off, not rounded: 0.5 * 255 = 127.5 gives 127 here, while a colour
                // channel of the same value gives 128.
                Diffuse.push_back(uint8_t(Case.ColorScale * 255.0f));
            }
            else if (Case.PolyFlags & 0x40)
                Diffuse = {240, 240, 240, 255};
            else
            {
                for (int c : {2, 1, 0})
                    Diffuse.push_back(Round255(Overbright ? std::min(1.0f, L[c]) : L[c]));
                // A fogged vertex carries alpha 120 in place of 255, alongside the fog colour in
                // Specular.
                Diffuse.push_back(Fogged ? 120 : 255);
                // Over takes what Diffuse loses to its clamp, limited to 1 again: red 1.5 leaves
                // 0.5 and so 128, while blue 2.5 leaves 1.5 and so 255. Its alpha stays 0.
                if (Overbright)
                    Over = {Round255(std::clamp(L[2] - 1.0f, 0.0f, 1.0f)), Round255(std::clamp(L[1] - 1.0f, 0.0f, 1.0f)),
                            Round255(std::clamp(L[0] - 1.0f, 0.0f, 1.0f)), 0};
                if (Fogged)
                    Specular = {Round255(F[2]), Round255(F[1]), Round255(F[0]), 255};
            }
            EXPECT_EQ(Bytes(V.Diffuse), Diffuse) << "vertex " << i;
            EXPECT_EQ(Bytes(V.Specular), Specular) << "vertex " << i;
            EXPECT_EQ(Bytes(V.Over), Over) << "vertex " << i;
        }
    }
}

// A tile: four corners from the frame's offset less half a pixel, W = 1 / Z, coordinates times
// the stage's factors, colour from the stage colour times the given one (240 grey modulated);
// a palette whose entry 128 is see-through blends unless the tile is translucent.
HARDWARE_TEST(HardwareDraw, TilesAreFansOfFourCorners)
{
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    FSceneFrame Frame = MakeFrame();
    FTextureFixture Texture(4, TEXF_P8, {{16, 16}});
    const FPlane Color(0.5f, 0.25f, 1.0f, 1.0f);
    for (uint32_t PolyFlags : {0u, 0x40u})
    {
        Device->Calls.clear();
        const FRecordedCall* Batch = DrawOneBatch(Started, [&] {
            // The tile is 64 x 32 at (30, 40), shows 8 x 12 texels from (2, 4), and lies at Z = 4.
            // The plane of nines is the second colour, which must leave Diffuse untouched.
            Device->DrawTile(&Frame, Texture.Info, 30, 40, 64, 32, 2, 4, 8, 12, nullptr, 4.0f, Color,
                             FPlane(9, 9, 9, 9), PolyFlags | 0x1000000);
        });
        ASSERT_NE(Batch, nullptr);
        EXPECT_EQ(Device->Stats.Tiles, 1);
        EXPECT_EQ(Batch->State.Scene.Flags & SceneFlags::SecondStage, 0u);
        // Each row is X, Y, U, V, going down the left side and back up the right. The left edge is
        // 10 + 30 - 0.5 = 39.5 and the right one 39.5 + 64 = 103.5; U runs from 2 to 2 + 8 = 10.
        const float Want[4][4] = {{39.5f, 59.5f, 2, 4}, {39.5f, 91.5f, 2, 16}, {103.5f, 91.5f, 10, 16},
                                  {103.5f, 59.5f, 10, 4}};
        FColor C;
        // The engine's own conversion gives the expected channels, so rounding agrees. The plane's
        // alpha of 0 is not used, since the tile's alpha is 255 in both cases.
        MakeColorFromPlane(C, FPlane(Color.X, Color.Y, Color.Z, 0.0f));
        const std::vector<uint8_t> Diffuse =
            PolyFlags ? std::vector<uint8_t>{240, 240, 240, 255} : std::vector<uint8_t>{C.B, C.G, C.R, 255};
        ASSERT_EQ(Batch->Vertices.size(), 4u);
        // The fan of four corners becomes two triangles that share corner 0 and the diagonal to
        // corner 2.
        EXPECT_EQ(Batch->Indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
        for (size_t i = 0; i < 4; i++)
        {
            const FHardwareVertex& V = Batch->Vertices[i];
            EXPECT_EQ(V.Position[0], Want[i][0]);
            EXPECT_EQ(V.Position[1], Want[i][1]);
            EXPECT_EQ(V.Position[3], 0.25f);
            EXPECT_EQ(V.Position[2], 0.25f * -1.000030517578125f + 1.000030517578125f);
            EXPECT_FLOAT_EQ(V.TexCoord[0], Want[i][2] / 16);
            EXPECT_FLOAT_EQ(V.TexCoord[1], Want[i][3] / 16);
            EXPECT_EQ(Bytes(V.Diffuse), Diffuse);
        }
    }
    // The first loop needs the palette as the fixture made it, so this change has to come after
    // it.
    Texture.Palette[128].A = 200;
    for (uint32_t PolyFlags : {0u, 0x4u})
    {
        Device->Calls.clear();
        const FRecordedCall* Batch = DrawOneBatch(Started, [&] {
            Device->DrawTile(&Frame, Texture.Info, 0, 0, 8, 8, 0, 0, 8, 8, nullptr, 1.0f, Color, Color, PolyFlags);
        });
        ASSERT_NE(Batch, nullptr);
        const uint32_t Bits = Batch->State.PipelineBits;
        // The mask leaves bit 0 out of the comparison. The two cases differ only in the field that
        // starts at bit 5: 5 there gives 166 for plain flags, and 3 gives 102 for 0x4.
        EXPECT_EQ(Bits & 0xFE, PolyFlags ? (2u | 1u << 2 | 3u << 5) : (2u | 1u << 2 | 5u << 5)) << PolyFlags;
    }
}

// Lines and point rectangles: untextured strips at W = 1 (Z = 0) inside the frame; the texture
// mode of what follows is kept.
HARDWARE_TEST(HardwareDraw, LinesAndPointsAreUntexturedStrips)
{
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    FSceneFrame Frame = MakeFrame();
    const FPlane Color(1.0f, 0.5f, 0.0f, 1.0f);
    FColor C;
    MakeColorFromPlane(C, Color);
    const std::vector<uint8_t> Diffuse = {C.B, C.G, C.R, 255};
    Started.Lock();
    Device->Draw2DLine(&Frame, Color, 0, FVector(1, 2, 0), FVector(30, 40, 0));
    // The corners are given as (5, 6) and (9, 12), with a depth of 0.5 that must not show in the
    // vertices.
    Device->Draw2DPoint(&Frame, Color, 0, 5, 6, 9, 12, 0.5f);
    // A plain fan after the strips forces a second batch, whose Textured flag shows that the
    // strips left the mode alone.
    Device->SetBlendState(0);
    Device->AddFan(3);
    Device->Unlock(1);
    const auto Batches = Device->CallsOf("DrawBatch");
    ASSERT_EQ(Batches.size(), 2u);
    const FRecordedCall& Lines = *Batches[0];
    EXPECT_EQ(Lines.Args[0], 1);
    EXPECT_EQ(Lines.State.Scene.Flags & SceneFlags::Textured, 0u);
    EXPECT_EQ(Batches[1]->State.Scene.Flags & SceneFlags::Textured, SceneFlags::Textured);
    // The first two rows are the line's ends, 10 + 1 - 0.5 = 10.5 and so on. The rectangle's far
    // edges lie one pixel inside the given corner, 10 + 9 - 1 - 0.5 = 17.5, and its fifth vertex
    // repeats the first to close the outline.
    const float Want[7][2] = {{10.5f, 21.5f}, {39.5f, 59.5f}, {14.5f, 25.5f}, {17.5f, 25.5f},
                              {17.5f, 30.5f}, {14.5f, 30.5f}, {14.5f, 25.5f}};
    ASSERT_EQ(Lines.Vertices.size(), 7u);
    // Each pair of indices is one segment. No pair joins vertices 1 and 2, so the line and the
    // outline stay apart although they share a batch.
    EXPECT_EQ(Lines.Indices, (std::vector<uint32_t>{0, 1, 2, 3, 3, 4, 4, 5, 5, 6}));
    for (size_t i = 0; i < 7; i++)
    {
        const FHardwareVertex& V = Lines.Vertices[i];
        EXPECT_EQ(V.Position[0], Want[i][0]) << i;
        EXPECT_EQ(V.Position[1], Want[i][1]) << i;
        EXPECT_EQ(V.Position[2], 0.0f);
        EXPECT_EQ(V.Position[3], 1.0f);
        EXPECT_EQ(Bytes(V.Diffuse), Diffuse);
    }
}

// The neutral flash draws nothing; any other covers the viewport with the flash fog, blended
// (one, source alpha) with alpha min(1, 2 x flash scale), always in front; the state returns.
HARDWARE_TEST(HardwareDraw, TheScreenFlashCoversTheViewport)
{
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    Started.Lock();
    // Lock passed scales of 0.5 and no fog. Blended, that would add black and multiply the screen
    // by min(1, 2 * 0.5) = 1, so leaving the draw out changes nothing.
    Device->DrawScreenFlash();
    Device->Unlock(1);
    EXPECT_EQ(Device->CountOf("SetState"), 0u);
    EXPECT_EQ(Device->CountOf("DrawBatch"), 0u);

    const FPlane Fog(0.2f, 0.4f, 0.6f, 0.0f);
    // The scales give alphas of 0, 0.6 and, from 1.8 limited to 1, fully 1. The first one still
    // has to draw, since it is not neutral.
    for (float Scale : {0.0f, 0.3f, 0.9f})
    {
        Device->Calls.clear();
        Device->Lock(FPlane(Scale, Scale, Scale, 0), Fog, FPlane(0, 0, 0, 0), 1, nullptr, nullptr);
        Device->DrawScreenFlash();
        Device->Unlock(1);
        const auto Batches = Device->CallsOf("DrawBatch");
        ASSERT_EQ(Batches.size(), 1u);
        const FRecordedCall& Flash = *Batches[0];
        // The blend factors sit in separate fields: one is 1 at bit 2 and source alpha is 4 at bit
        // 5, giving 134 in all with bit 1.
        EXPECT_EQ(Flash.State.PipelineBits, 2u | 1u << 2 | 4u << 5);
        EXPECT_EQ(Flash.State.DepthCompare, 7u);
        EXPECT_EQ(Flash.State.Scene.Flags & SceneFlags::Textured, 0u);
        FColor C;
        MakeColorFromPlane(C, FPlane(Fog.X, Fog.Y, Fog.Z, std::min(1.0f, 2.0f * Scale)));
        // The corners are those of the 640 x 480 viewport itself, with neither a frame offset nor
        // the half pixel that tiles subtract.
        const float Want[4][2] = {{0, 0}, {0, 480}, {640, 480}, {640, 0}};
        for (size_t i = 0; i < 4; i++)
        {
            const FHardwareVertex& V = Flash.Vertices[i];
            EXPECT_EQ(V.Position[0], Want[i][0]);
            EXPECT_EQ(V.Position[1], Want[i][1]);
            EXPECT_EQ(V.Position[3], 0.5f);
            EXPECT_EQ(Bytes(V.Diffuse), (std::vector<uint8_t>{C.B, C.G, C.R, C.A})) << Scale;
        }
        // The flash changes the depth test, texturing and blending, so each is checked again here;
        // a draw that relies on the defaults would otherwise inherit the flash's state.
        EXPECT_EQ(Device->RenderState.DepthCompare, DEPTH_LessEqual);
        EXPECT_EQ(Device->RenderState.TextureMode, TEXMODE_Textured);
        EXPECT_EQ(Device->RenderState.Blending, 0u);
        EXPECT_EQ(Device->RenderState.DepthWrite, 1u);
    }
}

// The counts since the last Lock and the textures in the cache.
HARDWARE_TEST(HardwareDraw, GetStatsCountsSinceTheLock)
{
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    FSceneFrame Frame = MakeFrame();
    FTextureFixture Texture(6, TEXF_P8, {{8, 8}});
    FPolygon Polygon(TRIANGLE);
    Started.Lock();
    Device->DrawGouraudPolygon(&Frame, Texture.Info, Polygon.Pointers.data(), 3, 0, nullptr);
    // The different flags keep this polygon out of the first one's batch, and the tile goes back
    // to 0 and opens a third. All three use the same texture, so it is uploaded once.
    Device->DrawGouraudPolygon(&Frame, Texture.Info, Polygon.Pointers.data(), 3, 0x4, nullptr);
    Device->DrawTile(&Frame, Texture.Info, 0, 0, 8, 8, 0, 0, 8, 8, nullptr, 1.0f, FPlane(1, 1, 1, 1),
                     FPlane(0, 0, 0, 0), 0);
    Device->Unlock(1);
    // GetStats gets only the pointer and no length, so the buffer must have the size the device
    // declares.
    char Text[UHardwareRenderDevice::STATS_TEXT_BYTES];
    Device->GetStats(Text);
    EXPECT_STREQ(Text, "surf=000 poly=002 tile=001 batches=003 uploads=001 textures=1");
}

namespace
{
// Every vertex of a frame's batches, in order, with the state each batch was drawn with.
std::vector<std::pair<FHardwareVertex, FHardwareState>> FrameVertices(URecordingBackend& Device)
{
    // Flattening hides how the passes were split into batches, so for a four-cornered surface
    // vertex 4 * pass + corner can be looked up directly. The state is copied with each vertex, so
    // the result stays usable after Calls is emptied.
    std::vector<std::pair<FHardwareVertex, FHardwareState>> All;
    for (const FRecordedCall* Batch : Device.CallsOf("DrawBatch"))
        for (const FHardwareVertex& Vertex : Batch->Vertices)
            All.emplace_back(Vertex, Batch->State);
    return All;
}
}

// One pass with the light map on stage 1 when multitexturing, else a pass per layer; a masked
// surface's later passes compare depth for equality; a far detail texture adds nothing and a fog
// map takes the detail texture's place.
HARDWARE_TEST(HardwareDraw, SurfacesDrawInOnePassOrAPassPerLayer)
{
    struct FCase
    {
        const char* Name;
        UBOOL Multitexture;
        bool Macro, Detail, Fog;
        uint32_t PolyFlags;
        // How many times the four corners must be drawn, which the test also expects as the
        // polygon count.
        int32_t Passes;
    };
    // The macro texture undoes the single pass even with multitexturing: base, macro and light map
    // are then drawn separately. The fog map adds one pass to the combined one, and the near-only
    // detail adds none.
    const FCase Cases[] = {
        {"one pass", 1, false, false, false, 0, 1},
        {"a pass per layer", 0, false, false, false, 0, 2},
        {"a macro texture", 1, true, false, false, 0, 3},
        {"masked", 0, false, false, false, 0x2, 2},
        {"a far detail texture", 1, false, true, false, 0, 1},
        {"a fog map drops the detail", 1, false, true, true, 0, 2},
    };
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    FSceneFrame Frame = MakeFrame();
    FTextureFixture Texture(3, TEXF_P8, {{16, 16}});
    FTextureFixture LightMap(5, TEXF_P8, {{8, 8}});
    FTextureFixture Macro(6, TEXF_P8, {{16, 16}});
    FTextureFixture Detail(7, TEXF_P8, {{16, 16}});
    FTextureFixture Fog(8, TEXF_P8, {{8, 8}});
    // The pan is subtracted, so -3 and -5 appear as + 3 and + 5 in the expected coordinates.
    Texture.Info.Pan = FVector(-3, -5, 0);
    Texture.Info.UScale = Texture.Info.VScale = 1.0f;
    LightMap.Info.Pan = FVector(2, 1, 0);
    LightMap.Info.UScale = LightMap.Info.VScale = 16.0f;
    for (FTextureFixture* Layer : {&Macro, &Detail, &Fog})
        Layer->Info.UScale = Layer->Info.VScale = 1.0f;
    // Detail must be enabled here, or the far detail case would pass without its distance being
    // tested.
    Device->DetailTextures = 1;
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        Device->UseMultitexture = Case.Multitexture;
        Device->Calls.clear();
        FSurfaceFixture Surface(1000.0f); // beyond every detail round
        FSurfaceInfo Info;
        Info.PolyFlags = Case.PolyFlags;
        Info.Texture = &Texture.Info;
        Info.LightMap = &LightMap.Info;
        Info.MacroTexture = Case.Macro ? &Macro.Info : nullptr;
        Info.DetailTexture = Case.Detail ? &Detail.Info : nullptr;
        Info.FogMap = Case.Fog ? &Fog.Info : nullptr;
        Started.Lock();
        Device->DrawSurface(&Frame, Info, Surface.Facet);
        Device->Unlock(1);
        const auto Vertices = FrameVertices(*Device);
        ASSERT_EQ(Vertices.size(), 4u * Case.Passes);
        EXPECT_EQ(Device->Stats.Surfaces, 1);
        EXPECT_EQ(Device->Stats.Polygons, Case.Passes);
        for (size_t i = 0; i < 4; i++)
        {
            const FTransformedPoint& P = Surface.Points[i];
            const FHardwareVertex& First = Vertices[i].first;
            const float W = P.ProjScale * 0.5f;
            EXPECT_EQ(First.Position[0], 10.0f + P.PixelX - 0.5f);
            EXPECT_EQ(First.Position[1], 20.0f + P.PixelY - 0.5f);
            EXPECT_EQ(First.Position[3], W);
            EXPECT_FLOAT_EQ(First.TexCoord[0], (P.ViewPoint.X + 3.0f) / 16.0f);
            EXPECT_FLOAT_EQ(First.TexCoord[1], (P.ViewPoint.Y + 5.0f) / 16.0f);
            // In a combined pass the light map's coordinates are the second pair of the same
            // vertex. Otherwise they are the first pair of a later pass: vertices 4 to 7 after the
            // base, or 8 to 11 when the macro texture comes between.
            const FHardwareVertex& Lit = Vertices[Case.Multitexture && !Case.Macro ? i : 4 * (Case.Macro ? 2 : 1) + i].first;
            const float* LightUV = Case.Multitexture && !Case.Macro ? Lit.TexCoord + 2 : Lit.TexCoord;
            // Besides its pan, a light map is shifted by half a texel, 16 / 2 = 8. At X = 2 this
            // gives 8 / 128 = 0.0625, the middle of the first of 8 texels.
            EXPECT_FLOAT_EQ(LightUV[0], (P.ViewPoint.X - 2.0f + 8.0f) / (8.0f * 16.0f));
            EXPECT_FLOAT_EQ(LightUV[1], (P.ViewPoint.Y - 1.0f + 8.0f) / (8.0f * 16.0f));
            for (int32_t Pass = 1; Pass < Case.Passes; Pass++)
                EXPECT_EQ(Vertices[4 * Pass + i].first.Position[0], First.Position[0]);
        }
        // Equality limits a masked surface's later passes to pixels whose depth the first pass
        // wrote, so its holes are not lit. Other surfaces keep the usual test.
        for (int32_t Pass = 1; Pass < Case.Passes; Pass++)
            EXPECT_EQ(Vertices[4 * Pass].second.DepthCompare, Case.PolyFlags & 0x2 ? 2u : 3u);
        EXPECT_EQ(Device->RenderState.DepthCompare, DEPTH_LessEqual);
    }
}

// A detail round cuts the polygon at its distance: a crossing edge adds a vertex of alpha 0 at
// the distance, a vertex in front fades by how near it is.
HARDWARE_TEST(HardwareDraw, DetailRoundsCutPolygonsAtTheirDistance)
{
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    Device->DetailTextures = 1;
    FSceneFrame Frame = MakeFrame();
    FTextureFixture Texture(3, TEXF_P8, {{16, 16}});
    FTextureFixture Detail(7, TEXF_P8, {{16, 16}});
    Texture.Info.UScale = Texture.Info.VScale = Detail.Info.UScale = Detail.Info.VScale = 1.0f;
    FSurfaceFixture Surface;
    Surface.Points[0].ViewPoint.Z = Surface.Points[1].ViewPoint.Z = 300.0f; // near edge in the first round only
    // With Z of 300 and 500, the round's distance of 380 crosses the edges 1 to 2 and 3 to 0, each
    // 80 units beyond the near end.
    Surface.Points[2].ViewPoint.Z = Surface.Points[3].ViewPoint.Z = 500.0f;
    FSurfaceInfo Info;
    Info.Texture = &Texture.Info;
    Info.DetailTexture = &Detail.Info;
    Started.Lock();
    Device->DrawSurface(&Frame, Info, Surface.Facet);
    Device->Unlock(1);
    const auto Vertices = FrameVertices(*Device);
    ASSERT_EQ(Vertices.size(), 4u + 4u) << "the base pass, then one round of two kept and two cut vertices";
    std::vector<uint8_t> Alphas;
    for (size_t i = 4; i < 8; i++)
        Alphas.push_back(Vertices[i].first.Diffuse.A);
    // The fade is (380 / 300 - 1) * 100 = 26.7, and adding 0.5 before the cut to a byte gives 27.
    const uint8_t Near = uint8_t(std::min(255.0f, (380.0f / 300.0f - 1.0f) * 100.0f + 0.5f));
    // The walk starts with the edge from point 3 to point 0, so the order is that cut, points 0
    // and 1, then the cut between points 1 and 2.
    EXPECT_EQ(Alphas, (std::vector<uint8_t>{0, Near, Near, 0})) << "the cut on the edge into point 0 comes first";
    // A cut vertex takes its weight from the distance it was cut at, not from the ProjScale of
    // either end.
    EXPECT_FLOAT_EQ(Vertices[4].first.Position[3], 1.0f / 380.0f);
    // The round lies in the same plane as the base pass, so it is drawn with a depth bias, which
    // must be back at 0 afterwards or later draws would be shifted too.
    EXPECT_EQ(Vertices[4].second.DepthBias, 15u);
    EXPECT_EQ(Device->RenderState.DepthBias, 0u);
    EXPECT_EQ(Device->Stats.Polygons, 2) << "a detail round's polygon counts as a pass's does";
}

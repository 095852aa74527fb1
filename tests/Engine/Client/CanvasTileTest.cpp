// The canvas's tiles and the natives that re-aim its frame: tile flags, cutting to the frame
// and to the clip region, the menu margin's shift, and the scene frame of SetRenderFrame and
// GetScreenCoords.
#include <gtest/gtest.h>

#include <cstring>

#include "CanvasTestSupport.h"
#include "Client/Canvas/VoCanvasPrivate.h"
#include "VoEngineNatives.h"

namespace
{
// Builds the argument code shared by DrawTile and DrawTileClipped: the texture, then the sizes in
// the order XL, YL, U, V, UL, VL. The end of the parameters is left out because
// FCanvasNativeCaller::Call appends it. A null Texture is encoded as no object, which reaches the
// natives' missing-texture warning.
FScriptAssembler TileArgs(UTexture* Texture, std::initializer_list<float> Sizes)
{
    FScriptAssembler A;
    if (Texture)
        A.ObjectConst(Texture);
    else
        A.NoObject();
    for (float Value : Sizes)
        A.FloatConst(Value);
    return A;
}

FRESH_ENGINE_TEST(CanvasTile, TheNativesFlagsFollowStyleAndCanvasFlags)
{
    FCanvasScene Scene;
    FCanvasNativeCaller Caller(Scene);
    UTexture* Texture = FCanvasScene::MakeTexture("Tile", 5);
    struct FCase
    {
        uint8_t DrawStyle;
        int32_t CanvasFlags;
        int32_t TexturePolyFlags;
        uint32_t Flags;
    };
    // Each row expects 0x100 plus the bits of its case: style 3 adds 0x4, style 4 adds 0x40 and
    // canvas flag 2 adds 0x800. Row {3, 3} gives 0x100 + 0x4 + 0x800 = 0x904, so canvas flag 1,
    // which centres text, leaves no mark on a tile.
    const FCase Cases[] = {
        {1, 0, 0, 0x100},       {2, 0, 0, 0x100},         {3, 0, 0, 0x104}, {4, 0, 0, 0x140},
        {1, 2, 0, 0x900},       {3, 3, 0, 0x904},         {1, 0, 0x2, 0x102}, // the texture's own masking stays
        {1, 0, 0x8, 0x100}, // its other flags do not
    };
    for (const FCase& Case : Cases)
    {
        // The checks below read record 0 and want exactly one, so the previous case's tile has to
        // go first.
        Scene.ClearDrawn();
        Scene.Canvas->DrawStyle = Case.DrawStyle;
        Scene.Canvas->CanvasFlags = Case.CanvasFlags;
        Texture->PolyFlags = Case.TexturePolyFlags;
        Caller.Call(ENGINE_NATIVE_UCanvas_DrawTile, TileArgs(Texture, {8, 8, 0, 0, 8, 8}));
        ASSERT_EQ(Scene.Drawn().size(), 1u) << int(Case.DrawStyle);
        EXPECT_EQ(Scene.Drawn()[0].Flags, Case.Flags) << int(Case.DrawStyle) << " " << Case.CanvasFlags;
    }
    // Text flags: every glyph | 0x1000802, style 3 and 4 as for tiles; style 0 reaches nothing.
    EXPECT_EQ(TextFlags(1), 0x1000802u);
    EXPECT_EQ(TextFlags(3), 0x1000806u);
    EXPECT_EQ(TextFlags(4), 0x1000842u);
    EXPECT_EQ(TextFlags(0), 0x1000803u);
    Scene.ClearDrawn();
    // The tiles above each moved the pen, so it goes back to 0 to make the 8 expected below the
    // work of the last tile alone; DrawTextClipped leaves the pen where it is.
    Scene.Canvas->PenX = 0.0f;
    Scene.Canvas->DrawStyle = 0;
    FScriptAssembler Text;
    Text.StringConst("AB");
    Caller.Call(ENGINE_NATIVE_UCanvas_DrawTextClipped, Text);
    Caller.Call(ENGINE_NATIVE_UCanvas_DrawTile, TileArgs(Texture, {8, 8, 0, 0, 8, 8}));
    EXPECT_TRUE(Scene.Drawn().empty());
    EXPECT_EQ(Scene.Canvas->PenX, 8.0f) << "a tile of style 0 still moves the pen";

    // DrawIcon draws the whole texture and marks it so.
    Scene.Canvas->DrawIcon(Texture, 10, 20, 64, 64, nullptr, 0.5f, FPlane(1, 1, 1, 0), FPlane(0, 0, 0, 0), 0x100);
    // No clearing was needed before the icon, as the style 0 calls recorded nothing.
    ASSERT_EQ(Scene.Drawn().size(), 1u);
    EXPECT_EQ(Scene.Drawn()[0].Flags, 0x2000100u);
    // The texture has 2^5 = 32 texels a side; the 64 by 64 size passed in only stretches it on the
    // screen.
    EXPECT_EQ(Scene.Drawn()[0].UL, 32.0f);
    EXPECT_EQ(Scene.Drawn()[0].VL, 32.0f);
}

FRESH_ENGINE_TEST(CanvasTile, ATileIsCutToTheFrameInProportion)
{
    FCanvasScene Scene(100, 100);
    UTexture* Texture = FCanvasScene::MakeTexture("Tile", 6);
    const FPlane White(1, 1, 1, 0);
    const FPlane NoFog(0, 0, 0, 0);
    // Across, the tile spans -10 to 10 and loses its left half: 10 pixels at 40 / 20 = 2 texels
    // each, so U starts at 20 and 20 texels remain. Down, it spans 90 to 110 and loses what lies
    // below 100, so V stays 0 and only VL shrinks to 20.
    Scene.Canvas->DrawTile(Texture, -10, 90, 20, 20, 0, 0, 40, 40, nullptr, 0, White, NoFog, 0);
    ASSERT_EQ(Scene.Drawn().size(), 1u);
    const FDrawnTile Tile = Scene.Drawn()[0];
    EXPECT_EQ(Tile.X, 0.0f);
    EXPECT_EQ(Tile.XL, 10.0f);
    EXPECT_EQ(Tile.U, 20.0f);
    EXPECT_EQ(Tile.UL, 20.0f);
    EXPECT_EQ(Tile.Y, 90.0f);
    EXPECT_EQ(Tile.YL, 10.0f);
    EXPECT_EQ(Tile.V, 0.0f);
    EXPECT_EQ(Tile.VL, 20.0f);

    // Outside the frame, or of no size, nothing is drawn.
    Scene.ClearDrawn();
    // FPlane serves here as a plain holder of X, Y, XL and YL. The first box ends exactly at the
    // left edge (-20 + 20 = 0), the next two start exactly at the right and bottom edges, and the
    // last two have a zero width and a negative height.
    for (const FPlane Box : {FPlane(-20, 0, 20, 20), FPlane(100, 0, 20, 20), FPlane(0, 100, 5, 5),
                             FPlane(0, 0, 0, 5), FPlane(0, 0, 5, -1)})
        Scene.Canvas->DrawTile(Texture, Box.X, Box.Y, Box.Z, Box.W, 0, 0, 8, 8, nullptr, 0, White, NoFog, 0);
    EXPECT_TRUE(Scene.Drawn().empty());
}

FRESH_ENGINE_TEST(CanvasTile, ClippedTilesAreCutInPenSpaceAndDrawnOnlyWithASize)
{
    FCanvasScene Scene;
    FCanvasNativeCaller Caller(Scene);
    UTexture* Texture = FCanvasScene::MakeTexture("Tile", 6);
    Scene.Canvas->SetClip(100, 200, 50, 30);
    // The pen counts from the clip origin, so the tile spans -10 to 10 across and 20 to 40 down in
    // a region of 50 by 30. Cutting leaves 0 to 10 and 20 to 30, which the origin (100, 200) puts
    // at (100, 220) on the screen.
    Scene.Canvas->PenX = -10.0f;
    Scene.Canvas->PenY = 20.0f;
    Caller.Call(ENGINE_NATIVE_UCanvas_DrawTileClipped, TileArgs(Texture, {20, 20, 0, 0, 40, 40}));
    ASSERT_EQ(Scene.Drawn().size(), 1u);
    FDrawnTile Tile = Scene.Drawn()[0];
    EXPECT_EQ(Tile.X, 100.0f);
    EXPECT_EQ(Tile.XL, 10.0f);
    EXPECT_EQ(Tile.U, 20.0f);
    EXPECT_EQ(Tile.UL, 20.0f);
    EXPECT_EQ(Tile.Y, 220.0f);
    EXPECT_EQ(Tile.YL, 10.0f) << "cut at the clip region's bottom";
    EXPECT_EQ(Tile.VL, 20.0f);
    EXPECT_EQ(Scene.Canvas->PenX, 10.0f) << "from the region's edge, past the cut tile";
    // The line takes the height left after the cut, not the 20 passed in.
    EXPECT_EQ(Scene.Canvas->LineHeight, 10.0f);

    // A tile wholly left of the region, or of no size, draws nothing and leaves the pen.
    Scene.ClearDrawn();
    // At -30 a tile 20 wide ends at -10, still left of the region; at 0 the tile has no width.
    for (const float PenX : {-30.0f, 0.0f})
    {
        Scene.Canvas->PenX = PenX;
        Caller.Call(ENGINE_NATIVE_UCanvas_DrawTileClipped,
                    TileArgs(Texture, {PenX < 0 ? 20.0f : 0.0f, 20, 0, 0, 40, 40}));
        EXPECT_TRUE(Scene.Drawn().empty()) << PenX;
        // The pen of the tile left of the region is still brought from -30 to the region's edge at
        // 0, without advancing by the tile's width.
        EXPECT_EQ(Scene.Canvas->PenX, PenX < 0 ? 0.0f : PenX) << PenX;
    }
    Caller.Call(ENGINE_NATIVE_UCanvas_DrawTile, TileArgs(nullptr, {8, 8, 0, 0, 8, 8}));
    Caller.Call(ENGINE_NATIVE_UCanvas_DrawTileClipped, TileArgs(nullptr, {8, 8, 0, 0, 8, 8}));
    EXPECT_EQ(Caller.TakeWarnings(),
              (std::vector<std::string>{"DrawTile: Missing Texture", "DrawTileClipped: Missing Texture"}));
}

// A renderer that puts every point at one place on the screen, in front of the eye.
class FFixedProjection : public UTestRender
{
public:
    UBOOL Project(FSceneFrame*, const FVector&, float& X, float& Y, float* Scale) override
    {
        // The fractions let the test tell truncation from rounding: 500.75 has to reach script as
        // 500, not 501.
        X = 500.75f;
        Y = 300.5f;
        if (Scale)
            *Scale = 2.0f;
        return 1;
    }
};

FRESH_ENGINE_TEST(CanvasTile, MenusAt4By3ShiftTheNativesOnlyWhileTheyRun)
{
    // At 1080 high a 4:3 picture is 1440 wide, which leaves (1920 - 1440) / 2 = 240 pixels on
    // either side as the margin.
    FCanvasScene Scene(1920, 1080);
    FCanvasNativeCaller Caller(Scene);
    FStandIn<FFixedProjection> Render;
    Scene.Canvas->RenderPtr = Render.Object;
    Scene.Client->MenusAt4By3 = 1;
    Scene.Canvas->ApplyMenusAt4By3(1);
    ASSERT_EQ(UCanvas::MenuMargin, 240);

    FScriptAssembler Text;
    Text.StringConst("A");
    Caller.Call(ENGINE_NATIVE_UCanvas_DrawText, Text);
    ASSERT_EQ(Scene.Drawn().size(), 1u);
    EXPECT_EQ(Scene.Drawn()[0].X, 240.0f);
    EXPECT_EQ(UCanvas::TextShift, 0);
    // Without a font the native takes its warning path, which has to undo the shift as well;
    // TextShift is static and would otherwise move later text.
    Scene.Canvas->Font = nullptr;
    Caller.Call(ENGINE_NATIVE_UCanvas_DrawText, Text);
    EXPECT_EQ(Caller.TakeWarnings(), std::vector<std::string>{"DrawText: No font"});
    EXPECT_EQ(UCanvas::TextShift, 0) << "also after a warning";

    // Text the renderer draws outside the natives is not shifted.
    Scene.ClearDrawn();
    // DrawText moved the pen, so it is reset to make X show the shift alone.
    Scene.Canvas->PenX = Scene.Canvas->PenY = 0.0f;
    Scene.Canvas->DrawWrappedTextf(Scene.Font, 0, "%s", "A");
    ASSERT_EQ(Scene.Drawn().size(), 1u);
    EXPECT_EQ(Scene.Drawn()[0].X, 0.0f);

    FScriptAssembler Coords;
    Coords.VectorConst(1, 2, 3).Local(Caller.IX).Local(Caller.IY).Local(Caller.XL);
    EXPECT_EQ(Caller.Call(ENGINE_NATIVE_UCanvas_GetScreenCoords, Coords), 1);
    // The margin is taken off the projected X, so script gets 260, a position that a shifted
    // native draws at 500 again.
    EXPECT_EQ(Caller.Local<int32_t>(Caller.IX), 500 - 240);
    EXPECT_EQ(Caller.Local<int32_t>(Caller.IY), 300);
    EXPECT_EQ(Caller.Local<float>(Caller.XL), 2.0f);
    // The margin is static and outlives this scene, and Render is destroyed before Scene, so both
    // are taken back here.
    Scene.Canvas->ApplyMenusAt4By3(0);
    Scene.Canvas->RenderPtr = nullptr;
}

FRESH_ENGINE_TEST(CanvasTile, SetRenderFrameReAimsTheFrameAndKeepsTheFieldOfView)
{
    FCanvasScene Scene;
    FCanvasNativeCaller Caller(Scene);
    Scene.Player->FovAngle = 90.0f;
    // The arguments run: origin, size, view location, view rotation, field of view, and whether to
    // clear depth.
    const auto SetFrame = [&](int32_t XL, int32_t YL, bool ClearZ) {
        FScriptAssembler A;
        A.IntConst(10).IntConst(20).IntConst(XL).IntConst(YL).VectorConst(100, 0, 0).RotationConst(0, 16384, 0);
        A.IntConst(60);
        if (ClearZ)
            A.True();
        else
            A.False();
        Caller.Call(ENGINE_NATIVE_UCanvas_SetRenderFrame, A);
    };
    SetFrame(200, 100, true);
    EXPECT_EQ(Scene.Frame.X, 200);
    EXPECT_EQ(Scene.Frame.Y, 100);
    EXPECT_EQ(Scene.Frame.OriginX, 10);
    EXPECT_EQ(Scene.Frame.OriginY, 20);
    EXPECT_EQ(Scene.Frame.FloatX, 200.0f) << "the projection follows the new size";
    EXPECT_EQ(Scene.Player->FovAngle, 60.0f);
    ASSERT_EQ(Scene.Device->RecordsOf("ClearDepth").size(), 1u);
    // The clear is recorded with the new width, so the frame was already re-aimed when depth was
    // cleared.
    EXPECT_EQ(Scene.Device->RecordsOf("ClearDepth")[0].X, 200);

    FScriptAssembler None;
    Caller.Call(ENGINE_NATIVE_UCanvas_ResetRenderFrame, None);
    EXPECT_EQ(Scene.Player->FovAngle, 60.0f) << "not restored";

    // A frame without pixels is refused: the frame stays as it was.
    alignas(FSceneFrame) uint8_t Before[sizeof(FSceneFrame)];
    // Comparing the bytes of the whole frame catches a change to any field, not just the size and
    // origin.
    std::memcpy(Before, &Scene.Frame, sizeof(FSceneFrame));
    // 75 differs from the 60 that SetFrame passes, so a refused call that still wrote the angle
    // would show.
    Scene.Player->FovAngle = 75.0f;
    SetFrame(0, 100, false);
    SetFrame(200, -4, false);
    EXPECT_EQ(std::memcmp(Before, &Scene.Frame, sizeof(FSceneFrame)), 0);
    EXPECT_EQ(Scene.Player->FovAngle, 75.0f);
    EXPECT_EQ(Scene.Device->RecordsOf("ClearDepth").size(), 1u);
}
}

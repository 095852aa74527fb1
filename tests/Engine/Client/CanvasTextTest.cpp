// The canvas's text: lines laid out in the clip width and drawn as glyphs through the render
// device, the text natives with their pen, hot keys, GUI scale and warnings, and the font the
// language chooses.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CanvasTestSupport.h"
#include "TestClassSupport.h"
#include "VoEngineNatives.h"

namespace
{
// Writable, as every record points at this one text.
char GCanvasTestPackage[] = "CanvasTest";

// A page texture that counts its locks and unlocks.
class UCountingTexture : public UTexture
{
    DECLARE_CLASS(UCountingTexture, UTexture)

public:
    int32_t Locks = 0;
    int32_t Unlocks = 0;

    void Lock(FTextureInfo& Info, double Time, int32_t LOD, URenderDevice* RenDev) override
    {
        Locks++;
        UTexture::Lock(Info, Time, LOD, RenDev);
    }
    void Unlock(FTextureInfo& Info) override
    {
        Unlocks++;
        UTexture::Unlock(Info);
    }
};
} // namespace

VO_TEST_CLASS(UCountingTexture, UTexture, UObject::StaticConstructor, GCanvasTestPackage)

namespace
{
FScriptAssembler Text(const char* Value)
{
    FScriptAssembler A;
    A.StringConst(Value);
    return A;
}

// The Y of each glyph drawn, paired with its character: "A@0 B@0 C@10".
std::string GlyphRows(const FCanvasScene& Scene)
{
    std::string Rows;
    for (const FDrawnTile& Tile : Scene.Drawn())
        Rows += (Rows.empty() ? "" : " ") + std::string(1, Tile.Code) + "@" + std::to_string(int32_t(Tile.Y));
    return Rows;
}

FRESH_ENGINE_TEST(CanvasText, ANewlineEndsTheLayoutAfterTheFirstLine)
{
    FCanvasScene Scene;
    FCanvasNativeCaller Caller(Scene);
    Scene.Canvas->LineHeight = 0.0f;
    Caller.Call(ENGINE_NATIVE_UCanvas_DrawText, Text("Hi there\nWorld"));
    EXPECT_EQ(Scene.DrawnText(), "Hi there");
    // The layout moved the pen down by the line (10), the carriage return by LineHeight again.
    EXPECT_EQ(Scene.Canvas->PenY, 20.0f);
    EXPECT_EQ(Scene.Canvas->PenX, 0.0f);
    EXPECT_EQ(Scene.Canvas->LineHeight, 0.0f);

    // A text that starts with a newline draws and measures nothing.
    Scene.ClearDrawn();
    int32_t XL = -1;
    int32_t YL = -1;
    Scene.Canvas->PenY = 0.0f;
    Scene.Canvas->DrawWrappedText(1, XL, YL, Scene.Font, 0, "\nHidden");
    EXPECT_EQ(Scene.DrawnText(), "");
    EXPECT_EQ(XL, 0);
    EXPECT_EQ(YL, 0);
    EXPECT_EQ(Scene.Canvas->PenY, 0.0f);
}

FRESH_ENGINE_TEST(CanvasText, LinesBreakAtBlanksOrCutAWordThatCannotFit)
{
    struct FCase
    {
        const char* Text;
        float ClipWidth;
        const char* Rows;
        int32_t XL, YL;
    };
    const FCase Cases[] = {
        // No blank: the word is cut at its last character that fits (3 x 8 <= 30 < 4 x 8).
        {"ABCDEFG", 30, "A@0 B@0 C@0 D@10 E@10 F@10 G@20", 24, 30},
        // Two words fit on the first line, the third goes below.
        {"AB CD EFGH", 40, "A@0 B@0  @0 C@0 D@0 E@10 F@10 G@10 H@10", 36, 20},
        // Once a blank was seen, the line breaks only at blanks.
        {"AB CDEFGH", 40, "A@0 B@0 C@10 D@10 E@10 F@10 G@10 H@20", 40, 30},
        // The tallest glyph of a line sets its height.
        {"ag b", 100, "a@0 g@0  @0 b@0", 28, 13},
    };
    FCanvasScene Scene;
    for (const FCase& Case : Cases)
    {
        Scene.ClearDrawn();
        Scene.Canvas->PenY = 0.0f;
        Scene.Canvas->ClipWidth = Case.ClipWidth;
        int32_t XL = 0;
        int32_t YL = 0;
        Scene.Canvas->DrawWrappedText(1, XL, YL, Scene.Font, 0, Case.Text);
        EXPECT_EQ(GlyphRows(Scene), Case.Rows) << Case.Text;
        EXPECT_EQ(XL, Case.XL) << Case.Text;
        EXPECT_EQ(YL, Case.YL) << Case.Text;
        EXPECT_EQ(Scene.Canvas->PenY, float(Case.YL)) << Case.Text;
    }
}

FRESH_ENGINE_TEST(CanvasText, StyleZeroDrawsNothingButStrLenStillMeasures)
{
    FCanvasScene Scene;
    FCanvasNativeCaller Caller(Scene);
    Scene.Canvas->DrawStyle = 0;
    Scene.Canvas->LineHeight = 5.0f;
    Scene.Canvas->PenX = 7.0f;
    Caller.Call(ENGINE_NATIVE_UCanvas_DrawText, Text("Hello"));
    EXPECT_TRUE(Scene.Drawn().empty());
    EXPECT_EQ(Scene.Canvas->PenX, 0.0f) << "only the carriage return moved the pen";
    EXPECT_EQ(Scene.Canvas->PenY, 5.0f);

    Scene.Canvas->PenX = 3.75f;
    Scene.Canvas->PenY = 2.5f;
    FScriptAssembler Args = Text("Hello");
    Args.Local(Caller.XL).Local(Caller.YL);
    Caller.Call(ENGINE_NATIVE_UCanvas_StrLen, Args);
    EXPECT_EQ(Caller.Local<float>(Caller.XL), 40.0f);
    EXPECT_EQ(Caller.Local<float>(Caller.YL), 10.0f);
    EXPECT_EQ(Scene.Canvas->PenX, 3.0f) << "back where it was, in whole pixels";
    EXPECT_EQ(Scene.Canvas->PenY, 2.0f);
    EXPECT_TRUE(Scene.Drawn().empty());
}

FRESH_ENGINE_TEST(CanvasText, CentredLinesSitInTheMiddleOfTheClipWidth)
{
    FCanvasScene Scene;
    FCanvasNativeCaller Caller(Scene);
    Scene.Canvas->SetClip(20, 30, 100, 50);
    Scene.Canvas->CanvasFlags = 1;
    Caller.Call(ENGINE_NATIVE_UCanvas_DrawText, Text("AB"));
    const std::vector<FDrawnTile> Tiles = Scene.Drawn();
    ASSERT_EQ(Tiles.size(), 2u);
    EXPECT_EQ(Tiles[0].X, 20.0f + 42.0f); // (100 - 16) / 2 from the clip origin
    EXPECT_EQ(Tiles[0].Y, 30.0f);
    EXPECT_EQ(Tiles[1].X, 20.0f + 50.0f);
    // Glyphs carry the text flags and the tint.
    EXPECT_EQ(Tiles[0].Flags, 0x1000802u);
    const std::vector<double> Color = Scene.Device->RecordsOf("DrawTile")[0].Args;
    EXPECT_EQ(Color[9], 1.0);
    EXPECT_NEAR(Color[10], 128.0 / 255.0, 1e-6);
    EXPECT_EQ(Color[11], 0.0);
    EXPECT_EQ(Color[12], 0.0);
}

FRESH_ENGINE_TEST(CanvasText, HotKeysUnderlineTheLetterAfterAnAmpersand)
{
    struct FCase
    {
        const char* Text;
        bool bCheckHotKey;
        const char* Drawn;
        std::vector<float> X;
    };
    const FCase Cases[] = {
        {"&File", true, "F_ile", {0, 0, 8, 11, 19}},
        {"&&F", true, "&F_", {0, 8, 8}},
        {"&File", false, "&File", {0, 8, 16, 19, 27}},
        {"A&", true, "A", {0}},
    };
    FCanvasScene Scene;
    FCanvasNativeCaller Caller(Scene);
    for (const FCase& Case : Cases)
    {
        Scene.ClearDrawn();
        FScriptAssembler Args = Text(Case.Text);
        if (Case.bCheckHotKey)
            Args.True();
        Scene.Canvas->PenX = 0.5f;
        Caller.Call(ENGINE_NATIVE_UCanvas_DrawTextClipped, Args);
        EXPECT_EQ(Scene.DrawnText(), Case.Drawn) << Case.Text;
        std::vector<float> X;
        for (const FDrawnTile& Tile : Scene.Drawn())
            X.push_back(Tile.X);
        EXPECT_EQ(X, Case.X) << Case.Text;
        EXPECT_EQ(Scene.Canvas->PenX, 0.5f) << "the pen does not move";
    }
}

// A window whose root window holds the GUI scale.
struct FScaledWindow : FWindowClasses
{
    UObject* Instance = KeepForTest(Builder.Object(Window, "Window", false));

    FScaledWindow() { Value<UObject*>(Instance, Root) = KeepForTest(Builder.Object(RootWindow, "Root", false)); }
};

FRESH_ENGINE_TEST(CanvasText, TextSizeAndClippedTextTakeTheCallingWindowsScale)
{
    FCanvasScene Scene;
    FCanvasNativeCaller Caller(Scene);
    FScaledWindow Window;
    Scene.Canvas->SpacingX = 1.0f;
    FScriptAssembler Size = Text("AgW");
    Size.Local(Caller.XL).Local(Caller.YL);
    for (const int32_t Scale : {1, 2})
    {
        Scene.ClearDrawn();
        Scene.Client->OptionsScale = Scale;
        Scene.Canvas->UpdateGUIScale(Window.Instance);
        Caller.Call(ENGINE_NATIVE_UCanvas_TextSize, Size, Window.Instance);
        EXPECT_EQ(Caller.Local<float>(Caller.XL), 28.0f * float(Scale)) << "no spacing";
        EXPECT_EQ(Caller.Local<float>(Caller.YL), 13.0f * float(Scale));

        Caller.Call(ENGINE_NATIVE_UCanvas_DrawTextClipped, Text("AB"), Window.Instance);
        const std::vector<FDrawnTile> Tiles = Scene.Drawn();
        ASSERT_EQ(Tiles.size(), 2u) << Scale;
        EXPECT_EQ(Tiles[0].XL, 8.0f * float(Scale));
        EXPECT_EQ(Tiles[0].YL, 10.0f * float(Scale));
        EXPECT_EQ(Tiles[0].UL, 8.0f) << "the whole glyph";
        EXPECT_EQ(Tiles[1].X, 9.0f * float(Scale)) << "the advance scales with its spacing";
        // The canvas itself calling is no window: no scale.
        Caller.Call(ENGINE_NATIVE_UCanvas_TextSize, Size);
        EXPECT_EQ(Caller.Local<float>(Caller.XL), 28.0f);
    }
    Scene.Canvas->UpdateGUIScale(nullptr);
}

FRESH_ENGINE_TEST(CanvasText, ClippedTextIsCutToTheClipRegion)
{
    FCanvasScene Scene;
    FCanvasNativeCaller Caller(Scene);
    Scene.Canvas->SetClip(100, 50, 20, 8);
    Scene.Canvas->PenX = -4.0f;
    Caller.Call(ENGINE_NATIVE_UCanvas_DrawTextClipped, Text("ABCD"));
    const std::vector<FDrawnTile> Tiles = Scene.Drawn();
    ASSERT_EQ(Tiles.size(), 3u);
    // A loses its left 4 texels and D starts at the region's right edge; every glyph loses
    // its bottom 2 rows.
    EXPECT_EQ(Tiles[0].X, 100.0f);
    EXPECT_EQ(Tiles[0].XL, 4.0f);
    EXPECT_EQ(Tiles[0].U, 16.0f * ('A' % 16) + 4.0f);
    EXPECT_EQ(Tiles[0].YL, 8.0f);
    EXPECT_EQ(Tiles[1].X, 104.0f);
    EXPECT_EQ(Tiles[1].XL, 8.0f);
    EXPECT_EQ(Tiles[2].X, 112.0f);
    EXPECT_EQ(Tiles[2].XL, 8.0f);
    EXPECT_EQ(Scene.DrawnText(), "ABC");
}

FRESH_ENGINE_TEST(CanvasText, TheMissingFontIsAWarningOfEachTextNative)
{
    FCanvasScene Scene;
    FCanvasNativeCaller Caller(Scene);
    Scene.Canvas->Font = nullptr;
    FScriptAssembler Size = Text("A");
    Size.Local(Caller.XL).Local(Caller.YL);
    Caller.Call(ENGINE_NATIVE_UCanvas_DrawText, Text("A"));
    Caller.Call(ENGINE_NATIVE_UCanvas_DrawTextClipped, Text("A"));
    Caller.Call(ENGINE_NATIVE_UCanvas_TextSize, Size);
    EXPECT_EQ(Caller.TakeWarnings(),
              (std::vector<std::string>{"DrawText: No font", "DrawTextClipped: No font", "TextSize: No font"}));
    // StrLen has no warning of its own: a text without a font has no size.
    Caller.Local<float>(Caller.XL) = 5.0f;
    Caller.Call(ENGINE_NATIVE_UCanvas_StrLen, Size);
    EXPECT_EQ(Caller.Local<float>(Caller.XL), 0.0f);
    EXPECT_TRUE(Scene.Drawn().empty());
}

// Outside "INT" the third and fourth preset fonts give way to the second, when it exists.
FRESH_ENGINE_TEST(CanvasText, LargePresetFontsGiveWayToTheSecondOutsideINT)
{
    FCanvasScene Scene;
    UCanvas* Canvas = Scene.Canvas;
    UFont* Second = FCanvasScene::MakeFont("Second");
    UFont* Large = FCanvasScene::MakeFont("Large");
    Canvas->PresetFonts[2] = Large;
    Canvas->PresetFonts[3] = Scene.Font;
    const std::string Saved = UObject::GetLanguage();
    UObject::SetLanguage("DEU");
    EXPECT_EQ(Canvas->FontForLanguage(Large), Large) << "no second font: no substitution";
    Canvas->PresetFonts[1] = Second;
    EXPECT_EQ(Canvas->FontForLanguage(Large), Second);
    EXPECT_EQ(Canvas->FontForLanguage(Scene.Font), Second);
    EXPECT_EQ(Canvas->FontForLanguage(Second), Second);
    UObject::SetLanguage("int");
    EXPECT_EQ(Canvas->FontForLanguage(Large), Large);

    // DrawTextClipped keeps the substituted font.
    UObject::SetLanguage("DEU");
    Canvas->Font = Large;
    FCanvasNativeCaller Caller(Scene);
    Caller.Call(ENGINE_NATIVE_UCanvas_DrawTextClipped, Text("A"));
    EXPECT_EQ(Canvas->Font, Second);
    UObject::SetLanguage(Saved.c_str());
}

FRESH_ENGINE_TEST(CanvasText, AGlyphPageIsLockedOncePerRunOfItsGlyphs)
{
    UObject::FindOrCreatePackage(nullptr, GCanvasTestPackage);
    FCanvasScene Scene;
    // Eight pages of 32 codes, each with a counting texture: 'A' is on page 2, 'a' on page 3,
    // 0xC1 on page 6 and 0xE1 on page 7, the last two sharing the fifth and last slot.
    UFont* Font = FCanvasScene::MakeFont("Paged");
    Font->CharactersPerPage = 32;
    TArray<FFontPage> Pages;
    UCountingTexture* Textures[8];
    for (int32_t p = 0; p < 8; p++)
    {
        Textures[p] = MakeFixtureObject<UCountingTexture>(("Page" + std::to_string(p)).c_str());
        Textures[p]->USize = Textures[p]->UClamp = Textures[p]->VSize = Textures[p]->VClamp = 256;
        Textures[p]->UBits = Textures[p]->VBits = 8;
        new (Textures[p]->Mips) FTextureMip(8, 8, 256 * 256);
        FFontPage& Page = *new (Pages) FFontPage();
        Page.Texture = Textures[p];
        for (int32_t c = 32 * p; c < 32 * (p + 1); c++)
            Page.Characters.AddItem(Font->Pages(0).Characters(c));
    }
    Font->Pages = Pages;

    int32_t XL = 0;
    int32_t YL = 0;
    Scene.Canvas->DrawWrappedText(1, XL, YL, Font, 0, "ABabAB\xC1\xE1\xC1");
    EXPECT_EQ(Scene.DrawnText(), "ABabAB\xC1\xE1\xC1");
    std::vector<int32_t> Locks;
    for (const UCountingTexture* Texture : Textures)
        Locks.push_back(Texture->Locks);
    // Page 2 keeps its slot while page 3's glyphs draw; pages 6 and 7 take the last slot in turn.
    EXPECT_EQ(Locks, (std::vector<int32_t>{0, 0, 1, 1, 0, 0, 2, 1}));
    for (UCountingTexture* Texture : Textures)
        EXPECT_EQ(Texture->Unlocks, Texture->Locks) << "every lock is undone by the end of the string";
}
}

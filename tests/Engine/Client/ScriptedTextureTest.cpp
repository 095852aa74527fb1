// Scripted textures: tiles clipped to the texture and stepped in fixed point, masking and the
// palette tables, wrapping, text in a font's pages and its measure, the natives' warnings, the
// copy of a whole image, the background, and the tick's event.
#include <cstring>
#include <functional>

#include "../FixtureActorSupport.h"
#include "CoreGlobals.h"
#include "ScriptAssembler.h"
#include "ScriptTestSupport.h"
#include "VoEngineNatives.h"
#include "VoFont.h"
#include "VoNativeTable.h"
#include "VoScriptedTexture.h"

namespace
{
// Every texture of a test is current at this time, so that locks and updates change nothing.
constexpr double NOW = 7.0;

// Provides the parts of a drawing test: grey palettes, source textures with computed texels, a
// canvas, a small font, and a way to call a native with hand-built script arguments.
class FScriptedTextureTest : public FScriptTest
{
protected:
    // 256 greys, index i colour i (or 255 - i when reversed).
    UPalette* Greys(bool Reversed = false)
    {
        auto* Palette = static_cast<UPalette*>(Make(UPalette::StaticClass(), nullptr));
        for (int32_t i = 0; i < NUM_PAL_COLORS; i++)
        {
            // Reversed, index 10 holds grey 245. Drawing an image in plain greys onto such a
            // canvas shows whether indices were translated by colour or merely copied.
            const uint8_t C = static_cast<uint8_t>(Reversed ? 255 - i : i);
            Palette->Colors.AddItem(FColor(C, C, C, 0));
        }
        return Palette;
    }

    // A texture of one mip whose texel (u, v) is Texel(u, v), in the grey palette.
    UTexture* Source(const char* Name, int32_t UBits, int32_t VBits, const std::function<uint8_t(int32_t, int32_t)>& Texel)
    {
        auto* Texture = static_cast<UTexture*>(Make(UTexture::StaticClass(), Name));
        // The clamp equals the size, so the whole image is in use. The bit counts have to stay the
        // logarithms of the sizes: 4 bits make 16 texels.
        Texture->USize = Texture->UClamp = 1 << UBits;
        Texture->VSize = Texture->VClamp = 1 << VBits;
        Texture->UBits = static_cast<uint8_t>(UBits);
        Texture->VBits = static_cast<uint8_t>(VBits);
        Texture->Palette = Greys();
        Texture->InternalTime = NOW;
        // Creates the mip inside the array. The reference is good while no further mip is added,
        // which could move the elements.
        FTextureMip& Mip = *new (Texture->Mips) FTextureMip(UBits, VBits, Texture->USize * Texture->VSize);
        for (int32_t v = 0; v < Texture->VSize; v++)
            for (int32_t u = 0; u < Texture->USize; u++)
                Mip.Data(v * Texture->USize + u) = Texel(u, v);
        return Texture;
    }

    // A square canvas whose texels start at 0. Unreversed it has the same greys as the sources, so
    // drawn indices arrive unchanged and can be compared directly.
    UScriptedTexture* Scripted(const char* Name, int32_t Size = 64, bool Reversed = false)
    {
        auto* Texture = static_cast<UScriptedTexture*>(Make(UScriptedTexture::StaticClass(), Name));
        Texture->Init(Size, Size);
        Texture->Palette = Greys(Reversed);
        Texture->LocalTime = static_cast<float>(NOW);
        Texture->InternalTime = NOW;
        return Texture;
    }

    // Returns a reference, so a test can write a texel as well as read it. X and Y must lie within
    // the first mip.
    static uint8_t& At(UScriptedTexture* Texture, int32_t X, int32_t Y)
    {
        return Texture->Mips(0).Data(Y * Texture->USize + X);
    }

    // A font of 64 codes a page: page 0 without glyphs, page 1 with 'A' (3 x 4 texels of 5)
    // and 'B' (5 x 2 texels of 7) on a 16 x 16 page texture, 'C' of zero size.
    UFont* Font(bool PageTexture = true, int32_t PerPage = 64)
    {
        auto* Made = static_cast<UFont*>(Make(UFont::StaticClass(), nullptr));
        Made->CharactersPerPage = PerPage;
        // The empty page 0 pushes the glyphs to page 1, so the lookup has to split the code: 'A'
        // is 65, which is page 65 / 64 = 1 and glyph 65 % 64 = 1.
        new (Made->Pages) FFontPage();
        FFontPage& Page = *new (Made->Pages) FFontPage();
        if (PageTexture)
            Page.Texture = Source("Glyphs", 4, 4, [](int32_t u, int32_t v) -> uint8_t {
                // These areas have to agree with the glyph rectangles added below. The zeros
                // around them would show up if a glyph were copied too wide or too high.
                return v < 4 && u < 3 ? 5 : v < 2 && u >= 4 && u < 9 ? 7 : 0;
            });
        // Fills the place of code 64, so that 'A' and 'B' get the indices 1 and 2.
        Page.Characters.AddItem(FFontCharacter{});
        // Start column, start row, width and height within the page texture, in texels.
        Page.Characters.AddItem(FFontCharacter{0, 0, 3, 4});
        Page.Characters.AddItem(FFontCharacter{4, 0, 5, 2});
        return Made;
    }

    // Runs a native of class ScriptedTexture on Texture with the argument code, in a frame
    // whose locals XL and YL out parameters can address.
    void CallNative(UScriptedTexture* Texture, int32_t Number, FScriptAssembler Arguments)
    {
        // The host function is made on the first call and then kept together with its locals, so
        // the values of out parameters last from one call to the next until they are overwritten.
        if (!Host)
        {
            Host = B->Function(Thing, "Host");
            XL = B->Property<UFloatProperty>(Host, "XL");
            YL = B->Property<UFloatProperty>(Host, "YL");
            B->Finish(Host, FScriptAssembler());
            Locals.assign(Host->PropertiesSize + 16, 0);
        }
        // Closes the argument list as script code would. The assembler was passed by value, so the
        // caller's copy stays open.
        Arguments.EndParms();
        // Kept in a variable because the frame points into these bytes for as long as the native
        // runs.
        std::vector<uint8_t> Code = Arguments.Bytes();
        FFrame Stack(Texture, Host, Code.data(), Locals.data());
        GNatives[Number](Texture, Stack, nullptr);
        // The native must have read its arguments and the closing token to the last byte;
        // otherwise a script would carry on in the middle of an instruction.
        EXPECT_EQ(Stack.Code, Code.data() + Code.size());
    }

    // Reads or sets an out parameter in the kept locals. Usable from the first CallNative on,
    // which creates both the property and the storage.
    float& Local(UFloatProperty* Property) { return *reinterpret_cast<float*>(Locals.data() + Property->Offset); }

    UFunction* Host = nullptr;
    UFloatProperty* XL = nullptr;
    UFloatProperty* YL = nullptr;
    std::vector<uint8_t> Locals;
};

// Yields 1 to 255 and never 0, so a drawn texel differs from the blank canvas. In a 16 x 16 image
// the values are distinct except for the last texel, which wraps round to 1 like the first.
uint8_t Numbered(int32_t u, int32_t v)
{
    return static_cast<uint8_t>((u + 16 * v) % 255 + 1);
}

TEST_F(FScriptedTextureTest, TilesClipAtTheEdgesAndStepFromTheClippedColumn)
{
    UTexture* Tile = Source("Tile", 4, 4, Numbered);
    UScriptedTexture* Texture = Scripted("Canvas");
    // Half of the tile lies left of the canvas. The source start has to move along with the
    // clipping, so that column 0 shows source column 8 and not column 0.
    Texture->DrawTile(-8, 0, 16, 4, 0, 0, 16, 4, Tile, 0);
    for (int32_t y = 0; y < 5; y++)
        for (int32_t x = 0; x < 9; x++)
            EXPECT_EQ(At(Texture, x, y), x < 8 && y < 4 ? Numbered(8 + x, y) : 0) << x << "," << y;

    // A tile over the whole texture leaves its last column and row alone.
    UScriptedTexture* Full = Scripted("Full");
    // Magnified fourfold, a quarter of a source texel per column: column 4 reads source column 1,
    // and column 62 reads 62 / 4 = 15.5, cut to 15.
    Full->DrawTile(0, 0, 64, 64, 0, 0, 16, 16, Tile, 0);
    EXPECT_EQ(At(Full, 62, 62), Numbered(15, 15));
    EXPECT_EQ(At(Full, 63, 10), 0);
    EXPECT_EQ(At(Full, 10, 63), 0);
    EXPECT_EQ(At(Full, 0, 0), Numbered(0, 0));
    EXPECT_EQ(At(Full, 4, 4), Numbered(1, 1));
}

TEST_F(FScriptedTextureTest, MaskingLeavesZeroTexelsAndTheTableTranslatesTheRest)
{
    UTexture* Checker = Source("Checker", 3, 3, [](int32_t u, int32_t v) -> uint8_t { return (u + v) & 1 ? 9 : 0; });
    for (const UBOOL Masked : {1, 0})
    {
        // The reversed palette's best match for grey i is 255 - i.
        UScriptedTexture* Texture = Scripted(Masked ? "Masked" : "Plain", 64, true);
        // The fill value can come from neither drawn index, so an untouched texel can be told from
        // a written one.
        std::memset(Texture->Mips(0).Data.GetData(), 0xEE, 64 * 64);
        // Index 9 is grey 9, which the reversed palette holds at 246. Index 0 is skipped when
        // masked, leaving 0xEE; unmasked it is translated like the rest, to 255.
        Texture->DrawTile(0, 0, 8, 8, 0, 0, 8, 8, Checker, Masked);
        for (int32_t y = 0; y < 8; y++)
            for (int32_t x = 0; x < 8; x++)
                EXPECT_EQ(At(Texture, x, y), (x + y) & 1 ? 246 : Masked ? 0xEE : 255) << x << "," << y;
    }
}

TEST_F(FScriptedTextureTest, SourceCoordinatesWrap)
{
    // Gives the 64 texels the distinct values 1 to 64, so a value read back identifies both its
    // column and its row.
    UTexture* Stripes = Source("Stripes", 3, 3, [](int32_t u, int32_t v) { return static_cast<uint8_t>(1 + u + 8 * v); });
    const struct
    {
        float U, V;
    } Cases[] = {{-4, 0}, {12, 0}, {0, 9}, {-20, -3}};
    for (const auto& Case : Cases)
    {
        UScriptedTexture* Texture = Scripted("Wrapped");
        Texture->DrawTile(0, 0, 16, 16, Case.U, Case.V, 16, 16, Stripes, 0);
        for (int32_t y = 0; y < 15; y++)
            for (int32_t x = 0; x < 15; x++)
            {
                // In C++ the remainder of a negative number is negative, so 8 is added and the
                // remainder taken again: column 0 with U = -4 gives -4, then 4.
                const int32_t u = ((x + int32_t(Case.U)) % 8 + 8) % 8, v = ((y + int32_t(Case.V)) % 8 + 8) % 8;
                ASSERT_EQ(At(Texture, x, y), 1 + u + 8 * v) << Case.U << "," << Case.V << " at " << x << "," << y;
            }
    }
}

TEST_F(FScriptedTextureTest, TilesOfNoSizeOrOutsideDrawNothing)
{
    UTexture* Tile = Source("Tile", 4, 4, Numbered);
    const struct
    {
        // In order: no width, no height, negative width, negative height, wholly to the left (-20
        // + 8 is still below 0) and wholly below (70 is past 64).
        float X, Y, XL, YL;
    } Cases[] = {{0, 0, 0, 8}, {0, 0, 8, 0}, {0, 0, -5, 8}, {0, 0, 8, -1}, {-20, 0, 8, 8}, {0, 70, 8, 8}};
    for (const auto& Case : Cases)
    {
        UScriptedTexture* Texture = Scripted("Empty");
        Texture->DrawTile(Case.X, Case.Y, Case.XL, Case.YL, 0, 0, 16, 16, Tile, 0);
        // Looks at the whole canvas, since a wrongly clipped tile could write far from where it
        // was meant to go.
        for (int32_t i = 0; i < 64 * 64; i++)
            ASSERT_EQ(Texture->Mips(0).Data(i), 0) << Case.X << "," << Case.Y << "," << Case.XL << "," << Case.YL;
    }
}

TEST_F(FScriptedTextureTest, TextDrawsGlyphsAtThePenAndTextSizeIsItsAdvance)
{
    UFont* Glyphs = Font();
    UScriptedTexture* Texture = Scripted("Text");
    // 0xC8 lies on page 3 of 2 and 'D' past page 1's glyphs: both skipped without moving.
    Texture->DrawText(1.9f, 2.2f, "A\xC8" "DB", Glyphs, false, 0);
    for (int32_t y = 0; y < 8; y++)
        for (int32_t x = 0; x < 12; x++)
        {
            // The pen starts at (1.9, 2.2), cut to texel (1, 2). 'A' covers columns 1 to 3, the
            // pen moves on by its width of 3, and 'B' covers columns 4 to 8.
            const uint8_t Expected = x >= 1 && x < 4 && y >= 2 && y < 6 ? 5 : x >= 4 && x < 9 && y >= 2 && y < 4 ? 7 : 0;
            EXPECT_EQ(At(Texture, x, y), Expected) << x << "," << y;
        }
    float XL = 0, YL = 0;
    // The literal is split because D and B are hexadecimal digits and would otherwise be read as
    // part of the escape. The width is 3 + 5 = 8 and the height that of the taller glyph, 4.
    UScriptedTexture::TextSize("A\xC8" "DB", Glyphs, XL, YL);
    EXPECT_EQ(XL, 8.0f);
    EXPECT_EQ(YL, 4.0f);

    // Without page textures nothing is drawn, yet the glyphs are measured; without characters
    // per page there is nothing to draw or measure.
    for (UFont* Font : {this->Font(false), this->Font(true, 0)})
    {
        // Glyph sizes come from the page's character list and not from its texture, which is why
        // the first font still measures 8. With 0 codes a page no character can be assigned to a
        // page, and the width is 0.
        UScriptedTexture* Blank = Scripted("Blank");
        Blank->DrawText(0, 0, "AB", Font, false, 0);
        for (int32_t i = 0; i < 64 * 64; i++)
            ASSERT_EQ(Blank->Mips(0).Data(i), 0);
        UScriptedTexture::TextSize("AB", Font, XL, YL);
        EXPECT_EQ(XL, Font->CharactersPerPage ? 8.0f : 0.0f);
    }
}

TEST_F(FScriptedTextureTest, NativesDrawMeasureAndWarn)
{
    UFont* Glyphs = Font();
    // The reversed palette makes a matched colour differ from the raw number passed in.
    UScriptedTexture* Texture = Scripted("Natives", 64, true);
    const auto Floats = [](FScriptAssembler A, std::initializer_list<float> Values) {
        for (float Value : Values)
            A.FloatConst(Value);
        return A;
    };

    // Coloured text writes the palette's best match of the colour (grey 10, given as the four
    // bytes of an int) into every glyph texel.
    FScriptAssembler ColouredText;
    // The three colour bytes are the same, so the result does not hang on their order within the
    // int.
    ColouredText.FloatConst(0).FloatConst(0).StringConst("A").ObjectConst(Glyphs).IntConst(0x000A0A0A);
    CallNative(Texture, ENGINE_NATIVE_UScriptedTexture_DrawColoredText, ColouredText);
    // Grey 10 sits at index 245 of the reversed palette. The texels checked are the first and last
    // of the 3 x 4 glyph and the one just right of it.
    EXPECT_EQ(At(Texture, 0, 0), 245);
    EXPECT_EQ(At(Texture, 2, 3), 245);
    EXPECT_EQ(At(Texture, 3, 0), 0);

    FScriptAssembler Size;
    // XL and YL exist by now because the call above created the host function; used any earlier,
    // they would be null.
    Size.StringConst("AB").Local(XL).Local(YL).ObjectConst(Glyphs);
    CallNative(Texture, ENGINE_NATIVE_UScriptedTexture_TextSize, Size);
    EXPECT_EQ(Local(XL), 8.0f);
    EXPECT_EQ(Local(YL), 4.0f);

    // A value no measurement yields, so the checks below show that without a font the out
    // parameters are left as they were.
    Local(XL) = Local(YL) = -1.0f;
    FScriptAssembler NoFontSize;
    NoFontSize.StringConst("AB").Local(XL).Local(YL).NoObject();
    CallNative(Texture, ENGINE_NATIVE_UScriptedTexture_TextSize, NoFontSize);
    EXPECT_EQ(Local(XL), -1.0f);
    EXPECT_EQ(Local(YL), -1.0f);

    FScriptAssembler NoFont;
    NoFont.FloatConst(0).FloatConst(0).StringConst("A").NoObject();
    CallNative(Texture, ENGINE_NATIVE_UScriptedTexture_DrawText, NoFont);
    // The eight numbers are position, size, source start and source size; the missing texture and
    // the mask flag follow.
    FScriptAssembler NoTile = Floats({}, {0, 0, 8, 8, 0, 0, 8, 8});
    NoTile.NoObject().False();
    CallNative(Texture, ENGINE_NATIVE_UScriptedTexture_DrawTile, NoTile);
    FScriptAssembler NoImage;
    NoImage.NoObject();
    CallNative(Texture, ENGINE_NATIVE_UScriptedTexture_ReplaceTexture, NoImage);
    // One warning per failed call and in the order of the calls. The list also shows that the two
    // valid calls above warned of nothing.
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"TextSize: No font", "DrawText: No font",
                                                     "DrawTile: Missing Texture", "ReplaceTexture: Missing Texture"}));
}

TEST_F(FScriptedTextureTest, ReplaceTextureCopiesTheCurrentFrameOfTheSameSize)
{
    UScriptedTexture* Texture = Scripted("Replaced", 8, true);
    // Raw indices, whatever the palettes.
    UTexture* Same = Source("Same", 3, 3, [](int32_t u, int32_t v) { return static_cast<uint8_t>(u + 8 * v); });
    // The last index arrives as 63 although the canvas has the reversed palette, so the copy does
    // no translation by colour.
    EXPECT_TRUE(Texture->ReplaceTexture(Same));
    EXPECT_EQ(At(Texture, 7, 7), 63);
    EXPECT_EQ(At(Texture, 1, 0), 1);

    // The frame that would be copied is the one compared.
    UTexture* Large = Source("Large", 4, 4, Numbered);
    UTexture* SmallFrame = Source("SmallFrame", 3, 3, [](int32_t, int32_t) -> uint8_t { return 99; });
    // Large is 16 x 16, yet the copy succeeds because its current frame has the 8 x 8 of the
    // canvas.
    Large->CurrentAnimFrame = SmallFrame;
    EXPECT_TRUE(Texture->ReplaceTexture(Large));
    EXPECT_EQ(At(Texture, 7, 7), 99);
    UTexture* Small = Source("Small", 3, 3, Numbered);
    // The opposite case: the texture fits but its frame does not. Just one step is followed, for
    // Large in turn points to SmallFrame, which would fit.
    Small->CurrentAnimFrame = Large;
    EXPECT_FALSE(Texture->ReplaceTexture(Small));
    // A refused copy leaves the canvas as it was.
    EXPECT_EQ(At(Texture, 7, 7), 99);

    FScriptAssembler Mismatch;
    Mismatch.ObjectConst(Small);
    CallNative(Texture, ENGINE_NATIVE_UScriptedTexture_ReplaceTexture, Mismatch);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"ReplaceTexture: Dimensions are different"});
}

TEST_F(FScriptedTextureTest, TheBackgroundSamplesSmallerAndLargerSourcesAndBringsTheirPalette)
{
    // The canvas has 64 texels a side, so the sources of 8, 64 and 128 are magnified, copied one
    // to one and reduced.
    const struct
    {
        int32_t Bits;
        int32_t Step; // source texels per texture texel, as a shift: negative magnifies
    } Cases[] = {{3, -3}, {6, 0}, {7, 1}};
    for (const auto& Case : Cases)
    {
        UTexture* Picture = Source("Picture", Case.Bits, Case.Bits, [](int32_t u, int32_t v) {
            return static_cast<uint8_t>(u * 3 + v * 7);
        });
        UScriptedTexture* Texture = Scripted("Background");
        // Has to be set before PostLoad, which builds the background and takes over the palette
        // from it.
        Texture->SourceTexture = Picture;
        Texture->PostLoad();
        EXPECT_EQ(Texture->Palette, Picture->Palette);
        EXPECT_EQ(Texture->PrevSourceTexture, Picture);
        ASSERT_NE(Texture->BackgroundBuffer(), nullptr);
        for (int32_t v = 0; v < 64; v++)
            for (int32_t u = 0; u < 64; u++)
            {
                // Column 63 reads column 63 >> 3 = 7 of the small source and 63 << 1 = 126 of the
                // large one; nothing is blended in between.
                const int32_t SU = Case.Step < 0 ? u >> -Case.Step : u << Case.Step;
                const int32_t SV = Case.Step < 0 ? v >> -Case.Step : v << Case.Step;
                ASSERT_EQ(Texture->BackgroundBuffer()[v * 64 + u], static_cast<uint8_t>(SU * 3 + SV * 7))
                    << Case.Bits << ": " << u << "," << v;
            }
        // The same source again keeps a palette chosen since.
        UPalette* Chosen = Greys(true);
        Texture->Palette = Chosen;
        // The source still equals PrevSourceTexture, so it does not count as new and its palette
        // is not brought in again.
        Texture->PostEditChange();
        EXPECT_EQ(Texture->Palette, Chosen);
    }
}

TEST_F(FScriptedTextureTest, EachDistinctTimeRestoresTheBackgroundAndSendsOneEvent)
{
    // The script object keeps its own record of the events: how many came and which texture was
    // passed last.
    UIntProperty* Count = B->Property<UIntProperty>(Thing, "Count");
    UObjectProperty* Seen = B->Property<UObjectProperty>(Thing, "Seen");
    Seen->PropertyClass = UObject::StaticClass();
    UFunction* Render = B->Function(Thing, "RenderTexture");
    UObjectProperty* Parm = B->Parm<UObjectProperty>(Render, "Tex");
    Parm->PropertyClass = UObject::StaticClass();
    // The event's body adds one to Count and stores its parameter in Seen.
    FScriptAssembler Body;
    Body.Let().Instance(Count).Native(146).Instance(Count).IntOne().EndParms();
    Body.Let().Instance(Seen).Local(Parm);
    Body.Return().Nothing();
    B->Finish(Render, Body);
    // Done after the properties and the function are in place, since the object is laid out from
    // its class.
    Instantiate();

    UScriptedTexture* Texture = Scripted("Ticked");
    Texture->SourceTexture = Source("Plain", 6, 6, [](int32_t, int32_t) -> uint8_t { return 3; });
    Texture->PostLoad();
    Texture->EventTarget = Subject;
    // A stray texel on the canvas, which the next update has to cover with the background's value
    // 3.
    At(Texture, 5, 5) = 200;
    // The repeated 8.0 must change nothing, so three updates lead to two events.
    for (const double Time : {8.0, 8.0, 9.0})
        Texture->Update(Time);
    EXPECT_EQ(Value<int32_t>(Count), 2);
    EXPECT_EQ(Value<UObject*>(Seen), Texture);
    EXPECT_EQ(At(Texture, 5, 5), 3);
    EXPECT_NE(Texture->LocalTime, static_cast<float>(NOW));

    UScriptedTexture* Bare = Scripted("Bare");
    // With no mip there is nothing to draw on, and the update stops the program with a message
    // instead of carrying on.
    Bare->Mips.Empty();
    EXPECT_NE(FatalErrorOf([&] { Bare->Update(10.0); }).find("DestBitmap"), std::string::npos);
}

TEST_F(FScriptedTextureTest, NativeMemoryIsNeverSharedWithATemplate)
{
    // Without mips: a template's mip chain is the texture base's to copy.
    auto* Original = static_cast<UScriptedTexture*>(Make(UScriptedTexture::StaticClass(), "Original"));
    Original->USize = Original->VSize = 8;
    Original->UBits = Original->VBits = 3;
    Original->SourceTexture = Source("Picture", 3, 3, Numbered);
    Original->PostLoad();
    ASSERT_NE(Original->BackgroundBuffer(), nullptr);
    // Original serves as the template from which the new object takes its property values.
    auto* Copy = static_cast<UScriptedTexture*>(UObject::ConstructObject(
        UScriptedTexture::StaticClass(), TestPackage, FName("Copy"), 0, Original, GError));
    // Copied as plain values, the slots would point to Original's memory and both objects would
    // work on the same buffer. The copy therefore starts without a background and with a cache of
    // its own, while ordinary properties such as SourceTexture are taken over.
    EXPECT_EQ(Copy->BackgroundBuffer(), nullptr);
    ASSERT_NE(Copy->RemapCache(), nullptr);
    EXPECT_NE(Copy->RemapCache(), Original->RemapCache());
    EXPECT_EQ(Copy->SourceTexture, Original->SourceTexture);
    EXPECT_TRUE(Copy->TextureFlags & TF_Procedural);
}
}

// With the script class of the fixture package: the native slots travel through no archive,
// even when a package's script class does not mark them transient.
FRESH_ENGINE_TEST(ScriptedTexture, TheNativeSlotsAreNeitherStoredNorLoaded)
{
    // The flags changed below belong to the class and not to one object, so they hold for the rest
    // of this test's engine.
    UClass* Class = UScriptedTexture::StaticClass();
    for (const char* Slot : {"Junk1", "Junk2", "Junk3"})
    {
        UProperty* Property = Class->FindPropertyByName(Slot);
        ASSERT_NE(Property, nullptr) << Slot;
        EXPECT_TRUE(Property->PropertyFlags & CPF_Transient) << Slot;
        // Without the mark, saving by property would include the slots, so the checks below show
        // that the class keeps them out by itself.
        Property->PropertyFlags &= ~CPF_Transient;
    }
    auto* Picture = MakeFixtureObject<UTexture>("Picture");
    Picture->USize = Picture->VSize = 8;
    Picture->UBits = Picture->VBits = 3;
    auto* Stored = MakeFixtureObject<UScriptedTexture>("Stored");
    Stored->Init(8, 8);
    Stored->SourceTexture = Picture;
    Stored->PostLoad();
    // Remembered to check that saving hands the object its own memory back, and to restore the
    // slots later.
    uint8_t* const Buffer = Stored->BackgroundBuffer();
    FRemapCache* const Cache = Stored->RemapCache();
    ASSERT_NE(Buffer, nullptr);

    const auto Bytes = [](UScriptedTexture* Texture) {
        FObjectArchive Ar;
        Ar.Persistent = 1;
        Texture->Serialize(Ar);
        return Ar.Bytes;
    };
    const std::vector<uint8_t> WithSlots = Bytes(Stored);
    // However the slots are held back during saving, they must be in place again afterwards, since
    // the object goes on using them.
    EXPECT_EQ(Stored->BackgroundBuffer(), Buffer);
    EXPECT_EQ(Stored->RemapCache(), Cache);
    // Clears the slots and saves again. Equal bytes mean that no part of their contents, be it
    // pointers or size, gets into the archive.
    Stored->Junk1 = nullptr;
    Stored->Junk2 = nullptr;
    const int64_t Size = Stored->Junk3;
    Stored->Junk3 = 0;
    EXPECT_EQ(Bytes(Stored), WithSlots);
    // Puts the slots back, so that the object again holds the memory it was given.
    Stored->Junk1 = Buffer;
    Stored->Junk2 = Cache;
    Stored->Junk3 = Size;

    auto* Loaded = MakeFixtureObject<UScriptedTexture>("Loaded");
    // Made with the object itself, so loading must not replace or lose it.
    FRemapCache* const Own = Loaded->RemapCache();
    FObjectArchive Ar;
    Ar.Persistent = 1;
    Ar.Bytes = WithSlots;
    Ar.StartLoading();
    Loaded->Serialize(Ar);
    // The background is built by PostLoad, which has not run here; a value other than null could
    // only have come from the archive.
    EXPECT_EQ(Loaded->BackgroundBuffer(), nullptr);
    EXPECT_EQ(Loaded->RemapCache(), Own);
    // Shows that the ordinary properties were read, so the empty slot above is not the result of a
    // load that did nothing.
    EXPECT_EQ(Loaded->SourceTexture, Picture);
}

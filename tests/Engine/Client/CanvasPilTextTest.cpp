// The canvas's text against an independent renderer: PIL draws a text in DejaVu Sans Mono and
// makes a font atlas of its glyphs (tests/tools/canvas_text_oracle.py); the font, saved by the
// package writer and loaded back, draws the same text through the recording device, and the
// recorded tiles composed from the atlas equal PIL's own drawing pixel for pixel (ImageMagick).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../ToolSupport.h"
#include "CanvasTestSupport.h"
#include "VoEngineNatives.h"
#include "VoLinker.h"

namespace
{
std::string ReadText(const std::filesystem::path& Path)
{
    std::ifstream In(Path, std::ios::binary);
    std::stringstream Text;
    Text << In.rdbuf();
    return Text.str();
}

// The atlas as a package: a grey palette, the page texture and the font of PIL's glyphs.
UFont* SaveAndLoadAtlasFont(const std::filesystem::path& Folder)
{
    UPackage* Package = UObject::FindOrCreatePackage(nullptr, "PilFont");
    auto* Palette = static_cast<UPalette*>(
        UObject::ConstructObject(UPalette::StaticClass(), Package, FName("Grey"), RF_Public, nullptr, GError));
    for (int32_t i = 0; i < NUM_PAL_COLORS; i++)
        Palette->Colors.AddItem(FColor(i, i, i, 255));
    auto* Atlas = static_cast<UTexture*>(
        UObject::ConstructObject(UTexture::StaticClass(), Package, FName("Atlas"), RF_Public, nullptr, GError));
    Atlas->Palette = Palette;
    Atlas->USize = Atlas->VSize = Atlas->UClamp = Atlas->VClamp = 256;
    Atlas->UBits = Atlas->VBits = 8;
    FTextureMip& Mip = *new (Atlas->Mips) FTextureMip(8, 8);
    const std::string Texels = ReadText(Folder / "atlas.raw");
    EXPECT_EQ(Texels.size(), 256u * 256u);
    appMemcpy(Mip.Data.GetData(), Texels.data(), std::min<size_t>(Texels.size(), 256 * 256));

    auto* Font = static_cast<UFont*>(
        UObject::ConstructObject(UFont::StaticClass(), Package, FName("Mono"), RF_Public, nullptr, GError));
    Font->CharactersPerPage = 256;
    FFontPage& Page = *new (Font->Pages) FFontPage();
    Page.Texture = Atlas;
    for (int32_t c = 0; c < 256; c++)
        Page.Characters.AddItem(FFontCharacter{});
    std::istringstream Glyphs(ReadText(Folder / "glyphs.txt"));
    int32_t Code, U, V, Width, Height;
    while (Glyphs >> Code >> U >> V >> Width >> Height)
        Page.Characters(Code) = FFontCharacter{U, V, Width, Height};

    const std::string File = (Folder / "PilFont.utx").string();
    FKeepingDevice Errors;
    EXPECT_TRUE(UObject::SavePackage(Package, nullptr, RF_Public, File.c_str(), &Errors, nullptr));
    UPackage* Copy = UObject::FindOrCreatePackage(nullptr, "PilFontCopy");
    EXPECT_NE(UObject::LoadPackage(Copy, File.c_str(), LOAD_None), nullptr);
    return static_cast<UFont*>(UObject::FindObject(UFont::StaticClass(), Copy, "Mono"));
}

FRESH_ENGINE_TEST(CanvasText, TextDrawnFromAStoredFontIsPILsTextPixelForPixel)
{
    FWorkingFolder Working;
    const std::filesystem::path Folder = Working.Folder.Path();
    ASSERT_EQ(RunTool("canvas_text_oracle.py", "atlas \"" + Folder.string() + "\""), "");
    UFont* Font = SaveAndLoadAtlasFont(Folder);
    ASSERT_NE(Font, nullptr);
    ASSERT_EQ(Font->Pages.Num(), 1);

    FCanvasScene Scene;
    FCanvasNativeCaller Caller(Scene);
    Scene.Canvas->Font = Font;
    FScriptAssembler Text;
    Text.StringConst("The quick brown fox, 1234");
    Caller.Call(ENGINE_NATIVE_UCanvas_DrawText, Text);
    ASSERT_EQ(Scene.Drawn().size(), 25u);
    std::ofstream Tiles(Folder / "tiles.txt");
    for (const FDrawnTile& Tile : Scene.Drawn())
        Tiles << Tile.X << " " << Tile.Y << " " << Tile.XL << " " << Tile.YL << " " << Tile.U << " " << Tile.V << " "
              << Tile.UL << " " << Tile.VL << "\n";
    Tiles.close();
    ASSERT_EQ(RunTool("canvas_text_oracle.py", "compose \"" + Folder.string() + "\""), "");
    std::string Differing;
    EXPECT_EQ(RunCommand("compare -metric AE \"" + (Folder / "reference.png").string() + "\" \"" +
                             (Folder / "composed.png").string() + "\" null: 2>&1",
                         &Differing),
              "")
        << "differing pixels, or compare missing (Debian package imagemagick)";
    EXPECT_EQ(Differing, "0") << "pixels that differ";
}
}

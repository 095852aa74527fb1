// Fonts as a package stores them, then drawn: the input's first 32 bytes are eight floats,
// the position, size and source rectangle of a tile; the rest is the font's record. A font
// that loads gets one glyph texture on every page and draws every character code into a
// scripted texture, solid and translated, and is measured; the tile is then drawn masked and
// unmasked. Glyph rectangles, positions and sizes are whatever the input says: every write
// must stay inside the texture.
// A damaged record must be a load error (a thrown text), never a crash or a fatal error.
#include "FuzzSupport.h"

#include <cstring>

#include "LazyMemoryArchive.h"
#include "VoFont.h"
#include "VoPackage.h"
#include "VoScriptedTexture.h"

namespace
{
constexpr size_t TILE_BYTES = 8 * sizeof(float);

UFont* GFont = nullptr;
UScriptedTexture* GCanvas = nullptr;
UTexture* GGlyphs = nullptr;

UPalette* MakeGreys()
{
    UPalette* Palette = MakeRooted<UPalette>("FuzzGreys");
    for (int32_t i = 0; i < NUM_PAL_COLORS; i++)
        Palette->Colors.AddItem(FColor(i, i, i, 0));
    return Palette;
}

bool Load(UFont* Font, const uint8_t* Data, size_t Size)
{
    FLazyMemoryArchive Ar(Data, Size, 73);
    try
    {
        Font->Serialize(Ar);
    }
    catch (const char*)
    {
        return false; // a load error, as the package reader reports it
    }
    return true;
}

void DrawEveryCode(const float (&Tile)[8])
{
    char Codes[256];
    for (int32_t i = 1; i < 256; i++)
        Codes[i - 1] = static_cast<char>(i);
    Codes[255] = 0;
    for (int32_t i = 0; i < GFont->Pages.Num(); i++)
        GFont->Pages(i).Texture = GGlyphs;
    GCanvas->DrawText(Tile[0], Tile[1], Codes, GFont, false, 0);
    GCanvas->DrawText(Tile[1], Tile[0], Codes, GFont, true, 9);
    float XL = 0.0f, YL = 0.0f;
    UScriptedTexture::TextSize(Codes, GFont, XL, YL);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjects();
    UPalette* Greys = MakeGreys();
    GFont = MakeRooted<UFont>("FuzzFont");
    GCanvas = MakeRooted<UScriptedTexture>("FuzzCanvas");
    GCanvas->Init(64, 64);
    GCanvas->Palette = Greys;
    GGlyphs = MakeRooted<UTexture>("FuzzGlyphs");
    GGlyphs->Init(16, 8);
    GGlyphs->Palette = Greys;
    for (int32_t i = 0; i < 16 * 8; i++)
        GGlyphs->Mips(0).Data(i) = static_cast<uint8_t>(i * 37);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < TILE_BYTES)
        return 0;
    float Tile[8];
    std::memcpy(Tile, Data, TILE_BYTES);
    if (Load(GFont, Data + TILE_BYTES, Size - TILE_BYTES))
        DrawEveryCode(Tile);
    GFont->Pages.Empty();
    for (const UBOOL Masked : {0, 1})
        GCanvas->DrawTile(Tile[0], Tile[1], Tile[2], Tile[3], Tile[4], Tile[5], Tile[6], Tile[7], GGlyphs, Masked);
    return 0;
}

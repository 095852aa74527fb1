// SampleFont: the sample game's own small font for its HUD line, its console and the renderer's
// statistics: capitals, digits and the punctuation those texts use, 5 x 7 texels drawn here (a
// small letter shows its capital), and the space, on one page texture whose palette's entry 0 is
// the masked background. The fixture tool also writes the glyphs as text, for the tests that
// read what the window shows.
#include "VoSampleGame.h"

#include <cstdio>
#include <cstring>

#include "CoreGlobals.h"
#include "VoFont.h"
#include "VoTexture.h"

namespace
{
constexpr int32_t GLYPH_ROWS = 7, GLYPH_COLUMNS = 5;
constexpr int32_t CELL_WIDTH = 6, CELL_HEIGHT = 8; // a glyph and the space after and below it
// 256 x 16 texels: two rows of cells (a device may take no texture wider than 256).
constexpr int32_t PAGE_BITS_U = 8, PAGE_BITS_V = 4;
constexpr int32_t CELLS_PER_ROW = (1 << PAGE_BITS_U) / CELL_WIDTH;
constexpr int32_t CHARACTERS = 256;
constexpr uint32_t PF_Masked = 0x00000002;

// Each glyph's rows from the top, five texels each, the leftmost the highest of five bits.
struct FGlyphRows
{
    char Code;
    uint8_t Rows[GLYPH_ROWS];
};
constexpr FGlyphRows GLYPHS[] = {
    {' ', {0, 0, 0, 0, 0, 0, 0}},
    {'-', {0, 0, 0, 0x1F, 0, 0, 0}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0, 0, 0, 0, 0, 0x0C, 0x0C}},                {',', {0, 0, 0, 0, 0x0C, 0x04, 0x08}},
    {':', {0, 0x0C, 0x0C, 0, 0x0C, 0x0C, 0}},          {';', {0, 0x0C, 0x0C, 0, 0x0C, 0x04, 0x08}},
    {'=', {0, 0, 0x1F, 0, 0x1F, 0, 0}},                {'+', {0, 0x04, 0x04, 0x1F, 0x04, 0x04, 0}},
    {'/', {0, 0x01, 0x02, 0x04, 0x08, 0x10, 0}},       {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}}, {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {'[', {0x0E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0E}}, {']', {0x0E, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0E}},
    {'*', {0, 0x04, 0x15, 0x0E, 0x15, 0x04, 0}},       {'#', {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}},
    {'<', {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}}, {'>', {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08}},
    {'_', {0, 0, 0, 0, 0, 0, 0x1F}},                   {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0, 0x04}},
    {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0, 0x04}},    {'\'', {0x04, 0x04, 0x08, 0, 0, 0, 0}},
    {'"', {0x0A, 0x0A, 0, 0, 0, 0, 0}},
};
constexpr int32_t GLYPH_COUNT = sizeof(GLYPHS) / sizeof(GLYPHS[0]);
static_assert(GLYPH_COUNT <= CELLS_PER_ROW * ((1 << PAGE_BITS_V) / CELL_HEIGHT), "the glyphs fit the page");

// The top left texel of glyph i's cell.
int32_t CellU(int32_t Glyph)
{
    return Glyph % CELLS_PER_ROW * CELL_WIDTH;
}

int32_t CellV(int32_t Glyph)
{
    return Glyph / CELLS_PER_ROW * CELL_HEIGHT;
}

template<class T> T* MakePublic(UObject* Package, const char* Name)
{
    return static_cast<T*>(UObject::ConstructObject(T::StaticClass(), Package, FName(Name), RF_Public, nullptr, GError));
}

// The page: glyph i in the cell at column i of the first row, then of the second, texel 1 where
// the glyph is drawn.
UTexture* BuildPage(UObject* Package)
{
    auto* Palette = MakePublic<UPalette>(Package, "SampleFontPalette");
    Palette->Colors.AddZeroed(NUM_PAL_COLORS);
    Palette->Colors(1) = FColor(255, 255, 255, 255);
    auto* Page = MakePublic<UTexture>(Package, "SampleFontPage");
    Page->Format = TEXF_P8;
    Page->Palette = Palette;
    Page->PolyFlags = PF_Masked;
    Page->USize = Page->UClamp = 1 << PAGE_BITS_U;
    Page->VSize = Page->VClamp = 1 << PAGE_BITS_V;
    Page->UBits = PAGE_BITS_U;
    Page->VBits = PAGE_BITS_V;
    FTextureMip* Mip = new (Page->Mips) FTextureMip(PAGE_BITS_U, PAGE_BITS_V);
    std::memset(&Mip->Data(0), 0, static_cast<size_t>(Page->USize * Page->VSize));
    for (int32_t i = 0; i < GLYPH_COUNT; i++)
        for (int32_t Row = 0; Row < GLYPH_ROWS; Row++)
            for (int32_t Column = 0; Column < GLYPH_COLUMNS; Column++)
                if (GLYPHS[i].Rows[Row] & (0x10 >> Column))
                    Mip->Data((CellV(i) + Row) * Page->USize + CellU(i) + Column) = 1;
    return Page;
}

// The glyph index of a character code, -1 for none.
int32_t GlyphOf(int32_t Code)
{
    if (Code >= 'a' && Code <= 'z')
        Code -= 'a' - 'A';
    for (int32_t i = 0; i < GLYPH_COUNT; i++)
        if (GLYPHS[i].Code == Code)
            return i;
    return -1;
}
}

UFont* BuildSampleFont(UObject* Package)
{
    auto* Font = MakePublic<UFont>(Package, "SampleFont");
    Font->CharactersPerPage = CHARACTERS;
    FFontPage& Page = *new (Font->Pages) FFontPage();
    Page.Texture = BuildPage(Package);
    for (int32_t Code = 0; Code < CHARACTERS; Code++)
    {
        const int32_t Glyph = GlyphOf(Code);
        Page.Characters.AddItem(Glyph < 0 ? FFontCharacter{}
                                          : FFontCharacter{CellU(Glyph), CellV(Glyph), CELL_WIDTH, CELL_HEIGHT});
    }
    return Font;
}

void WriteSampleFontGlyphs(const std::filesystem::path& File)
{
    std::FILE* Out = std::fopen(File.c_str(), "wb");
    if (!Out)
        GError->Logf("Cannot write %s", File.c_str());
    std::fprintf(Out, "# The sample font's glyphs: the character's code, then its %d rows from the top, the leftmost\r\n"
                      "# of the %d texels the highest bit; each glyph takes a cell of %d x %d texels.\r\n",
                 GLYPH_ROWS, GLYPH_COLUMNS, CELL_WIDTH, CELL_HEIGHT);
    for (const FGlyphRows& Glyph : GLYPHS)
    {
        std::fprintf(Out, "%d", Glyph.Code);
        for (uint8_t Row : Glyph.Rows)
            std::fprintf(Out, " %02x", Row);
        std::fprintf(Out, "\r\n");
    }
    std::fclose(Out);
}

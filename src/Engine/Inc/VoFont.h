// Fonts: pages of glyphs, each page a texture that holds the glyphs of a run of consecutive
// character codes as rectangles. Code c lives on page c / CharactersPerPage, at index
// c mod CharactersPerPage of that page's characters; a code whose page or index does not
// exist has no glyph.
#pragma once

#include "VoClassSchema.h"
#include "VoEngineClasses.h"

// One glyph: its top-left texel in the page texture and its size in texels.
struct FFontCharacter
{
    int32_t PosU = 0;
    int32_t PosV = 0;
    int32_t USize = 0;
    int32_t VSize = 0;
};

struct FFontPage
{
    UTexture* Texture = nullptr;
    TArray<FFontCharacter> Characters;
};

// Script declares no properties of the font: its pages are package data after the tagged
// properties, read and written by Serialize.
class UFont : public UObject
{
    DECLARE_CLASS(UFont, UObject)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    // The object part, then the page count, each page's texture and characters, and
    // CharactersPerPage, which must be a power of two (0 passes and maps no code to a glyph).
    // The page textures leave their texels to lazy loading.
    void Serialize(FArchive& Ar) override;

    // The glyph of a character code and its page, or null when the font has none.
    const FFontCharacter* FindCharacter(uint8_t Code, const FFontPage** Page = nullptr) const;

    int32_t CharactersPerPage = 0;
    TArray<FFontPage> Pages;
};
VO_CLASS_SCHEMA_OF(UFont, VO_NO_PROPERTIES)

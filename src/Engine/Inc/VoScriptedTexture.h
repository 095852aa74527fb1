// Scripted textures: an 8-bit texture that script paints whenever it ticks. Each tick restores
// a background (the source texture resampled to this texture's size) and then sends the event
// "RenderTexture" to the event target, whose script draws tiles and text into the texture
// through the natives of class ScriptedTexture.
//
// Tiles of other textures are translated into this texture's palette through one table per
// source texture, made on first use and kept for the texture's life.
#pragma once

#include "VoClassSchema.h"
#include "VoTexture.h"

class UFont;
struct FScriptedTileSource;

// The translation tables of the source textures: 256 palette indices of this texture per
// source texture, keyed by the source.
using FRemapCache = TMap<UTexture*, TArray<uint8_t>>;

// Script declares the three native slots as integers; they hold this texture's own memory, so
// no package ever gives or takes their values (transient, and kept across loading).
#define VO_PROPERTIES_UScriptedTexture(V, B, BOOLS)                                                            \
    V(Object, UObject, EventTarget, 1, 0, N) /* chosen: any object */                                          \
    V(Object, UTexture, SourceTexture, 1, 0, N)                                                                \
    V(Object, UTexture, PrevSourceTexture, 1, 0, N)                                                            \
    V(Slot, uint8_t*, Junk1, 1, CPF_Transient, N) /* the background buffer */                                  \
    V(Slot, FRemapCache*, Junk2, 1, CPF_Transient, N) /* the remap cache */                                    \
    V(Slot, int64_t, Junk3, 1, CPF_Transient, N) /* chosen: the background's size in bytes */                \
    V(Float, _, LocalTime, 1, 0, N)

class UScriptedTexture : public UTexture
{
    DECLARE_CLASS(UScriptedTexture, UTexture)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UScriptedTexture)

    // Real-time and procedural, no background yet, and an empty remap cache of its own (never
    // a template's).
    void ConstructFields();

    void Destroy() override;
    void Serialize(FArchive& Ar) override;
    // Builds the background from the source texture; a new source also brings its palette.
    void PostLoad() override;
    void PostEditChange() override;
    // Takes the time, restores the background and sends "RenderTexture" to the event target.
    void Tick(float DeltaSeconds) override;

    // What the natives draw, into mip 0 at the time of the last tick. A tile of Tex (of its
    // current animation frame) at (X, Y) of size XL x YL, from (U, V) of size UL x VL in
    // texels of Tex, whose texels of index 0 are left out when masked.
    void DrawTile(float X, float Y, float XL, float YL, float U, float V, float UL, float VL, UTexture* Tex,
                  UBOOL bMasked);
    // Text from (X, Y), both truncated toward zero: each glyph's non-zero texels translated
    // through the page's table, or all of them written as Color when Solid.
    void DrawText(float X, float Y, const char* Text, UFont* Font, bool Solid, uint8_t Color);
    // The sum of the widths and the largest height of the text's glyphs.
    static void TextSize(const char* Text, const UFont* Font, float& XL, float& YL);
    // Copies the image of Tex's current animation frame over mip 0 without translation;
    // false, copying nothing, when that frame's size differs from this texture's.
    bool ReplaceTexture(UTexture* Tex);

    uint8_t*& BackgroundBuffer() { return Junk1; }
    FRemapCache*& RemapCache() { return Junk2; }

private:
    // Mip 0 when it holds the whole image, else null.
    uint8_t* Image();
    const TArray<uint8_t>& RemapTable(UTexture* Source);
    void RasteriseTile(float X, float Y, float XL, float YL, float U, float V, float UL, float VL,
                       const FScriptedTileSource& Source, bool Masked, bool Solid, uint8_t Color);
    void BuildBackground();
    void FreeNativeMemory();
};
VO_CLASS_SCHEMA(UScriptedTexture)

// What script draws into a scripted texture: tiles of other textures, text in a font, and the
// copy of a whole image. Everything lands in mip 0, one palette index a texel.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "VoFont.h"
#include "VoPlatform.h"
#include "VoScriptedTexture.h"

// A locked texture read as a tile's source: its own sizes give the row length and the wrap.
struct FScriptedTileSource
{
    UTexture* Texture = nullptr;
    const uint8_t* Texels = nullptr;
    int32_t USize = 0;
    int32_t VSize = 0;
};

namespace
{
// Texture coordinates step in fixed point with this many fraction bits.
constexpr int32_t FIXED_BITS = 19;
constexpr float FIXED_ONE = 524288.0f;

// A float as the 64-bit processor converts it to a 32-bit integer, nearest with ties to even:
// a value outside the range (or not a number) gives the range's lowest value.
int32_t RoundToInt(float Value)
{
    if (!(Value >= -2147483648.0f && Value < 2147483648.0f))
        return INT32_MIN;
    return static_cast<int32_t>(std::nearbyint(Value));
}

// The same conversion truncating toward zero.
int32_t TruncateToInt(float Value)
{
    if (!(Value > -2147483649.0f && Value < 2147483648.0f))
        return INT32_MIN;
    return static_cast<int32_t>(Value);
}

// Round(Value) held to Low..High, without converting a value far outside.
int32_t RoundWithin(float Value, int32_t Low, int32_t High)
{
    if (Value >= static_cast<float>(High))
        return High;
    if (Value <= static_cast<float>(Low))
        return Low;
    return std::clamp(static_cast<int32_t>(std::nearbyint(Value)), Low, High);
}

// The first mip of a lock as a tile source; false when it holds fewer texels than the
// texture's sizes say.
bool SourceOf(UTexture* Texture, const FTextureInfo& Info, FScriptedTileSource& Out)
{
    const FTextureMip* Mip = Info.NumMips > 0 ? Info.Mips[0] : nullptr;
    if (!Mip || !Mip->DataPtr || Texture->USize <= 0 || Texture->VSize <= 0 ||
        Mip->Data.Num() < int64_t(Texture->USize) * Texture->VSize)
        return false;
    Out = {Texture, Mip->DataPtr, Texture->USize, Texture->VSize};
    return true;
}

// The fixed-point coordinates wrap as 32-bit integers; the shift is arithmetic.
int32_t TexelOf(uint32_t Fixed, int32_t Size)
{
    return (static_cast<int32_t>(Fixed) >> FIXED_BITS) & (Size - 1);
}

// One row of a tile: Write(Out, T) for each source texel T.
template<class TWrite>
void DrawSpan(uint8_t* Out, int32_t Count, const uint8_t* Row, int32_t RowLength, uint32_t U, uint32_t DU,
              TWrite Write)
{
    for (int32_t i = 0; i < Count; i++)
    {
        U += DU;
        Write(Out[i], Row[TexelOf(U, RowLength)]);
    }
}

// Locks Tex's current animation frame at Time (after updating Tex) for the duration of Work.
template<class TWork> void WithCurrentFrame(UTexture* Tex, float Time, TWork Work)
{
    Tex->Update(Time);
    UTexture* Frame = Tex->CurrentAnimFrame ? Tex->CurrentAnimFrame : Tex;
    FTextureInfo Info;
    Frame->Lock(Info, Time, 0, nullptr);
    Work(Frame, Info);
    Frame->Unlock(Info);
}
}

uint8_t* UScriptedTexture::Image()
{
    if (USize <= 0 || VSize <= 0 || Mips.Num() == 0 || Mips(0).Data.Num() < int64_t(USize) * VSize)
        return nullptr;
    return Mips(0).Data.GetData();
}

const TArray<uint8_t>& UScriptedTexture::RemapTable(UTexture* Source)
{
    if (!Junk2)
        Junk2 = new FRemapCache;
    if (const TArray<uint8_t>* Known = Junk2->Find(Source))
        return *Known;
    // A colour that either palette lacks keeps its index.
    const UPalette* From = Source->Palette;
    TArray<uint8_t> Table;
    Table.AddZeroed(NUM_PAL_COLORS);
    for (int32_t i = 0; i < NUM_PAL_COLORS; i++)
    {
        const bool Matched = Palette && From && i < From->Colors.Num();
        Table(i) = static_cast<uint8_t>(Matched ? Palette->BestMatch(From->Colors(i), 0) : i);
    }
    return *Junk2->Add(Source, Table);
}

void UScriptedTexture::RasteriseTile(float X, float Y, float XL, float YL, float U, float V, float UL, float VL,
                                     const FScriptedTileSource& Source, bool Masked, bool Solid, uint8_t Color)
{
    // A tile of no size covers nothing (its steps would divide by zero).
    if (!(XL > 0.0f && YL > 0.0f))
        return;
    if (!(X + XL >= 0.0f && Y + YL >= 0.0f && X <= static_cast<float>(USize) && Y <= static_cast<float>(VSize)))
        return;
    uint8_t* Dest = Image();
    if (!Dest)
        return;
    const uint8_t* Table = Solid ? nullptr : RemapTable(Source.Texture).GetData();

    // The last column and row of the texture are never written.
    const int32_t X0 = RoundWithin(X, 0, USize - 1);
    const int32_t X1 = RoundWithin(X + XL, INT32_MIN, USize - 1);
    const int32_t Y0 = RoundWithin(Y, 0, VSize - 1);
    const int32_t Y1 = RoundWithin(Y + YL, INT32_MIN, VSize - 1);
    const uint32_t DU = RoundToInt(UL / XL * FIXED_ONE);
    const uint32_t UStart = static_cast<uint32_t>(RoundToInt(((X0 - X) * UL / XL + U) * FIXED_ONE)) - DU;
    const uint32_t DV = RoundToInt(VL / YL * FIXED_ONE);
    uint32_t VFixed = static_cast<uint32_t>(RoundToInt(((Y0 - Y) * VL / YL + V) * FIXED_ONE)) - DV;

    for (int32_t y = Y0; y < Y1; y++)
    {
        VFixed += DV;
        const uint8_t* Row = Source.Texels + int64_t(TexelOf(VFixed, Source.VSize)) * Source.USize;
        uint8_t* Out = Dest + int64_t(y) * USize + X0;
        const int32_t Count = X1 - X0;
        if (Solid && Masked)
            DrawSpan(Out, Count, Row, Source.USize, UStart, DU, [Color](uint8_t& O, uint8_t T) { O = T ? Color : O; });
        else if (Masked)
            DrawSpan(Out, Count, Row, Source.USize, UStart, DU, [Table](uint8_t& O, uint8_t T) { O = T ? Table[T] : O; });
        else
            DrawSpan(Out, Count, Row, Source.USize, UStart, DU, [Table](uint8_t& O, uint8_t T) { O = Table[T]; });
    }
}

void UScriptedTexture::DrawTile(float X, float Y, float XL, float YL, float U, float V, float UL, float VL,
                                UTexture* Tex, UBOOL bMasked)
{
    WithCurrentFrame(Tex, LocalTime, [&](UTexture* Frame, const FTextureInfo& Info) {
        FScriptedTileSource Source;
        if (SourceOf(Frame, Info, Source))
            RasteriseTile(X, Y, XL, YL, U, V, UL, VL, Source, bMasked != 0, false, 0);
    });
}

void UScriptedTexture::DrawText(float XText, float YText, const char* Text, UFont* Font, bool Solid, uint8_t Color)
{
    const int32_t X = TruncateToInt(XText), Y = TruncateToInt(YText);
    const FFontPage* Locked = nullptr;
    FTextureInfo Info;
    FScriptedTileSource Source;
    bool Readable = false;
    int64_t Pen = 0;
    for (const auto* Code = reinterpret_cast<const uint8_t*>(Text); *Code; Code++)
    {
        const FFontPage* Page = nullptr;
        const FFontCharacter* Glyph = Font->FindCharacter(*Code, &Page);
        if (!Glyph || !Page->Texture)
            continue;
        if (Page != Locked)
        {
            if (Locked)
                Locked->Texture->Unlock(Info);
            Page->Texture->Lock(Info, appClockSeconds(), 0, nullptr);
            Locked = Page;
            Readable = SourceOf(Page->Texture, Info, Source);
        }
        const float Width = static_cast<float>(Glyph->USize), Height = static_cast<float>(Glyph->VSize);
        if (Readable)
            RasteriseTile(static_cast<float>(X + Pen), static_cast<float>(Y), Width, Height,
                          static_cast<float>(Glyph->PosU), static_cast<float>(Glyph->PosV), Width, Height, Source,
                          true, Solid, Color);
        Pen += Glyph->USize;
    }
    if (Locked)
        Locked->Texture->Unlock(Info);
}

void UScriptedTexture::TextSize(const char* Text, const UFont* Font, float& XL, float& YL)
{
    int64_t Width = 0;
    int32_t Height = 0;
    for (const auto* Code = reinterpret_cast<const uint8_t*>(Text); *Code; Code++)
    {
        if (const FFontCharacter* Glyph = Font->FindCharacter(*Code))
        {
            Width += Glyph->USize;
            Height = std::max(Height, Glyph->VSize);
        }
    }
    XL = static_cast<float>(Width);
    YL = static_cast<float>(Height);
}

bool UScriptedTexture::ReplaceTexture(UTexture* Tex)
{
    bool SameSize = false;
    WithCurrentFrame(Tex, LocalTime, [&](UTexture* Frame, const FTextureInfo& Info) {
        // The frame copied is the one compared: another frame of Tex may have other sizes.
        SameSize = Frame->USize == USize && Frame->VSize == VSize;
        FScriptedTileSource Source;
        uint8_t* Dest = Image();
        if (SameSize && Dest && SourceOf(Frame, Info, Source))
            std::memmove(Dest, Source.Texels, static_cast<size_t>(USize) * VSize);
    });
    return SameSize;
}

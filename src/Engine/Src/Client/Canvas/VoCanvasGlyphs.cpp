// Glyph strings: one line of a font's glyphs drawn from its page textures, with hot-key
// ampersands, cut to the clip region when asked and always to the frame.
#include <algorithm>
#include <cmath>

#include "VoCanvasPrivate.h"
#include "VoFont.h"
#include "VoSceneFrame.h"
#include "VoTexture.h"

namespace
{
// A glyph that can be drawn: its rectangle and its page, which has a texture.
struct FGlyph
{
    const FFontCharacter* Character = nullptr;
    int32_t PageIndex = 0;
    UTexture* Texture = nullptr;
};

bool FindDrawnGlyph(const UFont* Font, uint8_t Code, FGlyph& Glyph)
{
    const FFontPage* Page = nullptr;
    const FFontCharacter* Character = Font->FindCharacter(Code, &Page);
    if (!Character || !Page->Texture)
        return false;
    Glyph = {Character, Code / Font->CharactersPerPage, Page->Texture};
    return true;
}

// The page textures one glyph string draws from. Page p keeps slot min(p, 4) locked until a
// glyph of another texture needs the slot, so that a run of one page is locked once.
class FGlyphPages
{
public:
    FGlyphPages(UViewport* InViewport, int32_t InLOD) : Viewport(InViewport), LOD(InLOD) {}
    ~FGlyphPages()
    {
        for (FSlot& Slot : Slots)
            if (Slot.Texture)
                Slot.Texture->Unlock(Slot.Info);
    }
    FGlyphPages(const FGlyphPages&) = delete;
    FGlyphPages& operator=(const FGlyphPages&) = delete;

    FTextureInfo& Lock(const FGlyph& Glyph)
    {
        FSlot& Slot = Slots[std::min(Glyph.PageIndex, SLOTS - 1)];
        if (Slot.Texture != Glyph.Texture)
        {
            if (Slot.Texture)
                Slot.Texture->Unlock(Slot.Info);
            Slot.Info = FTextureInfo();
            Glyph.Texture->Lock(Slot.Info, Viewport->CurrentTime, LOD, Viewport->RenDev);
            Slot.Texture = Glyph.Texture;
        }
        return Slot.Info;
    }

private:
    static constexpr int32_t SLOTS = 5;
    struct FSlot
    {
        UTexture* Texture = nullptr;
        FTextureInfo Info;
    };
    UViewport* Viewport;
    int32_t LOD;
    FSlot Slots[SLOTS];
};

// Walks Text as both glyph routines draw it. Draw(Glyph, Width) draws a glyph at the current
// position, Width being the glyph's width or, under a pending underline, the underlined
// letter's when that is not larger; Advance(Width) moves past a drawn letter. With bAmpersand,
// "&x" draws x without advancing and then the underline '_' over it, and "&&" draws one '&'.
template<class FDraw, class FAdvance>
void WalkGlyphs(const UFont* Font, const char* Text, UBOOL bAmpersand, FDraw&& Draw, FAdvance&& Advance)
{
    bool Pending = false;
    int32_t UnderlineWidth = 0;
    for (int32_t i = 0; Text[i]; i++)
    {
        bool Mnemonic = false;
        uint8_t Code = Pending ? '_' : static_cast<uint8_t>(Text[i]);
        if (bAmpersand && Text[i] == '&')
        {
            if (!Text[i + 1])
                break;
            if (Text[i + 1] != '&')
            {
                Code = static_cast<uint8_t>(Text[i + 1]);
                Mnemonic = true;
            }
        }
        FGlyph Glyph;
        if (!FindDrawnGlyph(Font, Code, Glyph))
        {
            // A font without '_' still moves past the underlined letter.
            if (Pending && !Mnemonic)
            {
                Advance(UnderlineWidth);
                Pending = false;
            }
            continue;
        }
        const int32_t Width = Pending && UnderlineWidth <= Glyph.Character->USize ? UnderlineWidth
                                                                                    : Glyph.Character->USize;
        Draw(Glyph, Width);
        if (Mnemonic)
        {
            Pending = true;
            UnderlineWidth = Glyph.Character->USize;
            continue;
        }
        Advance(Pending ? UnderlineWidth : Width);
        Pending = false;
    }
}

// A glyph rectangle in clip space: its position and size in pixels and its texels.
struct FGlyphRect
{
    float X, Y, XL, YL;
    float U, V, UL, VL;
};

// Cuts a 1:1 rectangle's span [Pos, Pos + Size) to [0, Limit), moving its texel start.
void CutUnscaled(float& Pos, float& Size, float& Tex, float Limit)
{
    if (Pos < 0.0f)
    {
        Tex -= Pos;
        Size += Pos;
        Pos = 0.0f;
    }
    Size = std::min(Size, Limit - Pos);
}

// The same at Scale pixels a texel: whole texels are skipped on the near side and the far
// side keeps the texels that end within the limit.
void CutScaled(float& Pos, float& TexSize, float& Tex, float Limit, float Scale)
{
    if (Pos < 0.0f)
    {
        const float Skip = std::floor(-Pos / Scale);
        Tex += Skip;
        TexSize -= Skip;
        Pos += static_cast<float>(std::lrint(Skip * Scale));
    }
    TexSize = std::min(TexSize, static_cast<float>(std::lrint((Limit - Pos) / Scale - 0.5f)));
}

bool TouchesClip(const UCanvas& Canvas, const FGlyphRect& R)
{
    return R.X + R.XL > 0.0f && R.X <= Canvas.ClipWidth && R.Y + R.YL > 0.0f && R.Y <= Canvas.ClipHeight;
}
}

int32_t UCanvas::DrawGlyphString(uint32_t PolyFlags, UFont* InFont, int32_t X, int32_t Y, const char* Text,
                                 FPlane Color, UBOOL bClip, UBOOL bAmpersand)
{
    FGlyphPages Pages(Viewport, 0);
    int32_t Drawn = 0;
    const auto Draw = [&](const FGlyph& Glyph, int32_t Width) {
        const FFontCharacter& C = *Glyph.Character;
        FGlyphRect R{float(X + Drawn), float(Y), float(Width), float(C.VSize),
                     float(C.PosU), float(C.PosV), float(Width), float(C.VSize)};
        if (bClip)
        {
            if (!TouchesClip(*this, R))
                return;
            CutUnscaled(R.X, R.XL, R.U, ClipWidth);
            CutUnscaled(R.Y, R.YL, R.V, ClipHeight);
        }
        if ((PolyFlags & CANVAS_PF_MeasureOnly) || !FramePtr)
            return;
        float SX = float(int32_t(R.X + ClipOriginX) + TextShift);
        float SY = float(int32_t(R.Y + ClipOriginY));
        if (R.XL <= 0.0f || R.YL <= 0.0f || SX + R.XL <= 0.0f || SY + R.YL <= 0.0f || SX >= float(FramePtr->X) ||
            SY >= float(FramePtr->Y))
            return;
        CutUnscaled(SX, R.XL, R.U, float(FramePtr->X));
        CutUnscaled(SY, R.YL, R.V, float(FramePtr->Y));
        Viewport->RenDev->DrawTile(FramePtr, Pages.Lock(Glyph), SX, SY, R.XL, R.YL, R.U, R.V, R.XL, R.YL, nullptr,
                                   Depth, Color, FPlane(0, 0, 0, 0), PolyFlags);
    };
    const auto Advance = [&](int32_t Width) { Drawn += int32_t(float(Width) + SpacingX); };
    WalkGlyphs(InFont, Text, bAmpersand, Draw, Advance);
    return Drawn;
}

int32_t UCanvas::DrawScaledGlyphString(uint32_t PolyFlags, UFont* InFont, int32_t X, int32_t Y, const char* Text,
                                       FPlane Color, UBOOL bClip, UBOOL bAmpersand, float Scale)
{
    FGlyphPages Pages(Viewport, -1);
    int32_t Drawn = 0;
    const auto Draw = [&](const FGlyph& Glyph, int32_t Width) {
        const FFontCharacter& C = *Glyph.Character;
        FGlyphRect R{float(X + Drawn), float(Y), float(Width) * Scale, float(C.VSize) * Scale,
                     float(C.PosU), float(C.PosV), float(Width), float(C.VSize)};
        if (bClip)
        {
            if (!TouchesClip(*this, R))
                return;
            CutScaled(R.X, R.UL, R.U, ClipWidth, Scale);
            CutScaled(R.Y, R.VL, R.V, ClipHeight, Scale);
        }
        if (R.UL <= 0.0f || R.VL <= 0.0f || (PolyFlags & CANVAS_PF_MeasureOnly))
            return;
        DrawScaledGlyphTile(PolyFlags, Pages.Lock(Glyph), R.X + ClipOriginX, R.Y + ClipOriginY, R.UL * Scale,
                            R.VL * Scale, R.U, R.V, R.UL, R.VL, Color);
    };
    const auto Advance = [&](int32_t Width) { Drawn = int32_t((float(Width) + SpacingX) * Scale + float(Drawn)); };
    WalkGlyphs(InFont, Text, bAmpersand, Draw, Advance);
    return Drawn;
}

void UCanvas::DrawScaledGlyphTile(uint32_t PolyFlags, FTextureInfo& Info, float X, float Y, float XL, float YL,
                                  float U, float V, float UL, float VL, FPlane Color)
{
    if ((PolyFlags & CANVAS_PF_MeasureOnly) || !FramePtr)
        return;
    X += float(TextShift);
    const float FrameX = float(FramePtr->X);
    const float FrameY = float(FramePtr->Y);
    if (XL <= 0.0f || YL <= 0.0f || X + XL <= 0.0f || Y + YL <= 0.0f || X >= FrameX || Y >= FrameY)
        return;
    // Cut to the frame; the texture rectangle shrinks in proportion, in whole texels.
    const float UPerPixel = UL / XL;
    const float VPerPixel = VL / YL;
    if (X < 0.0f)
    {
        U = std::trunc(U - X * UPerPixel);
        UL = std::trunc(UL + X * UPerPixel);
        XL += X;
        X = 0.0f;
    }
    if (Y < 0.0f)
    {
        V = std::trunc(V - Y * VPerPixel);
        VL = std::trunc(VL + Y * VPerPixel);
        YL += Y;
        Y = 0.0f;
    }
    if (X + XL > FrameX)
    {
        UL = std::trunc(UL - (X + XL - FrameX) * UPerPixel);
        XL = FrameX - X;
    }
    if (Y + YL > FrameY)
    {
        VL = std::trunc(VL - (Y + YL - FrameY) * VPerPixel);
        YL = FrameY - Y;
    }
    Viewport->RenDev->DrawTile(FramePtr, Info, X, Y, XL, YL, U, V, UL, VL, nullptr, Depth, Color, FPlane(0, 0, 0, 0),
                               PolyFlags);
}

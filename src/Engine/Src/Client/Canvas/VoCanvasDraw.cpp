// Tiles of the canvas: a rectangle of a texture cut to the frame and handed to the viewport's
// render device, and the clip region that the pen moves in.
#include "CoreGlobals.h"
#include "VoCanvasPrivate.h"
#include "VoSceneFrame.h"
#include "VoTexture.h"

int32_t UCanvas::TextShift = 0;

namespace
{
// Cuts the screen span [Pos, Pos + Size) to [0, Limit), moving the texture start Tex and
// shrinking its extent TexSize in proportion. Size must be positive.
void CutToFrame(float& Pos, float& Size, float& Tex, float& TexSize, float Limit)
{
    const float TexelsPerPixel = TexSize / Size;
    if (Pos < 0.0f)
    {
        Tex -= Pos * TexelsPerPixel;
        TexSize += Pos * TexelsPerPixel;
        Size += Pos;
        Pos = 0.0f;
    }
    if (Pos + Size > Limit)
    {
        TexSize -= (Pos + Size - Limit) * TexelsPerPixel;
        Size = Limit - Pos;
    }
}
}

void UCanvas::SetClip(int32_t X, int32_t Y, int32_t XL, int32_t YL)
{
    PenX = 0.0f;
    ClipOriginX = static_cast<float>(X);
    ClipOriginY = static_cast<float>(Y);
    ClipWidth = static_cast<float>(XL);
    ClipHeight = static_cast<float>(YL);
}

FPlane UCanvas::TintPlane() const
{
    return FPlane(TintColor.R / 255.0f, TintColor.G / 255.0f, TintColor.B / 255.0f, 0.0f);
}

void UCanvas::DrawTile(UTexture* Texture, float X, float Y, float XL, float YL, float U, float V, float UL, float VL,
                       FSpanBuffer* Span, float Z, FPlane Color, FPlane Fog, uint32_t PolyFlags)
{
    check(Texture);
    // Before its first frame the canvas has nowhere to draw.
    if (XL <= 0.0f || YL <= 0.0f || !FramePtr)
        return;
    X += static_cast<float>(TextShift);
    const FSceneFrame& Frame = *FramePtr;
    if (X + XL <= 0.0f || Y + YL <= 0.0f || X >= Frame.FloatX || Y >= Frame.FloatY)
        return;
    CutToFrame(X, XL, U, UL, Frame.FloatX);
    CutToFrame(Y, YL, V, VL, Frame.FloatY);

    if (!GIsEditor)
    {
        Texture->Update(Viewport->CurrentTime);
        if (Texture->CurrentAnimFrame)
            Texture = Texture->CurrentAnimFrame;
    }
    // Texture coordinates come in the texture's own size; a texture of no size (package data)
    // has no texels to draw.
    if (Texture->USize <= 0 || Texture->VSize <= 0)
        return;
    FTextureInfo Info;
    Texture->Lock(Info, Viewport->CurrentTime, -1, Viewport->RenDev);
    const float UFactor = Info.UScale * static_cast<float>(Info.USize) / static_cast<float>(Texture->USize);
    const float VFactor = Info.VScale * static_cast<float>(Info.VSize) / static_cast<float>(Texture->VSize);
    Viewport->RenDev->DrawTile(FramePtr, Info, X, Y, XL, YL, U * UFactor, V * VFactor, UL * UFactor, VL * VFactor,
                               Span, Z, Color, Fog, PolyFlags | (Texture->PolyFlags & CANVAS_PF_Masked));
    Texture->Unlock(Info);
}

void UCanvas::DrawIcon(UTexture* Texture, float X, float Y, float XL, float YL, FSpanBuffer* Span, float Z,
                       FPlane Color, FPlane Fog, uint32_t PolyFlags)
{
    check(Texture);
    DrawTile(Texture, X, Y, XL, YL, 0.0f, 0.0f, static_cast<float>(Texture->USize),
             static_cast<float>(Texture->VSize), Span, Z, Color, Fog, PolyFlags | CANVAS_PF_WholeTexture);
}

void UCanvas::DrawPattern(UTexture* Texture, float X, float Y, float XL, float YL, float Scale, float OrgX, float OrgY,
                          FSpanBuffer* Span, float Z, FPlane Color, FPlane Fog, uint32_t PolyFlags)
{
    check(Texture);
    DrawTile(Texture, X, Y, XL, YL, (X - OrgX) * Scale + static_cast<float>(Texture->USize),
             (Y - OrgY) * Scale + static_cast<float>(Texture->VSize), XL * Scale, YL * Scale, Span, Z, Color, Fog,
             PolyFlags);
}

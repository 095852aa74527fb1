// The canvas natives that script draws its HUD, console and menus with: text and tiles at the
// pen, sizes of text, and the scene frame re-aimed for sub-views. The drawing natives shift
// what they draw by the menu margin while they run. A missing font or texture is a script
// warning, and the native then draws nothing.
#include <algorithm>

#include "VoActor.h"
#include "VoCanvasPrivate.h"
#include "VoEngineNatives.h"
#include "VoFont.h"
#include "VoPawnClasses.h"
#include "VoSceneFrame.h"

namespace
{
UCanvas& CanvasOf(UObject* Context)
{
    return *static_cast<UCanvas*>(Context);
}

// The text's layout at the pen in the canvas's style, unless the style draws nothing; the pen
// then moves right by its width and the line height takes its height.
void DrawTextAtPen(UCanvas& Canvas, const char* Text, const float* Scale)
{
    int32_t XL = 0;
    int32_t YL = 0;
    if (Canvas.DrawStyle != 0)
    {
        const UBOOL bCenter = Canvas.CanvasFlags & CANVAS_CenterText;
        if (Scale)
            Canvas.DrawWrappedTextScaled(Canvas.DrawStyle, XL, YL, Canvas.Font, bCenter, Text, *Scale);
        else
            Canvas.DrawWrappedText(Canvas.DrawStyle, XL, YL, Canvas.Font, bCenter, Text);
    }
    Canvas.PenX += float(XL);
    Canvas.LineHeight = std::max(Canvas.LineHeight, float(YL));
}

// The arguments of the tile natives, read in their order: the texture, the tile's size and
// the texels it shows.
struct FTileArgs
{
    explicit FTileArgs(FFrame& Stack)
    {
        Stack.Step(Stack.Object, &Tex);
        for (float* Value : {&XL, &YL, &U, &V, &UL, &VL})
            Stack.Step(Stack.Object, Value);
        P_FINISH;
    }
    UTexture* Tex = nullptr;
    float XL = 0.0f, YL = 0.0f, U = 0.0f, V = 0.0f, UL = 0.0f, VL = 0.0f;
};

// A tile at the pen in the canvas's style and tint; the pen moves past it.
void DrawTileAtPen(UCanvas& Canvas, const FTileArgs& Tile)
{
    if (Canvas.DrawStyle != 0)
        Canvas.DrawTile(Tile.Tex, Canvas.ClipOriginX + Canvas.PenX, Canvas.ClipOriginY + Canvas.PenY, Tile.XL, Tile.YL,
                        Tile.U, Tile.V, Tile.UL, Tile.VL, nullptr, Canvas.Depth, Canvas.TintPlane(), FPlane(0, 0, 0, 0),
                        TileFlags(Canvas));
    Canvas.PenX += Tile.XL + Canvas.SpacingX;
    Canvas.LineHeight = std::max(Canvas.LineHeight, Tile.YL);
}

// Cuts a tile at the pen to the clip region along one axis, in pen space: the pen moves to
// the region's edge and the texels shrink in proportion.
void ClipTileAxis(float& Pen, float& Size, float& Tex, float& TexSize, float Limit)
{
    if (Pen < 0.0f)
    {
        const float Cut = Pen * TexSize / Size;
        Tex -= Cut;
        TexSize += Cut;
        Size += Pen;
        Pen = 0.0f;
    }
    if (Size > Limit - Pen)
    {
        TexSize += (Limit - Pen - Size) * TexSize / Size;
        Size = Limit - Pen;
    }
}
}

VO_ENGINE_NATIVE(UCanvas, StrLen)
{
    P_GET_STR(Text);
    P_GET_FLOAT_REF(XL);
    P_GET_FLOAT_REF(YL);
    P_FINISH;
    UCanvas& Canvas = CanvasOf(Context);
    const int32_t SavedX = int32_t(Canvas.PenX);
    const int32_t SavedY = int32_t(Canvas.PenY);
    Canvas.PenX = 0.0f;
    Canvas.PenY = 0.0f;
    // Without a font the text has no size; the layout itself insists on one.
    int32_t Width = 0;
    int32_t Height = 0;
    if (Canvas.Font)
        Canvas.MeasureWrappedTextf(Canvas.Font, Width, Height, "%s", *Text);
    Canvas.PenX = float(SavedX);
    Canvas.PenY = float(SavedY);
    *XL = float(Width);
    *YL = float(Height);
}

VO_ENGINE_NATIVE(UCanvas, DrawText)
{
    P_GET_STR(Text);
    P_GET_UBOOL_OPTX(CR, 1);
    P_FINISH;
    FTextShiftScope Shift;
    UCanvas& Canvas = CanvasOf(Context);
    if (!Canvas.Font)
        return Stack.Logf("DrawText: No font");
    DrawTextAtPen(Canvas, *Text, nullptr);
    if (CR)
    {
        Canvas.PenX = 0.0f;
        Canvas.PenY += Canvas.LineHeight;
        Canvas.LineHeight = 0.0f;
    }
}

VO_ENGINE_NATIVE(UCanvas, DrawScaledText)
{
    P_GET_STR(Text);
    P_GET_FLOAT(Scale);
    P_FINISH;
    FTextShiftScope Shift;
    UCanvas& Canvas = CanvasOf(Context);
    if (!Canvas.Font)
        return Stack.Logf("DrawText: No font");
    DrawTextAtPen(Canvas, *Text, &Scale);
}

VO_ENGINE_NATIVE(UCanvas, DrawTile)
{
    FTileArgs Tile(Stack);
    FTextShiftScope Shift;
    if (!Tile.Tex)
        return Stack.Logf("DrawTile: Missing Texture");
    DrawTileAtPen(CanvasOf(Context), Tile);
}

VO_ENGINE_NATIVE(UCanvas, DrawTileClipped)
{
    FTileArgs Tile(Stack);
    FTextShiftScope Shift;
    if (!Tile.Tex)
        return Stack.Logf("DrawTileClipped: Missing Texture");
    UCanvas& Canvas = CanvasOf(Context);
    // A tile of no size has no proportion to cut by, and is neither drawn nor advanced past.
    if (Tile.XL <= 0.0f || Tile.YL <= 0.0f)
        return;
    ClipTileAxis(Canvas.PenX, Tile.XL, Tile.U, Tile.UL, Canvas.ClipWidth);
    ClipTileAxis(Canvas.PenY, Tile.YL, Tile.V, Tile.VL, Canvas.ClipHeight);
    if (Tile.XL > 0.0f && Tile.YL > 0.0f)
        DrawTileAtPen(Canvas, Tile);
}

VO_ENGINE_NATIVE(UCanvas, DrawTextClipped)
{
    P_GET_STR(Text);
    P_GET_UBOOL_OPTX(bCheckHotKey, 0);
    P_FINISH;
    FTextShiftScope Shift;
    UCanvas& Canvas = CanvasOf(Context);
    if (!Canvas.Font)
        return Stack.Logf("DrawTextClipped: No font");
    Canvas.Font = Canvas.FontForLanguage(Canvas.Font);
    const float Scale = UCanvas::GUIScaleOf(Stack.Object);
    const uint32_t Flags = TextFlags(Canvas.DrawStyle);
    const int32_t X = int32_t(Canvas.PenX);
    const int32_t Y = int32_t(Canvas.PenY);
    if (Scale != 1.0f)
        Canvas.DrawScaledGlyphString(Flags, Canvas.Font, X, Y, *Text, Canvas.TintPlane(), 1, bCheckHotKey, Scale);
    else
        Canvas.DrawGlyphString(Flags, Canvas.Font, X, Y, *Text, Canvas.TintPlane(), 1, bCheckHotKey);
}

VO_ENGINE_NATIVE(UCanvas, TextSize)
{
    P_GET_STR(Text);
    P_GET_FLOAT_REF(XL);
    P_GET_FLOAT_REF(YL);
    P_FINISH;
    UCanvas& Canvas = CanvasOf(Context);
    if (!Canvas.Font)
        return Stack.Logf("TextSize: No font");
    int32_t Width = 0;
    int32_t Height = 0;
    for (const char* Code = *Text; *Code; Code++)
    {
        if (const FFontCharacter* Glyph = Canvas.Font->FindCharacter(static_cast<uint8_t>(*Code)))
        {
            Width += Glyph->USize;
            Height = std::max(Height, Glyph->VSize);
        }
    }
    const float Scale = UCanvas::GUIScaleOf(Stack.Object);
    *XL = float(Width) * Scale;
    *YL = float(Height) * Scale;
}

VO_ENGINE_NATIVE(UCanvas, SetRenderFrame)
{
    P_GET_INT(X);
    P_GET_INT(Y);
    P_GET_INT(XL);
    P_GET_INT(YL);
    P_GET_VECTOR(Location);
    P_GET_ROTATOR(Rotation);
    P_GET_INT_OPTX(FOV, 90);
    P_GET_UBOOL_OPTX(ClearZ, 1);
    P_FINISH;
    UCanvas& Canvas = CanvasOf(Context);
    FSceneFrame* Frame = Canvas.FramePtr;
    // A frame without pixels would project by a half width of nothing: it stays as it was.
    if (!Frame || !Canvas.Viewport || !Canvas.Viewport->Actor || XL < 1 || YL < 1)
        return;
    Canvas.Viewport->Actor->FovAngle = float(FOV);
    Frame->X = XL;
    Frame->Y = YL;
    Frame->OriginX = X + UCanvas::MenuMargin;
    Frame->OriginY = Y;
    Frame->SetupCoords(Location, Rotation);
    if (ClearZ)
        Canvas.Viewport->RenDev->ClearDepth(Frame);
}

VO_ENGINE_NATIVE(UCanvas, ResetRenderFrame)
{
    P_FINISH;
}

VO_ENGINE_NATIVE(UCanvas, GetScreenCoords)
{
    P_GET_VECTOR(Location);
    P_GET_INT_REF(X);
    P_GET_INT_REF(Y);
    P_GET_FLOAT_REF(Scale);
    P_FINISH;
    UCanvas& Canvas = CanvasOf(Context);
    float ScreenX = 0.0f;
    float ScreenY = 0.0f;
    UBOOL InFront = 0;
    if (Canvas.RenderPtr && Canvas.FramePtr)
        InFront = Canvas.RenderPtr->Project(Canvas.FramePtr, Location, ScreenX, ScreenY, Scale);
    *X = int32_t(ScreenX) - UCanvas::MenuMargin;
    *Y = int32_t(ScreenY);
    *static_cast<UBOOL*>(Result) = InFront;
}

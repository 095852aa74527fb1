// Text layout of the canvas: lines that fit the clip width, broken at blanks (or, before the
// first blank of a line, after any character), measured in whole pixels and drawn as glyph
// strings from the pen down.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <string>

#include "VoCanvasPrivate.h"
#include "VoFont.h"
#include "VoSceneFrame.h"

namespace
{
// Where the next line may be cut, and its width (from the line's start position) and height
// up to that cut.
struct FLineBreak
{
    int32_t Cut = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

// How a layout measures: unscaled lines add each glyph's whole-pixel advance to the pen's
// whole-pixel X and may reach the clip width; scaled lines start at the pen's X on entry and
// may take (clip width - that X) / Scale.
struct FLayout
{
    bool Scaled;
    float EntryPenX;
    float Scale;

    float StartWidth(const UCanvas& Canvas) const { return Scaled ? EntryPenX : std::trunc(Canvas.PenX); }
    float AddGlyph(float Width, int32_t GlyphWidth, float SpacingX) const
    {
        return Scaled ? std::trunc(float(GlyphWidth) + SpacingX + Width) : Width + std::trunc(float(GlyphWidth) + SpacingX);
    }
    bool Overflows(const UCanvas& Canvas, float Width) const
    {
        return Scaled ? Width - EntryPenX > (Canvas.ClipWidth - EntryPenX) / Scale : Width > Canvas.ClipWidth;
    }
};

// Scans the line at Text glyph by glyph up to its first newline; false when not even its first
// character fits (or it starts with a newline). Missing glyphs measure 0 by 0.
bool ScanLine(const UCanvas& Canvas, const UFont& Font, const FLayout& Layout, const char* Text, FLineBreak& Break)
{
    float Width = Layout.StartWidth(Canvas);
    int32_t Height = 0;
    bool BreakSeen = false;
    bool Found = false;
    for (int32_t i = 0; Text[i] && Text[i] != '\n'; i++)
    {
        const FFontCharacter* Glyph = Font.FindCharacter(static_cast<uint8_t>(Text[i]));
        Width = Layout.AddGlyph(Width, Glyph ? Glyph->USize : 0, Canvas.SpacingX);
        Height = std::max(Height, int32_t(Canvas.SpacingY) + (Glyph ? Glyph->VSize : 0));
        if (Layout.Overflows(Canvas, Width))
            break;
        const char Next = Text[i + 1];
        const bool AtBlank = Next == ' ' || Next == '\n' || Next == '\0';
        if (AtBlank || !BreakSeen)
        {
            Break = {i + 1, int32_t(Width), Height};
            Found = true;
        }
        BreakSeen = BreakSeen || AtBlank;
    }
    return Found;
}

void LayOut(UCanvas& Canvas, const FLayout& Layout, int32_t Style, int32_t& XL, int32_t& YL, UFont* InFont,
            UBOOL bCenter, const char* Text)
{
    if (Canvas.ClipWidth < 0.0f || Canvas.ClipHeight < 0.0f)
        return;
    UFont* Font = Canvas.FontForLanguage(InFont);
    check(Font);
    XL = YL = 0;
    FLineBreak Break;
    while (*Text && ScanLine(Canvas, *Font, Layout, Text, Break))
    {
        const float LineX = Layout.Scaled ? Layout.EntryPenX : Canvas.PenX;
        const float ScreenY = Canvas.PenY + Canvas.ClipOriginY;
        const bool InView = Canvas.FramePtr && ScreenY < float(Canvas.FramePtr->Y) && float(Break.Height) + ScreenY > 0.0f;
        if (Style != 0 && InView)
        {
            const float X = bCenter ? (Canvas.ClipWidth - float(Break.Width)) * 0.5f + LineX : LineX;
            const std::string Line(Text, Break.Cut);
            if (Layout.Scaled)
                Canvas.DrawScaledGlyphString(TextFlags(Style), Font, int32_t(X), int32_t(Canvas.PenY), Line.c_str(),
                                             Canvas.TintPlane(), 0, 0, Layout.Scale);
            else
                Canvas.DrawGlyphString(TextFlags(Style), Font, int32_t(X), int32_t(Canvas.PenY), Line.c_str(),
                                       Canvas.TintPlane(), 0, 0);
        }
        Canvas.PenX = Layout.Scaled ? Layout.EntryPenX : 0.0f;
        Canvas.PenY += Layout.Scaled ? float(Break.Height) * Layout.Scale : float(Break.Height);
        YL += Break.Height;
        XL = std::max(XL, Break.Width);
        // A newline stays, so the next scan finds nothing: only the first line of a text is laid out.
        Text += Break.Cut;
        while (*Text == ' ')
            Text++;
    }
}
}

UFont* UCanvas::FontForLanguage(UFont* InFont) const
{
    const bool Large = InFont && (InFont == PresetFonts[2] || InFont == PresetFonts[3]);
    if (Large && PresetFonts[1] && appStricmp(GetLanguage(), "INT") != 0)
        return PresetFonts[1];
    return InFont;
}

void UCanvas::DrawWrappedText(int32_t Style, int32_t& XL, int32_t& YL, UFont* InFont, UBOOL bCenter, const char* Text)
{
    LayOut(*this, FLayout{false, PenX, 1.0f}, Style, XL, YL, InFont, bCenter, Text);
}

void UCanvas::DrawWrappedTextScaled(int32_t Style, int32_t& XL, int32_t& YL, UFont* InFont, UBOOL bCenter,
                                    const char* Text, float Scale)
{
    LayOut(*this, FLayout{true, PenX, Scale}, Style, XL, YL, InFont, bCenter, Text);
}

void UCanvas::MeasureWrappedTextf(UFont* InFont, int32_t& XL, int32_t& YL, const char* Fmt, ...)
{
    char Text[4096];
    va_list Args;
    va_start(Args, Fmt);
    appFormatArgs(Text, sizeof(Text), Fmt, Args);
    va_end(Args);
    DrawWrappedText(0, XL, YL, InFont, 0, Text);
}

void UCanvas::DrawWrappedTextf(UFont* InFont, UBOOL bCenter, const char* Fmt, ...)
{
    char Text[4096];
    va_list Args;
    va_start(Args, Fmt);
    appFormatArgs(Text, sizeof(Text), Fmt, Args);
    va_end(Args);
    int32_t XL = 0;
    int32_t YL = 0;
    DrawWrappedText(1, XL, YL, InFont, bCenter, Text);
}

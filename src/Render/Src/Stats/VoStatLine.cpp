// Lines of statistics text: at the canvas pen, which moves below the line, or at a fixed row
// counted up from the bottom of the frame (the alarms). A canvas without a font draws nothing.
#include <cstdarg>
#include <cstdio>

#include "VoRender.h"
#include "VoSceneFrame.h"

namespace
{
constexpr int32_t STAT_TEXT_SIZE = 4096;

void DrawStatText(FSceneFrame* Frame, const char* Format, va_list Args)
{
    UCanvas* Canvas = Frame->Viewport->Canvas;
    if (!Canvas || !Canvas->Font)
        return;
    char Text[STAT_TEXT_SIZE];
    vsnprintf(Text, sizeof(Text), Format, Args);
    Canvas->DrawWrappedTextf(Canvas->Font, 0, " %s\n", Text);
}
}

void URender::StatLine(FSceneFrame* Frame, const char* Format, ...)
{
    va_list Args;
    va_start(Args, Format);
    DrawStatText(Frame, Format, Args);
    va_end(Args);
}

void URender::StatLineAt(FSceneFrame* Frame, int32_t Line, const char* Format, ...)
{
    if (UCanvas* Canvas = Frame->Viewport->Canvas)
    {
        Canvas->PenX = 0.0f;
        Canvas->PenY = float(Frame->Y) * 0.88f - float(Line * 8 + 8);
    }
    va_list Args;
    va_start(Args, Format);
    DrawStatText(Frame, Format, Args);
    va_end(Args);
}

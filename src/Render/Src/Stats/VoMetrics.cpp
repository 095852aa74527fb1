// The metrics overlay: the frame rate alone ("Normal") or eight lines of frame, game, draw,
// device and memory figures ("High"), drawn right-aligned in the top right corner with a black
// shadow, at a scale that keeps it readable on tall screens. Nothing shows in the editor or
// while the test harness runs, so that its recorded shots stay as they are.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "CoreGlobals.h"
#include "State/VoRenderStats.h"
#include "VoEngine.h"
#include "VoFrameTimeStats.h"
#include "VoLevel.h"
#include "VoMalloc.h"
#include "VoPawnClasses.h"
#include "VoRender.h"
#include "VoRenderDevice.h"
#include "VoSceneFrame.h"
#include "VoStats.h"
#include "VoTestHarness.h"

namespace
{
constexpr int32_t DEVICE_TEXT_SIZE = 1024;
// The longest piece of device text kept for one line, without its terminator, so a buffer for it
// takes DEVICE_PART_SIZE + 1 chars.
constexpr int32_t DEVICE_PART_SIZE = 200;
constexpr char TRACED_MARK[] = " traced: ";
const FColor WHITE(255, 255, 255, 0);

// Fills the next line; returns the new count.
int32_t AddLine(FMetricsLine* Lines, int32_t Count, FColor Color, const char* Format, ...) VO_PRINTF(4, 5);
int32_t AddLine(FMetricsLine* Lines, int32_t Count, FColor Color, const char* Format, ...)
{
    va_list Args;
    va_start(Args, Format);
    // Text longer than TEXT_SIZE - 1 characters is cut and still terminated. Count is not checked
    // against the array, so the caller provides room for every line it adds.
    vsnprintf(Lines[Count].Text, FMetricsLine::TEXT_SIZE, Format, Args);
    va_end(Args);
    Lines[Count].Color = Color;
    return Count + 1;
}

// Length is clamped before the copy, so the terminator lands at To[200] at the furthest. From
// needs no terminator at Length, which lets SplitDeviceStats copy a piece out of the middle of a
// string.
void CopyCut(char* To, const char* From, size_t Length)
{
    Length = std::min<size_t>(Length, DEVICE_PART_SIZE);
    std::memcpy(To, From, Length);
    To[Length] = 0;
}

// Returns 8 lines when the device text holds the traced mark and 7 otherwise. A null Engine or
// Level shows its times as 0.00.
int32_t AddHighLines(URender& Render, FSceneFrame& Frame, FMetricsLine* Lines)
{
    const FFrameTimeStats& Stats = GFrameTimeStats;
    UViewport& Viewport = *Frame.Viewport;
    ULevel* Level = Frame.Level;
    const UEngine* Engine = Render.Engine;
    int32_t Count = 0;
    Count = AddLine(Lines, Count, FrameRateColor(Stats.FramesPerSecond), "FPS %.1f   1%% low %.1f",
                    Stats.FramesPerSecond, Stats.LowFramesPerSecond);
    Count = AddLine(Lines, Count, WHITE, "Frame %.2f ms   min %.2f   max %.2f", Stats.AverageMs, Stats.MinMs,
                    Stats.MaxMs);
    // Draw runs from RenderStartTime to this very call, so it leaves out the drawing of the
    // overlay itself. The uint32_t casts keep cycle counts of 2^31 and more positive on their way
    // to double.
    Count = AddLine(Lines, Count, WHITE, "Game %.2f ms (actors %.2f, audio %.2f)   Draw %.2f ms",
                    Engine ? CycleMs(uint32_t(Engine->GameCycles)) : 0.0f,
                    Level ? CycleMs(uint32_t(Level->Stats.ActorTickCycles)) : 0.0f,
                    Level ? CycleMs(uint32_t(Level->Stats.AudioCycles)) : 0.0f,
                    float((appClockSeconds() - Render.RenderStartTime) * 1000.0));
    Count = AddLine(Lines, Count, WHITE, "Nodes %i   polys %i   zones %i/%i", Render.NodesDrawn, Render.PolysDrawn,
                    GRenderStats.ZonesVisible, GRenderStats.ZonesTotal);
    Count = AddLine(Lines, Count, WHITE, "Meshes %i (%i tris)   sprites %i   dynamic lights %i   actors %i",
                    GRenderStats.MeshCount, GRenderStats.MeshPolyCount, GRenderStats.Sprites,
                    GRenderStats.DynamicLights, GRenderStats.NumActors);
    char DeviceText[DEVICE_TEXT_SIZE] = {};
    Viewport.RenDev->GetStats(DeviceText);
    DeviceText[DEVICE_TEXT_SIZE - 1] = 0;
    char Before[DEVICE_PART_SIZE + 1];
    char After[DEVICE_PART_SIZE + 1];
    const bool Traced = SplitDeviceStats(DeviceText, Before, After);
    // The device's text goes through "%s", so a percent sign in it is printed and not taken as a
    // format.
    Count = AddLine(Lines, Count, WHITE, "%s", Before);
    // After is filled only when the split succeeded; otherwise it is uninitialised and must not be
    // read.
    if (Traced)
        Count = AddLine(Lines, Count, WHITE, "%s", After);
    return AddLine(Lines, Count, WHITE, "%s %ix%i   memory %.1f MB", Viewport.RenDev->GetClass()->GetName(),
                   Viewport.SizeX, Viewport.SizeY, double(GMalloc->GetCurrentUsed()) / 1048576.0);
}
}

// At 1e-9 seconds per cycle, 5,000,000 cycles give 5 ms.
float CycleMs(double Cycles)
{
    return float(Cycles * GSecondsPerCycle * 1000.0);
}

// The limits compare the unrounded rate: 59.94 is green, while 58.7 is yellow although "%.0f"
// prints it as 59.
FColor FrameRateColor(float FramesPerSecond)
{
    if (FramesPerSecond >= 59.0f)
        return FColor(96, 255, 96, 0);
    if (FramesPerSecond >= 29.0f)
        return FColor(255, 224, 64, 0);
    return FColor(255, 80, 64, 0);
}

int32_t MetricsScale(float ClipHeight)
{
    // Rounds to the nearest multiple of 540 lines, at least 1: 720 gives 1, 1080 gives 2, 2160
    // gives 4.
    return std::max(1, int32_t(std::lround(ClipHeight / 540.0f)));
}

// "a traced: b" becomes "a" and "b", the mark with its spaces dropped. Without the mark all the
// text goes to Before and After is left untouched. Each part is cut to DEVICE_PART_SIZE.
bool SplitDeviceStats(const char* Text, char* Before, char* After)
{
    const char* Mark = std::strstr(Text, TRACED_MARK);
    CopyCut(Before, Text, Mark ? size_t(Mark - Text) : std::strlen(Text));
    if (!Mark)
        return false;
    const char* Rest = Mark + sizeof(TRACED_MARK) - 1;
    CopyCut(After, Rest, std::strlen(Rest));
    return true;
}

// The viewport's outer must be a UClient, which DrawMetrics checks before calling.
int32_t BuildMetricsLines(URender& Render, FSceneFrame& Frame, FMetricsLine* Lines)
{
    const auto* Client = Cast<UClient>(Frame.Viewport->GetOuter());
    if (Client->Metrics >= UClient::METRICS_High)
        return AddHighLines(Render, Frame, Lines);
    // Before any frame has been counted there is no rate to show or to pick a colour by.
    if (GFrameTimeStats.Frames == 0)
        return AddLine(Lines, 0, WHITE, "-- FPS");
    return AddLine(Lines, 0, FrameRateColor(GFrameTimeStats.FramesPerSecond), "%.0f FPS",
                   GFrameTimeStats.FramesPerSecond);
}

void URender::DrawMetrics(FSceneFrame* Frame)
{
    UViewport* Viewport = Frame->Viewport;
    const auto* Client = Cast<UClient>(Viewport->GetOuter());
    if (!Client || !Viewport->Canvas || Client->Metrics == UClient::METRICS_Off || GTestHarness.bActive ||
        GIsEditor)
        return;
    FMetricsLine Lines[MAX_METRICS_LINES];
    const int32_t Count = BuildMetricsLines(*this, *Frame, Lines);
    DrawMetricsLines(Viewport->Canvas, Lines, Count);
}

void URender::DrawMetricsLines(UCanvas* Canvas, const FMetricsLine* Lines, int32_t Count)
{
    UFont* Font = Canvas->PresetFonts[0];
    if (!Font)
        return;
    const int32_t Scale = MetricsScale(Canvas->ClipHeight);
    const float SavedPenX = Canvas->PenX;
    const float SavedPenY = Canvas->PenY;
    const FColor SavedTint = Canvas->TintColor;
    int32_t Widest = 0;
    int32_t Tallest = 0;
    // The first pass measures at scale 1, because the block's left edge depends on its widest
    // line.
    for (int32_t i = 0; i < Count; i++)
    {
        int32_t XL = 0;
        int32_t YL = 0;
        Canvas->PenX = Canvas->PenY = 0.0f;
        Canvas->DrawWrappedText(0, XL, YL, Font, 0, Lines[i].Text);
        Widest = std::max(Widest, XL);
        Tallest = std::max(Tallest, YL);
    }
    // All lines share this left edge, so the block as a whole sits at the right, not each line.
    // With ClipWidth 1920, Widest 200 and Scale 2, X is 1920 - 408 = 1512. A block too wide for
    // the canvas starts at 0.
    const float X = std::max(0.0f, Canvas->ClipWidth - float((Widest + 4) * Scale));
    float Y = float(2 * Scale);
    for (int32_t i = 0; i < Count; i++)
    {
        int32_t XL = 0;
        int32_t YL = 0;
        // The shadow is drawn first, Scale pixels right and down, so that the coloured text covers
        // it.
        Canvas->PenX = X + float(Scale);
        Canvas->PenY = Y + float(Scale);
        Canvas->TintColor = FColor(0, 0, 0, SavedTint.A);
        Canvas->DrawWrappedTextScaled(1, XL, YL, Font, 0, Lines[i].Text, float(Scale));
        Canvas->PenX = X;
        Canvas->PenY = Y;
        Canvas->TintColor = Lines[i].Color;
        Canvas->DrawWrappedTextScaled(1, XL, YL, Font, 0, Lines[i].Text, float(Scale));
        // Rows are equally spaced by the tallest line: with Tallest 10 and Scale 2 they start at
        // 4, 24 and 44.
        Y += float(Scale * Tallest);
    }
    // The canvas gets its pen and tint back, so whatever draws on it next is unaffected by the
    // overlay's changes.
    Canvas->PenX = SavedPenX;
    Canvas->PenY = SavedPenY;
    Canvas->TintColor = SavedTint;
}

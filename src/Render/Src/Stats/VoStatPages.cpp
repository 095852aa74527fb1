// The statistics pages: each one the "STAT" command switched on draws its lines at the canvas
// pen in a fixed order, over the frame that was just drawn. The frame and render times are
// taken against the clock the harness fixes, so a harness run prints the same each time.
#include <algorithm>

#include "CoreGlobals.h"
#include "State/VoRenderStats.h"
#include "VoCache.h"
#include "VoEngine.h"
#include "VoInfoClasses.h"
#include "VoZoneClasses.h"
#include "VoLevel.h"
#include "VoPawnClasses.h"
#include "VoRender.h"
#include "VoRenderDevice.h"
#include "VoSceneFrame.h"
#include "VoStats.h"

namespace
{
constexpr int32_t DEVICE_TEXT_SIZE = 1024;
// The size is handed to the cache's Status call as its limit, so a longer status must be cut
// there.
constexpr int32_t CACHE_TEXT_SIZE = 256;

// Takes differences of clock readings in seconds, where CycleMs takes raw cycle counters; the two
// are not interchangeable.
float Ms(double Seconds)
{
    return float(Seconds * 1000.0);
}

// Needs a canvas, which DrawStatPages has already checked. It uses the first preset font rather
// than the canvas font StatLine depends on, and leaves the pen near the bottom edge, so the caller
// has to move it back before any page draws.
void DrawFpsLine(URender& Render, FSceneFrame& Frame, double F, double R)
{
    UCanvas& Canvas = *Frame.Viewport->Canvas;
    if (!Canvas.PresetFonts[0])
        return;
    Canvas.PenX = 0.0f;
    Canvas.PenY = float(Frame.Y - 10);
    // The width of five counts the point and the decimal and is filled with zeros: 0.01667 seconds
    // prints as 016.7, which keeps the columns still from frame to frame.
    Canvas.DrawWrappedTextf(Canvas.PresetFonts[0], 1, "Frame=%05.1f MSEC Render=%05.1f MSEC Nodes=%03i Polys=%03i",
                            Ms(F), Ms(R), Render.NodesDrawn, Render.PolysDrawn);
}

// The level comes from the viewport's actor, not from Frame.Level, so that actor must exist.
// Without a level the text is empty and the caller's row prints blank.
FString LevelStatsLine(FSceneFrame& Frame)
{
    ULevel* Level = Frame.Viewport->Actor->XLevel;
    return Level ? Level->GetStatsLine() : FString();
}

// The client's own time: its cycles without the blit's. The two are taken by different clocks
// of the frame, so the blit's may exceed the client's; the client then spent no time of its own,
// where the difference of the 32-bit counters would wrap to seconds.
double ClientOnlyMs(const UEngine& Engine, const UClient& Client)
{
    // Widening to 64 bits before subtracting allows a negative result: 1000 client cycles against
    // 1200 of blit give -200, which is held to 0.
    return CycleMs(double(std::max<int64_t>(int64_t{Engine.ClientCycles} - int64_t{Client.BlitCycles}, 0)));
}

// F and R arrive in seconds. Times whose engine or client is missing read 0, so the page keeps its
// layout.
void DrawGlobalPage(URender& Render, FSceneFrame& Frame, double F, double R)
{
    const UEngine* Engine = Render.Engine;
    const auto* Client = Cast<UClient>(Frame.Viewport->GetOuter());
    const double Game = Engine ? CycleMs(uint32_t(Engine->GameCycles)) : 0.0;
    const double ClientMs = Engine && Client ? ClientOnlyMs(*Engine, *Client) : 0.0;
    const double Blit = Client ? CycleMs(uint32_t(Client->BlitCycles)) : 0.0;
    // Stays in seconds, unlike the values above it, because it is set against F below.
    const double Tick = Engine ? double(uint32_t(Engine->TickCycles)) * GSecondsPerCycle : 0.0;
    Render.StatLine(&Frame, "GLOBAL:");
    // PLAT is the distance between frame time and engine tick, whichever is larger: a 20 ms frame
    // with a 15 ms tick shows 5.0, and so does the reverse.
    Render.StatLine(&Frame, "  FRAME=%04.1f: GAME=%04.1f CLI=%04.1f BLIT=%04.1f PLAT=%04.1f", Ms(F), Game, ClientMs,
                    Blit, Ms(F > Tick ? F - Tick : Tick - F));
    Render.StatLine(&Frame, "  %s", *LevelStatsLine(Frame));
    Render.StatLine(&Frame, "  RENDER=%04.1f MESH=%04.1f POLYV=%04.1f ILLUM=%04.1f OCC=%04.1f FILT=%04.1f EX=%04.1f",
                    Ms(R), CycleMs(GRenderStats.MeshTime), CycleMs(GRenderStats.PolyVTime),
                    CycleMs(GRenderStats.IllumTime), CycleMs(GRenderStats.OcclusionTime),
                    CycleMs(GRenderStats.FilterTime), CycleMs(GRenderStats.ExTime));
    // The animation library keeps no generation timers of its own: they read 0.
    Render.StatLine(&Frame, "  GenTime1=%04.1f GenTime2=%04.1f GenTime3=%04.1f", 0.0, 0.0, 0.0);
    Render.StatLine(&Frame, " ");
}

void DrawHardwarePage(URender& Render, FSceneFrame& Frame)
{
    char DeviceText[DEVICE_TEXT_SIZE] = {};
    Frame.Viewport->RenDev->GetStats(DeviceText);
    // Ends the text inside the buffer even when it filled every byte, since the %s below reads up
    // to a zero.
    DeviceText[DEVICE_TEXT_SIZE - 1] = 0;
    Render.StatLine(&Frame, "HARDWARE:");
    Render.StatLine(&Frame, "  %s", DeviceText);
    Render.StatLine(&Frame, " ");
}

void DrawMeshPage(URender& Render, FSceneFrame& Frame)
{
    const FRenderStats& S = GRenderStats;
    Render.StatLine(&Frame, "MESH: %04.1f", CycleMs(S.MeshTime));
    Render.StatLine(&Frame, "  GetFrame=%04.1f Process=%04.1f LightSet=%04.1f Light=%04.1f",
                    CycleMs(S.MeshGetFrameTime), CycleMs(S.MeshProcessTime), CycleMs(S.MeshLightSetTime),
                    CycleMs(S.MeshLightTime));
    Render.StatLine(&Frame, "  Sub=%04.1f Clip=%04.1f Tmap=%04.1f", CycleMs(S.MeshSubTime), CycleMs(S.MeshClipTime),
                    CycleMs(S.MeshTmapTime));
    Render.StatLine(&Frame, "  MeshCount=%i MeshPolyCount=%i MeshSubCount=%i MeshLights=%i MeshVtrics=%i VertLights=%i",
                    S.MeshCount, S.MeshPolyCount, S.MeshSubCount, S.MeshLights, S.MeshVtrics, S.VertLights);
    Render.StatLine(&Frame, " ");
}

void DrawOcclusionPage(URender& Render, FSceneFrame& Frame)
{
    const FRenderStats& S = GRenderStats;
    Render.StatLine(&Frame, "Occlusion=%04.1f:", CycleMs(S.OcclusionTime));
    Render.StatLine(&Frame, "   Clip=%04.1f Raster=%04.1f Span=%04.1f Visit=%i/%i Points=%i", CycleMs(S.OccClipTime),
                    CycleMs(S.OccRasterTime), CycleMs(S.OccSpanTime), S.NodesVisited, S.NodesTotal,
                    S.PointsTransformed);
    // Raster is the sum of both outcomes: 30 accepted and 10 rejected print Raster=40
    // RasterAccept=30.
    Render.StatLine(&Frame, "   Transform=%i Clip=%i Raster=%i RasterAccept=%i DrawNodes=%i", S.Transforms, S.Clips,
                    S.RasterAccepted + S.RasterRejected, S.RasterAccepted, Render.NodesDrawn);
    // These come from the box tests in IsBoxVisible. The last four need not add up to BoxChecks:
    // orthographic tests and boxes that pass every test raise BoxChecks alone.
    Render.StatLine(&Frame, "   BoxTime=%04.1f BoxChecks=%i BoxBacks=%i BoxIn=%i BoxOutPyr=%i BoxSpanOcc=%i",
                    CycleMs(S.BoxTime), S.BoxChecks, S.BoxBacks, S.BoxIn, S.BoxOutPyr, S.BoxSpanOcc);
    Render.StatLine(&Frame, " ");
}

void DrawLaterPages(URender& Render, FSceneFrame& Frame)
{
    const FRenderStats& S = GRenderStats;
    if (Render.StatShadow)
        Render.StatLine(&Frame, "  SHADOW: Num=%i Time=%04.2f Tris=%i", S.ShadowNum, CycleMs(S.ShadowTime),
                        S.ShadowTris);
    // Illum is the whole frame's illumination time, the same counter the GLOBAL page prints, not a
    // share belonging to fog.
    if (Render.StatFog)
        Render.StatLine(&Frame, "  DISTANCE FOG: Time=%04.2f, Illum=%04.2f", CycleMs(S.FogTime),
                        CycleMs(S.IllumTime));
    if (Render.StatZone)
    {
        Render.StatLine(&Frame, "Zones: Visible=%i/%i Reject=%i", S.ZonesVisible, S.ZonesTotal, S.ZonesRejected);
        Render.StatLine(&Frame, " ");
    }
    if (Render.StatOcclusion)
        DrawOcclusionPage(Render, Frame);
    if (Render.StatGame)
    {
        Render.StatLine(&Frame, "GAME:");
        Render.StatLine(&Frame, "   %s", *LevelStatsLine(Frame));
        Render.StatLine(&Frame, " ");
    }
    if (Render.StatCache)
    {
        char Status[CACHE_TEXT_SIZE] = {};
        GCache.Status(Status, sizeof(Status));
        Render.StatLine(&Frame, "CACHE:");
        Render.StatLine(&Frame, "   %s", Status);
        Render.StatLine(&Frame, " ");
    }
}
}

void URender::DrawStatPages(FSceneFrame* Frame)
{
    UCanvas* Canvas = Frame->Viewport->Canvas;
    if (!Canvas)
        return;
    // One reading ends both intervals, so F and R agree and neither includes the time spent
    // drawing the pages below.
    const double Now = appClockSeconds();
    ThisStatTime = Now;
    const double F = Now - LastStatTime;
    const double R = Now - RenderStartTime;
    // White text, with the canvas's own alpha kept.
    Canvas->TintColor = FColor(255, 255, 255, Canvas->TintColor.A);
    if (StatFps)
        DrawFpsLine(*this, *Frame, F, R);
    // Back to the top left after the frame rate line; from here each page starts where the one
    // before it left the pen.
    Canvas->PenX = 0.0f;
    Canvas->PenY = 16.0f;
    if (StatGlobal)
        DrawGlobalPage(*this, *Frame, F, R);
    // Called even when the page is off: it tests StatNet itself and must record the off state, or
    // the log would not repeat its column headers when the page returns.
    DrawNetPage(*this, *Frame);
    if (StatHardware)
        DrawHardwarePage(*this, *Frame);
    if (StatMesh)
        DrawMeshPage(*this, *Frame);
    // The alarms draw at fixed rows and then put the pen's height back, cut to a whole pixel, so
    // the ACTOR page continues below the previous one. While they are disabled their averages
    // stand still.
    if (Engine && Engine->PerformanceAlarms)
        DrawAlarms(*this, *Frame, float(F), float(R));
    if (StatActor)
        DrawActorPage(*this, *Frame);
    DrawLaterPages(*this, *Frame);
}

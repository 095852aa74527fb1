// Lines for editors and debugging, all through the device's 3D line: the navigation network
// and the recorded line checks at the end of every world draw, circles in the view plane and
// rectangles in the plane of an orthographic view.
#include "CoreGlobals.h"
#include "VoLevel.h"
#include "VoPawnClasses.h"
#include "VoRender.h"
#include "VoRenderDevice.h"
#include "VoSceneFrame.h"
#include "VoZoneClasses.h"

namespace
{
constexpr uint32_t LINE_FLAGS = 2;
constexpr int32_t SHOW_PATHS = 0x1000;
constexpr int32_t UNHIDE_PATHS = 2;
constexpr int32_t UNHIDE_TRACES = 4;
constexpr float TRACE_LIFE = 0.5f;

FPlane PathColor(int32_t Kind)
{
    static const FPlane Colors[] = {FPlane(1, 0, 0, 0), FPlane(0, 1, 0, 0), FPlane(0, 0, 1, 0),
                                    FPlane(1, 0, 1, 0), FPlane(0, 1, 1, 0), FPlane(1, 1, 0, 0)};
    return Kind >= 1 && Kind <= 6 ? Colors[Kind - 1] : FPlane();
}

void DrawNavigation(FSceneFrame& Frame, ULevel& Level, const ALevelInfo& Info)
{
    for (int32_t i = 0; i < Level.ReachLinks.Num(); i++)
    {
        const FReachLink& Link = Level.ReachLinks(i);
        if (Link.Start && Link.End && !Link.bPruned)
            Frame.Viewport->RenDev->Draw3DLine(&Frame, PathColor(Link.GetPathKind(&Info)), LINE_FLAGS,
                                                Link.Start->Location, Link.End->Location);
    }
}

FPlane TraceColor(const AActor* Source)
{
    if (Source && Source->IsA(AZETH_PlayerPawn::StaticClass()))
        return FPlane(1, 0, 0, 0);
    if (Source && Source->IsA(APawn::StaticClass()))
        return FPlane(0, 1, 0, 0);
    return FPlane(0, 0, 1, 0);
}

// The line checks recorded since the last frame, fading over half a second; they are drawn once.
void DrawTraces(FSceneFrame& Frame, ULevel& Level)
{
    URenderDevice& Device = *Frame.Viewport->RenDev;
    for (int32_t i = 0; i < Level.TraceLog.Num(); i++)
    {
        const FTraceLogEntry& Entry = Level.TraceLog(i);
        const float Fade = std::max(0.0f, TRACE_LIFE - static_cast<float>(Level.TimeSeconds - Entry.Time));
        if (Fade <= 0.0f)
            continue;
        Device.SetColorScale(2.0f * Fade);
        Device.Draw3DLine(&Frame, TraceColor(Entry.Source), LINE_FLAGS, Entry.Start, Entry.End);
    }
    Level.TraceLog.Empty();
}

// A corner of the box A-B in the plane of the view RendMap, through the box's middle: First and
// Second pick the box corner of each plane coordinate.
FVector BoxCorner(int32_t RendMap, const FVector& A, const FVector& B, UBOOL FirstIsB, UBOOL SecondIsB)
{
    const FVector& P = FirstIsB ? B : A;
    const FVector& Q = SecondIsB ? B : A;
    switch (RendMap)
    {
    case 13:
        return FVector(P.X, Q.Y, (A.Z + B.Z) / 2.0f);
    case 14:
        return FVector(P.X, (A.Y + B.Y) / 2.0f, Q.Z);
    default:
        return FVector((A.X + B.X) / 2.0f, P.Y, Q.Z);
    }
}
}

void URender::DrawPaths(FSceneFrame* Frame)
{
    ULevel& Level = *Frame->Level;
    const ALevelInfo& Info = *Level.GetLevelInfo();
    if ((GIsEditor && (Frame->Viewport->Actor->ShowFlags & SHOW_PATHS)) || (Info.UnHideFlag & UNHIDE_PATHS))
        DrawNavigation(*Frame, Level, Info);
    if (GIsEditor)
        return;
    Level.bTraceLog = (Info.UnHideFlag & UNHIDE_TRACES) ? 1 : 0;
    if (Level.bTraceLog)
        DrawTraces(*Frame, Level);
}

// The more segments, the larger the circle against the orthographic zoom: 8 up to 256.
void URender::DrawCircle(FSceneFrame* Frame, FPlane Color, uint32_t LineFlags, const FVector& Center, float Radius)
{
    constexpr int32_t MIN_SEGMENTS = 8, MAX_SEGMENTS = 256;
    constexpr float FULL_TURN = 6.2831855f;
    const FVector& A = Frame->WorldToView.XAxis;
    const FVector& B = Frame->WorldToView.YAxis;
    float n = Frame->Viewport->Actor->OrthoZoom / Radius;
    int32_t Segments = MIN_SEGMENTS;
    while (n < 2048.0f && Segments < MAX_SEGMENTS)
    {
        n *= 2.0f;
        Segments *= 2;
    }
    const float Step = FULL_TURN / static_cast<float>(Segments);
    float Angle = 0.0f;
    FVector Last = Center + A * Radius;
    for (int32_t i = 0; i < Segments; i++)
    {
        Angle += Step;
        const FVector Next = Center + (A * std::cos(Angle) + B * std::sin(Angle)) * Radius;
        Frame->Viewport->RenDev->Draw3DLine(Frame, Color, LineFlags, Last, Next);
        Last = Next;
    }
}

void URender::DrawBox(FSceneFrame* Frame, FPlane Color, uint32_t LineFlags, const FVector& Min, const FVector& Max)
{
    const int32_t RendMap = Frame->Viewport->Actor->RendMap;
    URenderDevice& Device = *Frame->Viewport->RenDev;
    auto Line = [&](UBOOL P1, UBOOL Q1, UBOOL P2, UBOOL Q2)
    { Device.Draw3DLine(Frame, Color, LineFlags, BoxCorner(RendMap, Min, Max, P1, Q1), BoxCorner(RendMap, Min, Max, P2, Q2)); };
    Line(1, 1, 1, 0);
    Line(0, 1, 0, 0);
    Line(1, 1, 0, 1);
    Line(1, 0, 0, 0);
}

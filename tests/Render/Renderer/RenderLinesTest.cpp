// Lines through the recording device: circles, view-aligned boxes, the navigation network and
// the recorded line checks; and texture precaching.
#include <cmath>

#include "RenderSceneSupport.h"
#include "VoMarkerClasses.h"
#include "VoTexture.h"
#include "VoZoneClasses.h"

namespace
{
// Calls the renderer's line drawing and precaching directly and checks what reached the recording
// device. A test sets the view on the player, clears the records, draws inside an open master
// frame and reads the "Draw3DLine" records back as pairs of points through LineOf. The records
// pile up between calls, so a test that loops over cases has to clear them for each one.
// Precaching is checked through the device's separate list of textures and flags.
FPhysicsMap LinesMap()
{
    return RoomMap("RenderLines", BoxRoom());
}

// The two points of a recorded 3D line.
std::pair<FVector, FVector> LineOf(const UTestRenderDevice::FRecord& Record)
{
    // Arguments 5 to 7 hold the start and 8 to 10 the end; what comes before includes the colour.
    // A float widened to double converts back unchanged, so the tests may compare points exactly.
    const std::vector<double>& A = Record.Args;
    return {FVector(float(A[5]), float(A[6]), float(A[7])), FVector(float(A[8]), float(A[9]), float(A[10]))};
}
}

RENDER_TEST(RenderLines, CircleSegmentsFollowTheZoomAgainstTheRadius)
{
    FRenderScene Scene(Game, LinesMap(), FVector(0, 0, 0));
    FSceneFrame* Frame = Scene.Master();
    // What counts is the zoom divided by the radius. 4096 / 2 = 2048 gives 8 segments and half of
    // that, 1024, gives twice as many, 16. The other two cases reach the limits: 8192 still gives
    // 8, and 100 / 100 = 1 gives 256.
    struct
    {
        float Zoom, Radius;
        size_t Segments;
    } Cases[] = {{4096.0f, 2.0f, 8}, {8192.0f, 1.0f, 8}, {100.0f, 100.0f, 256}, {1024.0f, 1.0f, 16}};
    for (const auto& Case : Cases)
    {
        // The zoom is changed on the player after the frame was made, so the circle has to take it
        // from there at the time of drawing.
        Scene.Player->OrthoZoom = Case.Zoom;
        Scene.Device->Records.clear();
        const FVector Center(10, 20, 30);
        Scene.Render->DrawCircle(Frame, FPlane(1, 1, 1, 0), 0, Center, Case.Radius);
        const std::vector<UTestRenderDevice::FRecord> Lines = Scene.Device->RecordsOf("Draw3DLine");
        ASSERT_EQ(Lines.size(), Case.Segments) << Case.Zoom << " / " << Case.Radius;
        for (size_t i = 0; i < Lines.size(); i++)
        {
            const auto [P1, P2] = LineOf(Lines[i]);
            // Measures the distance from the centre in three dimensions, so it holds whichever
            // plane the circle is drawn in.
            EXPECT_NEAR(std::hypot(P1.X - Center.X, P1.Y - Center.Y, P1.Z - Center.Z), Case.Radius, 1e-3f);
            if (i + 1 < Lines.size())
            {
                EXPECT_EQ(LineOf(Lines[i + 1]).first.X, P2.X) << "segments join";
            }
        }
        // The closing point comes out of the arithmetic for a full turn and may miss the start by
        // rounding, hence a tolerance that grows with the radius, where the inner joints are
        // compared exactly.
        const FVector End = LineOf(Lines.back()).second, Start = LineOf(Lines.front()).first;
        EXPECT_NEAR(End.X, Start.X, 1e-3f * Case.Radius) << "the last segment closes the circle";
        EXPECT_NEAR(End.Y, Start.Y, 1e-3f * Case.Radius);
        EXPECT_NEAR(End.Z, Start.Z, 1e-3f * Case.Radius);
    }
    Scene.Render->FinishMasterFrame();
}

RENDER_TEST(RenderLines, ABoxIsDrawnInThePlaneOfTheOrthographicView)
{
    FRenderScene Scene(Game, LinesMap(), FVector(0, 0, 0));
    FSceneFrame* Frame = Scene.Master();
    // The box runs from (0, 0, 0) to (10, 20, 30). Each view flattens it to a rectangle halfway
    // along the axis it looks down: Z = 15 for 13, Y = 10 for 14 and X = 5 for 15. The order of
    // the four edges and the direction of each are part of the expectation.
    struct
    {
        int32_t RendMap;
        std::vector<std::pair<FVector, FVector>> Expected;
    } Cases[] = {
        {13,
         {{FVector(10, 20, 15), FVector(10, 0, 15)},
          {FVector(0, 20, 15), FVector(0, 0, 15)},
          {FVector(10, 20, 15), FVector(0, 20, 15)},
          {FVector(10, 0, 15), FVector(0, 0, 15)}}},
        {14,
         {{FVector(10, 10, 30), FVector(10, 10, 0)},
          {FVector(0, 10, 30), FVector(0, 10, 0)},
          {FVector(10, 10, 30), FVector(0, 10, 30)},
          {FVector(10, 10, 0), FVector(0, 10, 0)}}},
        {15,
         {{FVector(5, 20, 30), FVector(5, 20, 0)},
          {FVector(5, 0, 30), FVector(5, 0, 0)},
          {FVector(5, 20, 30), FVector(5, 0, 30)},
          {FVector(5, 20, 0), FVector(5, 0, 0)}}},
    };
    for (const auto& Case : Cases)
    {
        Scene.Player->RendMap = Case.RendMap;
        Scene.Device->Records.clear();
        Scene.Render->DrawBox(Frame, FPlane(1, 0, 0, 0), 2, FVector(0, 0, 0), FVector(10, 20, 30));
        const std::vector<UTestRenderDevice::FRecord> Lines = Scene.Device->RecordsOf("Draw3DLine");
        ASSERT_EQ(Lines.size(), 4u);
        for (size_t i = 0; i < 4; i++)
        {
            const auto [P1, P2] = LineOf(Lines[i]);
            const auto& [E1, E2] = Case.Expected[i];
            // Exact comparison works because the corners and halves are small numbers that a float
            // holds without rounding.
            EXPECT_TRUE(P1.X == E1.X && P1.Y == E1.Y && P1.Z == E1.Z && P2.X == E2.X && P2.Y == E2.Y && P2.Z == E2.Z)
                << "view " << Case.RendMap << ", line " << i << ": (" << P1.X << ", " << P1.Y << ", " << P1.Z
                << ") - (" << P2.X << ", " << P2.Y << ", " << P2.Z << ")";
        }
    }
    Scene.Render->FinishMasterFrame();
}

RENDER_TEST(RenderLines, UnHideFlagsDrawPathsAndFadingTraceLinesOnce)
{
    FRenderScene Scene(Game, LinesMap(), FVector(0, 0, 0));
    ULevel& Level = *Scene.Scene.Level;
    ALevelInfo& Info = *Scene.Scene.Info;
    // Lights serve here just as actors with a location; the links need nothing else from them.
    AActor* A = MakeFixtureObject<ALight>("PathStart");
    AActor* B = MakeFixtureObject<ALight>("PathEnd");
    B->Location = FVector(100, 0, 0);
    // One link is altered between the calls and added three times: complete, then pruned, then
    // unpruned but without an end. A single line is expected from the three.
    FReachLink Link;
    Link.Start = A;
    Link.End = B;
    Link.ReachFlags = REACH_Jump;
    Level.ReachLinks.AddItem(Link);
    Link.bPruned = 1;
    Level.ReachLinks.AddItem(Link); // left out of the display
    Link.bPruned = 0;
    Link.End = nullptr;
    Level.ReachLinks.AddItem(Link); // no end: skipped
    Level.TimeSeconds = 10.0;
    auto Trace = [&](float Age)
    {
        FTraceLogEntry Entry;
        // The age is turned into a time stamp: at level time 10, an age of 0.25 is stored as 9.75.
        Entry.Time = static_cast<float>(Level.TimeSeconds) - Age;
        Entry.End = FVector(0, 0, 50);
        Level.TraceLog.AddItem(Entry);
    };
    // Bit 2 shows the paths and bit 4 the traces. Running 2 straight after 6 also checks that
    // bTraceLog is switched off again.
    for (int32_t Flag : {0, 6, 2, 4})
    {
        Info.UnHideFlag = Flag;
        // Entries left by a pass that does not draw traces would otherwise be counted in the next
        // one.
        Level.TraceLog.Empty();
        Trace(0.25f);
        Trace(1.0f); // faded out
        Scene.Device->Records.clear();
        FSceneFrame* Frame = Scene.Master();
        Scene.Render->DrawPaths(Frame);
        Scene.Render->FinishMasterFrame();
        const std::vector<UTestRenderDevice::FRecord> Lines = Scene.Device->RecordsOf("Draw3DLine");
        const size_t Paths = (Flag & 2) ? 1 : 0, Traces = (Flag & 4) ? 1 : 0;
        ASSERT_EQ(Lines.size(), Paths + Traces) << "UnHideFlag " << Flag;
        if (Paths)
        {
            // Paths are drawn before traces, so the path is the first line and the trace the last.
            EXPECT_EQ(Lines[0].Args[0], 1.0) << "a jump is drawn magenta";
        }
        if (Traces)
        {
            EXPECT_EQ(Lines.back().Args[2], 1.0) << "a trace without an actor is blue";
            EXPECT_EQ(LineOf(Lines.back()).second.Z, 50.0f);
            ASSERT_EQ(Scene.Device->RecordsOf("SetColorScale").size(), 1u);
            // The entry 0.25 seconds old is drawn at a scale of 0.5. The single scale record also
            // shows that the entry one second old sets none.
            EXPECT_FLOAT_EQ(Scene.Device->RecordsOf("SetColorScale")[0].Args[0], 0.5f);
            EXPECT_EQ(Level.TraceLog.Num(), 0) << "the list empties";
        }
        EXPECT_EQ(Level.bTraceLog, Traces ? 1 : 0);
    }
}

RENDER_TEST(RenderLines, PrecacheGivesAMaskedSurfacesTextureFirstWithoutAndThenWithTheBit)
{
    FRenderScene Scene(Game, LinesMap(), FVector(0, 0, 0));
    UPalette* Palette = MakeFixtureObject<UPalette>("PrecachePalette");
    for (int32_t i = 0; i < 256; i++)
        Palette->Colors.AddItem(FColor(uint8_t(i), 0, 0, 255));
    UTexture* Texture = MakeFixtureObject<UTexture>("PrecacheTexture");
    Texture->Palette = Palette;
    Texture->Init(8, 8);
    // The model is not attached to the viewport's level, so Precache has to come upon it among the
    // loaded objects.
    UModel* Model = MakeFixtureObject<UModel>("PrecacheModel");
    FBspSurf Surf;
    Surf.Texture = Texture;
    Surf.PolyFlags = 0x2 | 0x40;
    Model->Surfs.AddItem(Surf);
    Scene.Render->Precache(Scene.Viewport);
    // Other textures may be precached too, so the list is filtered to this one, keeping the order
    // of the calls.
    std::vector<uint32_t> Flags;
    for (const auto& [Precached, PolyFlags] : Scene.Device->Precached)
        if (Precached == Texture)
            Flags.push_back(PolyFlags);
    ASSERT_EQ(Flags.size(), 2u) << "once for the surface, once as a texture";
    EXPECT_EQ(Flags[0] & 0x2, 0u);
    // The surface's flags are 0x42, and 0x42 & 0x802 leaves 0x2 for the second call.
    EXPECT_EQ(Flags[1] & 0x2, 0x2u);
    EXPECT_EQ(Flags[1] & 0x40, 0u) << "only the bits 0x802 are remembered";
}

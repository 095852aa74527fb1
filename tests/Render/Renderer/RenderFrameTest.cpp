// The renderer's frames, commands, level-of-detail pressure and distance fog over the box room.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../RenderTestSupport.h"
#include "CountingMalloc.h"
#include "FStringOutputDevice.h"
#include "RenderSceneSupport.h"
#include "State/VoRenderMemory.h"
#include "State/VoRenderStats.h"
#include "Y3DIK.h"

namespace
{
// Drives the renderer from outside: a test builds a small map, opens a master frame, runs some
// stages on it and reads back frame fields, global counters, stack sizes or the device's records.
// FRenderScene holds the level, viewport and renderer, and RENDER_TEST gives each test its own
// process, so globals such as GRenderStats and the stacks carry nothing from one test to the next.
// A frame has an order to keep: Master opens it, PreRender, DrawWorld and PostRender follow where
// used, and FinishMasterFrame closes it. This helper's room serves the tests that need no second
// zone.
FPhysicsMap BoxRoomMap()
{
    return RoomMap("RenderBox", BoxRoom());
}

// Two runs of span buffer on one line of a frame-sized buffer, from the item stack.
FSpanBuffer* LineSpans(int32_t Line, int32_t Left, int32_t Right)
{
    auto* Spans = new (GRenderItemStack.PushBytes(sizeof(FSpanBuffer), 8)) FSpanBuffer{};
    FillBuffer(*Spans, &GRenderItemStack, Line, {{{Left, Right}}});
    return Spans;
}
}

RENDER_TEST(RenderFrames, NestedMasterFramesTakeMarksOnlyForTheOuterOne)
{
    FRenderScene Scene(Game, BoxRoomMap(), FVector(0, 0, 0));
    // The byte count before any frame is the level the outer finish has to return to.
    const int32_t Empty = GRenderFrameStack.GetByteCount();
    Scene.Master();
    const int32_t Outer = GRenderFrameStack.GetByteCount();
    EXPECT_GT(Outer, Empty);
    // Opened while the first frame is still open, so this one is nested: it takes memory of its
    // own but leaves the release to the outer frame.
    Scene.Master();
    EXPECT_GT(GRenderFrameStack.GetByteCount(), Outer);
    const int32_t BothOpen = GRenderFrameStack.GetByteCount();
    Scene.Render->FinishMasterFrame();
    EXPECT_EQ(GRenderFrameStack.GetByteCount(), BothOpen) << "the inner finish frees nothing";
    // SceneCount counts the frames still open: two were opened and one is finished.
    EXPECT_EQ(Scene.Render->SceneCount, 1);
    Scene.Render->FinishMasterFrame();
    EXPECT_EQ(GRenderFrameStack.GetByteCount(), Empty) << "the outer finish frees everything";
    // With no frame left open, one more finish fails the SceneCount check. FatalErrorOf returns
    // the error text, and searching for the condition alone keeps the test independent of the
    // wording around it.
    EXPECT_EQ(FatalErrorOf([&] { Scene.Render->FinishMasterFrame(); }).find("SceneCount>=0") != std::string::npos,
              true);
}

RENDER_TEST(RenderFrames, AChildAskedForTwiceIsOneFrameWhoseSpansAreTheUnion)
{
    FRenderScene Scene(Game, BoxRoomMap(), FVector(0, 0, 0));
    FSceneFrame* Master = Scene.Master();
    const FPlane Plane(0, 0, 1, 5);
    // The parent, the surface number 3 and the number 1 after it are the same in both requests;
    // only the spans differ. The second request must therefore find this frame instead of making
    // another.
    FSceneFrame* First = Scene.Render->CreateChildFrame(Master, LineSpans(10, 5, 20), Master->Level, 3, 1, 1.0f, Plane,
                                                        Master->WorldToView, nullptr);
    FSceneFrame* Second = Scene.Render->CreateChildFrame(Master, LineSpans(12, 30, 40), Master->Level, 3, 1, 1.0f,
                                                         Plane, Master->WorldToView, nullptr);
    EXPECT_EQ(First, Second);
    EXPECT_EQ(Master->FirstChild, First);
    EXPECT_EQ(First->NextSibling, nullptr);
    // The master's own depth is 0, so a frame seen through one portal has depth 1.
    EXPECT_EQ(First->PortalDepth, 1);
    // The child's buffer starts empty at line 0 and grows to the lines merged into it.
    std::vector<FLineRuns> Union(10);
    Union.insert(Union.end(), {{{5, 20}}, {}, {{30, 40}}});
    EXPECT_EQ(RunsOf(*First->SpanBuffer), Union);
    // Another portal surface is another child, put first.
    FSceneFrame* Other = Scene.Render->CreateChildFrame(Master, LineSpans(10, 5, 20), Master->Level, 4, 1, 1.0f, Plane,
                                                        Master->WorldToView, nullptr);
    // The spans equal those of the first request, so the surface number 4 in place of 3 is what
    // makes this a separate frame.
    EXPECT_NE(Other, First);
    EXPECT_EQ(Master->FirstChild, Other);
    EXPECT_EQ(Other->NextSibling, First);
    Scene.Render->FinishMasterFrame();
}

RENDER_TEST(RenderFrames, AScreenBoxNarrowsTheSlopesAndASecondRequestOnlyWidensThem)
{
    FRenderScene Scene(Game, BoxRoomMap(), FVector(0, 0, 0));
    FSceneFrame* Master = Scene.Master();
    // The fields run left, top, right, bottom, as the slope checks below show.
    const FScreenBox Narrow{100, 100, 120, 110, 0};
    FSceneFrame* Child = Scene.Render->CreateChildFrame(Master, LineSpans(100, 100, 120), Master->Level, 0, 1, 1.0f,
                                                        FPlane(), Master->WorldToView, &Narrow);
    // A slope is the distance of a box edge from the screen centre times this factor. Left and top
    // are negated, so an edge left of or above the centre gives a positive value, and on all four
    // sides a larger slope means a wider view.
    const float R = Child->InvProjection.Z;
    EXPECT_FLOAT_EQ(Child->SlopeLeft, (100 - Child->HalfX) * -R);
    EXPECT_FLOAT_EQ(Child->SlopeRight, (120 - Child->HalfX) * R);
    EXPECT_FLOAT_EQ(Child->SlopeTop, (100 - Child->HalfY) * -R);
    EXPECT_FLOAT_EQ(Child->SlopeBottom, (110 - Child->HalfY) * R);
    EXPECT_LT(Child->SlopeLeft, Master->SlopeLeft);
    // The second request changes the same child in place, so the old right and bottom slopes have
    // to be saved before it.
    const float Right = Child->SlopeRight, Bottom = Child->SlopeBottom;
    // A second box left of and above the first widens left and top only.
    const FScreenBox Wider{50, 60, 110, 105, 0};
    // Left moves from 100 to 50 and top from 100 to 60, which widens. Right 110 and bottom 105 lie
    // inside the earlier 120 and 110, so taking them over would narrow the child and cut off what
    // the first request still needs.
    Scene.Render->CreateChildFrame(Master, LineSpans(60, 50, 110), Master->Level, 0, 1, 1.0f, FPlane(),
                                   Master->WorldToView, &Wider);
    EXPECT_FLOAT_EQ(Child->SlopeLeft, (50 - Child->HalfX) * -R);
    EXPECT_FLOAT_EQ(Child->SlopeTop, (60 - Child->HalfY) * -R);
    EXPECT_EQ(Child->SlopeRight, Right);
    EXPECT_EQ(Child->SlopeBottom, Bottom);
    Scene.Render->FinishMasterFrame();
}

RENDER_TEST(RenderCommands, EachCommandFlipsSetsOrPrintsWhatItNames)
{
    FRenderScene Scene(Game, BoxRoomMap(), FVector(0, 0, 0));
    URender& R = *Scene.Render;
    struct FCase
    {
        const char* Command;
        bool Handled;
        const char* Reply;
        // Checked after the command has run, on the renderer's state and not on the reply.
        std::function<bool(const URender&)> Holds;
    };
    // The order of the names matters, since STAT reads its pages in this order. The leading space
    // separates the list from the colon it is appended to.
    const std::string Words = " Net Fps Global Mesh Actor Filter Reject Span Zone Light Occlusion Game Soft Cache "
                              "PolyV PolyC Illum Hardware Shadow Fog";
    // The case table keeps c_str() pointers into these strings, so they must stay alive and
    // unchanged while the cases run.
    const std::string FpsNet = "STAT Net: no such page, or not in the order the pages are read:" + Words;
    const std::string Listed = "STAT pages:" + Words + " (STAT NONE turns them all off); on: Net Shadow Fog";
    const std::string NoneOn = "STAT pages:" + Words + " (STAT NONE turns them all off); on: none";
    const auto AllOff = [](const URender& X) {
        return !X.StatNet && !X.StatFps && !X.StatGlobal && !X.StatShadow && !X.StatFog;
    };
    // The cases share one renderer and build on each other, so their order is part of the test.
    // "STAT Fps Net" turns Fps on but refuses Net, which comes earlier in the page order; "STAT
    // Net Fps" then flips Fps back to 0 and Net to 1, which is why the later bare "STAT" lists Net
    // beside Shadow and Fog. "TLOD 0" and "TLOD -3" are handled, yet leave the 2.5 of the case
    // before them and report it.
    const FCase Cases[] = {
        {"STAT Fps Net", true, FpsNet.c_str(), [](const URender& X) { return X.StatFps == 1 && X.StatNet == 0; }},
        {"STAT Net Fps", true, "", [](const URender& X) { return X.StatFps == 0 && X.StatNet == 1; }},
        {"STAT Shadow Fog", true, "", [](const URender& X) { return X.StatShadow == 1 && X.StatFog == 1; }},
        {"STAT", true, Listed.c_str(), [](const URender& X) { return X.StatNet == 1 && X.StatShadow == 1; }},
        {"STAT none", true, "", AllOff},
        {"STAT", true, NoneOn.c_str(), AllOff},
        {"STAT Fps Global", true, "", [](const URender& X) { return X.StatFps == 1 && X.StatGlobal == 1; }},
        {"STAT none Fps", true, "", [](const URender& X) { return X.StatFps == 1 && X.StatGlobal == 0; }},
        {"REND LEAK", true, "Rendering option recognized", [](const URender& X) { return X.LeakOption == 1; }},
        {"REND T", true, "Rendering option recognized", [](const URender& X) { return X.TrimOption == 1; }},
        {"REND X", false, "", [](const URender& X) { return X.LeakOption == 1 && X.TrimOption == 1; }},
        {"TLOD 2.5", true, "Global mesh texture LOD distance 2.500000",
         [](const URender& X) { return X.TextureLodDistance == 2.5f; }},
        {"TLOD 0", true, "Global mesh texture LOD distance 2.500000",
         [](const URender& X) { return X.TextureLodDistance == 2.5f; }},
        {"TLOD -3", true, "Global mesh texture LOD distance 2.500000",
         [](const URender& X) { return X.TextureLodDistance == 2.5f; }},
        {"TLOD", true, "2.500000", [](const URender& X) { return X.TextureLodDistance == 2.5f; }},
        {"MLOD 3", true, "Global mesh shape LOD distance 3.000000",
         [](const URender& X) { return X.ShapeLodDistance == 3.0f; }},
        {"MLOD", true, "3.000000", [](const URender&) { return true; }},
        {"MLMODE 0", true, "Shape LOD draw mode 0", [](const URender& X) { return X.ShapeLodMode == 0; }},
        {"MLMODE", true, "0", [](const URender&) { return true; }},
        {"MLFIX 0", true, "Shape LOD scaling fixed at 0.000000", [](const URender& X) { return X.ShapeLodFixed == 0.0f; }},
        {"MLFIX", true, "0.000000", [](const URender&) { return true; }},
        {"FLY", false, "", [](const URender&) { return true; }},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Command);
        // A new device for each case keeps the replies of earlier commands out of the comparison.
        FStringOutputDevice Out;
        EXPECT_EQ(R.Exec(Case.Command, Out) != 0, Case.Handled);
        EXPECT_EQ(std::string(*Out), Case.Reply);
        EXPECT_TRUE(Case.Holds(R));
    }
}

// A frame's counts start from nothing: the statistics, the drawn nodes and polygons and the
// animation library's generation timers.
RENDER_TEST(RenderFrames, PreRenderStartsTheFrameCountsAtZero)
{
    FRenderScene Scene(Game, BoxRoomMap(), FVector(0, 0, 0));
    FSceneFrame* Frame = Scene.Master();
    // Values other than 0 are planted first; otherwise the checks would pass even if PreRender
    // reset nothing.
    GRenderStats.NodesVisited = 5;
    Scene.Render->NodesDrawn = Scene.Render->PolysDrawn = 7;
    GenTime1 = 1;
    GenTime2 = 2;
    GenTime3 = 3;
    Scene.Render->PreRender(Frame);
    EXPECT_EQ(GRenderStats.NodesVisited, 0);
    EXPECT_EQ(Scene.Render->NodesDrawn, 0);
    EXPECT_EQ(Scene.Render->PolysDrawn, 0);
    EXPECT_EQ(GenTime1, 0u);
    EXPECT_EQ(GenTime2, 0u);
    EXPECT_EQ(GenTime3, 0u);
    // This count is filled in rather than cleared: PreRender sets it to the number of entries in
    // the level's actor list.
    EXPECT_EQ(GRenderStats.NumActors, Scene.Scene.Level->Actors.Num());
    Scene.Render->FinishMasterFrame();
}

RENDER_TEST(RenderWorld, LodPressureRisesWhileTheLevelDropsDetailAndFallsAfter)
{
    FRenderScene Scene(Game, BoxRoomMap(), FVector(0, 0, 0));
    // Runs whole frames, because the pressure moves from frame to frame; bDropDetail is how the
    // level asks for less detail.
    const auto Frames = [&](int32_t Count, bool Slow) {
        Scene.Scene.Info->bDropDetail = Slow;
        for (int32_t i = 0; i < Count; i++)
        {
            FSceneFrame* Frame = Scene.Master();
            Scene.Render->PreRender(Frame);
            Scene.Render->DrawWorld(Frame);
            Scene.Render->FinishMasterFrame();
        }
    };
    // Ten slow frames bring the pressure to 1.6. Three normal ones take off 0.1 each, giving 1.3,
    // and ten more would reach 0.3 but stop at the floor of 1.0.
    Frames(10, true);
    EXPECT_FLOAT_EQ(Scene.Render->LodPressure, 1.6f);
    Frames(3, false);
    EXPECT_FLOAT_EQ(Scene.Render->LodPressure, 1.3f);
    Frames(10, false);
    EXPECT_FLOAT_EQ(Scene.Render->LodPressure, 1.0f);
}

// Fog is set up only with the client's switch on, a zone distance above 0 and no sky zone; the
// recording device refuses it, which switches the frame's and the zone's fog off.
RENDER_TEST(RenderFog, ZoneFogFollowsTheClientTheZoneAndTheDevice)
{
    FPhysicsMap Map = RoomMap("RenderFog", TwoZoneRoom(), 2);
    // RoomMap adds zones 0 to 2 in order, so the index here is also the zone number.
    Map.Zones[2].Class = &ASkyZoneInfo::StaticClass;
    FRenderScene Scene(Game, Map, FVector(-256, 0, 0));
    AZoneInfo* Zone1 = Scene.Scene.Zone(1);
    AZoneInfo* Sky = Scene.Scene.Zone(2);
    ASSERT_TRUE(Sky->IsA(ASkyZoneInfo::StaticClass()));
    struct FCase
    {
        const char* Name;
        int32_t ClientFog;
        float ZoneFog;
        int32_t StartZone;
        // The expected W is the negated fog distance and goes with Z = -1: the plane of -Z = -1000
        // lies at Z = 1000. With fog off, both stay 0.
        float DepthW;
    };
    const FCase Cases[] = {
        {"fog on", 1, 1000.0f, 1, -1000.0f},
        {"client's fog off", 0, 1000.0f, 1, 0.0f},
        {"zone without fog", 1, 0.0f, 1, 0.0f},
        {"sky zone", 1, 1000.0f, 2, 0.0f},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        Scene.Client->DistanceFogging = Case.ClientFog;
        // Both zones get the same distance, so the sky case can differ from "fog on" by the kind
        // of zone alone.
        Zone1->DistanceFogging = Sky->DistanceFogging = Case.ZoneFog;
        FSceneFrame* Frame = Scene.Master();
        // The start zone is set by hand, which lets one eye position serve both zones.
        Frame->StartZone = Case.StartZone;
        // Starting from a zero plane means that a W or Z other than 0 was put there by
        // SetupZoneFog.
        Frame->DepthClip = FPlane();
        Scene.Render->SetupZoneFog(Frame);
        EXPECT_EQ(Frame->DepthClip.W, Case.DepthW);
        EXPECT_EQ(Frame->DepthClip.Z, Case.DepthW != 0.0f ? -1.0f : 0.0f);
        Scene.Render->FinishMasterFrame();
    }
    Zone1->DistanceFogging = 0.0f;
    EXPECT_EQ(Scene.Render->GetFogZoneInfo(Scene.Scene.Level, 1), Scene.Scene.Info) << "a zone with 0 gives the level info";
    Zone1->DistanceFogging = 500.0f;
    EXPECT_EQ(Scene.Render->GetFogZoneInfo(Scene.Scene.Level, 1), Zone1);

    Scene.Client->DistanceFogging = 1;
    FSceneFrame* Frame = Scene.Master();
    Frame->StartZone = 1;
    Scene.Render->SetupZoneFog(Frame);
    ASSERT_EQ(Frame->DepthClip.W, -500.0f);
    // Applying hands the distance to the device. Its refusal clears the frame's plane and also the
    // zone's own distance, so later frames in this zone start without fog.
    Scene.Render->ApplyZoneFog(Frame);
    EXPECT_EQ(Frame->DepthClip.W, 0.0f);
    EXPECT_EQ(Zone1->DistanceFogging, 0.0f) << "the zone stays without fog";
    // Asserted rather than expected, because back() on an empty list is undefined.
    ASSERT_FALSE(Scene.Device->RecordsOf("SetDistanceFog").empty());
    EXPECT_EQ(Scene.Device->RecordsOf("SetDistanceFog").back().Args[0], 500.0);
    Scene.Render->FinishMasterFrame();
}

// Start and end are logged; every stack is back where it began after a drawn frame.
RENDER_TEST(RenderLife, AWarmFrameTakesNothingFromTheHeap)
{
    FRenderScene Scene(Game, BoxRoomMap(), FVector(0, 0, 0));
    const auto Draw = [&] {
        FSceneFrame* Frame = Scene.Master();
        Scene.Render->PreRender(Frame);
        Scene.Render->DrawWorld(Frame);
        Scene.Render->PostRender(Frame);
        Scene.Render->FinishMasterFrame();
    };
    // The first frames may still allocate, for example while stacks and caches grow to the size
    // this view needs; the measured frame then finds that memory in place.
    Draw();
    Draw();
    const int32_t Items = GRenderItemStack.GetByteCount();
    const int32_t Mem = GMem.GetByteCount();
    {
        // Counts heap calls while it lives, so the scope holds the drawing and little else.
        FCountingMallocScope Counting;
        Draw();
        EXPECT_EQ(Counting.Calls, 0);
    }
    // A frame that left bytes on either stack would make it grow with each frame drawn.
    EXPECT_EQ(GRenderItemStack.GetByteCount(), Items);
    EXPECT_EQ(GMem.GetByteCount(), Mem);
}

// The occlusion traversal over builder maps: what it lists, which zones it opens, the child
// frames of mirrors, sky zones and warp zones, the box re-tests, and the visible surfaces
// against an independent ray cast.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "../RenderTestSupport.h"
#include "../Renderer/RenderSceneSupport.h"
#include "State/VoRenderStats.h"
#include "ToolSupport.h"

namespace
{
constexpr uint32_t PORTAL_FLAGS = PF_Portal | PF_Invisible;

// The frame of a traversal: a master frame at the eye with its visibility pass run.
FSceneFrame* Traverse(FRenderScene& Scene)
{
    FSceneFrame* Frame = Scene.Master();
    Scene.Render->PreRender(Frame);
    Scene.Render->VisibilityPass(Frame);
    return Frame;
}

std::vector<FSceneFrame*> ChildrenOf(const FSceneFrame& Frame)
{
    std::vector<FSceneFrame*> Children;
    for (FSceneFrame* Child = Frame.FirstChild; Child; Child = Child->NextSibling)
        Children.push_back(Child);
    return Children;
}

int32_t DeepestPortal(const FSceneFrame& Frame)
{
    int32_t Depth = Frame.PortalDepth;
    for (const FSceneFrame* Child : ChildrenOf(Frame))
        Depth = std::max(Depth, DeepestPortal(*Child));
    return Depth;
}

int32_t OpenPixels(const FSpanBuffer& Spans)
{
    int32_t Pixels = 0;
    for (const FLineRuns& Line : RunsOf(Spans))
        for (const FRun& Run : Line)
            Pixels += Run.second - Run.first;
    return Pixels;
}

// The box room with patches on its +X wall (X 256, facing -X).
FBspRoom PatchedBoxRoom(std::vector<std::pair<uint32_t, float>> Patches)
{
    FBspRoom Room = BoxRoom();
    float Y = -200.0f;
    for (const auto& [Flags, Width] : Patches)
    {
        Room.Patches.push_back({{256, Y, -64}, {256, Y + Width, 64}, nullptr, Flags});
        Y += Width + 16.0f;
    }
    return Room;
}

// Two halls of zones 1 and 2 meeting at X 0 across their whole section: the portal is the whole
// wall between them.
FBspRoom OpenTwoZoneRoom()
{
    FBspRoom Room = TwoZoneRoom();
    Room.Boxes = {{{-512, -256, -128}, {0, 256, 128}, 1}, {{0, -256, -128}, {512, 256, 128}, 2}};
    Room.PortalFlags = PORTAL_FLAGS;
    return Room;
}

// The same with a solid column across the meeting plane, which splits the portal in two.
FBspRoom TwoDoorRoom()
{
    FBspRoom Room = OpenTwoZoneRoom();
    Room.Boxes.push_back({{-32, -32, -128}, {32, 32, 128}, 0});
    return Room;
}
}

RENDER_TEST(Occlusion, TheBoxRoomFromItsMiddleListsEveryWallAhead)
{
    FRenderScene Scene(Game, RoomMap("OccBox", BoxRoom()), FVector(0, 0, 0));
    FSceneFrame* Frame = Traverse(Scene);
    const std::vector<FSeenSurface> Seen = FRenderScene::EntriesOf(*Frame);
    // Looking along +X with a 90 degree view from the middle: the far wall, floor and ceiling;
    // the side walls lie just on the view's edges and the wall behind out of it.
    const std::set<int32_t> Expected = {Scene.SurfaceAt({-1, 0, 0}, {256, 0, 0}),
                                        Scene.SurfaceAt({0, 0, -1}, {0, 0, 128}),
                                        Scene.SurfaceAt({0, 0, 1}, {0, 0, -128})};
    EXPECT_EQ(FRenderScene::SurfacesOf(*Frame), Expected);
    for (const FSeenSurface& Entry : Seen)
    {
        EXPECT_EQ(Entry.List, 1);
        EXPECT_EQ(Entry.Zone, 1);
        EXPECT_EQ(Entry.SavedPolys, 1) << "the recording device draws from polygons";
    }
    EXPECT_EQ(OpenPixels(*Frame->SpanBuffer), 0) << "opaque walls close every pixel";
    EXPECT_EQ(Scene.Model().Zones[1].LastSeenTime, Scene.Scene.Info->TimeSeconds);
    Scene.Render->FinishMasterFrame();
}

// The edge cases of the traversal, one map each.
RENDER_TEST(Occlusion, TranslucentSurfacesCloseNoPixelsAndInvisiblePortalsDo)
{
    FRenderScene Scene(Game, RoomMap("OccPatch", PatchedBoxRoom({{PF_Translucent, 64}, {0, 64}})), FVector(0, 0, 0));
    FSceneFrame* Frame = Traverse(Scene);
    const std::vector<FSeenSurface> Seen = FRenderScene::EntriesOf(*Frame);
    const auto Translucent = std::count_if(Seen.begin(), Seen.end(), [](const FSeenSurface& S) {
        return S.List == 2 && (S.PolyFlags & PF_Translucent);
    });
    EXPECT_EQ(Translucent, 1);
    EXPECT_GT(OpenPixels(*Frame->SpanBuffer), 0) << "the translucent patch's pixels stay open";
    Scene.Render->FinishMasterFrame();
}

RENDER_TEST(Occlusion, AnInvisiblePortalOpensTheZoneBehindItAndIsNotDrawn)
{
    FRenderScene Scene(Game, RoomMap("OccPortal", OpenTwoZoneRoom(), 2), FVector(-256, 0, 0));
    Scene.Scene.Info->TimeSeconds = 7.0f;
    FSceneFrame* Frame = Traverse(Scene);
    EXPECT_EQ(Frame->StartZone, 1);
    bool SawZone2 = false;
    for (const FSeenSurface& Entry : FRenderScene::EntriesOf(*Frame))
    {
        EXPECT_FALSE(Scene.Model().Surfs(Entry.Surf).PolyFlags & PF_Portal) << "surface " << Entry.Surf;
        SawZone2 |= Entry.Zone == 2;
    }
    EXPECT_TRUE(SawZone2);
    EXPECT_EQ(Scene.Model().Zones[2].LastSeenTime, 7.0f);
    EXPECT_EQ(GRenderStats.ZonesVisible, 2);
    Scene.Render->FinishMasterFrame();

    // Without zones nothing is opened and no portal is drawn: the walls behind show directly.
    FSceneFrame* Zoneless = Scene.Master();
    Zoneless->StartZone = 0;
    Scene.Model().Zones[2].LastSeenTime = 0.0f;
    Scene.Render->VisibilityPass(Zoneless);
    for (const FSeenSurface& Entry : FRenderScene::EntriesOf(*Zoneless))
    {
        EXPECT_FALSE(Scene.Model().Surfs(Entry.Surf).PolyFlags & PF_Portal);
    }
    EXPECT_EQ(Scene.Model().Zones[2].LastSeenTime, 0.0f);
    EXPECT_FALSE(FRenderScene::EntriesOf(*Zoneless).empty());
    Scene.Render->FinishMasterFrame();
}

RENDER_TEST(Occlusion, AZoneSeenThroughTwoPortalsIsOpenedOnce)
{
    FRenderScene Scene(Game, RoomMap("OccTwoDoors", TwoDoorRoom(), 2), FVector(-400, 0, -64));
    FSceneFrame* Frame = Traverse(Scene);
    EXPECT_EQ(GRenderStats.ZonesVisible, 2);
    int32_t Zone2 = 0;
    for (const FSeenSurface& Entry : FRenderScene::EntriesOf(*Frame))
        Zone2 += Entry.Zone == 2;
    EXPECT_GT(Zone2, 0);
    Scene.Render->FinishMasterFrame();
}

RENDER_TEST(Occlusion, TwoNodesOfOneSurfaceInOneZoneAreOneEntryWithTwoPolygons)
{
    FRenderScene Scene(Game, RoomMap("OccShared", BoxRoom()), FVector(0, 0, 0));
    // The ceiling's node takes the floor's surface.
    UModel& Model = Scene.Model();
    const int32_t Shared = Scene.SurfaceAt({0, 0, 1}, {0, 0, -128});
    const int32_t Ceiling = Scene.SurfaceAt({0, 0, -1}, {0, 0, 128});
    ASSERT_NE(Shared, -1);
    ASSERT_NE(Ceiling, -1);
    for (int32_t i = 0; i < Model.Nodes.Num(); i++)
    {
        if (Model.Nodes(i).Surf == Ceiling)
            Model.Nodes(i).Surf = Shared;
    }
    FSceneFrame* Frame = Traverse(Scene);
    int32_t Entries = 0;
    for (const FSeenSurface& Entry : FRenderScene::EntriesOf(*Frame))
    {
        if (Entry.Surf == Shared)
        {
            Entries++;
            EXPECT_EQ(Entry.SavedPolys, 2);
        }
    }
    EXPECT_EQ(Entries, 1);
    Scene.Render->FinishMasterFrame();
}

RENDER_TEST(Occlusion, AnEyeInALinkedWarpZoneMakesOneChildAndNoEntries)
{
    FPhysicsMap Map = RoomMap("OccWarp", OpenTwoZoneRoom(), 2);
    Map.Zones[1].Class = &AWarpZoneInfo::StaticClass;
    Map.Zones[2].Class = &AWarpZoneInfo::StaticClass;
    FRenderScene Scene(Game, Map, FVector(-256, 0, -64));
    auto* Here = static_cast<AWarpZoneInfo*>(Scene.Scene.Zone(1));
    auto* There = static_cast<AWarpZoneInfo*>(Scene.Scene.Zone(2));
    Here->OtherSideActor = There;
    Here->OtherSideLevel = Scene.Scene.Level;
    There->iWarpZone = 2;
    Here->WarpCoords = There->WarpCoords = FCoords(FVector(), {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    FSceneFrame* Frame = Scene.Master();
    Scene.Render->OccludeBsp(Frame);
    EXPECT_TRUE(FRenderScene::EntriesOf(*Frame).empty());
    ASSERT_EQ(ChildrenOf(*Frame).size(), 1u);
    EXPECT_EQ(Frame->FirstChild->StartZone, 2);
    EXPECT_EQ(Frame->FirstChild->PortalSurf, -1);
    Scene.Render->FinishMasterFrame();
}

RENDER_TEST(Occlusion, AMirrorMakesAReflectedChildWithItsPortalPlane)
{
    FRenderScene Scene(Game, RoomMap("OccMirror", PatchedBoxRoom({{PF_Mirrored, 128}})), FVector(10, 20, 5));
    FSceneFrame* Frame = Scene.Master();
    Scene.Render->OccludeBsp(Frame);
    const std::vector<FSceneFrame*> Children = ChildrenOf(*Frame);
    ASSERT_EQ(Children.size(), 1u);
    const FSceneFrame& Mirror = *Children[0];
    EXPECT_EQ(Mirror.MirrorSign, -1.0f);
    EXPECT_EQ(Mirror.PortalDepth, 1);
    EXPECT_EQ(Mirror.StartZone, 1);
    // The mirror's plane, normal -X at X 256, seen from the frame's axes: (-n.X, -n.Y, -n.Z,
    // -(w - sum (n.A)(A.O))).
    const FCoords& V = Frame->WorldToView;
    const FVector N(-1, 0, 0);
    const double W = -256.0;
    const auto D = [](const FVector& A, const FVector& B) { return double(A.X) * B.X + double(A.Y) * B.Y + double(A.Z) * B.Z; };
    const double Offset = D(N, V.XAxis) * float(D(V.XAxis, V.Origin)) + D(N, V.YAxis) * float(D(V.YAxis, V.Origin)) +
                          D(N, V.ZAxis) * float(D(V.ZAxis, V.Origin));
    EXPECT_FLOAT_EQ(Mirror.PortalPlane.X, float(-D(N, V.XAxis)));
    EXPECT_FLOAT_EQ(Mirror.PortalPlane.Y, float(-D(N, V.YAxis)));
    EXPECT_FLOAT_EQ(Mirror.PortalPlane.Z, float(-D(N, V.ZAxis)));
    EXPECT_NEAR(Mirror.PortalPlane.W, float(-(W - Offset)), 1e-3);
    // The reflected eye stands behind the mirror.
    EXPECT_FLOAT_EQ(Mirror.WorldToView.Origin.X, 2 * 256.0f - 10.0f);
    // The mirror's entry stands for what is seen through it.
    bool Listed = false;
    for (const FSeenSurface& Entry : FRenderScene::EntriesOf(*Frame))
        Listed |= Entry.List == 0 && (Entry.PolyFlags & PF_Occlude) && (Entry.PolyFlags & PF_Invisible);
    EXPECT_TRUE(Listed);
    Scene.Render->FinishMasterFrame();
}

RENDER_TEST(Occlusion, FacingMirrorsOpenNoChildBeyondDepthThree)
{
    FBspRoom Room = PatchedBoxRoom({{PF_Mirrored, 128}});
    Room.Patches.push_back({{-256, -200, -64}, {-256, -72, 64}, nullptr, PF_Mirrored});
    FRenderScene Scene(Game, RoomMap("OccMirrors", Room), FVector(0, -136, 0));
    FSceneFrame* Frame = Traverse(Scene);
    EXPECT_EQ(DeepestPortal(*Frame), 3);
    Scene.Render->FinishMasterFrame();
}

RENDER_TEST(Occlusion, ASkySurfaceOpensAChildInTheSkyActorsZone)
{
    FBspRoom Room = TwoZoneRoom();
    Room.Boxes.resize(1); // zone 1's hall alone, and a sky box apart
    Room.Boxes.push_back({{600, -64, -64}, {728, 64, 64}, 2});
    Room.Patches.push_back({{-400, -100, 128}, {-200, 100, 128}, nullptr, PF_FakeBackdrop});
    FPhysicsMap Map = RoomMap("OccSky", Room, 2);
    Map.Zones[2].Class = &ASkyZoneInfo::StaticClass;
    FRenderScene Scene(Game, Map, FVector(-300, 0, 0), FRotator(16384, 0, 0));
    AZoneInfo* Sky = Scene.Scene.Zone(2);
    Scene.Scene.Zone(1)->SkyZone = Sky;
    FSceneFrame* Frame = Scene.Master();
    Scene.Render->OccludeBsp(Frame);
    const std::vector<FSceneFrame*> Children = ChildrenOf(*Frame);
    ASSERT_EQ(Children.size(), 1u);
    EXPECT_EQ(Children[0]->StartZone, Sky->Region.ZoneNumber);
    EXPECT_EQ(Children[0]->StartZone, 2);
    EXPECT_EQ(Children[0]->WorldToView.Origin.X, Sky->Location.X);
    for (const FSeenSurface& Entry : FRenderScene::EntriesOf(*Frame))
        EXPECT_FALSE(Entry.PolyFlags & PF_FakeBackdrop) << "the sky surface gets no entry";
    Scene.Render->FinishMasterFrame();
}

// A visible subtree's box is tested on the frames where (node XOR GWorldDrawCount) & 15 is 0; a
// hidden one on every frame. The eye stands between the room's -X wall and the pillar: the walls'
// subtrees hold the whole room, the pillar's subtree only the pillar, which lies behind the eye
// while it looks at the wall.
RENDER_TEST(Occlusion, VisibleBoxesAreRetestedOneFrameInSixteenHiddenOnesEveryFrame)
{
    FRenderScene Scene(Game, RoomMap("OccBoxes", PillarRoom()), FVector(-200, 0, 0));
    UModel& Model = Scene.Model();
    const auto FrameAt = [&](int32_t Count, const FRotator& View) {
        GWorldDrawCount = Count;
        Scene.Rotation = View;
        Traverse(Scene);
        Scene.Render->FinishMasterFrame();
    };
    const auto Hidden = [&](int32_t i) { return (Model.Nodes(i).NodeFlags & NODE_BoxHidden) != 0; };
    const FRotator AtTheWall(0, 32768, 0), AtThePillar(0, 0, 0);
    // Every box tested once: the pillar's, behind the eye, is found hidden.
    for (int32_t Count = 0; Count < 16; Count++)
        FrameAt(Count, AtTheWall);
    std::vector<int32_t> WereHidden;
    for (int32_t i = 0; i < Model.Nodes.Num(); i++)
    {
        if (Hidden(i))
            WereHidden.push_back(i);
    }
    ASSERT_FALSE(WereHidden.empty()) << "the pillar's box is hidden while the eye looks away from it";
    // Turned round on a frame not due for it, a hidden box is tested all the same and found
    // visible.
    int32_t Node = -1, Count = 0;
    for (const int32_t i : WereHidden)
    {
        Count = 16 + ((i & 15) ^ 1);
        FrameAt(Count, AtThePillar);
        if (!Hidden(i))
        {
            Node = i;
            break;
        }
    }
    ASSERT_NE(Node, -1) << "a box hidden behind the eye is visible ahead, on a frame not due for it";
    // Turned back on a frame not due for it, the box marked visible is not tested: it stays unmarked.
    FrameAt(Count, AtTheWall);
    EXPECT_FALSE(Hidden(Node));
    // On its due frame it is tested and marked again.
    FrameAt(32 + (Node & 15), AtTheWall);
    EXPECT_TRUE(Hidden(Node));
}

// The traversal rejects a surface by its points' screen rectangle before its raster; that test
// must never change what the exact path (clip, raster, occlusion) gives: from random eyes in a
// hall of pillars, above and among them, the lists are the same with it on and off, for a
// device that draws from spans every entry's pixels too, and so are the marks left on the
// nodes and the counts of the statistics pages. A polygon the clip removes entirely reaches no
// raster and is never marked hidden. Each eye is seen on and off from the same node marks,
// which carry over from eye to eye.
RENDER_TEST(Occlusion, RejectingBeforeTheRasterChangesNothingTheExactPathGives)
{
    FBspRoom Room = PillarHall(300);
    Room.VisibleFacesOnly = true;
    const FVector Min = Room.Boxes.front().Min;
    FRenderScene Scene(Game, RoomMap("OccEarly", Room), FVector(0, 0, 0));
    std::mt19937 Random(76);
    std::uniform_real_distribution<float> AlongX(Min.X + 8.0f, -Min.X - 8.0f);
    std::uniform_int_distribution<int32_t> Row(0, static_cast<int32_t>(-Min.Y / 128.0f) - 1);
    std::uniform_real_distribution<float> InAisle(-20.0f, 20.0f), Height(-100.0f, 110.0f);
    std::uniform_int_distribution<int32_t> Yaw(0, 65535), Pitch(-6000, 6000);
    constexpr int32_t FRenderStats::*COUNTS[] = {
        &FRenderStats::NodesVisited, &FRenderStats::RasterAccepted, &FRenderStats::RasterRejected,
        &FRenderStats::Transforms,   &FRenderStats::Clips,          &FRenderStats::PointsTransformed,
        &FRenderStats::BoxChecks,    &FRenderStats::BoxSpanOcc,     &FRenderStats::ZonesVisible};
    struct FSeen
    {
        std::vector<std::string> Entries;
        std::vector<int32_t> Counts;
        std::vector<uint8_t> NodeFlags;
    };
    UModel& Model = Scene.Model();
    const auto NodeFlags = [&] {
        std::vector<uint8_t> Flags;
        for (int32_t i = 0; i < Model.Nodes.Num(); i++)
            Flags.push_back(Model.Nodes(i).NodeFlags);
        return Flags;
    };
    const auto See = [&](bool Early, const std::vector<uint8_t>& StartFlags) {
        for (int32_t i = 0; i < Model.Nodes.Num(); i++)
            Model.Nodes(i).NodeFlags = StartFlags[i];
        GRejectBeforeRaster = Early;
        FSceneFrame* Frame = Traverse(Scene);
        FSeen Seen;
        for (const FSeenSurface& Entry : FRenderScene::EntriesOf(*Frame))
            Seen.Entries.push_back(::testing::PrintToString(std::vector<int32_t>{
                Entry.List, Entry.Surf, Entry.Zone, static_cast<int32_t>(Entry.PolyFlags), Entry.SavedPolys}));
        for (int32_t List = 0; List < FSceneFrame::NUM_DRAW_LISTS; List++)
            for (const FDrawListEntry* Entry = Frame->DrawLists[List]; Entry; Entry = Entry->Next)
                if (Scene.Device->CapabilityWords[0])
                    Seen.Entries.push_back(::testing::PrintToString(RunsOf(Entry->Spans)));
        for (const auto Count : COUNTS)
            Seen.Counts.push_back(GRenderStats.*Count);
        Seen.Counts.push_back(Scene.Render->NodesDrawn);
        Seen.Counts.push_back(Scene.Render->PolysDrawn);
        Seen.NodeFlags = NodeFlags();
        EXPECT_TRUE(ChildrenOf(*Frame).empty());
        Scene.Render->FinishMasterFrame();
        return Seen;
    };
    // Rolled views that put a pillar's face past a corner of the frame: every point lies beyond
    // some slope, no slope has them all, and the clip removes the polygon entirely. Seen first,
    // while no node is marked.
    const std::pair<FVector, FRotator> CORNER_EYES[] = {
        {{-410.5819091796875f, -1214.046875f, -56.416618347167969f}, {607, 23319, 6451}},
        {{96.4786376953125f, -937.4166259765625f, -53.025501251220703f}, {3668, 34494, 24133}},
        {{-1288.29052734375f, -950.6229248046875f, 20.998207092285156f}, {-1860, 63697, 27588}},
        {{615.7158203125f, -1447.7716064453125f, 47.647415161132812f}, {4607, 21706, 21628}},
    };
    int32_t Listed = 0, Rejected = 0;
    for (int32_t SpanDevice = 0; SpanDevice < 2; SpanDevice++)
    {
        Scene.Device->CapabilityWords[0] = SpanDevice;
        for (int32_t Eye = 0; Eye < 34; Eye++)
        {
            const float Y = Min.Y + 72.0f + 256.0f * static_cast<float>(Row(Random) / 2) + InAisle(Random);
            Scene.Eye = FVector(AlongX(Random), Y, Height(Random));
            Scene.Rotation = FRotator(Pitch(Random), Yaw(Random), 0);
            if (SpanDevice == 0 && Eye < 4)
                std::tie(Scene.Eye, Scene.Rotation) = CORNER_EYES[Eye];
            Scene.Player->Location = Scene.Eye;
            Scene.Player->ViewRotation = Scene.Rotation;
            const std::vector<uint8_t> StartFlags = NodeFlags();
            const FSeen Early = See(true, StartFlags), Exact = See(false, StartFlags);
            EXPECT_EQ(Early.Entries, Exact.Entries) << "eye " << Eye << " with a span device " << SpanDevice;
            EXPECT_EQ(Early.Counts, Exact.Counts) << "eye " << Eye << " with a span device " << SpanDevice;
            int32_t MarkedOtherwise = 0;
            for (size_t i = 0; i < Exact.NodeFlags.size(); i++)
                MarkedOtherwise += Early.NodeFlags[i] != Exact.NodeFlags[i];
            EXPECT_EQ(MarkedOtherwise, 0) << "eye " << Eye << " with a span device " << SpanDevice;
            Listed += static_cast<int32_t>(Exact.Entries.size());
            Rejected += Exact.Counts[2];
        }
    }
    GRejectBeforeRaster = true;
    EXPECT_GT(Listed, 60 * 3) << "the eyes see something";
    EXPECT_GT(Rejected, 100) << "the eyes meet polygons hidden at their last test";
}

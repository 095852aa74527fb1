// The surfaces the occlusion traversal lists against an independent answer: numpy casts one ray
// a pixel of a 160 x 120 frame at the map's polygons, through the corner the occlusion raster
// samples (tests/tools/ray_cast_oracle.py).
// Both must name the same surfaces, apart from surfaces of fewer than 3 pixels, which pixel
// rounding may give to either side. The surfaces gathered from a point in six views are held to
// the rays of the same six views.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "../Renderer/RenderSceneSupport.h"
#include "FileTestSupport.h"
#include "State/VoRenderMemory.h"
#include "ToolSupport.h"

namespace
{
constexpr int32_t ORACLE_X = 160;
constexpr int32_t ORACLE_Y = 120;
constexpr int32_t MIN_PIXELS = 3;

void WriteVector(std::ostream& Out, const FVector& V)
{
    Out << ' ' << V.X << ' ' << V.Y << ' ' << V.Z;
}

// The frame and every polygon that can be seen (portals are invisible) as the oracle reads them.
void WriteScene(const std::filesystem::path& File, const FSceneFrame& Frame, const UModel& Model)
{
    std::ofstream Out(File);
    Out.precision(9);
    Out << "frame " << Frame.X << ' ' << Frame.Y << ' ' << Frame.PixelCenterX << ' ' << Frame.PixelCenterY << ' '
        << Frame.Projection.Z;
    for (const FVector& V : {Frame.WorldToView.Origin, Frame.WorldToView.XAxis, Frame.WorldToView.YAxis,
                             Frame.WorldToView.ZAxis})
        WriteVector(Out, V);
    Out << '\n';
    for (int32_t i = 0; i < Model.Nodes.Num(); i++)
    {
        const FBspNode& Node = Model.Nodes(i);
        if (!Node.NumVertices || (Model.Surfs(Node.Surf).PolyFlags & PF_Invisible))
            continue;
        Out << "poly " << Node.Surf;
        WriteVector(Out, Node.Plane);
        Out << ' ' << int32_t(Node.NumVertices);
        for (int32_t v = 0; v < Node.NumVertices; v++)
            WriteVector(Out, Model.Points(Model.Verts(Node.VertPool + v).PointIndex));
        Out << '\n';
    }
}

// The pixels of every listed surface, from the entries' spans.
std::map<int32_t, int32_t> ListedPixels(const FSceneFrame& Frame)
{
    std::map<int32_t, int32_t> Pixels;
    for (const FDrawListEntry* List : Frame.DrawLists)
    {
        for (const FDrawListEntry* Entry = List; Entry; Entry = Entry->Next)
        {
            int32_t& Count = Pixels[Entry->SurfIndex];
            for (int32_t y = Entry->Spans.FirstLine; y < Entry->Spans.EndLine; y++)
                for (const FSpan* Span = Entry->Spans.LineHeads[y - Entry->Spans.FirstLine]; Span; Span = Span->Next)
                    Count += Span->Right - Span->Left;
        }
    }
    return Pixels;
}

std::map<int32_t, int32_t> OraclePixels(const std::filesystem::path& File)
{
    std::string Printed;
    const std::string Error = RunTool("ray_cast_oracle.py", "\"" + File.string() + "\"", &Printed);
    EXPECT_EQ(Error, "");
    std::map<int32_t, int32_t> Pixels;
    std::istringstream Lines(Printed);
    int32_t Surf = 0, Count = 0;
    while (Lines >> Surf >> Count)
        Pixels[Surf] = Count;
    return Pixels;
}

// One map seen from one eye, against the ray cast.
void ExpectRaysSeeTheListedSurfaces(FFixtureGame& Game, const char* Name, const FBspRoom& Room, int32_t Zones,
                                    const FVector& Eye, const FRotator& View)
{
    FFileTestFolder Folder;
    FRenderScene Scene(Game, RoomMap(Name, Room, Zones), Eye, View);
    Scene.Viewport->SizeX = ORACLE_X;
    Scene.Viewport->SizeY = ORACLE_Y;
    Scene.Device->CapabilityWords[0] = 1; // entries keep their pixels
    FSceneFrame* Frame = Scene.Master();
    Scene.Render->VisibilityPass(Frame);
    const std::filesystem::path File = Folder / (std::string(Name) + ".txt");
    WriteScene(File, *Frame, Scene.Model());
    const std::map<int32_t, int32_t> Seen = OraclePixels(File);
    const std::map<int32_t, int32_t> Listed = ListedPixels(*Frame);
    EXPECT_GT(Listed.size(), 2u);
    for (const auto& [Surf, Pixels] : Seen)
    {
        if (!Listed.count(Surf))
        {
            EXPECT_LT(Pixels, MIN_PIXELS) << "surface " << Surf << " is seen but not listed";
        }
    }
    for (const auto& [Surf, Pixels] : Listed)
    {
        if (!Seen.count(Surf))
        {
            EXPECT_LT(Pixels, MIN_PIXELS) << "surface " << Surf << " is listed but not seen";
        }
    }
    Scene.Render->FinishMasterFrame();
}

FBspRoom OpenTwoZoneRoom()
{
    FBspRoom Room = TwoZoneRoom();
    Room.Boxes = {{{-512, -256, -128}, {0, 256, 128}, 1}, {{0, -256, -128}, {512, 256, 128}, 2}};
    Room.Boxes.push_back({{-32, -32, -128}, {32, 32, 128}, 0});
    Room.PortalFlags = PF_Portal | PF_Invisible;
    return Room;
}
}

RENDER_TEST(OcclusionOracle, TheBoxRoom)
{
    ExpectRaysSeeTheListedSurfaces(Game, "OracleBox", BoxRoom(), 1, FVector(-100, 50, 20), FRotator(-3000, 5000, 0));
}

RENDER_TEST(OcclusionOracle, ThePillarRoom)
{
    ExpectRaysSeeTheListedSurfaces(Game, "OraclePillar", PillarRoom(), 1, FVector(-200, -150, 0), FRotator(0, 6000, 0));
}

RENDER_TEST(OcclusionOracle, ThePillarRoomClose)
{
    ExpectRaysSeeTheListedSurfaces(Game, "OraclePillarClose", PillarRoom(), 1, FVector(-100, 10, -50),
                                   FRotator(1000, -1000, 0));
}

RENDER_TEST(OcclusionOracle, TwoZonesThroughTheirPortals)
{
    ExpectRaysSeeTheListedSurfaces(Game, "OracleZones", OpenTwoZoneRoom(), 2, FVector(-300, 20, 10), FRotator(0, 0, 0));
}

// The halls joined by a corridor whose middle is the portal: the doorway's wall keeps only its
// grid cells, so that the corridor and the far hall show through its opening.
RENDER_TEST(OcclusionOracle, TwoZonesThroughADoorway)
{
    FBspRoom Room = TwoZoneRoom();
    Room.PortalFlags = PF_Portal | PF_Invisible;
    Room.ExactFaces = true;
    ExpectRaysSeeTheListedSurfaces(Game, "OracleDoorway", Room, 2, FVector(-300, 0, -60), FRotator(0, 0, 0));
}

RENDER_TEST(OcclusionOracle, APillarHall)
{
    ExpectRaysSeeTheListedSurfaces(Game, "OracleHall", PillarHall(200), 1, FVector(-600, -100, 0), FRotator(0, 2000, 0));
}

// GatherVisibleFromPoint looks up, down and four ways around from the viewport actor's place.
// From the first of two zones it gathers once each what the rays of the six views see (through
// the portal into the second zone too, and behind the eye), adds to what the array held, and
// leaves the actor facing the last view, the device's volumetric switch and the stacks as it
// found them.
RENDER_TEST(OcclusionOracle, GatheringFromAPointSeesWhatTheSixViewsSee)
{
    const FRotator VIEWS[] = {{16384, 0, 0}, {49152, 0, 0}, {0, 0, 0}, {0, 32768, 0}, {0, 49152, 0}, {0, 16384, 0}};
    FFileTestFolder Folder;
    const FVector Eye(-300, 20, 10);
    FRenderScene Scene(Game, RoomMap("OracleGather", OpenTwoZoneRoom(), 2), Eye);
    Scene.Viewport->SizeX = ORACLE_X;
    Scene.Viewport->SizeY = ORACLE_Y;
    std::map<int32_t, int32_t> Seen; // the most pixels of a surface in any view
    for (const FRotator& View : VIEWS)
    {
        const FSceneFrame* Frame = Scene.Render->CreateMasterFrame(Scene.Viewport, Eye, View, nullptr);
        const std::filesystem::path File = Folder / "Gather.txt";
        WriteScene(File, *Frame, Scene.Model());
        for (const auto& [Surf, Pixels] : OraclePixels(File))
            Seen[Surf] = std::max(Seen[Surf], Pixels);
        Scene.Render->FinishMasterFrame();
    }
    const int32_t FarWall = Scene.SurfaceAt(FVector(-1, 0, 0), FVector(512, 0, 0));
    const int32_t WallBehind = Scene.SurfaceAt(FVector(1, 0, 0), FVector(-512, 0, 0));
    ASSERT_GE(Seen[FarWall], MIN_PIXELS) << "the second zone's far wall shows through the portal";
    ASSERT_GE(Seen[WallBehind], MIN_PIXELS);

    Scene.Device->VolumetricLighting = 1;
    const int32_t PointBytes = GRenderPointStack.GetByteCount(), FrameBytes = GRenderFrameStack.GetByteCount();
    TArray<int32_t> Gathered;
    Gathered.AddItem(WallBehind); // already held: not added again
    Scene.Render->GatherVisibleFromPoint(Scene.Viewport, Gathered);

    std::map<int32_t, int32_t> Times;
    for (int32_t i = 0; i < Gathered.Num(); i++)
        Times[Gathered(i)]++;
    for (const auto& [Surf, Count] : Times)
    {
        EXPECT_EQ(Count, 1) << "surface " << Surf;
        EXPECT_GT(Seen.count(Surf) ? Seen[Surf] : 0, 0) << "surface " << Surf << " is gathered but never seen";
    }
    for (const auto& [Surf, Pixels] : Seen)
    {
        if (Pixels >= MIN_PIXELS)
        {
            EXPECT_EQ(Times.count(Surf), 1u) << "surface " << Surf << " is seen but not gathered";
        }
    }
    EXPECT_EQ(Gathered(0), WallBehind);
    const FRotator Last = Scene.Player->ViewRotation;
    EXPECT_EQ(Last.Pitch, VIEWS[5].Pitch);
    EXPECT_EQ(Last.Yaw, VIEWS[5].Yaw);
    EXPECT_EQ(Last.Roll, VIEWS[5].Roll);
    EXPECT_EQ(Scene.Device->VolumetricLighting, 1);
    EXPECT_EQ(Scene.Render->SceneCount, 0);
    EXPECT_EQ(GRenderPointStack.GetByteCount(), PointBytes);
    EXPECT_EQ(GRenderFrameStack.GetByteCount(), FrameBytes);
}

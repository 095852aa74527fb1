// The surfaces the occlusion traversal lists against an independent answer: numpy casts one ray
// a pixel of a 160 x 120 frame at the map's polygons, through the corner the occlusion raster
// samples (tests/tools/ray_cast_oracle.py).
// Both must name the same surfaces, apart from surfaces of fewer than 3 pixels, which pixel
// rounding may give to either side.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "../Renderer/RenderSceneSupport.h"
#include "FileTestSupport.h"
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

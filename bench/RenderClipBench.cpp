// The occlusion pass's polygon path on a 1920 x 1080 frame: 10,000 random convex polygons of
// 4 to 12 points through ClipPolygon, RasterizePolygon and Occlude into one screen buffer,
// beside Pillow's ImageDraw.polygon filling the same (clipped, projected) polygons into a 1-bit
// image of the frame's size: the same scan conversion with a write per pixel. Then
// TransformModelPoint beside a plain loop of the same 3 x 4 transform over the same points.
// Both comparisons take CPU time, five rounds in turn on one processor (BenchSupport.h);
// python3 times its own loop, so its start-up and the reading of the polygons are not counted.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Clip/VoClip.h"
#include "FMallocAnsi.h"
#include "Raster/VoRaster.h"
#include "State/VoRenderMemory.h"
#include "State/VoRenderStats.h"
#include "VoModel.h"

namespace
{
constexpr int32_t WIDTH = 1920;
constexpr int32_t HEIGHT = 1080;
constexpr int32_t POLYGONS = 10000;
// Point transforms a round: as many points as a frame's traversal transforms (the records
// stay in the second-level cache), and as many as a large level holds (both loops then wait on
// memory, and the records written are 32 bytes against the plain loop's 12).
constexpr int32_t TRANSFORMS_A_ROUND = 4000000;
constexpr int32_t FRAME_POINTS = 8000;
constexpr int32_t LEVEL_POINTS = 100000;

const char* const PILLOW_PROGRAM = R"(import sys, time
from PIL import Image, ImageDraw
polygons = []
for line in open(sys.argv[1]):
    numbers = [float(x) for x in line.split()]
    polygons.append(list(zip(numbers[0::2], numbers[1::2])))
image = Image.new('1', (1920, 1080))
draw = ImageDraw.Draw(image)
start = time.process_time()
for polygon in polygons:
    draw.polygon(polygon, fill=1)
print(time.process_time() - start)
)";

FSceneFrame MakeFrame()
{
    FSceneFrame Frame;
    Frame.X = WIDTH;
    Frame.Y = HEIGHT;
    FSceneViewSettings View;
    View.ViewportSizeX = WIDTH;
    View.ViewportSizeY = HEIGHT;
    Frame.SetupCoords(FVector(0.0f, 0.0f, 0.0f), FRotator(1000, 3000, 0), View);
    return Frame;
}

struct FBenchModel
{
    std::vector<FVector> Points;
    std::vector<FVert> Verts;
    std::vector<FBspNode> Nodes;
};

// Convex polygons in random planes around points spread over the view and a little past its
// sides, from a few pixels to a tenth of the screen across.
FBenchModel MakePolygons(const FSceneFrame& Frame)
{
    std::mt19937 Random(1080);
    std::uniform_real_distribution<float> Unit(-1.0f, 1.0f);
    FBenchModel Model;
    for (int32_t i = 0; i < POLYGONS; i++)
    {
        const float Depth = 300.0f + 1500.0f * (Unit(Random) + 1.0f);
        const FVector Centre = FVector(Unit(Random) * 1.2f * Depth, Unit(Random) * 0.7f * Depth, Depth)
                                   .TransformPointBy(Frame.ViewToWorld);
        const FVector U = FVector(Unit(Random), Unit(Random), Unit(Random)).SafeNormal();
        FVector V(Unit(Random), Unit(Random), Unit(Random));
        V = (V - U * (V.X * U.X + V.Y * U.Y + V.Z * U.Z)).SafeNormal();
        const float Radius = Depth * (0.005f + 0.1f * (Unit(Random) + 1.0f) * 0.5f);
        const int32_t Count = 4 + i % 9;
        std::vector<float> Angles;
        for (int32_t k = 0; k < Count; k++)
            Angles.push_back(3.14159265f * Unit(Random));
        std::sort(Angles.begin(), Angles.end());
        FBspNode Node;
        Node.VertPool = static_cast<int32_t>(Model.Verts.size());
        Node.NumVertices = static_cast<uint8_t>(Count);
        for (float Angle : Angles)
        {
            Model.Verts.push_back({static_cast<int32_t>(Model.Points.size()), 0});
            Model.Points.push_back(Centre + U * (Radius * std::cos(Angle)) + V * (Radius * std::sin(Angle)));
        }
        Model.Nodes.push_back(Node);
    }
    return Model;
}

// The points in the order the raster wants them: clockwise on the screen.
bool ClockwiseOnScreen(FTransformedPoint* const* Pts, int32_t Count)
{
    double Area = 0.0;
    for (int32_t i = 0, Previous = Count - 1; i < Count; Previous = i++)
        Area += static_cast<double>(Pts[Previous]->PixelX) * Pts[i]->PixelY -
                static_cast<double>(Pts[i]->PixelX) * Pts[Previous]->PixelY;
    return Area >= 0.0;
}

// One occlusion pass over every polygon; writes the clipped polygons' screen points when
// Polygons is given. Returns the polygons that closed pixels.
int32_t OcclusionPass(std::FILE* Polygons)
{
    FMemoryMark ItemMark(GRenderItemStack), PointMark(GRenderPointStack), FrameMark(GRenderFrameStack);
    GTraversalStamp++;
    FSpanBuffer Screen;
    Screen.InitScreen(WIDTH, HEIGHT, &GRenderFrameStack);
    int32_t Drawn = 0;
    FTransformedPoint* Reversed[MAX_CLIP_POINTS];
    for (int32_t Node = 0; Node < POLYGONS; Node++)
    {
        FTransformedPoint** Pts = nullptr;
        const int32_t Count = ClipPolygon(Node, Pts);
        if (Count == 0)
            continue;
        // The traversal hands polygons over in its winding; random planes face either way.
        if (!ClockwiseOnScreen(Pts, Count))
        {
            for (int32_t i = 0; i < Count; i++)
                Reversed[i] = Pts[Count - 1 - i];
            Pts = Reversed;
        }
        if (Polygons)
        {
            for (int32_t i = 0; i < Count; i++)
                std::fprintf(Polygons, "%.3f %.3f ", Pts[i]->PixelX, Pts[i]->PixelY);
            std::fprintf(Polygons, "\n");
        }
        if (!RasterizePolygon(Pts, Count, nullptr, HEIGHT))
            continue;
        FSpanBuffer Spans;
        Spans.Init(GRasterStartY, GRasterEndY, &GRenderItemStack);
        if (Spans.Occlude(Screen, GRasterStartY, GRasterEndY, GRasterLines + GRasterStartY))
            Drawn++;
        else
            Spans.Pop();
    }
    FrameMark.Pop();
    PointMark.Pop();
    ItemMark.Pop();
    return Drawn;
}

// Debian's own python3 carries python3-pil; a version manager's python3 found first on PATH
// may lack it.
std::string PillowPython()
{
    for (const char* Candidate : {"/usr/bin/python3", "python3"})
        if (std::system((std::string(Candidate) + " -c 'import PIL' 2>/dev/null").c_str()) == 0)
            return Candidate;
    return "python3";
}

double PillowSeconds(const std::string& Python, const std::string& Program, const std::string& Polygons)
{
    return ProgramSeconds(Python + " '" + Program + "' '" + Polygons + "'");
}

std::string WriteTemporary(const char* Template, const std::string& Text)
{
    std::string Path = Template;
    const int Handle = mkstemp(Path.data());
    std::FILE* Out = fdopen(Handle, "w");
    std::fputs(Text.c_str(), Out);
    std::fclose(Out);
    return Path;
}

void ComparePolygons(const FSceneFrame& Frame, const FBenchModel& Model)
{
    SetClipModel(FClipModel{&Frame, Model.Nodes.data(), Model.Verts.data(), Model.Points.data(),
                            static_cast<int32_t>(Model.Points.size())});
    const std::string Python = PillowPython();
    const std::string Program = WriteTemporary("/tmp/PillowFill-XXXXXX", PILLOW_PROGRAM);
    std::string PolygonPath = "/tmp/PillowPolygons-XXXXXX";
    std::FILE* Polygons = fdopen(mkstemp(PolygonPath.data()), "w");
    const int32_t Drawn = OcclusionPass(Polygons);
    std::fclose(Polygons);
    ResetRenderStats();
    OcclusionPass(nullptr);
    std::printf("%d polygons, %d clipped, %d rasterised, %d closed pixels\n", POLYGONS, GRenderStats.Clips,
                GRenderStats.RasterAccepted, Drawn);
    CompareInTurn(
        "ClipPolygon + RasterizePolygon + Occlude", [] { return CpuSecondsOf([] { OcclusionPass(nullptr); }); },
        "Pillow ImageDraw.polygon", [&] { return PillowSeconds(Python, Program, PolygonPath); }, 1e6 / POLYGONS,
        "us a polygon");
    std::remove(Program.c_str());
    std::remove(PolygonPath.c_str());
}

float DotNarrow(const FVector& A, const FVector& B)
{
    return static_cast<float>(static_cast<double>(A.X) * B.X + static_cast<double>(A.Y) * B.Y +
                              static_cast<double>(A.Z) * B.Z);
}

void CompareTransforms(const FSceneFrame& Frame, int32_t Count)
{
    const int32_t Passes = TRANSFORMS_A_ROUND / Count;
    std::mt19937 Random(4);
    std::uniform_real_distribution<float> Unit(-2000.0f, 2000.0f);
    std::vector<FVector> Points(Count);
    for (FVector& Point : Points)
        Point = FVector(Unit(Random), Unit(Random), Unit(Random));
    std::vector<FTransformedPoint> Out(Count);
    std::vector<FVector> Plain(Count);
    const std::string What = "TransformModelPoint, " + std::to_string(Count) + " points";
    const FCoords& Coords = Frame.WorldToView;
    CompareInTurn(
        What.c_str(),
        [&] {
            return CpuSecondsOf([&] {
                for (int32_t Pass = 0; Pass < Passes; Pass++)
                    for (int32_t i = 0; i < Count; i++)
                        TransformModelPoint(Out[i], Frame, Points[i]);
                benchmark::DoNotOptimize(Out.data());
            });
        },
        "plain 3x4 transform",
        [&] {
            return CpuSecondsOf([&] {
                for (int32_t Pass = 0; Pass < Passes; Pass++)
                    for (int32_t i = 0; i < Count; i++)
                    {
                        const FVector D = Points[i] - Coords.Origin;
                        Plain[i] = FVector(DotNarrow(D, Coords.XAxis), DotNarrow(D, Coords.YAxis), DotNarrow(D, Coords.ZAxis));
                    }
                benchmark::DoNotOptimize(Plain.data());
            });
        },
        1e9 / (static_cast<double>(Count) * Passes), "ns a point");
}
}

int main()
{
    static FMallocAnsi Malloc;
    Malloc.Init();
    GMalloc = &Malloc;
    InitRenderMemory();
    ReserveRasterLines(HEIGHT);
    const FSceneFrame Frame = MakeFrame();
    const FBenchModel Model = MakePolygons(Frame);
    ComparePolygons(Frame, Model);
    CompareTransforms(Frame, FRAME_POINTS);
    CompareTransforms(Frame, LEVEL_POINTS);
    FreeRasterLines();
    ExitRenderMemory();
    return 0;
}

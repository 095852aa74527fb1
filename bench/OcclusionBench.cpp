// The occlusion traversal of a whole frame: URender::VisibilityPass (which runs OccludeBsp) on a
// hall of rows of pillars whose tree has about 10,000 nodes, at 1920 x 1080, from 20 eyes
// spread over the hall and looking every way. The reference, timed alike in the same run, is a
// plain front-to-back walk of the same tree that visits every node once and does nothing else
// at it: the floor of any traversal that must reach every node that could be seen.
// Both take CPU time, five rounds of the 20 eyes each, on one processor (BenchSupport.h).
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "BenchViewport.h"
#include "BspBuilder.h"
#include "FMallocAnsi.h"
#include "Occlusion/VoOcclusion.h"
#include "Raster/VoRaster.h"
#include "State/VoRenderMemory.h"
#include "State/VoRenderStats.h"
#include "VoLevel.h"
#include "VoMem.h"
#include "VoModel.h"
#include "VoPawnClasses.h"
#include "VoRender.h"
#include "VoZoneClasses.h"

namespace
{
constexpr int32_t WIDTH = 1920;
constexpr int32_t HEIGHT = 1080;
constexpr int32_t HALL_NODES = 10000;
constexpr int32_t EYES = 20;

struct FEye
{
    FVector Location;
    FRotator Rotation;
};

// Eyes in the aisles between the pillars (a pillar fills 32 to 96 of each 256 of a row, from 64
// inside the hall's wall), at half their height, spread over the hall and turned a different
// way each.
std::vector<FEye> HallEyes(const FBspRoom& Room)
{
    const FVector Min = Room.Boxes.front().Min;
    const int32_t Columns = static_cast<int32_t>(-Min.X / 128.0f);
    const int32_t Rows = static_cast<int32_t>(-Min.Y / 128.0f);
    std::vector<FEye> Eyes;
    for (int32_t k = 0; k < EYES; k++)
    {
        const float X = Min.X + 72.0f + 256.0f * static_cast<float>((k * 7) % Columns);
        const float Y = Min.Y + 72.0f + 256.0f * static_cast<float>((k * 11 + 3) % Rows);
        Eyes.push_back({FVector(X, Y, 0.0f), FRotator(0, k * 3277, 0)});
    }
    return Eyes;
}

// Every node of the tree once, the near side of each first, coplanar nodes with their node.
int64_t PlainWalk(const UModel& Model, const FVector& Eye, std::vector<int32_t>& Stack)
{
    int64_t Touched = 0;
    Stack.clear();
    Stack.push_back(0);
    while (!Stack.empty())
    {
        const int32_t iNode = Stack.back();
        Stack.pop_back();
        const FBspNode& Node = Model.Nodes(iNode);
        for (int32_t M = iNode; M != -1; M = Model.Nodes(M).Coplanar)
            Touched += Model.Nodes(M).Surf;
        const bool Front = Node.Plane.X * Eye.X + Node.Plane.Y * Eye.Y + Node.Plane.Z * Eye.Z - Node.Plane.W > 0.0f;
        const int32_t Near = Front ? Node.Front : Node.Back;
        const int32_t Far = Front ? Node.Back : Node.Front;
        if (Far != -1)
            Stack.push_back(Far);
        if (Near != -1)
            Stack.push_back(Near);
    }
    return Touched;
}

int32_t CountNodes(const UModel& Model)
{
    std::vector<int32_t> Stack;
    int32_t Count = 0;
    Stack.push_back(0);
    while (!Stack.empty())
    {
        const FBspNode& Node = Model.Nodes(Stack.back());
        Stack.pop_back();
        for (int32_t M = Node.Coplanar; M != -1; M = Model.Nodes(M).Coplanar)
            Count++;
        Count++;
        if (Node.Front != -1)
            Stack.push_back(Node.Front);
        if (Node.Back != -1)
            Stack.push_back(Node.Back);
    }
    return Count;
}

// The traversal's own counters, summed over the frames.
struct FFrameCounters
{
    int64_t Clipped = 0; // ClipPolygon calls
    int64_t Rasterized = 0;
    int64_t RasterRejected = 0;
    int64_t Boxes = 0;
    int64_t Points = 0;

    void Add(const FRenderStats& Stats)
    {
        Clipped += Stats.Transforms;
        Rasterized += Stats.RasterAccepted;
        RasterRejected += Stats.RasterRejected;
        Boxes += Stats.BoxChecks;
        Points += Stats.PointsTransformed;
    }
};

int32_t CountEntries(const FSceneFrame& Frame)
{
    int32_t Count = 0;
    for (const FDrawListEntry* List : Frame.DrawLists)
        for (const FDrawListEntry* Entry = List; Entry; Entry = Entry->Next)
            Count++;
    return Count;
}
}

int main()
{
    std::printf("no peer: the occlusion traversal is this renderer's own; the yardstick is a plain walk of the "
                "same tree.\n");
    static FMallocAnsi Malloc;
    StartObjectBench(Malloc);
    StayOnThisProcessor();
    GMem.Init(65536);
    InitRenderMemory();
    InitOcclusionTables();

    auto* Level = NewTransientObject<ULevel>();
    Level->Model = NewTransientObject<UModel>();
    FBspRoom Room = PillarHall(HALL_NODES);
    Room.VisibleFacesOnly = true;
    BuildRoomModel(*Level->Model, Room);
    auto* Info = NewTransientObject<ALevelInfo>();
    Info->Level = Info;
    Info->XLevel = Level;
    Level->Actors.AddItem(Info);
    const UModel& Model = *Level->Model;

    auto* Player = NewTransientObject<APlayerPawn>();
    Player->XLevel = Level;
    Player->Level = Info;
    Player->FovAngle = 90.0f;
    Player->Region.Zone = Info;
    UBenchViewport* Viewport = MakeBenchViewport(WIDTH, HEIGHT);
    Viewport->Actor = Player;
    auto* Render = NewTransientObject<URender>();

    const std::vector<FEye> Eyes = HallEyes(Room);
    int64_t Visited = 0, Entries = 0;
    FFrameCounters Counters;
    const auto Traversals = [&] {
        for (const FEye& Eye : Eyes)
        {
            Player->Location = Eye.Location;
            Player->ViewRotation = Eye.Rotation;
            ResetRenderStats();
            // The clipped points live until the end of the world draw, as DrawWorld's mark has it.
            FMemoryMark Points(GRenderPointStack);
            FSceneFrame* Frame = Render->CreateMasterFrame(Viewport, Eye.Location, Eye.Rotation, nullptr);
            Render->VisibilityPass(Frame);
            Visited += GRenderStats.NodesVisited;
            Counters.Add(GRenderStats);
            Entries += CountEntries(*Frame);
            Render->FinishMasterFrame();
            Points.Pop();
        }
    };
    std::vector<int32_t> Stack;
    int64_t Touched = 0;
    const auto Walks = [&] {
        for (const FEye& Eye : Eyes)
            Touched += PlainWalk(Model, Eye.Location, Stack);
        benchmark::DoNotOptimize(Touched);
    };
    Traversals();
    Walks();

    Visited = Entries = 0;
    Counters = {};
    const FSpread Occluded = CpuSpread(Traversals);
    const FSpread Plain = CpuSpread(Walks);

    const double Frames = static_cast<double>(EYES) * COMPARISON_ROUNDS;
    std::printf("pillar hall: %d nodes in the tree, %d x %d, %d eyes, %d rounds (CPU time)\n", CountNodes(Model),
                WIDTH, HEIGHT, EYES, COMPARISON_ROUNDS);
    std::printf("a frame: %.0f surfaces reached, %.0f draw entries\n", static_cast<double>(Visited) / Frames,
                static_cast<double>(Entries) / Frames);
    std::printf("its counters: %.0f polygons clipped, %.0f rasterised, %.0f rejected by their rectangle, %.0f box "
                "tests, %.0f points transformed\n",
                static_cast<double>(Counters.Clipped) / Frames, static_cast<double>(Counters.Rasterized) / Frames,
                static_cast<double>(Counters.RasterRejected) / Frames, static_cast<double>(Counters.Boxes) / Frames,
                static_cast<double>(Counters.Points) / Frames);
    PrintComparison("VisibilityPass (OccludeBsp) a frame", Occluded, "plain walk of every node", Plain,
                    1e3 / EYES, "ms");
    ExitOcclusionTables();
    ExitRenderMemory();
    FreeRasterLines();
    return 0;
}

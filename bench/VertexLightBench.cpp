// Actor lighting's inner loop: LightVertex for 10,000 vertices under 3 lights beside a plain
// loop of the same dot products and sums over the same arrays (no tables, no specular, no
// fade), in ns a vertex-light. Then the split of sprite rasters by a plane (the work of
// FDynamicChunk::Descend at a node that cuts a card) beside a memcpy of the same rasters; and
// whole cards sent down a pillar hall of 10,000 nodes by FDynamicChunk::Descend, node after
// node, beside a memcpy of every piece they leave on the way. CPU time, five rounds in turn on
// one processor (BenchSupport.h).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "BspBuilder.h"
#include "Dynamic/VoDynamic.h"
#include "Light/VoLight.h"
#include "Occlusion/VoOcclusion.h"
#include "State/VoRenderMemory.h"
#include "VoLevel.h"
#include "VoMarkerClasses.h"
#include "VoRender.h"
#include "VoSceneFrame.h"
#include "VoSpanBuffer.h"

namespace
{
constexpr int32_t VERTICES = 10000;
constexpr int32_t LIGHTS = 3;
constexpr int32_t ROUNDS_A_MEASURE = 20;
constexpr int32_t CARDS = 1000;
constexpr int32_t HALL_NODES = 10000;
constexpr int32_t HALL_CARDS = 200;

struct FBenchVertices
{
    FBenchVertices() : Vertices(VERTICES), Lit(VERTICES), Plain(VERTICES)
    {
        GLightManager->Init();
        std::mt19937 Random(3);
        std::uniform_real_distribution<float> Unit(-1.0f, 1.0f);
        for (FTransVertex& V : Vertices)
        {
            V.ViewPoint = FVector(Unit(Random) * 100.0f, Unit(Random) * 100.0f, 300.0f + Unit(Random) * 100.0f);
            const FVector N(Unit(Random), Unit(Random), Unit(Random));
            const float Scale = 1.0f / std::sqrt(N.X * N.X + N.Y * N.Y + N.Z * N.Z + 1e-6f);
            V.Normal = FPlane(N.X * Scale, N.Y * Scale, N.Z * Scale, 0.0f);
            V.Normal.W = V.Normal.X * V.ViewPoint.X + V.Normal.Y * V.ViewPoint.Y + V.Normal.Z * V.ViewPoint.Z;
        }
        AActor* Actor = NewTransientObject<AActor>();
        Actor->Specular = 0.0f;
        GLight.Actor = Actor;
        GLight.ActorScaleGlow = 1.0f;
        GLight.AmbientColor = FPlane(0.1f, 0.1f, 0.1f, 0.0f);
        for (int32_t i = 0; i < LIGHTS; i++)
        {
            FLightEntry& Entry = GLight.LightList[i];
            Entry.Actor = NewTransientObject<ALight>();
            Entry.Opt = 2;
            Entry.Location = FVector(-150.0f + 150.0f * i, 40.0f, 250.0f);
            Entry.Radius = 600.0f;
            Entry.RRadius = 1.0f / Entry.Radius;
            Entry.Color = FPlane(0.5f + 0.1f * i, 0.6f, 0.7f - 0.1f * i, 0.0f);
        }
        GLight.LastLight = GLight.LightList + LIGHTS;
    }

    void LightAll()
    {
        for (int32_t i = 0; i < VERTICES; i++)
            GLightManager->LightVertex(Lit[i], Vertices[i], 0);
        benchmark::DoNotOptimize(Lit.data());
    }

    // The same dot products and sums with the library's square root and nothing else.
    void LightPlain()
    {
        for (int32_t i = 0; i < VERTICES; i++)
        {
            const FTransVertex& V = Vertices[i];
            FVector Sum(0, 0, 0);
            for (const FLightEntry* E = GLight.LightList; E < GLight.LastLight; E++)
            {
                const FVector D = E->Location - V.ViewPoint;
                const float Dist = std::sqrt(D.X * D.X + D.Y * D.Y + D.Z * D.Z);
                const float Wrap = (V.Normal.X * D.X + V.Normal.Y * D.Y + V.Normal.Z * D.Z) / Dist + 1.0f;
                const float H = (1.0f - Dist * E->RRadius) * std::max(0.0f, Wrap * Wrap - 1.5f);
                Sum = Sum + FVector(E->Color.X, E->Color.Y, E->Color.Z) * H;
            }
            Plain[i] = FPlane(Sum.X + 0.1f, Sum.Y + 0.1f, Sum.Z + 0.1f, 0.0f);
        }
        benchmark::DoNotOptimize(Plain.data());
    }

    std::vector<FTransVertex> Vertices;
    std::vector<FPlane> Lit, Plain;
};

// Cards of 40 to 100 lines, each with a plane through it at its own angle.
struct FBenchCards
{
    struct FCard
    {
        FSpriteRaster* Raster;
        FTransformedPoint Corners[4];
        float D[4];
    };

    FBenchCards()
    {
        GRenderItemStack.Init(65536);
        std::mt19937 Random(5);
        std::uniform_real_distribution<float> Unit(0.0f, 1.0f);
        for (int32_t c = 0; c < CARDS; c++)
        {
            FCard& Card = Cards.emplace_back();
            const int32_t X1 = int32_t(Unit(Random) * 400), Y1 = int32_t(Unit(Random) * 300);
            const int32_t X2 = X1 + 40 + int32_t(Unit(Random) * 60), Y2 = Y1 + 40 + int32_t(Unit(Random) * 60);
            Card.Raster = FSpriteRaster::New(GRenderItemStack, Y1, Y2);
            for (int32_t y = Y1; y < Y2; y++)
                Card.Raster->Lines()[y - Y1] = {int16_t(X1), int16_t(X2)};
            const float Angle = Unit(Random) * 6.2831853f;
            const float A = std::cos(Angle), B = std::sin(Angle), X0 = (X1 + X2) * 0.5f, Y0 = (Y1 + Y2) * 0.5f;
            const int32_t Xs[4] = {X1, X2, X2, X1}, Ys[4] = {Y1, Y1, Y2, Y2};
            for (int32_t i = 0; i < 4; i++)
            {
                Card.Corners[i] = FTransformedPoint{};
                Card.Corners[i].PixelX = float(Xs[i]);
                Card.Corners[i].PixelY = float(Ys[i]);
                Card.D[i] = A * (Xs[i] - X0) + B * (Ys[i] - Y0);
            }
            Bytes += sizeof(FSpriteRaster) + (Y2 - Y1) * sizeof(FRasterLine);
        }
        Copy.resize(Bytes * 2);
    }

    void SplitAll()
    {
        FMemoryMark Mark(GRenderItemStack);
        for (FCard& Card : Cards)
        {
            FRasterSplit Split;
            SplitSpriteRaster(*Card.Raster, Card.Corners, Card.D, Split);
            benchmark::DoNotOptimize(Split);
        }
        Mark.Pop();
    }

    // Each split writes the card's lines once into two new rasters: copy them as much.
    void CopyAll()
    {
        uint8_t* Out = Copy.data();
        for (const FCard& Card : Cards)
        {
            const size_t Size = sizeof(FSpriteRaster) + (Card.Raster->EndLine - Card.Raster->FirstLine) * sizeof(FRasterLine);
            std::memcpy(Out, Card.Raster, Size);
            Out += Size;
        }
        benchmark::DoNotOptimize(Copy.data());
        benchmark::ClobberMemory();
    }

    std::vector<FCard> Cards;
    size_t Bytes = 0;
    std::vector<uint8_t> Copy;
};

// Cards standing upright in a hall of pillars, each 300 wide and 150 high at its own place and
// turn, sent down the hall's tree from the root as the visibility pass sends them: each node
// that holds pieces passes them on, cut by its plane where it crosses them.
struct FBenchDescent
{
    FBenchDescent()
    {
        Level = NewTransientObject<ULevel>();
        Level->Model = NewTransientObject<UModel>();
        BuildRoomModel(*Level->Model, PillarHall(HALL_NODES));
        Nodes = Level->Model->Nodes.Num();
        Render = NewTransientObject<URender>();
        GRender = Render;
        InitOcclusionTables();
        Entries.resize(Nodes);
        Render->DynamicItems = Entries.data();
        Frame.Level = Level;
        Frame.X = 640;
        Frame.Y = 480;
        Open.reserve(Nodes);
        std::mt19937 Random(9);
        std::uniform_real_distribution<float> Unit(0.0f, 1.0f);
        const FVector Span = HallSpan();
        Sprites.reserve(HALL_CARDS);
        for (int32_t c = 0; c < HALL_CARDS; c++)
        {
            FDynamicSprite& Sprite = Sprites.emplace_back(nullptr);
            const FVector Centre((Unit(Random) * 2 - 1) * Span.X, (Unit(Random) * 2 - 1) * Span.Y, -40.0f);
            const float Angle = Unit(Random) * 6.2831853f;
            const FVector Across(std::cos(Angle) * 150.0f, std::sin(Angle) * 150.0f, 0.0f), Up(0, 0, 75.0f);
            const int32_t X1 = int32_t(Unit(Random) * 540), Y1 = int32_t(Unit(Random) * 380);
            const int32_t X2 = X1 + 40 + int32_t(Unit(Random) * 60), Y2 = Y1 + 40 + int32_t(Unit(Random) * 60);
            const FVector Corners[4] = {Centre - Across + Up, Centre + Across + Up, Centre + Across - Up,
                                        Centre - Across - Up};
            const int32_t Xs[4] = {X1, X2, X2, X1}, Ys[4] = {Y1, Y1, Y2, Y2};
            for (int32_t i = 0; i < 4; i++)
            {
                Sprite.CornerPoints[i] = FTransformedPoint{};
                Sprite.CornerPoints[i].ViewPoint = Corners[i];
                Sprite.CornerPoints[i].PixelX = float(Xs[i]);
                Sprite.CornerPoints[i].PixelY = float(Ys[i]);
            }
            Sprite.Z = 100.0f + c;
            Rasters.push_back(FSpriteRaster::New(GRenderItemStack, Y1, Y2));
            for (int32_t y = Y1; y < Y2; y++)
                Rasters.back()->Lines()[y - Y1] = {int16_t(X1), int16_t(X2)};
        }
        // One walk to learn the pieces the reference copies.
        DescendAll([this](const FSpriteRaster& Piece) { Pieces.push_back(SizeOf(Piece)); });
        Steps = static_cast<int32_t>(Pieces.size());
        size_t Largest = 0;
        for (const size_t Size : Pieces)
            Largest = std::max(Largest, Size);
        Source.resize(Largest);
        Copy.resize(Largest * 64);
    }

    static size_t SizeOf(const FSpriteRaster& Raster)
    {
        return sizeof(FSpriteRaster) + (Raster.EndLine - Raster.FirstLine) * sizeof(FRasterLine);
    }

    // Most of the hall's half extent across X and Y, from the model's points.
    FVector HallSpan() const
    {
        float X = 0.0f, Y = 0.0f;
        const UModel& Model = *Level->Model;
        for (int32_t i = 0; i < Model.Points.Num(); i++)
        {
            X = std::max(X, std::fabs(Model.Points(i).X));
            Y = std::max(Y, std::fabs(Model.Points(i).Y));
        }
        return FVector(X * 0.9f, Y * 0.9f, 0.0f);
    }

    template <class F> void DescendAll(F&& OnPiece)
    {
        FMemoryMark Mark(GRenderItemStack);
        for (int32_t c = 0; c < HALL_CARDS; c++)
            new (GRenderItemStack.PushBytes(sizeof(FDynamicChunk), 8)) FDynamicChunk(0, &Sprites[c], Rasters[c]);
        Open.clear();
        Open.push_back(0);
        while (!Open.empty())
        {
            const int32_t iNode = Open.back();
            Open.pop_back();
            for (FDynamicItem* Item = GDynamicsCache[iNode].Items[0]; Item; Item = Item->NextItem)
                if (auto* Chunk = dynamic_cast<FDynamicChunk*>(Item))
                    OnPiece(*Chunk->Raster);
            DescendDynamicItems(GDynamicsCache[iNode].Items[0], nullptr, Frame, iNode, 1);
            const FBspNode& Node = Level->Model->Nodes(iNode);
            for (const int32_t Child : {Node.Front, Node.Back})
                if (Child != -1 && GDynamicsCache[Child].Items[0])
                    Open.push_back(Child);
        }
        for (int32_t i = 0; i < Render->DynamicItemCount; i++)
            *static_cast<FDynamicsCacheEntry*>(Render->DynamicItems[i]) = FDynamicsCacheEntry{};
        Render->DynamicItemCount = 0;
        Mark.Pop();
    }

    void Run()
    {
        DescendAll([](const FSpriteRaster&) {});
    }

    // Each piece's raster copied once, as each step writes its pieces once.
    void CopyPieces()
    {
        size_t At = 0;
        for (const size_t Size : Pieces)
        {
            if (At + Size > Copy.size())
                At = 0;
            std::memcpy(Copy.data() + At, Source.data(), Size);
            At += Size;
        }
        benchmark::DoNotOptimize(Copy.data());
        benchmark::ClobberMemory();
    }

    ULevel* Level = nullptr;
    URender* Render = nullptr;
    int32_t Nodes = 0;
    std::vector<void*> Entries;
    FSceneFrame Frame;
    std::vector<int32_t> Open;
    std::vector<FDynamicSprite> Sprites;
    std::vector<FSpriteRaster*> Rasters;
    std::vector<size_t> Pieces;
    int32_t Steps = 0;
    std::vector<uint8_t> Source, Copy;
};

template <class F> double Measure(F&& Run)
{
    return CpuSecondsOfRounds(ROUNDS_A_MEASURE, Run);
}
}

int main()
{
    std::printf("no peer: actor lighting is this renderer's own; the yardsticks are plain loops of the same "
                "sums and a memcpy floor.\n");
    // Static: arrays of static storage give their memory back through it after main returns.
    static FMallocAnsi Malloc;
    StartQuietBench(Malloc);
    StartCompiledInObjects();
    FBenchVertices Vertices;
    CompareInTurn(
        "LightVertex, 10,000 vertices under 3 lights", [&] { return Measure([&] { Vertices.LightAll(); }); },
        "plain dot-product loop", [&] { return Measure([&] { Vertices.LightPlain(); }); },
        1e9 / (double(ROUNDS_A_MEASURE) * VERTICES * LIGHTS), "ns a vertex-light");
    FBenchCards Cards;
    CompareInTurn(
        "raster split of a card by a plane", [&] { return Measure([&] { Cards.SplitAll(); }); },
        "the floor, memcpy of the same rasters", [&] { return Measure([&] { Cards.CopyAll(); }); },
        1e6 / (double(ROUNDS_A_MEASURE) * CARDS), "us a split");
    FBenchDescent Descent;
    std::printf("pillar hall of %d nodes: %d cards leave %d pieces on their way down\n", Descent.Nodes, HALL_CARDS,
                Descent.Steps);
    CompareInTurn(
        "cards down the hall by FDynamicChunk::Descend", [&] { return Measure([&] { Descent.Run(); }); },
        "the floor, memcpy of every piece", [&] { return Measure([&] { Descent.CopyPieces(); }); },
        1e9 / (double(ROUNDS_A_MEASURE) * Descent.Steps), "ns a piece");
    return 0;
}

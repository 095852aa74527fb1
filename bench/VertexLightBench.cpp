// Actor lighting's inner loop: LightVertex for 10,000 vertices under 3 lights beside a plain
// loop of the same dot products and sums over the same arrays (no tables, no specular, no
// fade), in ns a vertex-light. Then the split of sprite rasters by a plane (the work of
// FDynamicChunk::Descend at a node that cuts a card) beside a memcpy of the same rasters, in
// splits a second. CPU time, five rounds in turn on one processor (BenchSupport.h).
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "Dynamic/VoDynamic.h"
#include "Light/VoLight.h"
#include "State/VoRenderMemory.h"
#include "VoMarkerClasses.h"
#include "VoSpanBuffer.h"

namespace
{
constexpr int32_t VERTICES = 10000;
constexpr int32_t LIGHTS = 3;
constexpr int32_t ROUNDS_A_MEASURE = 20;
constexpr int32_t CARDS = 1000;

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
            SplitSpriteRaster(*Card.Raster, Card.Corners, Card.D, 640, Split);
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

template <class F> double Measure(F&& Run)
{
    return CpuSecondsOfRounds(ROUNDS_A_MEASURE, Run);
}
}

int main()
{
    FMallocAnsi Malloc;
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
        "memcpy of the same rasters", [&] { return Measure([&] { Cards.CopyAll(); }); },
        1e6 / (double(ROUNDS_A_MEASURE) * CARDS), "us a split");
    return 0;
}

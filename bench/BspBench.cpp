// BSP checks on a hall of 500 nodes (the test builder's pillar hall): rays and swept
// boxes of random segments, and box point checks against the worst hull, a convex solid of 64
// sloped faces whose edge planes the box tests all use (kept from the first check on). The
// reference is the tree-less work for one segment: both ends dotted with every node plane.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "BspBuilder.h"
#include "FMallocAnsi.h"
#include "VoModel.h"

namespace
{
constexpr int32_t SEGMENTS = 100000;

struct FSegment
{
    FVector Start, End;
};

const std::vector<FSegment>& Segments(float Half)
{
    static std::vector<FSegment> Made;
    Made.assign(SEGMENTS, {});
    std::mt19937 Random(28);
    std::uniform_real_distribution<float> Unit(-Half, Half);
    std::uniform_real_distribution<float> Height(-120.0f, 120.0f);
    for (FSegment& Segment : Made)
        Segment = {{Unit(Random), Unit(Random), Height(Random)}, {Unit(Random), Unit(Random), Height(Random)}};
    return Made;
}

// A model outside the object system, in static storage: the checks read only its arrays.
UModel* NewModel()
{
    static FMallocAnsi Malloc;
    static const bool Started = [] {
        Malloc.Init();
        GMalloc = &Malloc;
        return true;
    }();
    (void)Started;
    static std::vector<std::vector<uint8_t>> Storage;
    Storage.emplace_back(sizeof(UModel) + alignof(UModel));
    void* Memory = Storage.back().data();
    size_t Space = Storage.back().size();
    UModel* Model = ConstructInPlace<UModel>(std::align(alignof(UModel), sizeof(UModel), Memory, Space));
    Model->ConstructFields();
    return Model;
}

UModel* Hall()
{
    static UModel* Made = [] {
        UModel* Model = NewModel();
        BuildRoomModel(*Model, PillarHall(500));
        return Model;
    }();
    return Made;
}

UModel* WorstHull()
{
    static UModel* Made = [] {
        UModel* Model = NewModel();
        FBox Box;
        Box.Min = FVector(-200, -200, -200);
        Box.Max = FVector(200, 200, 200);
        BuildConvexSolidModel(*Model, SpherePlanes(MAX_HULL_PLANES, 100.0f), Box);
        return Model;
    }();
    return Made;
}

template<class TCheck> void RunChecks(benchmark::State& State, const std::vector<FSegment>& Segments, TCheck Check)
{
    int32_t Hits = 0;
    for (auto _ : State)
    {
        Hits = 0;
        for (const FSegment& Segment : Segments)
            Hits += Check(Segment);
    }
    State.counters["ns/check"] = benchmark::Counter(static_cast<double>(State.iterations()) * Segments.size(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    State.counters["hits"] = Hits;
}

void LineChecks(benchmark::State& State, UModel* Model, float Half, const FVector& Extent)
{
    State.counters["nodes"] = Model->Nodes.Num();
    RunChecks(State, Segments(Half), [&](const FSegment& Segment) {
        FCollisionHit Hit;
        const UBOOL Clear = Model->LineCheck(Hit, nullptr, Segment.End, Segment.Start, Extent, 0);
        benchmark::DoNotOptimize(Hit);
        return Clear ? 0 : 1;
    });
}

void BM_HallRay(benchmark::State& State)
{
    LineChecks(State, Hall(), 600.0f, FVector());
}
BENCHMARK(BM_HallRay)->Unit(benchmark::kMillisecond);

void BM_HallSweptBox(benchmark::State& State)
{
    LineChecks(State, Hall(), 600.0f, FVector(16, 16, 24));
}
BENCHMARK(BM_HallSweptBox)->Unit(benchmark::kMillisecond);

void BM_HallBoxPoint(benchmark::State& State)
{
    UModel* Model = Hall();
    State.counters["nodes"] = Model->Nodes.Num();
    RunChecks(State, Segments(600.0f), [&](const FSegment& Segment) {
        FCollisionHit Hit;
        return Model->PointCheck(Hit, nullptr, Segment.Start, FVector(16, 16, 24), 0) ? 0 : 1;
    });
}
BENCHMARK(BM_HallBoxPoint)->Unit(benchmark::kMillisecond);

void BM_WorstHullSweptBox(benchmark::State& State)
{
    LineChecks(State, WorstHull(), 250.0f, FVector(16, 16, 16));
}
BENCHMARK(BM_WorstHullSweptBox)->Unit(benchmark::kMillisecond);

void BM_WorstHullBoxPoint(benchmark::State& State)
{
    UModel* Model = WorstHull();
    RunChecks(State, Segments(150.0f), [&](const FSegment& Segment) {
        FCollisionHit Hit;
        return Model->PointCheck(Hit, nullptr, Segment.Start, FVector(16, 16, 16), 0) ? 0 : 1;
    });
}
BENCHMARK(BM_WorstHullBoxPoint)->Unit(benchmark::kMillisecond);

// The reference: both ends of the segment against every plane of the hall.
void BM_ReferenceAllPlanes(benchmark::State& State)
{
    UModel* Model = Hall();
    RunChecks(State, Segments(600.0f), [&](const FSegment& Segment) {
        int32_t Crossed = 0;
        for (int32_t i = 0; i < Model->Nodes.Num(); i++)
        {
            const FPlane& P = Model->Nodes(i).Plane;
            const float A = P.X * Segment.Start.X + P.Y * Segment.Start.Y + P.Z * Segment.Start.Z - P.W;
            const float B = P.X * Segment.End.X + P.Y * Segment.End.Y + P.Z * Segment.End.Z - P.W;
            Crossed += (A > 0) != (B > 0);
        }
        return Crossed > 0;
    });
}
BENCHMARK(BM_ReferenceAllPlanes)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();

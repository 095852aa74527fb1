// The cinematic path evaluator: AZETH_Spline::Evaluate on a 20-point Hermite path at a time in
// its 10th segment, and on the same path looped at a time 1,000 laps in (the walk goes round
// 20,000 points), beside a reference: the Hermite formula over precomputed end points and
// tangents in a plain loop, what a segment's position costs at the least.
//
// The points are built in static storage rather than by the object system: the evaluator reads
// only their fields and their Next links (focus along the path needs no level).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "VoGameplayClasses.h"

namespace
{
constexpr int32_t POINTS = 20;
constexpr float TENTH_SEGMENT_TIME = 9.37f;
constexpr float LAPS = 1000.0f;

struct FPath
{
    alignas(AZETH_Spline) uint8_t Memory[POINTS][sizeof(AZETH_Spline)] = {};
    AZETH_Spline* Points[POINTS] = {};

    explicit FPath(bool bLooped)
    {
        for (int32_t i = 0; i < POINTS; i++)
        {
            AZETH_Spline* Point = Points[i] = ConstructInPlace<AZETH_Spline>(Memory[i]);
            Point->Location = FVector(100.0f * i, 40.0f * (i % 3), 10.0f * (i % 5));
            Point->Tangent = FVector(120.0f, 60.0f * ((i % 2) ? 1.0f : -1.0f), 5.0f);
            Point->Duration = 1.0f;
            Point->Pause = 0.0f;
            Point->Speed = 100.0f;
            Point->Interpolation = 0;
            if (i > 0)
                Points[i - 1]->Next = Point;
        }
        if (bLooped)
            Points[POINTS - 1]->Next = Points[0];
    }
};

// Built once, never destroyed: the object system did not make them.
FPath& OpenPath()
{
    static FPath* Made = new FPath(false);
    return *Made;
}
FPath& LoopedPath()
{
    static FPath* Made = new FPath(true);
    return *Made;
}

void PerCall(benchmark::State& State)
{
    State.counters["ns/call"] =
        benchmark::Counter(static_cast<double>(State.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Evaluate(benchmark::State& State, FPath& Path, float Time)
{
    for (auto _ : State)
    {
        FSplineSample Sample = Path.Points[0]->Evaluate(Time);
        benchmark::DoNotOptimize(Sample);
    }
    PerCall(State);
}

void BM_SplineEvaluateTenthSegment(benchmark::State& State)
{
    Evaluate(State, OpenPath(), TENTH_SEGMENT_TIME);
}
BENCHMARK(BM_SplineEvaluateTenthSegment);

void BM_SplineEvaluateThousandLaps(benchmark::State& State)
{
    Evaluate(State, LoopedPath(), LAPS * POINTS + TENTH_SEGMENT_TIME);
}
BENCHMARK(BM_SplineEvaluateThousandLaps);

// The reference: the Hermite point of one segment from end points and tangents at hand.
void BM_ReferenceHermitePoint(benchmark::State& State)
{
    struct FSegment
    {
        FVector P0, T0, P1, T1;
    };
    std::vector<FSegment> Segments;
    const FPath& Path = OpenPath();
    for (int32_t i = 0; i + 1 < POINTS; i++)
        Segments.push_back({Path.Points[i]->Location, Path.Points[i]->Tangent, Path.Points[i + 1]->Location,
                            Path.Points[i + 1]->Tangent});
    const FSegment& S = Segments[9];
    float Alpha = TENTH_SEGMENT_TIME - 9.0f;
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(Alpha);
        const float A2 = Alpha * Alpha;
        const float A3 = A2 * Alpha;
        FVector Point = S.P0 * (2.0f * A3 - 3.0f * A2 + 1.0f) + S.T0 * (A3 - 2.0f * A2 + Alpha) +
                        S.P1 * (3.0f * A2 - 2.0f * A3) + S.T1 * (A3 - A2);
        benchmark::DoNotOptimize(Point);
    }
    PerCall(State);
}
BENCHMARK(BM_ReferenceHermitePoint);
}

int main(int argc, char** argv)
{
    std::printf("no peer: the cinematic path is the game's own; the yardstick is the Hermite formula in a plain "
                "loop.\n");
    return RunOnPlainAllocator(argc, argv);
}

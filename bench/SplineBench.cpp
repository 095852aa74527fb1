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

// The Hermite point of one segment from end points and tangents at hand.
struct FHermiteSegment
{
    FVector P0, T0, P1, T1;

    FVector At(float Alpha) const
    {
        const float A2 = Alpha * Alpha;
        const float A3 = A2 * Alpha;
        return P0 * (2.0f * A3 - 3.0f * A2 + 1.0f) + T0 * (A3 - 2.0f * A2 + Alpha) + P1 * (3.0f * A2 - 2.0f * A3) +
               T1 * (A3 - A2);
    }
};

// The open path's tenth segment.
FHermiteSegment TenthSegment()
{
    const FPath& Path = OpenPath();
    return {Path.Points[9]->Location, Path.Points[9]->Tangent, Path.Points[10]->Location, Path.Points[10]->Tangent};
}

// The reference: the tenth segment's point by the formula alone.
void BM_ReferenceHermitePoint(benchmark::State& State)
{
    const FHermiteSegment S = TenthSegment();
    float Alpha = TENTH_SEGMENT_TIME - 9.0f;
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(Alpha);
        FVector Point = S.At(Alpha);
        benchmark::DoNotOptimize(Point);
    }
    PerCall(State);
}
BENCHMARK(BM_ReferenceHermitePoint);

constexpr int32_t CALLS_A_ROUND = 1 << 20;
constexpr int32_t LAP_CALLS_A_ROUND = 1 << 10; // each walks a thousand laps of points

void CompareWithTheFormula()
{
    const FHermiteSegment S = TenthSegment();
    const auto Formula = [&](int32_t Calls) {
        return CpuSecondsOfRounds(Calls, [&] {
            float Alpha = TENTH_SEGMENT_TIME - 9.0f;
            benchmark::DoNotOptimize(Alpha);
            FVector Point = S.At(Alpha);
            benchmark::DoNotOptimize(Point);
        });
    };
    const auto Evaluations = [](int32_t Calls, FPath& Path, float Time) {
        return CpuSecondsOfRounds(Calls, [&] {
            FSplineSample Sample = Path.Points[0]->Evaluate(Time);
            benchmark::DoNotOptimize(Sample);
        });
    };
    CompareInTurn(
        "spline point, tenth segment", [&] { return Evaluations(CALLS_A_ROUND, OpenPath(), TENTH_SEGMENT_TIME); },
        "the Hermite formula", [&] { return Formula(CALLS_A_ROUND); }, 1e9 / CALLS_A_ROUND, "ns");
    CompareInTurn(
        "spline point, a thousand laps on",
        [&] { return Evaluations(LAP_CALLS_A_ROUND, LoopedPath(), LAPS * POINTS + TENTH_SEGMENT_TIME); },
        "the Hermite formula", [&] { return Formula(LAP_CALLS_A_ROUND); }, 1e9 / LAP_CALLS_A_ROUND, "ns");
}
}

int main(int argc, char** argv)
{
    std::printf("no peer: the cinematic path is the game's own; the yardstick is the Hermite formula in a plain "
                "loop.\n");
    const int Result = RunOnPlainAllocator(argc, argv);
    CompareWithTheFormula();
    return Result;
}

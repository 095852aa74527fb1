// Rotator sines and cosines: table lookups against the runtime library they replace.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "VoMath.h"
#include "VoText.h"

static void BM_SinCosTab(benchmark::State& State)
{
    int32_t Angle = 0;
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(GMath.SinTab(Angle) + GMath.CosTab(Angle));
        Angle += 12345;
    }
}
BENCHMARK(BM_SinCosTab);

static void BM_RuntimeSinCos(benchmark::State& State)
{
    int32_t Angle = 0;
    for (auto _ : State)
    {
        const double Radians = (Angle & 0xFFFF) * (2.0 * PI / 65536.0);
        benchmark::DoNotOptimize(static_cast<float>(appSin(Radians)) + static_cast<float>(appCos(Radians)));
        Angle += 12345;
    }
}
BENCHMARK(BM_RuntimeSinCos);

// A whole turn of a frame by a rotator: six lookups and three frame products.
static void BM_CoordsTimesRotator(benchmark::State& State)
{
    FRotator R(1000, 2000, 3000);
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(GMath.UnitCoords * R);
        R.Yaw += 77;
    }
}
BENCHMARK(BM_CoordsTimesRotator);

namespace
{
constexpr int32_t ANGLES_A_ROUND = 1 << 24;

// The table's sine and cosine of ANGLES_A_ROUND angles beside the runtime library's.
void CompareWithTheRuntime()
{
    CompareInTurn(
        "rotator sine and cosine",
        [] {
            return CpuSecondsOf([] {
                for (int32_t i = 0, Angle = 0; i < ANGLES_A_ROUND; i++, Angle = (Angle + 12345) & 0xFFFF)
                    benchmark::DoNotOptimize(GMath.SinTab(Angle) + GMath.CosTab(Angle));
            });
        },
        "the runtime's sin and cos",
        [] {
            return CpuSecondsOf([] {
                for (int32_t i = 0, Angle = 0; i < ANGLES_A_ROUND; i++, Angle = (Angle + 12345) & 0xFFFF)
                {
                    const double Radians = (Angle & 0xFFFF) * (2.0 * PI / 65536.0);
                    benchmark::DoNotOptimize(static_cast<float>(appSin(Radians)) + static_cast<float>(appCos(Radians)));
                }
            });
        },
        1e9 / ANGLES_A_ROUND, "ns");
}
} // namespace

int main(int argc, char** argv)
{
    RunRegisteredBenchmarks(argc, argv);
    CompareWithTheRuntime();
    return 0;
}

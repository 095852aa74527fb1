// Rotator sines and cosines: table lookups against the runtime library they replace.
#include <benchmark/benchmark.h>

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

BENCHMARK_MAIN();

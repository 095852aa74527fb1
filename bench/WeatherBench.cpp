// The weather's tick: one weather actor at intensity 1 with 60 shelter blocks in range, ticked at
// 60 a second, beside a plain loop that writes the same fields of a drop (place, size, speed,
// glow, texture, style, life, turn) into the same pooled pieces. Both sides by CPU time, five
// rounds of one second of ticks each, in nanoseconds per emitted drop. Between ticks the
// weather mode moves the drops and gives back those that landed (not timed); once a pool of
// 4,000 pieces and two rounds have warmed it, the program counts the allocator calls of the
// measured rounds, which must be none. Each drop is clipped against every block in range, which
// the plain loop does not do: the ratio is the price of the shelters.
//
// The actor is of the fixture game's Engine package, loaded from the fixture folder a test build
// writes (target FixturePackages): this build's, or the one TARVEX_FIXTURE_DIR names.
#include <cstdio>
#include <vector>

#include "CountingMalloc.h"
#include "CountingNew.h"
#include "FixtureEngineBench.h"
#include "VoEffectClasses.h"
#include "VoTexture.h"

namespace
{
constexpr int32_t TICKS_PER_ROUND = 60;
constexpr float TICK = 1.0f / 60.0f;
constexpr int32_t WARM_ROUNDS = 2;
constexpr int32_t WARM_POOL = 4000;

template<class T> T* Make()
{
    auto* Made = static_cast<T*>(
        UObject::ConstructObject(T::StaticClass(), GTransientPackage, NAME_None, 0, nullptr, GError));
    UObject::AddRootObject(Made);
    return Made;
}

// Rain over 1300 units with 60 blocks around its seed, half roofs and half boxes, all in range.
AZETH_Weather* MakeWeather()
{
    auto* Weather = Make<AZETH_Weather>();
    Weather->Physics = PHYS_Weather;
    Weather->MultiMesh = Make<UZETH_MultiMesh>();
    Weather->Texture = Make<UTexture>();
    Weather->Intensity = Weather->MaxIntensity = 1.0f;
    Weather->bBuildUp = 1;
    Weather->WindActivity = 0.05f;
    Weather->MaxLateralMove = 80.0f;
    Weather->FallRate = -500.0f;
    Weather->FallRateVariance = -100.0f;
    Weather->DropVelocity = Weather->DestWind = FVector(0.0f, 0.0f, -500.0f);
    Weather->DropHeight = 600.0f;
    Weather->DropHeightRange = 100.0f;
    Weather->Size = 1.0f;
    Weather->SizeVariance = 0.5f;
    Weather->StartScaleGlow = 0.2f;
    Weather->MaxScaleGlow = 0.6f;
    for (int32_t i = 0; i < WEATHER_MAX_BLOCKS; i++)
    {
        FWeatherBlock& Block = Weather->Block[i];
        Block.BlockX = static_cast<float>((i % 8) * 120 - 420);
        Block.BlockY = static_cast<float>((i / 8) * 120 - 420);
        Block.BlockZ = 50.0f;
        Block.BlockRadius = 40.0f;
        Block.BlockHeight = 60.0f;
        Block.bBox = i % 2;
        Block.BoxX = i % 4 == 1 ? 0.0f : 90.0f;
        Block.BoxY = 70.0f;
        Block.BoxZ = 120.0f;
    }
    Weather->NumBlocks = WEATHER_MAX_BLOCKS;
    Weather->FindBlocksInRange();
    return Weather;
}

int64_t CountLive(const AActor& Actor)
{
    int64_t Live = 0;
    for (UZETH_DllObject* Each = Actor.MultiMesh->Next; Each && !Each->bFree; Each = Each->Next)
        Live++;
    return Live;
}

// One round of ticks; the CPU seconds of the natives' ticks alone and the drops they emitted.
double TickRound(AZETH_Weather& Weather, int64_t& Drops)
{
    double Seconds = 0.0;
    for (int32_t Tick = 0; Tick < TICKS_PER_ROUND; Tick++)
    {
        const int64_t Before = CountLive(Weather);
        const double Start = ProcessCpuSeconds();
        Weather.WeatherTick(TICK);
        Seconds += ProcessCpuSeconds() - Start;
        Drops += CountLive(Weather) - Before;
        Weather.PerformPhysics(TICK);
    }
    return Seconds;
}

// The reference: the same fields written into the pieces in use, drawn alike.
double PlainRound(AZETH_Weather& Weather, int64_t DropsPerRound)
{
    std::vector<UZETH_MultiMesh*> Pieces;
    for (UZETH_DllObject* Each = Weather.MultiMesh->Next; Each && !Each->bFree; Each = Each->Next)
        Pieces.push_back(static_cast<UZETH_MultiMesh*>(Each));
    const double Start = ProcessCpuSeconds();
    for (int64_t i = 0; i < DropsPerRound; i++)
    {
        UZETH_MultiMesh& Drop = *Pieces[static_cast<size_t>(i) % Pieces.size()];
        Drop.Acceleration = FVector();
        Drop.Location = FVector(appRandFloat() * 1300.0f - 650.0f, appRandFloat() * 1300.0f - 650.0f,
                                appRandFloat() * 100.0f + 600.0f);
        Drop.DrawScale = appRandFloat() * 0.5f + 1.0f;
        Drop.Velocity = Weather.DropVelocity;
        Drop.ScaleGlow = 0.2f;
        Drop.Texture = Weather.Texture;
        Drop.Velocity.Z += appRandFloat() * -100.0f;
        Drop.Style = Weather.Style;
        Drop.LifeSpan = -(Drop.Location.Z - Weather.Location.Z) / Drop.Velocity.Z;
        Drop.Rotation = FRotator(0, 0, appRand());
        benchmark::DoNotOptimize(&Drop);
    }
    return ProcessCpuSeconds() - Start;
}
}

int main()
{
    std::printf("no peer: the weather is the game's own; the yardstick is a plain loop writing the same drops.\n");
    StartFixtureEngine();
    appRandSeed(58);
    static FCountingMallocScope Counting;

    AZETH_Weather* Weather = MakeWeather();
    std::printf("blocks in range: %d\n", Weather->NumCheckBlocks);
    // Drops live up to 1.4 seconds, about 2,800 at once at most: a pool that has held 4,000 is warm
    // whatever the draws give.
    std::vector<UZETH_MultiMesh*> Taken;
    for (int32_t i = 0; i < WARM_POOL; i++)
        Taken.push_back(UZETH_MultiMesh::AllocElement(Weather->MultiMesh, Weather));
    for (UZETH_MultiMesh* Piece : Taken)
        UZETH_MultiMesh::FreeElement(Piece);
    int64_t Warm = 0;
    for (int32_t Round = 0; Round < WARM_ROUNDS; Round++)
        TickRound(*Weather, Warm);
    const int64_t DropsPerRound = Warm / WARM_ROUNDS;

    std::vector<double> PerDrop;
    PerDrop.reserve(COMPARISON_ROUNDS);
    const int64_t CallsBefore = Counting.Calls + GAllocations.load();
    for (int32_t Round = 0; Round < COMPARISON_ROUNDS; Round++)
    {
        int64_t Drops = 0;
        const double Seconds = TickRound(*Weather, Drops);
        PerDrop.push_back(Seconds / static_cast<double>(Drops));
    }
    const int64_t Calls = Counting.Calls + GAllocations.load() - CallsBefore;
    const FSpread Spread = SpreadOf(PerDrop);

    const FSpread PlainSpread = CpuSpread([&] { PlainRound(*Weather, DropsPerRound); });
    const double DropsARound = static_cast<double>(DropsPerRound);
    const FSpread PlainPerDrop{PlainSpread.Min / DropsARound, PlainSpread.Median / DropsARound};
    PrintComparison("WeatherTick, per emitted drop", Spread, "plain drop writes", PlainPerDrop, 1e9, "ns");
    std::printf("WeatherTick: %lld drops a round; allocator calls in %d warm ticks: %lld\n",
                static_cast<long long>(DropsPerRound), COMPARISON_ROUNDS * TICKS_PER_ROUND,
                static_cast<long long>(Calls));
    return 0;
}

// FName lookup from text (found, missing, in a crowded table) and comparison.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "FMallocAnsi.h"
#include "VoName.h"

namespace
{

// Hard-coded names spelled as callers spell them, case not matching.
const char* const ExistingTexts[] = {"None", "core", "ObjectProperty", "DEVNET", "Tick", "SendBinary", "y3danimend", "Rotator"};
const char* const MissingTexts[] = {"NotAName", "AlsoMissing", "Zzz", "PlayerPawnThatIsNotThere"};

template<size_t N> const char* Next(const char* const (&Texts)[N], size_t& Counter)
{
    return Texts[Counter++ % N];
}

void BM_NameFromTextFound(benchmark::State& State)
{
    size_t Counter = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(FName(Next(ExistingTexts, Counter), FNAME_Find));
}
BENCHMARK(BM_NameFromTextFound);

void BM_NameFromTextMissing(benchmark::State& State)
{
    size_t Counter = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(FName(Next(MissingTexts, Counter), FNAME_Find));
}
BENCHMARK(BM_NameFromTextMissing);

// Lookup with Range(0) names added beyond the hard-coded ones, as after loading many packages.
void BM_NameFromTextCrowded(benchmark::State& State)
{
    const int32_t Added = int32_t(State.range(0));
    for (int32_t i = 0; i < Added; i++)
        FName(("Crowd" + std::to_string(i)).c_str());
    size_t Counter = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(FName(Next(ExistingTexts, Counter), FNAME_Find));
    for (int32_t i = 0; i < Added; i++)
        FName::DeleteEntry(FName(("Crowd" + std::to_string(i)).c_str(), FNAME_Find).GetIndex());
}
BENCHMARK(BM_NameFromTextCrowded)->Arg(10000)->Arg(100000);

void BM_NameCompare(benchmark::State& State)
{
    const FName A(NAME_DevNet);
    FName B(NAME_DevLoad);
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(B);
        benchmark::DoNotOptimize(A == B);
    }
}
BENCHMARK(BM_NameCompare);

} // namespace

int main(int argc, char** argv)
{
    std::printf("no peer: the name table's rules (case, numbers, flags) are this engine's own; no yardstick but "
                "its own figures.\n");
    static FMallocAnsi Malloc;
    Malloc.Init();
    GMalloc = &Malloc;
    FName::StaticInit();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    FName::StaticExit();
    return 0;
}

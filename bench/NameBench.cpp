// FName lookup from text (found, missing, in a crowded table) and comparison, beside the peer:
// GLib's quarks (libglib2.0-dev, benchmark builds only), the same string-to-number table
// asked the same way (its find-only lookup finds without adding, as FNAME_Find does). The quark
// table is case-sensitive and is asked with the texts as they were added; the name table also
// folds case, which its figures include.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "FMallocAnsi.h"
#include "Peers/QuarkPeer.h"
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

// The peer's table holds the same hard-coded names as FName's, spelled as they were added.
const char* const PeerTable[] = {"None", "Core", "ObjectProperty", "DevNet", "Tick", "SendBinary", "Y3DAnimEnd",
                                 "Rotator", "DevLoad"};

void AddPeerNames()
{
    static const bool Added = [] {
        for (const char* Text : PeerTable)
            PeerQuarkAdd(Text);
        return true;
    }();
    benchmark::DoNotOptimize(Added);
}

void BM_PeerQuarkFromTextFound(benchmark::State& State)
{
    AddPeerNames();
    size_t Counter = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(PeerQuarkFind(Next(PeerTable, Counter)));
}
BENCHMARK(BM_PeerQuarkFromTextFound);

void BM_PeerQuarkFromTextMissing(benchmark::State& State)
{
    AddPeerNames();
    size_t Counter = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(PeerQuarkFind(Next(MissingTexts, Counter)));
}
BENCHMARK(BM_PeerQuarkFromTextMissing);

// Quarks are never removed: the larger crowd takes in the smaller one and holds as many names.
void BM_PeerQuarkFromTextCrowded(benchmark::State& State)
{
    AddPeerNames();
    for (int64_t i = 0; i < State.range(0); i++)
        PeerQuarkAdd(("Crowd" + std::to_string(i)).c_str());
    size_t Counter = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(PeerQuarkFind(Next(PeerTable, Counter)));
}
BENCHMARK(BM_PeerQuarkFromTextCrowded)->Arg(10000)->Arg(100000);

void BM_PeerQuarkCompare(benchmark::State& State)
{
    AddPeerNames();
    const uint32_t A = PeerQuarkFind("DevNet");
    uint32_t B = PeerQuarkFind("DevLoad");
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(B);
        benchmark::DoNotOptimize(A == B);
    }
}
BENCHMARK(BM_PeerQuarkCompare);

} // namespace

int main(int argc, char** argv)
{
    std::printf("peer: GLib's quark table, asked for the same texts (case as added; the name table also folds "
                "case).\n");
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

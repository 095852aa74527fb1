// FName lookup from text (found, missing, in a crowded table) and comparison, beside the peer:
// GLib's quarks (libglib2.0-dev, benchmark builds only), the same string-to-number table
// asked the same way (its find-only lookup finds without adding, as FNAME_Find does). The quark
// table is case-sensitive and is asked with the texts as they were added; the name table also
// folds case, which its figures include.
//
// The name table is chained bins (4096 at first, doubling as names come), each a chain of
// entries, the newest at its head. The crowded lookup is printed beside its floor, the same
// chains walked link by link to the same entries, each entry looked at once and nothing more
// (HashChainFloor.h): each link is a wait on memory, where the quark table's open hash reads
// one or two places.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "ComparedRows.h"
#include "FMallocAnsi.h"
#include "HashChainFloor.h"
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

// Names added beyond the hard-coded ones, as after loading many packages: Count of them, kept
// while the benchmarks that ask for as many run, so that a lookup and its floor walk the
// same entries where they lie.
void CrowdTheTable(int32_t Count)
{
    static int32_t Crowd = 0;
    if (Count == Crowd)
        return;
    for (int32_t i = 0; i < Crowd; i++)
        FName::DeleteEntry(FName(("Crowd" + std::to_string(i)).c_str(), FNAME_Find).GetIndex());
    for (int32_t i = 0; i < Count; i++)
        FName(("Crowd" + std::to_string(i)).c_str());
    Crowd = Count;
}

// Lookup with Range(0) names added beyond the hard-coded ones.
void BM_NameFromTextCrowded(benchmark::State& State)
{
    CrowdTheTable(int32_t(State.range(0)));
    size_t Counter = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(FName(Next(ExistingTexts, Counter), FNAME_Find));
}

// The floor of the crowded lookup: each text's bin walked to its entry.
void BM_FloorNameChainCrowded(benchmark::State& State)
{
    CrowdTheTable(int32_t(State.range(0)));
    const FNameBinHeads Heads;
    constexpr size_t TextCount = std::size(ExistingTexts);
    const FNameEntry* Targets[TextCount];
    for (size_t i = 0; i < TextCount; i++)
        Targets[i] = FName::GetEntry(FName(ExistingTexts[i], FNAME_Find).GetIndex());
    size_t Counter = 0;
    uint32_t Seen = 0;
    for (auto _ : State)
    {
        const size_t i = Counter++ % TextCount;
        benchmark::DoNotOptimize(Heads.WalkTo(ExistingTexts[i], Targets[i], Seen)->Index);
    }
    benchmark::DoNotOptimize(Seen);
}

// Each crowd's lookup and floor in turn; the last crowd stays until the table is freed.
BENCHMARK(BM_NameFromTextCrowded)->Arg(10000);
BENCHMARK(BM_FloorNameChainCrowded)->Arg(10000);
BENCHMARK(BM_NameFromTextCrowded)->Arg(100000);
BENCHMARK(BM_FloorNameChainCrowded)->Arg(100000);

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
                "case); floor: the name table's chains walked to the same entries.\n");
    static FMallocAnsi Malloc;
    Malloc.Init();
    GMalloc = &Malloc;
    FName::StaticInit();

    // Quarks are never removed, so the crowds keep their order: a crowd of 10,000 quarks that
    // came after the crowd of 100,000 would be asked among 100,000.
    RunComparedRows(argc, argv,
                    {{"name from text, found", "BM_NameFromTextFound", "GLib's quark", "BM_PeerQuarkFromTextFound"},
                     {"name from text, missing", "BM_NameFromTextMissing", "GLib's quark",
                      "BM_PeerQuarkFromTextMissing"},
                     {"name from text among 10,000", "BM_NameFromTextCrowded/10000", "GLib's quark",
                      "BM_PeerQuarkFromTextCrowded/10000"},
                     {"name from text among 10,000", "BM_NameFromTextCrowded/10000", "its floor",
                      "BM_FloorNameChainCrowded/10000"},
                     {"name from text among 100,000", "BM_NameFromTextCrowded/100000", "GLib's quark",
                      "BM_PeerQuarkFromTextCrowded/100000"},
                     {"name from text among 100,000", "BM_NameFromTextCrowded/100000", "its floor",
                      "BM_FloorNameChainCrowded/100000"},
                     {"name compare", "BM_NameCompare", "GLib's quark compare", "BM_PeerQuarkCompare"}},
                    ERowOrder::RowsInOrder);

    FName::StaticExit();
    return 0;
}

// Array growth: appending one element at a time to a TArray, on the pooled allocator that the
// program runs with and on the plain one, against std::vector on glibc for scale; and string
// appends, which grow the same way.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "FMallocAnsi.h"
#include "FMallocWindows.h"
#include "VoTemplate.h"

namespace
{
FMallocAnsi AnsiMalloc;
FMallocWindows PooledMalloc;

void BM_TArrayAddItem(benchmark::State& State, FMalloc* Allocator)
{
    // Set before any array exists and outside the timed loop, since an array has to be released by
    // the same allocator that gave it memory.
    GMalloc = Allocator;
    const int32_t Count = static_cast<int32_t>(State.range(0));
    for (auto _ : State)
    {
        // Made afresh in each iteration, so the time covers growth from empty and the release at
        // the end of the scope.
        TArray<int32_t> Array;
        for (int32_t i = 0; i < Count; i++)
            Array.AddItem(i);
        benchmark::DoNotOptimize(Array.GetData());
    }
    // Counts single adds, so the 16, 1024 and 65536 runs can be compared by items a second.
    State.SetItemsProcessed(State.iterations() * Count);
}
BENCHMARK_CAPTURE(BM_TArrayAddItem, Pooled, &PooledMalloc)->Arg(16)->Arg(1024)->Arg(65536);
BENCHMARK_CAPTURE(BM_TArrayAddItem, Ansi, &AnsiMalloc)->Arg(16)->Arg(1024)->Arg(65536);

void BM_VectorPushBack(benchmark::State& State)
{
    const int32_t Count = static_cast<int32_t>(State.range(0));
    for (auto _ : State)
    {
        std::vector<int32_t> Vector;
        for (int32_t i = 0; i < Count; i++)
            Vector.push_back(i);
        benchmark::DoNotOptimize(Vector.data());
    }
    State.SetItemsProcessed(State.iterations() * Count);
}
BENCHMARK(BM_VectorPushBack)->Arg(16)->Arg(1024)->Arg(65536);

void BM_FStringAppend(benchmark::State& State)
{
    // The Ansi captures registered above leave GMalloc on the plain allocator, so the pooled one
    // is chosen again here.
    GMalloc = &PooledMalloc;
    const int32_t Count = static_cast<int32_t>(State.range(0));
    for (auto _ : State)
    {
        FString String;
        for (int32_t i = 0; i < Count; i++)
            String += "word ";
        benchmark::DoNotOptimize(*String);
    }
    // An item here is one five-character append, not one character: 1024 appends build a string of
    // 5120 characters.
    State.SetItemsProcessed(State.iterations() * Count);
}
BENCHMARK(BM_FStringAppend)->Arg(16)->Arg(1024);

constexpr int32_t ITEMS_A_ROUND = 1 << 24;

// Arrays of Count items each, built one add at a time, ITEMS_A_ROUND items in all.
template<class TFill> double FillRound(int32_t Count, TFill Fill)
{
    // Division drops any remainder, so Count must be from 1 to ITEMS_A_ROUND. The three sizes
    // divide evenly: 16 gives 1,048,576 arrays a round, 65536 gives 256.
    return CpuSecondsOfRounds(ITEMS_A_ROUND / Count, [&] { Fill(Count); });
}

void CompareWithVector(int32_t Count)
{
    GMalloc = &PooledMalloc;
    char What[64];
    std::snprintf(What, sizeof(What), "TArray adds, %d items, pooled allocator", Count);
    // Both sides return the seconds of a whole round. The scale divides by the items really added,
    // ITEMS_A_ROUND / Count * Count, which stays right for a Count that leaves a remainder.
    CompareInTurn(
        What,
        [&] {
            return FillRound(Count, [](int32_t Items) {
                TArray<int32_t> Array;
                for (int32_t i = 0; i < Items; i++)
                    Array.AddItem(i);
                benchmark::DoNotOptimize(Array.GetData());
            });
        },
        "std::vector push_back on glibc",
        [&] {
            return FillRound(Count, [](int32_t Items) {
                std::vector<int32_t> Vector;
                for (int32_t i = 0; i < Items; i++)
                    Vector.push_back(i);
                benchmark::DoNotOptimize(Vector.data());
            });
        },
        1e9 / static_cast<double>(ITEMS_A_ROUND / Count * Count), "ns an item");
}
} // namespace

int main(int argc, char** argv)
{
    // The pool is initialised before GMalloc points to it and before any benchmark allocates.
    PooledMalloc.Init();
    GMalloc = &PooledMalloc;
    RunRegisteredBenchmarks(argc, argv);
    for (int32_t Count : {16, 1024, 65536})
        CompareWithVector(Count);
    return 0;
}

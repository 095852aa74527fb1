// Array growth: appending one element at a time to a TArray, on the pooled allocator that the
// program runs with and on the plain one, against std::vector on glibc for scale; and string
// appends, which grow the same way.
#include <benchmark/benchmark.h>

#include <vector>

#include "FMallocAnsi.h"
#include "FMallocWindows.h"
#include "VoTemplate.h"

namespace
{
FMallocAnsi AnsiMalloc;
FMallocWindows PooledMalloc;

void BM_TArrayAddItem(benchmark::State& State, FMalloc* Allocator)
{
    GMalloc = Allocator;
    const int32_t Count = static_cast<int32_t>(State.range(0));
    for (auto _ : State)
    {
        TArray<int32_t> Array;
        for (int32_t i = 0; i < Count; i++)
            Array.AddItem(i);
        benchmark::DoNotOptimize(Array.GetData());
    }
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
    GMalloc = &PooledMalloc;
    const int32_t Count = static_cast<int32_t>(State.range(0));
    for (auto _ : State)
    {
        FString String;
        for (int32_t i = 0; i < Count; i++)
            String += "word ";
        benchmark::DoNotOptimize(*String);
    }
    State.SetItemsProcessed(State.iterations() * Count);
}
BENCHMARK(BM_FStringAppend)->Arg(16)->Arg(1024);
} // namespace

int main(int argc, char** argv)
{
    PooledMalloc.Init();
    GMalloc = &PooledMalloc;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The pooled allocator against glibc's malloc on the same stream of requests.
//
// Each iteration frees one of 1024 live blocks, chosen at random, and allocates a new one of a
// random size from 1 byte to the benchmark's argument. Blocks stay live, as they do in the
// engine: a pool whose last block goes is returned to the system, so bare malloc/free
// ping-pong would measure the system calls instead.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "FMallocWindows.h"

namespace
{
constexpr size_t LIVE_BLOCKS = 1024;
constexpr size_t SIZE_COUNT = 65536;

std::vector<uint32_t> RandomNumbers(uint32_t Low, uint32_t High, uint32_t Seed)
{
    std::mt19937 Random(Seed);
    std::uniform_int_distribution<uint32_t> Number(Low, High);
    std::vector<uint32_t> Numbers(SIZE_COUNT);
    for (uint32_t& Each : Numbers)
        Each = Number(Random);
    return Numbers;
}

template <class TAllocate, class TFree>
void RunPairs(benchmark::State& State, TAllocate Allocate, TFree Release)
{
    const std::vector<uint32_t> Sizes = RandomNumbers(1, uint32_t(State.range(0)), 20240601);
    const std::vector<uint32_t> Victims = RandomNumbers(0, LIVE_BLOCKS - 1, 1109);
    std::vector<void*> Live(LIVE_BLOCKS, nullptr);
    size_t Next = 0;
    for (auto _ : State)
    {
        void*& Slot = Live[Victims[Next % SIZE_COUNT]];
        Release(Slot);
        Slot = Allocate(Sizes[Next % SIZE_COUNT]);
        static_cast<volatile char*>(Slot)[0] = 1;
        Next++;
    }
    for (void* Block : Live)
        Release(Block);
    State.SetItemsProcessed(State.iterations());
}

FMalloc& PooledAllocator()
{
    static FMallocWindows Malloc;
    static bool Initialised = (Malloc.Init(), true);
    (void)Initialised;
    return Malloc;
}

void BM_FMallocWindows(benchmark::State& State)
{
    FMalloc& Malloc = PooledAllocator();
    RunPairs(
        State, [&](uint32_t Size) { return Malloc.Malloc(Size, "Bench"); }, [&](void* Ptr) { Malloc.Free(Ptr); });
}

void BM_GlibcMalloc(benchmark::State& State)
{
    RunPairs(State, [](uint32_t Size) { return malloc(Size); }, [](void* Ptr) { free(Ptr); });
}

// Small blocks up to 1024 bytes; 32768: the whole pooled range.
BENCHMARK(BM_FMallocWindows)->Arg(64)->Arg(256)->Arg(512)->Arg(1024)->Arg(32768);
BENCHMARK(BM_GlibcMalloc)->Arg(64)->Arg(256)->Arg(512)->Arg(1024)->Arg(32768);
} // namespace

BENCHMARK_MAIN();

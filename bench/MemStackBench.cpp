// Per-frame use of a memory stack: a mark, a batch of pushes, a pop. Once warm the stack must
// take nothing more from the allocator; the counter AllocsAfterWarmUp shows it. The peer is the
// standard library's arena, std::pmr::monotonic_buffer_resource over a buffer that holds a
// whole frame: the same pushes, then a release back to the buffer's start.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory_resource>
#include <vector>

#include "BenchSupport.h"
#include "CountingMalloc.h"
#include "FMallocAnsi.h"
#include "VoMem.h"

namespace
{
FMallocAnsi PlainMalloc;
FCountingMalloc CountingMalloc(PlainMalloc);
} // namespace

static void BM_MarkPushPop(benchmark::State& State)
{
    const int32_t PushesPerFrame = static_cast<int32_t>(State.range(0));
    FMemoryStack Stack;
    Stack.Init(65536);
    auto Frame = [&]
    {
        FMemoryMark Mark(Stack);
        for (int32_t i = 0; i < PushesPerFrame; i++)
            benchmark::DoNotOptimize(Stack.PushBytes(96, 8));
        Mark.Pop();
    };
    Frame();
    const int64_t WarmAllocs = CountingMalloc.Calls;
    for (auto _ : State)
        Frame();
    State.counters["AllocsAfterWarmUp"] = static_cast<double>(CountingMalloc.Calls - WarmAllocs);
    State.SetItemsProcessed(State.iterations() * PushesPerFrame);
    Stack.Exit();
}
BENCHMARK(BM_MarkPushPop)->Arg(16)->Arg(1024)->Arg(4096);

static void BM_PeerPmrArena(benchmark::State& State)
{
    const int32_t PushesPerFrame = static_cast<int32_t>(State.range(0));
    std::vector<std::byte> Buffer(static_cast<size_t>(PushesPerFrame) * 96);
    std::pmr::monotonic_buffer_resource Arena(Buffer.data(), Buffer.size(), std::pmr::null_memory_resource());
    for (auto _ : State)
    {
        for (int32_t i = 0; i < PushesPerFrame; i++)
            benchmark::DoNotOptimize(Arena.allocate(96, 8));
        Arena.release();
    }
    State.SetItemsProcessed(State.iterations() * PushesPerFrame);
}
BENCHMARK(BM_PeerPmrArena)->Arg(16)->Arg(1024)->Arg(4096);

namespace
{
constexpr int32_t PUSHES_A_ROUND = 1 << 24;

// Frames of Pushes pushes each, PUSHES_A_ROUND pushes in all, on the stack and on the arena.
void CompareWithTheArena(int32_t Pushes)
{
    const int32_t Frames = PUSHES_A_ROUND / Pushes;
    FMemoryStack Stack;
    Stack.Init(65536);
    std::vector<std::byte> Buffer(static_cast<size_t>(Pushes) * 96);
    std::pmr::monotonic_buffer_resource Arena(Buffer.data(), Buffer.size(), std::pmr::null_memory_resource());
    char What[64];
    std::snprintf(What, sizeof(What), "memory stack frame, %d pushes", Pushes);
    CompareInTurn(
        What,
        [&] {
            return CpuSecondsOfRounds(Frames, [&] {
                FMemoryMark Mark(Stack);
                for (int32_t i = 0; i < Pushes; i++)
                    benchmark::DoNotOptimize(Stack.PushBytes(96, 8));
                Mark.Pop();
            });
        },
        "std::pmr::monotonic_buffer_resource",
        [&] {
            return CpuSecondsOfRounds(Frames, [&] {
                for (int32_t i = 0; i < Pushes; i++)
                    benchmark::DoNotOptimize(Arena.allocate(96, 8));
                Arena.release();
            });
        },
        1e9 / (static_cast<double>(Frames) * Pushes), "ns a push");
    Stack.Exit();
}
} // namespace

int main(int argc, char** argv)
{
    GMalloc = &CountingMalloc;
    RunRegisteredBenchmarks(argc, argv);
    for (int32_t Pushes : {16, 1024, 4096})
        CompareWithTheArena(Pushes);
    return 0;
}

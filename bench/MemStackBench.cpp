// Per-frame use of a memory stack: a mark, a batch of pushes, a pop. Once warm the stack must
// take nothing more from the allocator; the counter AllocsAfterWarmUp shows it.
#include <benchmark/benchmark.h>

#include <cstdio>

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

int main(int argc, char** argv)
{
    std::printf("no peer: the memory stack's marks are this engine's own; the figure is its own and its "
                "allocations.\n");
    GMalloc = &CountingMalloc;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The pooled allocator against glibc's malloc on the same stream of requests.
//
// Each iteration frees one of 1024 live blocks, chosen at random, and allocates a new one of a
// random size from 1 byte to the benchmark's argument. Blocks stay live, as they do in the
// engine: a pool whose last block goes is returned to the system, so bare malloc/free
// ping-pong would measure the system calls instead. After the Google Benchmarks, main
// compares the two for each largest size, CPU time against CPU time, five rounds of the same
// stream each, taken in turn (see BenchSupport.h).
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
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

constexpr int64_t ROUND_PAIRS = 4000000;
constexpr uint32_t LARGEST_SIZES[] = {64, 256, 512, 1024, 32768};

// The stream of requests: which live block goes next and how large its successor is.
class FPairStream
{
public:
    explicit FPairStream(uint32_t LargestSize)
        : Sizes(RandomNumbers(1, LargestSize, 20240601)), Victims(RandomNumbers(0, LIVE_BLOCKS - 1, 1109)),
          Live(LIVE_BLOCKS, nullptr)
    {
    }

    // Frees one live block and allocates the next, touching it.
    template<class TAllocate, class TFree> void Step(TAllocate Allocate, TFree Release)
    {
        void*& Slot = Live[Victims[Next % SIZE_COUNT]];
        Release(Slot);
        Slot = Allocate(Sizes[Next % SIZE_COUNT]);
        static_cast<volatile char*>(Slot)[0] = 1;
        Next++;
    }

    template<class TFree> void FreeAll(TFree Release)
    {
        for (void*& Block : Live)
        {
            Release(Block);
            Block = nullptr;
        }
    }

private:
    const std::vector<uint32_t> Sizes;
    const std::vector<uint32_t> Victims;
    std::vector<void*> Live;
    size_t Next = 0;
};

template <class TAllocate, class TFree>
void RunPairs(benchmark::State& State, TAllocate Allocate, TFree Release)
{
    FPairStream Stream(uint32_t(State.range(0)));
    for (auto _ : State)
        Stream.Step(Allocate, Release);
    Stream.FreeAll(Release);
    State.SetItemsProcessed(State.iterations());
}

// The CPU seconds of ROUND_PAIRS steps of a stream; freeing what is left is not counted.
template <class TAllocate, class TFree> double RoundSeconds(uint32_t LargestSize, TAllocate Allocate, TFree Release)
{
    FPairStream Stream(LargestSize);
    const double Seconds = CpuSecondsOf([&] {
        for (int64_t i = 0; i < ROUND_PAIRS; i++)
            Stream.Step(Allocate, Release);
    });
    Stream.FreeAll(Release);
    return Seconds;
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
BENCHMARK(BM_FMallocWindows)->Arg(LARGEST_SIZES[0])->Arg(LARGEST_SIZES[1])->Arg(LARGEST_SIZES[2])
    ->Arg(LARGEST_SIZES[3])->Arg(LARGEST_SIZES[4]);
BENCHMARK(BM_GlibcMalloc)->Arg(LARGEST_SIZES[0])->Arg(LARGEST_SIZES[1])->Arg(LARGEST_SIZES[2])
    ->Arg(LARGEST_SIZES[3])->Arg(LARGEST_SIZES[4]);
} // namespace

int main(int argc, char** argv)
{
    RunRegisteredBenchmarks(argc, argv);
    FMalloc& Malloc = PooledAllocator();
    const auto Pooled = [&](uint32_t Size) { return Malloc.Malloc(Size, "Bench"); };
    const auto PooledFree = [&](void* Ptr) { Malloc.Free(Ptr); };
    const auto Glibc = [](uint32_t Size) { return malloc(Size); };
    const auto GlibcFree = [](void* Ptr) { free(Ptr); };
    for (const uint32_t Size : LARGEST_SIZES)
    {
        const std::string What = "free and allocate, 1 to " + std::to_string(Size) + " bytes";
        CompareInTurn(What.c_str(), [&] { return RoundSeconds(Size, Pooled, PooledFree); }, "glibc malloc",
                      [&] { return RoundSeconds(Size, Glibc, GlibcFree); }, 1e9 / ROUND_PAIRS, "ns/pair");
    }
    return 0;
}

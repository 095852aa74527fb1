// Bit streams: 1 MB written and read in 13-bit pieces from bit offset 3 (no piece lies on a
// byte boundary), and 10^6 integers below 1023 written and read, in Mbit/s beside a memcpy of
// the same bytes in the same run. Streams are made outside the timed part: nothing allocates
// while bits move.
#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>
#include <vector>

#include "BenchSupport.h"
#include "FMallocAnsi.h"
#include "VoBitStream.h"

namespace
{
constexpr int32_t PayloadBits = 8 * 1024 * 1024;
constexpr int32_t PieceBits = 13;
constexpr int32_t Pieces = (PayloadBits - 3) / PieceBits;
constexpr int32_t IntCount = 1000000;
constexpr uint32_t IntMax = 1023;

std::vector<uint8_t> Source(int32_t Bytes)
{
    std::vector<uint8_t> Data(static_cast<size_t>(Bytes));
    for (size_t i = 0; i < Data.size(); i++)
        Data[i] = static_cast<uint8_t>(i * 131 + (i >> 7));
    return Data;
}

void SetBits(benchmark::State& State, int64_t BitsPerIteration)
{
    State.counters["Mbit/s"] = benchmark::Counter(static_cast<double>(BitsPerIteration) * State.iterations() / 1e6,
                                                  benchmark::Counter::kIsRate);
}

void BM_Memcpy(benchmark::State& State)
{
    const std::vector<uint8_t> From = Source(PayloadBits / 8);
    std::vector<uint8_t> To(From.size());
    for (auto _ : State)
    {
        std::memcpy(To.data(), From.data(), From.size());
        benchmark::DoNotOptimize(To.data());
        benchmark::ClobberMemory();
    }
    SetBits(State, PayloadBits);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);

void BM_WritePieces(benchmark::State& State)
{
    const std::vector<uint8_t> From = Source(PayloadBits / 8 + 8);
    FBitWriter Writer(PayloadBits);
    const FBitWriterPosition Start(Writer);
    for (auto _ : State)
    {
        Start.Restore(Writer);
        uint8_t Head = 0x5;
        Writer.SerializeBits(&Head, 3);
        for (int32_t i = 0; i < Pieces; i++)
            Writer.SerializeBits(const_cast<uint8_t*>(From.data() + (i * PieceBits >> 3)), PieceBits);
        benchmark::DoNotOptimize(Writer.GetData());
    }
    if (Writer.IsError())
        State.SkipWithError("overflow");
    SetBits(State, int64_t{Pieces} * PieceBits);
}
BENCHMARK(BM_WritePieces)->Unit(benchmark::kMicrosecond);

void BM_ReadPieces(benchmark::State& State)
{
    const std::vector<uint8_t> From = Source(PayloadBits / 8);
    std::optional<FBitReader> Reader;
    uint8_t Piece[2];
    for (auto _ : State)
    {
        State.PauseTiming();
        Reader.emplace(From.data(), PayloadBits);
        State.ResumeTiming();
        Reader->ReadInt(8);
        for (int32_t i = 0; i < Pieces; i++)
            Reader->SerializeBits(Piece, PieceBits);
        benchmark::DoNotOptimize(Piece);
    }
    if (Reader->IsError())
        State.SkipWithError("underflow");
    SetBits(State, int64_t{Pieces} * PieceBits);
}
BENCHMARK(BM_ReadPieces)->Unit(benchmark::kMicrosecond);

// 511 of every 1023 values take 9 bits; the rest 10.
int64_t IntBits()
{
    FBitWriter Writer(IntCount * 10);
    for (int32_t i = 0; i < IntCount; i++)
        Writer.WriteInt(static_cast<uint32_t>(i) % IntMax, IntMax);
    return Writer.GetNumBits();
}

void BM_WriteInts(benchmark::State& State)
{
    FBitWriter Writer(IntCount * 10);
    const FBitWriterPosition Start(Writer);
    for (auto _ : State)
    {
        Start.Restore(Writer);
        for (int32_t i = 0; i < IntCount; i++)
            Writer.WriteInt(static_cast<uint32_t>(i) % IntMax, IntMax);
        benchmark::DoNotOptimize(Writer.GetData());
    }
    SetBits(State, IntBits());
}
BENCHMARK(BM_WriteInts)->Unit(benchmark::kMicrosecond);

void BM_ReadInts(benchmark::State& State)
{
    FBitWriter Writer(IntCount * 10);
    for (int32_t i = 0; i < IntCount; i++)
        Writer.WriteInt(static_cast<uint32_t>(i) % IntMax, IntMax);
    std::optional<FBitReader> Reader;
    uint32_t Sum = 0;
    for (auto _ : State)
    {
        State.PauseTiming();
        Reader.emplace(Writer.GetData(), Writer.GetNumBits());
        State.ResumeTiming();
        for (int32_t i = 0; i < IntCount; i++)
            Sum += Reader->ReadInt(IntMax);
        benchmark::DoNotOptimize(Sum);
    }
    if (Reader->IsError())
        State.SkipWithError("underflow");
    SetBits(State, Writer.GetNumBits());
}
BENCHMARK(BM_ReadInts)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    static FMallocAnsi Malloc;
    Malloc.Init();
    GMalloc = &Malloc;
    RunRegisteredBenchmarks(argc, argv);
    return 0;
}

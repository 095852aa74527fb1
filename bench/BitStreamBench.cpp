// Bit streams: 1 MB written and read in 13-bit pieces from bit offset 3 (no piece lies on a
// byte boundary), and 10^6 integers below 1023 written and read, in Mbit/s. Streams are made
// outside the timed part: nothing allocates while bits move.
// After the Google Benchmarks, main compares each of the four with the peer, a bit writer and
// reader over a 64-bit accumulator (the usual form of a fast bit stream) doing the same work
// in the same bit order, CPU time against CPU time, five rounds each in turn (see
// BenchSupport.h); the peer's bytes are checked against ours first. A memcpy of the payload is
// printed as a floor, not a peer: it moves the bytes without placing a single bit.
// The pieces are then measured beside a second floor, the one our streams' form sets: the
// accumulator's word access with its state kept where an archive keeps it (FArchiveShapedStream).
#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>
#include <vector>

#include "BenchSupport.h"
#include "BitAccumulator.h"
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

void BM_FloorMemcpy(benchmark::State& State)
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
BENCHMARK(BM_FloorMemcpy)->Unit(benchmark::kMicrosecond);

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
constexpr int32_t IntRoomBits = 10; // what 1022 takes
constexpr int32_t ROUND_REPEATS = 20;

struct FPeerStreams
{
    std::vector<uint8_t> From = Source(PayloadBits / 8 + 8);
    std::vector<uint8_t> Pieces = std::vector<uint8_t>(PayloadBits / 8 + 8);
    std::vector<uint8_t> Ints = std::vector<uint8_t>(IntCount * 10 / 8 + 8);

    void WritePieces()
    {
        FAccumulatorWriter Writer(Pieces.data());
        Writer.Write(0x5, 3);
        for (int32_t i = 0; i < ::Pieces; i++)
        {
            uint16_t Two = 0;
            std::memcpy(&Two, From.data() + (i * PieceBits >> 3), 2);
            Writer.Write(Two, PieceBits);
        }
        Writer.Flush();
        benchmark::DoNotOptimize(Pieces.data());
    }

    uint32_t ReadPieces() const
    {
        FAccumulatorReader Reader(Pieces.data());
        uint32_t Sum = Reader.Read(8);
        for (int32_t i = 0; i < ::Pieces; i++)
            Sum += Reader.Read(PieceBits);
        return Sum;
    }

    void WriteInts()
    {
        FAccumulatorWriter Writer(Ints.data());
        for (int32_t i = 0; i < IntCount; i++)
        {
            const uint32_t Value = uint32_t(i) % IntMax;
            Writer.Write(Value, PeerIntBits(Value, IntMax));
        }
        Writer.Flush();
        benchmark::DoNotOptimize(Ints.data());
    }

    uint32_t ReadInts() const
    {
        FAccumulatorReader Reader(Ints.data());
        uint32_t Sum = 0;
        for (int32_t i = 0; i < IntCount; i++)
        {
            const uint32_t Bits = Reader.Peek(IntRoomBits);
            const int32_t Count = PeerIntBits(Bits, IntMax);
            Reader.Skip(Count);
            Sum += Bits & ((1u << Count) - 1);
        }
        return Sum;
    }
};

// The floor that the streams' form sets for 13-bit pieces, not a peer: the accumulator's word
// access, with the state where an archive keeps it. A writer's bits are in its buffer after
// every call (ORed into zeroed bytes, as a mark may take them back at any bit and the buffer is
// read at any time) and its count is a member; a reader checks every read against its count
// (packets are outside input) and hands the bits over through the caller's bytes, as the
// archive's SerializeBits does. A call that does not fit goes out of line with the object, so
// the count stays in memory from call to call, as an archive's members do. A reader reads from
// a private copy of its bytes, as ours does.
class FArchiveShapedStream
{
public:
    FArchiveShapedStream(uint8_t* InData, int32_t InBytes, int32_t InBits) : Data(InData), Bytes(InBytes), Bits(InBits)
    {
    }

    void Write(const uint8_t* Src, int32_t Count)
    {
        if (Num + Count > Bits || (Num >> 3) + 8 > Bytes)
            return Fail();
        uint16_t Two;
        std::memcpy(&Two, Src, 2);
        uint8_t* At = Data + (Num >> 3);
        const uint64_t Word = uint64_t{*At} | uint64_t(Two & ((1u << Count) - 1)) << (Num & 7);
        std::memcpy(At, &Word, 8);
        Num += Count;
    }

    void Read(uint8_t* Dest, int32_t Count)
    {
        if (Num + Count > Bits || (Num >> 3) + 8 > Bytes)
            return Fail();
        uint64_t Word;
        std::memcpy(&Word, Data + (Num >> 3), 8);
        const auto Two = static_cast<uint16_t>((Word >> (Num & 7)) & ((1u << Count) - 1));
        std::memcpy(Dest, &Two, 2);
        Num += Count;
    }

    bool IsError() const { return Error; }

private:
    [[gnu::noipa]] void Fail() { Error = true; }

    uint8_t* Data;
    int32_t Bytes;
    int32_t Bits;
    int32_t Num = 0; // bits written or read
    bool Error = false;
};

struct FFloorStreams
{
    std::vector<uint8_t> From = Source(PayloadBits / 8 + 8);
    std::vector<uint8_t> Pieces = std::vector<uint8_t>(PayloadBits / 8 + 8);

    void WritePieces()
    {
        std::memset(Pieces.data(), 0, Pieces.size());
        FArchiveShapedStream Writer(Pieces.data(), int32_t(Pieces.size()), PayloadBits);
        const uint8_t Head[2] = {0x5, 0}; // Write reads two bytes
        Writer.Write(Head, 3);
        for (int32_t i = 0; i < ::Pieces; i++)
            Writer.Write(From.data() + (i * PieceBits >> 3), PieceBits);
        benchmark::DoNotOptimize(Writer.IsError());
        benchmark::DoNotOptimize(Pieces.data());
    }

    // From a copy of its own, made first, as a reader holds a private copy of what it reads.
    uint32_t ReadPieces()
    {
        std::vector<uint8_t> Copy(Pieces);
        FArchiveShapedStream Reader(Copy.data(), int32_t(Copy.size()), PayloadBits);
        uint8_t Head[2];
        Reader.Read(Head, 3);
        uint32_t Sum = Head[0];
        for (int32_t i = 0; i < ::Pieces; i++)
        {
            uint8_t Piece[2];
            Reader.Read(Piece, PieceBits);
            Sum += uint32_t(Piece[0]) | uint32_t(Piece[1]) << 8;
        }
        return Sum + Reader.IsError();
    }
};

// Ours, as the Google Benchmarks run them.
struct FOurStreams
{
    std::vector<uint8_t> From = Source(PayloadBits / 8 + 8);
    FBitWriter PieceWriter{PayloadBits};
    FBitWriter IntWriter{IntCount * 10};

    void WritePieces()
    {
        FBitWriterPosition().Restore(PieceWriter);
        uint8_t Head = 0x5;
        PieceWriter.SerializeBits(&Head, 3);
        for (int32_t i = 0; i < Pieces; i++)
            PieceWriter.SerializeBits(From.data() + (i * PieceBits >> 3), PieceBits);
        benchmark::DoNotOptimize(PieceWriter.GetData());
    }

    uint32_t ReadPieces(FBitReader& Reader) const
    {
        uint32_t Sum = Reader.ReadInt(256);
        for (int32_t i = 0; i < Pieces; i++)
        {
            uint8_t Piece[2] = {};
            Reader.SerializeBits(Piece, PieceBits);
            Sum += uint32_t(Piece[0]) | uint32_t(Piece[1]) << 8;
        }
        return Sum;
    }

    void WriteInts()
    {
        FBitWriterPosition().Restore(IntWriter);
        for (int32_t i = 0; i < IntCount; i++)
            IntWriter.WriteInt(uint32_t(i) % IntMax, IntMax);
        benchmark::DoNotOptimize(IntWriter.GetData());
    }

    uint32_t ReadInts(FBitReader& Reader) const
    {
        uint32_t Sum = 0;
        for (int32_t i = 0; i < IntCount; i++)
            Sum += Reader.ReadInt(IntMax);
        return Sum;
    }
};

template<class TRun> double RepeatedSeconds(TRun Run)
{
    return CpuSecondsOf([&] {
        for (int32_t i = 0; i < ROUND_REPEATS; i++)
            Run();
    });
}

bool SameBytes(const uint8_t* Ours, const std::vector<uint8_t>& Theirs, int32_t Bits)
{
    return std::memcmp(Ours, Theirs.data(), size_t(Bits + 7) / 8) == 0;
}

void CompareWithAccumulator()
{
    static FOurStreams Ours;
    static FPeerStreams Peer;
    Ours.WritePieces();
    Ours.WriteInts();
    Peer.WritePieces();
    Peer.WriteInts();
    if (!SameBytes(Ours.PieceWriter.GetData(), Peer.Pieces, Ours.PieceWriter.GetNumBits())
        || !SameBytes(Ours.IntWriter.GetData(), Peer.Ints, Ours.IntWriter.GetNumBits()))
    {
        std::printf("the 64-bit accumulator's bytes differ from ours: no comparison\n");
        return;
    }
    const double PieceScale = 1e9 / (double(ROUND_REPEATS) * Pieces);
    const double IntScale = 1e9 / (double(ROUND_REPEATS) * IntCount);
    const char* Peer64 = "64-bit accumulator";
    // Our pieces' rounds, measured beside the accumulator and again beside the floor.
    const auto OursWritePieces = [] { return RepeatedSeconds([] { Ours.WritePieces(); }); };
    const auto OursReadPieces = [] {
        return RepeatedSeconds([] {
            FBitReader Reader(Ours.PieceWriter.GetData(), Ours.PieceWriter.GetNumBits());
            benchmark::DoNotOptimize(Ours.ReadPieces(Reader));
        });
    };
    CompareInTurn("write 13-bit pieces", OursWritePieces, Peer64,
                  [] { return RepeatedSeconds([] { Peer.WritePieces(); }); }, PieceScale, "ns/piece");
    CompareInTurn("read 13-bit pieces", OursReadPieces, Peer64,
                  [] { return RepeatedSeconds([] { benchmark::DoNotOptimize(Peer.ReadPieces()); }); }, PieceScale,
                  "ns/piece");
    CompareInTurn("write ints below 1023", [] { return RepeatedSeconds([] { Ours.WriteInts(); }); }, Peer64,
                  [] { return RepeatedSeconds([] { Peer.WriteInts(); }); }, IntScale, "ns/int");
    CompareInTurn("read ints below 1023",
                  [] {
                      return RepeatedSeconds([] {
                          FBitReader Reader(Ours.IntWriter.GetData(), Ours.IntWriter.GetNumBits());
                          benchmark::DoNotOptimize(Ours.ReadInts(Reader));
                      });
                  },
                  Peer64, [] { return RepeatedSeconds([] { benchmark::DoNotOptimize(Peer.ReadInts()); }); },
                  IntScale, "ns/int");
    static FFloorStreams Floor;
    Floor.WritePieces();
    if (!SameBytes(Ours.PieceWriter.GetData(), Floor.Pieces, Ours.PieceWriter.GetNumBits()))
    {
        std::printf("the archive-shaped floor's bytes differ from ours: no floor\n");
        return;
    }
    const char* FloorName = "floor of the streams' form";
    CompareInTurn("write 13-bit pieces", OursWritePieces, FloorName,
                  [] { return RepeatedSeconds([] { Floor.WritePieces(); }); }, PieceScale, "ns/piece");
    CompareInTurn("read 13-bit pieces", OursReadPieces, FloorName,
                  [] { return RepeatedSeconds([] { benchmark::DoNotOptimize(Floor.ReadPieces()); }); }, PieceScale,
                  "ns/piece");
    std::vector<uint8_t> To(Peer.From.size());
    const FSpread Copy = CpuSpread([&] {
        for (int32_t i = 0; i < ROUND_REPEATS; i++)
        {
            std::memcpy(To.data(), Peer.From.data(), To.size());
            benchmark::DoNotOptimize(To.data());
        }
    });
    std::printf("floor, not a peer: memcpy of the 1 MB payload min %.3f median %.3f ns/piece\n", Copy.Min * PieceScale,
                Copy.Median * PieceScale);
}
} // namespace

int main(int argc, char** argv)
{
    static FMallocAnsi Malloc;
    Malloc.Init();
    GMalloc = &Malloc;
    RunRegisteredBenchmarks(argc, argv);
    CompareWithAccumulator();
    return 0;
}

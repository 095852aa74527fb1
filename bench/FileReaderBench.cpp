// Reading a 100 MB file through the standard file manager's reader, in pieces of Range(0)
// bytes, against the raw read: `cat` into /dev/null, and read(2) in 128 KB blocks. Pieces
// below 1 KB go through the reader's 1 KB fills; larger ones are read straight into the
// caller's memory. A second case seeks before each read, as a package loader does. The file
// is read once before timing so that every run reads from the page cache.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "FFileManagerStd.h"
#include "FMallocAnsi.h"
#include "VoArchive.h"

namespace
{
constexpr int32_t FileSize = 100 * 1024 * 1024;

std::string GFilename;

void MakeFile()
{
    GFilename = (std::filesystem::temp_directory_path() / ("VoFileReaderBench-" + std::to_string(getpid()))).string();
    std::ofstream File(GFilename, std::ios::binary);
    std::vector<char> Block(1 << 20);
    for (size_t i = 0; i < Block.size(); i++)
        Block[i] = static_cast<char>(i * 31 + i / 977);
    for (int32_t Written = 0; Written < FileSize; Written += static_cast<int32_t>(Block.size()))
        File.write(Block.data(), static_cast<std::streamsize>(Block.size()));
}

void BM_Cat(benchmark::State& State)
{
    const std::string Command = "cat " + GFilename + " > /dev/null";
    for (auto _ : State)
        if (std::system(Command.c_str()) != 0)
            State.SkipWithError("cat failed");
    State.SetBytesProcessed(State.iterations() * int64_t(FileSize));
}
BENCHMARK(BM_Cat)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawRead(benchmark::State& State)
{
    std::vector<char> Block(128 * 1024);
    for (auto _ : State)
    {
        const int File = open(GFilename.c_str(), O_RDONLY);
        while (read(File, Block.data(), Block.size()) > 0)
            benchmark::DoNotOptimize(Block.data());
        close(File);
    }
    State.SetBytesProcessed(State.iterations() * int64_t(FileSize));
}
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);

void BM_Reader(benchmark::State& State)
{
    FFileManagerStd Files;
    const int32_t Piece = int32_t(State.range(0));
    std::vector<uint8_t> Buffer(Piece);
    for (auto _ : State)
    {
        std::unique_ptr<FArchive> Reader(Files.CreateFileReader(GFilename.c_str(), 0, GNull));
        for (int32_t Pos = 0; Pos < FileSize; Pos += Piece)
        {
            Reader->Serialize(Buffer.data(), std::min(Piece, FileSize - Pos));
            benchmark::DoNotOptimize(Buffer.data());
        }
        if (!Reader->Close())
            State.SkipWithError("read failed");
    }
    State.SetBytesProcessed(State.iterations() * int64_t(FileSize));
}
BENCHMARK(BM_Reader)->Arg(4)->Arg(64)->Arg(512)->Arg(1000)->Arg(65536)->Unit(benchmark::kMillisecond);

// A loader's pattern: seek to every Range(0)-th byte and read 256 bytes there in small fields.
void BM_ReaderSeeking(benchmark::State& State)
{
    FFileManagerStd Files;
    const int32_t Stride = int32_t(State.range(0));
    uint32_t Field[64];
    for (auto _ : State)
    {
        std::unique_ptr<FArchive> Reader(Files.CreateFileReader(GFilename.c_str(), 0, GNull));
        for (int32_t Pos = 0; Pos + int32_t(sizeof(Field)) <= FileSize; Pos += Stride)
        {
            Reader->Seek(Pos);
            for (uint32_t& Value : Field)
                *Reader << Value;
            benchmark::DoNotOptimize(Field);
        }
        Reader->Close();
    }
    State.SetItemsProcessed(State.iterations() * (FileSize / Stride));
}
BENCHMARK(BM_ReaderSeeking)->Arg(4096)->Arg(262144)->Unit(benchmark::kMillisecond);

// The floor that the reader's form sets: every piece through a virtual call, 1 KB fills
// aligned to 1 KB of the file, and under them a read-ahead of 64 KB at a time from read(2).
class FFloorReader
{
public:
    explicit FFloorReader(const char* Filename) : File(open(Filename, O_RDONLY)) {}
    virtual ~FFloorReader() { close(File); }
    virtual void Serialize(void* Dest, int32_t Length)
    {
        auto* Bytes = static_cast<uint8_t*>(Dest);
        while (Length > 0)
        {
            if (Next == Filled && !Fill())
                return;
            const int32_t Piece = std::min(Length, Filled - Next);
            std::memcpy(Bytes, Fill1K + Next, static_cast<size_t>(Piece));
            Next += Piece;
            Bytes += Piece;
            Length -= Piece;
        }
    }

private:
    bool Fill()
    {
        if (AheadNext == AheadFilled)
        {
            const ssize_t Count = read(File, Ahead, sizeof(Ahead));
            if (Count <= 0)
                return false;
            AheadNext = 0;
            AheadFilled = static_cast<int32_t>(Count);
        }
        Filled = std::min<int32_t>(sizeof(Fill1K), AheadFilled - AheadNext);
        std::memcpy(Fill1K, Ahead + AheadNext, static_cast<size_t>(Filled));
        AheadNext += Filled;
        Next = 0;
        return true;
    }

    int File;
    uint8_t Fill1K[1024];
    int32_t Next = 0, Filled = 0;
    uint8_t Ahead[65536];
    int32_t AheadNext = 0, AheadFilled = 0;
};

double RawReadRound()
{
    return CpuSecondsOf([] {
        std::vector<char> Block(128 * 1024);
        const int File = open(GFilename.c_str(), O_RDONLY);
        while (read(File, Block.data(), Block.size()) > 0)
            benchmark::DoNotOptimize(Block.data());
        close(File);
    });
}

// The whole file in pieces of Piece bytes, read by Reader.
template<class TReader> void ReadInPieces(TReader& Reader, int32_t Piece)
{
    std::vector<uint8_t> Buffer(static_cast<size_t>(Piece));
    for (int32_t Pos = 0; Pos < FileSize; Pos += Piece)
    {
        Reader.Serialize(Buffer.data(), std::min(Piece, FileSize - Pos));
        benchmark::DoNotOptimize(Buffer.data());
    }
}

void CompareInPieces(int32_t Piece)
{
    const auto Ours = [&] {
        return CpuSecondsOf([&] {
            FFileManagerStd Files;
            std::unique_ptr<FArchive> Reader(Files.CreateFileReader(GFilename.c_str(), 0, GNull));
            ReadInPieces(*Reader, Piece);
            Reader->Close();
        });
    };
    const auto Floor = [&] {
        return CpuSecondsOf([&] {
            auto Reader = std::make_unique<FFloorReader>(GFilename.c_str());
            ReadInPieces(*Reader, Piece);
        });
    };
    char What[64];
    std::snprintf(What, sizeof(What), "file reader, %d-byte pieces", Piece);
    CompareInTurn(What, Ours, "read() in 128 KB blocks", RawReadRound, 1e3, "ms");
    CompareInTurn(What, Ours, "its floor", Floor, 1e3, "ms");
}
} // namespace

int main(int argc, char** argv)
{
    static FMallocAnsi Malloc;
    Malloc.Init();
    GMalloc = &Malloc;
    MakeFile();
    if (std::system(("cat " + GFilename + " > /dev/null").c_str()) != 0)
        return 1;

    std::printf("peer: read() of the same file in 128 KB blocks; floor: plain code of the reader's form (a virtual "
                "call a piece, 1 KB fills from a 64 KB read-ahead).\n");
    RunRegisteredBenchmarks(argc, argv);
    for (int32_t Piece : {512, 64, 4})
        CompareInPieces(Piece);

    std::filesystem::remove(GFilename);
    return 0;
}

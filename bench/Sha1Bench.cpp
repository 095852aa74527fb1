// SHA-1 throughput of FSha1 against the sha1sum tool, on the same 1 GB file in one run.
//
// The file is written once and read once before timing, so both hash from the page cache.
// FSha1 reads it as the install run does, in blocks of 1 MiB. After the Google Benchmarks,
// main compares the two CPU time against CPU time, five rounds each taken in turn (see
// BenchSupport.h): this process's for FSha1, the finished sha1sum's (with its shell, a
// millisecond) for the tool. It fails when FSha1's least time is more than 1.5 times the
// tool's, or when the two digests differ.
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "BenchSupport.h"
#include "Run/VoSha1.h"

namespace
{
constexpr uint64_t DataSize = 1000000000;
constexpr size_t BlockSize = 1 << 20;
constexpr double AllowedRatio = 1.5;

const std::filesystem::path& DataFile()
{
    static const std::filesystem::path Path =
        std::filesystem::temp_directory_path() / ("tarvex-sha1bench-" + std::to_string(getpid()) + ".bin");
    return Path;
}

// Bytes of every value from a xorshift generator: fast to make, nothing for a compressor.
void WriteDataFile()
{
    std::ofstream Stream(DataFile(), std::ios::binary | std::ios::trunc);
    std::vector<uint64_t> Block(BlockSize / sizeof(uint64_t));
    uint64_t State = 0x9E3779B97F4A7C15u;
    for (uint64_t Written = 0; Written < DataSize; Written += BlockSize)
    {
        for (uint64_t& Word : Block)
        {
            State ^= State << 13;
            State ^= State >> 7;
            State ^= State << 17;
            Word = State;
        }
        Stream.write(reinterpret_cast<const char*>(Block.data()), std::streamsize(std::min<uint64_t>(BlockSize, DataSize - Written)));
    }
}

std::string DigestWithFSha1()
{
    std::ifstream Stream(DataFile(), std::ios::binary);
    std::vector<char> Block(BlockSize);
    FSha1 Sha1;
    while (Stream.read(Block.data(), std::streamsize(Block.size())) || Stream.gcount() > 0)
        Sha1.Update(Block.data(), size_t(Stream.gcount()));
    return Sha1.Final();
}

std::string DigestWithSha1sum()
{
    std::string Output;
    FILE* Pipe = popen(("sha1sum '" + DataFile().string() + "'").c_str(), "r");
    if (!Pipe)
        return Output;
    char Buffer[256];
    for (size_t Count; (Count = fread(Buffer, 1, sizeof(Buffer), Pipe)) > 0;)
        Output.append(Buffer, Count);
    pclose(Pipe);
    return Output.substr(0, 40);
}

std::map<std::string, std::string> Digests;

void BM_FSha1(benchmark::State& State)
{
    for (auto _ : State)
        Digests["FSha1"] = DigestWithFSha1();
    State.SetBytesProcessed(int64_t(State.iterations() * DataSize));
}
BENCHMARK(BM_FSha1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Sha1sum(benchmark::State& State)
{
    for (auto _ : State)
        Digests["sha1sum"] = DigestWithSha1sum();
    State.SetBytesProcessed(int64_t(State.iterations() * DataSize));
}
BENCHMARK(BM_Sha1sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The CPU seconds of the programs this process started and waited for.
double ChildCpuSeconds()
{
    rusage Usage{};
    getrusage(RUSAGE_CHILDREN, &Usage);
    return double(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec)
           + double(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) * 1e-6;
}

double FSha1Seconds()
{
    return CpuSecondsOf([] { Digests["FSha1"] = DigestWithFSha1(); });
}

double Sha1sumSeconds()
{
    const double Before = ChildCpuSeconds();
    Digests["sha1sum"] = DigestWithSha1sum();
    return Digests["sha1sum"].size() == 40 ? ChildCpuSeconds() - Before : -1.0;
}
} // namespace

int main(int argc, char** argv)
{
    WriteDataFile();
    DigestWithFSha1(); // into the page cache

    RunRegisteredBenchmarks(argc, argv);
    StayOnThisProcessor();
    std::vector<double> Ours, Theirs;
    for (int32_t i = 0; i < COMPARISON_ROUNDS; i++)
    {
        Ours.push_back(FSha1Seconds());
        Theirs.push_back(Sha1sumSeconds());
    }
    std::filesystem::remove(DataFile());
    const FSpread OursSpread = SpreadOf(Ours), TheirsSpread = SpreadOf(Theirs);
    PrintComparison("SHA-1 of 1 GB", OursSpread, "sha1sum", TheirsSpread, 1e3, "ms");
    const bool bSameDigest = Digests["FSha1"] == Digests["sha1sum"];
    std::printf("digests %s (%s)\n", bSameDigest ? "agree" : "DIFFER", Digests["FSha1"].c_str());
    return TheirsSpread.Min > 0.0 && OursSpread.Min <= AllowedRatio * TheirsSpread.Min && bSameDigest ? 0 : 1;
}

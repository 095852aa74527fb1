// SHA-1 throughput of FSha1 against the sha1sum tool, on the same 1 GB file in one run.
//
// The file is written once and read once before timing, so both hash from the page cache.
// FSha1 reads it as the install run does, in blocks of 1 MiB. After the runs the program
// prints the ratio of the two times and fails when FSha1 takes more than 1.5 times as long,
// or when the two digests differ.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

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

// Keeps the real time of every run besides printing it.
class FTimeKeeper : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> RealTimes;

    void ReportRuns(const std::vector<Run>& Runs) override
    {
        for (const Run& Each : Runs)
            RealTimes[Each.benchmark_name()] = Each.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(Runs);
    }
};
} // namespace

int main(int argc, char** argv)
{
    WriteDataFile();
    DigestWithFSha1(); // into the page cache

    benchmark::Initialize(&argc, argv);
    FTimeKeeper Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    std::filesystem::remove(DataFile());

    auto Ours = Reporter.RealTimes.find("BM_FSha1/iterations:3/real_time");
    auto Theirs = Reporter.RealTimes.find("BM_Sha1sum/iterations:3/real_time");
    if (Ours == Reporter.RealTimes.end() || Theirs == Reporter.RealTimes.end())
        return 0; // a filter left one of them out
    const double Ratio = Ours->second / Theirs->second;
    const bool bSameDigest = Digests["FSha1"] == Digests["sha1sum"];
    std::printf("FSha1 / sha1sum time: %.2f (allowed %.2f); digests %s (%s)\n", Ratio, AllowedRatio, bSameDigest ? "agree" : "DIFFER",
        Digests["FSha1"].c_str());
    return Ratio <= AllowedRatio && bSameDigest ? 0 : 1;
}

// Ini lookups that hit: the file, section and key are all cached, as for every setting read
// after start-up. The peer is GLib's key file (libglib2.0-dev, benchmark builds only) holding
// the same file, asked for the same values into the same buffer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ComparedRows.h"
#include "FConfigCacheIni.h"
#include "FFileManagerStd.h"
#include "FMallocAnsi.h"
#include "Peers/KeyFilePeer.h"

namespace
{

constexpr int32_t SectionCount = 64;
constexpr int32_t KeysPerSection = 24;

struct FLookup
{
    std::string Section;
    std::string Key;
};

// A main ini of the size the game's has, and the lookups spread over all of it.
std::vector<FLookup> WriteMainIni(const std::filesystem::path& Path)
{
    std::ofstream File(Path, std::ios::binary);
    std::vector<FLookup> Lookups;
    for (int32_t Section = 0; Section < SectionCount; Section++)
    {
        const std::string Name = "Engine.Section" + std::to_string(Section);
        File << "[" << Name << "]\r\n";
        for (int32_t Key = 0; Key < KeysPerSection; Key++)
        {
            const std::string KeyName = "Setting" + std::to_string(Key);
            File << KeyName << "=Value" << Section * KeysPerSection + Key << "\r\n";
            Lookups.push_back({Name, KeyName});
        }
        File << "\r\n";
    }
    return Lookups;
}

class FIniFixture
{
public:
    FIniFixture()
    {
        std::string Pattern = (std::filesystem::temp_directory_path() / "tarvex-bench-XXXXXX").string();
        if (!mkdtemp(Pattern.data()))
            std::abort();
        Folder = Pattern;
        // The program runs in its own folder and names its ini files relative to it.
        SavedDirectory = std::filesystem::current_path();
        std::filesystem::current_path(Folder);
        Lookups = WriteMainIni("Tarvex.ini");
        GFileManager = &FileManager;
        Cache.Init("Tarvex.ini", "User.ini");
        // Read the file once, so that every timed lookup is a hit.
        char Value[64];
        Cache.GetString(Lookups[0].Section.c_str(), Lookups[0].Key.c_str(), Value, sizeof(Value), nullptr);
    }

    ~FIniFixture()
    {
        std::filesystem::current_path(SavedDirectory);
        std::filesystem::remove_all(Folder);
    }

    FFileManagerStd FileManager;
    FConfigCacheIni Cache;
    std::filesystem::path Folder;
    std::filesystem::path SavedDirectory;
    std::vector<FLookup> Lookups;
};

void BM_IniGetStringHit(benchmark::State& State)
{
    FIniFixture Ini;
    FConfigCache& Config = Ini.Cache;
    char Value[1024];
    size_t Counter = 0;
    for (auto _ : State)
    {
        const FLookup& Lookup = Ini.Lookups[Counter++ % Ini.Lookups.size()];
        benchmark::DoNotOptimize(Config.GetString(Lookup.Section.c_str(), Lookup.Key.c_str(), Value, sizeof(Value)));
    }
}
BENCHMARK(BM_IniGetStringHit);

void BM_IniGetStringHitIntoFString(benchmark::State& State)
{
    FIniFixture Ini;
    FConfigCache& Config = Ini.Cache;
    FString Value;
    size_t Counter = 0;
    for (auto _ : State)
    {
        const FLookup& Lookup = Ini.Lookups[Counter++ % Ini.Lookups.size()];
        benchmark::DoNotOptimize(Config.GetString(Lookup.Section.c_str(), Lookup.Key.c_str(), Value));
    }
}
BENCHMARK(BM_IniGetStringHitIntoFString);

void BM_PeerKeyFileGetValue(benchmark::State& State)
{
    FIniFixture Ini;
    const FKeyFilePeer Peer("Tarvex.ini");
    char Value[1024];
    size_t Counter = 0;
    for (auto _ : State)
    {
        const FLookup& Lookup = Ini.Lookups[Counter++ % Ini.Lookups.size()];
        benchmark::DoNotOptimize(Peer.GetString(Lookup.Section.c_str(), Lookup.Key.c_str(), Value, sizeof(Value)));
    }
}
BENCHMARK(BM_PeerKeyFileGetValue);

constexpr int32_t LOOKUPS_A_ROUND = 2000000;

// Every lookup in turn, LOOKUPS_A_ROUND in all, each through Get.
template<class TGet> double LookupRound(const FIniFixture& Ini, TGet Get)
{
    return CpuSecondsOf([&] {
        for (int32_t i = 0; i < LOOKUPS_A_ROUND; i++)
        {
            const FLookup& Lookup = Ini.Lookups[static_cast<size_t>(i) % Ini.Lookups.size()];
            benchmark::DoNotOptimize(Get(Lookup.Section.c_str(), Lookup.Key.c_str()));
        }
    });
}

void CompareWithTheKeyFile()
{
    FIniFixture Ini;
    FConfigCache& Config = Ini.Cache;
    const FKeyFilePeer Peer("Tarvex.ini");
    char Value[1024];
    CompareInTurn(
        "setting read that hits",
        [&] {
            return LookupRound(Ini, [&](const char* Section, const char* Key) {
                return Config.GetString(Section, Key, Value, sizeof(Value));
            });
        },
        "GLib's key file",
        [&] {
            return LookupRound(Ini, [&](const char* Section, const char* Key) {
                return Peer.GetString(Section, Key, Value, sizeof(Value));
            });
        },
        1e9 / LOOKUPS_A_ROUND, "ns");
}
} // namespace

int main(int argc, char** argv)
{
    std::printf("peer: GLib's key file holding the same ini, asked for the same values.\n");
    static FMallocAnsi Malloc;
    Malloc.Init();
    GMalloc = &Malloc;

    RunComparedRows(argc, argv,
                    {{"setting read that hits, into an FString", "BM_IniGetStringHitIntoFString", "GLib's key file",
                      "BM_PeerKeyFileGetValue"}});
    CompareWithTheKeyFile();
    return 0;
}

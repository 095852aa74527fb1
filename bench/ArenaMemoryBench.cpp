// Memory of a long-running level: the program headless under the test harness on the arena map
// (tests/Fixture/ArenaScene.h), whose launcher spawns a shot every ARENA_FIRE_SECONDS and whose
// shots are destroyed again, each under a name of its own. A short run is the reference, in the
// same run: a long one should end with the same peak, however many actors came and went. The
// route map (tests/Fixture/RouteScene.h) runs the same way: its pawn searches routes over the
// path network and walks them round after round, which should hold no memory either.
//
// Each figure is the least of ROUNDS runs: the process's peak resident memory, and the peak
// that the program's allocator reports in its log ("Peak Memory", bytes its callers held). Their
// growth from the short run to the long one, over the shots spawned in between, is the memory
// that each spawned actor leaves behind until the next map load.
//
// The programs and the fixture game: see BenchSampleGame.h.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../tests/Fixture/ArenaScene.h"
#include "../tests/Fixture/RouteScene.h"
#include "BenchSampleGame.h"

namespace
{
namespace fs = std::filesystem;

constexpr int SHORT_FRAMES = 3000;
constexpr int LONG_FRAMES = 300000;
constexpr int ROUNDS = 3;
constexpr double HARNESS_RATE = 30.0;

[[noreturn]] void Fail(const std::string& Text)
{
    BenchFail("ArenaMemoryBench", Text);
}

// The allocator's peak of held bytes from the run's log, in bytes; -1 when it logged none.
double LoggedPeakBytes(const fs::path& Log)
{
    std::ifstream In(Log, std::ios::binary);
    const std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    const size_t At = Text.find("Peak Memory");
    double Megabytes = -1.0;
    if (At == std::string::npos || std::sscanf(Text.c_str() + At, "Peak Memory %lfM", &Megabytes) != 1)
        return -1.0;
    return Megabytes * 1024.0 * 1024.0;
}

struct FPeaks
{
    double Resident = 0.0; // bytes
    double Held = 0.0;     // bytes
};

FPeaks RunMap(const fs::path& Game, const char* Map, int Frames)
{
    FPeaks Least{1e300, 1e300};
    for (int Round = 0; Round < ROUNDS; Round++)
    {
        const std::vector<std::string> Args = {(Game / "System" / "Tarvex").string(), Map, "-HARNESS",
                                               "-HARNESSFRAMES=" + std::to_string(Frames)};
        FProcessUse Use;
        const fs::path Log = Game / "System" / "Tarvex.log";
        if (RunWaiting(Args, Game / "System", &Use) != 0)
            Fail("the run of " + std::to_string(Frames) + " frames failed; see " + Log.string());
        const double Held = LoggedPeakBytes(Log);
        if (Held < 0.0)
            Fail("the run logged no allocator peak; see " + Log.string());
        Least.Resident = std::min(Least.Resident, Use.PeakKilobytes * 1024.0);
        Least.Held = std::min(Least.Held, Held);
    }
    return Least;
}

// The route map beside the arena's in the game folder.
void AddRouteMap(const fs::path& Game)
{
    const std::string File = std::string(ROUTE_MAP) + ".vxm";
    const fs::path Fixture = BenchSetting("TARVEX_FIXTURE_DIR", TARVEX_FIXTURE_DIR);
    std::error_code Error;
    if (!fs::copy_file(Fixture / "Game" / "Maps" / File, Game / "Maps" / File, fs::copy_options::overwrite_existing,
                       Error))
        Fail("the fixture game has no map " + std::string(ROUTE_MAP) + " (" + Error.message() + ")");
}

void PrintPeaks(const char* What, double Short, double Long, double Spawned)
{
    std::printf("%-22s %8.2f MB (ref)  %8.2f MB  ratio %.3f", What, Short / 1048576.0, Long / 1048576.0, Long / Short);
    if (Spawned > 0.0)
        std::printf("  %6.1f bytes a spawned actor", (Long - Short) / Spawned);
    std::printf("\n");
}

void CompareRuns(const fs::path& Game, const char* Map, const char* Growth, double Spawned)
{
    const FPeaks Short = RunMap(Game, Map, SHORT_FRAMES);
    const FPeaks Long = RunMap(Game, Map, LONG_FRAMES);
    std::printf("%s under the harness, least of %i rounds: %i frames (ref) and %i frames, %s\n", Map, ROUNDS,
                SHORT_FRAMES, LONG_FRAMES, Growth);
    PrintPeaks("peak resident memory:", Short.Resident, Long.Resident, Spawned);
    PrintPeaks("allocator's peak held:", Short.Held, Long.Held, Spawned);
}
}

int main()
{
    const std::string Program = BenchSetting("TARVEX_PROGRAM", TARVEX_PROGRAM);
    if (Program.empty())
        Fail("set TARVEX_PROGRAM to a build's Tarvex");
    const fs::path Game =
        MakeSampleGame("ArenaMemoryBench", Program, false, ARENA_MAP, TARVEX_SAMPLE_GAME_TOOL, TARVEX_FIXTURE_DIR);
    AddRouteMap(Game);
    std::printf("no peer: nothing else runs this game; the yardstick is the short run of the same map.\n");
    const double Spawned = (LONG_FRAMES - SHORT_FRAMES) / HARNESS_RATE / ARENA_FIRE_SECONDS;
    const std::string Shots = std::to_string(static_cast<long>(Spawned)) + " shots spawned and destroyed between them";
    CompareRuns(Game, ARENA_MAP, Shots.c_str(), Spawned);
    const std::string Rounds = std::to_string(static_cast<long>((LONG_FRAMES - SHORT_FRAMES) / HARNESS_RATE)) +
                               " seconds of routes between them";
    CompareRuns(Game, ROUTE_MAP, Rounds.c_str(), 0.0);
    fs::remove_all(Game.parent_path());
    return 0;
}

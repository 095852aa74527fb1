// Memory of a long-running level: the program headless under the test harness on the arena map
// (tests/Fixture/ArenaScene.h), whose launcher spawns a shot every ARENA_FIRE_SECONDS and whose
// shots are destroyed again, each under a name of its own. A short run is the reference, in the
// same run: a long one should end with the same peak, however many actors came and went. The
// same for a game whose script changes the level over and over: the travel scene's ring of maps
// and its saver, which saves the game and loads it back (tests/Fixture/TravelScene.h).
//
// Each figure is the least of ROUNDS runs: the process's peak resident memory, and the peak
// that the program's allocator reports in its log ("Peak Memory", bytes its callers held). Their
// growth from the short run to the long one, over the shots spawned (or the levels loaded) in
// between, is the memory that each spawned actor (or level change) leaves behind.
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
#include "../tests/Fixture/TravelScene.h"
#include "BenchSampleGame.h"

namespace
{
namespace fs = std::filesystem;

constexpr int SHORT_FRAMES = 3000;
constexpr int LONG_FRAMES = 300000;
// Each level load reads its map: the travel scene's long runs are shorter.
constexpr int TRAVEL_LONG_FRAMES = 30000;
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

// How many levels the run's log says were loaded.
int LoggedLoads(const fs::path& Log)
{
    std::ifstream In(Log, std::ios::binary);
    int Loads = 0;
    for (std::string Line; std::getline(In, Line);)
        Loads += Line.find("LoadMap: ") != std::string::npos && Line.find(" took ") != std::string::npos;
    return Loads;
}

struct FPeaks
{
    double Resident = 0.0; // bytes
    double Held = 0.0;     // bytes
    int Loads = 0;
};

FPeaks RunScene(const fs::path& Game, const char* Map, int Frames)
{
    FPeaks Least{1e300, 1e300, 0};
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
        Least.Loads = LoggedLoads(Log);
    }
    return Least;
}

void PrintGrowth(const FPeaks& Short, const FPeaks& Long, double Events, const char* Event)
{
    std::printf("peak resident memory: %8.2f MB (ref)  %8.2f MB  ratio %.3f  %8.1f bytes a %s\n",
                Short.Resident / 1048576.0, Long.Resident / 1048576.0, Long.Resident / Short.Resident,
                (Long.Resident - Short.Resident) / Events, Event);
    std::printf("allocator's peak held:  %8.2f MB (ref)  %8.2f MB  ratio %.3f  %8.1f bytes a %s\n",
                Short.Held / 1048576.0, Long.Held / 1048576.0, Long.Held / Short.Held,
                (Long.Held - Short.Held) / Events, Event);
}

// The travel scene's maps beside the arena's in the game folder.
void AddTravelMaps(const fs::path& Game)
{
    const std::string Fixture = BenchSetting("TARVEX_FIXTURE_DIR", TARVEX_FIXTURE_DIR);
    for (const char* Map : {TRAVEL_STATE_MAP, TRAVEL_TIMER_MAP, TRAVEL_TOUCH_MAP, TRAVEL_SAVE_MAP})
    {
        const std::string File = std::string(Map) + ".vxm";
        std::error_code Error;
        fs::copy_file(fs::path(Fixture) / "Game" / "Maps" / File, Game / "Maps" / File,
                      fs::copy_options::overwrite_existing, Error);
        if (Error)
            Fail("the fixture game has no map " + File + " (" + Error.message() + ")");
    }
}

// The travel scene's map Start, a short and a long run: the memory each level load leaves.
void RunTravel(const fs::path& Game, const char* Start)
{
    const FPeaks Short = RunScene(Game, Start, SHORT_FRAMES);
    const FPeaks Long = RunScene(Game, Start, TRAVEL_LONG_FRAMES);
    std::printf("%s under the harness, least of %i rounds: %i frames (ref) and %i frames, %i levels loaded "
                "between them\n",
                Start, ROUNDS, SHORT_FRAMES, TRAVEL_LONG_FRAMES, Long.Loads - Short.Loads);
    PrintGrowth(Short, Long, Long.Loads - Short.Loads, "level loaded");
}
}

int main()
{
    const std::string Program = BenchSetting("TARVEX_PROGRAM", TARVEX_PROGRAM);
    if (Program.empty())
        Fail("set TARVEX_PROGRAM to a build's Tarvex");
    const fs::path Game =
        MakeSampleGame("ArenaMemoryBench", Program, false, ARENA_MAP, TARVEX_SAMPLE_GAME_TOOL, TARVEX_FIXTURE_DIR);
    std::printf("no peer: nothing else runs this game; the yardstick is the short run of the same map.\n");
    const FPeaks Short = RunScene(Game, ARENA_MAP, SHORT_FRAMES);
    const FPeaks Long = RunScene(Game, ARENA_MAP, LONG_FRAMES);
    const double Spawned = (LONG_FRAMES - SHORT_FRAMES) / HARNESS_RATE / ARENA_FIRE_SECONDS;
    std::printf("%s under the harness, least of %i rounds: %i frames (ref) and %i frames, %.0f shots spawned and "
                "destroyed between them\n",
                ARENA_MAP, ROUNDS, SHORT_FRAMES, LONG_FRAMES, Spawned);
    PrintGrowth(Short, Long, Spawned, "spawned actor");
    AddTravelMaps(Game);
    for (const char* Start : {TRAVEL_STATE_MAP, TRAVEL_SAVE_MAP})
        RunTravel(Game, Start);
    fs::remove_all(Game.parent_path());
    return 0;
}

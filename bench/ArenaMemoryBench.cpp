// Memory of a long-running level: the program headless under the test harness on each scene's
// map: the arena (tests/Fixture/ArenaScene.h), whose launcher spawns a shot every
// ARENA_FIRE_SECONDS and whose shots are destroyed again, each under a name of its own, and the
// movers (tests/Fixture/MoverScene.h), whose door, lift and pusher move, push and carry without
// end. A short run is the reference, in the same run: a long one should end with the same peak,
// however many actors came and went and however long the movers ran.
//
// Each figure is taken from ROUNDS runs, the short and the long one in turn: the process's peak
// resident memory, and the peak that the program's allocator reports in its log ("Peak
// Memory", bytes its callers held), the least and the median of each compared. Their growth
// from the short run to the long one (the least of each), over the shots spawned in between, is
// the memory that each spawned actor leaves behind until the next map load.
//
// The programs and the fixture game: see BenchSampleGame.h.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../tests/Fixture/ArenaScene.h"
#include "../tests/Fixture/MoverScene.h"
#include "BenchSampleGame.h"
#include "BenchSupport.h"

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

// The peaks of each run, in bytes.
struct FPeaks
{
    std::vector<double> Resident;
    std::vector<double> Held;
};

// One run of Map for Frames frames, its peaks added to Peaks.
void RunScene(const fs::path& Game, const char* Map, int Frames, FPeaks& Peaks)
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
    Peaks.Resident.push_back(Use.PeakKilobytes * 1024.0);
    Peaks.Held.push_back(Held);
}

// The long run's peaks beside the short run's, and what each spawned actor left of them.
void Compare(const char* What, const std::vector<double>& Long, const std::vector<double>& Short, double Spawned)
{
    const FSpread Ours = SpreadOf(Long), Reference = SpreadOf(Short);
    PrintComparison(What, Ours, "the short run", Reference, 1.0 / 1048576.0, "MB");
    if (Spawned > 0.0)
        std::printf("  %.1f bytes a spawned actor\n", (Ours.Min - Reference.Min) / Spawned);
}

// A scene's map, and the actors it spawns and destroys between the short run and the long one.
struct FScene
{
    const char* Map;
    double Spawned;
};

void MeasureScene(const std::string& Program, const FScene& Scene)
{
    const fs::path Game =
        MakeSampleGame("ArenaMemoryBench", Program, false, Scene.Map, TARVEX_SAMPLE_GAME_TOOL, TARVEX_FIXTURE_DIR);
    FPeaks Short, Long;
    for (int Round = 0; Round < ROUNDS; Round++)
    {
        RunScene(Game, Scene.Map, SHORT_FRAMES, Short);
        RunScene(Game, Scene.Map, LONG_FRAMES, Long);
    }
    std::printf("%s under the harness, %i rounds: %i frames (the short run) and %i frames, %.0f actors spawned and "
                "destroyed between them\n",
                Scene.Map, ROUNDS, SHORT_FRAMES, LONG_FRAMES, Scene.Spawned);
    Compare("peak resident memory", Long.Resident, Short.Resident, Scene.Spawned);
    Compare("allocator's peak held", Long.Held, Short.Held, Scene.Spawned);
    fs::remove_all(Game.parent_path());
}
}

int main()
{
    const std::string Program = BenchSetting("TARVEX_PROGRAM", TARVEX_PROGRAM);
    if (Program.empty())
        Fail("set TARVEX_PROGRAM to a build's Tarvex");
    std::printf("no peer: nothing else runs this game; the yardstick is the short run of the same map.\n");
    const FScene Scenes[] = {{ARENA_MAP, (LONG_FRAMES - SHORT_FRAMES) / HARNESS_RATE / ARENA_FIRE_SECONDS},
                             {MOVER_MAP, 0.0}};
    for (const FScene& Scene : Scenes)
        MeasureScene(Program, Scene);
    return 0;
}

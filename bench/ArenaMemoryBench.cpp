// Memory of a long-running level: the program headless under the test harness on each scene's
// map: the arena (tests/Fixture/ArenaScene.h), whose launcher spawns a shot every
// ARENA_FIRE_SECONDS and whose shots are destroyed again, each under a name of its own, and the
// movers (tests/Fixture/MoverScene.h), whose door, lift and pusher move, push and carry without
// end. A short run is the reference, in the same run: a long one should end with the same peak,
// however many actors came and went and however long the movers ran.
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
#include "../tests/Fixture/MoverScene.h"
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

FPeaks RunScene(const fs::path& Game, const char* Map, int Frames)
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
    const FPeaks Short = RunScene(Game, Scene.Map, SHORT_FRAMES);
    const FPeaks Long = RunScene(Game, Scene.Map, LONG_FRAMES);
    std::printf("%s under the harness, least of %i rounds: %i frames (ref) and %i frames, %.0f actors spawned and "
                "destroyed between them\n",
                Scene.Map, ROUNDS, SHORT_FRAMES, LONG_FRAMES, Scene.Spawned);
    const auto Line = [&](const char* Measure, double Reference, double Ours) {
        std::printf("%s: %8.2f MB (ref)  %8.2f MB  ratio %.3f", Measure, Reference / 1048576.0, Ours / 1048576.0,
                    Ours / Reference);
        if (Scene.Spawned > 0.0)
            std::printf("  %6.1f bytes a spawned actor", (Ours - Reference) / Scene.Spawned);
        std::printf("\n");
    };
    Line("peak resident memory", Short.Resident, Long.Resident);
    Line("allocator's peak held", Short.Held, Long.Held);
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

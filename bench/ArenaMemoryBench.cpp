// Memory of a long-running level: the program headless under the test harness on each scene's map:
// the arena (tests/Fixture/ArenaScene.h), whose launcher spawns a shot every ARENA_FIRE_SECONDS and
// whose shots are destroyed again, each under a name of its own, and the movers
// (tests/Fixture/MoverScene.h), whose door, lift and pusher move, push and carry without end, the
// route map (tests/Fixture/RouteScene.h), whose pawn searches routes over the path network and
// walks them round after round; and a game whose script changes the level over and over: the travel
// scene's ring of maps and its saver, which saves the game and loads it back
// (tests/Fixture/TravelScene.h). A short run is the reference, in the same run: a long one should
// end with the same peak, however many actors came and went, however long the movers ran and
// however many levels were loaded.
//
// Each figure is taken from ROUNDS runs, the short and the long one in turn: the process's peak
// resident memory, and the peak that the program's allocator reports in its log ("Peak
// Memory", bytes its callers held), the least and the median of each compared. Their growth
// from the short run to the long one (the least of each), over the shots spawned (or the levels
// loaded) in between, is the memory that each spawned actor (or level change) leaves behind.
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
#include "../tests/Fixture/RouteScene.h"
#include "../tests/Fixture/TravelScene.h"
#include "BenchSampleGame.h"
#include "BenchSupport.h"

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

// The peaks of each run, in bytes, and the levels the last run loaded.
struct FPeaks
{
    std::vector<double> Resident;
    std::vector<double> Held;
    int Loads = 0;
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
    Peaks.Loads = LoggedLoads(Log);
}

// The long run's peaks beside the short run's, and what each of the Events between them (a
// spawned actor, a level loaded) left of them.
void Compare(const char* What, const std::vector<double>& Long, const std::vector<double>& Short, double Events,
             const char* Event)
{
    const FSpread Ours = SpreadOf(Long), Reference = SpreadOf(Short);
    PrintComparison(What, Ours, "the short run", Reference, 1.0 / 1048576.0, "MB");
    if (Events > 0.0)
        std::printf("  %.1f bytes a %s\n", (Ours.Min - Reference.Min) / Events, Event);
}

// The travel scene's maps beside the scene's own in the game folder.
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

// A scene's map, the length of its long run, and the actors it spawns and destroys between the
// short run and the long one; a travel scene counts the levels it loads instead.
struct FScene
{
    const char* Map;
    int LongFrames;
    double Spawned;
    bool bTravels;
};

void MeasureScene(const std::string& Program, const FScene& Scene)
{
    const fs::path Game =
        MakeSampleGame("ArenaMemoryBench", Program, false, Scene.Map, TARVEX_SAMPLE_GAME_TOOL, TARVEX_FIXTURE_DIR);
    if (Scene.bTravels)
        AddTravelMaps(Game);
    FPeaks Short, Long;
    for (int Round = 0; Round < ROUNDS; Round++)
    {
        RunScene(Game, Scene.Map, SHORT_FRAMES, Short);
        RunScene(Game, Scene.Map, Scene.LongFrames, Long);
    }
    const double Events = Scene.bTravels ? Long.Loads - Short.Loads : Scene.Spawned;
    const char* Event = Scene.bTravels ? "level loaded" : "spawned actor";
    std::printf("%s under the harness, %i rounds: %i frames (the short run) and %i frames, %.0f %ss between them\n",
                Scene.Map, ROUNDS, SHORT_FRAMES, Scene.LongFrames, Events, Event);
    Compare("peak resident memory", Long.Resident, Short.Resident, Events, Event);
    Compare("allocator's peak held", Long.Held, Short.Held, Events, Event);
    fs::remove_all(Game.parent_path());
}
}

int main()
{
    const std::string Program = BenchSetting("TARVEX_PROGRAM", TARVEX_PROGRAM);
    if (Program.empty())
        Fail("set TARVEX_PROGRAM to a build's Tarvex");
    std::printf("no peer: nothing else runs this game; the yardstick is the short run of the same map.\n");
    const FScene Scenes[] = {
        {ARENA_MAP, LONG_FRAMES, (LONG_FRAMES - SHORT_FRAMES) / HARNESS_RATE / ARENA_FIRE_SECONDS, false},
        {MOVER_MAP, LONG_FRAMES, 0.0, false},
        {ROUTE_MAP, LONG_FRAMES, 0.0, false},
        {TRAVEL_STATE_MAP, TRAVEL_LONG_FRAMES, 0.0, true},
        {TRAVEL_SAVE_MAP, TRAVEL_LONG_FRAMES, 0.0, true},
    };
    for (const FScene& Scene : Scenes)
        MeasureScene(Program, Scene);
    return 0;
}

// The whole game headless under the test harness, SampleMap of the sample game: frames a second
// of the program (the SDL client under SDL's dummy video driver, the engine's console, the
// renderer and the null device) beside the reference of the test host on its stand-ins for
// client, console and renderer, in the same run; their ratio is what the real client, console
// and renderer cost over the stand-ins. A third run, the program with the world and actors
// hidden from the player's view (HIDEWORLD and HIDEACTORS from a start-up file), gives the
// renderer's own cost a frame on this room, shown as a share of the program's frame (it should
// stay under a fifth). The "xRealTime" figure is how many times faster than real time (the
// harness's 30 frames a second) a configuration runs.
//
// Each run is a process of its own in a sample game folder in /tmp, laid out by
// tests/tools/sample_game.py. Runs of 30 frames and of 30 + FRAMES are timed by the processor
// time the process used (user and system, every thread: on a machine shared with other work
// the wall clock measures the others too), five rounds each; the difference of their least
// (and of their median) times is the time of FRAMES frames without start-up and shutdown.
//
// The programs and the fixture game come from a build with the tests, this one's when it has
// them, else TARVEX_PROGRAM, TARVEX_TEST_HOST and TARVEX_FIXTURE_DIR name them (build the
// three in one configuration: a release program beside a debug host measures nothing).
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HeadlessSpawn.h"

namespace
{
namespace fs = std::filesystem;

constexpr int BASE_FRAMES = 30;
constexpr int FRAMES = 30000;
constexpr int ROUNDS = 5;
constexpr double HARNESS_RATE = 30.0;
constexpr double RENDERER_SHARE_GOAL = 0.2;

std::string Setting(const char* Variable, const char* BuiltIn)
{
    const char* Value = std::getenv(Variable);
    return Value && *Value ? Value : BuiltIn;
}

[[noreturn]] void Fail(const std::string& Text)
{
    std::fprintf(stderr, "HarnessBench: %s\n", Text.c_str());
    std::exit(2);
}

// The exit code of the process (-1 when it did not end by itself), and the processor seconds
// it used.
int RunWaiting(const std::vector<std::string>& Args, const fs::path& Folder, double* Seconds = nullptr)
{
    const pid_t Child = SpawnHeadless(Args, Folder.string(), "/dev/null", "/dev/null");
    int Status = 0;
    rusage Usage{};
    if (Child < 0 || wait4(Child, &Status, 0, &Usage) != Child || !WIFEXITED(Status))
        return -1;
    const auto SecondsOf = [](const timeval& Time) { return double(Time.tv_sec) + double(Time.tv_usec) * 1e-6; };
    if (Seconds)
        *Seconds = SecondsOf(Usage.ru_utime) + SecondsOf(Usage.ru_stime);
    return WEXITSTATUS(Status);
}

// The start-up file that hides the world and actors from the player's view.
constexpr const char* HIDE_FILE = "..\\Tests\\hide.txt";

void WriteHideFile(const fs::path& Game)
{
    fs::create_directories(Game / "Tests");
    std::ofstream(Game / "Tests" / "hide.txt", std::ios::binary) << "HIDEWORLD\r\nHIDEACTORS\r\n";
}

// A sample game folder in /tmp with Program as System/Tarvex.
fs::path MakeGame(const std::string& Program, bool bStandIns)
{
    char Template[] = "/tmp/HarnessBench-XXXXXX";
    const fs::path Game = fs::path(mkdtemp(Template)) / "Game";
    const std::string Fixture = Setting("TARVEX_FIXTURE_DIR", TARVEX_FIXTURE_DIR);
    std::vector<std::string> Args = {"python3", TARVEX_SAMPLE_GAME_TOOL, Game.string(), Program, Fixture};
    if (bStandIns)
        Args.push_back("--stand-ins");
    if (RunWaiting(Args, "/tmp") != 0)
        Fail("laying out the sample game failed (build Tarvex, TarvexTestHost and FixturePackages in one "
             "configuration with the tests, or set TARVEX_PROGRAM, TARVEX_TEST_HOST and TARVEX_FIXTURE_DIR)");
    return Game;
}

// Processor seconds of one headless run of Frames frames; exits when the run fails.
double TimeRun(const fs::path& Game, int Frames)
{
    std::vector<std::string> Args = {(Game / "System" / "Tarvex").string(), "SampleMap", "-HARNESS",
                                     "-HARNESSFRAMES=" + std::to_string(Frames), "-HARNESSSTATE=..\\Logs\\state.txt"};
    if (fs::exists(Game / "Tests" / "hide.txt"))
        Args.push_back(std::string("EXEC=") + HIDE_FILE);
    double Seconds = 0.0;
    if (RunWaiting(Args, Game / "System", &Seconds) != 0)
        Fail("the run of " + std::to_string(Frames) + " frames failed; see " + (Game / "System" / "Tarvex.log").string());
    return Seconds;
}

// Frames a second of FRAMES frames beyond the base run: the least times of the two runs give
// the best figure, their medians the typical one (a per-round difference would carry the
// start-up's noise twice).
struct FRates
{
    double Best;
    double Median;
};

FRates FramesPerSecond(const fs::path& Game)
{
    std::vector<double> Base;
    std::vector<double> Long;
    for (int Round = 0; Round < ROUNDS; Round++)
    {
        Base.push_back(TimeRun(Game, BASE_FRAMES));
        Long.push_back(TimeRun(Game, BASE_FRAMES + FRAMES));
    }
    std::sort(Base.begin(), Base.end());
    std::sort(Long.begin(), Long.end());
    const auto Rate = [](double Seconds) { return FRAMES / std::max(Seconds, 1e-6); };
    return {Rate(Long.front() - Base.front()), Rate(Long[ROUNDS / 2] - Base[ROUNDS / 2])};
}

void Report(const char* Name, const FRates& Rates)
{
    std::printf("%-34s best %9.1f frames/s  median %9.1f frames/s  xRealTime best %7.2f median %7.2f\n", Name,
                Rates.Best, Rates.Median, Rates.Best / HARNESS_RATE, Rates.Median / HARNESS_RATE);
}
}

int main()
{
    const std::string Program = Setting("TARVEX_PROGRAM", TARVEX_PROGRAM);
    const std::string Host = Setting("TARVEX_TEST_HOST", TARVEX_TEST_HOST);
    if (Program.empty() || Host.empty())
        Fail("set TARVEX_PROGRAM and TARVEX_TEST_HOST to one build's Tarvex and tests/TarvexTestHost");
    const fs::path Real = MakeGame(Program, false);
    const fs::path StandIns = MakeGame(Host, true);
    const fs::path Hidden = MakeGame(Program, false);
    WriteHideFile(Hidden);

    const FRates Tarvex = FramesPerSecond(Real);
    const FRates Reference = FramesPerSecond(StandIns);
    const FRates WithoutWorld = FramesPerSecond(Hidden);
    std::printf("SampleMap under the harness: %i frames beyond a run of %i, %i rounds\n", FRAMES, BASE_FRAMES, ROUNDS);
    Report("Tarvex (SDL dummy, null device)", Tarvex);
    Report("host on its stand-ins (ref)", Reference);
    Report("Tarvex, world and actors hidden", WithoutWorld);
    std::printf("Tarvex / host on stand-ins (median): %.2f; the real client, console and renderer cost %.1f us a "
                "frame\n",
                Tarvex.Median / Reference.Median, 1e6 / Tarvex.Median - 1e6 / Reference.Median);
    const double RendererSeconds = 1.0 / Tarvex.Median - 1.0 / WithoutWorld.Median;
    std::printf("the renderer's own cost (median): %.1f us a frame, %.1f%% of Tarvex's frame (goal: under %.0f%%)\n",
                RendererSeconds * 1e6, 100.0 * RendererSeconds * Tarvex.Median, 100.0 * RENDERER_SHARE_GOAL);
    for (const fs::path& Game : {Real, StandIns, Hidden})
        fs::remove_all(Game.parent_path());
    return 0;
}
